// Model: demo mode, which replays a stored ride as if it were being recorded.
// Start, stop and done drive the stopwatch over the stored ride and tell the
// neighbours as a real ride would, but touch neither the processor chain, the
// run-record timer, the state log nor the event log, and the kelvo row keeps
// state 0 with no current ride (so a restarted process never resumes a demo).
#include <cmath>

#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "ns/Clock.h"
#include "recording/Model.h"
#include "recording/RideNeighbours.h"
#include "recording/RunStateMachine.h"
#include "recording/StopWatch.h"
#include "storage/Run.h"
#include "storage/RunCoordsByTime.h"

namespace kelvo {

namespace {

// The demo ride's stored run time; not above 0 when it has none.
double demoStoredRunTime() {
  double runTime = 0;
  if (!Run::
          getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
              gDemoRunID, nullptr, nullptr, nullptr, nullptr, &runTime, nullptr, nullptr, nullptr, nullptr, nullptr,
              nullptr, nullptr))
    return 0;
  return runTime;
}

bool inDemoReplay() {
  std::int32_t state = Model::getRunState();
  return (state == RunStateRunning || state == RunStateStopped) && Model::inDemoMode();
}

}  // namespace

void Model::demoStart() {
  Model* m = shared();
  if (!m) return;
  applog("Model demoStart", "");
  ns::Date when = ns::Clock::now();
  const std::int32_t stateBefore = m->runStateMachine_->runState();
  ns::Date startTime = when;
  Run::
      getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
          gDemoRunID, nullptr, nullptr, &startTime, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr, nullptr);
  m->currentRun_.setRunID_andStartTime(gDemoRunID, startTime);
  StopWatch& stopWatch = *m->stopWatch_;
  // A resumed replay goes on from where it was stopped; a new one begins at the
  // start, whatever an earlier recorded ride left on the clock.
  double runTime = 0, stoppedTime = 0;
  if (stateBefore == RunStateStopped) {
    runTime = stopWatch.runTime();
    stoppedTime = stopWatch.stoppedTime();
  }
  stopWatch.start_runTime_stoppedTime_timeRatio(when, runTime, stoppedTime, gDemoTimeRatio);
  m->runStateMachine_->changeRunState_when(RunStateRunning, std::nullopt);

  tellStartRun(stateBefore == RunStateStopped);
  m->obtainShortenedURL();
  AppShell::proximitySensingCheck();
  AppShell::idleTimerCheck();
  updateVCs();
}

void Model::demoStop() {
  Model* m = shared();
  if (!m) return;
  applog("Model demoStop", "");
  ns::Date when = ns::Clock::now();
  m->stopWatch_->stop(when);
  m->runStateMachine_->changeRunState_when(RunStateStopped, when);
  tellStopRun();
  AppShell::proximitySensingCheck();
  AppShell::idleTimerCheck();
  updateVCs();
}

void Model::demoDoneAndAutoSendMessages(bool autoSend) {
  Model* m = shared();
  if (!m) return;
  applog("Model demoDone", "");
  m->doneInvoked_ = true;
  ns::Date when = ns::Clock::now();
  m->stopWatch_->reset();
  tellDoneRun(autoSend, true);
  if (std::optional<std::string> emailAddr = RideNeighbours::runDoneToEmailAddr()) {
    Run::uploadRunDoneEmailForRun_emailAddr(gDemoRunID, *emailAddr);
  }
  m->runStateMachine_->changeRunState_when(RunStateDone, when);
  if (m->mapLinkNeededAtDone(autoSend)) RideNeighbours::mapLinkUpdate();
  updateVCs();
  m->doneInvoked_ = false;
}

float Model::demoProgress() {
  Model* m = shared();
  if (!m || !inDemoReplay()) return 0;
  double total = demoStoredRunTime();
  if (!(total > 0)) return 0;
  return static_cast<float>(m->stopWatch_->runTime() / total);
}

void Model::setDemoProgress(float progress) {
  Model* m = shared();
  if (!m || !inDemoReplay()) return;
  if (!std::isfinite(progress)) {
    applog("Model setDemoProgress", "progress %f is not a number, ignored", progress);
    return;
  }
  // A slider can overshoot; beyond the ends there is no ride to show.
  double p = progress < 0 ? 0.0 : progress > 1 ? 1.0 : progress;
  double runTime = p * demoStoredRunTime();
  double previousLimit = StopWatch::demoSetRunTimeOffsetLimit(-1);
  auto byTime = RunCoordsByTime::initWithRunID(gDemoRunID);
  double timeOffset = byTime ? byTime->getTimeForRunTime(runTime) : 0;
  double stoppedTime = StopWatch::demoStoppedTimeForTime(timeOffset);
  StopWatch::demoSetRunTimeOffsetLimit(previousLimit);
  m->stopWatch_->setRunTime_stoppedTime(runTime, stoppedTime);
}

}  // namespace kelvo
