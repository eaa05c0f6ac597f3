/*
 * Keeps run time and stopped time as accumulated totals plus one open segment, measured from
 * baseTime_ to now and scaled by timeRatio_. Starting opens the segment, stopping folds it into
 * the totals, and the getters compute the open part on each read without storing it. In demo mode
 * the same clock gives a position in the stored ride instead, and both times are looked up there.
 * The demo paths share the run-time limit on the ride's series, so the order in which they lift
 * and set it matters.
 */
#include "recording/StopWatch.h"

#include <cmath>

#include "foundation/Globals.h"
#include "ns/Clock.h"
#include "recording/Model.h"
#include "storage/Run.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/RunCoordsByTime.h"
#include "storage/RunState.h"
#include "storage/RunStateLog.h"
#include "storage/RunStopDetection.h"

namespace kelvo {

static constexpr const char* kStopRunKey = "stopRun";

void StopWatch::reset() {
  baseTime_.reset();
  iRunTime_ = 0;
  iStoppedTime_ = 0;
  timeRatio_ = 1.0;
  running_ = false;
  demoTotalTime_ = 0;
  perform_.cancel(kStopRunKey);
  if (Model::inDemoMode()) demoSetRunTimeOffsetLimit(-1);
}

void StopWatch::start_runTime_stoppedTime_timeRatio(ns::Date when, double runTime, double stoppedTime,
                                                    double timeRatio) {
  baseTime_ = when;
  iRunTime_ = runTime;
  iStoppedTime_ = stoppedTime;
  // A ratio of 0 or less (or NaN) would stop or reverse the clock.
  timeRatio_ = timeRatio > 0 && std::isfinite(timeRatio) ? timeRatio : 1.0;
  running_ = true;
  if (Model::inDemoMode()) {
    double end = 0;
    if (!Run::getLastTimeOffset_forRun(&end, gDemoRunID)) {
      // A ride without a state log (imported) ends with its last coordinate.
      auto byTime = RunCoordsByTime::initWithRunID(gDemoRunID);
      end = byTime && byTime->count() > 0 ? byTime->timeOffsetAtIndex(byTime->count() - 1) : 0;
    }
    demoTotalTime_ = end;
  }
}

double StopWatch::elapsed(ns::Date when) const {
  if (!baseTime_) return 0;
  // With a ratio of 0.5, 30 wall-clock seconds count as 60. Without a base time the answer is 0,
  // so after a stop the totals stand alone.
  return when.timeIntervalSinceDate(*baseTime_) / timeRatio_;
}

// Scaled by the same ratio as elapsed(), so the two can be subtracted from each other.
double StopWatch::detected() const { return Model::getStoppedTimeSinceStart() / timeRatio_; }

// Turns the accumulated run time into a time offset in the demo ride, then adds the open segment.
// The offset can pass the stored end; stop and runTime clamp it to demoTotalTime_.
double StopWatch::demoReplayOffset(ns::Date when) const {
  auto byTime = RunCoordsByTime::initWithRunID(gDemoRunID);
  double offset = byTime ? byTime->getTimeForRunTime(iRunTime_) : 0;
  return offset + elapsed(when);
}

double StopWatch::demoSetRunTimeOffsetLimit(double limit) {
  double previous = -1;
  if (auto coords = RunCoords::coordsWithRunID(gDemoRunID)) {
    previous = coords->runTimeOffsetLimit();
    coords->setRunTimeOffsetLimit(limit);
  }
  if (auto altitude = RunAltitude::altitudeWithRunID(gDemoRunID)) altitude->setRunTimeOffsetLimit(limit);
  return previous;
}

double StopWatch::demoStoppedTimeForTime(double timeOffset) {
  double stoppedTime = 0;
  if (Run::getStopDetection(gDemoRunID)) {
    if (auto view = StopDetectionByTime::initWithRunID(gDemoRunID)) {
      view->getStoppedForTime_pStoppedTime(timeOffset, &stoppedTime);
      // Returned only when the detection log could be loaded; otherwise the state log below
      // decides, and without that log the answer is 0.
      return stoppedTime;
    }
  }
  if (auto view = RunStateByTime::initWithRunID(gDemoRunID))
    stoppedTime = view->timeInState_atTime(RunStateStopped, timeOffset);
  return stoppedTime > 0 ? stoppedTime : 0;
}

void StopWatch::stop(ns::Date when) {
  double r = 0, s = 0;
  if (Model::inDemoMode()) {
    // The limit is lifted while the position is worked out and set again from the result, so the
    // visible end finishes exactly at the stopped run time.
    demoSetRunTimeOffsetLimit(-1);
    double offset = demoReplayOffset(when);
    if (offset > demoTotalTime_) offset = demoTotalTime_;
    auto byTime = RunCoordsByTime::initWithRunID(gDemoRunID);
    r = byTime ? byTime->getRunTimeForTime(offset) : iRunTime_;
    demoSetRunTimeOffsetLimit(r);
    s = demoStoppedTimeForTime(offset);
  } else {
    r = iRunTime_ + elapsed(when);
    s = iStoppedTime_;
    if (gStopDetectionEnabled) {
      double d = detected();
      // Detected stops move from one total to the other: 100 s accumulated, 60 s elapsed and 15 s
      // detected give a run time of 145 s and 15 s more stopped time.
      r -= d;
      if (r < 0) r = 0;
      s += d;
    }
  }
  iRunTime_ = r;
  iStoppedTime_ = s;
  baseTime_.reset();
  running_ = false;
}

double StopWatch::runTime() const {
  if (Model::inDemoMode()) {
    if (!running_) {
      demoSetRunTimeOffsetLimit(iRunTime_);
      return iRunTime_;
    }
    demoSetRunTimeOffsetLimit(-1);
    double offset = demoReplayOffset(ns::Clock::now());
    if (offset >= demoTotalTime_) {
      offset = demoTotalTime_;
      // The run time is read again and again while the stop is waiting, so a pending one must not
      // be queued twice. The delay of 0 lets this read finish before the ride is stopped; stopping
      // at once would change the totals in the middle of a getter.
      if (!perform_.isPending(kStopRunKey)) {
        auto* self = const_cast<StopWatch*>(this);
        perform_.after(0, kStopRunKey, [self] { self->stopRun(); });
      }
    }
    auto byTime = RunCoordsByTime::initWithRunID(gDemoRunID);
    double r = byTime ? byTime->getRunTimeForTime(offset) : iRunTime_;
    demoSetRunTimeOffsetLimit(r);
    return r;
  }
  double r = iRunTime_ + elapsed(ns::Clock::now());
  if (gStopDetectionEnabled && running_) r -= detected();
  return r < 0 ? 0 : r;
}

double StopWatch::stoppedTime() const {
  if (Model::inDemoMode()) {
    if (!running_) return iStoppedTime_;
    // Unlike runTime, this read must not move the visible end, so the former limit is put back
    // afterwards.
    double previous = demoSetRunTimeOffsetLimit(-1);
    double s = demoStoppedTimeForTime(demoReplayOffset(ns::Clock::now()));
    demoSetRunTimeOffsetLimit(previous);
    return s;
  }
  double s = iStoppedTime_;
  if (gStopDetectionEnabled && running_) s += detected();
  return s;
}

bool StopWatch::demoStopDetected() const {
  if (!running_) return true;
  if (!Model::inDemoMode() || !Run::getStopDetection(gDemoRunID)) return false;
  auto view = StopDetectionByTime::initWithRunID(gDemoRunID);
  return view && view->getStoppedForTime_pStoppedTime(demoReplayOffset(ns::Clock::now()), nullptr);
}

void StopWatch::setRunTime_stoppedTime(double runTime, double stoppedTime) {
  iRunTime_ = runTime;
  iStoppedTime_ = stoppedTime;
  if (running_) {
    // Time before now is taken to be part of the given totals; keeping the old base would count
    // the open segment twice.
    baseTime_ = ns::Clock::now();
  } else {
    baseTime_.reset();
  }
}

void StopWatch::stopRun() { Model::stopAndWarn(false); }

}  // namespace kelvo
