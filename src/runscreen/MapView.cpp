/*
 * Shows map items over a region in degrees by keeping a platform map, a transparent overlay and a
 * few labels in step. An owner passes a rectangle and items; the platform map is moved first, the
 * region it settled on is read back, and the overlay draws for that region so that paths line up
 * with the tiles. Pans and zooms come back through the region callback and the scroll observer,
 * and both the stored rectangle and the overlay follow. Offline there is no platform map: the
 * stored rectangle is drawn directly over the grid. Items collect paths before display, and a
 * limit path decides which of them may widen the bounds.
 */
#include "runscreen/MapView.h"

#include <cmath>

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "loc/Location.h"
#include "ns/NotificationCenter.h"
#include "runscreen/Map.h"
#include "storage/ActivityType.h"
#include "storage/Route.h"
#include "storage/Run.h"

namespace kelvo {

// ---- MapViewItems ----

namespace {

// Metres per degree of longitude and of latitude at a latitude, from a small probe.
void metersPerDegree(float latitude, double* pX, double* pY) {
  // A thousandth of a degree is small enough to treat the scale as constant across the probe. If
  // it measured 111 m high, the result would be 111 / 0.001 = 111000 m per degree.
  constexpr float kProbe = 0.001f;
  double wm = 0, hm = 0;
  Map::getDistanceMetersFromDegreeRect_pWidthMeters_pHeightMeters(gfx::RectMake(0, latitude, kProbe, kProbe), &wm, &hm);
  *pX = wm / kProbe;
  *pY = hm / kProbe;
}

}  // namespace

// Adds the path in either case; the limit path only decides whether the bounds grow with it. Set
// the limit path before adding others, since paths added earlier have already widened the bounds.
// A null path, or one without points, is dropped.
void MapViewItems::addPath(std::shared_ptr<ViewItemPath> path) {
  if (!path || !path->points()) return;
  // The limit path is not measured against itself, so adding it widens the bounds.
  if (limitPath_ && limitPath_ != path && limitPath_->points()) {
    gfx::Rect limit = limitPath_->points()->bounds();
    float limitArea = limit.size.width * limit.size.height;
    // A limit path without area, such as a lone point, gives nothing to compare with, so the new
    // path widens the bounds as if there were no limit. This also keeps the division below from
    // dividing by zero.
    if (limitArea > 0) {
      gfx::Rect b = path->points()->bounds();
      double wm = 0, hm = 0;
      Map::getDistanceMetersFromDegreeRect_pWidthMeters_pHeightMeters(b, &wm, &hm);
      // A side without extent (a lone point, a due north-south or east-west
      // path) is padded by the degrees of 100 m at its latitude instead.
      double perX = 0, perY = 0;
      metersPerDegree(gfx::RectGetMidY(b), &perX, &perY);
      // Scales the side from its length in metres to that length plus 200. A path 0.01 degrees and
      // 800 m wide becomes 0.01 / 800 * 1000 = 0.0125 degrees wide. The zero test avoids a
      // division by zero for a side without extent.
      float newWidth =
          wm > 0 ? static_cast<float>(b.size.width / wm * (wm + 200)) : static_cast<float>(b.size.width + 200 / perX);
      float newHeight =
          hm > 0 ? static_cast<float>(b.size.height / hm * (hm + 200)) : static_cast<float>(b.size.height + 200 / perY);
      // The new sides are longer, so the insets are negative and the rectangle grows evenly around
      // its centre: 0.01 to 0.0125 degrees gives -0.00125, which is 100 m on each side.
      gfx::Rect padded = gfx::RectInset(b, (b.size.width - newWidth) / 2, (b.size.height - newHeight) / 2);
      float overlap = 0;
      if (padded.size.width * padded.size.height > 0) {
        gfx::Rect inter = gfx::RectIntersection(padded, limit);
        overlap = inter.size.width * inter.size.height;
      }
      // The share is of the limit's area, not of the path's. Covering 90 % of both sides gives
      // 0.81 and widens the bounds; covering the full height but 70 % of the width gives 0.7, so
      // the path is added without moving them.
      if (overlap / limitArea < 0.8f) {
        addPath_expandBounds(std::move(path), false);
        return;
      }
    }
  }
  addPath_expandBounds(std::move(path), true);
}

gfx::Rect MapViewItems::minimumBoundsForDisplayAroundPath(bool aroundPath) const {
  return Map::minimumDegreeRectForDegreeRect_aroundPath(bounds(), aroundPath);
}

std::shared_ptr<ViewItemPath> MapViewItems::mapViewItemPathCurrentWithPoints(std::shared_ptr<RunDataPoints> points) {
  return std::make_shared<ViewItemPath>(std::move(points), gKelvoColorRunCurrent, 1.0f, 3.0f);
}

std::shared_ptr<ViewItemPath> MapViewItems::mapViewItemPathOfficialWithPoints(std::shared_ptr<RunDataPoints> points) {
  return std::make_shared<ViewItemPath>(std::move(points), gKelvoColorRunOfficial, 0.0f, 4.0f);
}

std::shared_ptr<ViewItemIcon> MapViewItems::mapViewItemIconBestWithPoint(gfx::Point point) {
  return ViewItemIcon::initWithFilename_point_small_hideWhenCovered("iconBest.png", point, false, false);
}

std::shared_ptr<ViewItemIcon> MapViewItems::mapViewItemIconMedianWithPoint(gfx::Point point) {
  return ViewItemIcon::initWithFilename_point_small_hideWhenCovered("iconMedian.png", point, false, false);
}

std::shared_ptr<ViewItemIcon> MapViewItems::mapViewItemIconWorstWithPoint(gfx::Point point) {
  return ViewItemIcon::initWithFilename_point_small_hideWhenCovered("iconWorst.png", point, false, false);
}

std::shared_ptr<ViewItemIcon> MapViewItems::mapViewItemIconCurrentWithPoint(gfx::Point point) {
  return ViewItemIcon::initWithFilename_point_small_hideWhenCovered("iconCurrent.png", point, false, false);
}

std::shared_ptr<ViewItemIcon> MapViewItems::mapViewItemIconForCompetitorID_point(std::int32_t competitorID,
                                                                                 gfx::Point point) {
  return ViewItemIcon::initWithCompetitorID_point_small_hideWhenCovered(competitorID, point, false, false);
}

// ---- MapViewRunsView ----

MapViewRunsView::MapViewRunsView(const gfx::Rect& frame) : ui::View(frame) {}

// Keeps the rectangle and items for the next drawing pass; nothing is painted here. The items are
// shared, not copied, so changes made to them later show up at the next redraw.
void MapViewRunsView::updateDisplayRectDegrees_mapViewItems(const gfx::Rect& rect,
                                                            std::shared_ptr<MapViewItems> items) {
  displayRectDegrees_ = rect;
  mapViewItems_ = std::move(items);
  setNeedsDisplay();
}

// Maps the stored degree rectangle onto the whole view. The rectangle must be the region the
// platform map really shows, or the paths drift from the map beneath.
void MapViewRunsView::drawRect(gfx::Context&) {
  if (mapViewItems_) mapViewItems_->drawFromDataRect_intoViewRect(displayRectDegrees_, bounds());
}

void MapViewRunsView::inspectProperties(std::vector<std::string>& out) const {
  ui::View::inspectProperties(out);
  out.push_back("degrees=" + KelvoNSStringFromCGRect(displayRectDegrees_));
  if (!mapViewItems_) return;
  out.push_back(ns::format("paths=%lu", static_cast<unsigned long>(mapViewItems_->paths().size())));
  std::string icons;
  // Icons with an image file are listed by its name, the others by competitor number, for example
  // "competitor7".
  for (const auto& icon : mapViewItems_->icons()) {
    if (!icons.empty()) icons += ",";
    icons += icon->filename() ? *icon->filename() : ns::format("competitor%d", icon->competitorID());
  }
  out.push_back("icons=" + icons);
}

// ---- MapView ----

MapView::MapView(const gfx::Rect& frame) : ui::View(frame), mapType_(gAppMapType) {
  setBackgroundColor(UIColorFromKelvoColor(gKelvoColorGrayC0));
  setClipsToBounds(true);
  // The overlay is made before the platform map because loadMKMapView() inserts the map below it.
  runsView_ = std::make_shared<MapViewRunsView>(bounds());
  runsView_->setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth | ui::kViewAutoresizingFlexibleHeight);
  // Touches must pass through the overlay to the platform map, and it must not be opaque, or the
  // map and grid below would be hidden.
  runsView_->setUserInteractionEnabled(false);
  runsView_->setOpaque(false);
  addSubview(runsView_);
  if (!gAppOffline) loadMKMapView();
  ns::NotificationCenter::defaultCenter().addObserver(this, "SettingsOfflineChangedNotification",
                                                      [this](const ns::Notification&) { offlineChanged(); });
}

// The notification and scroll observers capture this view and the platform map holds it as
// delegate, so all three are detached before the members go. The platform map is shared and could
// otherwise call back into a destroyed view.
MapView::~MapView() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  stopObserving();
  delegate_ = nullptr;
  if (mkMapView_) mkMapView_->setDelegate(nullptr);
}

// Safe to repeat: with nothing observed it just clears the fields again. The observer is removed
// before the owning pointer is released, because that pointer is what keeps the raw one valid.
void MapView::stopObserving() {
  if (viewObserved_ && observerID_) viewObserved_->removeContentOffsetObserver(observerID_);
  viewObserved_ = nullptr;
  viewObservedKeep_.reset();
  observerID_ = 0;
}

// Does nothing when a platform map exists, so callers need not check.
void MapView::loadMKMapView() {
  if (mkMapView_) return;
  mkMapView_ = std::make_shared<mk::MapView>(bounds());
  mkMapView_->setDelegate(this);
  mkMapView_->setZoomEnabled(true);
  mkMapView_->setScrollEnabled(true);
  mkMapView_->setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth | ui::kViewAutoresizingFlexibleHeight);
  mkMapView_->setMapType(gAppMapType);
  insertSubview_belowSubview(mkMapView_, runsView_.get());
}

void MapView::unloadMKMapView() {
  if (!mkMapView_) return;
  // A later platform map gets its own scroll view to observe.
  stopObserving();
  // Lets the next touch search the next platform map for its scroll view.
  checkedForViewToObserve_ = false;
  mkMapView_->setDelegate(nullptr);
  mkMapView_->removeFromSuperview();
  mkMapView_.reset();
}

void MapView::loadOfflineLabel() {
  if (offlineLabel_) return;
  offlineLabel_ = std::make_shared<ui::Label>(gfx::RectZero);
  offlineLabel_->setText(ns::format(LocStr("AppOfflineTitleFmt").c_str(), GetAppName()));
  offlineLabel_->setFont(gfx::Font::italicSystemFontOfSize(16));
  offlineLabel_->sizeToFit();
  offlineLabel_->setTextAlignment(gfx::kTextAlignmentRight);
  offlineLabel_->setBackgroundColor(gfx::Color::clearColor());
  gfx::Size size = offlineLabel_->frame().size;
  gfx::Rect b = bounds();
  // Placed in the lower right corner, 4 from the right edge and 2 from the bottom. In a 320 by 400
  // view, a label of 120 by 20 starts at 196, 378.
  offlineLabel_->setFrame(
      gfx::RectMake(b.size.width - size.width - 4, b.size.height - size.height - 2, size.width, size.height));
  insertSubview_belowSubview(offlineLabel_, runsView_.get());
}

void MapView::unloadOfflineLabel() {
  if (!offlineLabel_) return;
  offlineLabel_->removeFromSuperview();
  offlineLabel_.reset();
}

// Going online, the new platform map starts without a region, so the last rectangle and items are
// applied to it again. Going offline leaves the overlay with the region it last drew.
void MapView::offlineChanged() {
  if (gAppOffline) {
    unloadMKMapView();
    loadOfflineLabel();
  } else {
    unloadOfflineLabel();
    loadMKMapView();
    updateDisplayRectDegrees_mapViewItems(displayRectDegrees_, mapViewItems_);
  }
}

// The constructor makes no offline label, so an offline view gets it here, at its first layout.
// Both calls return at once when their work is already done, which keeps repeated layouts cheap.
void MapView::layoutSubviews() {
  if (gAppOffline) {
    unloadMKMapView();
    loadOfflineLabel();
  }
}

// The platform map's own type wins while it exists; the stored one answers offline.
std::int32_t MapView::mapType() const { return mkMapView_ ? mkMapView_->mapType() : mapType_; }

void MapView::setMapType(std::int32_t mapType) {
  mapType_ = mapType;
  if (mkMapView_) mkMapView_->setMapType(mapType);
}

// True means the caller must stop: the label is up and nothing else is to change. With location
// services off, empty items are let through and the map is shown without them.
bool MapView::showsNoLocations(const std::shared_ptr<MapViewItems>& items) {
  if (gUseLocationServices && (!items || items->empty())) {
    showNoLocationsOrRunsLabel();
    return true;
  }
  return false;
}

// An update with no items to show, or with a bad rectangle, returns before anything is stored, so
// the earlier rectangle and items stay in force.
void MapView::updateDisplayRectDegrees_mapViewItems(const gfx::Rect& requested, std::shared_ptr<MapViewItems> items) {
  if (showsNoLocations(items)) return;
  if (CGRectIsBad(requested)) {
    applog("MapView updateDisplayRectDegrees", "input requestDisplayRectDegrees bad, %@",
           KelvoNSStringFromCGRect(requested));
    return;
  }
  hideNoLocationsOrRunsLabel();
  // Stored before the platform map moves, so that a region callback during the move already finds
  // the new items.
  displayRectDegrees_ = requested;
  mapViewItems_ = items;
  gfx::Rect rect = requested;
  if (mkMapView_) {
    mkMapView_->setRegion_animated(MKCoordinateRegionFromCGRect(requested), false);
    // The region is read back because the platform map may fit the request to its own shape and
    // zoom. The overlay gets this region, while the stored rectangle keeps what was asked for
    // unless a region callback replaces it.
    mk::CoordinateRegion region = mkMapView_->region();
    if (MKCoordinateRegionIsBad(region)) {
      applog("MapView updateDisplayRectDegrees", "updated region bad, %@", KelvoNSStringFromMKCoordinateRegion(region));
      return;
    }
    gfx::Rect converted = CGRectFromMKCoordinateRegion(region);
    if (CGRectIsBad(converted)) {
      applog("MapView updateDisplayRectDegrees", "updated region converted to rect bad, %@",
             KelvoNSStringFromCGRect(converted));
      return;
    }
    rect = converted;
  }
  runsView_->updateDisplayRectDegrees_mapViewItems(rect, mapViewItems_);
}

void MapView::updateMapViewItems(std::shared_ptr<MapViewItems> items) {
  if (showsNoLocations(items)) return;
  mapViewItems_ = std::move(items);
  update();
}

// Unlike updateDisplayRectDegrees_mapViewItems(), this leaves the map where the user has it and
// redraws the overlay for the region now visible.
void MapView::update() {
  if (showsNoLocations(mapViewItems_)) return;
  hideNoLocationsOrRunsLabel();
  gfx::Rect rect = mkMapView_ ? CGRectFromMKCoordinateRegion(mkMapView_->region()) : displayRectDegrees_;
  // An empty rectangle means there is no region to draw for yet.
  if (!gfx::RectIsEmpty(rect)) runsView_->updateDisplayRectDegrees_mapViewItems(rect, mapViewItems_);
}

// The label is made on first need and then reused, but its text is chosen each time, since a first
// run may have been recorded meanwhile. Without any runs, the text names the activity type of the
// selected route, if it has one.
void MapView::showNoLocationsOrRunsLabel() {
  if (!noLocationsOrRunsLabel_) {
    noLocationsOrRunsLabel_ = std::make_shared<ui::Label>(bounds());
    noLocationsOrRunsLabel_->setBackgroundColor(gfx::Color::clearColor());
    noLocationsOrRunsLabel_->setTextAlignment(gfx::kTextAlignmentCenter);
    noLocationsOrRunsLabel_->setFont(gfx::Font::systemFontOfSize(36));
    noLocationsOrRunsLabel_->setAdjustsFontSizeToFitWidth(true);
    addSubview(noLocationsOrRunsLabel_);
  }
  std::string text;
  if (Run::count() > 0) {
    text = LocStr("MapNoLocations");
  } else if (auto type = Route::activityTypeForRouteID(Route::selectedRouteID())) {
    text = type->activityTypeLocStrWithFormat("No%@YetPlural");
  } else {
    text = LocStr("MapNoLocations");
  }
  noLocationsOrRunsLabel_->setText(text);
  noLocationsOrRunsLabel_->setHidden(false);
}

void MapView::hideNoLocationsOrRunsLabel() {
  if (noLocationsOrRunsLabel_) noLocationsOrRunsLabel_->setHidden(true);
}

// Hit testing doubles as a touch signal for the delegate. With both zoom and scroll off, touches
// fall through to the views behind and the delegate hears nothing.
bool MapView::pointInside_withEvent(const gfx::Point& point, ui::Event*) {
  if (!zoomEnabled_ && !scrollEnabled_) return false;
  if (!checkedForViewToObserve_ && mkMapView_) {
    // The search is made once per platform map, on the first touch, whether or not it finds a
    // scroll view. Without this flag each touch would add another observer.
    checkedForViewToObserve_ = true;
    gfx::Point p = mkMapView_->convertPoint_fromView(point, this);
    if (auto* scroll = dynamic_cast<ui::ScrollView*>(mkMapView_->hitTest_withEvent(p, nullptr))) {
      viewObserved_ = scroll;
      // Shared ownership keeps the scroll view alive until stopObserving() has removed the
      // observer.
      viewObservedKeep_ = scroll->shared_from_this();
      observerID_ = scroll->addContentOffsetObserver([this](const gfx::Point&) {
        if (delegate_) delegate_->mapViewMapChanged(this);
      });
    }
  }
  if (delegate_) delegate_->mapViewMapTouched(this);
  return true;
}

// Squares come from using one spacing both ways: a view 440 high gives 20, so lines fall at 21,
// 41, 61 and so on, both down and across.
void MapView::drawRect(gfx::Context& context) {
  CGContextSetKelvoStrokeColor(context, gKelvoColorGrayA0);
  gfx::Rect b = bounds();
  float s = b.size.height / 22;
  // With a spacing of zero the loops below would never end; written this way, the test also
  // catches a NaN.
  if (!(s > 0)) return;
  context.setLineWidth(1);
  context.beginPath();
  for (float y = gfx::RectGetMinY(b) + 1 + s; y < gfx::RectGetMaxY(b); y += s) {
    context.moveToPoint(gfx::RectGetMinX(b), y);
    context.addLineToPoint(gfx::RectGetMaxX(b), y);
  }
  for (float x = gfx::RectGetMinX(b) + 1 + s; x < gfx::RectGetMaxX(b); x += s) {
    context.moveToPoint(x, gfx::RectGetMinY(b));
    context.addLineToPoint(x, gfx::RectGetMaxY(b));
  }
  context.strokePath();
}

// Keeps the stored rectangle at what the user sees, which is also what offlineChanged() restores
// when the application comes back online.
void MapView::mapView_regionDidChangeAnimated(mk::MapView* mapView, bool) {
  if (!mapViewItems_ || mapViewItems_->empty()) return;
  displayRectDegrees_ = CGRectFromMKCoordinateRegion(mapView->region());
  runsView_->updateDisplayRectDegrees_mapViewItems(displayRectDegrees_, mapViewItems_);
}

void MapView::mapViewDidFailLoadingMap_withError(mk::MapView*, const ns::Error* error) {
  if (!error) {
    applog("MapView mapViewDidFailLoadingMap", nullptr);
    return;
  }
  applog("MapView mapViewDidFailLoadingMap", "code=%d, domain=\"%@\", description=\"%@\"", error->code, error->domain,
         error->localizedDescription);
  bool posix = error->domain == ns::kPOSIXErrorDomain;
  // Errors from other domains are logged only. The flag is never cleared, so a view shows one
  // alert at most, even if tiles go on failing.
  if (!(posix || error->domain == ns::kURLErrorDomain) || networkAlertDisplayed_) return;
  std::shared_ptr<ui::AlertView> alert;
  // An error from the POSIX domain counts as no network whatever its code; a URL error does so
  // only with the not-connected code. Other URL errors get the alert that quotes their
  // description.
  if (posix || error->code == ns::kURLErrorNotConnectedToInternet) {
    alert = std::make_shared<ui::AlertView>(LocStr("MapViewNoNetworkTitle"), LocStr("MapViewNoNetworkMessage"), nullptr,
                                            std::string("OK"), std::vector<std::string>{});
  } else {
    alert = std::make_shared<ui::AlertView>(
        LocStr("MapViewNetworkErrorTitle"),
        ns::format(LocStr("MapViewNetworkErrorMessageFmt").c_str(), error->localizedDescription), nullptr,
        std::string("OK"), std::vector<std::string>{});
  }
  alert->show();
  networkAlertDisplayed_ = true;
}

}  // namespace kelvo
