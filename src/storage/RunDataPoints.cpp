/*
 * Answers lookups by time, run time and distance for any series that supplies a count and offsets,
 * and maps data points into view coordinates. The three find methods share one binary search and
 * differ only in the virtual offset handed to it as the key, which must ascend with the index.
 * Nothing is kept between calls: count and offsets are read afresh.
 */
#include "storage/RunDataPoints.h"

#include <algorithm>

#include "foundation/Applog.h"

namespace kelvo {

gfx::Point RunDataPoints::pointAtIndex(std::int32_t) const {
  applog("RunDataPoints pointAtIndex", "not answered by this series");
  return {};
}

gfx::Rect RunDataPoints::bounds() const {
  applog("RunDataPoints bounds", "not answered by this series");
  return {};
}

double RunDataPoints::runTimeOffsetAtIndex(std::int32_t) const {
  applog("RunDataPoints runTimeOffsetAtIndex", "not answered by this series");
  return 0.0;
}

double RunDataPoints::distanceOffsetAtIndex(std::int32_t) const {
  applog("RunDataPoints distanceOffsetAtIndex", "not answered by this series");
  return 0.0;
}

bool RunDataPoints::drawPointAtIndex(std::int32_t) const { return true; }
bool RunDataPoints::beginNewSegmentAtIndex(std::int32_t) const { return false; }

std::int32_t RunDataPoints::findIndexForTimeOffset_pLow_pHigh(double x, std::int32_t* pLow, std::int32_t* pHigh) const {
  return RunDataPointsSearch(
      count(), x, [this](std::int32_t i) { return timeOffsetAtIndex(i); }, pLow, pHigh);
}

// An x above the last key misses with *pLow at count - 1 and *pHigh at count, which is no entry.
std::int32_t RunDataPoints::findIndexForRunTimeOffset_pLow_pHigh(double x, std::int32_t* pLow,
                                                                 std::int32_t* pHigh) const {
  return RunDataPointsSearch(
      count(), x, [this](std::int32_t i) { return runTimeOffsetAtIndex(i); }, pLow, pHigh);
}

std::int32_t RunDataPoints::findIndexForDistanceOffset_pLow_pHigh(double x, std::int32_t* pLow,
                                                                  std::int32_t* pHigh) const {
  return RunDataPointsSearch(
      count(), x, [this](std::int32_t i) { return distanceOffsetAtIndex(i); }, pLow, pHigh);
}

std::int32_t RunDataPoints::getIndexForTime(double t) const {
  std::int32_t n = count();
  if (n <= 0) return -1;
  // These end checks leave t strictly between two keys, so a miss below has a real lower index.
  // With offsets 0, 10, 20, t = 14 misses with lo = 1 and gives 1.
  if (timeOffsetAtIndex(0) >= t) return 0;
  if (t >= timeOffsetAtIndex(n - 1)) return n - 1;
  std::int32_t lo = 0, hi = 0;
  std::int32_t i = findIndexForTimeOffset_pLow_pHigh(t, &lo, &hi);
  return i >= 0 ? i : lo;
}

std::int32_t RunDataPoints::getIndexForTime_count(double t, std::int32_t n) const {
  // Only indexes that exist are read; beyond them the answer is n, as when no
  // point lies after t.
  std::int32_t limit = std::min(n, count());
  std::int32_t lo = 0, hi = limit;
  // Offsets below lo are at most t, those from hi on are greater. Equal ones move lo, so 0, 10,
  // 10, 20 with t = 10 gives 3.
  while (lo < hi) {
    std::int32_t mid = lo + (hi - lo) / 2;
    if (timeOffsetAtIndex(mid) > t) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo < limit ? lo : n;
}

gfx::Point RunDataPoints::getViewPointFromDataPoint_dataRect_viewRect(gfx::Point p, gfx::Rect dataRect,
                                                                      gfx::Rect viewRect) {
  gfx::Point v;
  v.x = viewRect.origin.x + (p.x - dataRect.origin.x) * viewRect.size.width / dataRect.size.width;
  // Flips y: the data's lowest y lands on the view's bottom edge. Both dataRect sides must be
  // non-zero, being divisors.
  v.y = viewRect.origin.y + viewRect.size.height -
        (p.y - dataRect.origin.y) * viewRect.size.height / dataRect.size.height;
  return v;
}

}  // namespace kelvo
