/*
 * Turns the stored altitude rows of a run into an in-memory series and derives moving time,
 * distance, ascent, descent and climb speed for its points. A load runs in three steps: begin
 * opens the helper series, the load fills the entries in ascending order from a start index, and
 * end drops the helpers and lifts the limit. The limit scan then sets the visible count and the
 * altitude range, which the second class reads along with the entries. That class shares the
 * series and answers lookups by time, moving time or distance.
 */
#include "storage/RunAltitude.h"

#include <sqlite3.h>

#include <algorithm>

#include "foundation/Applog.h"
#include "foundation/Units.h"
#include "storage/LiveRun.h"
#include "storage/Run.h"
#include "storage/RunCoordsByTime.h"
#include "storage/RunRowCounts.h"
#include "storage/RunState.h"
#include "storage/RunStateLog.h"
#include "storage/RunStopDetection.h"
#include "storage/SQLStatement.h"

namespace kelvo {

// Null before classInit and after classRelease. The static functions test it, so outside that span
// a lookup gives null and a purge does nothing.
std::unique_ptr<RunAltitudeCache> gRunAltitudeCache;

static constexpr std::int32_t kLiveHeadroom = 500;
// The last climb speed holds this long past the last point.
static constexpr double kClimbSpeedHoldSeconds = 30.0;

void RunAltitude::classInit() { gRunAltitudeCache = std::make_unique<RunAltitudeCache>(); }
void RunAltitude::classRelease() { gRunAltitudeCache.reset(); }
void RunAltitude::classMemoryWarning() {
  if (gRunAltitudeCache) gRunAltitudeCache->memoryWarning();
}

std::shared_ptr<RunAltitude> RunAltitude::altitudeWithRunID(std::int32_t runID) {
  return gRunAltitudeCache ? gRunAltitudeCache->entryWithRunID(runID) : nullptr;
}

// Drops the cache's reference; a caller that still holds the shared pointer keeps its series
// alive.
void RunAltitude::purgeAltitudeWithRunID(std::int32_t runID) {
  if (gRunAltitudeCache) gRunAltitudeCache->removeEntryWithRunID(runID);
}

static const SeriesRowCountSQL kRowCountSQL{RunRowCounts::kAltitude, "SELECT COUNT(*) FROM altitude WHERE runID=?"};

// Counts stored rows without the live point, which callers add themselves.
std::int32_t RunAltitude::recordCount(std::int32_t runID) { return seriesRowCount(kRowCountSQL, runID); }

RunAltitude::RunAltitude(std::int32_t runID) : RunSeriesEntry(runID, "RunAltitude") {}

// Empty unless the run is the current live one and is in the running state, so a paused run gets
// no provisional point at its end.
std::optional<loc::Location> RunAltitude::liveLocation() const {
  if (isCurrentLiveRunID(runID()) && LiveRun::getRunState() == RunStateRunning) return LiveRun::getCurrentLocation();
  return std::nullopt;
}

// Gives null when there is nothing to show or the entries can't be reserved. The live point counts
// as one, so a run with 0 rows and a current location still gets a series of one entry.
std::shared_ptr<RunAltitude> RunAltitude::_initWithRunID(std::int32_t runID) {
  auto altitude = std::make_shared<RunAltitude>(runID);
  std::optional<loc::Location> location = altitude->liveLocation();
  const std::int32_t n = seriesRowCount(kRowCountSQL, runID) + (location ? 1 : 0);
  if (n <= 0 || !altitude->reserveEntries(n, 0)) return nullptr;
  altitude->count_ = altitude->realCount_ = n;
  {
    // These flags decide whether stored distance deltas and climb speeds are used or derived. They
    // must be set before the load, because the entry loader and addSteps branch on them.
    SQLStatement stmt("SELECT altitudeHasDistanceDelta, altitudeHasClimbSpeed FROM run WHERE runID=?");
    stmt.bindInt(runID);
    stmt.step();
    altitude->altitudeHasDistanceDelta_ = stmt.columnBOOL();
    altitude->altitudeHasClimbSpeed_ = stmt.columnBOOL();
  }
  altitude->loadRunAltitudeBeginStartIndex(0);
  altitude->loadRunAltitudeLoadStartIndex_appendLocation(0, location);
  altitude->loadRunAltitudeEnd();
  // The load replaces the count with what it really wrote, so this can be 0 although rows were
  // counted, for instance when loading is switched off for the run.
  if (altitude->realCount_ <= 0) return nullptr;
  return altitude;
}

// Hands refresh the expected count, live point included, and the load steps. When the load
// callback is called with again set, begin is skipped and the helper series already open are used.
bool RunAltitude::update() {
  std::int32_t n = recordCount(runID());
  bool liveRunning = isCurrentLiveRunID(runID()) && LiveRun::getRunState() == RunStateRunning;
  std::optional<loc::Location> location = liveLocation();
  if (location) ++n;
  return refresh(
      n, liveRunning, kLiveHeadroom,
      [&](std::int32_t s, bool again) {
        if (!again) loadRunAltitudeBeginStartIndex(s);
        loadRunAltitudeLoadStartIndex_appendLocation(s, location);
      },
      [&](std::int32_t) { loadRunAltitudeEnd(); });
}

// A mark at index m covers entries 0 to m - 1. With s = 100, a mark at 120 is dropped because
// entries it covers will be rewritten, while one at 100 stays valid. Index 0 means no mark.
void RunAltitude::loadRunAltitudeBeginStartIndex(std::int32_t s) {
  // Entries from s on are written again: a scan may go on only from a mark below them.
  for (ScanMark* mark : {&scanMark_, &limitMark_})
    if (mark->index > s) mark->index = 0;
  runCoordsByTime_ = RunCoordsByTime::initWithRunID(runID());
  runStateByTime_ = RunStateByTime::initWithRunID(runID());
  stopDetectionEnabled_ = Run::getStopDetection(runID());
  if (stopDetectionEnabled_) stopDetectionByTime_ = StopDetectionByTime::initWithRunID(runID());
}

// Writes entries from index s on, then appends the live point if there is one. Rows come from the
// recorder's list when it has one, otherwise from the database.
void RunAltitude::loadRunAltitudeLoadStartIndex_appendLocation(std::int32_t s,
                                                               const std::optional<loc::Location>& location) {
  std::int32_t i = s;
  const auto written = RunRowCounts::altitudesFrom(runID(), s);
  if (Run::getDontLoadRunDataForRun(runID())) {
    // Nothing stored is read.
  } else if (written) {
    // The rows stored since the last read, as the recorder wrote them.
    if (reserveEntries(s + static_cast<std::int32_t>(written->size()), kLiveHeadroom)) {
      for (const RunRowCounts::AltitudeRow& row : *written) {
        loadRunAltitudeLoadEntry_timeOffset_altitude_distanceDelta_climbSpeed(i, row.timeOffset, row.altitude,
                                                                              row.distanceDelta, row.climbSpeed);
        ++i;
      }
    }
  } else {
    std::unique_ptr<SQLStatement> stmt;
    if (s == 0) {
      stmt = std::make_unique<SQLStatement>(
          "SELECT timeOffset, altitude, distanceDelta, climbSpeed FROM altitude WHERE runID=? ORDER BY timeOffset ASC");
      stmt->bindInt(runID());
    } else {
      // Here s serves as both array index and sequenceID, so the entries line up only if rows are
      // numbered from 0 without gaps, in time order.
      stmt = std::make_unique<SQLStatement>(
          "SELECT timeOffset, altitude, distanceDelta, climbSpeed FROM altitude WHERE runID=? AND sequenceID >= ? "
          "ORDER BY sequenceID ASC");
      stmt->bindInt(runID());
      stmt->bindInt(s);
    }
    while (stmt->step() == SQLITE_ROW) {
      // If room runs out, the rows read so far are kept and the count below ends at them.
      if (!reserveEntries(i + 1, kLiveHeadroom)) break;
      // The column reads take no index, so their order must match the SELECT list.
      double t = stmt->columnDouble();
      double a = stmt->columnDouble();
      double d = stmt->columnDouble();
      double c = stmt->columnDouble();
      loadRunAltitudeLoadEntry_timeOffset_altitude_distanceDelta_climbSpeed(i, t, a, d, c);
      ++i;
    }
  }
  lastEntryIsCurrent_ = false;
  if (location && reserveEntries(i + 1, kLiveHeadroom)) {
    double t = LiveRun::getCurrentTimeOffset();
    double a = location->altitude();
    double c = 0.0;
    // Rising from 100 to 103 in 2 s gives the speed of 3 over 2 s. The value matters only for runs
    // with stored climb speeds; for others the entry loader derives its own.
    if (i > 0) {
      const RunAltitudeEntry& p = array_[static_cast<std::size_t>(i - 1)];
      c = ComputeSpeed(a - p.altitude, t - p.timeOffset);
    }
    // The delta of 0 leaves the live point at its predecessor's distance when distances are summed
    // from deltas.
    loadRunAltitudeLoadEntry_timeOffset_altitude_distanceDelta_climbSpeed(i, t, a, 0.0, c);
    lastEntryIsCurrent_ = true;
    ++i;
  }
  // The rows read decide the count, whatever was counted before.
  count_ = realCount_ = i;
}

// Entries below i must already be filled, since distance, climb speed and the totals build on
// them. An index outside the capacity is logged and skipped.
void RunAltitude::loadRunAltitudeLoadEntry_timeOffset_altitude_distanceDelta_climbSpeed(std::int32_t i, double t,
                                                                                        double a, double d, double c) {
  if (i < 0 || i >= capacity()) {
    applog("RunAltitude loadEntry", "index %d outside the %d points of run %d", i, capacity(), runID());
    return;
  }
  RunAltitudeEntry& e = array_[static_cast<std::size_t>(i)];
  const RunAltitudeEntry* p = i > 0 ? &array_[static_cast<std::size_t>(i - 1)] : nullptr;

  e.timeOffset = static_cast<float>(t);
  double runTime = 0.0;
  // With stop detection, moving time is elapsed time less the stopped time: 100 s with 15 s
  // stopped gives 85 s. Otherwise it is the time spent in the running state, or 0 if no state
  // series is there.
  if (stopDetectionEnabled_ && stopDetectionByTime_) {
    double stopped = 0.0;
    stopDetectionByTime_->getStoppedForTime_pStoppedTime(e.timeOffset, &stopped);
    runTime = e.timeOffset - stopped;
  } else if (runStateByTime_) {
    runTime = runStateByTime_->timeInState_atTime(RunStateRunning, e.timeOffset);
  }
  e.runTimeOffset = static_cast<float>(std::max(runTime, 0.0));
  // This asks the run state alone: a halt found by stop detection shortens the moving time but
  // doesn't mark the entry as stopped.
  bool stopped = p && runStateByTime_ && runStateByTime_->stopBetweenTime_andTime(p->timeOffset, e.timeOffset);
  e.stoppedSinceLast = stopped;
  e.distanceDelta = static_cast<float>(d);
  e.altitude = static_cast<float>(a);

  auto coordsDistance = [this](float runTimeOffset) {
    return runCoordsByTime_ ? static_cast<float>(runCoordsByTime_->getDistanceForRunTime(runTimeOffset)) : 0.0f;
  };
  // The callback adds the step from j - 1 to j, so totals can be rebuilt from entries already in
  // the array. The result is a reference: the step added next goes into the running totals
  // themselves.
  RunningTotals<3>::Sums& sums = totals_.before(*this, i, [this](std::int32_t j, RunningTotals<3>::Sums& t) {
    addSteps(array_[static_cast<std::size_t>(j - 1)], array_[static_cast<std::size_t>(j)], t);
  });
  // addSteps reads the stop flag, delta and altitude of e, so these must be set by now. The first
  // entry has no step, and its own delta is not counted.
  if (p) addSteps(*p, e, sums);
  totals_.passed(i);
  e.ascent = static_cast<float>(sums[kAscent]);
  e.descent = static_cast<float>(sums[kDescent]);
  if (altitudeHasDistanceDelta_) {
    e.distance = static_cast<float>(sums[kDistance]);
  } else {
    // Across a user stop the distance stays at the previous entry's value. The flag implies that p
    // is set, so reading it here can't hit null.
    e.distance = stopped ? p->distance : coordsDistance(e.runTimeOffset);
  }
  if (altitudeHasClimbSpeed_) {
    e.climbSpeed = static_cast<float>(c);
  } else if (!p || stopped) {
    e.climbSpeed = 0;
  } else if (e.runTimeOffset == p->runTimeOffset) {
    // A point of no moving time (one of several fixes of a second) measures no climb of its own: the rate
    // stands, and its height goes with the next step that has time.
    e.climbSpeed = p->climbSpeed;
  } else {
    // The climb since the point a step long enough to be measured back (a speed needs 0.1 s), taken from the
    // first of the points that share that moment, so that no height of fixes sharing a second is lost.
    std::int32_t j = i - 1;
    // Take run times 10, 10, 10.95 and 11 with heights 50, 51, 52 and 52. For the last entry,
    // 10.95 is too close, so this loop goes back to the second 10 and the next one to the first,
    // giving a climb of 2 over 1 s. Neither loop steps back past an entry marked as stopped, so no
    // climb is measured across a stop.
    while (j > 0 && e.runTimeOffset - array_[static_cast<std::size_t>(j)].runTimeOffset < 0.1 &&
           !array_[static_cast<std::size_t>(j)].stoppedSinceLast)
      --j;
    while (j > 0 &&
           array_[static_cast<std::size_t>(j - 1)].runTimeOffset == array_[static_cast<std::size_t>(j)].runTimeOffset &&
           !array_[static_cast<std::size_t>(j)].stoppedSinceLast)
      --j;
    const RunAltitudeEntry& from = array_[static_cast<std::size_t>(j)];
    e.climbSpeed = static_cast<float>(ComputeSpeed(static_cast<double>(e.altitude) - from.altitude,
                                                   static_cast<double>(e.runTimeOffset) - from.runTimeOffset));
  }
}

// Used for new entries and for rebuilding, so both give the same totals. Heights 100, 103, 101 add
// 3 to the ascent and 2 to the descent, which is kept positive. The distance delta comes before
// the stop check and so counts even across a stop.
void RunAltitude::addSteps(const RunAltitudeEntry& p, const RunAltitudeEntry& e, RunningTotals<3>::Sums& sums) const {
  if (altitudeHasDistanceDelta_) sums[kDistance] += e.distanceDelta;
  // The height changed across a user stop is neither climbed nor descended.
  if (e.stoppedSinceLast) return;
  const float h = e.altitude - p.altitude;
  if (h > 0) {
    sums[kAscent] += h;
  } else if (h < 0) {
    sums[kDescent] -= h;
  }
}

void RunAltitude::loadRunAltitudeEnd() {
  runCoordsByTime_.reset();
  runStateByTime_.reset();
  stopDetectionByTime_.reset();
  // A reload thereby clears any limit set earlier; a caller that wants one must set it again.
  setRunTimeOffsetLimit(-1.0);
}

// A negative limit means none. Otherwise entries are visible up to the first whose moving time
// exceeds it.
void RunAltitude::setRunTimeOffsetLimit(double limit) {
  runTimeOffsetLimit_ = limit;
  runTimeOffsetLimitChanged();
}

void RunAltitude::runTimeOffsetLimitChanged() {
  // The scan goes on from the furthest mark it may instead of over the whole ride again.
  std::int32_t i = 0;
  const bool unlimited = runTimeOffsetLimit_ < 0;
  float seenMax = 0;
  const ScanMark* from = nullptr;
  // A mark serves only if its entries are unchanged and none of them exceeds the limit. With marks
  // at 400 (maximum 900 s) and 100 (maximum 300 s), a limit of 600 s resumes at 100. Comparing the
  // maximum, not the last moving time, keeps this right even if moving times dip.
  for (const ScanMark* mark : {&scanMark_, &limitMark_}) {
    if (mark->index > 0 && unchangedBelow(mark->generation, mark->index) && mark->index < realCount_ &&
        (unlimited || mark->maxRunTimeOffset <= runTimeOffsetLimit_) && (!from || mark->index > from->index))
      from = mark;
  }
  if (from) {
    i = from->index;
    seenMax = from->maxRunTimeOffset;
    minAltitude_ = from->minAltitude;
    maxAltitude_ = from->maxAltitude;
  }
  // Entries before finalCount() stay as they are until the generation moves on.
  const std::int32_t markAt = finalCount();
  for (; i < realCount_; ++i) {
    const RunAltitudeEntry& e = array_[static_cast<std::size_t>(i)];
    // Moving times 0, 10 and 20 with a limit of 15 leave two entries visible; one exactly at the
    // limit is kept.
    if (runTimeOffsetLimit_ >= 0 && e.runTimeOffset > runTimeOffsetLimit_) break;
    // Taken before entry i is counted in, so the mark describes the entries below it.
    if (i == markAt) scanMark_ = {i, generation_, seenMax, minAltitude_, maxAltitude_};
    seenMax = std::max(seenMax, e.runTimeOffset);
    if (i == 0) {
      minAltitude_ = maxAltitude_ = e.altitude;
    } else if (e.altitude < minAltitude_) {
      minAltitude_ = e.altitude;
    } else if (e.altitude > maxAltitude_) {
      maxAltitude_ = e.altitude;
    }
  }
  // A scan that ended beyond the final entries isn't remembered, because the later ones may still
  // be rewritten.
  if (!unlimited && i > 0 && i <= markAt) limitMark_ = {i, generation_, seenMax, minAltitude_, maxAltitude_};
  // Only the visible count shrinks; realCount_ keeps the full length, so a wider limit can bring
  // entries back.
  count_ = i;
}

RunAltitudeEntry* RunAltitude::lastEntry() {
  return count_ > 0 ? &array_[static_cast<std::size_t>(count_ - 1)] : nullptr;
}

// With a live point loaded, at least two entries are needed: a series holding nothing but that
// point gives null.
RunAltitudeEntry* RunAltitude::lastEntryWithoutCurrent() {
  if (lastEntryIsCurrent_) return count_ >= 2 ? &array_[static_cast<std::size_t>(count_ - 2)] : nullptr;
  return count_ >= 1 ? &array_[static_cast<std::size_t>(count_ - 1)] : nullptr;
}

// ---- RunAltitudeByDistance ----

std::shared_ptr<RunAltitudeByDistance> RunAltitudeByDistance::initWithRunID(std::int32_t runID) {
  // The series is shared, not copied, so a later update or limit on it shows through here.
  auto altitude = RunAltitude::altitudeWithRunID(runID);
  if (!altitude) return nullptr;
  return std::make_shared<RunAltitudeByDistance>(runID, std::move(altitude));
}

RunAltitudeByDistance::RunAltitudeByDistance(std::int32_t runID, std::shared_ptr<RunAltitude> runAltitude)
    : RunDataPoints(runID), runAltitude_(std::move(runAltitude)) {}

double RunAltitudeByDistance::timeOffsetAtIndex(std::int32_t i) const {
  return i >= 0 && i < count() ? runAltitude_->array()[i].timeOffset : 0.0;
}
double RunAltitudeByDistance::runTimeOffsetAtIndex(std::int32_t i) const {
  return i >= 0 && i < count() ? runAltitude_->array()[i].runTimeOffset : 0.0;
}
double RunAltitudeByDistance::distanceOffsetAtIndex(std::int32_t i) const {
  return i >= 0 && i < count() ? runAltitude_->array()[i].distance : 0.0;
}

gfx::Point RunAltitudeByDistance::pointAtIndex(std::int32_t i) const {
  if (i < 0 || i >= count()) return {};
  const RunAltitudeEntry& e = runAltitude_->array()[i];
  return gfx::PointMake(e.distance, e.altitude);
}

// Distances from 0 to 5000 and heights from 120 to 180 give a rectangle at (0, 120), 5000 wide and
// 60 high. The width relies on the first and last entries having the smallest and largest
// distance.
gfx::Rect RunAltitudeByDistance::bounds() const {
  std::int32_t n = count();
  if (n <= 0) return {};
  const RunAltitudeEntry* a = runAltitude_->array();
  float minAltitude = static_cast<float>(runAltitude_->minAltitude());
  return gfx::RectMake(a[0].distance, minAltitude, a[n - 1].distance - a[0].distance,
                       static_cast<float>(runAltitude_->maxAltitude()) - minAltitude);
}

bool RunAltitudeByDistance::beginNewSegmentAtIndex(std::int32_t) const { return false; }
bool RunAltitudeByDistance::drawPointAtIndex(std::int32_t) const { return true; }

// The member pointers pick the field searched and the field returned; the getters that call this
// differ in that pair.
double RunAltitudeByDistance::lookup(double x, float RunAltitudeEntry::*key, float RunAltitudeEntry::*value) const {
  const RunAltitudeEntry* a = runAltitude_->array();
  return RunDataPointsLookup(
      count(), x, [a, key](std::int32_t i) { return a[i].*key; }, [a, value](std::int32_t i) { return a[i].*value; });
}

double RunAltitudeByDistance::getAltitudeForRunTime(double r) const {
  return lookup(r, &RunAltitudeEntry::runTimeOffset, &RunAltitudeEntry::altitude);
}
double RunAltitudeByDistance::getAscentForRunTime(double r) const {
  return lookup(r, &RunAltitudeEntry::runTimeOffset, &RunAltitudeEntry::ascent);
}
double RunAltitudeByDistance::getDescentForRunTime(double r) const {
  return lookup(r, &RunAltitudeEntry::runTimeOffset, &RunAltitudeEntry::descent);
}
double RunAltitudeByDistance::getDistanceForRunTime(double r) const {
  return lookup(r, &RunAltitudeEntry::runTimeOffset, &RunAltitudeEntry::distance);
}
double RunAltitudeByDistance::getAltitudeForDistance(double d) const {
  return lookup(d, &RunAltitudeEntry::distance, &RunAltitudeEntry::altitude);
}
double RunAltitudeByDistance::getAscentForDistance(double d) const {
  return lookup(d, &RunAltitudeEntry::distance, &RunAltitudeEntry::ascent);
}
double RunAltitudeByDistance::getDescentForDistance(double d) const {
  return lookup(d, &RunAltitudeEntry::distance, &RunAltitudeEntry::descent);
}
double RunAltitudeByDistance::getAltitudeForTime(double t) const {
  return lookup(t, &RunAltitudeEntry::timeOffset, &RunAltitudeEntry::altitude);
}

// Tells apart rows that share a time, counting from 0. For times 10, 11, 11, 11, 12 and t = 11,
// occurrence 1 gives index 2, a larger one such as 7 stops at index 3, and a negative one gives
// index 1. Without an exact match the ordinary lookup answers.
double RunAltitudeByDistance::getAltitudeForTime_occurrence(double t, std::int32_t occurrence) const {
  const RunAltitudeEntry* a = runAltitude_->array();
  const std::int32_t n = count();
  // Stored times are floats, so the key is narrowed the same way; otherwise a time such as 0.1
  // would not compare equal.
  const float key = static_cast<float>(t);
  // The rows are in time order: the first row at or after the time, and the first after it.
  std::int32_t lo = 0, hi = n;
  while (lo < hi) {
    const std::int32_t mid = lo + (hi - lo) / 2;
    if (a[mid].timeOffset < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  std::int32_t end = lo;
  while (end < n && a[end].timeOffset == key) ++end;
  if (end == lo) return getAltitudeForTime(t);
  return a[std::min(lo + std::max(occurrence, 0), end - 1)].altitude;
}

// Gives 0 up to and including the first entry. If the last entry is at 600 s, its speed still
// holds at 629 s and becomes 0 at 630 s.
double RunAltitudeByDistance::getClimbSpeedForRunTime(double r) const {
  std::int32_t n = count();
  if (n <= 0) return 0.0;
  const RunAltitudeEntry* a = runAltitude_->array();
  if (r <= a[0].runTimeOffset) return 0.0;
  if (r >= a[n - 1].runTimeOffset)
    return r - a[n - 1].runTimeOffset >= kClimbSpeedHoldSeconds ? 0.0 : a[n - 1].climbSpeed;
  return lookup(r, &RunAltitudeEntry::runTimeOffset, &RunAltitudeEntry::climbSpeed);
}

// Tells whether later loads can still change the climb speed at r. The answer is no while a limit
// hides final entries, and from the last final entry on, where a new row may alter the result.
bool RunAltitudeByDistance::climbSpeedIsFinalForRunTime(double r) const {
  const RunAltitude& series = *runAltitude_;
  const std::int32_t last = series.finalCount() - 1;
  if (last < 0 || series.count() < series.finalCount()) return false;
  const RunAltitudeEntry* a = series.array();
  if (r <= a[0].runTimeOffset) return true;
  if (!(r < a[last].runTimeOffset)) return false;
  const RunAltitudeEntry* end = a + last + 1;
  const RunAltitudeEntry* hit = std::lower_bound(
      a, end, r, [](const RunAltitudeEntry& e, double x) { return static_cast<double>(e.runTimeOffset) < x; });
  // Strictly between two final entries the answer is settled. On an exact hit, entries sharing
  // that moving time must agree: speeds of 0.4 and 0.6 at 20 s make it not final. They can differ
  // through stored speeds or through the 0 set after a stop.
  if (hit == end || static_cast<double>(hit->runTimeOffset) != r) return true;
  for (const RunAltitudeEntry* e = hit + 1; e < end && e->runTimeOffset == hit->runTimeOffset; ++e) {
    if (e->climbSpeed != hit->climbSpeed) return false;
  }
  return true;
}

}  // namespace kelvo
