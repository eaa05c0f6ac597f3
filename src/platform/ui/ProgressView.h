/*
 * Declares a bar view whose state is a style and a progress amount that starts at zero; it
 * replaces the base view's frame setting, drawing and inspection, and its style setter does no
 * more than store the value.
 */
#pragma once
// ui::ProgressView: a bar filled to progress (0..1), 9 points high.

#include "ui/View.h"

namespace ui {

enum ProgressViewStyle { kProgressViewStyleDefault = 0, kProgressViewStyleBar };

class ProgressView : public View {
  KELVO_CLASS_NAMED("UIProgressView", View)
 public:
  explicit ProgressView(ProgressViewStyle style = kProgressViewStyleDefault);

  ProgressViewStyle progressViewStyle() const { return style_; }
  void setProgressViewStyle(ProgressViewStyle s) { style_ = s; }
  float progress() const { return progress_; }
  void setProgress(float p);

  void setFrame(const gfx::Rect& frame) override;
  void drawRect(gfx::Context& context) override;
  void inspectProperties(std::vector<std::string>& out) const override;

 private:
  ProgressViewStyle style_;
  float progress_ = 0;
};

}  // namespace ui
