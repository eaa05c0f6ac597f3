#include "storage/RunStopDetection.h"

namespace kelvo {

std::shared_ptr<RunStopDetection> RunStopDetection::stopDetectionWithRunID(std::int32_t) { return nullptr; }
void RunStopDetection::purgeStopDetectionWithRunID(std::int32_t) {}

std::shared_ptr<StopDetectionByTime> StopDetectionByTime::initWithRunID(std::int32_t runID) {
  if (!RunStopDetection::stopDetectionWithRunID(runID)) return nullptr;
  return std::make_shared<StopDetectionByTime>();
}

bool StopDetectionByTime::getStoppedForTime_pStoppedTime(double, double* pStoppedTime) {
  if (pStoppedTime) *pStoppedTime = 0.0;
  return false;
}

}  // namespace kelvo
