// Model: the live values of the current ride. Each getter picks its source by
// the run state and demo mode, so callers never branch on the state: the live
// parts while running, the run row once stopped or done, and in a demo replay
// the stored demo ride at the replay's run time (the run time is read first,
// because reading it moves the demo ride's visible end to the replay position).
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/Exception.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Units.h"
#include "ns/Clock.h"
#include "ns/Process.h"
#include "recording/LPCull.h"
#include "recording/LPManager.h"
#include "recording/LPStopDetection.h"
#include "recording/Model.h"
#include "recording/RunStateMachine.h"
#include "recording/StopWatch.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Calories.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/RunCoordsByTime.h"
#include "storage/RunStopDetection.h"
#include "storage/SQLStatement.h"
#include "ui/Device.h"

namespace kelvo {

namespace {

struct RunRow {
  double runTime = 0, stoppedTime = 0, distance = 0, ascent = 0, descent = 0, calories = 0;
};

bool readRunRow(std::int32_t runID, RunRow* row) {
  if (runID < 1) return false;
  return Run::
      getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
          runID, nullptr, nullptr, nullptr, nullptr, &row->runTime, &row->stoppedTime, &row->distance, &row->ascent,
          &row->descent, &row->calories, nullptr, nullptr);
}

double readRunColumn(const char* sql, std::int32_t runID) {
  if (runID < 1) return 0;
  SQLStatement stmt(sql);
  stmt.bindInt(runID);
  return stmt.step() == SQLITE_ROW ? stmt.columnDouble() : 0.0;
}

// Running or stopped with demo mode on: the values come from the stored demo ride.
bool inDemoReplay(std::int32_t state) {
  return (state == RunStateRunning || state == RunStateStopped) && Model::inDemoMode();
}

// A demo's GPS status: a random 3, 4 or 5 drawn for each 5 s of the clock, the run screen's period, from the
// process's seed. Drawn afresh at every read, the status shown at a moment depended on how many times the screen
// had read it by then, and so on when a launch's background work came back.
std::int32_t demoGPSStatusAt(const ns::Date& now) {
  const auto period =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(std::floor(now.timeIntervalSince1970() / 5)));
  static const std::uint64_t seed = ns::Process::randomSeed();
  std::uint64_t x = (seed << 32) ^ period;
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  const double r = static_cast<double>(x & 0x7fffffffu) / 2147483647.0;
  return static_cast<std::int32_t>(std::lround(2 * r + 3));
}

// The run time of a demo replay; not above 0 before the replay has begun.
double demoRunTime() {
  double runTime = 0;
  Model::getRunTime(&runTime);
  return runTime;
}

// The source of a running total by state: in a demo replay the stored demo
// ride at the replay's run time (0 before the replay has begun), while running
// the live series, once stopped or done the run row. Each returns a double.
template <class AtRunTime, class Live, class Stored>
double runTotal(AtRunTime atRunTime, Live live, Stored stored) {
  if (!Model::shared()) return 0;
  std::int32_t state = Model::getRunState();
  std::int32_t runID = Model::getCurrentRunID();
  if (inDemoReplay(state)) {
    double runTime = demoRunTime();
    if (runTime <= 0) return 0;
    return atRunTime(runID, runTime);
  }
  if (state == RunStateRunning) return live(runID);
  if (state == RunStateStopped || state == RunStateDone) return stored(runID);
  return 0;
}

// Whether the ride has lasted its type's rate time threshold, by the clock or
// by run time: rates over a shorter stretch say little.
bool pastRateTimeThreshold(const std::shared_ptr<ActivityType>& type, double runTime) {
  if (!type) return true;
  double threshold = type->rateTimeThreshold();
  return !(threshold > Model::getCurrentTimeOffset() && threshold > runTime);
}

}  // namespace

// ---------------------------------------------------------------- the chain's meters

bool Model::getSpeedoSpeed(double* p) { return shared() && shared()->lpManager_->getSpeedoSpeed(p); }

bool Model::getClimbSpeedoClimbSpeed(double* p) {
  return shared() && shared()->lpManager_->getClimbSpeedoClimbSpeed(p);
}

bool Model::getClimbSpeedoGradePercent(double* p) {
  return shared() && shared()->lpManager_->getClimbSpeedoGradePercent(p);
}

// ---------------------------------------------------------------- totals

bool Model::getRunTime(double* p) {
  if (liveTestDouble()) {
    if (!liveTestDouble()->runTime) return false;
    if (p) *p = *liveTestDouble()->runTime;
    return true;
  }
  Model* m = shared();
  if (!m) return false;
  std::int32_t state = getRunState();
  if (state == RunStateRunning || inDemoReplay(state)) {
    // Read even when nobody wants the value: in a replay the reading moves it on.
    double runTime = m->stopWatch_->runTime();
    if (p) *p = runTime;
    return true;
  }
  if (state == RunStateStopped || state == RunStateDone) {
    RunRow row;
    if (!readRunRow(getCurrentRunID(), &row)) return false;
    if (p) *p = row.runTime;
    return true;
  }
  return false;
}

double Model::getStoppedTime() {
  Model* m = shared();
  if (!m) return 0;
  std::int32_t state = getRunState();
  if (state == RunStateRunning || inDemoReplay(state)) return m->stopWatch_->stoppedTime();
  RunRow row;
  if ((state == RunStateStopped || state == RunStateDone) && readRunRow(getCurrentRunID(), &row))
    return row.stoppedTime;
  return 0;
}

double Model::getRunDistance() {
  if (liveTestDouble() && liveTestDouble()->runDistance) return *liveTestDouble()->runDistance;
  freshLiveSeries();
  return runTotal(
      [](std::int32_t runID, double runTime) {
        auto byTime = RunCoordsByTime::initWithRunID(runID);
        return byTime ? byTime->getDistanceForRunTime(runTime) : 0;
      },
      [](std::int32_t runID) {
        auto coords = RunCoords::coordsWithRunID(runID);
        RunCoordsEntry* last = coords ? coords->lastEntryWithoutCurrent() : nullptr;
        return last ? static_cast<double>(last->distance) : 0;
      },
      [](std::int32_t runID) {
        RunRow row;
        return readRunRow(runID, &row) ? row.distance : 0;
      });
}

namespace {

// A fix this close to the place the ride reached is the rider still there: culling drops it as adding nothing.
constexpr double kSamePlace = 1.0;
// Longer than a rider in motion stays within a metre of one place.
constexpr double kStandSeconds = 2.0;

// Whether the stop log has the ride stopped at a time offset or from then on. Stop detection's verdicts are
// logged whether or not they count, so a stand shows there either way.
bool stoppedAtOrSince(std::int32_t runID, double timeOffset) {
  auto log = StopDetectionByTime::initWithRunID(runID);
  return log && (log->getStoppedForTime_pStoppedTime(timeOffset, nullptr) ||
                 log->stopBetweenTime_andTime(timeOffset, std::numeric_limits<double>::infinity()));
}

// Whether `fix` shows a rider who got to `place` at `arrived` still there.
bool standingAt(const loc::Coordinate2D& place, ns::Date arrived, const loc::Location& fix) {
  return fix.timestamp().timeIntervalSinceDate(arrived) > kStandSeconds &&
         loc::distanceBetweenCoordinates(fix.coordinate(), place) < kSamePlace;
}

// A gap of fixes longer than the shortest stop the activity counts could hide one: the rider may have stood
// unseen, and culling can join the fixes on either side as if the way between them took the whole gap.
double unseenLimit(const LPCull& cull) {
  const std::shared_ptr<ActivityType> type = cull.activity() ? cull.activity()->activityType() : nullptr;
  return std::max(type ? type->stoppedTimeThreshold() : 0.0, kStandSeconds);
}

// Where a rider stands, or has stood since the last kept point (seen standing, or unseen for a gap of fixes
// that could hide a stand): the newest place culling holds past that point (its distance along the held
// fixes), at the run time the rider was last seen there. Left as they are when the rider has done neither.
// `stoppedSinceKept` answers whether the stop log has the ride stopped at the kept point or since.
template <class StoppedSinceKept>
void placeStoodAt(const LPManager& lp, loc::Coordinate2D keptPlace, double keptDistance, double keptTimeOffset,
                  StoppedSinceKept stoppedSinceKept, double runTime, const std::optional<ns::Date>& lastSeenStanding,
                  const std::optional<ns::Date>& seenAgainAfterGap, double* distance, double* reached) {
  const LPCull& cull = lp.cull();
  const std::optional<ns::Date> start = cull.runStartTime();
  if (!start) return;
  loc::Coordinate2D place = keptPlace;
  double placeDistance = keptDistance;
  ns::Date placeTime = start->dateByAddingTimeInterval(keptTimeOffset);
  const auto& held = cull.coordQueue();
  for (std::int32_t i = held.count() - 1; i >= 0; --i) {
    const LPCullCoordinate& c = held.at(i);
    placeDistance += loc::distanceBetweenCoordinates(place, c.clLocation.coordinate());
    place = c.clLocation.coordinate();
    placeTime = c.timestamp;
  }
  ns::Date seen = placeTime;
  const std::optional<loc::Location> fix = Model::getCurrentLocation();
  if (fix && fix->timestamp() > seen && loc::distanceBetweenCoordinates(fix->coordinate(), place) < kSamePlace)
    seen = fix->timestamp();
  // Moving on from a stand, culling holds the fixes past it for up to two legs of the activity's length: a
  // point kept before the rider was last seen standing is no point past the stand.
  const ns::Date keptAt = start->dateByAddingTimeInterval(keptTimeOffset);
  const bool stoodSinceKept =
      (lastSeenStanding && *lastSeenStanding > keptAt) || (seenAgainAfterGap && *seenAgainAfterGap > keptAt);
  if (!stoodSinceKept && !(seen.timeIntervalSinceDate(placeTime) > kStandSeconds) && !stoppedSinceKept()) return;
  // Run time runs with the clock, but not in a stop that counts.
  const double since = gStopDetectionEnabled && lp.stopDetected() ? 0.0 : ns::Clock::now().timeIntervalSinceDate(seen);
  *distance = placeDistance;
  *reached = std::clamp(runTime - std::max(since, 0.0), *reached, runTime);
}

}  // namespace

void Model::noteStand(const loc::Location& fix) {
  const LPCull& cull = lpManager_->cull();
  if (cull.runID() <= 0 || !cull.running() || !(fix.horizontalAccuracy() > 0)) return;
  const auto& held = cull.coordQueue();
  const LPCullCoordinate* place = held.count() > 0 ? &held.at(0) : cull.lastOutputCoord().get();
  if (place && standingAt(place->clLocation.coordinate(), place->timestamp, fix)) lastSeenStanding_ = fix.timestamp();
  if (lastFixAt_ && fix.timestamp().timeIntervalSinceDate(*lastFixAt_) > unseenLimit(cull))
    seenAgainAfterGap_ = fix.timestamp();
  if (!lastFixAt_ || fix.timestamp() > *lastFixAt_) lastFixAt_ = fix.timestamp();
}

const Model::KeptPoint& Model::keptPoint(std::int32_t runID) {
  KeptPoint& k = keptPoint_;
  const std::int32_t coordinates = lpManager_->cull().coordSequenceID();
  const std::int32_t stopRows = lpManager_->stopDetection().stoppedSequenceID();
  if (k.runID == runID && k.coordinates == coordinates && k.stopRows == stopRows) return k;
  k = KeptPoint{};
  auto coords = RunCoords::coordsWithRunID(runID);
  if (coords && !coords->readsAsLastRefresh()) coords->update();
  if (const RunCoordsEntry* kept = coords ? coords->lastEntryWithoutCurrent() : nullptr) {
    k.have = true;
    k.latitude = kept->latitude;
    k.longitude = kept->longitude;
    k.timeOffset = kept->timeOffset;
    k.runTimeOffset = kept->runTimeOffset;
    k.distance = kept->distance;
    k.stoppedSince = stoppedAtOrSince(runID, kept->timeOffset);
  }
  // Set last: a read the database refused leaves it to be read again.
  k.runID = runID;
  k.coordinates = coordinates;
  k.stopRows = stopRows;
  return k;
}

bool Model::reachedNow(double runTime, double* distance, double* reached) {
  const KeptPoint& kept = keptPoint(getCurrentRunID());
  if (!kept.have) return false;
  *distance = kept.distance;
  if (kept.runTimeOffset < runTime) *reached = kept.runTimeOffset;
  placeStoodAt(
      *lpManager_, {kept.latitude, kept.longitude}, kept.distance, kept.timeOffset,
      [&kept] { return kept.stoppedSince; }, runTime, lastSeenStanding_, seenAgainAfterGap_, distance, reached);
  return true;
}

namespace {

// Handed over from the newest place to a point kept past a stand, which lags it, the race holds where it was
// until the kept points pass it, as it holds between kept points in motion, rather than step back. A stop
// found since takes its time off the run time, and the place then with it.
bool holdsBack(const std::optional<std::pair<double, double>>& held, double reached, double runTime) {
  return held && held->second > reached && held->second <= runTime;
}

// The live series as the rows and the fix of now leave them: a cached series is renewed only every few seconds,
// so what a read shows would otherwise depend on when it was last read.
template <class Series>
void bringUpToDate(const std::shared_ptr<Series>& series) {
  if (series && !series->readsAsLastRefresh()) series->update();
}

}  // namespace

void Model::freshLiveSeries() {
  if (liveTestDouble() || getRunState() != RunStateRunning || inDemoMode()) return;
  const std::int32_t runID = getCurrentRunID();
  bringUpToDate(RunCoords::coordsWithRunID(runID));
  bringUpToDate(RunAltitude::altitudeWithRunID(runID));
}

void Model::holdRacedPoint() {
  if (liveTestDouble() || getRunState() != RunStateRunning || inDemoMode()) return;
  double runTime = 0;
  if (!getRunTime(&runTime)) return;
  double distance = 0, reached = runTime;
  try {
    if (!reachedNow(runTime, &distance, &reached)) return;
  } catch (const kelvo::Exception& e) {
    // Put off by another process's lock, like a refresh: the next fix takes the point.
    if (e.name() != "SQLStatement busy") throw;
    return;
  }
  if (!holdsBack(racedPoint_, reached, runTime)) racedPoint_.emplace(distance, reached);
}

bool Model::getRunReached(double* pDistance, double* pRunTime) {
  double runTime = 0;
  if (!getRunTime(&runTime)) return false;
  double distance = getRunDistance(), reached = runTime;
  Model* m = shared();
  if (!liveTestDouble() && m && getRunState() == RunStateRunning && !inDemoMode() &&
      m->reachedNow(runTime, &distance, &reached) && holdsBack(m->racedPoint_, reached, runTime)) {
    // The point held as the fixes came: a value is the same however often it is read.
    distance = m->racedPoint_->first;
    reached = m->racedPoint_->second;
  }
  if (pDistance) *pDistance = distance;
  if (pRunTime) *pRunTime = reached;
  return true;
}

double Model::getRunAscent() {
  freshLiveSeries();
  return runTotal(
      [](std::int32_t runID, double runTime) {
        auto view = RunAltitudeByDistance::initWithRunID(runID);
        return view ? view->getAscentForRunTime(runTime) : 0;
      },
      [](std::int32_t runID) {
        auto altitude = RunAltitude::altitudeWithRunID(runID);
        RunAltitudeEntry* last = altitude ? altitude->lastEntryWithoutCurrent() : nullptr;
        return last ? static_cast<double>(last->ascent) : 0;
      },
      [](std::int32_t runID) {
        RunRow row;
        return readRunRow(runID, &row) ? row.ascent : 0;
      });
}

double Model::getRunDescent() {
  freshLiveSeries();
  return runTotal(
      [](std::int32_t runID, double runTime) {
        auto view = RunAltitudeByDistance::initWithRunID(runID);
        return view ? view->getDescentForRunTime(runTime) : 0;
      },
      [](std::int32_t runID) {
        auto altitude = RunAltitude::altitudeWithRunID(runID);
        RunAltitudeEntry* last = altitude ? altitude->lastEntryWithoutCurrent() : nullptr;
        return last ? static_cast<double>(last->descent) : 0;
      },
      [](std::int32_t runID) { return runID > 0 ? Run::getDescentForRun_recomputeAndUpdate(runID, true) : 0; });
}

double Model::getRunCalories() {
  if (!shared()) return 0;
  std::int32_t state = getRunState();
  std::int32_t runID = getCurrentRunID();
  if (inDemoReplay(state)) {
    double averageSpeed = 0;
    double runTime = demoRunTime();
    if (!getRunAverageSpeed(&averageSpeed) || runTime <= 0) return 0;
    double climbSpeed = ComputeSpeed(getRunAscent(), runTime);
    return Calories::caloriesPerSecondForSpeed_weight_activityTypeID_climbSpeed(
               averageSpeed, gWeight, Run::activityTypeIDForRun(runID), climbSpeed) *
           runTime;
  }
  if (state == RunStateRunning) {
    double calories = 0;
    Run::calculateCaloriesForRun_flat_pCalories(runID, false, &calories);
    return calories;
  }
  RunRow row;
  if ((state == RunStateStopped || state == RunStateDone) && readRunRow(runID, &row)) return row.calories;
  return 0;
}

bool Model::getRunElevation(double* p) {
  std::int32_t state = getRunState();
  if (inDemoReplay(state)) {
    double runTime = demoRunTime();
    auto view = RunAltitudeByDistance::initWithRunID(getCurrentRunID());
    if (!view) return getElevation(p);
    if (runTime <= 0) return false;
    if (p) *p = view->getAltitudeForRunTime(runTime);
    return true;
  }
  if (state == RunStateDone) return Run::getLastElevation_forRun(p, getCurrentRunID());
  return getElevation(p);
}

double Model::getRunBatteryUsage() {
  Model* m = shared();
  if (!m) return 0;
  std::int32_t state = getRunState();
  if (inDemoReplay(state)) return 0;
  if (state == RunStateRunning) {
    double used = m->baseBatteryLevel_ - m->batteryLevel();
    return m->batteryUsage_ + (used > 0 ? used : 0);
  }
  if (state == RunStateStopped || state == RunStateDone)
    return readRunColumn("SELECT batteryUsage FROM run WHERE runID=?", getCurrentRunID());
  return 0;
}

std::int32_t Model::getGPSStatus() {
  Model* m = shared();
  if (inDemoReplay(getRunState())) return demoGPSStatusAt(ns::Clock::now());
  return m ? m->lpManager_->gpsStatus() : 0;
}

// A demo's status is the clock's, whether or not a screen has read it yet: which screens read it, and when,
// depends on the settings.
std::int32_t Model::shownGPSStatus() { return shared() ? getGPSStatus() : 0; }

// ---------------------------------------------------------------- rates

bool Model::getRunClimbSpeed(double* p) {
  if (getRunState() != RunStateRunning) return false;
  freshLiveSeries();
  double runTime = 0;
  if (!getRunTime(&runTime) || runTime <= 0) return false;
  auto view = RunAltitudeByDistance::initWithRunID(getCurrentRunID());
  if (!view) return false;
  if (p) *p = view->getClimbSpeedForRunTime(runTime);
  return true;
}

bool Model::getRunGradePercent(double* p) {
  std::int32_t state = getRunState();
  if (state != RunStateRunning && state != RunStateStopped) return false;
  return getClimbSpeedoGradePercent(p);
}

namespace {

// The fastest speed / lowest pace of the ride so far, from its coordinates
// while it is live, else from its row (recomputed when missing).
bool maxSpeedMinPace(double* pMaxSpeed, double* pMinPace) {
  std::int32_t state = Model::getRunState();
  std::int32_t runID = Model::getCurrentRunID();
  if (state == RunStateRunning || state == RunStateStopped) {
    if (Model::inDemoMode()) demoRunTime();
    auto coords = RunCoords::coordsWithRunID(runID);
    if (!coords || !coords->haveMinMaxRateWithoutCurrent()) return false;
    if (pMaxSpeed) *pMaxSpeed = coords->maxRateSpeedWithoutCurrent();
    if (pMinPace) *pMinPace = coords->minRatePaceWithoutCurrent();
    return true;
  }
  if (state == RunStateDone && runID > 0) {
    double maxSpeed = 0, minPace = kNoPace;
    Run::getMaxSpeed_minPace_forRun_recomputeAndUpdate(&maxSpeed, &minPace, runID, true);
    if (pMaxSpeed) *pMaxSpeed = maxSpeed;
    if (pMinPace) *pMinPace = minPace;
    return true;
  }
  return false;
}

}  // namespace

bool Model::getRunMaxSpeed(double* p) {
  freshLiveSeries();
  return maxSpeedMinPace(p, nullptr);
}

bool Model::getRunMinPace(double* p) {
  freshLiveSeries();
  return maxSpeedMinPace(nullptr, p);
}

bool Model::getRunBadGPSTime(double* p) {
  if (!gBadGPSTimeEnabled || inDemoMode()) {
    if (p) *p = 0;
    return false;
  }
  Model* m = shared();
  double b = 0;
  std::int32_t state = getRunState();
  if (state == RunStateRunning) {
    b = m ? m->lpManager_->badGPSTime() : 0;
  } else if (state == RunStateStopped || state == RunStateDone) {
    b = readRunColumn("SELECT badGPSTime FROM run WHERE runID=?", getCurrentRunID());
  }
  bool tooMuch = false;
  if (gBadGPSTimeTimeLimit > 0 && b > gBadGPSTimeTimeLimit) {
    tooMuch = true;
  } else if (gBadGPSTimePercentTime > 0 && b > 30) {
    double runTime = 0;
    getRunTime(&runTime);
    tooMuch = runTime <= 0 || b / runTime * 100.0 > gBadGPSTimePercentTime;
  }
  if (p) *p = b;
  return tooMuch;
}

// The twins differ only in what they ask the meters and the stored views and
// in what a stop reads as.
bool Model::currentRate(double* p, bool pace) {
  Model* m = shared();
  if (!m) return false;
  const double stopped = pace ? kNoPace : 0.0;
  std::int32_t state = getRunState();
  std::int32_t runID = getCurrentRunID();
  if (inDemoReplay(state)) {
    double runTime = demoRunTime();
    if (runTime <= 0) return false;
    if (state == RunStateRunning && m->stopWatch_->demoStopDetected()) {
      if (p) *p = stopped;
      return true;
    }
    auto byTime = RunCoordsByTime::initWithRunID(runID);
    if (!byTime) return false;
    return pace ? byTime->getPaceForRunTime_pPace(runTime, p) : byTime->getSpeedForRunTime_pSpeed(runTime, p);
  }
  if (state == RunStateReady || runID < 1) return false;
  if (state == RunStateRunning) {
    m->lastStopDetected_ = m->lpManager_->stopDetected();
    if (!m->lastStopDetected_) return pace ? m->lpManager_->getSpeedoPace(p) : m->lpManager_->getSpeedoSpeed(p);
    if (p) *p = stopped;
    return true;
  }
  if (state == RunStateStopped && m->lastStopDetected_) {
    if (p) *p = stopped;
    return true;
  }
  return pace ? Run::getLastRunPace_forRun(p, runID) : Run::getLastRunSpeed_forRun(p, runID);
}

bool Model::getRunSpeed(double* p) {
  if (liveTestDouble()) {
    if (!liveTestDouble()->runSpeed) return false;
    if (p) *p = *liveTestDouble()->runSpeed;
    return true;
  }
  return currentRate(p, false);
}

bool Model::getRunPace(double* p) { return currentRate(p, true); }

namespace {

bool averageRate(double* p, bool pace) {
  double runTime = 0;
  if (!Model::getRunTime(&runTime) || runTime <= 0) return false;
  if (!pastRateTimeThreshold(Run::activityTypeForRun(Model::getCurrentRunID()), runTime)) return false;
  double distance = 0, reached = 0;
  Model::getRunReached(&distance, &reached);
  if (p) *p = pace ? ComputePace(distance, reached) : ComputeSpeed(distance, reached);
  return true;
}

bool splitRate(double* p, bool pace) {
  auto activity = Model::getRunActivity();
  std::int32_t measure = activity ? activity->distanceMeasure() : gAppDistanceMeasure;
  const double unit = 1.0 / DistanceMajor(measure, 1.0);
  // While recording, the distance lags the clock by the fixes culling still holds; the unit ends where the
  // ride had got to, at the run time it was there, not now, or the split would come out slow by that lag.
  double distance = Model::getRunDistance(), t1 = 0;
  const bool timed = Model::getRunReached(&distance, &t1);
  if (distance <= unit) return averageRate(p, pace);
  double runTime = 0;
  if (!timed || !Model::getRunTime(&runTime) || runTime <= 0) return false;
  if (!pastRateTimeThreshold(activity ? activity->activityType() : nullptr, runTime)) return false;
  auto byTime = RunCoordsByTime::initWithRunID(Model::getCurrentRunID());
  if (!byTime) return false;
  const double t0 = byTime->getRunTimeForDistance(distance - unit);
  if (p) *p = pace ? ComputePace(unit, t1 - t0) : ComputeSpeed(unit, t1 - t0);
  return true;
}

}  // namespace

bool Model::getRunAverageSpeed(double* p) { return averageRate(p, false); }
bool Model::getRunAveragePace(double* p) { return averageRate(p, true); }
bool Model::getRunSplitSpeed(double* p) { return splitRate(p, false); }
bool Model::getRunSplitPace(double* p) { return splitRate(p, true); }

// ---------------------------------------------------------------- what is left of the route

bool Model::getRunRemainingDistance(double* p) {
  const std::int32_t routeID = getRunRouteID();
  double total = 0;
  if (routeID < 1) {
    if (!(gNewRouteOfficialDistance > 0)) return false;
    total = gNewRouteOfficialDistance;
  } else {
    auto route = Route::routeWithRouteID(routeID);
    if (route && route->officialDistance() > 0) {
      total = route->officialDistance();
    } else {
      RunRow row;
      if (!readRunRow(Route::getOfficialRunIDForRouteID(routeID), &row)) return false;
      total = row.distance;
    }
  }
  double remaining = total - getRunDistance();
  if (p) *p = remaining > 0 ? remaining : 0;
  return true;
}

bool Model::getRunRemainingTime_runTime(double* p, double runTime) {
  if (!(runTime > 0)) runTime = 0;
  const std::int32_t routeID = getRunRouteID();
  double remaining = 0;
  auto route = routeID < 1 ? nullptr : Route::routeWithRouteID(routeID);
  if (routeID < 1) {
    if (!(gNewRouteOfficialRunTime > 0)) return false;
    remaining = gNewRouteOfficialRunTime - runTime;
  } else if (route && route->officialRunTime() > 0) {
    remaining = route->officialRunTime() - runTime;
  } else {
    double distance = 0, averageSpeed = 0;
    if (!getRunRemainingDistance(&distance) || !getRunAverageSpeed(&averageSpeed) || !(averageSpeed > 0)) return false;
    remaining = distance / averageSpeed;
  }
  if (p) *p = remaining > 0 ? remaining : 0;
  return true;
}

// ---------------------------------------------------------------- distance totals

namespace {

double readOdometerWith(std::unique_ptr<SQLStatement>* kept, const char* sql, const std::int32_t* bind) {
  // Without a model (before the launch made it) a statement is made for the call.
  std::unique_ptr<SQLStatement> once;
  std::unique_ptr<SQLStatement>& stmt = kept ? *kept : once;
  if (!stmt) stmt = std::make_unique<SQLStatement>(sql);
  if (bind) stmt->bindInt(*bind);
  double sum = stmt->step() == SQLITE_ROW ? stmt->columnDouble() : 0.0;
  stmt->reset();
  return sum;
}

}  // namespace

double Model::readOdometer() {
  Model* m = shared();
  return readOdometerWith(m ? &m->readOdometerStmt_ : nullptr,
                          "SELECT SUM(distance) FROM run WHERE competitorID=0 AND pathOnly=0", nullptr);
}

double Model::readOdometerWithRouteID(std::int32_t routeID) {
  Model* m = shared();
  return readOdometerWith(m ? &m->readOdometerWithRouteIDStmt_ : nullptr,
                          "SELECT SUM(distance) FROM run WHERE competitorID=0 AND pathOnly=0 AND routeID=?", &routeID);
}

double Model::readOdometerWithActivityID(std::int32_t activityID) {
  Model* m = shared();
  return readOdometerWith(m ? &m->readOdometerWithActivityIDStmt_ : nullptr,
                          "SELECT SUM(distance) FROM run WHERE competitorID=0 AND pathOnly=0 AND activityID=?",
                          &activityID);
}

double Model::readOdometerWithActivityTypeID(std::int32_t activityTypeID) {
  Model* m = shared();
  return readOdometerWith(m ? &m->readOdometerWithActivityTypeIDStmt_ : nullptr,
                          "SELECT SUM(distance) FROM run LEFT JOIN activity ON run.activityID=activity.activityID "
                          "WHERE competitorID=0 AND pathOnly=0 AND type=?",
                          &activityTypeID);
}

// ---------------------------------------------------------------- notes

void Model::setRunNotes(const std::string& notes) {
  std::int32_t state = getRunState();
  if (state != RunStateReady) Run::setNotes_forRun(notes, getCurrentRunID());
  if (state != RunStateDone) setKelvoNotes(notes);
}

std::string Model::getRunNotes() {
  if (getRunState() == RunStateReady) return getKelvoNotes();
  return Run::getNotesForRun(getCurrentRunID());
}

}  // namespace kelvo
