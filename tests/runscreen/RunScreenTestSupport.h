/*
 * Supplies a RunDataPoints that answers from points and segment breaks held in memory, and gives
 * QuietShell a second name. Callers walk the indexes below count(), while bounds() is worked out
 * from the points on each call.
 */
#pragma once
// A point series made in the test, for drawing the items without a database;
// an application shell whose resigned-active answer the test sets.

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "storage/RunDataPoints.h"
#include "support/QuietShell.h"

namespace kelvo::test {

class FakePoints : public RunDataPoints {
 public:
  FakePoints(std::int32_t runID, std::vector<gfx::Point> points, std::set<std::int32_t> breaks = {})
      : RunDataPoints(runID), points_(std::move(points)), breaks_(std::move(breaks)) {}

  std::int32_t count() const override { return static_cast<std::int32_t>(points_.size()); }
  // The index doubles as the time, so point 3 has offset 3.
  double timeOffsetAtIndex(std::int32_t i) const override { return i; }
  gfx::Point pointAtIndex(std::int32_t i) const override { return points_[static_cast<std::size_t>(i)]; }
  bool drawPointAtIndex(std::int32_t) const override { return true; }
  bool beginNewSegmentAtIndex(std::int32_t i) const override { return breaks_.count(i) > 0; }
  gfx::Rect bounds() const override {
    if (points_.empty()) return gfx::RectZero;
    // Starting from the first point instead of zero keeps the origin out: {8, 47} alone gives a
    // zero-size rectangle at 8, 47.
    float x0 = points_[0].x, x1 = x0, y0 = points_[0].y, y1 = y0;
    for (const gfx::Point& p : points_) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return gfx::RectMake(x0, y0, x1 - x0, y1 - y0);
  }

 private:
  std::vector<gfx::Point> points_;
  std::set<std::int32_t> breaks_;
};

using ResignableShell = QuietShell;

}  // namespace kelvo::test
