/*
 * Calls a callback on a thread of its own, once or at every interval. The constructor builds a
 * mutex and two conditions and starts the thread, which waits on one condition for its deadline
 * and announces its end on the other. The destructor sets the stop flag, wakes the thread, waits
 * for that announcement, then joins and destroys the primitives. A failed construction leaves the
 * callback null, which NoError reports.
 */
#include "system/ASITimer.h"

namespace sl {

ASITimer::ASITimer(ASITimerCallback callback, void* userPointer, std::uint32_t intervalMs, bool recurring)
    : callback_(callback), userPointer_(userPointer), bRecurring_(recurring), intervalMs_(intervalMs) {
  if (ASIThread_MutexInit(&mutex_) != ASI_THREAD_SUCCESS) {
    callback_ = nullptr;
    return;
  }
  if (ASIThread_CondInit(&tickCondition_) != ASI_THREAD_SUCCESS) {
    ASIThread_MutexDestroy(&mutex_);
    callback_ = nullptr;
    return;
  }
  if (ASIThread_CondInit(&finishedCondition_) != ASI_THREAD_SUCCESS) {
    ASIThread_CondDestroy(&tickCondition_);
    ASIThread_MutexDestroy(&mutex_);
    callback_ = nullptr;
    return;
  }
  // Set before the thread is created, so the destructor still frees the primitives when no thread
  // could be started.
  created_ = true;
  if (callback_) thread_ = ASIThread_CreateThread(&ASITimer::ThreadStart, this);
  if (!thread_) callback_ = nullptr;
}

ASITimer::~ASITimer() {
  if (!created_) return;
  {
    ASILock lock(&mutex_);
    bStopFlag_ = true;
    ASIThread_CondSignal(&tickCondition_);
    if (thread_) {
      const std::uint32_t start = ASIThread_GetSystemTime();
      while (!finished_ && ASIThread_GetSystemTime() - start < 3000) {
        ASIThread_CondTimedWait(&finishedCondition_, &mutex_, 3000);
      }
    }
  }
  if (thread_) {
    ASIThread_DestroyThread(thread_);
    ASIThread_ReleaseThreadID(thread_);
  }
  ASIThread_CondDestroy(&finishedCondition_);
  ASIThread_CondDestroy(&tickCondition_);
  ASIThread_MutexDestroy(&mutex_);
}

std::uint32_t ASITimer::TimeToWait(std::uint32_t now, std::uint32_t deadline) {
  // The signed difference survives the wrap: now 0xFFFFFFFB and deadline 5 give 10, while now 105
  // and deadline 100 give -5, so 0.
  const auto ahead = static_cast<std::int32_t>(deadline - now);
  return ahead > 0 ? static_cast<std::uint32_t>(ahead) : 0;
}

void* ASITimer::ThreadStart(void* self) {
  static_cast<ASITimer*>(self)->ThreadMain();
  return nullptr;
}

void ASITimer::ThreadMain() {
  std::uint32_t deadline = ASIThread_GetSystemTime();
  ASIThread_MutexLock(&mutex_);
  while (!bStopFlag_) {
    deadline = NextDeadline(deadline, intervalMs_);
    bool stopped = false;
    for (std::uint32_t wait; !bStopFlag_ && (wait = TimeToWait(ASIThread_GetSystemTime(), deadline)) > 0;) {
      // A signal instead of a timeout means stop.
      if (ASIThread_CondTimedWait(&tickCondition_, &mutex_, static_cast<std::int32_t>(wait)) == ASI_THREAD_SUCCESS &&
          bStopFlag_) {
        stopped = true;
        break;
      }
    }
    if (stopped || bStopFlag_) break;
    ASITimerCallback cb = callback_.load();
    // The callback runs unlocked, so the destructor can take the mutex and set the stop flag
    // meanwhile.
    ASIThread_MutexUnlock(&mutex_);
    if (cb) cb(userPointer_);
    ASIThread_MutexLock(&mutex_);
    if (!bRecurring_) break;
  }
  callback_ = nullptr;
  finished_ = true;
  ASIThread_CondSignal(&finishedCondition_);
  ASIThread_MutexUnlock(&mutex_);
}

}  // namespace sl
