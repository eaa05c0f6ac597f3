#pragma once
// RunSplits: a stored run cut into splits of one major distance unit of its
// activity's measure (mile, kilometre or nautical mile). Each split's values
// are looked up in the run's coordinate, altitude and stop series at the
// split's start and end distances. A run of one unit or less has no splits; a
// fractional last unit is a split of its own, and the last split always runs
// to the run's end.
//
// Made for one screen or export and dropped with it: it holds the series it
// was built with and does not follow later changes of the run. Main thread only.

#include <cstdint>
#include <memory>

namespace kelvo {

class Activity;
class RunAltitudeByDistance;
class RunCoords;
class RunCoordsByTime;
class RunStateByTime;
class StopDetectionByTime;

// Times and distance are cumulative at the split's end; the rest belong to the
// split alone.
struct RunSplitInfo {
  double totalTime = 0;    // elapsed seconds from the run's start
  double runTime = 0;      // moving seconds from the run's start
  double stoppedTime = 0;  // stopped seconds within the split
  double latitude = 0;
  double longitude = 0;
  double altitude = 0;  // metres; 0 without an altitude series
  double distance = 0;  // metres from the run's start
  double speed = 0;     // m/s over the split
  double pace = 0;      // s/m over the split
  double maxSpeed = 0;
  double minPace = 0;
  double ascent = 0;
  double descent = 0;
  double calories = 0;  // kcal; 0 when the activity has no calorie support
};

class RunSplits {
 public:
  explicit RunSplits(std::int32_t runID);
  ~RunSplits();
  RunSplits(const RunSplits&) = delete;
  RunSplits& operator=(const RunSplits&) = delete;

  std::int32_t count() const { return count_; }
  // Fills split `index` (0 … count − 1); leaves the record alone, with a log
  // line for a bad index, when there is no such split.
  void getInfo_forSplitWithIndex(RunSplitInfo* pInfo, std::int32_t index) const;

  std::int32_t runID() const { return runID_; }
  void setRunID(std::int32_t v) { runID_ = v; }
  void setCount(std::int32_t v) { count_ = v; }
  bool stopDetectionEnabled() const { return stopDetectionEnabled_; }
  void setStopDetectionEnabled(bool v) { stopDetectionEnabled_ = v; }
  const std::shared_ptr<RunCoords>& runCoords() const { return runCoords_; }
  void setRunCoords(std::shared_ptr<RunCoords> v);
  const std::shared_ptr<RunCoordsByTime>& runCoordsByTime() const { return runCoordsByTime_; }
  void setRunCoordsByTime(std::shared_ptr<RunCoordsByTime> v);
  const std::shared_ptr<RunAltitudeByDistance>& runAltitudeByDistance() const { return runAltitudeByDistance_; }
  void setRunAltitudeByDistance(std::shared_ptr<RunAltitudeByDistance> v);
  const std::shared_ptr<RunStateByTime>& runStateByTime() const { return runStateByTime_; }
  void setRunStateByTime(std::shared_ptr<RunStateByTime> v);
  const std::shared_ptr<StopDetectionByTime>& stopDetectionByTime() const { return stopDetectionByTime_; }
  void setStopDetectionByTime(std::shared_ptr<StopDetectionByTime> v);
  const std::shared_ptr<Activity>& activity() const { return activity_; }
  void setActivity(std::shared_ptr<Activity> v);

 private:
  std::int32_t distanceMeasure() const;
  // Stopped seconds from the run's start up to the time offset.
  double stoppedTimeAtTime(double timeOffset) const;

  std::int32_t runID_ = -1;
  std::int32_t count_ = 0;
  bool stopDetectionEnabled_ = false;
  std::shared_ptr<RunCoords> runCoords_;
  std::shared_ptr<RunCoordsByTime> runCoordsByTime_;
  std::shared_ptr<RunAltitudeByDistance> runAltitudeByDistance_;
  std::shared_ptr<RunStateByTime> runStateByTime_;
  std::shared_ptr<StopDetectionByTime> stopDetectionByTime_;
  std::shared_ptr<Activity> activity_;
};

}  // namespace kelvo
