#pragma once
// RunCoords: one run's culled path (the coordinate rows) with the values every
// reader needs worked out per point, cached per run.
//
// Only the surface the run records use is here so far; until the series is
// loaded from the table, no run has one.

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo {

struct RunCoordsEntry {
  double latitude = 0;
  double longitude = 0;
  float timeOffset = 0;
  float distanceDelta = 0;
  float runTimeOffset = 0;
  float distance = 0;
  float calories = 0;
  float rateSpeed = -1;
  float averageSpeed = -1;
  bool stoppedSinceLast = false;
};

class RunCoords {
 public:
  static std::shared_ptr<RunCoords> coordsWithRunID(std::int32_t runID);
  static void purgeCoordsWithRunID(std::int32_t runID);

  std::int32_t count() const { return static_cast<std::int32_t>(array_.size()); }
  bool lastEntryIsCurrent() const { return lastEntryIsCurrent_; }
  RunCoordsEntry* array() { return array_.data(); }
  RunCoordsEntry* lastEntryWithoutCurrent();
  bool haveMinMaxRateWithoutCurrent() const { return haveMinMaxRateWithoutCurrent_; }
  double maxRateSpeedWithoutCurrent() const { return maxRateSpeedWithoutCurrent_; }
  double minRatePaceWithoutCurrent() const { return minRatePaceWithoutCurrent_; }

 private:
  std::vector<RunCoordsEntry> array_;
  bool lastEntryIsCurrent_ = false;
  bool haveMinMaxRateWithoutCurrent_ = false;
  double maxRateSpeedWithoutCurrent_ = 0;
  double minRatePaceWithoutCurrent_ = 0;
};

}  // namespace kelvo
