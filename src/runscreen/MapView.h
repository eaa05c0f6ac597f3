#pragma once
// MapView: the system's map widget. The platform map (present only while the
// application is online), over it a transparent overlay that draws the map
// items for the region shown, the widget's own grey grid where there is no
// platform map, an offline label and a no-locations label. Owners hand it a
// degree rectangle and items; it moves the platform map there and has the
// overlay draw for the region the map settled on. User pans and zooms redraw
// the overlay and are reported to the delegate (not owned).
//
// MapViewItems keeps one path, the limit path, from being dwarfed by paths
// elsewhere, and makes the map's standard paths and icons.

#include <cstdint>
#include <memory>

#include "mk/MapView.h"
#include "runscreen/ViewItems.h"
#include "ui/AlertView.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace kelvo {

class MapView;

struct MapViewDelegate {
  virtual ~MapViewDelegate() = default;
  // The user moved the visible map.
  virtual void mapViewMapChanged(MapView* mapView) = 0;
  // A touch is being hit-tested on the widget.
  virtual void mapViewMapTouched(MapView* mapView) = 0;
};

class MapViewItems : public ViewItems {
  KELVO_CLASS(MapViewItems, ViewItems)
 public:
  MapViewItems() = default;

  const std::shared_ptr<ViewItemPath>& limitPath() const { return limitPath_; }
  void setLimitPath(std::shared_ptr<ViewItemPath> path) { limitPath_ = std::move(path); }
  // Widens the bounds unless the path covers less than 80 % of the limit path's
  // bounds (after padding it by 100 m each side).
  void addPath(std::shared_ptr<ViewItemPath> path);
  gfx::Rect minimumBoundsForDisplayAroundPath(bool aroundPath) const;

  static std::shared_ptr<ViewItemPath> mapViewItemPathCurrentWithPoints(std::shared_ptr<RunDataPoints> points);
  static std::shared_ptr<ViewItemPath> mapViewItemPathOfficialWithPoints(std::shared_ptr<RunDataPoints> points);
  static std::shared_ptr<ViewItemIcon> mapViewItemIconBestWithPoint(gfx::Point point);
  static std::shared_ptr<ViewItemIcon> mapViewItemIconMedianWithPoint(gfx::Point point);
  static std::shared_ptr<ViewItemIcon> mapViewItemIconWorstWithPoint(gfx::Point point);
  static std::shared_ptr<ViewItemIcon> mapViewItemIconCurrentWithPoint(gfx::Point point);
  static std::shared_ptr<ViewItemIcon> mapViewItemIconForCompetitorID_point(std::int32_t competitorID,
                                                                            gfx::Point point);

 private:
  std::shared_ptr<ViewItemPath> limitPath_;
};

// The transparent overlay that draws the items.
class MapViewRunsView : public ui::View {
  KELVO_CLASS(MapViewRunsView, ui::View)
 public:
  explicit MapViewRunsView(const gfx::Rect& frame);

  void updateDisplayRectDegrees_mapViewItems(const gfx::Rect& rect, std::shared_ptr<MapViewItems> items);
  void drawRect(gfx::Context& context) override;
  // The region drawn, the paths and the icons' images, for the view tree's dump.
  void inspectProperties(std::vector<std::string>& out) const override;

  gfx::Rect displayRectDegrees() const { return displayRectDegrees_; }
  const std::shared_ptr<MapViewItems>& mapViewItems() const { return mapViewItems_; }

 private:
  gfx::Rect displayRectDegrees_ = gfx::RectZero;
  std::shared_ptr<MapViewItems> mapViewItems_;
};

class MapView : public ui::View, public mk::MapViewDelegate {
  KELVO_CLASS(MapView, ui::View)
 public:
  explicit MapView(const gfx::Rect& frame);
  ~MapView() override;

  void loadMKMapView();
  void unloadMKMapView();
  void loadOfflineLabel();
  void unloadOfflineLabel();
  void offlineChanged();
  void layoutSubviews() override;

  std::int32_t mapType() const;
  void setMapType(std::int32_t mapType);

  void updateDisplayRectDegrees_mapViewItems(const gfx::Rect& rect, std::shared_ptr<MapViewItems> items);
  void updateMapViewItems(std::shared_ptr<MapViewItems> items);
  // Redraws the overlay for the region shown, with the current items.
  void update();
  void showNoLocationsOrRunsLabel();
  void hideNoLocationsOrRunsLabel();

  bool pointInside_withEvent(const gfx::Point& point, ui::Event* event) override;
  void drawRect(gfx::Context& context) override;

  // Platform map callbacks.
  void mapView_regionDidChangeAnimated(mk::MapView* mapView, bool animated) override;
  void mapViewDidFailLoadingMap_withError(mk::MapView* mapView, const ns::Error* error) override;

  bool zoomEnabled() const { return zoomEnabled_; }
  void setZoomEnabled(bool on) { zoomEnabled_ = on; }
  bool scrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool on) { scrollEnabled_ = on; }
  kelvo::MapViewDelegate* delegate() const { return delegate_; }
  void setDelegate(kelvo::MapViewDelegate* delegate) { delegate_ = delegate; }
  gfx::Rect displayRectDegrees() const { return displayRectDegrees_; }
  void setDisplayRectDegrees(const gfx::Rect& rect) { displayRectDegrees_ = rect; }
  const std::shared_ptr<MapViewItems>& mapViewItems() const { return mapViewItems_; }
  void setMapViewItems(std::shared_ptr<MapViewItems> items) { mapViewItems_ = std::move(items); }
  mk::MapView* mkMapView() const { return mkMapView_.get(); }
  MapViewRunsView* runsView() const { return runsView_.get(); }
  ui::Label* offlineLabel() const { return offlineLabel_.get(); }
  ui::Label* noLocationsOrRunsLabel() const { return noLocationsOrRunsLabel_.get(); }
  bool networkAlertDisplayed() const { return networkAlertDisplayed_; }

 private:
  // With location services on, nil or empty items show the no-locations label.
  bool showsNoLocations(const std::shared_ptr<MapViewItems>& items);
  void stopObserving();

  bool zoomEnabled_ = true;
  bool scrollEnabled_ = true;
  std::int32_t mapType_ = 0;
  kelvo::MapViewDelegate* delegate_ = nullptr;
  gfx::Rect displayRectDegrees_ = gfx::RectZero;
  std::shared_ptr<MapViewItems> mapViewItems_;
  std::shared_ptr<mk::MapView> mkMapView_;
  std::shared_ptr<MapViewRunsView> runsView_;
  std::shared_ptr<ui::Label> offlineLabel_;
  std::shared_ptr<ui::Label> noLocationsOrRunsLabel_;
  bool checkedForViewToObserve_ = false;
  ui::ScrollView* viewObserved_ = nullptr;
  std::shared_ptr<ui::View> viewObservedKeep_;
  int observerID_ = 0;
  bool networkAlertDisplayed_ = false;
};

}  // namespace kelvo
