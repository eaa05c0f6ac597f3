/*
 * A start stores the run's id and start time and raises the running flag; a stop lowers only the
 * flag.
 */
#include "recording/LP.h"

namespace kelvo {

void LP::startRun_when_startTime_badGPSTime(std::int32_t runID, ns::Date /*when*/, ns::Date startTime,
                                            double /*badGPSTime*/) {
  runID_ = runID;
  runStartTime_ = startTime;
  running_ = true;
}

void LP::stopRun(ns::Date /*when*/) { running_ = false; }

}  // namespace kelvo
