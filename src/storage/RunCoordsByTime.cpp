/*
 * Answers questions about one run's coordinate series, either for an index or for a value such as
 * a distance or a run time. A factory fetches the series and wraps it in a view, and the view's
 * methods then read the shared entries directly. Queries by value name two entry fields as member
 * pointers, one to search and one to return, and pass through a few shared helpers, so the public
 * getters mostly just pick fields. Pace is computed from a speed after the search. The graph views
 * by distance share one implementation, steered by the small record that each constructor passes
 * up.
 */
#include "storage/RunCoordsByTime.h"

#include "foundation/Units.h"

namespace kelvo {

namespace {

template <class View>
std::shared_ptr<View> makeView(std::int32_t runID) {
  // The views read their series without a null check, so a run without one must yield no view at
  // all.
  auto coords = RunCoords::coordsWithRunID(runID);
  if (!coords) return nullptr;
  return std::make_shared<View>(runID, std::move(coords));
}

// Narrows to float because graph points hold floats.
float paceOf(float speed) { return static_cast<float>(ComputePaceFromSpeed(speed)); }

}  // namespace

// ---- RunCoordsView ----

RunCoordsView::RunCoordsView(std::int32_t runID, std::shared_ptr<RunCoords> runCoords)
    : RunDataPoints(runID), runCoords_(std::move(runCoords)) {}

// An index out of range gives 0.0, which a real point may also have, so a caller that must tell
// them apart checks count() first.
double RunCoordsView::timeOffsetAtIndex(std::int32_t index) const {
  return index >= 0 && index < count() ? entry(index).timeOffset : 0.0;
}

double RunCoordsView::runTimeOffsetAtIndex(std::int32_t index) const {
  return index >= 0 && index < count() ? entry(index).runTimeOffset : 0.0;
}

double RunCoordsView::distanceOffsetAtIndex(std::int32_t index) const {
  return index >= 0 && index < count() ? entry(index).distance : 0.0;
}

// The binary search needs the key field to be in ascending order along the series; the value field
// may go up and down.
double RunCoordsView::lookup(double x, float RunCoordsEntry::*key, float RunCoordsEntry::*value) const {
  const RunCoordsEntry* a = runCoords_->array();
  return RunDataPointsLookup(
      count(), x, [a, key](std::int32_t i) { return a[i].*key; }, [a, value](std::int32_t i) { return a[i].*value; });
}

// Unlike lookup, this reports whether there is a rate at x, so a missing rate can be told from a
// rate of 0.
bool RunCoordsView::rateLookup(double x, float RunCoordsEntry::*key, float RunCoordsEntry::*value, double* p) const {
  const RunCoordsEntry* a = runCoords_->array();
  return RunDataPointsRateLookup(
      count(), x, [a, key](std::int32_t i) { return a[i].*key; }, [a, value](std::int32_t i) { return a[i].*value; },
      p);
}

bool RunCoordsView::speedForDistance(double distance, double* pSpeed) const {
  return rateLookup(distance, &RunCoordsEntry::distance, &RunCoordsEntry::rateSpeed, pSpeed);
}

// Interpolates the speed first and converts the result: halfway between points with speeds 2 and 4
// it converts 3, which is not the mean of the two paces.
bool RunCoordsView::paceForDistance(double distance, double* pPace) const {
  double speed = 0.0;
  bool ok = speedForDistance(distance, &speed);
  // The output is written on failure too, as 0.0, so only the return value tells whether there is
  // a pace. A null pPace is allowed for callers that want just that answer.
  if (pPace) *pPace = ok ? ComputePaceFromSpeed(speed) : 0.0;
  return ok;
}

bool RunCoordsView::averageSpeedForDistance(double distance, double* pAverageSpeed) const {
  return rateLookup(distance, &RunCoordsEntry::distance, &RunCoordsEntry::averageSpeed, pAverageSpeed);
}

// For visible distances from 5 to 105 and values from 2 to 6 this gives origin (5, 2), width 100
// and height 4.
gfx::Rect RunCoordsView::distanceBounds(double minValue, double maxValue) const {
  std::int32_t n = count();
  if (n <= 0) return {};
  float first = entry(0).distance;
  return gfx::RectMake(first, static_cast<float>(minValue), entry(n - 1).distance - first,
                       static_cast<float>(maxValue) - static_cast<float>(minValue));
}

// ---- RunCoordsByTime ----

std::shared_ptr<RunCoordsByTime> RunCoordsByTime::initWithRunID(std::int32_t runID) {
  return makeView<RunCoordsByTime>(runID);
}

// Longitude is x and latitude is y, matching bounds() and the getPoint methods.
gfx::Point RunCoordsByTime::pointAtIndex(std::int32_t index) const {
  if (index < 0 || index >= count()) return {};
  const RunCoordsEntry& e = entry(index);
  return gfx::PointMake(static_cast<float>(e.longitude), static_cast<float>(e.latitude));
}

gfx::Rect RunCoordsByTime::bounds() const {
  if (count() <= 0) return {};
  const RunCoords& c = *runCoords();
  // The extents are subtracted before narrowing to float. Near 100 degrees a float moves in steps
  // of about 0.000008, so narrowing first would coarsen the box of a short run.
  return gfx::RectMake(static_cast<float>(c.minLongitude()), static_cast<float>(c.minLatitude()),
                       static_cast<float>(c.maxLongitude() - c.minLongitude()),
                       static_cast<float>(c.maxLatitude() - c.minLatitude()));
}

bool RunCoordsByTime::beginNewSegmentAtIndex(std::int32_t index) const {
  return index >= 0 && index < count() && entry(index).stoppedSinceLast;
}

// The path is broken only through beginNewSegmentAtIndex; a point without a rate still has a place
// on the map.
bool RunCoordsByTime::drawPointAtIndex(std::int32_t) const { return true; }

double RunCoordsByTime::getRunTimeForTime(double t) const {
  return lookup(t, &RunCoordsEntry::timeOffset, &RunCoordsEntry::runTimeOffset);
}
double RunCoordsByTime::getRunTimeForDistance(double d) const {
  return lookup(d, &RunCoordsEntry::distance, &RunCoordsEntry::runTimeOffset);
}
// The inverse of getRunTimeForTime: the same two fields with key and value swapped.
double RunCoordsByTime::getTimeForRunTime(double r) const {
  return lookup(r, &RunCoordsEntry::runTimeOffset, &RunCoordsEntry::timeOffset);
}
double RunCoordsByTime::getTimeForDistance(double d) const {
  return lookup(d, &RunCoordsEntry::distance, &RunCoordsEntry::timeOffset);
}
double RunCoordsByTime::getDistanceForRunTime(double r) const {
  return lookup(r, &RunCoordsEntry::runTimeOffset, &RunCoordsEntry::distance);
}
double RunCoordsByTime::getCaloriesForDistance(double d) const {
  return lookup(d, &RunCoordsEntry::distance, &RunCoordsEntry::calories);
}

bool RunCoordsByTime::getSpeedForRunTime_pSpeed(double r, double* pSpeed) const {
  return rateLookup(r, &RunCoordsEntry::runTimeOffset, &RunCoordsEntry::rateSpeed, pSpeed);
}
bool RunCoordsByTime::getSpeedForDistance_pSpeed(double d, double* pSpeed) const { return speedForDistance(d, pSpeed); }

bool RunCoordsByTime::getPaceForRunTime_pPace(double r, double* pPace) const {
  double speed = 0.0;
  bool ok = getSpeedForRunTime_pSpeed(r, &speed);
  if (pPace) *pPace = ok ? ComputePaceFromSpeed(speed) : 0.0;
  return ok;
}
bool RunCoordsByTime::getPaceForDistance_pPace(double d, double* pPace) const { return paceForDistance(d, pPace); }

// Either output may be null. A bad index writes 0.0 to both, with no other sign of failure.
void RunCoordsByTime::latitude_longitude_atIndex(double* pLatitude, double* pLongitude, std::int32_t index) const {
  bool valid = index >= 0 && index < count();
  if (pLatitude) *pLatitude = valid ? entry(index).latitude : 0.0;
  if (pLongitude) *pLongitude = valid ? entry(index).longitude : 0.0;
}

// Searches once and takes both coordinates from the same place, blending in double. With no place
// found, both outputs become 0.0.
void RunCoordsByTime::position(double* pLatitude, double* pLongitude, double x, float RunCoordsEntry::*key) const {
  const RunCoordsEntry* a = runCoords()->array();
  RunDataPointsPlace place;
  double latitude = 0.0, longitude = 0.0;
  if (RunDataPointsLocate(
          count(), x, [a, key](std::int32_t i) { return a[i].*key; }, &place)) {
    const RunCoordsEntry& lo = a[place.index];
    latitude = lo.latitude;
    longitude = lo.longitude;
    // The entry after place.index is read only when a blend is asked for, since the last point has
    // none after it. A fraction of 0.25 between latitudes 10 and 14 gives 11.
    if (place.interpolate) {
      const RunCoordsEntry& hi = a[place.index + 1];
      latitude += (hi.latitude - lo.latitude) * place.fraction;
      longitude += (hi.longitude - lo.longitude) * place.fraction;
    }
  }
  if (pLatitude) *pLatitude = latitude;
  if (pLongitude) *pLongitude = longitude;
}

void RunCoordsByTime::getLatitude_longitude_forDistance(double* pLatitude, double* pLongitude, double d) const {
  position(pLatitude, pLongitude, d, &RunCoordsEntry::distance);
}

void RunCoordsByTime::getLatitude_longitude_forRunTime(double* pLatitude, double* pLongitude, double r) const {
  position(pLatitude, pLongitude, r, &RunCoordsEntry::runTimeOffset);
}

gfx::Point RunCoordsByTime::getPointForDistance(double d) const {
  double latitude = 0.0, longitude = 0.0;
  getLatitude_longitude_forDistance(&latitude, &longitude, d);
  return gfx::PointMake(static_cast<float>(longitude), static_cast<float>(latitude));
}

gfx::Point RunCoordsByTime::getPointForRunTime(double r) const {
  double latitude = 0.0, longitude = 0.0;
  getLatitude_longitude_forRunTime(&latitude, &longitude, r);
  return gfx::PointMake(static_cast<float>(longitude), static_cast<float>(latitude));
}

// Needs at least one visible point, as it reads the first and last entries unchecked;
// bestRateBetween makes sure of that. The start rounds up to a point and the end rounds down: with
// points at 0, 10, 20 and 30, the range 5 to 25 gives indexes 1 and 2, while 12 to 18 gives 2 and
// 1, an empty span.
void RunCoordsByTime::spanForDistances(double from, double to, std::int32_t* b, std::int32_t* e) const {
  std::int32_t n = count();
  const RunCoordsEntry* a = runCoords()->array();
  auto key = [a](std::int32_t i) { return a[i].distance; };
  auto indexFor = [&](double x, bool wantAbove) {
    // Distances at or beyond either end settle on that end point, so the search only sees values
    // strictly between the first and last distance.
    if (a[0].distance >= x) return 0;
    if (x >= a[n - 1].distance) return n - 1;
    std::int32_t lo = 0, hi = 0;
    std::int32_t i = RunDataPointsSearch(n, x, key, &lo, &hi);
    // An exact hit serves both ends of the range; otherwise the neighbour on the inner side is
    // taken.
    return i >= 0 ? i : (wantAbove ? hi : lo);
  };
  *b = indexFor(from, true);
  *e = indexFor(to, false);
}

// Takes the best of the recorded points in the span, then lets the rate at `from` compete with it.
bool RunCoordsByTime::bestRateBetween(double from, double to, bool pace, double* p) const {
  if (count() <= 0) return false;
  std::int32_t b = 0, e = 0;
  spanForDistances(from, to, &b, &e);
  // The fastest rate is the highest speed but the lowest pace.
  auto better = [pace](double a, double than) { return pace ? a < than : a > than; };
  // Kept apart from best because the starting 0.0 would beat every positive pace; the first rate
  // found is taken without a comparison.
  bool found = false;
  double best = 0.0;
  for (std::int32_t i = b; i <= e; ++i) {
    double v = entry(i).rateSpeed;
    // A negative speed marks a point without a value and must be dropped before the conversion to
    // pace.
    if (v < 0) continue;
    double rate = pace ? ComputePaceFromSpeed(v) : v;
    if (!found || better(rate, best)) best = rate;
    found = true;
  }
  // Covers a range that falls between two points. For 12 to 18 in the example above the loop runs
  // zero times, and the interpolated rate at 12 is the whole answer.
  double atFrom = 0.0;
  bool haveFrom = pace ? getPaceForDistance_pPace(from, &atFrom) : getSpeedForDistance_pSpeed(from, &atFrom);
  if (haveFrom && (!found || better(atFrom, best))) {
    best = atFrom;
    found = true;
  }
  // Here the output stays untouched on failure, unlike in the pace getters, which write 0.0.
  if (found && p) *p = best;
  return found;
}

bool RunCoordsByTime::getMaxSpeed_betweenDistanceOffset_andDistanceOffset(double* pMaxSpeed, double from,
                                                                          double to) const {
  return bestRateBetween(from, to, false, pMaxSpeed);
}

bool RunCoordsByTime::getMinPace_betweenDistanceOffset_andDistanceOffset(double* pMinPace, double from,
                                                                         double to) const {
  return bestRateBetween(from, to, true, pMinPace);
}

// ---- the four views by distance ----

gfx::Point RunRateByDistance::pointAtIndex(std::int32_t index) const {
  // A point without a value keeps its distance but sits at height 0; drawPointAtIndex keeps it off
  // the graph. The sign is tested on the stored rate, before any conversion to pace.
  if (index < 0 || index >= count()) return {};
  const RunCoordsEntry& e = entry(index);
  float rate = e.*kind_.rate;
  return gfx::PointMake(e.distance, rate < 0 ? 0.0f : (kind_.asPace ? paceOf(rate) : rate));
}
// The getters chosen by the kind must be in the same unit that pointAtIndex plots, or the curve
// would not fit its rectangle.
gfx::Rect RunRateByDistance::bounds() const {
  const RunCoords& c = *runCoords();
  return distanceBounds((c.*kind_.minValue)(), (c.*kind_.maxValue)());
}
// For an index in range this is the exact opposite of drawPointAtIndex: with rates 3, -1, 4, index
// 1 breaks the line and is itself not drawn. Out of range, both are false.
bool RunRateByDistance::beginNewSegmentAtIndex(std::int32_t index) const {
  return index >= 0 && index < count() && entry(index).*kind_.rate < 0;
}
bool RunRateByDistance::drawPointAtIndex(std::int32_t index) const {
  return index >= 0 && index < count() && entry(index).*kind_.rate >= 0;
}

std::shared_ptr<RunSpeedByDistance> RunSpeedByDistance::initWithRunID(std::int32_t runID) {
  return makeView<RunSpeedByDistance>(runID);
}
// The record's order is field, pace flag, minimum, maximum. The two getters have the same type, so
// swapping them would still compile and turn the height negative.
RunSpeedByDistance::RunSpeedByDistance(std::int32_t runID, std::shared_ptr<RunCoords> runCoords)
    : RunRateByDistance(runID, std::move(runCoords),
                        {&RunCoordsEntry::rateSpeed, false, &RunCoords::minRateSpeed, &RunCoords::maxRateSpeed}) {}

std::shared_ptr<RunPaceByDistance> RunPaceByDistance::initWithRunID(std::int32_t runID) {
  return makeView<RunPaceByDistance>(runID);
}
// Reads the same stored speed as RunSpeedByDistance; the flag and the two pace getters have to
// change together.
RunPaceByDistance::RunPaceByDistance(std::int32_t runID, std::shared_ptr<RunCoords> runCoords)
    : RunRateByDistance(runID, std::move(runCoords),
                        {&RunCoordsEntry::rateSpeed, true, &RunCoords::minRatePace, &RunCoords::maxRatePace}) {}

std::shared_ptr<RunAverageSpeedByDistance> RunAverageSpeedByDistance::initWithRunID(std::int32_t runID) {
  return makeView<RunAverageSpeedByDistance>(runID);
}
RunAverageSpeedByDistance::RunAverageSpeedByDistance(std::int32_t runID, std::shared_ptr<RunCoords> runCoords)
    : RunRateByDistance(
          runID, std::move(runCoords),
          {&RunCoordsEntry::averageSpeed, false, &RunCoords::minAverageRateSpeed, &RunCoords::maxAverageRateSpeed}) {}

std::shared_ptr<RunAveragePaceByDistance> RunAveragePaceByDistance::initWithRunID(std::int32_t runID) {
  return makeView<RunAveragePaceByDistance>(runID);
}
// Plots the stored average speed as pace, so its bounds come from the average pace getters.
RunAveragePaceByDistance::RunAveragePaceByDistance(std::int32_t runID, std::shared_ptr<RunCoords> runCoords)
    : RunRateByDistance(
          runID, std::move(runCoords),
          {&RunCoordsEntry::averageSpeed, true, &RunCoords::minAverageRatePace, &RunCoords::maxAverageRatePace}) {}

// Follows paceForDistance, but from the average speed: interpolate, convert, and write 0.0 when
// there is no value.
bool RunAveragePaceByDistance::getAveragePaceForDistance_pAveragePace(double d, double* pAveragePace) const {
  double speed = 0.0;
  bool ok = averageSpeedForDistance(d, &speed);
  if (pAveragePace) *pAveragePace = ok ? ComputePaceFromSpeed(speed) : 0.0;
  return ok;
}

}  // namespace kelvo
