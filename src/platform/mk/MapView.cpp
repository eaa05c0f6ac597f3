/*
 * Shows a region of the world on a square Mercator plane, fitted to the view's shape. The state is
 * a centre in radians and a scale in points per radian, from which region() and
 * convertCoordinate_toPointToView work out their answers. Setting a valid region, panning and
 * pinching change that state and end in moved(), which lines up the inner scroll view's offset,
 * asks for a redraw and reports the user's moves to the delegate. The scroll view draws through
 * drawGrid and hands finger moves back as pans and pinches.
 */
#include "mk/MapView.h"

#include <algorithm>
#include <cmath>

#include "gfx/Context.h"
#include "ui/Touch.h"

namespace mk {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The Mercator plane ends where it is square: y = ±π.
constexpr double kMaxLatitude = 85.0511287798066;

double rad(double deg) { return deg * kPi / 180.0; }
double deg(double r) { return r * 180.0 / kPi; }
// The equator gives 0 and kMaxLatitude gives π. The clamp keeps the result finite, as the formula
// runs off towards infinity at the poles.
double mercatorY(double latitude) {
  double lat = rad(std::clamp(latitude, -kMaxLatitude, kMaxLatitude));
  return std::log(std::tan(kPi / 4 + lat / 2));
}
double latitudeOfY(double y) { return deg(2 * std::atan(std::exp(y)) - kPi / 2); }

// The height on the plane of the latitudes centre ± span / 2.
double mercatorHeight(double centre, double span) {
  return mercatorY(centre + span / 2) - mercatorY(centre - span / 2);
}

// The scroll view inside the map: it draws the plane and turns fingers into
// pans and pinches of its map.
class MapScrollView : public ui::ScrollView {
  KELVO_CLASS_NAMED("UIScrollView", ui::ScrollView)
 public:
  MapScrollView(const gfx::Rect& frame, MapView* map) : ui::ScrollView(frame), map_(map) {
    setMultipleTouchEnabled(true);
    setBackgroundColor(gfx::Color{0.93f, 0.93f, 0.9f, 1});
  }
  void detach() { map_ = nullptr; }

  void drawRect(gfx::Context& context) override {
    if (map_) map_->drawGrid(context, bounds());
  }

  // These do not call the base class, so its own touch handling stays out and touchesMoved alone
  // moves the map.
  void touchesBegan_withEvent(const ui::TouchSet&, ui::Event*) override {}
  void touchesEnded_withEvent(const ui::TouchSet&, ui::Event*) override {}
  void touchesCancelled_withEvent(const ui::TouchSet&, ui::Event*) override {}
  void touchesMoved_withEvent(const ui::TouchSet& touches, ui::Event* event) override {
    if (!map_ || touches.empty()) return;
    ui::TouchSet all = event ? event->allTouches() : touches;
    // Two or more fingers only pinch, measured between the first two. With zoom off the move is
    // dropped and does not become a pan.
    if (all.size() >= 2) {
      if (!map_->isZoomEnabled()) return;
      auto spread = [](gfx::Point a, gfx::Point b) { return std::hypot(a.x - b.x, a.y - b.y); };
      double before = spread(all[0]->previousLocationInView(this), all[1]->previousLocationInView(this));
      double after = spread(all[0]->locationInView(this), all[1]->locationInView(this));
      if (before > 0 && after > 0) map_->simulatePinch(static_cast<float>(after / before));
      return;
    }
    if (!map_->isScrollEnabled()) return;
    // Measured in the map's coordinates, because the scroll view's own origin shifts with the
    // content offset that a pan changes.
    gfx::Point now = touches[0]->locationInView(map_);
    gfx::Point before = touches[0]->previousLocationInView(map_);
    map_->simulatePan(now.x - before.x, now.y - before.y);
  }

 private:
  MapView* map_;
};

}  // namespace

MapView::MapView(const gfx::Rect& frame) : ui::View(frame) {
  setClipsToBounds(true);
  scrollView_ = std::make_shared<MapScrollView>(bounds(), this);
  scrollView_->setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth | ui::kViewAutoresizingFlexibleHeight);
  addSubview(scrollView_);
}

// The scroll view is held by a shared pointer and may outlive the map, so its raw back pointer is
// cleared. Drawing and touches then do nothing.
MapView::~MapView() { static_cast<MapScrollView*>(scrollView_.get())->detach(); }

CoordinateRegion MapView::region() const {
  if (scale_ <= 0) return {};
  gfx::Size size = bounds().size;
  // Half the view in radians: 320 points at 50.93 points per radian give π, so the longitude span
  // comes out as 360 degrees.
  double halfW = size.width / 2.0 / scale_;
  double halfH = size.height / 2.0 / scale_;
  double top = latitudeOfY(centreY_ + halfH);
  double bottom = latitudeOfY(centreY_ - halfH);
  CoordinateRegion r;
  r.center.latitude = (top + bottom) / 2;
  r.center.longitude = deg(centreX_);
  r.span.latitudeDelta = top - bottom;
  r.span.longitudeDelta = deg(2 * halfW);
  return r;
}

void MapView::setRegion_animated(const CoordinateRegion& requested, bool) {
  gfx::Size size = bounds().size;
  double lat = std::clamp(requested.center.latitude, -kMaxLatitude, kMaxLatitude);
  // The span may not reach past the plane's edge on the nearer side: a centre at 80 degrees leaves
  // at most 2 * 5.05 = 10.1 degrees.
  double dLat = std::min(std::abs(requested.span.latitudeDelta), 2 * (kMaxLatitude - std::abs(lat)));
  double dLon = std::min(std::abs(requested.span.longitudeDelta), 360.0);
  double w = rad(dLon);
  double h = mercatorHeight(lat, dLat);
  // One zero span is accepted, since the other then sets the scale. With both zero, a NaN span or
  // an empty view, scale_ becomes 0, which the other methods read as no region.
  if (size.width <= 0 || size.height <= 0 || !(w > 0 || h > 0) || !std::isfinite(w) || !std::isfinite(h)) {
    scale_ = 0;
    return;
  }
  double aspect = static_cast<double>(size.width) / size.height;
  // In a 320 by 480 view, w = 0.5 and h = 1.5 widen w to 1.0, and both axes then give 320 points
  // per radian.
  if (w < h * aspect) {
    w = h * aspect;  // widen the longitudes
  } else {
    // Widen the latitudes about the same centre until the plane's height fits.
    double target = w / aspect;
    double lo = dLat, hi = 2 * (kMaxLatitude - std::abs(lat));
    // Even the tallest span allowed about this centre is too low, so all of it is taken and the
    // width alone decides the scale.
    if (mercatorHeight(lat, hi) <= target) {
      lo = hi;
    } else {
      // Bisection works because the height grows with the span. Sixty halvings shrink even a 170
      // degree range to the limit of a double.
      for (int i = 0; i < 60; ++i) {
        double mid = (lo + hi) / 2;
        (mercatorHeight(lat, mid) < target ? lo : hi) = mid;
      }
    }
    dLat = lo;
    h = mercatorHeight(lat, dLat);
  }
  centreX_ = rad(requested.center.longitude);
  // The middle is taken on the plane, not at mercatorY(lat): the projection stretches towards the
  // poles, so the middle latitude does not lie halfway between the two edges.
  centreY_ = (mercatorY(lat + dLat / 2) + mercatorY(lat - dLat / 2)) / 2;
  scale_ = std::min(size.width / w, size.height / h);
  moved(false);
}

gfx::Point MapView::convertCoordinate_toPointToView(loc::Coordinate2D coordinate, const ui::View* view) const {
  gfx::Rect b = bounds();
  // With no region set, the whole plane's width is fitted to the view. In a 320 point view centred
  // on 0, longitude 90 lands at x = 240.
  double s = scale_ > 0 ? scale_ : b.size.width / (2 * kPi);
  gfx::Point p{static_cast<float>(b.size.width / 2 + s * (rad(coordinate.longitude) - centreX_)),
               static_cast<float>(b.size.height / 2 - s * (mercatorY(coordinate.latitude) - centreY_))};
  return convertPoint_toView(p, view);
}

void MapView::simulatePan(float dx, float dy) {
  if (scale_ <= 0) return;
  // The centre moves against the finger: a drag to the right brings the west into view. Dividing
  // by scale_ turns points into radians, and the clamp keeps the centre's height on the plane.
  centreX_ -= dx / scale_;
  centreY_ = std::clamp(centreY_ + dy / scale_, -kPi, kPi);
  moved(true);
}

void MapView::simulatePinch(float scale) {
  // The negated test also turns away NaN, which would otherwise stay in scale_ for good.
  if (scale_ <= 0 || !(scale > 0) || !std::isfinite(scale)) return;
  // Never wider than the whole plane.
  double least = bounds().size.width / (2 * kPi);
  scale_ = std::max(scale_ * scale, least);
  moved(true);
}

void MapView::failLoadingMap_withError(const ns::Error* error) {
  if (delegate_) delegate_->mapViewDidFailLoadingMap_withError(this, error);
}

void MapView::moved(bool byUser) {
  syncContentOffset();
  scrollView_->setNeedsDisplay();
  if (byUser && delegate_) delegate_->mapView_regionDidChangeAnimated(this, false);
}

void MapView::syncContentOffset() {
  gfx::Size size = bounds().size;
  double s = scale_ > 0 ? scale_ : size.width / (2 * kPi);
  scrollView_->setContentSize({static_cast<float>(2 * kPi * s), static_cast<float>(2 * kPi * s)});
  // The plane's origin is its north-west corner. A 320 by 480 view with no region set gets a 320
  // point square at offset (0, -80), centred vertically.
  scrollView_->setContentOffset({static_cast<float>(s * (centreX_ + kPi) - size.width / 2),
                                 static_cast<float>(s * (kPi - centreY_) - size.height / 2)});
}

void MapView::frameSizeChanged(const gfx::Size& oldSize) {
  ui::View::frameSizeChanged(oldSize);
  syncContentOffset();
}

void MapView::drawGrid(gfx::Context& context, const gfx::Rect& rect) const {
  gfx::Size size = bounds().size;
  if (size.width <= 0 || size.height <= 0) return;
  double s = scale_ > 0 ? scale_ : size.width / (2 * kPi);
  // rect is in the plane's points: x = s (lon + π), y = s (π − mercatorY).
  double west = deg(rect.origin.x / s - kPi);
  double east = deg((rect.origin.x + rect.size.width) / s - kPi);
  double north = latitudeOfY(kPi - rect.origin.y / s);
  double south = latitudeOfY(kPi - (rect.origin.y + rect.size.height) / s);
  // About four to ten lines across: 1, 2 or 5 times a power of ten degrees.
  double span = std::max(east - west, 1e-9);
  // The power of ten leaves 4 to 40 steps in the span, which the tests below thin out: 360 degrees
  // give 10, then 50; 100 degrees give 10, then 20.
  double step = std::pow(10.0, std::floor(std::log10(span / 4)));
  if (span / step > 20)
    step *= 5;
  else if (span / step > 8)
    step *= 2;
  context.setStrokeColorWithColor(gfx::Color{0.8f, 0.8f, 0.78f, 1});
  context.setLineWidth(1);
  context.beginPath();
  for (double lon = std::ceil(west / step) * step; lon <= east; lon += step) {
    float x = static_cast<float>(s * (rad(lon) + kPi));
    context.moveToPoint(x, rect.origin.y);
    context.addLineToPoint(x, rect.origin.y + rect.size.height);
  }
  for (double lat = std::ceil(south / step) * step; lat <= north && lat <= kMaxLatitude; lat += step) {
    float y = static_cast<float>(s * (kPi - mercatorY(lat)));
    context.moveToPoint(rect.origin.x, y);
    context.addLineToPoint(rect.origin.x + rect.size.width, y);
  }
  context.strokePath();
}

}  // namespace mk
