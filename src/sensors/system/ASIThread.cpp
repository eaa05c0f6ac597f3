#include "system/ASIThread.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "ns/Log.h"

namespace sl {

namespace {

std::int64_t monotonicNanos() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A timed wait on the stepped clock, registered with the clock while it waits.
struct SteppedWaiter {
  ASI_CONDITION* condition;
  double deadline;  // engine ms
  bool signalled = false;
  bool expired = false;
};

// The engine clock: engine time = base + (monotonic - origin) * factor, rebased when the factor
// changes; while stepped, engine time = base, moved only by ASIThread_AdvanceTime.
struct EngineClock {
  std::mutex m;
  double factor = 1.0;
  std::int64_t originNanos = monotonicNanos();
  double baseMillis = 0;
  bool stepped = false;
  std::vector<SteppedWaiter*> waiters;
  std::atomic<int> waiterCount{0};  // lets a signal skip the registry when nobody is in it
};

EngineClock& engineClock() {
  static EngineClock clock;
  return clock;
}

double engineMillisLocked(EngineClock& c, std::int64_t now) {
  if (c.stepped) return c.baseMillis;
  return c.baseMillis + static_cast<double>(now - c.originNanos) / 1e6 * c.factor;
}

timespec toTimespec(std::int64_t nanos) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(nanos / 1000000000);
  ts.tv_nsec = static_cast<long>(nanos % 1000000000);
  return ts;
}

// How long a stuck thread is waited for before it is left detached.
constexpr std::int64_t kJoinBoundNanos = 5'000'000'000;
// A stepped wait looks at the clock at least this often (real time), in case a wake-up was missed.
constexpr std::int64_t kSteppedSliceNanos = 250'000'000;
constexpr std::uint8_t kNotStepped = 254;

// Wakes every stepped wait to look at the clock again (the caller holds the clock's lock, so no
// waiter can leave, and destroy its condition, meanwhile).
void wakeWaitersLocked(EngineClock& c) {
  for (SteppedWaiter* w : c.waiters) ::pthread_cond_broadcast(w->condition);
}

// A wait on the stepped clock (the caller holds `mutex`); kNotStepped when the clock runs. A wait
// that began stepped goes on, should the clock run again meanwhile, until its deadline on that clock.
std::uint8_t steppedWait(ASI_CONDITION* condition, ASI_MUTEX* mutex, std::int32_t milliseconds) {
  EngineClock& c = engineClock();
  SteppedWaiter w{condition, std::numeric_limits<double>::infinity()};
  {
    std::lock_guard<std::mutex> lock(c.m);
    if (!c.stepped) return kNotStepped;
    if (milliseconds == 0) return ASI_THREAD_TIMED_OUT;
    if (milliseconds > 0) w.deadline = c.baseMillis + milliseconds;
    c.waiters.push_back(&w);
    ++c.waiterCount;
  }
  std::int64_t slice = kSteppedSliceNanos;
  for (;;) {
    const timespec until = toTimespec(monotonicNanos() + slice);
    const int rc = ::pthread_cond_timedwait(condition, mutex, &until);
    std::lock_guard<std::mutex> lock(c.m);
    std::uint8_t result;
    const double left = w.deadline - engineMillisLocked(c, monotonicNanos());
    if (rc != 0 && rc != ETIMEDOUT) {
      result = ASI_THREAD_FAIL;
    } else if (w.signalled) {
      result = ASI_THREAD_SUCCESS;
    } else if (w.expired || left <= 0) {
      result = ASI_THREAD_TIMED_OUT;
    } else {
      // Every signal goes through ASIThread_CondSignal, which marks the waiter: a wake without the
      // mark was the clock's, for another waiter on this condition or a switch to the running clock.
      slice = kSteppedSliceNanos;
      if (!c.stepped && std::isfinite(left)) {
        slice = std::min(slice, static_cast<std::int64_t>(left * 1e6 / c.factor) + 1);
      }
      continue;
    }
    c.waiters.erase(std::find(c.waiters.begin(), c.waiters.end(), &w));
    --c.waiterCount;
    return result;
  }
}

// A sleep on the stepped clock; false when the clock runs.
bool sleepStepped(std::uint32_t milliseconds) {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  ASI_CONDITION condition;
  if (ASIThread_CondInit(&condition) != ASI_THREAD_SUCCESS) return false;
  ::pthread_mutex_lock(&mutex);
  const auto bound = static_cast<std::int32_t>(std::min<std::uint32_t>(milliseconds, INT32_MAX));
  std::uint8_t rc;
  do {
    rc = steppedWait(&condition, &mutex, bound);  // nobody signals it: it ends at its deadline
  } while (rc == ASI_THREAD_SUCCESS);
  ::pthread_mutex_unlock(&mutex);
  ASIThread_CondDestroy(&condition);
  ::pthread_mutex_destroy(&mutex);
  return rc != kNotStepped;
}

}  // namespace

void ASIThread_SetTimeFactor(double factor) {
  if (!(factor > 0)) return;
  EngineClock& c = engineClock();
  std::lock_guard<std::mutex> lock(c.m);
  const std::int64_t now = monotonicNanos();
  c.baseMillis = engineMillisLocked(c, now);
  c.originNanos = now;
  c.factor = factor;
}

void ASIThread_SetSteppedClock(bool stepped) {
  EngineClock& c = engineClock();
  std::lock_guard<std::mutex> lock(c.m);
  if (c.stepped == stepped) return;
  const std::int64_t now = monotonicNanos();
  c.baseMillis = engineMillisLocked(c, now);
  c.originNanos = now;
  c.stepped = stepped;
  wakeWaitersLocked(c);
}

void ASIThread_AdvanceTime(std::uint32_t milliseconds) {
  EngineClock& c = engineClock();
  std::lock_guard<std::mutex> lock(c.m);
  if (!c.stepped) return;
  c.baseMillis += milliseconds;
  for (SteppedWaiter* w : c.waiters) {
    if (w->expired || w->deadline > c.baseMillis) continue;
    w->expired = true;
    ::pthread_cond_broadcast(w->condition);
  }
}

double ASIThread_GetTimeFactor() {
  EngineClock& c = engineClock();
  std::lock_guard<std::mutex> lock(c.m);
  return c.factor;
}

ASI_THREAD_HANDLE ASIThread_CreateThread(ASI_THREAD_FUNC function, void* argument) {
  if (!function) return nullptr;
  auto* handle = new ASIThreadHandle;
  if (::pthread_create(&handle->thread, nullptr, function, argument) != 0) {
    delete handle;
    return nullptr;
  }
  return handle;
}

std::uint8_t ASIThread_ReleaseThreadID(ASI_THREAD_HANDLE thread) {
  if (!thread) return ASI_THREAD_INVALID;
  std::uint8_t result = ASI_THREAD_SUCCESS;
  if (!thread->joined) {
    const int rc = ::pthread_detach(thread->thread);
    result = rc == 0 ? ASI_THREAD_SUCCESS : rc == ESRCH ? ASI_THREAD_NO_THREAD : ASI_THREAD_FAIL;
  }
  delete thread;
  return result;
}

std::uint8_t ASIThread_DestroyThread(ASI_THREAD_HANDLE thread) {
  if (!thread) return ASI_THREAD_NO_THREAD;
  if (thread->joined) return ASI_THREAD_SUCCESS;
  timespec realNow{};
  ::clock_gettime(CLOCK_REALTIME, &realNow);
  const timespec deadline =
      toTimespec(static_cast<std::int64_t>(realNow.tv_sec) * 1000000000 + realNow.tv_nsec + kJoinBoundNanos);
  const int rc = ::pthread_timedjoin_np(thread->thread, nullptr, &deadline);
  if (rc == 0) {
    thread->joined = true;
    return ASI_THREAD_SUCCESS;
  }
  if (rc == ESRCH) return ASI_THREAD_NO_THREAD;
  ns::Log("ASIThread: a thread did not end when asked; left detached");
  return ASI_THREAD_FAIL;
}

std::uint8_t ASIThread_MutexInit(ASI_MUTEX* mutex) {
  if (!mutex) return ASI_THREAD_FAIL;
  pthread_mutexattr_t attr;
  if (::pthread_mutexattr_init(&attr) != 0) return ASI_THREAD_FAIL;
  ::pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  const int rc = ::pthread_mutex_init(mutex, &attr);
  ::pthread_mutexattr_destroy(&attr);
  return rc == 0 ? ASI_THREAD_SUCCESS : ASI_THREAD_FAIL;
}

std::uint8_t ASIThread_MutexLock(ASI_MUTEX* mutex) {
  return mutex && ::pthread_mutex_lock(mutex) == 0 ? ASI_THREAD_SUCCESS : ASI_THREAD_FAIL;
}

std::uint8_t ASIThread_MutexUnlock(ASI_MUTEX* mutex) {
  return mutex && ::pthread_mutex_unlock(mutex) == 0 ? ASI_THREAD_SUCCESS : ASI_THREAD_FAIL;
}

std::uint8_t ASIThread_MutexDestroy(ASI_MUTEX* mutex) {
  return mutex && ::pthread_mutex_destroy(mutex) == 0 ? ASI_THREAD_SUCCESS : ASI_THREAD_FAIL;
}

std::uint8_t ASIThread_CondInit(ASI_CONDITION* condition) {
  if (!condition) return ASI_THREAD_FAIL;
  pthread_condattr_t attr;
  if (::pthread_condattr_init(&attr) != 0) return ASI_THREAD_FAIL;
  ::pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  const int rc = ::pthread_cond_init(condition, &attr);
  ::pthread_condattr_destroy(&attr);
  return rc == 0 ? ASI_THREAD_SUCCESS : ASI_THREAD_FAIL;
}

std::uint8_t ASIThread_CondSignal(ASI_CONDITION* condition) {
  if (!condition) return ASI_THREAD_FAIL;
  EngineClock& c = engineClock();
  if (c.waiterCount.load() > 0) {
    std::lock_guard<std::mutex> lock(c.m);
    for (SteppedWaiter* w : c.waiters) {
      if (w->condition == condition) w->signalled = true;
    }
  }
  // Every waiter re-checks its own predicate, so waking all is safe and never strands one.
  return ::pthread_cond_broadcast(condition) == 0 ? ASI_THREAD_SUCCESS : ASI_THREAD_FAIL;
}

std::uint8_t ASIThread_CondDestroy(ASI_CONDITION* condition) {
  return condition && ::pthread_cond_destroy(condition) == 0 ? ASI_THREAD_SUCCESS : ASI_THREAD_FAIL;
}

std::int64_t ASIThread_DeadlineNanos(std::int64_t nowNanos, std::uint32_t milliseconds, double factor) {
  if (!(factor > 0)) factor = 1.0;
  return nowNanos + static_cast<std::int64_t>(static_cast<double>(milliseconds) * 1e6 / factor);
}

std::uint8_t ASIThread_CondTimedWait(ASI_CONDITION* condition, ASI_MUTEX* mutex, std::int32_t milliseconds) {
  if (!condition || !mutex) return ASI_THREAD_FAIL;
  const std::uint8_t stepped = steppedWait(condition, mutex, milliseconds);
  if (stepped != kNotStepped) return stepped;
  if (milliseconds < 0) return ::pthread_cond_wait(condition, mutex) == 0 ? ASI_THREAD_SUCCESS : ASI_THREAD_FAIL;
  const timespec deadline = toTimespec(
      ASIThread_DeadlineNanos(monotonicNanos(), static_cast<std::uint32_t>(milliseconds), ASIThread_GetTimeFactor()));
  const int rc = ::pthread_cond_timedwait(condition, mutex, &deadline);
  if (rc == 0) return ASI_THREAD_SUCCESS;
  return rc == ETIMEDOUT ? ASI_THREAD_TIMED_OUT : ASI_THREAD_FAIL;
}

std::uint32_t ASIThread_GetSystemTime() {
  EngineClock& c = engineClock();
  std::lock_guard<std::mutex> lock(c.m);
  const double ms = engineMillisLocked(c, monotonicNanos());
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

void ASIThread_Sleep(std::uint32_t milliseconds) {
  if (sleepStepped(milliseconds)) return;
  timespec ts = toTimespec(ASIThread_DeadlineNanos(monotonicNanos(), milliseconds, ASIThread_GetTimeFactor()));
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void Convert_USHORT_To_Bytes(std::uint16_t value, std::uint8_t* high, std::uint8_t* low) {
  if (high) *high = static_cast<std::uint8_t>(value >> 8);
  if (low) *low = static_cast<std::uint8_t>(value & 0xFF);
}

std::uint16_t Convert_Bytes_To_USHORT(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint16_t>(high << 8 | low);
}

void Convert_ULONG_To_Bytes(std::uint32_t value, std::uint8_t* byte3, std::uint8_t* byte2, std::uint8_t* byte1,
                            std::uint8_t* byte0) {
  if (byte3) *byte3 = static_cast<std::uint8_t>(value >> 24);
  if (byte2) *byte2 = static_cast<std::uint8_t>(value >> 16);
  if (byte1) *byte1 = static_cast<std::uint8_t>(value >> 8);
  if (byte0) *byte0 = static_cast<std::uint8_t>(value);
}

std::uint32_t Convert_Bytes_To_ULONG(std::uint8_t byte3, std::uint8_t byte2, std::uint8_t byte1, std::uint8_t byte0) {
  return static_cast<std::uint32_t>(byte3) << 24 | static_cast<std::uint32_t>(byte2) << 16 |
         static_cast<std::uint32_t>(byte1) << 8 | byte0;
}

}  // namespace sl
