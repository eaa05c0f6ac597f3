#pragma once
// RunStateMachine: the state of the current ride (0 ready, 1 running,
// 2 stopped, 3 done). Every change to running or stopped is logged with its
// time offset in the runState table, and the state with the current run ID is
// kept in the kelvo row so a restarted process finds it again. Owned by the
// Model; main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "ns/Date.h"
#include "storage/RunState.h"

namespace kelvo {

class SQLStatement;

class RunStateMachine {
 public:
  RunStateMachine();
  ~RunStateMachine();
  RunStateMachine(const RunStateMachine&) = delete;
  RunStateMachine& operator=(const RunStateMachine&) = delete;

  std::int32_t runState() const { return runState_; }
  // The one way the recorder changes state. With a date, outside demo mode,
  // a change to 1 or 2 of a current ride adds a runState row at the date's
  // offset from the ride's start. The state is then saved.
  void changeRunState_when(std::int32_t runState, std::optional<ns::Date> when);
  // Writes the state and the current run ID into the kelvo row (state 0 and
  // run -1 in demo mode or for state 0) and sets the icon badge (1 while running).
  void saveRunState(std::int32_t runState);
  // Launch: the state only, no row, no save.
  void loadRunState(std::int32_t runState) { runState_ = runState; }

 private:
  std::int32_t runState_ = RunStateReady;
  std::unique_ptr<SQLStatement> insertStmt_;
  std::unique_ptr<SQLStatement> updateStmt_;
};

}  // namespace kelvo
