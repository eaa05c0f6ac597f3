#pragma once
// RunStopDetection: one run's stop-detection log (the stopDetection rows) as a
// cached array of stop-log entries with the stopped time accumulated before
// each. StopDetectionByTime: its view by time, answering whether the run was
// stopped at a time offset and how much stopped time lay before it. StopLog:
// the stop log of a run from whichever source it was recorded with (automatic
// stop detection, or the user's starts and stops of the run-state log).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "storage/RunDataCache.h"
#include "storage/RunDataPoints.h"

namespace kelvo {

// The common form of the stop-detection log and of the stop log derived from
// the run-state log.
struct StopLogEntry {
  float timeOffset = 0;
  // Seconds of stopped time before this entry.
  float stoppedTime = 0;
  // 0 start or resume, 1 user stop, 2 moving again, 3 stop detected; 1 and 3
  // open a stopped stretch that lasts until the next entry.
  std::int32_t action = 0;
};

inline bool StopLogActionIsStop(std::int32_t action) { return action == 1 || action == 3; }

class RunStopDetectionIteratorDelegate {
 public:
  virtual ~RunStopDetectionIteratorDelegate() = default;
  virtual void runStopDetectionUpdate_timeOffset_deltaTime_action(std::int32_t index, double timeOffset,
                                                                  double deltaTime, std::int32_t action) = 0;
};

class RunStopDetection;
class RunStopDetectionCache : public RunDataCacheOf<RunStopDetection, true> {};
extern std::unique_ptr<RunStopDetectionCache> gRunStopDetectionCache;

class RunStopDetection : public RunDataCacheEntry, public RunStopDetectionIteratorDelegate {
 public:
  static void classInit();
  static void classRelease();
  static void classMemoryWarning();
  // The cached log, built on a miss; nullptr when the run has no rows.
  static std::shared_ptr<RunStopDetection> stopDetectionWithRunID(std::int32_t runID);
  static void purgeStopDetectionWithRunID(std::int32_t runID);
  // The recorder wrote one row of the run: a cached log that held every row
  // before it takes it on its end (with its stopped time, as a read of the
  // table gives it) instead of being read again; otherwise it is dropped.
  static void rowWritten(std::int32_t runID, double timeOffset, std::int32_t action);
  // Drops the run's cached log unless it is the live ride's and holds every
  // row: its recorder keeps it so, and reading it again at each save of the
  // run record would cost the ride's stops each time.
  static void purgeStopDetectionUnlessLiveWithRunID(std::int32_t runID);
  // Number of the run's rows as its cached log holds them, when that is every row; nothing otherwise.
  static std::optional<std::int32_t> heldRowCount(std::int32_t runID);
  // Number of the run's rows; 0 when its data is not to be loaded.
  static std::int32_t count(std::int32_t runID);
  static void iterate_delegate(std::int32_t runID, RunStopDetectionIteratorDelegate* delegate);

  // The cache's builder: nullptr when the run has no rows.
  static std::shared_ptr<RunStopDetection> _initWithRunID(std::int32_t runID);
  RunStopDetection(std::int32_t runID, std::int32_t count);
  // An expired live log stays as it is while no row was written since it was
  // read; otherwise the cache reads it again.
  bool update() override;

  std::int32_t count() const { return count_; }
  const StopLogEntry* array() const { return array_.data(); }

  void runStopDetectionUpdate_timeOffset_deltaTime_action(std::int32_t index, double timeOffset, double deltaTime,
                                                          std::int32_t action) override;

 private:
  // No row of the table was written since the log was read or extended, and the run's data is loaded.
  bool holdsEveryRow() const;

  // The stopDetection table's generation the rows were read at.
  std::uint64_t readAtGeneration_ = 0;
  // The last row's time offset as stored (the entries keep it in single precision).
  double lastRowTimeOffset_ = 0.0;
  std::int32_t count_ = 0;
  std::vector<StopLogEntry> array_;
};

class StopDetectionByTime : public RunDataPoints {
 public:
  // Nothing when the run has no stop-detection log.
  static std::shared_ptr<StopDetectionByTime> initWithRunID(std::int32_t runID);
  StopDetectionByTime(std::int32_t runID, std::shared_ptr<RunStopDetection> runStopDetection);

  const std::shared_ptr<RunStopDetection>& runStopDetection() const { return runStopDetection_; }

  std::int32_t count() const override { return runStopDetection_->count(); }
  double timeOffsetAtIndex(std::int32_t index) const override;

  // A stop (user or detected) logged at an offset in [t1, t2).
  bool stopBetweenTime_andTime(double t1, double t2) const;
  // Whether the run was stopped at t; the stopped time accumulated up to t
  // through the pointer (skipped when null).
  bool getStoppedForTime_pStoppedTime(double t, double* pStoppedTime) const;

 private:
  std::shared_ptr<RunStopDetection> runStopDetection_;
};

class RunStateLog;

// Exactly one source: the stop-detection log for runs recorded with stop
// detection, otherwise the run-state log.
class StopLog {
 public:
  explicit StopLog(std::int32_t runID);

  const std::shared_ptr<RunStopDetection>& runStopDetection() const { return runStopDetection_; }
  const std::shared_ptr<RunStateLog>& runStateLog() const { return runStateLog_; }
  // Nothing and 0 for a run without the chosen log.
  const StopLogEntry* array() const;
  std::int32_t count() const;

 private:
  std::shared_ptr<RunStopDetection> runStopDetection_;
  std::shared_ptr<RunStateLog> runStateLog_;
};

}  // namespace kelvo
