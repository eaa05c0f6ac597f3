/*
 * Shows a base alert without buttons, then trims its frame from a zero-delay task, not within
 * show() itself.
 */
#include "foundation/ui/NoButtonsAlertView.h"

namespace kelvo {

NoButtonsAlertView::NoButtonsAlertView(const std::string& title, const std::string& message)
    : SpecialAlertView(title, message, nullptr, std::nullopt, std::nullopt, {}) {}

void NoButtonsAlertView::show() {
  SpecialAlertView::show();
  perform_.after(0, "shrinkAlertHeight", [this] { shrinkAlertHeight(); });
}

void NoButtonsAlertView::shrinkAlertHeight() {
  // For example, y 100 and height 200 become y 120 and height 160, with the centre still at 200.
  gfx::Rect f = frame();
  setFrame(gfx::RectMake(f.origin.x, f.origin.y + 20, f.size.width, f.size.height - 40));
}

}  // namespace kelvo
