#include "storage/RunDataCache.h"

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <cstdint>

#include "ns/Clock.h"
#include "storage/LiveRun.h"
#include "storage/Run.h"
#include "storage/RunRowCounts.h"
#include "storage/SQLStatement.h"

namespace kelvo {

static constexpr double kLiveEntryLifetime = 5.0;

RunDataCacheEntry::RunDataCacheEntry(std::int32_t runID, std::int32_t size) : runID_(runID), size_(size) {
  updateExpiration();
}

void RunDataCacheEntry::updateExpiration() {
  const bool live = isCurrentLiveRunID(runID_);
  expires_ = live ? ns::Clock::now().timeIntervalSinceReferenceDate() + kLiveEntryLifetime : -1.0;
  if (live)
    refreshedWith_ = liveInputs();
  else
    refreshedWith_.reset();
}

// Only what is held in memory: the live ride's time offset, run time and speed
// follow from the clock, the stored states and the fixes, and reading them may
// look the series up again.
RunDataCacheEntry::LiveInputs RunDataCacheEntry::liveInputs() {
  LiveInputs in;
  in.changes = SQLStatement::changeCount();
  in.now = ns::Clock::now().timeIntervalSinceReferenceDate();
  in.state = LiveRun::getRunState();
  if (const auto location = LiveRun::getCurrentLocation()) {
    in.haveLocation = true;
    in.latitude = location->coordinate().latitude;
    in.longitude = location->coordinate().longitude;
    in.altitude = location->altitude();
    in.stamp = location->timestamp().timeIntervalSinceReferenceDate();
  }
  return in;
}

bool RunDataCacheEntry::readsAsLastRefresh() const {
  return refreshedWith_ && isCurrentLiveRunID(runID_) && *refreshedWith_ == liveInputs();
}

bool RunDataCacheEntry::isCurrentLiveRunID(std::int32_t runID) {
  return runID == LiveRun::getCurrentLiveRunID() && !LiveRun::inDemoMode();
}

bool RunDataCacheEntry::update() {
  updateExpiration();
  return true;
}

bool RunDataCacheEntry::updateWithSize(std::int32_t size) {
  size_ = size;
  updateExpiration();
  return true;
}

std::shared_ptr<RunDataCacheEntry> RunDataCache::getRunDataCacheEntryWithRunID(std::int32_t runID) {
  auto hit = std::find_if(cache_.begin(), cache_.end(), [runID](const auto& e) { return e->runID() == runID; });
  if (hit != cache_.end()) {
    std::shared_ptr<RunDataCacheEntry> entry = *hit;
    std::size_t index = static_cast<std::size_t>(hit - cache_.begin());
    bool valid = entry->expires() <= 0 || ns::Clock::now().timeIntervalSinceReferenceDate() < entry->expires() ||
                 updateRunDataCacheEntry(*entry);
    if (valid) {
      // The refresh may have changed the entry's size; the running total keeps
      // the size it was inserted with until the entry leaves.
      std::rotate(cache_.begin(), cache_.begin() + static_cast<std::ptrdiff_t>(index),
                  cache_.begin() + static_cast<std::ptrdiff_t>(index) + 1);
      return entry;
    }
    removeAt(index);
  }

  std::shared_ptr<RunDataCacheEntry> entry = createRunDataCacheEntryWithRunID(runID);
  if (!entry) return nullptr;
  if (cache_.size() >= kMaxEntries) removeAt(cache_.size() - 1);
  cache_.insert(cache_.begin(), entry);
  size_ += entry->size();
  if (size_ > maxSize_) maxSize_ = size_;
  return entry;
}

bool RunDataCache::updateRunDataCacheEntry(RunDataCacheEntry&) { return false; }

void RunDataCache::removeAt(std::size_t index) {
  size_ -= cache_[index]->size();
  cache_.erase(cache_.begin() + static_cast<std::ptrdiff_t>(index));
}

void RunDataCache::removeEntry(const RunDataCacheEntry* entry) {
  auto it = std::find_if(cache_.begin(), cache_.end(), [entry](const auto& e) { return e.get() == entry; });
  if (it != cache_.end()) removeAt(static_cast<std::size_t>(it - cache_.begin()));
}

void RunDataCache::replaceEntry(const RunDataCacheEntry* entry, std::shared_ptr<RunDataCacheEntry> with) {
  auto it = std::find_if(cache_.begin(), cache_.end(), [entry](const auto& e) { return e.get() == entry; });
  if (it == cache_.end() || !with) return;
  size_ += with->size() - (*it)->size();
  if (size_ > maxSize_) maxSize_ = size_;
  *it = std::move(with);
}

void RunDataCache::removeEntryWithRunID(std::int32_t runID) {
  auto it = std::find_if(cache_.begin(), cache_.end(), [runID](const auto& e) { return e->runID() == runID; });
  if (it != cache_.end()) removeAt(static_cast<std::size_t>(it - cache_.begin()));
}

void RunDataCache::memoryWarning() {
  for (std::size_t i = 0; i < cache_.size();) {
    if (cache_[i].use_count() == 1) {
      removeAt(i);
    } else {
      ++i;
    }
  }
}

static constexpr std::size_t kLargePage = std::size_t{2} << 20;

void* seriesRoomAllocate(std::size_t bytes) {
  if (bytes < kLargePage) return ::operator new(bytes);
  // Mapped with a large page's worth to spare, so that the room can start on a
  // large page's boundary; the spare ends are given back.
  const std::size_t size = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  void* mapped = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
  if (aligned > start) ::munmap(mapped, aligned - start);
  if (aligned + size < start + size + kLargePage)
    ::munmap(reinterpret_cast<void*>(aligned + size), start + size + kLargePage - (aligned + size));
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#if defined(__SANITIZE_ADDRESS__)
  // The address checker sees a write past the room as it would on the heap.
  ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(aligned + bytes), size - bytes);
#endif
  return reinterpret_cast<void*>(aligned);
}

void seriesRoomFree(void* room, std::size_t bytes) {
  if (!room) return;
  if (bytes < kLargePage) {
    ::operator delete(room);
    return;
  }
  const std::size_t size = (bytes + kLargePage - 1) / kLargePage * kLargePage;
#if defined(__SANITIZE_ADDRESS__)
  ASAN_UNPOISON_MEMORY_REGION(room, size);  // the addresses may be mapped again for anything
#endif
  ::munmap(room, size);
}

std::int32_t seriesRowCount(const SeriesRowCountSQL& sql, std::int32_t runID) {
  if (Run::getDontLoadRunDataForRun(runID)) return 0;
  if (auto known = RunRowCounts::count(static_cast<RunRowCounts::Table>(sql.table), runID)) return *known;
  // The count reads only an index; room made once for the rows costs a long
  // ride's read less than room grown as they come.
  SQLStatement stmt(sql.count);
  stmt.bindInt(runID);
  stmt.step();
  return stmt.columnInt();
}

}  // namespace kelvo
