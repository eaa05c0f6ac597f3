#pragma once
// StopWatch: the run time (moving time) and stopped time of the ride being
// recorded, so the clock ticks between fixes. Whole running segments are
// accumulated; the open one is measured from its base time. With stop
// detection on, the stops detected inside the open segment move from run time
// to stopped time.
//
// In demo mode the clock drives the replay of the stored demo ride: the clock
// is mapped through that ride's coordinates, so its run time, stopped time and
// the visible end of its stored series (the series' run-time limit) advance as
// if it were being recorded, and the ride is stopped when the replay reaches
// the stored end. Owned by the Model; main thread only.

#include <optional>

#include "ns/Date.h"
#include "ns/PerformQueue.h"

namespace kelvo {

class StopWatch {
 public:
  // Reset, without touching any series (the model is made before them).
  StopWatch() = default;
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;

  // In demo mode also lifts the demo ride's series limit.
  void reset();
  // Opens a segment at `when` on top of the given accumulated times. A ratio
  // (wall-clock seconds per clock second) that is not above 0, or not a number,
  // counts as 1: the settings row stores 0.0 when no ratio was chosen.
  void start_runTime_stoppedTime_timeRatio(ns::Date when, double runTime, double stoppedTime, double timeRatio);
  // Closes the open segment at `when`.
  void stop(ns::Date when);
  // In demo mode reading the run time also moves the demo ride's visible end
  // to the replay position, and at the stored end stops the ride (once, on the
  // next pass of the run loop).
  double runTime() const;
  double stoppedTime() const;
  // Replaces the accumulated times; the base time becomes now while running.
  void setRunTime_stoppedTime(double runTime, double stoppedTime);
  // Whether the ride stands in a stop now: always while not running; in demo
  // mode whether the demo ride's stop-detection log has a stop at the replay
  // position.
  bool demoStopDetected() const;
  // Sets the run-time limit of the demo ride's coordinate and altitude series
  // (-1: none); answers the coordinate series' previous limit, -1 without one.
  static double demoSetRunTimeOffsetLimit(double limit);
  // The demo ride's stopped time at a time offset: from its stop-detection log
  // when it was recorded with stop detection, else from its state log.
  static double demoStoppedTimeForTime(double timeOffset);
  // Stops the ride through the Model (when a replay ends).
  void stopRun();

  bool running() const { return running_; }
  const std::optional<ns::Date>& baseTime() const { return baseTime_; }
  double timeRatio() const { return timeRatio_; }
  double demoTotalTime() const { return demoTotalTime_; }

 private:
  // Seconds of clock time from the base time to `when`.
  double elapsed(ns::Date when) const;
  double detected() const;
  // The demo ride's time offset reached at `when`.
  double demoReplayOffset(ns::Date when) const;

  std::optional<ns::Date> baseTime_;
  double iRunTime_ = 0;
  double iStoppedTime_ = 0;
  double timeRatio_ = 1.0;
  bool running_ = false;
  double demoTotalTime_ = 0;
  // The end-of-replay stop; a pending one is not queued again.
  mutable ns::PerformQueue perform_;
};

}  // namespace kelvo
