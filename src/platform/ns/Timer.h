#pragma once
// ns::Timer: a timer on a run loop, owned by whoever scheduled it. Destroying
// the handle invalidates the timer, so its callback can never outlive the
// object that holds the handle:
//
//   timerKeepAlive_ = ns::Timer::scheduled(5.0, true, [this] { timerFireKeepAlive(); });
//
// A repeating timer keeps its phase: the next fire date is the previous one plus
// the interval (dates already missed on a real-time loop are skipped, not
// fired in a burst). A callback may invalidate or destroy its own timer, and
// others. invalidate() from another thread than the loop's stops every later
// fire but does not wait for a callback that is already running.

#include <functional>
#include <memory>

#include "ns/Date.h"

namespace ns {

class RunLoop;
struct TimerState;

class Timer {
 public:
  // On the calling thread's loop. An interval <= 0 fires on the loop's next pass
  // (a repeating one every 0.1 ms, as the platform clamps it).
  static std::unique_ptr<Timer> scheduled(double interval, bool repeats, std::function<void()> fn);
  static std::unique_ptr<Timer> scheduledOn(RunLoop& loop, double interval, bool repeats, std::function<void()> fn);

  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  ~Timer();

  // Idempotent. The callback is not called again.
  void invalidate();
  // Sets the timer again, valid or not, exactly as a timer scheduled now on its
  // loop with this interval and the same callback would be (its place among
  // timers of the same date included), without making a new one. Nothing
  // happens once its loop is gone.
  void reschedule(double interval);
  bool isValid() const;
  // The next fire date (of the last one, once invalid).
  Date fireDate() const;
  double timeInterval() const;
  // Calls the callback now, on the calling thread; a one-shot timer is then invalid,
  // a repeating one keeps its schedule. Nothing happens on an invalid timer.
  void fire();

 private:
  explicit Timer(std::shared_ptr<TimerState> state) : state_(std::move(state)) {}
  std::shared_ptr<TimerState> state_;
};

}  // namespace ns
