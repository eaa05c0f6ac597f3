#pragma once
// StopWatch: the run time (moving time) and stopped time of the ride being
// recorded, so the clock ticks between fixes. Whole running segments are
// accumulated; the open one is measured from its base time. With stop
// detection on, the stops detected inside the open segment move from run time
// to stopped time. Owned by the Model; main thread only.

#include <optional>

#include "ns/Date.h"

namespace kelvo {

class StopWatch {
 public:
  StopWatch() { reset(); }
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;

  void reset();
  // Opens a segment at `when` on top of the given accumulated times.
  void start_runTime_stoppedTime_timeRatio(ns::Date when, double runTime, double stoppedTime, double timeRatio);
  // Closes the open segment at `when`.
  void stop(ns::Date when);
  double runTime() const;
  double stoppedTime() const;
  // Replaces the accumulated times; the base time becomes now while running.
  void setRunTime_stoppedTime(double runTime, double stoppedTime);
  // Whether the ride stands in a stop now: always while not running.
  bool demoStopDetected() const { return !running_; }
  // Stops the ride through the Model (when a replay ends).
  void stopRun();

  bool running() const { return running_; }
  const std::optional<ns::Date>& baseTime() const { return baseTime_; }
  double timeRatio() const { return timeRatio_; }

 private:
  // Seconds of clock time from the base time to `when`.
  double elapsed(ns::Date when) const;
  double detected() const;

  std::optional<ns::Date> baseTime_;
  double iRunTime_ = 0;
  double iStoppedTime_ = 0;
  double timeRatio_ = 1.0;
  bool running_ = false;
  double demoTotalTime_ = 0;
};

}  // namespace kelvo
