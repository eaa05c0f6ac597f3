#pragma once
// Threads, locks and sleeping.
//
// ns::Thread is a joinable thread with its own run loop. Given a body it runs
// the body (which may run RunLoop::current(), its loop); without one it runs its
// loop until cancel(). The destructor cancels and joins, so a thread never
// outlives its owner. detachNewThread starts a counted, detached thread; tests
// wait for the count to reach zero (waitForDetached) before they end.
//
// Time on other threads is real time (see RunLoop.h); sleepFor follows the fake
// clock as described below.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ns/Date.h"

namespace ns {

class RunLoop;

class Thread {
 public:
  explicit Thread(std::string name, std::function<void()> body = {});
  ~Thread();  // cancel() and join()
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // The thread's loop, ready as soon as the constructor returns; valid until join.
  RunLoop& runLoop() { return *loop_; }
  void post(std::function<void()> fn);
  // Sets isCancelled() and makes the thread's run loop return from every run call,
  // now and later (a body should check isCancelled() in its own loops).
  void cancel();
  bool isCancelled() const { return cancelled_.load(); }
  void join();
  bool isFinished() const { return finished_.load(); }
  const std::string& name() const { return name_; }

  // A detached thread running fn, counted until fn returns.
  static void detachNewThread(std::function<void()> fn, std::string name = {});
  static int liveDetachedCount();
  // True when every detached thread has ended within the real timeout.
  static bool waitForDetached(double realTimeoutSeconds);
  static bool isMainThread();
  // The platform's thread priority (0…1): only logged here.
  static void setThreadPriority(double priority);
  // The calling thread's name ("main" on the main thread, "" when unnamed).
  static std::string currentName();

 private:
  std::string name_;
  std::unique_ptr<RunLoop> loop_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

// The lock calls every lock class offers; usable with std::lock_guard and std::unique_lock.
template <class Mutex>
class BasicLock {
 public:
  void lock() { m_.lock(); }
  void unlock() { m_.unlock(); }
  bool tryLock() { return m_.try_lock(); }
  bool try_lock() { return m_.try_lock(); }

 protected:
  Mutex m_;
};

// NSLock: std::mutex semantics (not recursive; unlock on the locking thread).
class Lock : public BasicLock<std::mutex> {};

class RecursiveLock : public BasicLock<std::recursive_mutex> {};

// NSCondition: a lock and a condition. Hold the lock around wait/signal, and wait
// in a loop on your own predicate (wake-ups may be spurious).
class Condition : public BasicLock<std::mutex> {
 public:
  void wait();
  // Waits at most until `date` (ns::Clock; the time left is waited in real time).
  // False when the time ran out.
  bool waitUntilDate(Date date);
  bool waitFor(double realSeconds);
  void signal() { cv_.notify_one(); }
  void broadcast() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

// Sleeps for `seconds` of ns::Clock time. On the main thread with the fake clock
// it moves the clock forward and returns at once (no run loop work is done);
// on another thread with the fake clock it blocks until the clock has passed
// now + seconds; with the real clock it sleeps.
void sleepFor(double seconds);

// Sleeps for `seconds` of real time whatever the clock: a wait on another program (a lock it holds) takes
// the time that program takes, which no fake clock moves.
void sleepRealFor(double seconds);

}  // namespace ns
