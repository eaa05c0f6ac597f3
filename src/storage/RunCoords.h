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
  double minLatitude() const { return extremes_.minLatitude; }
  double maxLatitude() const { return extremes_.maxLatitude; }
  double minLongitude() const { return extremes_.minLongitude; }
  double maxLongitude() const { return extremes_.maxLongitude; }
  bool haveMinMaxRate() const { return extremes_.haveMinMaxRate; }
  double minRateSpeed() const { return extremes_.minRateSpeed; }
  double maxRateSpeed() const { return extremes_.maxRateSpeed; }
  double minRatePace() const { return extremes_.minRatePace; }
  double maxRatePace() const { return extremes_.maxRatePace; }
  bool haveMinMaxAverageRate() const { return extremes_.haveMinMaxAverageRate; }
  double minAverageRateSpeed() const { return extremes_.minAverageRateSpeed; }
  double maxAverageRateSpeed() const { return extremes_.maxAverageRateSpeed; }
  double minAverageRatePace() const { return extremes_.minAverageRatePace; }
  double maxAverageRatePace() const { return extremes_.maxAverageRatePace; }
  bool haveMinMaxRateWithoutCurrent() const { return extremes_.haveMinMaxRateWithoutCurrent; }
  double maxRateSpeedWithoutCurrent() const { return extremes_.maxRateSpeedWithoutCurrent; }
  double minRatePaceWithoutCurrent() const { return extremes_.minRatePaceWithoutCurrent; }

 private:
  void recalculateFromIndex(std::int32_t startIndex);
  // One step of the series without stored speeds into the rate meter.
  void addStepToRateMeter(const RunCoordsEntry& p, const RunCoordsEntry& e);

  // The working set of one load or recalculation.
  std::unique_ptr<RateMeter> rateMeter_;
  std::shared_ptr<RunStateByTime> runStateByTime_;
  bool stopDetectionEnabled_ = false;
  std::shared_ptr<StopDetectionByTime> stopDetectionByTime_;
  bool coordinateHasSpeed_ = false;
  std::shared_ptr<ActivityType> activityType_;

  // What the scan over the visible points finds.
  struct Extremes {
    double minLatitude = 0, maxLatitude = 0, minLongitude = 0, maxLongitude = 0;
    bool haveMinMaxRate = false;
    double minRateSpeed = 0, maxRateSpeed = 0, minRatePace = 0, maxRatePace = 0;
    bool haveMinMaxAverageRate = false;
    double minAverageRateSpeed = 0, maxAverageRateSpeed = 0, minAverageRatePace = 0, maxAverageRatePace = 0;
    bool haveMinMaxRateWithoutCurrent = false;
    double maxRateSpeedWithoutCurrent = 0, minRatePaceWithoutCurrent = 0;
  };
  Extremes extremes_;
  // The scan's state before entry `index` (0: none kept), for the next scan to go on from: one at the final
  // entries' end, one where the last limited scan stopped (a replay moves its limit on a little at a time).
  // A scan with a limit goes on from one only when no entry before it lies past the limit.
  struct ScanMark {
    std::int32_t index = 0;
    std::uint64_t generation = 0;
    float maxRunTimeOffset = 0;  // of the entries before `index`
    Extremes extremes;
  };
  ScanMark scanMark_, limitMark_;
  // The cumulative distance, summed in double precision.
  RunningTotals<1> distance_;
  double runTimeOffsetLimit_ = -1.0;
};

}  // namespace kelvo
