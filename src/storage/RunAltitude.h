#pragma once
// RunAltitude: one run's altitude profile (the altitude rows), cached per run,
// and its view by distance. Only the surface the run records use is here so far.

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo {

struct RunAltitudeEntry {
  float timeOffset = 0;
  float runTimeOffset = 0;
  float distance = 0;
  float altitude = 0;
  float ascent = 0;
  float descent = 0;
  float climbSpeed = 0;
  bool stoppedSinceLast = false;
};

class RunAltitude {
 public:
  static std::shared_ptr<RunAltitude> altitudeWithRunID(std::int32_t runID);
  static void purgeAltitudeWithRunID(std::int32_t runID);

  std::int32_t count() const { return static_cast<std::int32_t>(array_.size()); }
  RunAltitudeEntry* lastEntry();
  RunAltitudeEntry* lastEntryWithoutCurrent();

 private:
  std::vector<RunAltitudeEntry> array_;
  bool lastEntryIsCurrent_ = false;
};

class RunAltitudeByDistance {
 public:
  // Nothing when the run has no altitude series.
  static std::shared_ptr<RunAltitudeByDistance> initWithRunID(std::int32_t runID);
  double getClimbSpeedForRunTime(double runTime);
};

}  // namespace kelvo
