#pragma once
// ui::ActivityIndicatorView: the spinner. Hidden while stopped unless told not to.

#include "ui/View.h"

namespace ui {

enum ActivityIndicatorViewStyle {
  kActivityIndicatorViewStyleWhiteLarge = 0,
  kActivityIndicatorViewStyleWhite,
  kActivityIndicatorViewStyleGray
};

class ActivityIndicatorView : public View {
  KELVO_CLASS_NAMED("UIActivityIndicatorView", View)
 public:
  explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = kActivityIndicatorViewStyleWhite);

  ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
  // Also resizes the view to the style's size (37 large, 20 otherwise).
  void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style);
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool on);

  void drawRect(gfx::Context& context) override;
  gfx::Size sizeThatFits(const gfx::Size&) const override;
  void inspectProperties(std::vector<std::string>& out) const override;

 private:
  ActivityIndicatorViewStyle style_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
};

}  // namespace ui
