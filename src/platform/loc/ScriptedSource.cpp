#include "loc/ScriptedSource.h"

#include <algorithm>

#include "loc/LocationManager.h"
#include "ns/Clock.h"

namespace loc {

namespace {
ScriptedSource* gShared = nullptr;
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
  s.managers_.clear();
}

void ScriptedSource::addLocation(const Location& location) {
  auto at = std::upper_bound(queue_.begin(), queue_.end(), location.timestamp(),
                             [](const ns::Date& t, const Location& l) { return t < l.timestamp(); });
  queue_.insert(at, location);
  reschedule();
}

void ScriptedSource::addLocations(const std::vector<Location>& locations) {
  for (const Location& l : locations) addLocation(l);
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
  reschedule();
}

std::optional<ns::Date> ScriptedSource::nextFixDate() const {
  if (queue_.empty()) return std::nullopt;
  return queue_.front().timestamp();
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
  if (queue_.empty() || managers_.empty()) return;
  double delay = queue_.front().timestamp().timeIntervalSinceDate(ns::Clock::now());
  timer_ = ns::Timer::scheduled(delay > 0 ? delay : 0, false, [this] { fire(); });
}

void ScriptedSource::fire() {
  if (queue_.empty() || managers_.empty()) return;
  Location fix = queue_.front();
  queue_.pop_front();
  // A delegate may stop updates (and so detach) while being told.
  std::vector<LocationManager*> managers = managers_;
  for (LocationManager* m : managers) {
    if (std::find(managers_.begin(), managers_.end(), m) != managers_.end()) m->deliverLocation(fix);
  }
  reschedule();
}

}  // namespace loc
