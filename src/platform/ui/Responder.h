#pragma once
// ui::Responder: the base of views and view controllers. Touch calls pass up
// the responder chain by default; one responder process-wide is first
// responder (the focused text field or text view).

#include <vector>

#include "ns/Object.h"

namespace ui {

class Touch;
class Event;
// The touches of one call (the platform's set), in the order they were made.
using TouchSet = std::vector<Touch*>;

class Responder : public ns::Object {
  KELVO_CLASS_NAMED("UIResponder", ns::Object)
 public:
  Responder() = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder() override;

  virtual Responder* nextResponder() const { return nullptr; }

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool becomeFirstResponder();
  virtual bool canResignFirstResponder() const { return true; }
  virtual bool resignFirstResponder();
  bool isFirstResponder() const { return firstResponder() == this; }
  static Responder* firstResponder();
  // The responder taking focus while the current one is asked to resign (else null).
  static Responder* incomingFirstResponder();

  // Each forwards to the next responder unless overridden.
  virtual void touchesBegan_withEvent(const TouchSet& touches, Event* event);
  virtual void touchesMoved_withEvent(const TouchSet& touches, Event* event);
  virtual void touchesEnded_withEvent(const TouchSet& touches, Event* event);
  virtual void touchesCancelled_withEvent(const TouchSet& touches, Event* event);

 protected:
  // For subclasses that take or give up focus without the should-begin checks.
  static void setFirstResponder(Responder* responder);
};

}  // namespace ui
