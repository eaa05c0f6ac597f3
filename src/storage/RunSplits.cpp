#include "storage/RunSplits.h"

#include <algorithm>
#include <cmath>

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Units.h"
#include "storage/Activity.h"
#include "storage/Run.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/RunCoordsByTime.h"
#include "storage/RunState.h"
#include "storage/RunStateLog.h"
#include "storage/RunStopDetection.h"

namespace kelvo {

namespace {

// The points' distance steps are kept in single precision, so a run of exactly
// three miles can add up to 3.0000001 miles; without this slack it would get a
// fourth split a fraction of a millimetre long.
constexpr double kSplitCountSlack = 1e-6;

}  // namespace

RunSplits::RunSplits(std::int32_t runID) : runID_(runID) {
  stopDetectionEnabled_ = Run::getStopDetection(runID);
  runCoords_ = RunCoords::coordsWithRunID(runID);
  runCoordsByTime_ = RunCoordsByTime::initWithRunID(runID);
  runAltitudeByDistance_ = RunAltitudeByDistance::initWithRunID(runID);
  runStateByTime_ = RunStateByTime::initWithRunID(runID);
  stopDetectionByTime_ = StopDetectionByTime::initWithRunID(runID);
  Run::calculateCaloriesForRun_flat_pCalories(runID, false, nullptr);
  activity_ = Run::activityForRun(runID);

  if (!runCoords_ || !runCoordsByTime_ || !runStateByTime_) return;
  const RunCoordsEntry* last = runCoords_->lastEntry();
  if (!last) return;
  // The distance covered, summed in double precision: the points' running distance holds it rounded to
  // single precision, which can lie past a whole unit the ride never reached.
  // The live location, last, adds nothing to the distance.
  const std::int32_t stored = runCoords_->count() - (runCoords_->lastEntryIsCurrent() ? 1 : 0);
  double covered = 0.0;
  for (std::int32_t i = 1; i < stored; ++i) covered += runCoords_->array()[i].distanceDelta;
  double units = std::min(DistanceMajor(distanceMeasure(), covered), gMaxDistanceMajor);
  auto n = static_cast<std::int32_t>(std::ceil(units - kSplitCountSlack));
  if (n <= 1) n = 0;
  count_ = n;
}

RunSplits::~RunSplits() = default;

void RunSplits::setRunCoords(std::shared_ptr<RunCoords> v) { runCoords_ = std::move(v); }
void RunSplits::setRunCoordsByTime(std::shared_ptr<RunCoordsByTime> v) { runCoordsByTime_ = std::move(v); }
void RunSplits::setRunAltitudeByDistance(std::shared_ptr<RunAltitudeByDistance> v) {
  runAltitudeByDistance_ = std::move(v);
}
void RunSplits::setRunStateByTime(std::shared_ptr<RunStateByTime> v) { runStateByTime_ = std::move(v); }
void RunSplits::setStopDetectionByTime(std::shared_ptr<StopDetectionByTime> v) { stopDetectionByTime_ = std::move(v); }
void RunSplits::setActivity(std::shared_ptr<Activity> v) { activity_ = std::move(v); }

double RunSplits::stoppedTimeAtTime(double timeOffset) const {
  if (stopDetectionEnabled_ && stopDetectionByTime_) {
    double stopped = 0;
    stopDetectionByTime_->getStoppedForTime_pStoppedTime(timeOffset, &stopped);
    return stopped;
  }
  if (!runStateByTime_) return 0;
  // -1 means a log without entries: nothing stopped.
  return std::max(0.0, runStateByTime_->timeInState_atTime(RunStateStopped, timeOffset));
}

std::int32_t RunSplits::distanceMeasure() const {
  // A run whose activity is gone is measured as the application measures.
  return activity_ ? activity_->distanceMeasure() : gAppDistanceMeasure;
}

void RunSplits::getInfo_forSplitWithIndex(RunSplitInfo* pInfo, std::int32_t index) const {
  if (!pInfo || count_ < 2) return;
  if (index < 0 || index >= count_) {
    applog("RunSplits getInfo", "split %d of %d does not exist", index, count_);
    return;
  }
  // A count of 2 or more implies the series and the views.
  const RunCoordsEntry* last = runCoords_->lastEntry();
  if (!last || !runCoordsByTime_) return;

  double unit = 1.0 / DistanceMajor(distanceMeasure(), 1.0);
  double start = index * unit;
  double end = index == count_ - 1 ? static_cast<double>(last->distance) : start + unit;
  double length = end - start;
  bool first = index == 0;

  const RunCoordsByTime& byTime = *runCoordsByTime_;
  double runTimeEnd = byTime.getRunTimeForDistance(end);
  double runTimeStart = first ? 0.0 : byTime.getRunTimeForDistance(start);
  double splitRunTime = runTimeEnd - runTimeStart;
  double timeEnd = byTime.getTimeForDistance(end);
  double timeStart = first ? 0.0 : byTime.getTimeForDistance(start);

  RunSplitInfo& info = *pInfo;
  info.totalTime = timeEnd;
  info.runTime = runTimeEnd;
  info.stoppedTime = stoppedTimeAtTime(timeEnd) - (first ? 0.0 : stoppedTimeAtTime(timeStart));
  byTime.getLatitude_longitude_forDistance(&info.latitude, &info.longitude, end);
  info.altitude = runAltitudeByDistance_ ? runAltitudeByDistance_->getAltitudeForDistance(end) : 0.0;
  info.distance = end;
  info.speed = ComputeSpeed(length, splitRunTime);
  info.pace = ComputePace(length, splitRunTime);
  info.maxSpeed = 0;
  info.minPace = 0;
  byTime.getMaxSpeed_betweenDistanceOffset_andDistanceOffset(&info.maxSpeed, start, end);
  byTime.getMinPace_betweenDistanceOffset_andDistanceOffset(&info.minPace, start, end);
  // The points' rates need not cover the split (fixes dropped as too fast leave a long span between two
  // slow points), but no split is covered faster on average than at its fastest.
  if (info.maxSpeed > 0 && info.speed > info.maxSpeed) info.maxSpeed = info.speed;
  if (info.minPace > 0 && info.speed > 0 && info.pace < info.minPace) info.minPace = info.pace;
  if (runAltitudeByDistance_) {
    info.ascent = runAltitudeByDistance_->getAscentForDistance(end) -
                  (first ? 0.0 : runAltitudeByDistance_->getAscentForDistance(start));
    info.descent = runAltitudeByDistance_->getDescentForDistance(end) -
                   (first ? 0.0 : runAltitudeByDistance_->getDescentForDistance(start));
  } else {
    info.ascent = 0;
    info.descent = 0;
  }
  info.calories = activity_ && activity_->supportsCalories()
                      ? byTime.getCaloriesForDistance(end) - (first ? 0.0 : byTime.getCaloriesForDistance(start))
                      : 0.0;
}

}  // namespace kelvo
