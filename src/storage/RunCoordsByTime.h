#pragma once
// RunCoordsByTime: a run's coordinate series read by time, run time or distance.
// Only the lookup the run records use is here so far.

#include <cstdint>
#include <memory>

namespace kelvo {

class RunCoordsByTime {
 public:
  // Nothing when the run has no coordinate series.
  static std::shared_ptr<RunCoordsByTime> initWithRunID(std::int32_t runID);
  double getRunTimeForDistance(double distance);
};

}  // namespace kelvo
