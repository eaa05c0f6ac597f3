#include "loc/ScriptedSource.h"

#include <algorithm>

#include "loc/LocationManager.h"
#include "ns/Clock.h"

namespace loc {

namespace {
ScriptedSource* gShared = nullptr;
// Fixes handed over before their memory is worth giving back.
constexpr std::size_t kCompactAfter = 4096;
}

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
  s.managers_.clear();
}

namespace {
bool earlier(const Location& a, const Location& b) { return a.timestamp() < b.timestamp(); }
}  // namespace

void ScriptedSource::addLocation(const Location& location) {
  compact();
  auto at = std::upper_bound(queue_.begin() + static_cast<std::ptrdiff_t>(head_), queue_.end(), location.timestamp(),
                             [](const ns::Date& t, const Location& l) { return t < l.timestamp(); });
  queue_.insert(at, location);
  reschedule();
}

void ScriptedSource::addLocations(const std::vector<Location>& locations) {
  addLocations(std::vector<Location>(locations));
}

void ScriptedSource::addLocations(std::vector<Location>&& locations) {
  if (locations.empty()) return;
  // The same order as adding them one by one: each after the queued fixes of
  // its time or earlier, so a stable sort and a stable merge.
  if (!std::is_sorted(locations.begin(), locations.end(), earlier)) {
    std::stable_sort(locations.begin(), locations.end(), earlier);
  }
  compact();
  if (head_ == queue_.size()) {
    queue_ = std::move(locations);
    head_ = 0;
  } else {
    const auto mid = static_cast<std::ptrdiff_t>(queue_.size());
    queue_.insert(queue_.end(), locations.begin(), locations.end());
    locations = std::vector<Location>();
    std::inplace_merge(queue_.begin() + static_cast<std::ptrdiff_t>(head_), queue_.begin() + mid, queue_.end(),
                       earlier);
  }
  reschedule();
}

void ScriptedSource::compact() {
  if (head_ == 0) return;
  if (head_ == queue_.size()) {
    queue_ = std::vector<Location>();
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
  reschedule();
}

std::optional<ns::Date> ScriptedSource::nextFixDate() const {
  if (head_ == queue_.size()) return std::nullopt;
  return queue_[head_].timestamp();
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
  timer_.reset();
  if (head_ == queue_.size() || managers_.empty()) return;
  double delay = queue_[head_].timestamp().timeIntervalSinceDate(ns::Clock::now());
  timer_ = ns::Timer::scheduled(delay > 0 ? delay : 0, false, [this] { fire(); });
}

void ScriptedSource::fire() {
  if (head_ == queue_.size() || managers_.empty()) return;
  Location fix = queue_[head_++];
  // A long track gives back the memory of the fixes already handed over as it goes.
  if (head_ == queue_.size() || (head_ >= kCompactAfter && head_ * 2 > queue_.size())) {
    compact();
    queue_.shrink_to_fit();
  }
  // A delegate may stop updates (and so detach) while being told.
  std::vector<LocationManager*> managers = managers_;
  for (LocationManager* m : managers) {
    if (std::find(managers_.begin(), managers_.end(), m) != managers_.end()) m->deliverLocation(fix);
  }
  reschedule();
}

}  // namespace loc
