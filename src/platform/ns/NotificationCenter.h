#pragma once
// ns::NotificationCenter: named notifications delivered at once, on the posting
// thread, to the observers of that name in the order they were added. An
// observer is known by a key (usually its `this`); remove it in its destructor.
// An observer added during a post is not called for that post; one removed
// during a post is not called after its removal. Thread-safe; observers are
// called with no lock held.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ns/Value.h"

namespace ns {

struct Notification {
  std::string name;
  ns::Value object;
  ns::Value userInfo;
};

class NotificationCenter {
 public:
  using Callback = std::function<void(const ns::Notification&)>;

  static NotificationCenter& defaultCenter();

  NotificationCenter() = default;
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // An empty name observes every notification (the platform's nil name).
  void addObserver(const void* observerKey, std::string name, Callback fn);
  // Every registration of the key, or those for one name.
  void removeObserver(const void* observerKey);
  void removeObserver(const void* observerKey, const std::string& name);
  void post(const std::string& name, ns::Value object = {}, ns::Value userInfo = {});
  void post(const ns::Notification& notification);

  std::size_t observerCount() const;
  // Tests (RunLoop::resetMainForTesting).
  void removeAllObserversForTesting();

 private:
  struct Observer {
    const void* key;
    std::string name;
    Callback fn;
    bool active = true;  // guarded by mutex_
  };
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Observer>> observers_;
};

}  // namespace ns
