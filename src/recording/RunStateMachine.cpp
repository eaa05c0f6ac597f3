/*
 * Moves the ride to a new state in memory and then in the database. A dated change to running or
 * stopped first adds a runState row through one kept insert statement; changeRunState_when then
 * ends in saveRunState, which rewrites the kelvo row and the icon badge. The run ID and start time
 * are read from the Model, so both must be set before a change that is to be logged.
 */
#include "recording/RunStateMachine.h"

#include "recording/Model.h"
#include "storage/RunStateLog.h"
#include "storage/SQLStatement.h"
#include "ui/Application.h"

namespace kelvo {

static constexpr const char* kUpdateKelvoRunStateSQL = "UPDATE kelvo SET runState=?, currentRunID=? WHERE key=1";

RunStateMachine::RunStateMachine()
    : insertStmt_(std::make_unique<SQLStatement>("INSERT INTO runState(runID, timeOffset, runState) VALUES(?, ?, ?)")),
      updateStmt_(std::make_unique<SQLStatement>(kUpdateKelvoRunStateSQL)) {}

RunStateMachine::~RunStateMachine() = default;

void RunStateMachine::changeRunState_when(std::int32_t runState, std::optional<ns::Date> when) {
  runState_ = runState;
  if (when && !Model::inDemoMode() && (runState == RunStateRunning || runState == RunStateStopped)) {
    std::int32_t runID = Model::getCurrentRunID();
    std::optional<ns::Date> start = Model::getCurrentStartTime();
    if (runID > 0 && start) {
      // A ride started at 10:00:00 and stopped at 10:05:30 logs an offset of 330.
      const double timeOffset = when->timeIntervalSinceDate(*start);
      insertStmt_->bindInt(runID);
      insertStmt_->bindDouble(timeOffset);
      insertStmt_->bindInt(runState);
      insertStmt_->step();
      insertStmt_->reset();
      RunStateLog::rowWritten(runID, timeOffset, runState);
    }
  }
  saveRunState(runState);
}

void RunStateMachine::saveRunState(std::int32_t runState) {
  std::int32_t state = runState;
  std::int32_t runID = Model::getCurrentRunID();
  // Only the stored values fall back to ready; runState_ keeps the real state, so a running demo
  // saves 0 and -1 and shows no badge.
  if (Model::inDemoMode() || state == RunStateReady) {
    state = RunStateReady;
    runID = -1;
  }
  SQLStatement stmt(kUpdateKelvoRunStateSQL);
  stmt.bindInt(state);
  stmt.bindInt(runID);
  stmt.step();
  ui::Application::sharedApplication().setApplicationIconBadgeNumber(state == RunStateRunning ? 1 : 0);
}

}  // namespace kelvo
