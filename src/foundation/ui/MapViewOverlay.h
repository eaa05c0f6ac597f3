#pragma once
// MapViewOverlay: a view laid over a map that lets touches through to the map
// whenever the map can be zoomed or scrolled, and tells its delegate (not
// owned) of every touch that reaches it.

#include "ui/View.h"

namespace kelvo {

class MapViewOverlay;

struct MapViewOverlayDelegate {
  virtual ~MapViewOverlayDelegate() = default;
  virtual void mapViewOverlayTouchesBegan(MapViewOverlay* overlay) = 0;
};

// What the overlay asks of the view it lies on (the map wrapper).
struct MapViewOverlayHost {
  virtual ~MapViewOverlayHost() = default;
  virtual bool zoomEnabled() const = 0;
  virtual bool scrollEnabled() const = 0;
};

class MapViewOverlay : public ui::View {
  KELVO_CLASS(MapViewOverlay, ui::View)
 public:
  explicit MapViewOverlay(const gfx::Rect& frame) : ui::View(frame) {}

  MapViewOverlayDelegate* delegate() const { return delegate_; }
  void setDelegate(MapViewOverlayDelegate* delegate) { delegate_ = delegate; }

  // Tells the delegate, then claims the point only while the map below can neither zoom nor scroll.
  bool pointInside_withEvent(const gfx::Point& point, ui::Event* event) override;
  // Asks the superview; a superview that cannot answer counts as neither.
  bool zoomOrScrollEnabled() const;

 private:
  MapViewOverlayDelegate* delegate_ = nullptr;
};

}  // namespace kelvo
