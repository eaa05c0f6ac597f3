#pragma once
// RunStateLog: one run's log of state changes (the runState rows: 1 running,
// 2 stopped, with their time offsets), cached per run, with the stop log
// derived from it. RunStateByTime: its view by time, answering how long the run
// spent in a state up to a time offset and whether it was stopped within a
// span; the series use it for moving time when stop detection is off.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "storage/RunDataCache.h"
#include "storage/RunDataPoints.h"
#include "storage/RunState.h"
#include "storage/RunStopDetection.h"

namespace kelvo {

struct RunStateLogEntry {
  float timeOffset = 0;
  std::int32_t runState = RunStateReady;
};

class RunStateLogIteratorDelegate {
 public:
  virtual ~RunStateLogIteratorDelegate() = default;
  virtual void runStateUpdate_timeOffset_deltaTime_runState(std::int32_t index, double timeOffset, double deltaTime,
                                                            std::int32_t runState) = 0;
};

class RunStateLog;
class RunStateLogCache : public RunDataCacheOf<RunStateLog, true> {};
extern std::unique_ptr<RunStateLogCache> gRunStateLogCache;

class RunStateLog : public RunDataCacheEntry, public RunStateLogIteratorDelegate {
 public:
  static void classInit();
  static void classRelease();
  static void classMemoryWarning();
  // The cached log, built on a miss; nullptr when the run has no log rows.
  static std::shared_ptr<RunStateLog> stateLogWithRunID(std::int32_t runID);
  static void purgeStateLogWithRunID(std::int32_t runID);
  // A writer changed the run's rows (-1: any run's, as after a rollback). Every
  // writer of the ride being recorded says so, so that the ride's cached log,
  // while it has not expired, can be trusted without reading it again.
  static void stateWritten(std::int32_t runID);
  // The recorder wrote one row of the run: a cached log that held every row before it takes it on its end
  // instead of being read again (its save may be waiting for the database); otherwise as stateWritten.
  static void rowWritten(std::int32_t runID, double timeOffset, std::int32_t runState);
  // Drops the run's cached log unless it is the live ride's and holds every row (rowWritten keeps it so).
  static void purgeStateLogUnlessLiveWithRunID(std::int32_t runID);
  static void iterate_delegate(std::int32_t runID, RunStateLogIteratorDelegate* delegate);
  // Number of the run's rows; 0 when its data is not to be loaded.
  static std::int32_t count(std::int32_t runID);

  // The cache's builder: nullptr when the run has no rows.
  static std::shared_ptr<RunStateLog> _initWithRunID(std::int32_t runID);
  RunStateLog(std::int32_t runID, std::int32_t count);
  // An expired live log stays as it is while no state row was written since it
  // was read; otherwise the cache reads it again.
  bool update() override;

  std::int32_t count() const { return count_; }
  const RunStateLogEntry* array() const { return array_.data(); }
  std::int32_t stopLogCount() const { return stopLogCount_; }
  const StopLogEntry* stopLogArray() const { return stopLogArray_.data(); }
  // Seconds in each state (0..3) from the first entry up to entry k, summed in
  // log order: spanTotals()[k]. Empty when the offsets are not in order.
  using StateTotals = std::array<double, 4>;
  const std::vector<StateTotals>& spanTotals() const { return spanTotals_; }
  // nullptr when the log is empty.
  RunStateLogEntry* lastEntry() { return count_ > 0 ? &array_[static_cast<std::size_t>(count_ - 1)] : nullptr; }

  void runStateUpdate_timeOffset_deltaTime_runState(std::int32_t index, double timeOffset, double deltaTime,
                                                    std::int32_t runState) override;

 private:
  void deriveStopLog();
  void sumSpans();

  // What the rows were read under.
  std::uint64_t readAtGeneration_ = 0;
  bool readWithoutData_ = false;
  std::int32_t count_ = 0;
  std::vector<RunStateLogEntry> array_;
  std::int32_t stopLogCount_ = 0;
  std::vector<StopLogEntry> stopLogArray_;
  std::vector<StateTotals> spanTotals_;
};

class RunStateByTime : public RunDataPoints {
 public:
  // Nothing when the run has no state log.
  static std::shared_ptr<RunStateByTime> initWithRunID(std::int32_t runID);
  RunStateByTime(std::int32_t runID, std::shared_ptr<RunStateLog> runStateLog);

  const std::shared_ptr<RunStateLog>& runStateLog() const { return runStateLog_; }

  std::int32_t count() const override { return runStateLog_->count(); }
  double timeOffsetAtIndex(std::int32_t index) const override;

  // Seconds spent in `state` (0..3) up to the time offset; -1 without entries.
  // A series asks in time order: each answer starts from the place the last
  // one reached, so a whole series costs its points plus the log's entries.
  double timeInState_atTime(std::int32_t state, double timeOffset) const;
  // A stop logged at an offset in [t1, t2).
  bool stopBetweenTime_andTime(double t1, double t2) const;
  // Only for the upgrade step that adds distances to coordinates.
  std::int32_t oldGetStateForTimeDontUseAnymore(double timeOffset) const;

 private:
  // The first entry after the first, not before t: where the walk of the
  // log from its start for t stops.
  std::int32_t walkEnd(double t) const;

  std::shared_ptr<RunStateLog> runStateLog_;
  // The walk's end for the last time asked.
  mutable std::int32_t place_ = 1;
};

}  // namespace kelvo
