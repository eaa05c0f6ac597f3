#include "loc/ScriptedSource.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "loc/LocationManager.h"
#include "ns/Clock.h"

namespace loc {

namespace {
ScriptedSource* gShared = nullptr;
// Fixes handed over before the memory they took is given back.
constexpr std::size_t kReleaseEvery = 4096;
}  // namespace

ScriptedSource& ScriptedSource::shared() {
  // Never destroyed: its timer must not outlive the main run loop at exit.
  if (!gShared) gShared = new ScriptedSource();
  return *gShared;
}

void ScriptedSource::resetShared() {
  ScriptedSource& s = shared();
  s.timer_.reset();
  s.queue_.clear();
  s.head_ = 0;
  s.released_ = 0;
  s.managers_.clear();
}

// Pages under handed-over fixes are dropped without running anything on them.
static_assert(std::is_trivially_destructible_v<ScriptedSource::Fix>);

namespace {
bool earlier(const ScriptedSource::Fix& a, const ScriptedSource::Fix& b) { return a.timestamp < b.timestamp; }
}  // namespace

ScriptedSource::Fix ScriptedSource::Fix::of(const Location& l) {
  return Fix{l.coordinate(), l.altitude(), l.horizontalAccuracy(), l.verticalAccuracy(),
             l.course(),     l.speed(),    l.timestamp()};
}

Location ScriptedSource::Fix::location() const {
  return Location(coordinate, altitude, horizontalAccuracy, verticalAccuracy, course, speed, timestamp);
}

void ScriptedSource::addLocation(const Location& location) {
  compact();
  auto at = std::upper_bound(queue_.begin() + static_cast<std::ptrdiff_t>(head_), queue_.end(), location.timestamp(),
                             [](const ns::Date& t, const Fix& f) { return t < f.timestamp; });
  queue_.insert(at, Fix::of(location));
  reschedule();
}

void ScriptedSource::addLocations(const std::vector<Location>& locations) {
  std::vector<Fix> fixes;
  fixes.reserve(locations.size());
  for (const Location& l : locations) fixes.push_back(Fix::of(l));
  addFixes(std::move(fixes));
}

void ScriptedSource::addLocations(std::vector<Location>&& locations) {
  std::vector<Fix> fixes;
  fixes.reserve(locations.size());
  for (const Location& l : locations) fixes.push_back(Fix::of(l));
  // The caller's copy goes at once: a long track is not held twice.
  locations = std::vector<Location>();
  addFixes(std::move(fixes));
}

void ScriptedSource::addFixes(std::vector<Fix>&& fixes) {
  if (fixes.empty()) return;
  // The same order as adding them one by one: each after the queued fixes of
  // its time or earlier, so a stable sort and a stable merge.
  if (!std::is_sorted(fixes.begin(), fixes.end(), earlier)) std::stable_sort(fixes.begin(), fixes.end(), earlier);
  compact();
  if (head_ == queue_.size()) {
    queue_ = std::move(fixes);
    head_ = 0;
    released_ = 0;
  } else {
    const auto mid = static_cast<std::ptrdiff_t>(queue_.size());
    queue_.insert(queue_.end(), fixes.begin(), fixes.end());
    fixes = std::vector<Fix>();
    std::inplace_merge(queue_.begin() + static_cast<std::ptrdiff_t>(head_), queue_.begin() + mid, queue_.end(),
                       earlier);
  }
  reschedule();
}

void ScriptedSource::releaseDelivered() {
  // The whole pages under fixes already handed over go back to the system
  // without a copy; nothing reads them again (they would read as zeros).
  static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto base = reinterpret_cast<std::uintptr_t>(queue_.data());
  const std::uintptr_t from = (base + released_ * sizeof(Fix) + page - 1) / page * page;
  const std::uintptr_t to = (base + head_ * sizeof(Fix)) / page * page;
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  released_ = head_;
}

void ScriptedSource::compact() {
  // What moves to the front is live again.
  released_ = 0;
  if (head_ == 0) return;
  if (head_ == queue_.size()) {
    queue_ = std::vector<Fix>();
    head_ = 0;
  } else if (head_ > queue_.size() / 2) {
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(head_));
    head_ = 0;
  }
}

void ScriptedSource::failWithError(const std::string& domain, int code, const std::string& description) {
  ns::Error error;
  error.domain = domain;
  error.code = code;
  error.localizedDescription =
      description.empty() ? (code == kErrorDenied ? "Location access denied" : "Location unknown") : description;
  std::vector<LocationManager*> managers = managers_;
  for (LocationManager* m : managers) {
    if (std::find(managers_.begin(), managers_.end(), m) != managers_.end()) m->deliverError(error);
  }
}

void ScriptedSource::clear() {
  queue_.clear();
  head_ = 0;
  released_ = 0;
  reschedule();
}

std::optional<ns::Date> ScriptedSource::nextFixDate() const {
  if (head_ == queue_.size()) return std::nullopt;
  return queue_[head_].timestamp;
}

void ScriptedSource::attach(LocationManager* manager) {
  if (std::find(managers_.begin(), managers_.end(), manager) == managers_.end()) managers_.push_back(manager);
  reschedule();
}

void ScriptedSource::detach(LocationManager* manager) {
  managers_.erase(std::remove(managers_.begin(), managers_.end(), manager), managers_.end());
  reschedule();
}

void ScriptedSource::reschedule() {
  if (head_ == queue_.size() || managers_.empty()) {
    if (timer_) timer_->invalidate();
    return;
  }
  double delay = queue_[head_].timestamp.timeIntervalSinceDate(ns::Clock::now());
  if (!(delay > 0)) delay = 0;
  // The one timer is set again for each fix rather than made anew.
  if (timer_) {
    timer_->reschedule(delay);
  } else {
    timer_ = ns::Timer::scheduled(delay, false, [this] { fire(); });
  }
}

void ScriptedSource::fire() {
  if (head_ == queue_.size() || managers_.empty()) return;
  const Location fix = queue_[head_++].location();
  if (head_ == queue_.size()) {
    compact();
  } else if (head_ >= released_ + kReleaseEvery) {
    releaseDelivered();
  }
  // A delegate may stop updates (and so detach) while being told.
  if (managers_.size() == 1) {
    managers_.front()->deliverLocation(fix);
  } else {
    std::vector<LocationManager*> managers = managers_;
    for (LocationManager* m : managers) {
      if (std::find(managers_.begin(), managers_.end(), m) != managers_.end()) m->deliverLocation(fix);
    }
  }
  reschedule();
}

}  // namespace loc
