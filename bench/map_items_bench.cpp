// Drawing the map tab's items for a 2 h ride at 1 Hz (7,200 points) through
// cairo: the current and official paths, start, finish and 60 distance
// markers, as curves and as straight lines; then the graphs view of the same
// ride built (ranges, axes, labels) and drawn. Prints milliseconds per drawing.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "foundation/ui/ScreenHelpers.h"
#include "gfx/CairoContext.h"
#include "runscreen/GraphsView.h"
#include "runscreen/MapView.h"
#include "runscreen/ViewItems.h"

namespace {

using namespace kelvo;

// A ride wandering north-east at about 8 m/s, one point a second.
class Track : public RunDataPoints {
 public:
  // Over 7200 points the drift is about 0.43 in x and 0.29 in y, with the sine and cosine bending
  // it by at most `wobble`. The different divisors, 300 and 211, keep the bends from repeating in
  // step. A count of 0 leaves the track empty, which Series uses.
  Track(std::int32_t runID, int count, double wobble) : RunDataPoints(runID) {
    for (int i = 0; i < count; ++i) {
      double t = i;
      points_.push_back({static_cast<float>(8 + t * 6e-5 + wobble * std::sin(t / 300)),
                         static_cast<float>(47 + t * 4e-5 + wobble * std::cos(t / 211))});
    }
  }
  std::int32_t count() const override { return static_cast<std::int32_t>(points_.size()); }
  // The index is the time in seconds, which is what makes this a 1 Hz ride.
  double timeOffsetAtIndex(std::int32_t i) const override { return i; }
  gfx::Point pointAtIndex(std::int32_t i) const override { return points_[static_cast<std::size_t>(i)]; }
  bool drawPointAtIndex(std::int32_t) const override { return true; }
  // A new segment every half hour: at points 0, 1800, 3600 and 5400, so both the 7200-point and
  // the 7000-point track have four segments.
  bool beginNewSegmentAtIndex(std::int32_t i) const override { return i % 1800 == 0; }
  // Needs at least one point, since the first one seeds the minimum and maximum. Each call scans
  // the whole track; nothing is cached.
  gfx::Rect bounds() const override {
    float x0 = points_[0].x, x1 = x0, y0 = points_[0].y, y1 = y0;
    for (const gfx::Point& p : points_) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return gfx::RectMake(x0, y0, x1 - x0, y1 - y0);
  }

 private:
  std::vector<gfx::Point> points_;
};

// A value over distance: 5 m a second, wandering about `mean`.
class Series : public Track {
 public:
  // The base gets a count of 0, so its points_ stays empty and the values live here instead. The
  // methods that read points_ (count, pointAtIndex, bounds) must therefore all be overridden; the
  // inherited ones use the index alone.
  Series(std::int32_t runID, int count, double mean, double swing) : Track(runID, 0, 0) {
    for (int i = 0; i < count; ++i)
      values_.push_back({static_cast<float>(5.0 * i), static_cast<float>(mean + swing * std::sin(i / 97.0))});
  }
  std::int32_t count() const override { return static_cast<std::int32_t>(values_.size()); }
  gfx::Point pointAtIndex(std::int32_t i) const override { return values_[static_cast<std::size_t>(i)]; }
  gfx::Rect bounds() const override {
    float y0 = values_[0].y, y1 = y0;
    for (const gfx::Point& p : values_) y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    // Since x grows with the index from 0, the last value's x is the width: 5 * 7199 = 35995 for
    // 7200 values. Only y needs the scan.
    return gfx::RectMake(0, y0, values_.back().x, y1 - y0);
  }

 private:
  std::vector<gfx::Point> values_;
};

// The context and the data rectangle are made before the clock starts, so the figure covers the
// drawing calls alone. The context is pushed because the drawing call takes only rectangles and
// must find its target on the stack; the pop balances it.
double millisecondsPerDrawing(MapViewItems& items, int rounds) {
  gfx::CairoContext context({320, 339}, 2);
  gfx::Rect data = items.minimumBoundsForDisplayAroundPath(true);
  gfx::pushContext(context);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) items.drawFromDataRect_intoViewRect(data, gfx::RectMake(0, 0, 320, 339));
  auto end = std::chrono::steady_clock::now();
  gfx::popContext();
  return std::chrono::duration<double, std::milli>(end - start).count() / rounds;
}

}  // namespace

int main() {
  auto current = std::make_shared<Track>(1, 7200, 0.01);
  auto official = std::make_shared<Track>(2, 7000, 0.012);
  MapViewItems items;
  auto path = MapViewItems::mapViewItemPathCurrentWithPoints(current);
  // The same path item is both the limit path and the first path added.
  items.setLimitPath(path);
  items.addPath(path);
  items.addPath(MapViewItems::mapViewItemPathOfficialWithPoints(official));
  // Point 7199 is the last of the 7200. Of the icons, this one alone is added with the expand flag
  // set.
  items.addIcon_expandBounds(MapViewItems::mapViewItemIconCurrentWithPoint(current->pointAtIndex(7199)), true);
  items.addIcon_expandBounds(ViewItemIcon::initWithFilename_point_small_hideWhenCovered(
                                 "iconStart.png", current->pointAtIndex(0), false, false),
                             false);
  for (int km = 1; km <= 60; ++km) {
    // Integer division spreads the markers evenly by index: km 1 lands on point 119, km 30 on 3599
    // and km 60 on 7199, the last valid index. Unlike the start icon, they are to hide when
    // covered.
    items.addIcon_expandBounds(
        ViewItemIcon::initWithFilename_point_small_hideWhenCovered("iconKilometer" + std::to_string(km) + ".png",
                                                                   current->pointAtIndex(km * 7199 / 60), false, true),
        false);
  }
  const int rounds = 50;
  std::printf("map items, 2 h at 1 Hz (7200 + 7000 points, 62 icons), 320x339 at scale 2\n");
  std::printf("  curves:         %8.2f ms per drawing\n", millisecondsPerDrawing(items, rounds));
  // 1 and 2 are the run IDs of the two tracks above. The list is static and nothing here takes an
  // ID off it, so the curves have to be timed first.
  ViewItems::addToStraightLinesList(1);
  ViewItems::addToStraightLinesList(2);
  std::printf("  straight lines: %8.2f ms per drawing\n", millisecondsPerDrawing(items, rounds));

  // The graphs: a speed series (x metres, y m/s) and an altitude series of the same length.
  auto rate = std::make_shared<GraphsViewItems>(true, 2);
  // Speeds swing between 5 and 11. The IDs 4 and 5 of the two series differ from those put on the
  // straight lines list.
  rate->addPath(GraphsViewItems::graphsViewItemPathCurrentWithPoints(std::make_shared<Series>(4, 7200, 8, 3)));
  auto altitude = std::make_shared<GraphsViewItems>(true, 2);
  altitude->addPath(GraphsViewItems::graphsViewItemPathCurrentWithPoints(std::make_shared<Series>(5, 7200, 400, 80)));
  auto view = std::make_shared<GraphsView>(gfx::RectMake(0, 0, 320, 367));
  auto start = std::chrono::steady_clock::now();
  // The same two item sets are handed over each round, so every pass measures an update with
  // unchanged data.
  for (int i = 0; i < rounds; ++i) view->updateWithRate_altitude(rate, altitude);
  // This one reading ends the update figure and starts the drawing figure, so creating the context
  // below counts towards drawing, spread over the 50 rounds.
  auto built = std::chrono::steady_clock::now();
  gfx::CairoContext context({320, 367}, 2);
  // The view is given the context as an argument, and it is also made the current one while
  // drawing.
  gfx::pushContext(context);
  for (int i = 0; i < rounds; ++i) view->drawRect(context);
  gfx::popContext();
  auto drawn = std::chrono::steady_clock::now();
  std::printf("graphs view, 2 x 7200 points, 320x367 at scale 2\n");
  std::printf("  update:         %8.2f ms\n",
              std::chrono::duration<double, std::milli>(built - start).count() / rounds);
  std::printf("  drawing:        %8.2f ms\n",
              std::chrono::duration<double, std::milli>(drawn - built).count() / rounds);
  return 0;
}
