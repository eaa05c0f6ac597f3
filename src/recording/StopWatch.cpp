#include "recording/StopWatch.h"

#include "foundation/Globals.h"
#include "ns/Clock.h"
#include "recording/Model.h"

namespace kelvo {

void StopWatch::reset() {
  baseTime_.reset();
  iRunTime_ = 0;
  iStoppedTime_ = 0;
  timeRatio_ = 1.0;
  running_ = false;
  demoTotalTime_ = 0;
}

void StopWatch::start_runTime_stoppedTime_timeRatio(ns::Date when, double runTime, double stoppedTime,
                                                    double timeRatio) {
  baseTime_ = when;
  iRunTime_ = runTime;
  iStoppedTime_ = stoppedTime;
  // A ratio of 0 or less would divide by nothing; such a clock runs at wall time.
  timeRatio_ = timeRatio > 0 ? timeRatio : 1.0;
  running_ = true;
}

double StopWatch::elapsed(ns::Date when) const {
  if (!baseTime_) return 0;
  return when.timeIntervalSinceDate(*baseTime_) / timeRatio_;
}

double StopWatch::detected() const { return Model::getStoppedTimeSinceStart() / timeRatio_; }

void StopWatch::stop(ns::Date when) {
  double r = iRunTime_ + elapsed(when);
  double s = iStoppedTime_;
  if (gStopDetectionEnabled) {
    double d = detected();
    r -= d;
    if (r < 0) r = 0;
    s += d;
  }
  iRunTime_ = r;
  iStoppedTime_ = s;
  baseTime_.reset();
  running_ = false;
}

double StopWatch::runTime() const {
  double r = iRunTime_ + elapsed(ns::Clock::now());
  if (gStopDetectionEnabled && running_) r -= detected();
  return r < 0 ? 0 : r;
}

double StopWatch::stoppedTime() const {
  double s = iStoppedTime_;
  if (gStopDetectionEnabled && running_) s += detected();
  return s;
}

void StopWatch::setRunTime_stoppedTime(double runTime, double stoppedTime) {
  iRunTime_ = runTime;
  iStoppedTime_ = stoppedTime;
  if (running_) {
    baseTime_ = ns::Clock::now();
  } else {
    baseTime_.reset();
  }
}

void StopWatch::stopRun() { Model::stopAndWarn(false); }

}  // namespace kelvo
