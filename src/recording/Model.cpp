#include "recording/Model.h"

namespace kelvo {

static const Model::LiveTestDouble* gLiveTestDouble = nullptr;

void Model::setLiveTestDouble(const LiveTestDouble* liveTestDouble) { gLiveTestDouble = liveTestDouble; }

// No run under way until the recording engine takes over these answers.
std::int32_t Model::getRunState() { return gLiveTestDouble ? gLiveTestDouble->runState : 0; }
std::int32_t Model::getCurrentRunID() { return gLiveTestDouble ? gLiveTestDouble->currentRunID : -1; }
std::int32_t Model::getCurrentLiveRunID() {
  if (!gLiveTestDouble) return -1;
  std::int32_t state = gLiveTestDouble->runState;
  return state == 1 || state == 2 ? gLiveTestDouble->currentRunID : -1;
}
bool Model::inDemoMode() { return gLiveTestDouble && gLiveTestDouble->demoMode; }
double Model::getCurrentTimeOffset() { return gLiveTestDouble ? gLiveTestDouble->currentTimeOffset : 0.0; }

bool Model::getRunSpeed(double* p) {
  if (!gLiveTestDouble || !gLiveTestDouble->runSpeed) return false;
  if (p) *p = *gLiveTestDouble->runSpeed;
  return true;
}

std::optional<loc::Location> Model::getCurrentLocation() {
  return gLiveTestDouble ? gLiveTestDouble->currentLocation : std::nullopt;
}

void Model::doneAndWarn_discard_autoSendMessages(bool, bool, bool) {}
void Model::reset() {}
void Model::updateVCs() {}

bool Model::getRunTime(double* p) {
  if (!gLiveTestDouble || !gLiveTestDouble->runTime) return false;
  if (p) *p = *gLiveTestDouble->runTime;
  return true;
}
bool Model::getRunAverageSpeed(double*) { return false; }
bool Model::getRunAveragePace(double*) { return false; }

bool Model::getSpecialRunTime_run_kind(double*, std::int32_t, std::int32_t) { return false; }
bool Model::getSpecialRunDistance_run_kind(double*, std::int32_t, std::int32_t) { return false; }
bool Model::getCompetitorRunTime_run_competitorRunID(double*, std::int32_t, std::int32_t) { return false; }
bool Model::getCompetitorRunDistance_run_competitorRunID(double*, std::int32_t, std::int32_t) { return false; }

}  // namespace kelvo
