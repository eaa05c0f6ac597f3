/*
 * Keeps windows registered with the application and swaps a window's root controller. The swap
 * takes the old controller fully off screen, with both disappear calls, before the new one gets
 * its appear calls around addSubview.
 */
#include "ui/Window.h"

#include "ui/Application.h"
#include "ui/Screen.h"
#include "ui/Touch.h"
#include "ui/ViewController.h"

namespace ui {

Screen& Screen::mainScreen() {
  static Screen screen;
  return screen;
}

gfx::Rect Screen::applicationFrame() const {
  if (Application::sharedApplication().isStatusBarHidden()) return bounds();
  return gfx::RectMake(0, 20, 320, 460);
}

Window::Window() : Window(Screen::mainScreen().bounds()) {}

Window::Window(const gfx::Rect& frame) : View(frame) { Application::sharedApplication().registerWindow(this); }

Window::~Window() {
  // A window can outlive the application, and then there is nothing to leave.
  if (Application::exists()) Application::sharedApplication().unregisterWindow(this);
}

void Window::makeKeyAndVisible() {
  setHidden(false);
  makeKeyWindow();
}

void Window::makeKeyWindow() { Application::sharedApplication().setKeyWindow(this); }

bool Window::isKeyWindow() const { return Application::sharedApplication().keyWindow() == this; }

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  // Setting the same controller again sends no appearance calls.
  if (rootViewController_ == controller) return;
  auto old = rootViewController_;
  if (old) {
    old->sendWillDisappear(false);
    old->view()->removeFromSuperview();
    old->sendDidDisappear(false);
  }
  rootViewController_ = controller;
  if (controller) {
    auto view = controller->view();
    controller->sendWillAppear(false);
    // A view that would not resize, or has no width yet, gets the application frame; others keep
    // their own.
    if (view->autoresizingMask() == kViewAutoresizingNone || view->frame().size.width == 0)
      view->setFrame(Screen::mainScreen().applicationFrame());
    addSubview(view);
    controller->sendDidAppear(false);
  }
}

void Window::sendEvent(Event* event) { deliverTouches(event); }

}  // namespace ui
