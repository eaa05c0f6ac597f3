/*
 * Keeps the selected controller, the bar's highlight and the view on screen in step. Changes of
 * selection or of the controller list normally go through show, which compares the child displayed
 * before with the one displayed now, so callers must read appearanceChildren before they alter
 * selectedIndex_ or controllers_. Two numberings meet here: selectedIndex_ counts through all
 * controllers, while a bar index stops at 4, where the More navigation controller stands in for
 * the rest once there are more than five. Taps come in through the bar's delegate call and ask
 * this class's delegate first; setSelectedIndex does not.
 */
#include "ui/TabBarController.h"

#include <algorithm>

#include "ns/Log.h"
#include "ui/Screen.h"

namespace ui {

MoreListController::MoreListController(TabBarController* owner) : owner_(owner) { setTitle("More"); }

// Four controllers keep their own tabs, so 7 controllers give 3 rows, and row 0 stands for
// controller 4.
std::int32_t MoreListController::tableView_numberOfRowsInSection(TableView*, std::int32_t) {
  auto n = owner_->viewControllers().size();
  return n > TabBarController::kMaxVisibleTabs ? static_cast<std::int32_t>(n - 4) : 0;
}

std::shared_ptr<TableViewCell> MoreListController::tableView_cellForRowAtIndexPath(TableView* t, const IndexPath& p) {
  auto cell = t->dequeueReusableCellWithIdentifier("MoreCell");
  if (!cell) cell = std::make_shared<TableViewCell>(kTableViewCellStyleDefault, "MoreCell");
  auto& c = owner_->viewControllers().at(static_cast<std::size_t>(p.row) + 4);
  cell->textLabel()->setText(c->tabBarItem()->title());
  cell->imageView()->setImage(c->tabBarItem()->image());
  cell->setAccessoryType(kTableViewCellAccessoryDisclosureIndicator);
  return cell;
}

void MoreListController::tableView_didSelectRowAtIndexPath(TableView*, const IndexPath& p) {
  owner_->setSelectedIndex(p.row + 4);
}

TabBarController::TabBarController() {
  bar_ = std::make_shared<TabBar>();
  bar_->setDelegate(this);
  // Made once, so its address stays the same through each rebuild and the bar can keep it
  // selected.
  moreItem_ = std::make_shared<TabBarItem>(kTabBarSystemItemMore, 0);
}

TabBarController::~TabBarController() {
  // The controllers are shared and may outlive this object, so their parent pointers are cleared;
  // one that already has another parent is left alone.
  for (auto& c : controllers_)
    if (c->parentViewController() == this) c->setParentViewController(nullptr);
  if (more_) more_->setParentViewController(nullptr);
}

TabBar* TabBarController::tabBar() { return bar_.get(); }

void TabBarController::loadView() {
  auto v = std::make_shared<View>(Screen::mainScreen().applicationFrame());
  v->setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
  setView(v);
  gfx::Rect b = v->bounds();
  bar_->setFrame(gfx::RectMake(0, b.size.height - 49, b.size.width, 49));
  v->addSubview(bar_);
  // With a More tab, index 4 and up all map to bar position 4; otherwise 99 lies above any index,
  // so it is left as it is.
  if (auto* c = selectedIndex_ >= 0 ? tabController(std::min<std::size_t>(static_cast<std::size_t>(selectedIndex_),
                                                                          hasMoreTab() ? 4 : 99))
                                    : nullptr) {
    c->view()->setFrame(gfx::RectMake(0, 0, b.size.width, b.size.height - 49));
    v->insertSubview_atIndex(c->view(), 0);
  }
}

ViewController* TabBarController::tabController(std::size_t barIndex) const {
  if (hasMoreTab() && barIndex == 4) return more_.get();
  return barIndex < controllers_.size() ? controllers_[barIndex].get() : nullptr;
}

// Gives at most one child, the one in the bar's content area. For a controller behind More that is
// more_, so moving between two such controllers does not count as a change of child.
std::vector<ViewController*> TabBarController::appearanceChildren() const {
  if (selectedIndex_ < 0) return {};
  std::size_t i = static_cast<std::size_t>(selectedIndex_);
  if (hasMoreTab() && i >= 4) return {more_.get()};
  if (auto* c = tabController(i)) return {c};
  return {};
}

ViewController* TabBarController::selectedViewController() const {
  if (selectedIndex_ < 0 || static_cast<std::size_t>(selectedIndex_) >= controllers_.size()) return nullptr;
  return controllers_[static_cast<std::size_t>(selectedIndex_)].get();
}

void TabBarController::rebuildBar() {
  std::vector<std::shared_ptr<TabBarItem>> items;
  for (std::size_t i = 0; i < controllers_.size() && (!hasMoreTab() || i < 4); ++i)
    items.push_back(controllers_[i]->tabBarItem());
  if (hasMoreTab()) items.push_back(moreItem_);
  bar_->setItems_animated(items, false);
}

void TabBarController::setViewControllers_animated(std::vector<std::shared_ptr<ViewController>> controllers, bool) {
  controllers.erase(std::remove(controllers.begin(), controllers.end(), nullptr), controllers.end());
  ViewController* old = appearanceChildren().empty() ? nullptr : appearanceChildren().front();
  // Holds the old controllers until show has finished with the raw pointer in old.
  auto keep = controllers_;
  // Cleared before the new parents are set, so a controller in both lists ends up with this one as
  // its parent.
  for (auto& c : controllers_) c->setParentViewController(nullptr);
  controllers_ = std::move(controllers);
  if (customizable_.empty()) customizable_ = controllers_;
  for (auto& c : controllers_) c->setParentViewController(this);
  if (hasMoreTab()) {
    if (!more_) {
      more_ = std::make_shared<NavigationController>(std::make_shared<MoreListController>(this));
      more_->setParentViewController(this);
    }
    more_->popToRootViewControllerAnimated(false);
    more_->viewControllers().front()->view();
    if (auto* list = dynamic_cast<MoreListController*>(more_->viewControllers().front().get()))
      list->tableView()->reloadData();
  }
  if (selectedIndex_ < 0 || static_cast<std::size_t>(selectedIndex_) >= controllers_.size())
    selectedIndex_ = controllers_.empty() ? -1 : 0;
  // The bar must have its new items before show marks one of them.
  rebuildBar();
  show(old);
}

void TabBarController::show(ViewController* old) {
  auto children = appearanceChildren();
  ViewController* now = children.empty() ? nullptr : children.front();
  // Inside More, the chosen controller is pushed onto the More stack.
  if (hasMoreTab() && selectedIndex_ >= 4) {
    auto chosen = controllers_[static_cast<std::size_t>(selectedIndex_)];
    if (more_->topViewController() != chosen.get()) {
      more_->popToRootViewControllerAnimated(false);
      more_->pushViewController_animated(chosen, false);
    }
    bar_->setSelectedItem(moreItem_.get());
  } else if (now) {
    bar_->setSelectedItem(now->tabBarItem().get());
  }
  // The same child stays up, as when the choice changes inside More, so no view is swapped and no
  // appearance message is sent.
  if (old == now) return;
  bool onScreen = isVisible();
  // The new tab's view has its size before it hears it will appear, as on the phone.
  if (isViewLoaded() && now) {
    gfx::Rect b = view()->bounds();
    now->view()->setFrame(gfx::RectMake(0, 0, b.size.width, b.size.height - 49));
  }
  if (onScreen && old) old->sendWillDisappear(false);
  if (onScreen && now) now->sendWillAppear(false);
  if (isViewLoaded()) {
    // A view that has since moved to another superview is not pulled out of it.
    if (old && old->isViewLoaded() && old->view()->superview() == view().get()) old->view()->removeFromSuperview();
    // Index 0 keeps the content behind the bar.
    if (now) view()->insertSubview_atIndex(now->view(), 0);
  }
  if (onScreen && old) old->sendDidDisappear(false);
  if (onScreen && now) now->sendDidAppear(false);
}

void TabBarController::setSelectedIndex(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= controllers_.size()) {
    ns::Log("TabBarController setSelectedIndex: no tab %@", index);
    return;
  }
  ViewController* old = appearanceChildren().empty() ? nullptr : appearanceChildren().front();
  selectedIndex_ = index;
  show(old);
}

void TabBarController::setSelectedViewController(const ViewController* controller) {
  for (std::size_t i = 0; i < controllers_.size(); ++i)
    if (controllers_[i].get() == controller) return setSelectedIndex(static_cast<std::int32_t>(i));
  ns::Log("TabBarController setSelectedViewController: not one of its controllers");
}

void TabBarController::userSelectTab(std::size_t barIndex) {
  ViewController* c = tabController(barIndex);
  if (!c) {
    ns::Log("TabBarController: no tab %@", barIndex);
    return;
  }
  // No answer from the delegate counts as yes.
  if (delegate_ && !delegate_->tabBarController_shouldSelectViewController(this, c).value_or(true)) return;
  if (c == more_.get()) {
    ViewController* old = appearanceChildren().empty() ? nullptr : appearanceChildren().front();
    selectedIndex_ = 4;
    more_->popToRootViewControllerAnimated(false);
    bar_->setSelectedItem(moreItem_.get());
    if (old != more_.get()) {
      selectedIndex_ = 4;
      show(old);
      // With index 4, show has just pushed controllers_[4] onto the More stack; this pop brings
      // the list back, since a tap on More is to show the list.
      more_->popToRootViewControllerAnimated(false);
      bar_->setSelectedItem(moreItem_.get());
    }
  } else {
    setSelectedIndex(static_cast<std::int32_t>(barIndex));
  }
  if (delegate_) delegate_->tabBarController_didSelectViewController(this, c);
}

void TabBarController::tabBar_didSelectItem(TabBar*, TabBarItem* item) {
  for (std::size_t i = 0; i < bar_->items().size(); ++i)
    if (bar_->items()[i].get() == item) return userSelectTab(i);
}

void TabBarController::customizeViewControllers(std::vector<std::shared_ptr<ViewController>> order) {
  auto sorted = [](std::vector<std::shared_ptr<ViewController>> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  // Sorting by pointer compares the two lists regardless of order, so a missing, extra or repeated
  // controller is refused.
  if (sorted(order) != sorted(controllers_)) {
    ns::Log("TabBarController customize: the new order must hold the same controllers");
    return;
  }
  if (delegate_) delegate_->tabBarController_willBeginCustomizingViewControllers(this, controllers_);
  bool changed = order != controllers_;
  ViewController* selected = selectedViewController();
  setViewControllers_animated(order, false);
  // The index kept by the call above may now belong to another controller: one moved from 0 to 3
  // is found again by its pointer and selected at 3.
  if (selected) setSelectedViewController(selected);
  if (delegate_) delegate_->tabBarController_willEndCustomizingViewControllers_changed(this, controllers_, changed);
  if (delegate_) delegate_->tabBarController_didEndCustomizingViewControllers_changed(this, controllers_, changed);
}

}  // namespace ui
