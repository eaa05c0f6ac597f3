/*
 * Passes questions and requests about the current ride on to a registered host, so that callers
 * don't depend on the recorder itself. Questions that a test double covers are answered from it
 * first, then from the host, and finally by a fixed "nothing there" value. Requests go to the host
 * alone. The two pointers below are the whole state, and both may be null at any time.
 */
#include "storage/LiveRun.h"

namespace kelvo {

namespace {

// Neither pointer is owned: whoever sets one must keep the object alive until it is replaced or
// cleared.
LiveRun::Host* gLiveRunHost = nullptr;
const LiveRun::TestDouble* gLiveRunTestDouble = nullptr;

}  // namespace

void LiveRun::setHost(Host* host) { gLiveRunHost = host; }
LiveRun::Host* LiveRun::host() { return gLiveRunHost; }
void LiveRun::setTestDouble(const TestDouble* testDouble) { gLiveRunTestDouble = testDouble; }
const LiveRun::TestDouble* LiveRun::testDouble() { return gLiveRunTestDouble; }

std::int32_t LiveRun::getRunState() {
  if (gLiveRunTestDouble) return gLiveRunTestDouble->runState;
  return gLiveRunHost ? gLiveRunHost->getRunState() : RunStateReady;
}

bool LiveRun::inDemoMode() {
  if (gLiveRunTestDouble) return gLiveRunTestDouble->demoMode;
  return gLiveRunHost && gLiveRunHost->inDemoMode();
}

std::int32_t LiveRun::getCurrentRunID() {
  if (gLiveRunTestDouble) return gLiveRunTestDouble->currentRunID;
  return gLiveRunHost ? gLiveRunHost->getCurrentRunID() : -1;
}

// Built on the two getters above, so it follows the double or the host without asking either
// directly. A ride in the done state still has an ID there, but gives -1 here.
std::int32_t LiveRun::getCurrentLiveRunID() {
  std::int32_t state = getRunState();
  return state == RunStateRunning || state == RunStateStopped ? getCurrentRunID() : -1;
}

double LiveRun::getCurrentTimeOffset() {
  if (gLiveRunTestDouble) return gLiveRunTestDouble->currentTimeOffset;
  return gLiveRunHost ? gLiveRunHost->getCurrentTimeOffset() : -1;
}

std::optional<loc::Location> LiveRun::getCurrentLocation() {
  if (gLiveRunTestDouble) return gLiveRunTestDouble->currentLocation;
  return gLiveRunHost ? gLiveRunHost->getCurrentLocation() : std::nullopt;
}

// A null p merely asks whether there is a value. When the double has none, the answer is false and
// *p is left untouched, so callers must check the result before reading it.
bool LiveRun::getRunTime(double* p) {
  if (gLiveRunTestDouble) {
    if (!gLiveRunTestDouble->runTime) return false;
    if (p) *p = *gLiveRunTestDouble->runTime;
    return true;
  }
  return gLiveRunHost && gLiveRunHost->getRunTime(p);
}

bool LiveRun::getRunSpeed(double* p) {
  if (gLiveRunTestDouble) {
    if (!gLiveRunTestDouble->runSpeed) return false;
    if (p) *p = *gLiveRunTestDouble->runSpeed;
    return true;
  }
  return gLiveRunHost && gLiveRunHost->getRunSpeed(p);
}

// From here on the double is not consulted: even while one is set, these calls reach the host, or
// answer false without one.
bool LiveRun::getRunAverageSpeed(double* p) { return gLiveRunHost && gLiveRunHost->getRunAverageSpeed(p); }
bool LiveRun::getRunAveragePace(double* p) { return gLiveRunHost && gLiveRunHost->getRunAveragePace(p); }

bool LiveRun::getSpecialRunTime_run_kind(double* p, std::int32_t run, std::int32_t kind) {
  return gLiveRunHost && gLiveRunHost->getSpecialRunTime_run_kind(p, run, kind);
}

bool LiveRun::getSpecialRunDistance_run_kind(double* p, std::int32_t run, std::int32_t kind) {
  return gLiveRunHost && gLiveRunHost->getSpecialRunDistance_run_kind(p, run, kind);
}

bool LiveRun::getCompetitorRunTime_run_competitorRunID(double* p, std::int32_t run, std::int32_t competitorRunID) {
  return gLiveRunHost && gLiveRunHost->getCompetitorRunTime_run_competitorRunID(p, run, competitorRunID);
}

bool LiveRun::getCompetitorRunDistance_run_competitorRunID(double* p, std::int32_t run, std::int32_t competitorRunID) {
  return gLiveRunHost && gLiveRunHost->getCompetitorRunDistance_run_competitorRunID(p, run, competitorRunID);
}

// Without a host this does nothing and reports nothing, so a caller can't tell whether the request
// was carried out.
void LiveRun::doneAndWarn_discard_autoSendMessages(bool warn, bool discard, bool autoSend) {
  if (gLiveRunHost) gLiveRunHost->doneAndWarn_discard_autoSendMessages(warn, discard, autoSend);
}

void LiveRun::reset() {
  if (gLiveRunHost) gLiveRunHost->reset();
}

void LiveRun::updateVCs() {
  if (gLiveRunHost) gLiveRunHost->updateVCs();
}

}  // namespace kelvo
