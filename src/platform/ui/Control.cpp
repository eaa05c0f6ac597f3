/*
 * Holds a list of registered actions, each with a mask of events, and runs those whose mask
 * overlaps the event being sent. Touches feed that list: a touch that begins on an enabled control
 * sets tracking_, and the later touch handlers do nothing without it. Highlighting is updated
 * before the actions run, so an action that reads state() sees the new value.
 */
#include "ui/Control.h"

#include "ui/Touch.h"

namespace ui {

void Control::addTarget_action_forControlEvents(const void* target, Action action, unsigned events) {
  // Empty functions and empty masks are dropped here, which is why sending can call r.action
  // without a check.
  if (!action || !events) return;
  actions_.push_back({target, std::move(action), events});
}

void Control::removeTarget_action_forControlEvents(const void* target, unsigned events) {
  for (auto it = actions_.begin(); it != actions_.end();) {
    if (!target || it->target == target) {
      // Only the named bits go. An entry for touch down and touch up inside (0x41) that loses 0x40
      // stays with 0x01; it is erased once no bit is left.
      it->events &= ~events;
      if (!it->events) {
        it = actions_.erase(it);
        continue;
      }
    }
    ++it;
  }
}

void Control::sendActionsForControlEvents(unsigned events) {
  // An action may remove this control or change its actions: work on copies.
  auto self = weak_from_this().lock();
  auto actions = actions_;
  // An action removed by an earlier one still runs in this round, and one added meanwhile waits
  // for the next.
  for (auto& r : actions)
    if (r.events & events) r.action(this);
}

std::size_t Control::actionCountForControlEvents(unsigned events) const {
  std::size_t n = 0;
  for (auto& r : actions_)
    if (r.events & events) ++n;
  return n;
}

void Control::setEnabled(bool enabled) {
  enabled_ = enabled;
  setNeedsDisplay();
}
void Control::setSelected(bool selected) {
  selected_ = selected;
  setNeedsDisplay();
}
void Control::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

unsigned Control::state() const {
  return (highlighted_ ? kControlStateHighlighted : 0u) | (enabled_ ? 0u : kControlStateDisabled) |
         (selected_ ? kControlStateSelected : 0u);
}

void Control::touchesBegan_withEvent(const TouchSet&, Event*) {
  // Checked only at the start: a control disabled during a touch still follows it to its end.
  if (!enabled_) return;
  tracking_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(kControlEventTouchDown);
}

void Control::touchesMoved_withEvent(const TouchSet& touches, Event*) {
  if (!tracking_ || touches.empty()) return;
  bool inside = gfx::RectContainsPoint(bounds(), touches.front()->locationInView(this));
  setHighlighted(inside);
  sendActionsForControlEvents(inside ? kControlEventTouchDragInside : kControlEventTouchDragOutside);
}

void Control::touchesEnded_withEvent(const TouchSet& touches, Event*) {
  if (!tracking_) return;
  tracking_ = false;
  setHighlighted(false);
  // The slop applies to lifting only. For bounds of 100 by 40 a lift counts from -70 to 170
  // across, though a drag past 100 has already taken the highlight off.
  gfx::Point p = touches.empty() ? gfx::Point{} : touches.front()->locationInView(this);
  // A finger lifted a little outside still counts, as on the platform's touch slop.
  bool inside = gfx::RectContainsPoint(gfx::RectInset(bounds(), -70, -70), p);
  // Holds the control through both calls below, since tapEnded may lead to its release. tapEnded
  // goes first, so a subclass has its new value before the actions read it.
  auto self = weak_from_this().lock();
  if (inside) {
    tapEnded(p);
    sendActionsForControlEvents(kControlEventTouchUpInside);
  } else {
    sendActionsForControlEvents(kControlEventTouchUpOutside);
  }
}

void Control::touchesCancelled_withEvent(const TouchSet&, Event*) {
  if (!tracking_) return;
  tracking_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(kControlEventTouchCancel);
}

void Control::inspectProperties(std::vector<std::string>& out) const {
  View::inspectProperties(out);
  if (!enabled_) out.push_back("disabled");
  if (selected_) out.push_back("selected");
}

}  // namespace ui
