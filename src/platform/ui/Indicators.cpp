// ui::ActivityIndicatorView and ui::ProgressView.
#include <algorithm>
#include <cmath>

#include "gfx/Number.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Drawing.h"
#include "ui/ProgressView.h"

namespace ui {

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style) : style_(style) {
  // The size comes from style_, which the initializer list has set by now. The view then starts
  // hidden, whatever hidesWhenStopped_ says, until startAnimating shows it.
  setFrame({{0, 0}, sizeThatFits({})});
  setUserInteractionEnabled(false);
  setHidden(true);
  setOpaque(false);
}

gfx::Size ActivityIndicatorView::sizeThatFits(const gfx::Size&) const {
  return style_ == kActivityIndicatorViewStyleWhiteLarge ? gfx::Size{37, 37} : gfx::Size{20, 20};
}

void ActivityIndicatorView::setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style) {
  style_ = style;
  // Only the size changes: the origin stays, so a switch to the large style grows the view to the
  // right and down, not about its centre.
  gfx::Rect f = frame();
  f.size = sizeThatFits({});
  setFrame(f);
}

void ActivityIndicatorView::startAnimating() {
  animating_ = true;
  setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool on) {
  hidesWhenStopped_ = on;
  // Takes effect at once and overrides an earlier setHidden: switching it off shows a stopped
  // indicator, switching it on hides one.
  setHidden(on && !animating_);
}

void ActivityIndicatorView::drawRect(gfx::Context& c) {
  gfx::Rect b = bounds();
  float cx = gfx::RectGetMidX(b), cy = gfx::RectGetMidY(b), r = std::min(b.size.width, b.size.height) / 2;
  gfx::Color base = style_ == kActivityIndicatorViewStyleGray ? gfx::Color::grayColor() : gfx::Color::whiteColor();
  c.setLineWidth(r / 4);
  c.setLineCap(gfx::kLineCapRound);
  // Twelve spokes, 30 degrees apart, with alpha rising evenly from 0.25 to 1: spoke 3 stands at 90
  // degrees with about 0.45. No time enters, so the picture is the same on each draw. At 20x20, r
  // is 10 and a spoke runs from 4.5 to 8.5 from the centre.
  for (int i = 0; i < 12; ++i) {
    float a = static_cast<float>(i) * static_cast<float>(M_PI) / 6;
    c.setStrokeColorWithColor(base.colorWithAlphaComponent(0.25f + 0.75f * static_cast<float>(i) / 11));
    c.beginPath();
    c.moveToPoint(cx + std::cos(a) * r * 0.45f, cy + std::sin(a) * r * 0.45f);
    c.addLineToPoint(cx + std::cos(a) * r * 0.85f, cy + std::sin(a) * r * 0.85f);
    c.strokePath();
  }
}

void ActivityIndicatorView::inspectProperties(std::vector<std::string>& out) const {
  if (animating_) out.push_back("animating");
  View::inspectProperties(out);
}

ProgressView::ProgressView(ProgressViewStyle style) : View(gfx::RectMake(0, 0, 150, 9)), style_(style) {
  setOpaque(false);
}

void ProgressView::setProgress(float p) {
  progress_ = std::clamp(p, 0.0f, 1.0f);
  setNeedsDisplay();
}

// The height given by the caller is dropped: the bar stays 9 high and takes only origin and width.
void ProgressView::setFrame(const gfx::Rect& frame) { View::setFrame({frame.origin, {frame.size.width, 9}}); }

void ProgressView::drawRect(gfx::Context& c) {
  gfx::Rect b = gfx::RectInset(bounds(), 0.5f, 0.5f);
  c.beginPath();
  addRoundedRect(c, b, 4);
  c.setFillColorWithColor(style_ == kProgressViewStyleBar ? gfx::Color::colorWithWhite_alpha(0.3f, 1)
                                                          : gfx::Color::whiteColor());
  c.setStrokeColorWithColor(gfx::Color::colorWithWhite_alpha(0.4f, 1));
  c.fillStrokePath(false);
  // Zero must skip the filled part altogether, since the least width below would show a stub of
  // progress.
  if (progress_ > 0) {
    c.beginPath();
    // At least 8 wide, twice the corner radius, so both rounded ends have room. In the default 150
    // wide view, progress 0.01 would give 1.49 and is drawn as 8, while 0.5 gives 74.5.
    addRoundedRect(c, gfx::RectMake(b.origin.x, b.origin.y, std::max(8.0f, b.size.width * progress_), b.size.height),
                   4);
    c.setFillColorWithColor({0.2f, 0.45f, 0.9f, 1});
    c.fillPath();
  }
}

void ProgressView::inspectProperties(std::vector<std::string>& out) const {
  out.push_back("progress=" + gfx::formatNumber(progress_));
  View::inspectProperties(out);
}

}  // namespace ui
