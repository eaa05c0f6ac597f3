#pragma once
// ns::PerformQueue: delayed performs owned by the object that makes them
// (performSelector:withObject:afterDelay: and cancelPreviousPerformRequests…).
// Keep one as a member; its destructor cancels everything still pending, so a
// callback never runs after its owner is gone:
//
//   perform_.after(0.5, "appInitStage2", [this] { appInitStage2(); });
//   perform_.cancel("appInitStage2");
//
// Each perform runs once, on the run loop of the thread that called after(). A
// perform is taken off the queue before it runs, so its callback may schedule
// the same key again or destroy the queue's owner. Use from one thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ns {

class Timer;

class PerformQueue {
 public:
  PerformQueue();
  ~PerformQueue();
  PerformQueue(const PerformQueue&) = delete;
  PerformQueue& operator=(const PerformQueue&) = delete;

  // Runs fn after `delay` seconds (0: on the loop's next pass, after queued work).
  // Several performs may share a key.
  void after(double delay, const std::string& key, std::function<void()> fn);
  // Cancels every pending perform with this key.
  void cancel(const std::string& key);
  void cancelAll();
  bool isPending(const std::string& key) const;
  std::size_t pendingCount() const { return items_.size(); }

 private:
  struct Item {
    std::uint64_t id;
    std::string key;
    std::unique_ptr<Timer> timer;
  };
  void take(std::uint64_t id);

  std::vector<Item> items_;
  std::uint64_t nextId_ = 1;
};

}  // namespace ns
