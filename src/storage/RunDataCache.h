#pragma once
// RunDataCacheEntry: base of every cached per-run series (coordinates,
// altitudes, run-state log, stop-detection log). RunDataCache: the
// most-recently-used cache of such series, one entry per run, at most 20.
//
// The cache holds each entry by shared_ptr; whoever else looks an entry up and
// keeps it takes its own reference, so a memory warning (which drops only the
// entries whose use_count() is 1), eviction or a purge never frees a series
// in use: the holder keeps a consistent object that is simply no longer cached.
//
// The live run's entries expire 5 s after their creation or last refresh; a
// lookup after that refreshes them in place (or rebuilds them). Entries of any
// other run never expire.
//
// Main thread only; nothing here is locked.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Applog.h"

namespace kelvo {

class RunDataCacheEntry {
 public:
  // initWithRunID:size:
  RunDataCacheEntry(std::int32_t runID, std::int32_t size);
  virtual ~RunDataCacheEntry() = default;
  RunDataCacheEntry(const RunDataCacheEntry&) = delete;
  RunDataCacheEntry& operator=(const RunDataCacheEntry&) = delete;

  std::int32_t runID() const { return runID_; }
  // Bytes the entry holds, as its subclass last reported.
  std::int32_t size() const { return size_; }
  // Seconds since the reference date; -1.0 never expires.
  double expires() const { return expires_; }

  void updateExpiration();
  // A refresh of the live ride's entry now would read what its last one read:
  // no row of the database changed since, and the clock and the live ride
  // stand where they stood. False for the entries of other runs.
  bool readsAsLastRefresh() const;
  // The run is the Model's current live run and the Model is not replaying a demo.
  static bool isCurrentLiveRunID(std::int32_t runID);
  // The cache's refresh of an expired entry; the base only renews the expiry.
  virtual bool update();
  bool updateWithSize(std::int32_t size);

 protected:
  void setSize(std::int32_t size) { size_ = size; }

 private:
  // What a refresh of the live ride reads besides the entry itself.
  struct LiveInputs {
    std::int64_t changes = -1;  // SQLStatement::changeCount()
    double now = 0;
    std::int32_t state = 0;
    bool haveLocation = false;
    double latitude = 0, longitude = 0, altitude = 0, stamp = 0;
    bool operator==(const LiveInputs&) const = default;
  };
  static LiveInputs liveInputs();

  std::int32_t runID_;
  std::int32_t size_;
  double expires_ = -1.0;
  std::optional<LiveInputs> refreshedWith_;
};

// Room for a run series' entries. A long ride's series runs to megabytes of
// fresh memory, and a fault for each small page of it costs more than reading
// its rows: room of 2 MB or more is asked for in large pages where the system
// gives them (it falls back to small pages on its own).
void* seriesRoomAllocate(std::size_t bytes);
void seriesRoomFree(void* room, std::size_t bytes);

template <class T>
struct SeriesRoomAllocator {
  using value_type = T;
  SeriesRoomAllocator() = default;
  template <class U>
  SeriesRoomAllocator(const SeriesRoomAllocator<U>&) {}  // NOLINT(google-explicit-constructor)
  T* allocate(std::size_t n) { return static_cast<T*>(seriesRoomAllocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { seriesRoomFree(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const SeriesRoomAllocator<U>&) const {
    return true;
  }
};

// The SQL a run series reads its run's row count by.
struct SeriesRowCountSQL {
  int table;  // RunRowCounts::Table
  const char* count;
};
// The run's row count: none to load when the run's data is not loaded, else the writer's count
// when it has one, else counted in the table.
std::int32_t seriesRowCount(const SeriesRowCountSQL& sql, std::int32_t runID);

// What the coordinate and altitude series share: a buffer of entries that
// grows with headroom while a ride is live, the visible ones [0, count), and
// the in-place refresh that reads again from two points back.
//
// Entries [0, finalCount()) are never written again while generation() stays
// the same: a refresh rewrites only from two points back, and whatever
// rewrites more (a full read, a recalculation) moves the generation on,
// noting the first entry it wrote. Work kept over the entries before an index
// (running totals, extremes) stands while unchangedBelow says so: a ride's
// stops, each a recalculation from the stop on, then cost only their own
// entries, not the ride's all again.
template <class Entry>
class RunSeriesEntry : public RunDataCacheEntry {
 public:
  std::int32_t count() const { return count_; }
  std::int32_t realCount() const { return realCount_; }
  bool lastEntryIsCurrent() const { return lastEntryIsCurrent_; }
  // The entries; the visible ones are [0, count). Valid until the next refresh.
  Entry* array() { return array_.data(); }
  const Entry* array() const { return array_.data(); }
  // Points the buffer has room for.
  std::int32_t capacity() const { return static_cast<std::int32_t>(array_.size()); }
  std::uint64_t generation() const { return generation_; }
  std::int32_t finalCount() const { return std::max(realCount_ - 2, 0); }
  // Entries [0, index) stand as they stood at `generation`: every rewrite since began at or above index.
  bool unchangedBelow(std::uint64_t generation, std::int32_t index) const {
    if (generation > generation_) return false;
    for (std::uint64_t g = generation; g < generation_; ++g)
      if (rewrittenFrom_[static_cast<std::size_t>(g)] < index) return false;
    return true;
  }

 protected:
  // `name` heads the series' log lines.
  RunSeriesEntry(std::int32_t runID, const char* name) : RunDataCacheEntry(runID, 0), name_(name) {}

  // Room for `points` entries, growing to points + headroom; false without memory.
  bool reserveEntries(std::int32_t points, std::int32_t headroom) {
    if (points <= capacity()) return true;
    try {
      array_.resize(static_cast<std::size_t>(points) + static_cast<std::size_t>(headroom));
    } catch (const std::bad_alloc&) {
      applog((name_ + " reserveEntries").c_str(), "no memory for %d points of run %d", points + headroom, runID());
      return false;
    }
    updateWithSize(capacity() * static_cast<std::int32_t>(sizeof(Entry)));
    return true;
  }

  // The refresh with `rows` rows now (the live location counted): nothing new
  // off a live ride only renews the expiry; otherwise read(start, again) loads
  // from two points back (the provisional live point is overwritten and the
  // last stored one worked out again), and finish(start) completes the load.
  template <class Read, class Finish>
  bool refresh(std::int32_t rows, bool liveRunning, std::int32_t headroom, Read read, Finish finish) {
    if (rows <= realCount_ && !liveRunning) return RunDataCacheEntry::update();
    if (rows > capacity()) {
      if (!reserveEntries(rows, headroom)) return false;
    } else {
      RunDataCacheEntry::update();
    }
    std::int32_t s = std::max(realCount_ - 2, 0);
    count_ = realCount_ = rows;
    read(s, false);
    if (realCount_ < s) rewriteFrom(0);
    if (realCount_ != rows && s > 0) {
      // More rows than counted from s on: the sequence IDs have gaps below s, so
      // row k is not entry k. Only a full read puts every row in its place.
      applog((name_ + " update").c_str(), "run %d: sequence IDs with gaps, reading all %d rows again", runID(), rows);
      s = 0;
      rewriteFrom(0);
      read(s, true);
    }
    finish(s);
    return true;
  }

  // Entries from `index` on are written again: the generation moves on.
  void rewriteFrom(std::int32_t index) {
    rewrittenFrom_.push_back(index);
    ++generation_;
  }

  std::int32_t count_ = 0;
  std::int32_t realCount_ = 0;
  std::uint64_t generation_ = 0;
  // The first entry each rewrite wrote, by the generation it left.
  std::vector<std::int32_t> rewrittenFrom_;
  bool lastEntryIsCurrent_ = false;
  std::vector<Entry, SeriesRoomAllocator<Entry>> array_;

 private:
  std::string name_;
};

// Running totals over a series' entries (a distance, an ascent, a descent), summed in double precision. Each
// entry keeps its totals rounded to float, as its fields hold them, while the sums go on from the exact
// totals: a float sum of hundreds of thousands of small steps drifts away from what they add up to. The
// totals before the final entries' end are kept, so a refresh goes on from them rather than from the start.
template <std::size_t N>
class RunningTotals {
 public:
  using Sums = std::array<double, N>;

  // The totals of the entries before `index`, for entry `index` to add its steps to (then passed(index)):
  // carried on from the entry before when that was the last one worked out, else from the kept ones when the
  // entries up to them stand as they stood, else added up again with add(j, sums) for each entry j from 1.
  template <class Series, class Add>
  Sums& before(const Series& series, std::int32_t index, Add add) {
    const std::uint64_t generation = series.generation();
    if (index <= 0 || next_ != index || !series.unchangedBelow(nextGeneration_, index)) {
      std::int32_t j = 1;
      sums_ = {};
      if (kept_.index > 0 && kept_.index <= index && series.unchangedBelow(kept_.generation, kept_.index)) {
        sums_ = kept_.sums;
        j = kept_.index;
        kept_.generation = generation;
      }
      for (; j < index; ++j) add(j, sums_);
    }
    if (index > 0 && index == series.finalCount()) kept_ = {index, generation, sums_};
    next_ = index;
    nextGeneration_ = generation;
    return sums_;
  }
  // Entry `index` has added its steps to the sums.
  void passed(std::int32_t index) { next_ = index + 1; }

 private:
  Sums sums_{};
  std::int32_t next_ = -1;  // the entry the sums stand before
  std::uint64_t nextGeneration_ = 0;
  struct Kept {
    std::int32_t index = 0;  // the sums of the entries before it; 0: none kept
    std::uint64_t generation = 0;
    Sums sums{};
  };
  Kept kept_;
};

class RunDataCache {
 public:
  static constexpr std::size_t kMaxEntries = 20;

  RunDataCache() = default;
  virtual ~RunDataCache() = default;
  RunDataCache(const RunDataCache&) = delete;
  RunDataCache& operator=(const RunDataCache&) = delete;

  // The run's entry, built on a miss; nullptr when the run has no such data.
  std::shared_ptr<RunDataCacheEntry> getRunDataCacheEntryWithRunID(std::int32_t runID);
  // A new entry for the run, or nullptr.
  virtual std::shared_ptr<RunDataCacheEntry> createRunDataCacheEntryWithRunID(std::int32_t runID) = 0;
  // Refreshes an expired entry in place; false makes the lookup rebuild it.
  virtual bool updateRunDataCacheEntry(RunDataCacheEntry& entry);

  void removeEntry(const RunDataCacheEntry* entry);
  // Puts `with` in the place of `entry`, which its other holders keep as it is.
  void replaceEntry(const RunDataCacheEntry* entry, std::shared_ptr<RunDataCacheEntry> with);
  void removeEntryWithRunID(std::int32_t runID);
  // Drops every entry that nobody but the cache holds.
  void memoryWarning();

  // Index 0 is the most recently used.
  const std::vector<std::shared_ptr<RunDataCacheEntry>>& cache() const { return cache_; }
  std::int32_t size() const { return size_; }
  std::int32_t maxSize() const { return maxSize_; }

 private:
  void removeAt(std::size_t index);

  std::vector<std::shared_ptr<RunDataCacheEntry>> cache_;
  std::int32_t size_ = 0;
  std::int32_t maxSize_ = 0;
};

// A cache of one series class: typed lookups over the common cache. Series
// that can read only their new rows refresh in place; the others are rebuilt.
template <class Entry, bool kRefreshInPlace>
class RunDataCacheOf : public RunDataCache {
 public:
  bool updateRunDataCacheEntry(RunDataCacheEntry& entry) override { return kRefreshInPlace ? entry.update() : false; }
  std::shared_ptr<Entry> entryWithRunID(std::int32_t runID) {
    return std::static_pointer_cast<Entry>(getRunDataCacheEntryWithRunID(runID));
  }
  std::shared_ptr<RunDataCacheEntry> createRunDataCacheEntryWithRunID(std::int32_t runID) override {
    return Entry::_initWithRunID(runID);
  }
};

}  // namespace kelvo
