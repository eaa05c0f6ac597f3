/*
 * Turns a run's stored coordinate rows, plus the live location while recording, into entries that
 * are ready to read. A build or refresh passes through Begin (helpers for this load), Load (raw
 * columns), Calculate (values that depend on earlier entries) and End (helpers dropped, run-time
 * limit cleared). Clearing the limit starts the scan that sets how many points are visible and
 * gathers the extremes, and scan marks let later scans resume part-way. Change notifications
 * repeat the work without the Load step, because the raw columns stay valid. The steps share the
 * entry buffer and the helper members, so their order matters.
 */
#include "storage/RunCoords.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

#include "foundation/Applog.h"
#include "foundation/Units.h"
#include "storage/ActivityType.h"
#include "storage/LiveRun.h"
#include "storage/RateMeter.h"
#include "storage/Run.h"
#include "storage/RunRowCounts.h"
#include "storage/RunState.h"
#include "storage/RunStateLog.h"
#include "storage/RunStopDetection.h"
#include "storage/SQLStatement.h"

namespace kelvo {

// Null before classInit and after classRelease, so the static functions below test it before use.
std::unique_ptr<RunCoordsCache> gRunCoordsCache;

// A live series grows in steps this large so that a refresh every 5 s rarely
// reallocates.
static constexpr std::int32_t kLiveHeadroom = 1000;
// Used only to show miles in the log.
static constexpr double kMetersPerMile = 1609.344;

void RunCoords::classInit() { gRunCoordsCache = std::make_unique<RunCoordsCache>(); }
void RunCoords::classRelease() { gRunCoordsCache.reset(); }
void RunCoords::classMemoryWarning() {
  if (gRunCoordsCache) gRunCoordsCache->memoryWarning();
}

std::shared_ptr<RunCoords> RunCoords::coordsWithRunID(std::int32_t runID) {
  return gRunCoordsCache ? gRunCoordsCache->entryWithRunID(runID) : nullptr;
}

void RunCoords::purgeCoordsWithRunID(std::int32_t runID) {
  if (gRunCoordsCache) gRunCoordsCache->removeEntryWithRunID(runID);
}

static const SeriesRowCountSQL kRowCountSQL{RunRowCounts::kCoordinate, "SELECT COUNT(*) FROM coordinate WHERE runID=?"};

std::int32_t RunCoords::recordCount(std::int32_t runID) { return seriesRowCount(kRowCountSQL, runID); }

RunCoords::RunCoords(std::int32_t runID) : RunSeriesEntry(runID, "RunCoords") {}

// The observers registered in _initWithRunID capture a raw pointer to this object, so they have to
// go before it does.
RunCoords::~RunCoords() { ns::NotificationCenter::defaultCenter().removeObserver(this); }

// The row count only sizes the buffer. The load step replaces both counts with the number of rows
// it really read, which is why emptiness is tested again after loading.
std::shared_ptr<RunCoords> RunCoords::_initWithRunID(std::int32_t runID) {
  bool live = isCurrentLiveRunID(runID) && LiveRun::getRunState() == RunStateRunning;
  std::optional<loc::Location> location = live ? LiveRun::getCurrentLocation() : std::nullopt;
  const std::int32_t n = seriesRowCount(kRowCountSQL, runID) + (location ? 1 : 0);
  if (n <= 0) return nullptr;

  auto coords = std::make_shared<RunCoords>(runID);
  if (!coords->reserveEntries(n, live ? kLiveHeadroom : 0)) return nullptr;
  coords->count_ = coords->realCount_ = n;
  {
    // Has to be read before the Begin step, which creates a rate meter only when the run has no
    // stored speeds.
    SQLStatement stmt("SELECT coordinateHasSpeed FROM run WHERE runID=?");
    stmt.bindInt(runID);
    stmt.step();
    coords->coordinateHasSpeed_ = stmt.columnBOOL();
  }
  coords->loadRunCoordsBeginWithStartIndex(0);
  coords->loadRunCoordsLoadRecordsWithStartIndex_appendLocation(0, location);
  coords->loadRunCoordsCalculateWithStartIndex(0);
  coords->loadRunCoordsEnd();
  if (coords->realCount_ <= 0) return nullptr;

  // Observers are added only once the series is known to be usable. They hold a plain pointer,
  // since capturing the shared pointer would let the notification center keep the series alive.
  auto& center = ns::NotificationCenter::defaultCenter();
  RunCoords* self = coords.get();
  center.addObserver(self, "RunActivityChangedNotification",
                     [self](const ns::Notification& n) { self->runActivityChanged(n); });
  center.addObserver(self, "RunStopDetectionChangedNotification",
                     [self](const ns::Notification& n) { self->runStopDetectionChanged(n); });
  center.addObserver(self, "LPStopDetectionChangedNotification",
                     [self](const ns::Notification& n) { self->lpStopDetectionChanged(n); });
  return coords;
}

// Counts the live location as one more row, so the expected size matches what the load step will
// append. The first callback reads rows from s on, the second works out their derived values.
bool RunCoords::update() {
  std::int32_t n = recordCount(runID());
  bool liveRunning = isCurrentLiveRunID(runID()) && LiveRun::getRunState() == RunStateRunning;
  std::optional<loc::Location> location = liveRunning ? LiveRun::getCurrentLocation() : std::nullopt;
  if (location) ++n;
  // The last stored point is worked out again with the rate meter replayed up to it.
  return refresh(
      n, liveRunning, kLiveHeadroom,
      [&](std::int32_t s, bool again) {
        // A repeated read starts over, so the helpers left by the first attempt are dropped before
        // Begin makes new ones.
        if (again) loadRunCoordsEnd();
        loadRunCoordsBeginWithStartIndex(s);
        loadRunCoordsLoadRecordsWithStartIndex_appendLocation(s, location);
      },
      [&](std::int32_t s) {
        loadRunCoordsCalculateWithStartIndex(s);
        loadRunCoordsEnd();
      });
}

// Prepares the helpers for entries from s on. A scan mark at index s survives because it covers
// only entries 0 to s - 1: with s = 50, a mark at 50 stays and one at 51 is cleared.
void RunCoords::loadRunCoordsBeginWithStartIndex(std::int32_t s) {
  // Entries from s on are written again: a scan may go on only from a mark below them.
  for (ScanMark* mark : {&scanMark_, &limitMark_})
    if (mark->index > s) mark->index = 0;
  activityType_ = Run::activityTypeForRun(runID());
  runStateByTime_ = RunStateByTime::initWithRunID(runID());
  stopDetectionEnabled_ = Run::getStopDetection(runID());
  if (stopDetectionEnabled_) stopDetectionByTime_ = StopDetectionByTime::initWithRunID(runID());
  // The meter depends on the steps before s, so they are replayed from the buffer. The step into s
  // itself is left to Calculate: with s = 5 the loop adds the steps into entries 1 to 4.
  if (!coordinateHasSpeed_) {
    double timeThreshold = activityType_ ? activityType_->oldRateTimeThreshold() : 0.0;
    double distanceThreshold = activityType_ ? activityType_->oldRateDistanceThreshold() : 0.0;
    rateMeter_ = std::make_unique<RateMeter>(timeThreshold, distanceThreshold);
    std::int32_t replayEnd = std::min(s, realCount_);
    for (std::int32_t j = 1; j < replayEnd; ++j) addStepToRateMeter(array_[j - 1], array_[j]);
  }
}

// Needs runTimeOffset set on both entries. For example, clock times 10, 10 and 12 while running
// give a zero-time step and then a 2 s step, whereas a clock going from 100 to 160 with run time
// unchanged counts as a stop.
void RunCoords::addStepToRateMeter(const RunCoordsEntry& p, const RunCoordsEntry& e) {
  const double dt = static_cast<double>(e.runTimeOffset) - p.runTimeOffset;
  // A point of the same second: the meter cannot take the step alone, but the distance counts its metres, so
  // they go with the next step that has time. Run time that stands still while the clock goes on (a stop)
  // carries nothing over it.
  if (dt > 0)
    rateMeter_->addStep(dt, e.distanceDelta);
  else if (e.timeOffset == p.timeOffset)
    rateMeter_->addStep(0.0, e.distanceDelta);
  else
    rateMeter_->dropHeld();
}

// Writes raw columns into entries s onward from one of three sources: nothing, the recorder's rows
// in memory, or the database. It then appends the live location if there is one. Derived fields
// are left for Calculate.
void RunCoords::loadRunCoordsLoadRecordsWithStartIndex_appendLocation(std::int32_t s,
                                                                      const std::optional<loc::Location>& location) {
  std::int32_t i = s;
  const auto written = RunRowCounts::coordinatesFrom(runID(), s);
  if (Run::getDontLoadRunDataForRun(runID())) {
    // Nothing stored is read.
  } else if (written) {
    // The rows stored since the last read, as the recorder wrote them.
    if (reserveEntries(s + static_cast<std::int32_t>(written->size()), kLiveHeadroom)) {
      for (const RunRowCounts::CoordinateRow& row : *written) {
        RunCoordsEntry& e = array_[static_cast<std::size_t>(i)];
        e.timeOffset = static_cast<float>(row.timeOffset);
        e.latitude = row.latitude;
        e.longitude = row.longitude;
        e.distanceDelta = static_cast<float>(row.distanceDelta);
        e.rateSpeed = static_cast<float>(row.speed);
        ++i;
      }
    }
  } else {
    std::unique_ptr<SQLStatement> stmt;
    // A full read sorts by time, which the binary searches on timeOffset rely on and which does
    // not depend on gaps in the numbering. A partial read has to select by sequence ID, since s is
    // an entry index.
    if (s == 0) {
      stmt = std::make_unique<SQLStatement>(
          "SELECT timeOffset, latitude, longitude, distanceDelta, speed FROM coordinate WHERE runID=? ORDER BY "
          "timeOffset ASC");
      stmt->bindInt(runID());
    } else {
      stmt = std::make_unique<SQLStatement>(
          "SELECT timeOffset, latitude, longitude, distanceDelta, speed FROM coordinate WHERE runID=? AND "
          "sequenceID >= ? ORDER BY sequenceID ASC");
      stmt->bindInt(runID());
      stmt->bindInt(s);
    }
    while (stmt->step() == SQLITE_ROW) {
      // Room is made before the reference is taken, because growing may move the buffer. If there
      // is no memory the read stops and the rows so far are kept.
      if (!reserveEntries(i + 1, kLiveHeadroom)) break;
      RunCoordsEntry& e = array_[static_cast<std::size_t>(i)];
      e.timeOffset = static_cast<float>(stmt->columnDouble());
      e.latitude = stmt->columnDouble();
      e.longitude = stmt->columnDouble();
      e.distanceDelta = static_cast<float>(stmt->columnDouble());
      e.rateSpeed = static_cast<float>(stmt->columnDouble());
      ++i;
    }
  }
  lastEntryIsCurrent_ = location.has_value();
  if (location && reserveEntries(i + 1, kLiveHeadroom)) {
    RunCoordsEntry& e = array_[static_cast<std::size_t>(i)];
    e.timeOffset = static_cast<float>(LiveRun::getCurrentTimeOffset());
    e.latitude = location->coordinate().latitude;
    e.longitude = location->coordinate().longitude;
    // The live point has no stored delta, so it is measured from the entry before it, or 0 when it
    // is the first.
    e.distanceDelta =
        i > 0 ? static_cast<float>(loc::distanceBetweenCoordinates({array_[static_cast<std::size_t>(i - 1)].latitude,
                                                                    array_[static_cast<std::size_t>(i - 1)].longitude},
                                                                   location->coordinate()))
              : 0.0f;
    double speed = 0.0;
    e.rateSpeed = LiveRun::getRunSpeed(&speed) ? static_cast<float>(speed) : -1.0f;
    ++i;
  } else if (location) {
    // Without room for the live point the last entry is a stored row, and must not be treated as
    // provisional.
    lastEntryIsCurrent_ = false;
  }
  // The rows read decide the count, whatever was counted before.
  count_ = realCount_ = i;
}

// Works out run time, distance, stop flag and speeds in index order, since each entry builds on
// the one before it. Without an activity type the thresholds are 0, so averages start at the first
// point.
void RunCoords::loadRunCoordsCalculateWithStartIndex(std::int32_t s) {
  double rateTimeThreshold = activityType_ ? activityType_->rateTimeThreshold() : 0.0;
  double oldRateTimeThreshold = activityType_ ? activityType_->oldRateTimeThreshold() : 0.0;
  double oldRateDistanceThreshold = activityType_ ? activityType_->oldRateDistanceThreshold() : 0.0;
  // The live location shows where the rider is; the distance is the kept points', as on every screen of the
  // moment (a fix culling drops would otherwise put the map's and graphs' distances ahead of it).
  const auto provisional = [this](std::int32_t i) { return lastEntryIsCurrent_ && i == realCount_ - 1; };
  // Both distance_.before and the loop use this function, so the provisional point is left out
  // under one rule.
  const auto addDistance = [&](std::int32_t i, RunningTotals<1>::Sums& sums) {
    if (!provisional(i)) sums[0] += array_[static_cast<std::size_t>(i)].distanceDelta;
  };
  for (std::int32_t i = std::max(s, 0); i < realCount_; ++i) {
    RunCoordsEntry& e = array_[static_cast<std::size_t>(i)];
    const RunCoordsEntry* p = i > 0 ? &array_[static_cast<std::size_t>(i - 1)] : nullptr;
    RunningTotals<1>::Sums& distance = distance_.before(*this, i, addDistance);

    double t = 0.0;
    // With stop detection, run time is clock time less the detected stops: 600 s with 45 s stopped
    // gives 555. Otherwise it is the time spent in the running state, and with neither helper it
    // stays 0.
    if (stopDetectionEnabled_ && stopDetectionByTime_) {
      double stopped = 0.0;
      stopDetectionByTime_->getStoppedForTime_pStoppedTime(e.timeOffset, &stopped);
      t = e.timeOffset - stopped;
    } else if (runStateByTime_) {
      t = runStateByTime_->timeInState_atTime(RunStateRunning, e.timeOffset);
    }
    if (t < 0) t = 0;
    e.runTimeOffset = static_cast<float>(t);

    // Comes after runTimeOffset is stored, which the step reads, and before getSpeed below, so the
    // rate includes this step.
    if (!coordinateHasSpeed_ && p && rateMeter_) addStepToRateMeter(*p, e);

    if (p) {
      // The flag comes from the run state even when stop detection is on, so a detected stop
      // shortens run time without setting it.
      e.stoppedSinceLast = runStateByTime_ && runStateByTime_->stopBetweenTime_andTime(p->timeOffset, e.timeOffset);
      addDistance(i, distance);
    } else {
      e.stoppedSinceLast = false;
    }
    // The sum stays in double and only the stored copy is rounded to float, so rounding does not
    // build up along the run. A provisional point repeats the distance of the point before it.
    e.distance = static_cast<float>(distance[0]);
    distance_.passed(i);
    e.calories = 0;

    // With stored speeds rateSpeed stays as loaded, and the average waits for enough clock time.
    // Without them the meter supplies the rate, and either enough run time or enough distance
    // allows an average.
    if (coordinateHasSpeed_) {
      e.averageSpeed =
          e.timeOffset >= rateTimeThreshold ? static_cast<float>(ComputeSpeed(e.distance, e.runTimeOffset)) : -1.0f;
    } else {
      double speed = 0.0;
      e.rateSpeed = rateMeter_ && rateMeter_->getSpeed(&speed) ? static_cast<float>(speed) : -1.0f;
      e.averageSpeed = e.runTimeOffset >= oldRateTimeThreshold || e.distance >= oldRateDistanceThreshold
                           ? static_cast<float>(ComputeSpeed(e.distance, e.runTimeOffset))
                           : -1.0f;
    }
  }
}

// Ends a load or recalculation. Clearing the limit also runs the scan, so after this all loaded
// points are visible and a replay limit set earlier is gone.
void RunCoords::loadRunCoordsEnd() {
  activityType_.reset();
  rateMeter_.reset();
  runStateByTime_.reset();
  stopDetectionByTime_.reset();
  setRunTimeOffsetLimit(-1.0);
}

void RunCoords::setRunTimeOffsetLimit(double limit) {
  runTimeOffsetLimit_ = limit;
  runTimeOffsetLimitChanged();
}

// The scan calls this before taking in each point, so the copies lag one point behind. With rates
// 3, 5 and a live 9, the maximum without the current point is 5.
void RunCoords::copyToWithoutCurrent() {
  extremes_.haveMinMaxRateWithoutCurrent = extremes_.haveMinMaxRate;
  extremes_.maxRateSpeedWithoutCurrent = extremes_.maxRateSpeed;
  extremes_.minRatePaceWithoutCurrent = extremes_.minRatePace;
}

// Sets count_ to the entries before the first one past the limit and gathers their extremes.
// Nothing is unloaded, so raising the limit later shows the points again.
void RunCoords::runTimeOffsetLimitChanged() {
  // The scan goes on from the furthest mark it may, from the extremes kept there, instead of over the whole
  // ride again.
  std::int32_t i = 0;
  const bool unlimited = runTimeOffsetLimit_ < 0;
  float seenMax = 0;
  const ScanMark* from = nullptr;
  // A mark past the limit cannot be used, because the scan would miss the entry where it should
  // stop. With marks at entry 300 (run time up to 600) and entry 900 (up to 1800), a limit of 700
  // resumes from 300.
  for (const ScanMark* mark : {&scanMark_, &limitMark_}) {
    if (mark->index > 0 && unchangedBelow(mark->generation, mark->index) && mark->index < realCount_ &&
        (unlimited || mark->maxRunTimeOffset <= runTimeOffsetLimit_) && (!from || mark->index > from->index))
      from = mark;
  }
  if (from) {
    i = from->index;
    seenMax = from->maxRunTimeOffset;
    // Saved first because the next line overwrites extremes_, and the values are still needed
    // where the mark had no rate yet.
    const Extremes before = extremes_;
    extremes_ = from->extremes;
    // Until a point has a rate, a scan from the first point leaves these as the last scan left them.
    if (!extremes_.haveMinMaxRate) {
      extremes_.minRateSpeed = before.minRateSpeed;
      extremes_.maxRateSpeed = before.maxRateSpeed;
      extremes_.minRatePace = before.minRatePace;
      extremes_.maxRatePace = before.maxRatePace;
    }
    if (!extremes_.haveMinMaxAverageRate) {
      extremes_.minAverageRateSpeed = before.minAverageRateSpeed;
      extremes_.maxAverageRateSpeed = before.maxAverageRateSpeed;
      extremes_.minAverageRatePace = before.minAverageRatePace;
      extremes_.maxAverageRatePace = before.maxAverageRatePace;
    }
  } else {
    // Only the flags need clearing: the first valid speed seeds the rate extremes again, and entry
    // 0 seeds the bounding box.
    extremes_.haveMinMaxRate = extremes_.haveMinMaxAverageRate = false;
  }
  // Entries before finalCount() stay as they are until the generation moves on.
  const std::int32_t markAt = finalCount();
  for (; i < realCount_; ++i) {
    const RunCoordsEntry& e = array_[static_cast<std::size_t>(i)];
    // A point exactly at the limit is still visible. The first one past it ends the scan, whatever
    // follows.
    if (runTimeOffsetLimit_ >= 0 && e.runTimeOffset > runTimeOffsetLimit_) break;
    // Saved before entry i is taken in, so the kept extremes cover exactly the entries below the
    // mark's index.
    if (i == markAt) scanMark_ = {i, generation_, seenMax, extremes_};
    seenMax = std::max(seenMax, e.runTimeOffset);
    copyToWithoutCurrent();
    if (i == 0) {
      extremes_.minLatitude = extremes_.maxLatitude = e.latitude;
      extremes_.minLongitude = extremes_.maxLongitude = e.longitude;
    } else {
      if (e.latitude < extremes_.minLatitude) {
        extremes_.minLatitude = e.latitude;
      } else if (e.latitude > extremes_.maxLatitude) {
        extremes_.maxLatitude = e.latitude;
      }
      if (e.longitude < extremes_.minLongitude) {
        extremes_.minLongitude = e.longitude;
      } else if (e.longitude > extremes_.maxLongitude) {
        extremes_.maxLongitude = e.longitude;
      }
    }
    // Negative means no rate, and such points are left out. The first valid one seeds both ends,
    // so a later value can move only one of them and else-if is enough.
    if (e.rateSpeed >= 0) {
      double speed = e.rateSpeed;
      double pace = ComputePaceFromSpeed(speed);
      if (!extremes_.haveMinMaxRate) {
        extremes_.haveMinMaxRate = true;
        extremes_.minRateSpeed = extremes_.maxRateSpeed = speed;
        extremes_.minRatePace = extremes_.maxRatePace = pace;
      } else {
        if (speed < extremes_.minRateSpeed) {
          extremes_.minRateSpeed = speed;
        } else if (speed > extremes_.maxRateSpeed) {
          extremes_.maxRateSpeed = speed;
        }
        if (pace < extremes_.minRatePace) {
          extremes_.minRatePace = pace;
        } else if (pace > extremes_.maxRatePace) {
          extremes_.maxRatePace = pace;
        }
      }
    }
    if (e.averageSpeed >= 0) {
      double speed = e.averageSpeed;
      double pace = ComputePaceFromSpeed(speed);
      if (!extremes_.haveMinMaxAverageRate) {
        extremes_.haveMinMaxAverageRate = true;
        extremes_.minAverageRateSpeed = extremes_.maxAverageRateSpeed = speed;
        extremes_.minAverageRatePace = extremes_.maxAverageRatePace = pace;
      } else {
        if (speed < extremes_.minAverageRateSpeed) {
          extremes_.minAverageRateSpeed = speed;
        } else if (speed > extremes_.maxAverageRateSpeed) {
          extremes_.maxAverageRateSpeed = speed;
        }
        if (pace < extremes_.minAverageRatePace) {
          extremes_.minAverageRatePace = pace;
        } else if (pace > extremes_.maxAverageRatePace) {
          extremes_.maxAverageRatePace = pace;
        }
      }
    }
  }
  // Kept only up to finalCount(), since later entries may be rewritten. If a limit of 600 stops at
  // entry 300, a following limit of 605 tests from entry 300 on.
  if (!unlimited && i > 0 && i <= markAt) limitMark_ = {i, generation_, seenMax, extremes_};
  count_ = i;
  // When the last entry is a stored row there is nothing to leave out, so the copies catch up with
  // the full extremes.
  if (!lastEntryIsCurrent_) copyToWithoutCurrent();
}

// The pointer leads into the series' own buffer, so do not keep it across a refresh.
RunCoordsEntry* RunCoords::lastEntry() { return count_ > 0 ? &array_[static_cast<std::size_t>(count_ - 1)] : nullptr; }

// Needs two visible points when the last is live; with the live point alone there is no stored row
// to return.
RunCoordsEntry* RunCoords::lastEntryWithoutCurrent() {
  if (lastEntryIsCurrent_) return count_ >= 2 ? &array_[static_cast<std::size_t>(count_ - 2)] : nullptr;
  return count_ >= 1 ? &array_[static_cast<std::size_t>(count_ - 1)] : nullptr;
}

// Searches visible points only. With times 0, 5, 5, 9, a t of 5 gives index 1 and a t of 10 gives
// -1.
std::int32_t RunCoords::findIndexAtOrAfterTimeOffset(double t) const {
  const RunCoordsEntry* a = array_.data();
  const RunCoordsEntry* it =
      std::lower_bound(a, a + count_, t, [](const RunCoordsEntry& e, double x) { return e.timeOffset < x; });
  return it == a + count_ ? -1 : static_cast<std::int32_t>(it - a);
}

// The entry just before the lower bound. With times 0, 5, 5, 9, a t of 5 gives 0, and a t of 0
// gives -1.
std::int32_t RunCoords::findIndexBeforeTimeOffset(double t) const {
  const RunCoordsEntry* a = array_.data();
  const RunCoordsEntry* it =
      std::lower_bound(a, a + count_, t, [](const RunCoordsEntry& e, double x) { return e.timeOffset < x; });
  return static_cast<std::int32_t>(it - a) - 1;
}

// Answers true whenever it cannot tell: the run is no older than the window, no point is visible,
// or there is no current location.
bool RunCoords::movedOutsideMetersSquare_withinLastSeconds(double area, double seconds) const {
  if (LiveRun::getCurrentTimeOffset() <= seconds || count_ == 0) return true;
  std::optional<loc::Location> current = LiveRun::getCurrentLocation();
  if (!current) return true;
  const loc::Coordinate2D c = current->coordinate();
  // Half the side of the square: an area of 400 gives a 20 m side, so 10 m each way.
  const double half = std::sqrt(std::max(area, 0.0)) / 2.0;
  const double metersPerDegree = loc::kEarthRadius * M_PI / 180.0;
  // Degrees of longitude shrink with latitude; at 60 degrees one covers half the metres it does at
  // the equator.
  const double lonScale = std::cos(c.latitude * M_PI / 180.0);
  const double lastTime = array_[static_cast<std::size_t>(count_ - 1)].timeOffset;
  // Walks back from the newest point. The distance test comes before the time test, so the first
  // point older than the window is checked too: with a last time of 100 and 30 seconds, that is
  // the first one below 70.
  for (std::int32_t i = count_ - 1; i >= 0; --i) {
    const RunCoordsEntry& e = array_[static_cast<std::size_t>(i)];
    double north = (e.latitude - c.latitude) * metersPerDegree;
    double east = (e.longitude - c.longitude) * metersPerDegree * lonScale;
    if (std::fabs(north) > half || std::fabs(east) > half) return true;
    if (e.timeOffset < lastTime - seconds || i == 0) return false;
  }
  return false;
}

void RunCoords::applog() const {
  kelvo::applog("RunCoord applog", "runID=%d", runID());
  for (std::int32_t i = 0; i < count_; ++i) {
    const RunCoordsEntry& e = array_[static_cast<std::size_t>(i)];
    kelvo::applog("RunCoord applog", "index=%d, tOff=%.1f, rOff=%.1f, dOff=%.1f(%.3f)%s", i, e.timeOffset,
                  e.runTimeOffset, e.distance, e.distance / kMetersPerMile,
                  e.stoppedSinceLast ? ", precededByStop" : "");
  }
}

// Raw columns are reused, so there is no load step. A startIndex equal to realCount_ recalculates
// no entry but still clears the limit and scans again.
void RunCoords::recalculateFromIndex(std::int32_t startIndex) {
  rewriteFrom(startIndex);
  loadRunCoordsBeginWithStartIndex(startIndex);
  loadRunCoordsCalculateWithStartIndex(startIndex);
  loadRunCoordsEnd();
}

// The activity type sets the speed thresholds, which affect every entry, so the whole run is
// worked out again. Notifications for other runs are ignored.
void RunCoords::runActivityChanged(const ns::Notification& notification) {
  if (notification.object.isNumber() && notification.object.intValue() == runID()) recalculateFromIndex(0);
}

void RunCoords::runStopDetectionChanged(const ns::Notification& notification) {
  if (notification.object.isNumber() && notification.object.intValue() == runID()) recalculateFromIndex(0);
}

// Here the notification carries a time within the run, not a run ID, so the live run has to be
// identified separately.
void RunCoords::lpStopDetectionChanged(const ns::Notification& notification) {
  if (!notification.object.isNumber()) return;
  // Every run's coordinates hear of the live ride's stops: the others ask nothing of the database.
  if (LiveRun::getRunState() != RunStateRunning || !isCurrentLiveRunID(runID()) || !Run::getStopDetection(runID()))
    return;
  double actionTime = notification.object.doubleValue();
  // Finds the first loaded point strictly after the action, hidden ones included, since earlier
  // run times are unaffected. With times 10, 20, 30 and an action at 20, work starts at index 2.
  const RunCoordsEntry* a = array_.data();
  const RunCoordsEntry* it = std::upper_bound(a, a + realCount_, actionTime,
                                              [](double x, const RunCoordsEntry& e) { return x < e.timeOffset; });
  recalculateFromIndex(static_cast<std::int32_t>(it - a));
}

}  // namespace kelvo
