/*
 * Builds the chain of processors, owns them and passes each event along it from front to back, so
 * a processor sees what those before it have already done with the same event. Run state and
 * current fix come from a host shared by the whole process and are read once per event, ahead of
 * the loop. Values for callers go the other way: a getter picks its processor by position and
 * forwards the call.
 */
#include "recording/LPManager.h"

#include "recording/LPAll.h"
#include "recording/LPBadGPSTime.h"
#include "recording/LPClimbSpeedo.h"
#include "recording/LPCull.h"
#include "recording/LPGPS.h"
#include "recording/LPSpeedo.h"
#include "recording/LPStopDetection.h"
#include "recording/Model.h"
#include "storage/Activity.h"
#include "storage/Run.h"

namespace kelvo {

namespace {

// Answers for a chain that the run control has not connected to itself.
class LPDefaultHost final : public LPManagerHost {
 public:
  std::int32_t getRunState() override { return Model::getRunState(); }
  std::optional<loc::Location> getCurrentLocation() override { return Model::getCurrentLocation(); }
  std::shared_ptr<Activity> getRunActivity() override { return Activity::selectedActivity(); }
  std::shared_ptr<Activity> activityForRun(std::int32_t runID) override { return Run::activityForRun(runID); }
  void restartLocationManager() override {}
};

LPManagerHost* gLPManagerHost = nullptr;

// Built on the first call that finds no installed host, then kept for the rest of the process.
LPManagerHost& DefaultHost() {
  static LPDefaultHost host;
  return host;
}

}  // namespace

// The pointer is static because processors such as LPSpeedo ask LPManager::host() without going
// through a manager instance.
void LPManager::setHost(LPManagerHost* host) { gLPManagerHost = host; }

LPManagerHost& LPManager::host() { return gLPManagerHost ? *gLPManagerHost : DefaultHost(); }

LPManager::LPManager() {
  // Slots start out null and are filled by position. The loops and accessors dereference them
  // unchecked, so a new position needs both a higher LPProcessorCount and its processor here.
  locationProcessors_.resize(LPProcessorCount);
  locationProcessors_[LPPositionStopDetection] = std::make_unique<LPStopDetection>();
  locationProcessors_[LPPositionSpeedo] = std::make_unique<LPSpeedo>();
  locationProcessors_[LPPositionClimbSpeedo] = std::make_unique<LPClimbSpeedo>();
  locationProcessors_[LPPositionCull] = std::make_unique<LPCull>();
  locationProcessors_[LPPositionAll] = std::make_unique<LPAll>();
  locationProcessors_[LPPositionBadGPSTime] = std::make_unique<LPBadGPSTime>();
  locationProcessors_[LPPositionGPS] = std::make_unique<LPGPS>();
  // Comes after all slots are filled, so a processor that goes through its manager finds the
  // others in place.
  for (auto& lp : locationProcessors_) lp->setManager(this);
}

// The loop is needed because the standard does not fix the order in which a vector destroys its
// elements.
LPManager::~LPManager() {
  // Back to front, so no processor outlives one it asks through the manager.
  while (!locationProcessors_.empty()) locationProcessors_.pop_back();
}

void LPManager::locationManagerDidUpdateToLocation(const loc::Location& location) {
  // Read before the loop, so every processor is given the same state for this fix.
  const std::int32_t runState = host().getRunState();
  for (auto& lp : locationProcessors_) {
    lp->locationManagerDidUpdateToLocation_runState_disposition(location, runState, LPDispositionLive);
  }
}

void LPManager::locationManagerDidFailWithError(const ns::Error& error) {
  const std::int32_t runState = host().getRunState();
  for (auto& lp : locationProcessors_) lp->locationManagerDidFailWithError_runState(error, runState);
}

void LPManager::startRun_when_startTime_badGPSTime(std::int32_t runID, ns::Date when, ns::Date startTime,
                                                   double badGPSTime) {
  const std::int32_t runState = host().getRunState();
  // One snapshot serves the whole chain. Without a known fix the processors are started but fed
  // nothing until the next live one.
  const std::optional<loc::Location> current = host().getCurrentLocation();
  for (auto& lp : locationProcessors_) {
    lp->startRun_when_startTime_badGPSTime(runID, when, startTime, badGPSTime);
    if (current) lp->locationManagerDidUpdateToLocation_runState_disposition(*current, runState, LPDispositionStart);
  }
}

void LPManager::stopRun(ns::Date when) {
  const std::int32_t runState = host().getRunState();
  const std::optional<loc::Location> current = host().getCurrentLocation();
  for (auto& lp : locationProcessors_) {
    // The fix goes in ahead of the stop because LPStopDetection drops fixes while running_ is
    // false. Being first in the chain, it is also stopped before LPCull gets this fix, so it
    // closes its stop against the path as kept up to then.
    if (current) lp->locationManagerDidUpdateToLocation_runState_disposition(*current, runState, LPDispositionFlush);
    lp->stopRun(when);
  }
}

LPStopDetection& LPManager::stopDetection() const {
  // The cast is unchecked, here and in the accessors below: it holds only while the constructor
  // puts this type at this position.
  return static_cast<LPStopDetection&>(*locationProcessors_[LPPositionStopDetection]);
}
LPSpeedo& LPManager::speedo() const { return static_cast<LPSpeedo&>(*locationProcessors_[LPPositionSpeedo]); }
LPClimbSpeedo& LPManager::climbSpeedo() const {
  return static_cast<LPClimbSpeedo&>(*locationProcessors_[LPPositionClimbSpeedo]);
}
LPCull& LPManager::cull() const { return static_cast<LPCull&>(*locationProcessors_[LPPositionCull]); }
LPAll& LPManager::all() const { return static_cast<LPAll&>(*locationProcessors_[LPPositionAll]); }
LPBadGPSTime& LPManager::badGPSTimeProcessor() const {
  return static_cast<LPBadGPSTime&>(*locationProcessors_[LPPositionBadGPSTime]);
}
LPGPS& LPManager::gps() const { return static_cast<LPGPS&>(*locationProcessors_[LPPositionGPS]); }

bool LPManager::getSpeedoSpeed(double* p) const { return speedo().getSpeed(p); }
bool LPManager::getSpeedoPace(double* p) const { return speedo().getPace(p); }
bool LPManager::getClimbSpeedoClimbSpeed(double* p) const { return climbSpeedo().getClimbSpeed(p); }
bool LPManager::getClimbSpeedoGradePercent(double* p) const { return climbSpeedo().getGradePercent(p); }
double LPManager::badGPSTime() const { return badGPSTimeProcessor().badGPSTime(); }
double LPManager::stoppedTimeSinceStart() const { return stopDetection().stoppedTimeSinceStart(); }
bool LPManager::stopDetected() const { return stopDetection().stopDetected(); }
// Const here, yet the call can change LPGPS by ending its acquiring phase; the constness of the
// manager does not reach through the unique_ptr.
std::int32_t LPManager::gpsStatus() const { return gps().gpsStatus(); }

}  // namespace kelvo
