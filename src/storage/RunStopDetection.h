#pragma once
// RunStopDetection: a run's cached stop-detection log, and its view by time.
// Only the surface the run records use is here so far.

#include <cstdint>
#include <memory>

namespace kelvo {

class RunStopDetection {
 public:
  static std::shared_ptr<RunStopDetection> stopDetectionWithRunID(std::int32_t runID);
  static void purgeStopDetectionWithRunID(std::int32_t runID);
};

class StopDetectionByTime {
 public:
  // Nothing when the run has no stop-detection log.
  static std::shared_ptr<StopDetectionByTime> initWithRunID(std::int32_t runID);
  // Whether the run was stopped at t; the stopped time up to t through the pointer.
  bool getStoppedForTime_pStoppedTime(double t, double* pStoppedTime);
};

}  // namespace kelvo
