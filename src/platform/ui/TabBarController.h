#pragma once
// ui::TabBarController: controllers (owned) behind a tab bar. With more than
// five, the bar shows the first four and a More tab whose navigation
// controller lists the rest. Customising the order is simulated by
// customizeViewControllers. Its delegate is not owned.

#include <memory>
#include <optional>
#include <vector>

#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/TableViewController.h"

namespace ui {

class TabBarController;

struct TabBarControllerDelegate {
  virtual ~TabBarControllerDelegate() = default;
  virtual std::optional<bool> tabBarController_shouldSelectViewController(TabBarController*, ViewController*) {
    return std::nullopt;
  }
  virtual void tabBarController_didSelectViewController(TabBarController*, ViewController*) {}
  virtual void tabBarController_willBeginCustomizingViewControllers(
      TabBarController*, const std::vector<std::shared_ptr<ViewController>>&) {}
  virtual void tabBarController_willEndCustomizingViewControllers_changed(
      TabBarController*, const std::vector<std::shared_ptr<ViewController>>&, bool) {}
  virtual void tabBarController_didEndCustomizingViewControllers_changed(
      TabBarController*, const std::vector<std::shared_ptr<ViewController>>&, bool) {}
};

// The More tab's list of the controllers beyond the fourth.
class MoreListController : public TableViewController {
  KELVO_CLASS_NAMED("UIMoreListController", TableViewController)
 public:
  explicit MoreListController(TabBarController* owner);
  std::int32_t tableView_numberOfRowsInSection(TableView*, std::int32_t) override;
  std::shared_ptr<TableViewCell> tableView_cellForRowAtIndexPath(TableView*, const IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(TableView*, const IndexPath&) override;

 private:
  TabBarController* owner_;
};

class TabBarController : public ViewController, public TabBarDelegate {
  KELVO_CLASS_NAMED("UITabBarController", ViewController)
 public:
  static constexpr std::size_t kMaxVisibleTabs = 5;

  TabBarController();
  ~TabBarController() override;

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return controllers_; }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
    setViewControllers_animated(std::move(controllers), false);
  }
  void setViewControllers_animated(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
  const std::vector<std::shared_ptr<ViewController>>& customizableViewControllers() const { return customizable_; }
  void setCustomizableViewControllers(std::vector<std::shared_ptr<ViewController>> c) { customizable_ = std::move(c); }

  // Index into viewControllers; a controller behind More is shown inside the More tab.
  std::int32_t selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(std::int32_t index);
  ViewController* selectedViewController() const;
  void setSelectedViewController(const ViewController* controller);
  NavigationController* moreNavigationController() const { return more_.get(); }
  bool hasMoreTab() const { return controllers_.size() > kMaxVisibleTabs; }
  TabBar* tabBar();
  TabBarControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(TabBarControllerDelegate* d) { delegate_ = d; }

  // A user's tap on tab i of the bar (0..4): asks should-select, selects, tells did-select.
  void userSelectTab(std::size_t barIndex);
  // The user's customising: begins, rearranges to order (the same controllers), ends.
  void customizeViewControllers(std::vector<std::shared_ptr<ViewController>> order);

  void loadView() override;
  std::vector<ViewController*> appearanceChildren() const override;
  void tabBar_didSelectItem(TabBar*, TabBarItem* item) override;

 private:
  // The controller the bar shows at barIndex (the More navigation controller for the last).
  ViewController* tabController(std::size_t barIndex) const;
  void rebuildBar();
  void show(ViewController* old);

  std::vector<std::shared_ptr<ViewController>> controllers_, customizable_;
  std::shared_ptr<NavigationController> more_;
  std::shared_ptr<TabBarItem> moreItem_;
  std::shared_ptr<TabBar> bar_;
  std::int32_t selectedIndex_ = -1;
  TabBarControllerDelegate* delegate_ = nullptr;
};

}  // namespace ui
