#pragma once
// ns::RunLoop: one per thread. It serves timers (ns::Timer, ns::PerformQueue),
// functions posted from any thread, and file-descriptor sources (poll).
//
// One pass (runOnce) waits for something to do (at most maxRealWait real
// seconds), then in this order: calls the ready descriptor sources, runs the
// functions posted before the pass began, and fires the timers that are due
// and were scheduled before the pass began, by fire date and then scheduling
// order. Work added during a pass waits for the next pass, so a delay of 0
// means "on the next pass, after the work already queued".
//
// Time: the main loop runs on ns::Clock. With the fake clock, runFor/runUntil(date)
// on the main loop move the clock straight to the next timer, so ten minutes of
// timers take milliseconds and always fire at their exact dates. Loops of other
// threads always wait, and date their timers, on real (monotonic) time.
//
// Thread safety: post, postAndWait, stop and the timer/descriptor calls may be
// made from any thread; the run calls only from the loop's own thread. The
// loop of a thread that ends goes with it: do not keep references to it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "ns/Date.h"

namespace ns {

class Timer;
struct TimerState;
struct RunLoopCore;

class RunLoop {
 public:
  using FdCallback = std::function<void(int fd, short revents)>;
  using FdSourceId = std::uint64_t;

  // The loop of the calling thread (made on first use; the main thread's is main()).
  static RunLoop& current();
  // The main thread's loop (the process's first thread).
  static RunLoop& main();
  // Tests: drops the main loop's timers (they become invalid), posted work,
  // descriptor sources and a pending stop, and every notification observer.
  static void resetMainForTesting();

  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;
  ~RunLoop();

  // Thread-safe: runs fn on this loop's next pass.
  void post(std::function<void()> fn);
  // Runs fn on this loop and waits until it has run (at once when called on the
  // loop's own thread). Blocks for as long as the loop does not run.
  void postAndWait(std::function<void()> fn);

  // One pass; returns whether any work was done.
  bool runOnce(double maxRealWait = 0);
  // Runs until the loop's time has moved on by `seconds` (see the time rules above).
  void runFor(double seconds);
  void runUntil(Date date);
  // Runs every posted function and every timer already due (zero-delay performs),
  // including those that they add, without moving time or waiting.
  void runUntilIdle();
  // Runs passes until predicate() holds or realTimeout real seconds have gone by,
  // without moving the fake clock (timers already due still fire). Returns predicate().
  bool runUntil(const std::function<bool()>& predicate, double realTimeout);
  // Runs until stop().
  void run();
  // Makes the running (or else the next) run/runFor/runUntil call return after its
  // current pass. Thread-safe.
  void stop();

  // poll() events (POLLIN, POLLOUT…) on fd; the callback gets the fd and revents on
  // the loop's thread. A source whose fd is closed behind it (POLLNVAL) is called
  // once more and then removed. Thread-safe.
  FdSourceId addFdSource(int fd, short events, FdCallback callback);
  void setFdSourceEvents(FdSourceId id, short events);
  // Idempotent; a removed source is not called again, even later in the same pass.
  void removeFdSource(FdSourceId id);

  // The earliest valid timer's fire date, if any.
  std::optional<Date> nextTimerDate() const;
  // Posted work waits, or a timer is due: a pass now would run something.
  bool hasReadyWork() const;
  bool isMain() const { return isMain_; }

 private:
  friend class Timer;
  friend class Thread;
  explicit RunLoop(bool isMain);
  static std::unique_ptr<RunLoop> makeThreadLoop();
  static void setCurrentForThread(RunLoop* loop);  // the calling thread's current()

  // The calling thread is the one this loop belongs to.
  bool isLoopThread() const;
  bool usesFakeTime() const;
  // The loop's own time: ns::Clock seconds since the reference date for the main
  // loop, monotonic seconds for the others.
  double now() const;
  // runOnce, where `descriptors` false skips the look at the descriptor sources in a pass that does not wait.
  bool pass(double maxRealWait, bool descriptors);
  // A pass of the fake clock's stepping that need not wait looks at the descriptors now.
  bool descriptorsDue() const;
  void runUntilLoopTime(double deadline);
  bool consumeStop();
  void finish();  // Thread: every later run call returns at once

  std::shared_ptr<RunLoopCore> core_;
  const bool isMain_;
};

}  // namespace ns
