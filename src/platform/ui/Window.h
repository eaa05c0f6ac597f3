#pragma once
// ui::Window: the root view of a screenful. Registers itself with
// ui::Application while it exists; the application's key window receives
// injected touches. Holds its root view controller (shared).

#include <memory>

#include "ui/View.h"

namespace ui {

class ViewController;

class Window : public View {
  KELVO_CLASS_NAMED("UIWindow", View)
 public:
  Window();
  explicit Window(const gfx::Rect& frame);
  ~Window() override;

  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;

  // Installs the controller's view as the window's content, with appearance calls.
  std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
  void setRootViewController(std::shared_ptr<ViewController> controller);

  // Delivers the event's touches to their views, phase by phase.
  void sendEvent(Event* event);

 private:
  std::shared_ptr<ViewController> rootViewController_;
};

}  // namespace ui
