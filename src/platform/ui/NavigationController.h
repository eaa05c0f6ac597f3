#pragma once
// ui::NavigationController: a stack of controllers (owned) under a navigation
// bar; the top one's view fills the rest of its view. Every push and pop is
// recorded with its animated flag. Its delegate is not owned.

#include <memory>
#include <string>
#include <vector>

#include "ui/NavigationBar.h"
#include "ui/ViewController.h"

namespace ui {

class NavigationController;

struct NavigationControllerDelegate {
  virtual ~NavigationControllerDelegate() = default;
  virtual void navigationController_willShowViewController_animated(NavigationController*, ViewController*, bool) {}
  virtual void navigationController_didShowViewController_animated(NavigationController*, ViewController*, bool) {}
};

class NavigationController : public ViewController, public NavigationBarDelegate {
  KELVO_CLASS_NAMED("UINavigationController", ViewController)
 public:
  NavigationController();
  explicit NavigationController(std::shared_ptr<ViewController> rootViewController);
  ~NavigationController() override;

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  void setViewControllers_animated(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
  void pushViewController_animated(std::shared_ptr<ViewController> controller, bool animated);
  // The popped controller; nothing at the root (logged).
  std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  virtual std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToViewController_animated(const ViewController* controller,
                                                                            bool animated);
  ViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back().get(); }
  // The top controller, or what it presents modally.
  ViewController* visibleViewController() const;

  NavigationBar* navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden) { setNavigationBarHidden_animated(hidden, false); }
  void setNavigationBarHidden_animated(bool hidden, bool animated);
  NavigationControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(NavigationControllerDelegate* d) { delegate_ = d; }

  struct Transition {
    std::string kind;        // "push", "pop", "set"
    std::string controller;  // class name of the controller shown
    bool animated;
  };
  const std::vector<Transition>& transitions() const { return transitions_; }

  void loadView() override;
  std::vector<ViewController*> appearanceChildren() const override;
  // The top screen takes its size before it hears will-appear.
  void prepareToAppear(bool) override { layoutContent(); }
  void navigationBarBackButtonTapped(NavigationBar*) override;

 private:
  // Shows the top controller's view and the bar's items for the stack.
  void showTop(ViewController* old, bool animated, const char* kind);
  void layoutContent();
  // A navigation controller on top of this one shows its own bar in place of this one's.
  bool barShown() const;
  NavigationController* outerNavigationController() const;
  void updateBarItems(bool animated);
  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> bar_;
  bool barHidden_ = false;
  NavigationControllerDelegate* delegate_ = nullptr;
  std::vector<Transition> transitions_;
};

}  // namespace ui
