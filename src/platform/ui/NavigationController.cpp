/*
 * Shows the last controller of a stack under a bar and keeps the bar's items in step with the
 * stack. Push, pop and set change the stack first, then hand the former top to showTop, which
 * records the change, rebuilds the bar, swaps the views and sends the appearance and delegate
 * calls. A controller nested on another's stack reads that stack through its parent pointer to
 * build its own back button, so its bar is rebuilt when it comes to the top or leaves.
 */
#include "ui/NavigationController.h"

#include <algorithm>

#include "ns/Log.h"
#include "ui/Screen.h"

namespace ui {

NavigationController::NavigationController() {
  bar_ = std::make_shared<NavigationBar>();
  bar_->setDelegate(this);
}

// The root goes straight to the bar, so no transition is recorded for it; a null root leaves the
// stack empty.
NavigationController::NavigationController(std::shared_ptr<ViewController> root) : NavigationController() {
  if (!root) return;
  root->setParentViewController(this);
  stack_.push_back(root);
  bar_->pushNavigationItem_animated(root->navigationItem(), false);
}

NavigationController::~NavigationController() {
  // Others may still hold these controllers, so a parent pointer to this object must not outlive
  // it; one that has since been given another parent keeps it.
  for (auto& c : stack_)
    if (c->parentViewController() == this) c->setParentViewController(nullptr);
}

NavigationBar* NavigationController::navigationBar() { return bar_.get(); }

void NavigationController::loadView() {
  auto v = std::make_shared<View>(Screen::mainScreen().applicationFrame());
  v->setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
  v->setBackgroundColor(gfx::Color::whiteColor());
  setView(v);
  v->addSubview(bar_);
  // Index 0 puts the screen's view behind the bar.
  if (auto* top = topViewController()) v->insertSubview_atIndex(top->view(), 0);
  layoutContent();
}

std::vector<ViewController*> NavigationController::appearanceChildren() const {
  if (auto* top = topViewController()) return {top};
  return {};
}

ViewController* NavigationController::visibleViewController() const {
  ViewController* top = topViewController();
  if (!top) return nullptr;
  while (top->modalViewController()) top = top->modalViewController().get();
  return top;
}

bool NavigationController::barShown() const {
  return !barHidden_ && !dynamic_cast<NavigationController*>(topViewController());
}

NavigationController* NavigationController::outerNavigationController() const {
  return dynamic_cast<NavigationController*>(parentViewController());
}

void NavigationController::updateBarItems(bool animated) {
  std::vector<std::shared_ptr<NavigationItem>> items;
  // Nested, the bar's root gets a back button to the screen below this one on the outer stack.
  if (NavigationController* outer = outerNavigationController()) {
    const auto& outerStack = outer->stack_;
    auto at = std::find_if(outerStack.begin(), outerStack.end(), [&](auto& c) { return c.get() == this; });
    if (at != outerStack.end() && at != outerStack.begin()) {
      NavigationItem* below = (*(at - 1))->navigationItem().get();
      auto stand = std::make_shared<NavigationItem>(below->title());
      stand->setBackBarButtonItem(below->backBarButtonItem());
      items.push_back(std::move(stand));
    }
  }
  for (auto& c : stack_) items.push_back(c->navigationItem());
  bar_->setItems_animated(items, animated);
}

void NavigationController::layoutContent() {
  if (!isViewLoaded()) return;
  gfx::Rect b = view()->bounds();
  // For bounds of 320 by 460 the screen gets y 44 and height 416, or y 0 and height 460 without
  // the bar.
  float barHeight = barShown() ? 44 : 0;
  bar_->setHidden(!barShown());
  bar_->setFrame(gfx::RectMake(0, 0, b.size.width, 44));
  if (auto* top = topViewController())
    top->view()->setFrame(gfx::RectMake(0, barHeight, b.size.width, b.size.height - barHeight));
}

// Expects the stack and the new top's parent to be set already. The caller must keep old alive
// until this returns, since it is a plain pointer used to the end.
void NavigationController::showTop(ViewController* old, bool animated, const char* kind) {
  ViewController* top = topViewController();
  transitions_.push_back({kind, top ? top->className() : "", animated});
  updateBarItems(animated);
  if (auto* nested = dynamic_cast<NavigationController*>(top)) nested->updateBarItems(false);
  // With the top unchanged, as when only lower screens are replaced, the record and bar items are
  // all that change.
  if (old == top) return;
  if (top) top->view();
  // Screens lay themselves out in will-appear, so the top view has its size by then.
  if (top && isViewLoaded()) {
    gfx::Rect b = view()->bounds();
    float barHeight = barShown() ? 44 : 0;
    top->view()->setFrame(gfx::RectMake(0, barHeight, b.size.width, b.size.height - barHeight));
  }
  // Read once, so that each will-message is matched by its did-message even if a callback changes
  // visibility.
  bool onScreen = isVisible();
  if (top && delegate_) delegate_->navigationController_willShowViewController_animated(this, top, animated);
  if (onScreen && old) old->sendWillDisappear(animated);
  if (onScreen && top) top->sendWillAppear(animated);
  if (isViewLoaded()) {
    // The superview check leaves the old view alone if it has been moved elsewhere.
    if (old && old->isViewLoaded() && old->view()->superview() == view().get()) old->view()->removeFromSuperview();
    if (top) view()->insertSubview_atIndex(top->view(), 0);
    layoutContent();
  }
  if (onScreen && old) old->sendDidDisappear(animated);
  if (onScreen && top) top->sendDidAppear(animated);
  if (top && delegate_) delegate_->navigationController_didShowViewController_animated(this, top, animated);
}

void NavigationController::setViewControllers_animated(std::vector<std::shared_ptr<ViewController>> controllers,
                                                       bool animated) {
  controllers.erase(std::remove(controllers.begin(), controllers.end(), nullptr), controllers.end());
  // Holds the old controllers through showTop, which still uses the former top.
  auto keepOld = stack_;
  ViewController* old = topViewController();
  // Clearing all before setting the new ones lets a controller in both lists keep its parent:
  // going from A, B to A, C leaves only B without one.
  for (auto& c : stack_) c->setParentViewController(nullptr);
  stack_ = std::move(controllers);
  for (auto& c : stack_) c->setParentViewController(this);
  showTop(old, animated, "set");
  for (auto& c : keepOld) {
    auto* nested = dynamic_cast<NavigationController*>(c.get());
    if (nested && nested->parentViewController() != this) nested->updateBarItems(false);
  }
}

void NavigationController::pushViewController_animated(std::shared_ptr<ViewController> controller, bool animated) {
  if (!controller) {
    ns::Log("NavigationController push: no controller");
    return;
  }
  if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) {
    ns::Log("NavigationController push: %@ is already on the stack", controller->className());
    return;
  }
  ViewController* old = topViewController();
  controller->setParentViewController(this);
  stack_.push_back(std::move(controller));
  showTop(old, animated, "push");
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  if (stack_.size() < 2) {
    ns::Log("NavigationController pop: nothing above the root");
    return nullptr;
  }
  auto popped = stack_.back();
  stack_.pop_back();
  showTop(popped.get(), animated, "pop");
  // Cleared only after showTop, so the popped screen can still reach this controller during its
  // disappear messages. The nested rebuild below must follow, as it then finds no outer stack and
  // drops the extra back item.
  popped->setParentViewController(nullptr);
  if (auto* nested = dynamic_cast<NavigationController*>(popped.get())) nested->updateBarItems(false);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController_animated(
    const ViewController* controller, bool animated) {
  auto it = std::find_if(stack_.begin(), stack_.end(), [&](auto& c) { return c.get() == controller; });
  if (it == stack_.end()) {
    ns::Log("NavigationController popToViewController: not on the stack");
    return {};
  }
  // Copied before the erase, lowest first: popping A, B, C, D to B returns C, D. This counts as
  // one transition, and only D, the former top, gets disappear messages. If the target is already
  // on top, nothing is recorded.
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
  if (popped.empty()) return {};
  auto oldTop = stack_.back();
  stack_.erase(it + 1, stack_.end());
  showTop(oldTop.get(), animated, "pop");
  for (auto& c : popped) {
    c->setParentViewController(nullptr);
    if (auto* nested = dynamic_cast<NavigationController*>(c.get())) nested->updateBarItems(false);
  }
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
  if (stack_.empty()) return {};
  return popToViewController_animated(stack_.front().get(), animated);
}

void NavigationController::setNavigationBarHidden_animated(bool hidden, bool) {
  barHidden_ = hidden;
  // Takes effect at once, without animation; before the view is loaded only the flag is kept, and
  // loadView applies it.
  layoutContent();
}

void NavigationController::navigationBarBackButtonTapped(NavigationBar*) {
  // At a nested root the back button leads out of this controller.
  NavigationController* outer = outerNavigationController();
  if (stack_.size() < 2 && outer) {
    // The returned pointer is dropped here and may be the last one to this controller, so no
    // member may be touched after this call.
    outer->popViewControllerAnimated(true);
    return;
  }
  popViewControllerAnimated(true);
}

}  // namespace ui
