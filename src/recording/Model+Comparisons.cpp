// Model: racing against earlier rides. A ride is compared with the best,
// median and worst of its route's own rides and with competitors' rides of the
// route. For the live ride the other ride is read at the live ride's present
// point (the time it needed for the distance reached so far, the distance it
// had covered when the live ride was there); for a stored ride, and while a
// Done is under way, from the other ride's totals.

#include <map>

#include "foundation/Units.h"
#include "recording/Model.h"
#include "storage/Activity.h"
#include "storage/LiveRun.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/RunCoords.h"
#include "storage/RunCoordsByTime.h"
#include "storage/SQLStatement.h"
#include "storage/SpecialRuns.h"

namespace kelvo {

namespace {

// The tracks of the stored rides the live ride is compared with, held for the ride: the series cache keeps
// twenty, and a route with more rivals would read each of them again at every live update. What is held
// goes when another ride is live or a run row other than the live ride's is written (a ride stored, deleted,
// edited or renumbered), and when no ride is live.
std::shared_ptr<RunCoords> raceCoords(std::int32_t other) {
  static struct {
    std::int32_t rideID = -1;
    std::uint64_t generation = 0;
    std::map<std::int32_t, std::shared_ptr<RunCoords>> coords;
  } held;
  const std::int32_t ride = LiveRun::getCurrentLiveRunID();
  if (ride <= 0 || other == ride) {
    held.coords.clear();
    held.rideID = -1;
    return RunCoords::coordsWithRunID(other);
  }
  SQLStatement::setRunRowApart(ride);
  if (held.rideID != ride || held.generation != SQLStatement::runTableGenerationApart()) {
    held.coords.clear();
    held.rideID = ride;
    held.generation = SQLStatement::runTableGenerationApart();
  }
  auto& coords = held.coords[other];
  if (!coords) coords = RunCoords::coordsWithRunID(other);
  return coords;
}

template <class View>
std::shared_ptr<View> raceView(std::int32_t other) {
  auto coords = raceCoords(other);
  return coords ? std::make_shared<View>(other, std::move(coords)) : nullptr;
}

bool readTotals(std::int32_t runID, double* runTime, double* distance) {
  if (runID < 1) return false;
  return Run::
      getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
          runID, nullptr, nullptr, nullptr, nullptr, runTime, nullptr, distance, nullptr, nullptr, nullptr, nullptr,
          nullptr);
}

// Whether `other` has times to race: a path (path only, or of competitor -1) has none.
bool timed(std::int32_t other) {
  // Kept with the run row's other flags: the race asks at every refresh, while the ride's saves may wait.
  return !Run::getPathOnlyForRun(other) && Run::getCompetitorIDForRun(other) != -1;
}

// Whether `other` is to be read at the live ride's present point rather than
// from its totals.
bool atLivePoint(std::int32_t run) { return !Model::doneInvoked() && run == Model::getCurrentRunID(); }

// The point the current ride is raced from: a distance it has reached and the run time it was there
// (Model::getRunReached). Stopped as well as riding: fixes dropped before a stop leave its distance where the
// last kept point put it, and a race pairs that distance with that moment, never with the stop's.
bool racePoint(double* distance, double* reached) {
  if (!Model::getRunReached(distance, reached)) return false;
  if (Model::getRunState() == RunStateStopped && !Model::inDemoMode()) {
    auto coords = RunCoords::coordsWithRunID(Model::getCurrentRunID());
    const RunCoordsEntry* last = coords ? coords->lastEntryWithoutCurrent() : nullptr;
    if (last && last->runTimeOffset < *reached) *reached = last->runTimeOffset;
  }
  return true;
}

// The distance the current ride is raced at; the live distance when it has no run time.
double raceDistance() {
  double distance = Model::getRunDistance(), reached = 0;
  racePoint(&distance, &reached);
  return distance;
}

// The run time `other` needed for the distance the current ride has reached, plus the run time since the
// current ride was there (its distance lags the clock while recording, and stands still with a rider who
// does), or `other`'s total when the shown ride is not the current one. So `other` minus the current run
// time is the gap.
bool otherRunTime(double* p, std::int32_t run, std::int32_t other) {
  if (other < 1 || !timed(other)) return false;
  if (!atLivePoint(run)) return readTotals(other, p, nullptr);
  auto byTime = raceView<RunCoordsByTime>(other);
  if (!byTime) return false;
  double runTime = 0, distance = Model::getRunDistance(), reached = 0;
  if (!Model::getRunTime(&runTime) || !racePoint(&distance, &reached)) runTime = reached = 0;
  const double needed = byTime->getRunTimeForDistance(distance);
  if (p) *p = needed + (runTime - reached);
  return true;
}

// The distance `other` had covered at the run time the current ride was at the distance it has reached, less
// what that is past the live distance, or `other`'s total when the shown ride is not the current one. So the
// live distance minus `other` is the gap.
bool otherDistance(double* p, std::int32_t run, std::int32_t other) {
  if (other < 1 || !timed(other)) return false;
  if (!atLivePoint(run)) return readTotals(other, nullptr, p);
  double distance = 0, reached = 0;
  if (!racePoint(&distance, &reached)) return false;
  auto byTime = raceView<RunCoordsByTime>(other);
  if (!byTime) return false;
  if (p) *p = byTime->getDistanceForRunTime(reached) - (distance - Model::getRunDistance());
  return true;
}

}  // namespace

std::int32_t Model::getSpecialRunForRun_kind(std::int32_t run, std::int32_t kind) {
  if (run < 1) return -1;
  const std::int32_t routeID = Run::getRouteForRun(run);
  if (routeID < 1) return -1;
  auto activity = getRunActivity();
  SpecialRuns special = SpecialRunsInvalid;
  Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&special, routeID, activity && activity->speedBased(),
                                                                 false);
  // A ride is never compared with itself: the next one in the ranking stands in.
  std::int32_t taken = -1;
  switch (kind) {
    case 0: taken = special.best == run ? special.secondBest : special.best; break;
    case 1: taken = special.median == run ? special.medianPlus1 : special.median; break;
    case 2: taken = special.worst == run ? special.secondToLast : special.worst; break;
    default: return -1;
  }
  return taken > 0 ? taken : -1;
}

bool Model::getSpecialRunTime_run_kind(double* p, std::int32_t run, std::int32_t kind) {
  std::int32_t special = getSpecialRunForRun_kind(run, kind);
  if (special < 1) return false;
  if (special == getCurrentRunID()) return getRunTime(p);
  return otherRunTime(p, run, special);
}

bool Model::getSpecialRunDistance_run_kind(double* p, std::int32_t run, std::int32_t kind) {
  std::int32_t special = getSpecialRunForRun_kind(run, kind);
  if (special < 1) return false;
  if (special == getCurrentRunID()) {
    if (p) *p = getRunDistance();
    return true;
  }
  return otherDistance(p, run, special);
}

namespace {

bool specialRate(double* p, std::int32_t run, std::int32_t kind, bool pace) {
  std::int32_t special = Model::getSpecialRunForRun_kind(run, kind);
  if (special < 1) return false;
  if (special == Model::getCurrentRunID()) return pace ? Model::getRunPace(p) : Model::getRunSpeed(p);
  if (run != Model::getCurrentRunID()) {
    if (p) *p = 0;
    return true;
  }
  const double distance = raceDistance();
  if (pace) {
    auto view = raceView<RunPaceByDistance>(special);
    return view && view->getPaceForDistance_pPace(distance, p);
  }
  auto view = raceView<RunSpeedByDistance>(special);
  return view && view->getSpeedForDistance_pSpeed(distance, p);
}

bool specialAverageRate(double* p, std::int32_t run, std::int32_t kind, bool pace) {
  std::int32_t special = Model::getSpecialRunForRun_kind(run, kind);
  if (special < 1) return false;
  if (special == Model::getCurrentRunID()) return pace ? Model::getRunAveragePace(p) : Model::getRunAverageSpeed(p);
  if (atLivePoint(run)) {
    const double distance = raceDistance();
    if (pace) {
      auto view = raceView<RunAveragePaceByDistance>(special);
      return view && view->getAveragePaceForDistance_pAveragePace(distance, p);
    }
    auto view = raceView<RunAverageSpeedByDistance>(special);
    return view && view->getAverageSpeedForDistance_pAverageSpeed(distance, p);
  }
  double runTime = 0, distance = 0;
  if (!readTotals(special, &runTime, &distance)) return false;
  if (p) *p = pace ? ComputePace(distance, runTime) : ComputeSpeed(distance, runTime);
  return true;
}

}  // namespace

bool Model::getSpecialRunSpeed_run_kind(double* p, std::int32_t run, std::int32_t kind) {
  return specialRate(p, run, kind, false);
}

bool Model::getSpecialRunPace_run_kind(double* p, std::int32_t run, std::int32_t kind) {
  return specialRate(p, run, kind, true);
}

bool Model::getSpecialRunAverageSpeed_run_kind(double* p, std::int32_t run, std::int32_t kind) {
  return specialAverageRate(p, run, kind, false);
}

bool Model::getSpecialRunAveragePace_run_kind(double* p, std::int32_t run, std::int32_t kind) {
  return specialAverageRate(p, run, kind, true);
}

bool Model::getCompetitorRunTime_run_competitorRunID(double* p, std::int32_t run, std::int32_t competitorRunID) {
  return otherRunTime(p, run, competitorRunID);
}

bool Model::getCompetitorRunDistance_run_competitorRunID(double* p, std::int32_t run, std::int32_t competitorRunID) {
  return otherDistance(p, run, competitorRunID);
}

}  // namespace kelvo
