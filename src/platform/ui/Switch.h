#pragma once
// ui::Switch: an on/off control, 94 x 27; a tap flips it and sends value-changed.

#include "ui/Control.h"

namespace ui {

class Switch : public Control {
  KELVO_CLASS_NAMED("UISwitch", Control)
 public:
  Switch() : Switch(gfx::RectZero) {}
  explicit Switch(const gfx::Rect& frame);
  bool isOn() const { return on_; }
  void setOn(bool on) { setOn_animated(on, false); }
  void setOn_animated(bool on, bool animated);
  void setFrame(const gfx::Rect& frame) override;
  void drawRect(gfx::Context& context) override;
  void inspectProperties(std::vector<std::string>& out) const override;

 protected:
  void tapEnded(const gfx::Point&) override;

 private:
  bool on_ = false;
};

}  // namespace ui
