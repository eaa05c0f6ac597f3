/*
 * Turns a run's runState rows into a cached log and answers from it how long the run had been in a
 * state by a given time. Rows flow from iterate_delegate into a new RunStateLog, which then
 * derives its stop log and running totals; RunStateByTime shares that log and does the lookups.
 * Each log remembers the table generation it belongs to, and a log whose generation no longer
 * matches counts as out of date. The cache exists only between classInit and classRelease, and
 * without it no log is handed out.
 */
#include "storage/RunStateLog.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/Applog.h"
#include "storage/LiveRun.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"

namespace kelvo {

// Null outside classInit and classRelease, so every static method that uses it checks it first.
std::unique_ptr<RunStateLogCache> gRunStateLogCache;

static constexpr std::int32_t kRunStateLogBytesPerEntry = 20;
// Bounds the index into StateTotals, which has one slot for each of the states 0 to 3.
static constexpr std::int32_t kStateCount = 4;

void RunStateLog::classInit() { gRunStateLogCache = std::make_unique<RunStateLogCache>(); }
void RunStateLog::classRelease() { gRunStateLogCache.reset(); }
void RunStateLog::classMemoryWarning() {
  if (gRunStateLogCache) gRunStateLogCache->memoryWarning();
}

std::shared_ptr<RunStateLog> RunStateLog::stateLogWithRunID(std::int32_t runID) {
  return gRunStateLogCache ? gRunStateLogCache->entryWithRunID(runID) : nullptr;
}

void RunStateLog::purgeStateLogWithRunID(std::int32_t runID) {
  if (gRunStateLogCache) gRunStateLogCache->removeEntryWithRunID(runID);
}

// A run ID of -1 drops the logs of all runs, taking the front entry until the cache is empty.
void RunStateLog::stateWritten(std::int32_t runID) {
  if (!gRunStateLogCache) return;
  if (runID != -1) {
    gRunStateLogCache->removeEntryWithRunID(runID);
    return;
  }
  while (!gRunStateLogCache->cache().empty()) gRunStateLogCache->removeEntry(gRunStateLogCache->cache().front().get());
}

// Saves rereading the rows after an insert: a cached log that is provably one row behind is
// replaced by a copy with the new row added. If that can't be proved, the log is dropped through
// stateWritten and the next request reads the table.
void RunStateLog::rowWritten(std::int32_t runID, double timeOffset, std::int32_t runState) {
  if (!gRunStateLogCache) return;
  const auto& entries = gRunStateLogCache->cache();
  auto hit = std::find_if(entries.begin(), entries.end(), [runID](const auto& e) { return e->runID() == runID; });
  if (hit == entries.end()) return;
  const auto* log = static_cast<const RunStateLog*>(hit->get());
  // The column keeps no negative zero and no NaN: a read gives 0 for both.
  const double stored = timeOffset == 0 || std::isnan(timeOffset) ? 0.0 : timeOffset;
  const std::uint64_t generation = SQLStatement::tableGeneration(SQLStatement::kRunStateTable);
  // Extended only when the table holds exactly the log's rows and this one, which a read would put last.
  const RunStateLogEntry* last = log->count_ > 0 ? &log->array_[static_cast<std::size_t>(log->count_ - 1)] : nullptr;
  // A log read at generation 7 is extended only when the table now stands at 8. The offsets are
  // compared as floats, as the log keeps them, so a row that rounds to the last entry's offset
  // also drops the log.
  if (generation != log->readAtGeneration_ + 1 || log->readWithoutData_ || !last ||
      !(static_cast<float>(stored) > last->timeOffset) || Run::getDontLoadRunDataForRun(runID)) {
    stateWritten(runID);
    return;
  }
  // Whoever else holds the log keeps the rows it was read with: the cache takes a longer copy.
  auto longer = std::make_shared<RunStateLog>(runID, log->count_ + 1);
  for (std::int32_t i = 0; i < log->count_; ++i)
    longer->array_[static_cast<std::size_t>(i)] = log->array_[static_cast<std::size_t>(i)];
  longer->count_ = log->count_;
  longer->runStateUpdate_timeOffset_deltaTime_runState(log->count_, stored, stored - last->timeOffset, runState);
  longer->deriveStopLog();
  longer->sumSpans();
  // Taken over so that the next rowWritten can extend this copy in turn.
  longer->readAtGeneration_ = generation;
  gRunStateLogCache->replaceEntry(log, longer);
}

// Keeps the log only for the live run, and only while neither the table nor the run's load flag
// has changed since the read; in every other case the log is dropped.
void RunStateLog::purgeStateLogUnlessLiveWithRunID(std::int32_t runID) {
  if (!gRunStateLogCache) return;
  const auto& entries = gRunStateLogCache->cache();
  auto hit = std::find_if(entries.begin(), entries.end(), [runID](const auto& e) { return e->runID() == runID; });
  if (hit == entries.end()) return;
  const auto* log = static_cast<const RunStateLog*>(hit->get());
  if (isCurrentLiveRunID(runID) &&
      SQLStatement::tableGeneration(SQLStatement::kRunStateTable) == log->readAtGeneration_ &&
      Run::getDontLoadRunDataForRun(runID) == log->readWithoutData_)
    return;
  purgeStateLogWithRunID(runID);
}

std::int32_t RunStateLog::count(std::int32_t runID) {
  if (Run::getDontLoadRunDataForRun(runID)) return 0;
  SQLStatement stmt("SELECT COUNT(*) FROM runState WHERE runID=?");
  stmt.bindInt(runID);
  stmt.step();
  return stmt.columnInt();
}

// The first delta is measured from 0, so offsets 3, 5 and 12 give deltas 3, 2 and 7. A run whose
// data is not to be loaded yields no rows.
void RunStateLog::iterate_delegate(std::int32_t runID, RunStateLogIteratorDelegate* delegate) {
  if (!delegate || Run::getDontLoadRunDataForRun(runID)) return;
  SQLStatement stmt("SELECT timeOffset, runState FROM runState WHERE runID=? ORDER BY timeOffset ASC");
  stmt.bindInt(runID);
  std::int32_t index = 0;
  double previous = 0.0;
  while (stmt.step() == SQLITE_ROW) {
    double timeOffset = stmt.columnDouble();
    std::int32_t state = stmt.columnInt();
    delegate->runStateUpdate_timeOffset_deltaTime_runState(index, timeOffset, timeOffset - previous, state);
    previous = timeOffset;
    ++index;
  }
}

RunStateLog::RunStateLog(std::int32_t runID, std::int32_t count)
    : RunDataCacheEntry(runID, count * kRunStateLogBytesPerEntry),
      array_(static_cast<std::size_t>(count)),
      stopLogArray_(static_cast<std::size_t>(count)) {}

// Returns null when no rows are read, so a log made here has at least one entry. The generation
// and the load flag are taken before the rows: a write in between would make the log look out of
// date, not wrongly current.
std::shared_ptr<RunStateLog> RunStateLog::_initWithRunID(std::int32_t runID) {
  // One read of the rows, not a count first.
  const std::uint64_t generation = SQLStatement::tableGeneration(SQLStatement::kRunStateTable);
  const bool withoutData = Run::getDontLoadRunDataForRun(runID);
  struct Rows : RunStateLogIteratorDelegate {
    std::vector<std::pair<double, std::int32_t>> rows;
    void runStateUpdate_timeOffset_deltaTime_runState(std::int32_t, double timeOffset, double,
                                                      std::int32_t runState) override {
      rows.emplace_back(timeOffset, runState);
    }
  } read;
  iterate_delegate(runID, &read);
  if (read.rows.empty()) return nullptr;
  auto log = std::make_shared<RunStateLog>(runID, static_cast<std::int32_t>(read.rows.size()));
  double previous = 0.0;
  for (std::size_t i = 0; i < read.rows.size(); ++i) {
    const auto [timeOffset, state] = read.rows[i];
    log->runStateUpdate_timeOffset_deltaTime_runState(static_cast<std::int32_t>(i), timeOffset, timeOffset - previous,
                                                      state);
    previous = timeOffset;
  }
  // Both derivations walk array_ up to count_, so they must follow the last row.
  log->deriveStopLog();
  log->sumSpans();
  log->readAtGeneration_ = generation;
  log->readWithoutData_ = withoutData;
  return log;
}

// The generation belongs to the whole table, so a row written for another run makes this log out
// of date too.
bool RunStateLog::update() {
  if (SQLStatement::tableGeneration(SQLStatement::kRunStateTable) != readAtGeneration_ ||
      Run::getDontLoadRunDataForRun(runID()) != readWithoutData_)
    return false;
  return RunDataCacheEntry::update();
}

// The arrays keep the size given at construction; a row past it is logged and skipped. The offset
// is narrowed to single precision here, and the delta is not used.
void RunStateLog::runStateUpdate_timeOffset_deltaTime_runState(std::int32_t index, double timeOffset, double,
                                                               std::int32_t runState) {
  if (index < 0 || static_cast<std::size_t>(index) >= array_.size()) {
    applog("RunStateLog runStateUpdate", "row %d beyond the %d counted for run %d", index,
           static_cast<std::int32_t>(array_.size()), runID());
    return;
  }
  RunStateLogEntry& e = array_[static_cast<std::size_t>(index)];
  e.timeOffset = static_cast<float>(timeOffset);
  e.runState = runState;
  count_ = std::max(count_, index + 1);
}

// Each entry's stoppedTime is the total up to its own offset, so a stop shows up first in the
// entry after it. Running at 0, stopped at 100, running at 130 and stopped at 200 give 0, 0, 30
// and 30. Ready and done entries are left out, so there are never more stop entries than log
// entries.
void RunStateLog::deriveStopLog() {
  stopLogCount_ = 0;
  for (std::int32_t i = 0; i < count_; ++i) {
    const RunStateLogEntry& e = array_[static_cast<std::size_t>(i)];
    if (e.runState != RunStateRunning && e.runState != RunStateStopped) continue;
    StopLogEntry& s = stopLogArray_[static_cast<std::size_t>(stopLogCount_)];
    s.timeOffset = e.timeOffset;
    s.action = e.runState == RunStateRunning ? 0 : 1;
    if (stopLogCount_ == 0) {
      s.stoppedTime = 0;
    } else {
      const StopLogEntry& p = stopLogArray_[static_cast<std::size_t>(stopLogCount_ - 1)];
      s.stoppedTime = p.action == 1 ? p.stoppedTime + (s.timeOffset - p.timeOffset) : p.stoppedTime;
    }
    ++stopLogCount_;
  }
}

// A stored state outside 0..3 counts for no state.
static void addSpan(RunStateLog::StateTotals& totals, std::int32_t state, double span) {
  if (state >= 0 && state < kStateCount) totals[static_cast<std::size_t>(state)] += span;
}

// Slot i holds the time spent in each state up to entry i, without the span that starts there.
// Running at 0, stopped at 100 and running at 130 give slot 2 running 100 and stopped 30. Out of
// order offsets leave the totals empty, which tells timeInState_atTime to walk the log.
void RunStateLog::sumSpans() {
  spanTotals_.clear();
  const RunStateLogEntry* a = array_.data();
  if (!std::is_sorted(a, a + count_,
                      [](const RunStateLogEntry& x, const RunStateLogEntry& y) { return x.timeOffset < y.timeOffset; }))
    return;
  spanTotals_.resize(static_cast<std::size_t>(count_));
  StateTotals totals = {0.0, 0.0, 0.0, 0.0};
  for (std::int32_t i = 0; i < count_; ++i) {
    // The span is worked out in single precision and added in double, as a walk of the log adds it.
    if (i > 0) addSpan(totals, a[i - 1].runState, a[i].timeOffset - a[i - 1].timeOffset);
    spanTotals_[static_cast<std::size_t>(i)] = totals;
  }
}

// The view holds the log itself, so it keeps its rows even when the cache drops or replaces that
// log.
std::shared_ptr<RunStateByTime> RunStateByTime::initWithRunID(std::int32_t runID) {
  auto log = RunStateLog::stateLogWithRunID(runID);
  if (!log) return nullptr;
  return std::make_shared<RunStateByTime>(runID, std::move(log));
}

RunStateByTime::RunStateByTime(std::int32_t runID, std::shared_ptr<RunStateLog> runStateLog)
    : RunDataPoints(runID), runStateLog_(std::move(runStateLog)) {}

double RunStateByTime::timeOffsetAtIndex(std::int32_t index) const {
  if (index < 0 || index >= count()) return 0.0;
  return runStateLog_->array()[index].timeOffset;
}

// Returns the first index from 1 on whose offset is not before t, or n when there is none. It
// needs at least one entry and offsets in order. The place is remembered between calls, so lookups
// at rising times move on only a few entries.
std::int32_t RunStateByTime::walkEnd(double t) const {
  const RunStateLogEntry* a = runStateLog_->array();
  const std::int32_t n = count();
  std::int32_t i = std::clamp(place_, 1, n);
  // Every entry before the place lies before t: walk on from there. Otherwise
  // the end lies before the place, found by halving.
  if (i == 1 || t > a[i - 1].timeOffset) {
    while (i < n && t > a[i].timeOffset) ++i;
  } else {
    // The entry just before the place is not before t, so the answer lies inside the searched
    // range.
    i = static_cast<std::int32_t>(
        std::lower_bound(a + 1, a + i, t, [](const RunStateLogEntry& x, double at) { return at > x.timeOffset; }) - a);
  }
  place_ = i;
  return i;
}

double RunStateByTime::timeInState_atTime(std::int32_t state, double t) const {
  std::int32_t n = count();
  const RunStateLogEntry* a = runStateLog_->array();
  // Tells an empty log from a state that took no time, so callers must handle the negative value.
  if (n <= 0) return -1.0;
  if (state < 0 || state >= kStateCount) {
    applog("RunStateByTime timeInState", "no state %d", state);
    return 0.0;
  }
  // The live run is still in its last state: its run time runs on past the log.
  if (a[n - 1].timeOffset < t && state == RunStateRunning && runStateLog_->isCurrentLiveRunID(runID())) {
    double runTime = 0.0;
    LiveRun::getRunTime(&runTime);
    return runTime - (LiveRun::getCurrentTimeOffset() - t);
  }
  // A lone entry's state is counted from 0, not from the entry's own offset.
  if (n == 1) return a[0].runState == state ? t : 0.0;
  const std::vector<RunStateLog::StateTotals>& before = runStateLog_->spanTotals();
  if (before.empty()) {
    // Offsets out of order: only the whole walk tells.
    RunStateLog::StateTotals totals = {0.0, 0.0, 0.0, 0.0};
    std::int32_t i = 1;
    for (; i < n && t > a[i].timeOffset; ++i) addSpan(totals, a[i - 1].runState, a[i].timeOffset - a[i - 1].timeOffset);
    if (i < n) addSpan(totals, a[i - 1].runState, t - a[i - 1].timeOffset);
    return totals[static_cast<std::size_t>(state)];
  }
  // With running at 0, stopped at 100 and running at 130, t = 110 gives i = 2: slot 1 holds
  // running 100, and the open span adds stopped 10.
  const std::int32_t i = walkEnd(t);
  RunStateLog::StateTotals totals = before[static_cast<std::size_t>(i - 1)];
  // Time after the last entry is not counted.
  if (i < n) addSpan(totals, a[i - 1].runState, t - a[i - 1].timeOffset);
  return totals[static_cast<std::size_t>(state)];
}

// Looks for a stop entry from t1 up to but not including t2. A stop that began before t1 and lasts
// into the range does not count. The search relies on offsets in order.
bool RunStateByTime::stopBetweenTime_andTime(double t1, double t2) const {
  const RunStateLogEntry* a = runStateLog_->array();
  std::int32_t n = count();
  const RunStateLogEntry* e =
      std::lower_bound(a, a + n, t1, [](const RunStateLogEntry& x, double t) { return x.timeOffset < t; });
  for (; e != a + n && e->timeOffset < t2; ++e) {
    if (e->runState == RunStateStopped) return true;
  }
  return false;
}

// An exact hit on a resume still answers stopped: with a stop at 100 and a resume at 130, t = 130
// gives stopped and 131 gives running. Times outside the log take the state of the nearest end.
std::int32_t RunStateByTime::oldGetStateForTimeDontUseAnymore(double t) const {
  std::int32_t n = count();
  const RunStateLogEntry* a = runStateLog_->array();
  if (n <= 0) return RunStateReady;
  if (t <= a[0].timeOffset) return a[0].runState;
  if (t > a[n - 1].timeOffset) return a[n - 1].runState;
  auto resumeAt = [a](std::int32_t c) {
    return c > 0 && a[c].runState == RunStateRunning && a[c - 1].runState == RunStateStopped;
  };
  if (t == a[n - 1].timeOffset) return resumeAt(n - 1) ? RunStateStopped : a[n - 1].runState;
  std::int32_t lo = 0, hi = 0;
  std::int32_t c = findIndexForTimeOffset_pLow_pHigh(t, &lo, &hi);
  if (c < 0) return a[lo].runState;
  return resumeAt(c) ? RunStateStopped : a[c].runState;
}

}  // namespace kelvo
