/*
 * Answers for every run ID that there is no state log, so initWithRunID returns nullptr each time
 * and callers take their no-log path.
 */
#include "recording/RunStateLog.h"

namespace kelvo {

std::shared_ptr<RunStateLog> RunStateLog::stateLogWithRunID(std::int32_t) { return nullptr; }
void RunStateLog::purgeStateLogWithRunID(std::int32_t) {}

std::shared_ptr<RunStateByTime> RunStateByTime::initWithRunID(std::int32_t runID) {
  if (!RunStateLog::stateLogWithRunID(runID)) return nullptr;
  return std::make_shared<RunStateByTime>();
}

double RunStateByTime::timeInState_atTime(std::int32_t, double) { return 0.0; }

}  // namespace kelvo
