/*
 * Tracks a finger's position in the coordinates of its root view and hands an event's touches to
 * the views they hit. Positions are converted to a view's own coordinates only when asked for.
 * Delivery sorts the touches by phase, then makes one call per view and phase, so each touch must
 * be updated before its event is delivered.
 */
#include "ui/Touch.h"

#include "ui/View.h"
#include "ui/Window.h"

#include <algorithm>

namespace ui {

Touch::Touch(View* root, std::shared_ptr<View> view, gfx::Point rootPoint, int tapCount, double timestamp)
    : root_(root),
      view_(std::move(view)),
      location_(rootPoint),
      previous_(rootPoint),
      tapCount_(tapCount),
      timestamp_(timestamp) {}

gfx::Point Touch::locationInView(const View* view) const {
  if (!view || !root_) return location_;
  return view->convertPoint_fromView(location_, root_);
}

gfx::Point Touch::previousLocationInView(const View* view) const {
  if (!view || !root_) return previous_;
  return view->convertPoint_fromView(previous_, root_);
}

// Null when the root is some other kind of view.
Window* Touch::window() const { return dynamic_cast<Window*>(root_); }

// The old location must reach previous_ before it is overwritten.
void Touch::update(gfx::Point rootPoint, TouchPhase phase, double timestamp) {
  previous_ = location_;
  location_ = rootPoint;
  phase_ = phase;
  timestamp_ = timestamp;
}

TouchSet Event::allTouches() const { return touches_; }

TouchSet Event::touchesForView(const View* view) const {
  TouchSet out;
  for (Touch* t : touches_)
    if (t->view() == view) out.push_back(t);
  return out;
}

}  // namespace ui

namespace ui {

void deliverTouches(Event* event) {
  if (!event) return;
  TouchSet began, moved, ended, cancelled;
  for (Touch* t : event->allTouches()) {
    switch (t->phase()) {
      case kTouchPhaseBegan: began.push_back(t); break;
      case kTouchPhaseMoved: moved.push_back(t); break;
      case kTouchPhaseEnded: ended.push_back(t); break;
      case kTouchPhaseCancelled: cancelled.push_back(t); break;
      case kTouchPhaseStationary: break;
    }
  }
  // Touches without a view are skipped. With A and B on one view and C on another, the first view
  // gets {A, B} if it takes multiple touches, otherwise {A}; the second gets {C}.
  auto deliver = [&](const TouchSet& set, void (Responder::*call)(const TouchSet&, Event*)) {
    std::vector<View*> done;
    for (Touch* t : set) {
      View* v = t->view();
      if (!v || std::find(done.begin(), done.end(), v) != done.end()) continue;
      done.push_back(v);
      TouchSet mine;
      for (Touch* u : set)
        if (u->view() == v && (mine.empty() || v->isMultipleTouchEnabled())) mine.push_back(u);
      (v->*call)(mine, event);
    }
  };
  deliver(began, &Responder::touchesBegan_withEvent);
  deliver(moved, &Responder::touchesMoved_withEvent);
  deliver(ended, &Responder::touchesEnded_withEvent);
  deliver(cancelled, &Responder::touchesCancelled_withEvent);
}

}  // namespace ui
