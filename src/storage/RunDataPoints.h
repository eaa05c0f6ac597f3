#pragma once
// RunDataPoints: the indexed series of one run that every view by time or by
// distance is (coordinate, altitude, stop-detection and run-state views). It
// fixes the index interface, the binary searches over the three offsets (time
// offset, run time offset, distance offset) and the rule by which views clamp
// and interpolate.
//
// Views hold the cached series they read (a shared_ptr), so a series stays
// alive and consistent for as long as a view uses it.
//
// Main thread only.

#include <cmath>
#include <cstdint>

#include "gfx/Geometry.h"

namespace kelvo {

// Binary search over an ascending key. Answers the index whose key equals x,
// or -1 with the bracketing indexes written to *pLow (last below x) and *pHigh
// (first above x); over an empty series pLow -1 and pHigh 0.
template <class KeyAt>
std::int32_t RunDataPointsSearch(std::int32_t count, double x, const KeyAt& keyAt, std::int32_t* pLow,
                                 std::int32_t* pHigh) {
  std::int32_t lo = 0;
  std::int32_t hi = count - 1;
  while (hi >= lo) {
    std::int32_t mid = lo + (hi - lo) / 2;
    double v = keyAt(mid);
    if (v > x) {
      hi = mid - 1;
    } else if (v < x) {
      lo = mid + 1;
    } else {
      return mid;
    }
  }
  if (pLow) *pLow = hi;
  if (pHigh) *pHigh = lo;
  return -1;
}

// Where x lies on an ascending key: the index to read when x is at or before the
// first key, at or after the last, or an exact hit (interpolate false); else the
// lower bracketing index with the fraction towards the next one (a 32-bit
// float, as the views interpolate in single precision). Never extrapolates.
// Answers false over an empty series: there is no value to read.
struct RunDataPointsPlace {
  std::int32_t index = 0;
  bool interpolate = false;
  float fraction = 0.0f;
};

template <class KeyAt>
bool RunDataPointsLocate(std::int32_t count, double x, const KeyAt& keyAt, RunDataPointsPlace* place) {
  if (count <= 0) return false;
  *place = RunDataPointsPlace{};
  if (static_cast<double>(keyAt(0)) >= x) return true;
  if (x >= static_cast<double>(keyAt(count - 1))) {
    place->index = count - 1;
    return true;
  }
  std::int32_t lo = 0, hi = 0;
  std::int32_t i = RunDataPointsSearch(count, x, keyAt, &lo, &hi);
  if (i >= 0) {
    place->index = i;
    return true;
  }
  double kLo = keyAt(lo);
  place->index = lo;
  place->interpolate = true;
  place->fraction = static_cast<float>((x - kLo) / (static_cast<double>(keyAt(hi)) - kLo));
  return true;
}

// The plain lookup: the value at x; 0 over an empty series.
template <class KeyAt, class ValueAt>
double RunDataPointsLookup(std::int32_t count, double x, const KeyAt& keyAt, const ValueAt& valueAt) {
  RunDataPointsPlace place;
  if (!RunDataPointsLocate(count, x, keyAt, &place)) return 0.0;
  float v = static_cast<float>(valueAt(place.index));
  if (!place.interpolate) return v;
  float vHi = static_cast<float>(valueAt(place.index + 1));
  return static_cast<double>(v + (vHi - v) * place.fraction);
}

// The guarded lookup of a rate, where a value below 0 marks a point without
// one: false (and 0.0) when there is no rate at x; a missing upper rate gives
// the lower one uninterpolated.
template <class KeyAt, class ValueAt>
bool RunDataPointsRateLookup(std::int32_t count, double x, const KeyAt& keyAt, const ValueAt& valueAt, double* pValue) {
  RunDataPointsPlace place;
  double result = 0.0;
  bool ok = false;
  if (RunDataPointsLocate(count, x, keyAt, &place)) {
    float v = static_cast<float>(valueAt(place.index));
    if (v >= 0) {
      ok = true;
      result = v;
      if (place.interpolate) {
        float vHi = static_cast<float>(valueAt(place.index + 1));
        if (vHi >= 0) result = static_cast<double>(v + (vHi - v) * place.fraction);
      }
    }
  }
  if (pValue) *pValue = ok ? result : 0.0;
  return ok;
}

class RunDataPoints {
 public:
  // initWithRunID:
  explicit RunDataPoints(std::int32_t runID) : runID_(runID) {}
  virtual ~RunDataPoints() = default;
  RunDataPoints(const RunDataPoints&) = delete;
  RunDataPoints& operator=(const RunDataPoints&) = delete;

  std::int32_t runID() const { return runID_; }

  // Every view has a count and time offsets; the rest is answered by the views
  // that draw or convert (the base logs and answers 0).
  virtual std::int32_t count() const = 0;
  virtual double timeOffsetAtIndex(std::int32_t index) const = 0;
  virtual gfx::Point pointAtIndex(std::int32_t index) const;
  virtual gfx::Rect bounds() const;
  virtual double runTimeOffsetAtIndex(std::int32_t index) const;
  virtual double distanceOffsetAtIndex(std::int32_t index) const;
  virtual bool drawPointAtIndex(std::int32_t index) const;
  virtual bool beginNewSegmentAtIndex(std::int32_t index) const;

  std::int32_t findIndexForTimeOffset_pLow_pHigh(double x, std::int32_t* pLow, std::int32_t* pHigh) const;
  std::int32_t findIndexForRunTimeOffset_pLow_pHigh(double x, std::int32_t* pLow, std::int32_t* pHigh) const;
  std::int32_t findIndexForDistanceOffset_pLow_pHigh(double x, std::int32_t* pLow, std::int32_t* pHigh) const;

  // 0 at or before the first time offset, count - 1 at or after the last,
  // else the exact index or the last one before t; -1 over an empty series.
  std::int32_t getIndexForTime(double t) const;
  // The first index below n whose time offset is greater than t, or n.
  std::int32_t getIndexForTime_count(double t, std::int32_t n) const;

  static gfx::Point getViewPointFromDataPoint_dataRect_viewRect(gfx::Point p, gfx::Rect dataRect, gfx::Rect viewRect);

 private:
  std::int32_t runID_;
};

}  // namespace kelvo
