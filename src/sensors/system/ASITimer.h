#pragma once
// ASITimer runs a callback every `interval` engine milliseconds on a thread of
// its own. Deadlines are counted from the start, so a slow callback does not
// make later ticks drift. The destructor stops and joins the thread.

#include <atomic>
#include <cstdint>

#include "system/ASIThread.h"

namespace sl {

using ASITimerCallback = void (*)(void* userPointer);

class ASITimer {
 public:
  ASITimer(ASITimerCallback callback, void* userPointer, std::uint32_t intervalMs, bool recurring);
  ~ASITimer();
  ASITimer(const ASITimer&) = delete;
  ASITimer& operator=(const ASITimer&) = delete;

  // True while the callback is set and the timer has not been stopped.
  bool NoError() const { return callback_.load() != nullptr && !bStopFlag_.load(); }

  // The deadline after `previous` (engine ms, wrapping): drift-free by construction.
  static std::uint32_t NextDeadline(std::uint32_t previous, std::uint32_t intervalMs) { return previous + intervalMs; }
  // Engine milliseconds still to wait from `now` until `deadline`; 0 once it has passed.
  static std::uint32_t TimeToWait(std::uint32_t now, std::uint32_t deadline);

 private:
  static void* ThreadStart(void* self);
  void ThreadMain();

  std::atomic<ASITimerCallback> callback_;
  void* userPointer_;
  std::atomic<bool> bStopFlag_{false};
  ASI_THREAD_HANDLE thread_ = nullptr;
  ASI_MUTEX mutex_;
  ASI_CONDITION tickCondition_;
  ASI_CONDITION finishedCondition_;
  bool bRecurring_;
  std::uint32_t intervalMs_;
  bool finished_ = false;
  bool created_ = false;
};

}  // namespace sl
