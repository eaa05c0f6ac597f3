/*
 * Uses the hit test itself as the touch signal, so the delegate is told even when the point is
 * then declined.
 */
#include "foundation/ui/MapViewOverlay.h"

namespace kelvo {

bool MapViewOverlay::pointInside_withEvent(const gfx::Point&, ui::Event*) {
  if (delegate_) delegate_->mapViewOverlayTouchesBegan(this);
  return !zoomOrScrollEnabled();
}

bool MapViewOverlay::zoomOrScrollEnabled() const {
  auto* host = dynamic_cast<const MapViewOverlayHost*>(superview());
  return host && (host->zoomEnabled() || host->scrollEnabled());
}

}  // namespace kelvo
