/*
 * Loads a controller's view on demand, passes appearance events down a tree of controllers, and
 * presents and dismisses modal ones. Each send*Appear call runs the controller's own hook first
 * and then repeats itself on appearanceChildren(), so a parent hears before its children.
 * Presenting and dismissing use those same calls: the will-calls go out before the view hierarchy
 * changes, the did-calls after it.
 */
#include "ui/ViewController.h"

#include "ns/Log.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

namespace ui {

ViewController::ViewController() = default;

ViewController::~ViewController() {
  // The view and the modal controller are shared and may outlive this object, so their raw
  // pointers back to it are cleared, but only where they still point here.
  if (view_ && view_->viewDelegate() == this) view_->setViewDelegate(nullptr);
  if (modal_ && modal_->parentViewController() == this) modal_->setParentViewController(nullptr);
}

std::shared_ptr<View> ViewController::view() {
  if (!view_) {
    // An override has to install its view through setView; calling view() before that would come
    // straight back here. viewDidLoad runs once view_ is set, so it can call view().
    loadView();
    if (!view_) {
      ns::Log("%@ loadView made no view", className());
      setView(std::make_shared<View>(Screen::mainScreen().applicationFrame()));
    }
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  if (view_ && view_->viewDelegate() == this) view_->setViewDelegate(nullptr);
  view_ = std::move(view);
  if (view_) view_->setViewDelegate(this);
}

void ViewController::loadView() {
  auto v = std::make_shared<View>(Screen::mainScreen().applicationFrame());
  v->setAutoresizingMask(kViewAutoresizingFlexibleWidth | kViewAutoresizingFlexibleHeight);
  v->setBackgroundColor(gfx::Color::whiteColor());
  setView(v);
}

std::vector<ViewController*> ViewController::appearanceChildren() const { return {}; }

void ViewController::sendWillAppear(bool animated) {
  // Forces the load first, so a view made here has had its viewDidLoad before viewWillAppear.
  view();
  prepareToAppear(animated);
  viewWillAppear(animated);
  for (auto* c : appearanceChildren()) c->sendWillAppear(animated);
}
void ViewController::sendDidAppear(bool animated) {
  visible_ = true;
  viewDidAppear(animated);
  for (auto* c : appearanceChildren()) c->sendDidAppear(animated);
}
void ViewController::sendWillDisappear(bool animated) {
  viewWillDisappear(animated);
  for (auto* c : appearanceChildren()) c->sendWillDisappear(animated);
}
void ViewController::sendDidDisappear(bool animated) {
  // visible_ is still true during viewWillDisappear and drops only here, ahead of
  // viewDidDisappear.
  visible_ = false;
  viewDidDisappear(animated);
  for (auto* c : appearanceChildren()) c->sendDidDisappear(animated);
}

void ViewController::setTitle(const std::string& title) {
  title_ = title;
  // Creates the navigation item if needed. A tab bar item is only updated, since one made later by
  // tabBarItem() starts from title_.
  navigationItem()->setTitle(title);
  if (tabBarItem_) tabBarItem_->setTitle(title);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
  if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>(title_);
  return navigationItem_;
}

std::shared_ptr<TabBarItem> ViewController::tabBarItem() {
  if (!tabBarItem_) tabBarItem_ = std::make_shared<TabBarItem>(title_, nullptr, 0);
  return tabBarItem_;
}

NavigationController* ViewController::navigationController() const {
  // A modal controller's parent is its presenter, so this walk also finds the navigation
  // controller the presenter sits in.
  for (ViewController* p = parent_; p; p = p->parent_)
    if (auto* n = dynamic_cast<NavigationController*>(p)) return n;
  return nullptr;
}

TabBarController* ViewController::tabBarController() const {
  for (ViewController* p = parent_; p; p = p->parent_)
    if (auto* t = dynamic_cast<TabBarController*>(p)) return t;
  return nullptr;
}

void ViewController::setEditing_animated(bool editing, bool) {
  editing_ = editing;
  if (editButtonItem_) {
    editButtonItem_->setTitle(editing ? "Done" : "Edit");
    editButtonItem_->setStyle(editing ? kBarButtonItemStyleDone : kBarButtonItemStyleBordered);
  }
}

std::shared_ptr<BarButtonItem> ViewController::editButtonItem() {
  if (!editButtonItem_) {
    editButtonItem_ = std::make_shared<BarButtonItem>(
        editing_ ? "Done" : "Edit", editing_ ? kBarButtonItemStyleDone : kBarButtonItemStyleBordered, this,
        [this](ns::Object*) { setEditing_animated(!editing_, true); });
  }
  return editButtonItem_;
}

void ViewController::presentModalViewController_animated(std::shared_ptr<ViewController> controller, bool animated) {
  if (!controller) {
    ns::Log("%@ presentModalViewController: no controller", className());
    return;
  }
  // Passes the request along to the top modal controller: if A shows B, asking A to present C
  // makes B present it.
  if (modal_) return modal_->presentModalViewController_animated(std::move(controller), animated);
  Window* window = isViewLoaded() ? view()->window() : nullptr;
  if (!window) window = Application::sharedApplication().keyWindow();
  // Read once before the callbacks, so the will and did calls go out as a pair or not at all.
  bool onScreen = visible_;
  modal_ = controller;
  modalAnimated_ = animated;
  controller->setParentViewController(this);
  if (onScreen) sendWillDisappear(animated);
  controller->sendWillAppear(animated);
  if (window) {
    controller->view()->setFrame(Screen::mainScreen().applicationFrame());
    window->addSubview(controller->view());
  }
  if (onScreen) sendDidDisappear(animated);
  controller->sendDidAppear(animated);
}

void ViewController::dismissModalViewControllerAnimated(bool animated) {
  // Sent to the presented controller itself, it goes to the one that presented it.
  if (!modal_) {
    if (parent_ && parent_->modal_.get() == this) return parent_->dismissModalViewControllerAnimated(animated);
    if (parent_) return parent_->dismissModalViewControllerAnimated(animated);
    ns::Log("%@ dismissModalViewController: nothing presented", className());
    return;
  }
  // Unwinds from the top: with A showing B and B showing C, dismissing on A makes B drop C, then A
  // drops B.
  if (modal_->modal_) modal_->dismissModalViewControllerAnimated(animated);
  // Keeps the controller alive for its last calls, after modal_ has let go of it.
  auto gone = modal_;
  modalAnimated_ = animated;
  gone->sendWillDisappear(animated);
  sendWillAppear(animated);
  if (gone->isViewLoaded()) gone->view()->removeFromSuperview();
  modal_.reset();
  gone->setParentViewController(nullptr);
  gone->sendDidDisappear(animated);
  sendDidAppear(animated);
}

Responder* ViewController::nextResponder() const { return view_ ? view_->superview() : nullptr; }

}  // namespace ui
