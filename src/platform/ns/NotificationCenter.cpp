/*
 * Keeps a list of observers under one mutex and delivers notifications to them with the mutex
 * released. A post first copies shared pointers to the matching observers, then checks each one's
 * active flag just before its call. Removal clears that flag as well as dropping the entry, which
 * is how it reaches posts already under way.
 */
#include "ns/NotificationCenter.h"

#include <algorithm>

namespace ns {

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never destroyed: observers may be removed by destructors that run at exit.
  static NotificationCenter* center = new NotificationCenter();
  return *center;
}

// Duplicates are not looked for: the same key and name added twice is called twice per post.
void NotificationCenter::addObserver(const void* observerKey, std::string name, Callback fn) {
  auto o = std::make_shared<Observer>();
  o->key = observerKey;
  o->name = std::move(name);
  o->fn = std::move(fn);
  std::lock_guard<std::mutex> lock(mutex_);
  observers_.push_back(std::move(o));
}

void NotificationCenter::removeObserver(const void* observerKey) {
  std::vector<std::shared_ptr<Observer>> removed;  // callbacks are destroyed after unlocking
  // Locals are destroyed in reverse order, so the lock goes before `removed`. A callback's
  // captures may call back into this center as they are destroyed, and the mutex is not recursive.
  std::lock_guard<std::mutex> lock(mutex_);
  // Stable, because the order of the list is the order of delivery.
  auto it =
      std::stable_partition(observers_.begin(), observers_.end(), [&](const auto& o) { return o->key != observerKey; });
  for (auto r = it; r != observers_.end(); ++r) (*r)->active = false;
  removed.assign(std::make_move_iterator(it), std::make_move_iterator(observers_.end()));
  observers_.erase(it, observers_.end());
}

// The name is matched exactly: an empty one removes just the key's catch-all registration, not
// those under other names.
void NotificationCenter::removeObserver(const void* observerKey, const std::string& name) {
  std::vector<std::shared_ptr<Observer>> removed;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::stable_partition(observers_.begin(), observers_.end(),
                                  [&](const auto& o) { return o->key != observerKey || o->name != name; });
  for (auto r = it; r != observers_.end(); ++r) (*r)->active = false;
  removed.assign(std::make_move_iterator(it), std::make_move_iterator(observers_.end()));
  observers_.erase(it, observers_.end());
}

void NotificationCenter::post(const std::string& name, ns::Value object, ns::Value userInfo) {
  post(Notification{name, std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<Observer>> targets;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& o : observers_)
      if (o->name.empty() || o->name == notification.name) targets.push_back(o);
  }
  for (const auto& o : targets) {
    {
      // Taken again for each observer, since an earlier callback may have removed this one, and
      // released before the call so that the callback can add, remove or post.
      std::lock_guard<std::mutex> lock(mutex_);
      if (!o->active) continue;
    }
    o->fn(notification);
  }
}

std::size_t NotificationCenter::observerCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return observers_.size();
}

void NotificationCenter::removeAllObserversForTesting() {
  std::vector<std::shared_ptr<Observer>> removed;
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& o : observers_) o->active = false;
  std::swap(removed, observers_);
}

}  // namespace ns
