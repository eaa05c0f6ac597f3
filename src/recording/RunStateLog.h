#pragma once
// RunStateLog: a run's cached log of state changes (the runState rows), and its
// view by time. Only the surface the run records use is here so far.

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo {

struct RunStateLogEntry {
  float timeOffset = 0;
  std::int32_t runState = 0;
};

class RunStateLog {
 public:
  // The cached log, nothing when the run has no log rows.
  static std::shared_ptr<RunStateLog> stateLogWithRunID(std::int32_t runID);
  static void purgeStateLogWithRunID(std::int32_t runID);

  std::int32_t count() const { return static_cast<std::int32_t>(array_.size()); }
  RunStateLogEntry* lastEntry() { return array_.empty() ? nullptr : &array_.back(); }

 private:
  std::vector<RunStateLogEntry> array_;
};

class RunStateByTime {
 public:
  // Nothing when the run has no state log.
  static std::shared_ptr<RunStateByTime> initWithRunID(std::int32_t runID);
  // Seconds spent in `state` up to the time offset.
  double timeInState_atTime(std::int32_t state, double timeOffset);
};

}  // namespace kelvo
