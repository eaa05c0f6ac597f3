#include "storage/RunAltitude.h"

namespace kelvo {

std::shared_ptr<RunAltitude> RunAltitude::altitudeWithRunID(std::int32_t) { return nullptr; }
void RunAltitude::purgeAltitudeWithRunID(std::int32_t) {}

RunAltitudeEntry* RunAltitude::lastEntry() { return array_.empty() ? nullptr : &array_.back(); }

RunAltitudeEntry* RunAltitude::lastEntryWithoutCurrent() {
  std::int32_t n = count();
  if (lastEntryIsCurrent_) return n >= 2 ? &array_[n - 2] : nullptr;
  return n >= 1 ? &array_[n - 1] : nullptr;
}

std::shared_ptr<RunAltitudeByDistance> RunAltitudeByDistance::initWithRunID(std::int32_t runID) {
  if (!RunAltitude::altitudeWithRunID(runID)) return nullptr;
  return std::make_shared<RunAltitudeByDistance>();
}

double RunAltitudeByDistance::getClimbSpeedForRunTime(double) { return 0.0; }

}  // namespace kelvo
