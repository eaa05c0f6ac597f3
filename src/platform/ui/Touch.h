#pragma once
// ui::Touch and ui::Event: a finger on the screen and the event that carries
// the touches of one moment. Made by ui::Application::sendEvent's callers
// (the driver); a touch keeps its view alive while it lasts.

#include <memory>
#include <vector>

#include "gfx/Geometry.h"
#include "ui/Responder.h"

namespace ui {

class View;
class Window;

enum TouchPhase {
  kTouchPhaseBegan = 0,
  kTouchPhaseMoved,
  kTouchPhaseStationary,
  kTouchPhaseEnded,
  kTouchPhaseCancelled
};

class Touch {
 public:
  // rootPoint in the coordinates of root (the window, or an alert shown over it); view is the hit-tested view.
  Touch(View* root, std::shared_ptr<View> view, gfx::Point rootPoint, int tapCount, double timestamp);

  gfx::Point locationInView(const View* view) const;
  gfx::Point previousLocationInView(const View* view) const;
  View* view() const { return view_.get(); }
  Window* window() const;
  View* root() const { return root_; }
  int tapCount() const { return tapCount_; }
  TouchPhase phase() const { return phase_; }
  double timestamp() const { return timestamp_; }

  // Moves the finger (phase Moved, Stationary, Ended or Cancelled).
  void update(gfx::Point rootPoint, TouchPhase phase, double timestamp);

 private:
  View* root_;
  std::shared_ptr<View> view_;
  gfx::Point location_;
  gfx::Point previous_;
  int tapCount_;
  TouchPhase phase_ = kTouchPhaseBegan;
  double timestamp_;
};

enum EventType { kEventTypeTouches = 0, kEventTypeMotion, kEventTypeRemoteControl };
enum EventSubtype {
  kEventSubtypeNone = 0,
  kEventSubtypeMotionShake = 1,
  kEventSubtypeRemoteControlPlay = 100,
  kEventSubtypeRemoteControlPause = 101,
  kEventSubtypeRemoteControlStop = 102,
  kEventSubtypeRemoteControlTogglePlayPause = 103,
  kEventSubtypeRemoteControlNextTrack = 104,
  kEventSubtypeRemoteControlPreviousTrack = 105,
};

class Event {
 public:
  Event(EventType type, EventSubtype subtype, double timestamp)
      : type_(type), subtype_(subtype), timestamp_(timestamp) {}

  EventType type() const { return type_; }
  EventSubtype subtype() const { return subtype_; }
  double timestamp() const { return timestamp_; }
  TouchSet allTouches() const;
  TouchSet touchesForView(const View* view) const;
  void addTouch(Touch* touch) { touches_.push_back(touch); }

 private:
  EventType type_;
  EventSubtype subtype_;
  double timestamp_;
  std::vector<Touch*> touches_;
};

// Calls each touched view's touches...withEvent, phase by phase, one call per view
// (a view without multiple touch gets its first touch only).
void deliverTouches(Event* event);

}  // namespace ui
