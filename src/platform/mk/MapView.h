#pragma once
// mk::MapView: the platform map, tile-less. It keeps a region on a spherical
// Mercator plane, fitted to the view's aspect, and draws a pale fill with a
// faint latitude and longitude grid. The user moves it through its inner
// scroll view (one finger pans, two pinch); simulatePan and simulatePinch do
// the same from code. Nothing is loaded from a network, so tile failures are
// only ever injected (failLoadingMap_withError).
//
// The delegate is not owned; its owner clears it before going away.

#include <memory>

#include "mk/Geometry.h"
#include "ns/Error.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

namespace mk {

class MapView;

enum MapType { kMapTypeStandard = 0, kMapTypeSatellite, kMapTypeHybrid };

struct MapViewDelegate {
  virtual ~MapViewDelegate() = default;
  virtual void mapView_regionDidChangeAnimated(MapView*, bool) {}
  virtual void mapViewDidFailLoadingMap_withError(MapView*, const ns::Error*) {}
};

class MapView : public ui::View {
  KELVO_CLASS_NAMED("MKMapView", ui::View)
 public:
  explicit MapView(const gfx::Rect& frame);
  ~MapView() override;

  MapViewDelegate* delegate() const { return delegate_; }
  void setDelegate(MapViewDelegate* delegate) { delegate_ = delegate; }

  // The region shown; after setRegion, the requested one with one span widened
  // so that it fills the view at one scale.
  CoordinateRegion region() const;
  void setRegion_animated(const CoordinateRegion& region, bool animated);
  std::int32_t mapType() const { return mapType_; }
  void setMapType(std::int32_t type) { mapType_ = type; }
  bool isZoomEnabled() const { return zoomEnabled_; }
  void setZoomEnabled(bool on) { zoomEnabled_ = on; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool on) { scrollEnabled_ = on; }

  // The point of view (null: the window) that shows the coordinate.
  gfx::Point convertCoordinate_toPointToView(loc::Coordinate2D coordinate, const ui::View* view) const;

  // The inner scroll view: its content offset is the shown region's top left on
  // the Mercator plane at the present scale, in points.
  ui::ScrollView* scrollView() const { return scrollView_.get(); }

  // A finger moved by (dx, dy) points: the map follows it.
  void simulatePan(float dx, float dy);
  // Fingers spread by scale (above 1 zooms in) about the view's centre.
  void simulatePinch(float scale);
  // Tells the delegate the tiles failed to load (error may be null).
  void failLoadingMap_withError(const ns::Error* error);

  void drawGrid(gfx::Context& context, const gfx::Rect& rect) const;

 protected:
  void frameSizeChanged(const gfx::Size& oldSize) override;

 private:
  void moved(bool byUser);
  void syncContentOffset();

  MapViewDelegate* delegate_ = nullptr;
  std::shared_ptr<ui::ScrollView> scrollView_;
  std::int32_t mapType_ = kMapTypeStandard;
  bool zoomEnabled_ = true;
  bool scrollEnabled_ = true;
  // Centre on the Mercator plane (radians) and points per radian; 0 until a region is set.
  double centreX_ = 0, centreY_ = 0, scale_ = 0;
  bool syncing_ = false;
};

}  // namespace mk
