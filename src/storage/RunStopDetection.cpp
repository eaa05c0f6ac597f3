/*
 * Turns a run's stopDetection rows into one array in time order, each entry carrying the stopped
 * time before it, and answers questions by time from that array. On a cache miss the rows are
 * counted, the array is sized and iterate_delegate feeds them in one by one; later rowWritten may
 * append single rows to the cached log. Both ways store an entry through the same delegate method.
 * Whether a log is still current rests on the table's generation, noted when the log was read or
 * last extended.
 */
#include "storage/RunStopDetection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

#include "storage/Run.h"
#include "storage/RunStateLog.h"
#include "storage/SQLStatement.h"

namespace kelvo {

// Null before classInit and after classRelease; the static methods then act as if no log were
// cached.
std::unique_ptr<RunStopDetectionCache> gRunStopDetectionCache;

// Two floats and a 32-bit integer of 4 bytes each: a log of 50 entries reports 600 bytes to the
// cache.
static constexpr std::int32_t kStopLogEntryBytes = 12;

void RunStopDetection::classInit() { gRunStopDetectionCache = std::make_unique<RunStopDetectionCache>(); }
void RunStopDetection::classRelease() { gRunStopDetectionCache.reset(); }
void RunStopDetection::classMemoryWarning() {
  if (gRunStopDetectionCache) gRunStopDetectionCache->memoryWarning();
}

std::shared_ptr<RunStopDetection> RunStopDetection::stopDetectionWithRunID(std::int32_t runID) {
  return gRunStopDetectionCache ? gRunStopDetectionCache->entryWithRunID(runID) : nullptr;
}

void RunStopDetection::purgeStopDetectionWithRunID(std::int32_t runID) {
  if (gRunStopDetectionCache) gRunStopDetectionCache->removeEntryWithRunID(runID);
}

// The run's log as the cache holds it, looked at without a lookup (nothing is
// built or refreshed); nullptr when the cache has none.
static const std::shared_ptr<RunDataCacheEntry>* cachedLog(std::int32_t runID) {
  if (!gRunStopDetectionCache) return nullptr;
  // Callers get the address of the cache's own shared_ptr, since a copy would itself raise the
  // use_count that rowWritten tests.
  const auto& entries = gRunStopDetectionCache->cache();
  auto hit = std::find_if(entries.begin(), entries.end(), [runID](const auto& e) { return e->runID() == runID; });
  return hit == entries.end() ? nullptr : &*hit;
}

void RunStopDetection::rowWritten(std::int32_t runID, double timeOffset, std::int32_t action) {
  const std::shared_ptr<RunDataCacheEntry>* held = cachedLog(runID);
  if (!held) return;
  auto* log = static_cast<RunStopDetection*>(held->get());
  // The column keeps no negative zero and no NaN: a read gives 0 for both.
  const double stored = timeOffset == 0 || std::isnan(timeOffset) ? 0.0 : timeOffset;
  // For a log read at generation 41, 42 here means that this row's write is the only one since; 43
  // means that another came between, perhaps for another run.
  const std::uint64_t generation = SQLStatement::tableGeneration(SQLStatement::kStopDetectionTable);
  // Extended only when the table holds exactly the log's rows and this one, which a read would put last:
  // rows of one time offset come in an order of the database's own.
  const bool extend = generation == log->readAtGeneration_ + 1 && stored > log->lastRowTimeOffset_ &&
                      !Run::getDontLoadRunDataForRun(runID);
  if (!extend) {
    purgeStopDetectionWithRunID(runID);
    return;
  }
  if (held->use_count() > 1) {
    // Whoever else holds the log keeps the rows it was read with; the cache takes a longer copy, so that the
    // live ride's log is never read again while it records (its saves may be waiting for the database).
    auto copy = std::make_shared<RunStopDetection>(runID, 0);
    // The copy was made for 0 rows, so its contents are carried over by hand, and its size is
    // right only after the setSize at the end.
    copy->array_ = log->array_;
    copy->count_ = log->count_;
    copy->readAtGeneration_ = log->readAtGeneration_;
    copy->lastRowTimeOffset_ = log->lastRowTimeOffset_;
    gRunStopDetectionCache->replaceEntry(log, copy);
    log = copy.get();
  }
  // The delegate method turns away an index beyond the array, so room comes first: with 5 entries
  // the array grows to 6 and the row goes to index 5.
  log->array_.emplace_back();
  log->runStopDetectionUpdate_timeOffset_deltaTime_action(log->count_, stored, stored - log->lastRowTimeOffset_,
                                                          action);
  log->lastRowTimeOffset_ = stored;
  // Without this the log would look outdated although it has the row, and the next rowWritten
  // would find a gap of two and drop it.
  log->readAtGeneration_ = generation;
  log->setSize(log->count_ * kStopLogEntryBytes);
}

void RunStopDetection::purgeStopDetectionUnlessLiveWithRunID(std::int32_t runID) {
  const std::shared_ptr<RunDataCacheEntry>* held = cachedLog(runID);
  if (!held) return;
  if (RunDataCacheEntry::isCurrentLiveRunID(runID) &&
      static_cast<const RunStopDetection*>(held->get())->holdsEveryRow())
    return;
  purgeStopDetectionWithRunID(runID);
}

std::optional<std::int32_t> RunStopDetection::heldRowCount(std::int32_t runID) {
  const std::shared_ptr<RunDataCacheEntry>* held = cachedLog(runID);
  const auto* log = held ? static_cast<const RunStopDetection*>(held->get()) : nullptr;
  // A cached log has at least one row, because the builder gives nullptr for none; a run without
  // rows therefore yields nullopt here, not 0.
  if (!log || !log->holdsEveryRow()) return std::nullopt;
  return log->count_;
}

std::int32_t RunStopDetection::count(std::int32_t runID) {
  if (Run::getDontLoadRunDataForRun(runID)) return 0;
  SQLStatement stmt("SELECT COUNT(*) FROM stopDetection WHERE runID=?");
  stmt.bindInt(runID);
  stmt.step();
  return stmt.columnInt();
}

void RunStopDetection::iterate_delegate(std::int32_t runID, RunStopDetectionIteratorDelegate* delegate) {
  if (!delegate || Run::getDontLoadRunDataForRun(runID)) return;
  // The order matters: each stoppedTime builds on the entry before it, and the searches by time
  // need a sorted array.
  SQLStatement stmt("SELECT timeOffset, action FROM stopDetection WHERE runID=? ORDER BY timeOffset ASC");
  stmt.bindInt(runID);
  std::int32_t index = 0;
  // The first delta is counted from 0: offsets 10, 25 and 45 give deltas 10, 15 and 20.
  double previous = 0.0;
  while (stmt.step() == SQLITE_ROW) {
    double timeOffset = stmt.columnDouble();
    std::int32_t action = stmt.columnInt();
    delegate->runStopDetectionUpdate_timeOffset_deltaTime_action(index, timeOffset, timeOffset - previous, action);
    previous = timeOffset;
    ++index;
  }
}

// Only the array is sized here; count_ stays 0 and rises as rows arrive, so count() tells the rows
// read, not those expected.
RunStopDetection::RunStopDetection(std::int32_t runID, std::int32_t count)
    : RunDataCacheEntry(runID, count * kStopLogEntryBytes), array_(static_cast<std::size_t>(count)) {}

std::shared_ptr<RunStopDetection> RunStopDetection::_initWithRunID(std::int32_t runID) {
  // Taken before the rows are read, so that a write during the read leaves the log marked as
  // outdated instead of letting it pass as complete.
  const std::uint64_t generation = SQLStatement::tableGeneration(SQLStatement::kStopDetectionTable);
  std::int32_t n = count(runID);
  if (n <= 0) return nullptr;
  auto log = std::make_shared<RunStopDetection>(runID, n);
  // The rows as the delegate sees them, noting the last one's time offset.
  struct Rows : RunStopDetectionIteratorDelegate {
    RunStopDetection* log = nullptr;
    double last = 0.0;
    void runStopDetectionUpdate_timeOffset_deltaTime_action(std::int32_t index, double timeOffset, double deltaTime,
                                                            std::int32_t action) override {
      log->runStopDetectionUpdate_timeOffset_deltaTime_action(index, timeOffset, deltaTime, action);
      // count_ has passed the index only if the log kept the row, so a row turned away does not
      // move the last offset.
      if (index < log->count_) last = timeOffset;
    }
  } rows;
  rows.log = log.get();
  iterate_delegate(runID, &rows);
  if (log->count_ <= 0) return nullptr;
  log->readAtGeneration_ = generation;
  log->lastRowTimeOffset_ = rows.last;
  return log;
}

bool RunStopDetection::holdsEveryRow() const {
  // The generation belongs to the whole table, so a write for another run also makes this false;
  // that costs a new read, not a wrong answer.
  return SQLStatement::tableGeneration(SQLStatement::kStopDetectionTable) == readAtGeneration_ &&
         !Run::getDontLoadRunDataForRun(runID());
}

bool RunStopDetection::update() { return holdsEveryRow() && RunDataCacheEntry::update(); }

void RunStopDetection::runStopDetectionUpdate_timeOffset_deltaTime_action(std::int32_t index, double timeOffset,
                                                                          double deltaTime, std::int32_t action) {
  // The rows are counted before they are read; a row beyond the count has no
  // room and the log keeps the rows it has.
  if (index < 0 || static_cast<std::size_t>(index) >= array_.size()) {
    applog("RunStopDetection runStopDetectionUpdate", "row %d beyond the %d counted for run %d", index,
           static_cast<std::int32_t>(array_.size()), runID());
    return;
  }
  StopLogEntry& e = array_[static_cast<std::size_t>(index)];
  e.timeOffset = static_cast<float>(timeOffset);
  e.action = action;
  // Stopped time grows only across a stretch opened by action 1 or 3. Offsets 0, 100, 130, 200,
  // 260 with actions 0, 3, 2, 1, 0 get stoppedTime 0, 0, 30, 30, 90.
  if (index == 0) {
    e.stoppedTime = 0;
  } else {
    const StopLogEntry& p = array_[static_cast<std::size_t>(index - 1)];
    e.stoppedTime = StopLogActionIsStop(p.action) ? static_cast<float>(p.stoppedTime + deltaTime) : p.stoppedTime;
  }
  count_ = std::max(count_, index + 1);
}

std::shared_ptr<StopDetectionByTime> StopDetectionByTime::initWithRunID(std::int32_t runID) {
  auto log = RunStopDetection::stopDetectionWithRunID(runID);
  if (!log) return nullptr;
  // The view shares ownership of the log, so it can still be read after the cache has dropped it.
  return std::make_shared<StopDetectionByTime>(runID, std::move(log));
}

StopDetectionByTime::StopDetectionByTime(std::int32_t runID, std::shared_ptr<RunStopDetection> runStopDetection)
    : RunDataPoints(runID), runStopDetection_(std::move(runStopDetection)) {}

double StopDetectionByTime::timeOffsetAtIndex(std::int32_t index) const {
  if (index < 0 || index >= count()) return 0.0;
  return runStopDetection_->array()[index].timeOffset;
}

bool StopDetectionByTime::stopBetweenTime_andTime(double t1, double t2) const {
  const StopLogEntry* a = runStopDetection_->array();
  std::int32_t n = count();
  // The log is in time order: start at the first entry at or after t1.
  const StopLogEntry* e =
      std::lower_bound(a, a + n, t1, [](const StopLogEntry& x, double t) { return x.timeOffset < t; });
  // Only the moment a stop was logged counts. With a stop at 100 and movement again at 130, [100,
  // 110) gives true but [105, 120) gives false.
  for (; e != a + n && e->timeOffset < t2; ++e) {
    if (StopLogActionIsStop(e->action)) return true;
  }
  return false;
}

bool StopDetectionByTime::getStoppedForTime_pStoppedTime(double t, double* pStoppedTime) const {
  const StopLogEntry* a = runStopDetection_->array();
  std::int32_t n = count();
  const StopLogEntry* decide = nullptr;
  if (n <= 0) {
    if (pStoppedTime) *pStoppedTime = 0.0;
    return false;
  }
  // At or outside the ends the nearest entry answers with its own action and stoppedTime, so the
  // search below only gets times strictly inside the log.
  if (t <= a[0].timeOffset) {
    decide = &a[0];
  } else if (t >= a[n - 1].timeOffset) {
    decide = &a[n - 1];
  } else {
    std::int32_t lo = 0, hi = 0;
    std::int32_t i = findIndexForTimeOffset_pLow_pHigh(t, &lo, &hi);
    // An index of 0 or more names the entry that decides; otherwise lo and hi are the entries
    // around t.
    if (i >= 0) {
      decide = &a[i];
    } else {
      const StopLogEntry& low = a[lo];
      const StopLogEntry& high = a[hi];
      bool stopped = StopLogActionIsStop(low.action);
      if (pStoppedTime) {
        if (stopped) {
          // Inside a stop the time is interpolated: from 100 (stoppedTime 10) to 130 (stoppedTime
          // 40), t = 115 gives f = 0.5 and 25 seconds.
          float f = static_cast<float>(t - low.timeOffset) / (high.timeOffset - low.timeOffset);
          *pStoppedTime = static_cast<double>(low.stoppedTime + (high.stoppedTime - low.stoppedTime) * f);
        } else {
          *pStoppedTime = low.stoppedTime;
        }
      }
      return stopped;
    }
  }
  if (pStoppedTime) *pStoppedTime = decide->stoppedTime;
  return StopLogActionIsStop(decide->action);
}

StopLog::StopLog(std::int32_t runID) {
  // The choice is not revised: a run with stop detection but no rows stays without a log and does
  // not fall back to its run states.
  if (Run::getStopDetection(runID)) {
    runStopDetection_ = RunStopDetection::stopDetectionWithRunID(runID);
  } else {
    runStateLog_ = RunStateLog::stateLogWithRunID(runID);
  }
}

const StopLogEntry* StopLog::array() const {
  if (runStopDetection_) return runStopDetection_->array();
  if (runStateLog_) return runStateLog_->stopLogArray();
  return nullptr;
}

std::int32_t StopLog::count() const {
  if (runStopDetection_) return runStopDetection_->count();
  if (runStateLog_) return runStateLog_->stopLogCount();
  return 0;
}

}  // namespace kelvo
