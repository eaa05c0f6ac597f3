#pragma once
// RunAltitude: one run's altitude profile (the altitude rows) in one flat
// buffer, with moving time, distance, cumulative ascent and descent and a climb
// speed worked out per point as the rows are read. Cached per run like the
// coordinates: the live run's current location is a provisional last point,
// refreshes read only the new rows, and a demo run-time limit shows a prefix.
// Distances come from the rows when the run stores a distance delta with each
// altitude (imported runs), else from the coordinates at the same run time;
// the altitude change across a user stop counts neither as ascent nor descent.
// Incremental reads rely on sequence IDs 0, 1, 2 … as the coordinates do, with
// the same bounded writes and full re-read when the numbering has gaps.
//
// RunAltitudeByDistance: its RunDataPoints view, the altitude graph and the
// lookups by run time, distance or time offset (binary searches; clamped at
// the visible ends, interpolated in between; 0 with no visible point).
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "loc/Location.h"
#include "storage/RunDataCache.h"
#include "storage/RunDataPoints.h"

namespace kelvo {

class RunCoordsByTime;
class RunStateByTime;
class StopDetectionByTime;

struct RunAltitudeEntry {
  float timeOffset = 0;
  float runTimeOffset = 0;
  float distance = 0;
  float ascent = 0;
  // Metres descended, a positive number.
  float descent = 0;
  // Vertical m/s, negative when descending.
  float climbSpeed = 0;
  float altitude = 0;
  float distanceDelta = 0;
  bool stoppedSinceLast = false;
};

class RunAltitude;
class RunAltitudeCache : public RunDataCacheOf<RunAltitude, true> {};
extern std::unique_ptr<RunAltitudeCache> gRunAltitudeCache;

class RunAltitude : public RunSeriesEntry<RunAltitudeEntry> {
 public:
  static void classInit();
  static void classRelease();
  static void classMemoryWarning();
  // The cached series, built on a miss; nullptr when the run has no points.
  static std::shared_ptr<RunAltitude> altitudeWithRunID(std::int32_t runID);
  static void purgeAltitudeWithRunID(std::int32_t runID);
  // The run's altitude rows; 0 when its data is not to be loaded.
  static std::int32_t recordCount(std::int32_t runID);

  // The cache's builder: nullptr when there are no points or no memory.
  static std::shared_ptr<RunAltitude> _initWithRunID(std::int32_t runID);
  explicit RunAltitude(std::int32_t runID);

  bool update() override;

  // The load steps, always in this order with one start index.
  void loadRunAltitudeBeginStartIndex(std::int32_t startIndex);
  void loadRunAltitudeLoadStartIndex_appendLocation(std::int32_t startIndex,
                                                    const std::optional<loc::Location>& location);
  void loadRunAltitudeLoadEntry_timeOffset_altitude_distanceDelta_climbSpeed(std::int32_t index, double timeOffset,
                                                                             double altitude, double distanceDelta,
                                                                             double climbSpeed);
  void loadRunAltitudeEnd();

  double runTimeOffsetLimit() const { return runTimeOffsetLimit_; }
  // Below 0: no limit.
  void setRunTimeOffsetLimit(double limit);
  void runTimeOffsetLimitChanged();

  // nullptr when no point is visible.
  RunAltitudeEntry* lastEntry();
  // The last visible point that is a stored row, not the live location.
  RunAltitudeEntry* lastEntryWithoutCurrent();

  bool stopDetectionEnabled() const { return stopDetectionEnabled_; }
  bool altitudeHasDistanceDelta() const { return altitudeHasDistanceDelta_; }
  bool altitudeHasClimbSpeed() const { return altitudeHasClimbSpeed_; }
  double minAltitude() const { return minAltitude_; }
  double maxAltitude() const { return maxAltitude_; }

 private:
  std::optional<loc::Location> liveLocation() const;
  // Adds entry e's steps from the entry p before it to the running totals.
  enum { kDistance, kAscent, kDescent };
  void addSteps(const RunAltitudeEntry& p, const RunAltitudeEntry& e, RunningTotals<3>::Sums& sums) const;

  // The working set of one load.
  std::shared_ptr<RunCoordsByTime> runCoordsByTime_;
  std::shared_ptr<RunStateByTime> runStateByTime_;
  bool stopDetectionEnabled_ = false;
  std::shared_ptr<StopDetectionByTime> stopDetectionByTime_;

  bool altitudeHasDistanceDelta_ = false;
  bool altitudeHasClimbSpeed_ = false;
  double minAltitude_ = 0;
  double maxAltitude_ = 0;
  double runTimeOffsetLimit_ = -1.0;
  // The scan's extremes before entry `index` (0: none kept), for the next scan to go on from: one at the
  // final entries' end, one where the last limited scan stopped. A scan with a limit goes on from one only
  // when no entry before it lies past the limit.
  struct ScanMark {
    std::int32_t index = 0;
    std::uint64_t generation = 0;
    float maxRunTimeOffset = 0;  // of the entries before `index`
    double minAltitude = 0, maxAltitude = 0;
  };
  ScanMark scanMark_, limitMark_;
  // The stored distance (with altitudeHasDistanceDelta), the ascent and the descent, summed in double precision.
  RunningTotals<3> totals_;
};

class RunAltitudeByDistance : public RunDataPoints {
 public:
  // Nothing when the run has no altitude series.
  static std::shared_ptr<RunAltitudeByDistance> initWithRunID(std::int32_t runID);
  RunAltitudeByDistance(std::int32_t runID, std::shared_ptr<RunAltitude> runAltitude);

  const std::shared_ptr<RunAltitude>& runAltitude() const { return runAltitude_; }

  std::int32_t count() const override { return runAltitude_->count(); }
  double timeOffsetAtIndex(std::int32_t index) const override;
  double runTimeOffsetAtIndex(std::int32_t index) const override;
  double distanceOffsetAtIndex(std::int32_t index) const override;
  gfx::Point pointAtIndex(std::int32_t index) const override;
  gfx::Rect bounds() const override;
  bool beginNewSegmentAtIndex(std::int32_t index) const override;
  bool drawPointAtIndex(std::int32_t index) const override;

  double getAltitudeForRunTime(double runTime) const;
  double getAscentForRunTime(double runTime) const;
  double getDescentForRunTime(double runTime) const;
  double getDistanceForRunTime(double runTime) const;
  double getAltitudeForDistance(double distance) const;
  double getAscentForDistance(double distance) const;
  double getDescentForDistance(double distance) const;
  double getAltitudeForTime(double timeOffset) const;
  // The height of the `occurrence`-th (from 0) of several points stamped with one time: the rows stored at
  // that time in their order (the last of them past their count), so points sharing a second keep their own
  // heights; a time without a row of its own is interpolated as getAltitudeForTime does.
  double getAltitudeForTime_occurrence(double timeOffset, std::int32_t occurrence) const;
  // 0 at or before the first point and 30 s or more after the last.
  double getClimbSpeedForRunTime(double runTime) const;
  // Whether getClimbSpeedForRunTime(runTime) answers the same however far the
  // series grows (its generation unchanged): runTime lies among final entries,
  // and where several of them share it exactly they hold one climb speed (the
  // search may land on any of them).
  bool climbSpeedIsFinalForRunTime(double runTime) const;

 private:
  double lookup(double x, float RunAltitudeEntry::*key, float RunAltitudeEntry::*value) const;

  std::shared_ptr<RunAltitude> runAltitude_;
};

}  // namespace kelvo
