#pragma once
// ui::Control: a view that turns touches into target-action calls per control
// event. An action is a function of the sender; the target pointer only names
// the registration so it can be removed (a control never calls through it).

#include <functional>
#include <vector>

#include "ui/View.h"

namespace ui {

enum ControlEvents : unsigned {
  kControlEventTouchDown = 1u << 0,
  kControlEventTouchDownRepeat = 1u << 1,
  kControlEventTouchDragInside = 1u << 2,
  kControlEventTouchDragOutside = 1u << 3,
  kControlEventTouchDragEnter = 1u << 4,
  kControlEventTouchDragExit = 1u << 5,
  kControlEventTouchUpInside = 1u << 6,
  kControlEventTouchUpOutside = 1u << 7,
  kControlEventTouchCancel = 1u << 8,
  kControlEventValueChanged = 1u << 12,
  kControlEventEditingDidBegin = 1u << 16,
  kControlEventEditingChanged = 1u << 17,
  kControlEventEditingDidEnd = 1u << 18,
  kControlEventEditingDidEndOnExit = 1u << 19,
  kControlEventAllTouchEvents = 0x00000FFFu,
  kControlEventAllEditingEvents = 0x000F0000u,
  kControlEventAllEvents = 0xFFFFFFFFu,
};

enum ControlState : unsigned {
  kControlStateNormal = 0,
  kControlStateHighlighted = 1u << 0,
  kControlStateDisabled = 1u << 1,
  kControlStateSelected = 1u << 2,
};

enum ControlContentVerticalAlignment {
  kControlContentVerticalAlignmentCenter = 0,
  kControlContentVerticalAlignmentTop,
  kControlContentVerticalAlignmentBottom,
  kControlContentVerticalAlignmentFill,
};
enum ControlContentHorizontalAlignment {
  kControlContentHorizontalAlignmentCenter = 0,
  kControlContentHorizontalAlignmentLeft,
  kControlContentHorizontalAlignmentRight,
  kControlContentHorizontalAlignmentFill,
};

// Insets of a rectangle, as the platform orders them.
struct EdgeInsets {
  float top = 0, left = 0, bottom = 0, right = 0;
  friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};
inline gfx::Rect EdgeInsetsInsetRect(const gfx::Rect& r, const EdgeInsets& e) {
  return gfx::RectMake(r.origin.x + e.left, r.origin.y + e.top, r.size.width - e.left - e.right,
                       r.size.height - e.top - e.bottom);
}

using Action = std::function<void(ns::Object* sender)>;

class Control : public View {
  KELVO_CLASS_NAMED("UIControl", View)
 public:
  using View::View;

  void addTarget_action_forControlEvents(const void* target, Action action, unsigned events);
  // Removes the target's actions for those events (a null target: everyone's).
  void removeTarget_action_forControlEvents(const void* target, unsigned events);
  void sendActionsForControlEvents(unsigned events);
  std::size_t actionCountForControlEvents(unsigned events) const;

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  unsigned state() const;
  ControlContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
  void setContentVerticalAlignment(ControlContentVerticalAlignment a) { verticalAlignment_ = a; }
  ControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
  void setContentHorizontalAlignment(ControlContentHorizontalAlignment a) { horizontalAlignment_ = a; }

  void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
  void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
  void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
  void touchesCancelled_withEvent(const TouchSet& touches, Event* event) override;
  void inspectProperties(std::vector<std::string>& out) const override;

 protected:
  // A completed tap inside the control, after the touch-up-inside actions' registration order;
  // controls that change value on a tap (switch, segments) override it.
  virtual void tapEnded(const gfx::Point&) {}

 private:
  struct Registration {
    const void* target;
    Action action;
    unsigned events;
  };
  std::vector<Registration> actions_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  ControlContentVerticalAlignment verticalAlignment_ = kControlContentVerticalAlignmentCenter;
  ControlContentHorizontalAlignment horizontalAlignment_ = kControlContentHorizontalAlignmentCenter;
};

}  // namespace ui
