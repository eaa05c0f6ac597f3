#pragma once
// ui::Slider: a value between a minimum and a maximum along a track, 23 high.
// A touch sets the value where it is and sends value-changed.

#include "ui/Control.h"

namespace ui {

class Slider : public Control {
  KELVO_CLASS_NAMED("UISlider", Control)
 public:
  Slider() : Slider(gfx::RectZero) {}
  explicit Slider(const gfx::Rect& frame);
  float value() const { return value_; }
  void setValue(float v) { setValue_animated(v, false); }
  void setValue_animated(float v, bool animated);
  float minimumValue() const { return min_; }
  void setMinimumValue(float v);
  float maximumValue() const { return max_; }
  void setMaximumValue(float v);
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool on) { continuous_ = on; }

  void setFrame(const gfx::Rect& frame) override;
  void touchesBegan_withEvent(const TouchSet& touches, Event* event) override;
  void touchesMoved_withEvent(const TouchSet& touches, Event* event) override;
  void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
  void drawRect(gfx::Context& context) override;
  void inspectProperties(std::vector<std::string>& out) const override;

 private:
  void track(const TouchSet& touches, bool send);
  float value_ = 0, min_ = 0, max_ = 1;
  bool continuous_ = true;
};

}  // namespace ui
