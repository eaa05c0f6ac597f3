#pragma once
// RunCoords: one run's culled path (the coordinate rows) in one flat buffer,
// with what every reader needs worked out once per point: moving time,
// cumulative distance, a rate speed, an average speed and whether the user
// stopped the run since the previous point. It also keeps the path's bounding
// box and the extremes of both speeds and paces over the visible points.
//
// For the run being recorded the live current location is appended as a
// provisional last point, and the series refreshes itself through the cache by
// reading only the rows added since the last read. A run-time limit lets a
// demo replay show only the part of the path up to the replayed run time:
// `count` points are visible, `realCount` are loaded.
//
// The stored row with sequence ID k is entry k (rows are numbered per run from
// 0 in recording order); the incremental read relies on it. Rows numbered with
// gaps (imported or repaired rides) can make a refresh read more rows than it
// expected: every write is bounded by the buffer, which grows as needed, the
// counts come from the rows actually read, and such a refresh reads the whole
// run again so that every row lands in its place.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "loc/Location.h"
#include "ns/NotificationCenter.h"
#include "storage/RunDataCache.h"

namespace kelvo {

class ActivityType;
class RateMeter;
class RunStateByTime;
class StopDetectionByTime;

struct RunCoordsEntry {
  double latitude = 0;
  double longitude = 0;
  float timeOffset = 0;
  float distanceDelta = 0;
  float runTimeOffset = 0;
  float distance = 0;
  float calories = 0;
  // -1: no rate at this point.
  float rateSpeed = -1;
  // -1: the run is still too young for an average.
  float averageSpeed = -1;
  bool stoppedSinceLast = false;
};

class RunCoords;
class RunCoordsCache : public RunDataCacheOf<RunCoords, true> {};
extern std::unique_ptr<RunCoordsCache> gRunCoordsCache;

class RunCoords : public RunSeriesEntry<RunCoordsEntry> {
 public:
  static void classInit();
  static void classRelease();
  static void classMemoryWarning();
  // The cached series, built on a miss; nullptr when the run has no points.
  static std::shared_ptr<RunCoords> coordsWithRunID(std::int32_t runID);
  static void purgeCoordsWithRunID(std::int32_t runID);
  // The run's coordinate rows; 0 when its data is not to be loaded.
  static std::int32_t recordCount(std::int32_t runID);

  // The cache's builder: nullptr when there are no points or no memory.
  static std::shared_ptr<RunCoords> _initWithRunID(std::int32_t runID);
  explicit RunCoords(std::int32_t runID);
  ~RunCoords() override;

  bool update() override;

  // The load steps, always in this order with one start index.
  void loadRunCoordsBeginWithStartIndex(std::int32_t startIndex);
  void loadRunCoordsLoadRecordsWithStartIndex_appendLocation(std::int32_t startIndex,
                                                             const std::optional<loc::Location>& location);
  void loadRunCoordsCalculateWithStartIndex(std::int32_t startIndex);
  void loadRunCoordsEnd();

  double runTimeOffsetLimit() const { return runTimeOffsetLimit_; }
  // Below 0: no limit.
  void setRunTimeOffsetLimit(double limit);
  void runTimeOffsetLimitChanged();
  void copyToWithoutCurrent();

  // nullptr when no point is visible.
  RunCoordsEntry* lastEntry();
  // The last visible point that is a stored row, not the live location.
  RunCoordsEntry* lastEntryWithoutCurrent();
  // First index with a time offset at or after t, or -1.
  std::int32_t findIndexAtOrAfterTimeOffset(double t) const;
  // Last index with a time offset below t, or -1.
  std::int32_t findIndexBeforeTimeOffset(double t) const;
  // Whether the rider left the square of `area` square metres around the
  // current location within the last `seconds`.
  bool movedOutsideMetersSquare_withinLastSeconds(double area, double seconds) const;
  // Writes the visible points to the application log.
  void applog() const;

  void lpStopDetectionChanged(const ns::Notification& notification);
  void runStopDetectionChanged(const ns::Notification& notification);
  void runActivityChanged(const ns::Notification& notification);

  bool stopDetectionEnabled() const { return stopDetectionEnabled_; }
  bool coordinateHasSpeed() const { return coordinateHasSpeed_; }
  double minLatitude() const { return minLatitude_; }
  double maxLatitude() const { return maxLatitude_; }
  double minLongitude() const { return minLongitude_; }
  double maxLongitude() const { return maxLongitude_; }
  bool haveMinMaxRate() const { return haveMinMaxRate_; }
  double minRateSpeed() const { return minRateSpeed_; }
  double maxRateSpeed() const { return maxRateSpeed_; }
  double minRatePace() const { return minRatePace_; }
  double maxRatePace() const { return maxRatePace_; }
  bool haveMinMaxAverageRate() const { return haveMinMaxAverageRate_; }
  double minAverageRateSpeed() const { return minAverageRateSpeed_; }
  double maxAverageRateSpeed() const { return maxAverageRateSpeed_; }
  double minAverageRatePace() const { return minAverageRatePace_; }
  double maxAverageRatePace() const { return maxAverageRatePace_; }
  bool haveMinMaxRateWithoutCurrent() const { return haveMinMaxRateWithoutCurrent_; }
  double maxRateSpeedWithoutCurrent() const { return maxRateSpeedWithoutCurrent_; }
  double minRatePaceWithoutCurrent() const { return minRatePaceWithoutCurrent_; }

 private:
  void recalculateFromIndex(std::int32_t startIndex);

  // The working set of one load or recalculation.
  std::unique_ptr<RateMeter> rateMeter_;
  std::shared_ptr<RunStateByTime> runStateByTime_;
  bool stopDetectionEnabled_ = false;
  std::shared_ptr<StopDetectionByTime> stopDetectionByTime_;
  bool coordinateHasSpeed_ = false;
  std::shared_ptr<ActivityType> activityType_;

  double minLatitude_ = 0, maxLatitude_ = 0, minLongitude_ = 0, maxLongitude_ = 0;
  bool haveMinMaxRate_ = false;
  double minRateSpeed_ = 0, maxRateSpeed_ = 0, minRatePace_ = 0, maxRatePace_ = 0;
  bool haveMinMaxAverageRate_ = false;
  double minAverageRateSpeed_ = 0, maxAverageRateSpeed_ = 0, minAverageRatePace_ = 0, maxAverageRatePace_ = 0;
  bool haveMinMaxRateWithoutCurrent_ = false;
  double maxRateSpeedWithoutCurrent_ = 0, minRatePaceWithoutCurrent_ = 0;
  double runTimeOffsetLimit_ = -1.0;
};

}  // namespace kelvo
