#pragma once
// ui::ViewController: owns one screen's view (made on first use by loadView,
// then viewDidLoad) and hears when it comes and goes. Containers (navigation
// and tab bar controllers, modal presentation) own their children (shared)
// and give each a raw back pointer to its parent. Appearance calls reach a
// controller only through send*Appear (containers and windows call them), so
// overriding viewWillAppear and friends never needs to call the base.

#include <memory>
#include <string>
#include <vector>

#include "ui/Application.h"
#include "ui/View.h"

namespace ui {

class NavigationController;
class TabBarController;
class NavigationItem;
class TabBarItem;
class BarButtonItem;

class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
  KELVO_CLASS_NAMED("UIViewController", Responder)
 public:
  ViewController();
  ~ViewController() override;

  // Loads the view on first use.
  std::shared_ptr<View> view();
  bool isViewLoaded() const { return view_ != nullptr; }
  // The view, or nullptr before it is loaded (loads nothing).
  View* viewIfLoaded() const { return view_.get(); }
  void setView(std::shared_ptr<View> view);
  // Default: a plain view of the application frame that stretches both ways.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewDidUnload() {}
  virtual void viewWillAppear(bool) {}
  virtual void viewDidAppear(bool) {}
  virtual void viewWillDisappear(bool) {}
  virtual void viewDidDisappear(bool) {}
  virtual void didReceiveMemoryWarning() {}
  virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) {
    return o == kInterfaceOrientationPortrait;
  }

  // Appearance as containers deliver it (also to the children they show).
  void sendWillAppear(bool animated);
  void sendDidAppear(bool animated);
  void sendWillDisappear(bool animated);
  void sendDidDisappear(bool animated);
  // On screen: between did-appear and will-disappear.
  bool isVisible() const { return visible_; }
  virtual std::vector<ViewController*> appearanceChildren() const;

  const std::string& title() const { return title_; }
  virtual void setTitle(const std::string& title);
  std::shared_ptr<NavigationItem> navigationItem();
  std::shared_ptr<TabBarItem> tabBarItem();
  void setTabBarItem(std::shared_ptr<TabBarItem> item) { tabBarItem_ = std::move(item); }
  bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
  void setHidesBottomBarWhenPushed(bool on) { hidesBottomBar_ = on; }

  ViewController* parentViewController() const { return parent_; }
  void setParentViewController(ViewController* parent) { parent_ = parent; }
  // The nearest navigation or tab bar controller above (itself not included).
  NavigationController* navigationController() const;
  TabBarController* tabBarController() const;

  bool isEditing() const { return editing_; }
  virtual void setEditing_animated(bool editing, bool animated);
  void setEditing(bool editing) { setEditing_animated(editing, false); }
  // A bar button that toggles editing, titled "Edit" / "Done".
  std::shared_ptr<BarButtonItem> editButtonItem();

  // Modal presentation over this controller's screen (over the top modal one when there is one).
  void presentModalViewController_animated(std::shared_ptr<ViewController> controller, bool animated);
  void dismissModalViewControllerAnimated(bool animated);
  std::shared_ptr<ViewController> modalViewController() const { return modal_; }
  bool modalAnimated() const { return modalAnimated_; }

  Responder* nextResponder() const override;

 protected:
  // The controller's own preparation, just before viewWillAppear.
  virtual void prepareToAppear(bool) {}

 private:
  std::shared_ptr<View> view_;
  std::string title_;
  std::shared_ptr<NavigationItem> navigationItem_;
  std::shared_ptr<TabBarItem> tabBarItem_;
  std::shared_ptr<BarButtonItem> editButtonItem_;
  std::shared_ptr<ViewController> modal_;
  ViewController* parent_ = nullptr;
  bool modalAnimated_ = false;
  bool editing_ = false;
  bool hidesBottomBar_ = false;
  bool visible_ = false;
};

}  // namespace ui
