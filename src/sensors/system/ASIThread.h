#pragma once
// The portable layer under the ANT framer and the ANT-FS host: pthread
// wrappers with small result codes, the engine clock, and byte-order helpers.
//
// All engine time (GetSystemTime, Sleep, CondTimedWait) is the monotonic clock
// scaled by a factor that tests may raise, so a 60 s protocol timeout can pass
// in well under a second. Tests that drive the host against a simulated peer
// may instead step the clock by hand: engine time then moves only when they
// say, so a thread kept from running by a busy machine never sees a protocol
// limit run out that the peer did not let run out. Threads are never killed:
// DestroyThread joins with a bounded wait and detaches (logging) a thread that
// does not end.

#include <pthread.h>

#include <cstdint>

namespace sl {

enum : std::uint8_t {
  ASI_THREAD_SUCCESS = 0,
  ASI_THREAD_TIMED_OUT = 1,
  ASI_THREAD_NO_THREAD = 3,
  ASI_THREAD_INVALID = 4,
  ASI_THREAD_FAIL = 255,
};

using ASI_THREAD_FUNC = void* (*)(void*);

struct ASIThreadHandle {
  pthread_t thread;
  bool joined = false;
};
using ASI_THREAD_HANDLE = ASIThreadHandle*;
using ASI_MUTEX = pthread_mutex_t;
using ASI_CONDITION = pthread_cond_t;

// Engine time runs this many times faster than the monotonic clock (1 by default).
void ASIThread_SetTimeFactor(double factor);
double ASIThread_GetTimeFactor();

// While stepped, engine time stands still but for ASIThread_AdvanceTime; timed waits and sleeps
// end when signalled or once the advances have carried engine time past their deadline. Turning
// it off resumes the scaled monotonic clock from where the stepped one stood.
void ASIThread_SetSteppedClock(bool stepped);
// Moves the stepped clock forward (nothing while the clock is not stepped).
void ASIThread_AdvanceTime(std::uint32_t milliseconds);

ASI_THREAD_HANDLE ASIThread_CreateThread(ASI_THREAD_FUNC function, void* argument);
// Detaches a thread not joined yet and frees its handle.
std::uint8_t ASIThread_ReleaseThreadID(ASI_THREAD_HANDLE thread);
// Joins with a bounded real wait (the caller has asked the thread to stop);
// a thread that does not end is logged and left to finish detached.
std::uint8_t ASIThread_DestroyThread(ASI_THREAD_HANDLE thread);

std::uint8_t ASIThread_MutexInit(ASI_MUTEX* mutex);  // recursive
std::uint8_t ASIThread_MutexLock(ASI_MUTEX* mutex);
std::uint8_t ASIThread_MutexUnlock(ASI_MUTEX* mutex);
std::uint8_t ASIThread_MutexDestroy(ASI_MUTEX* mutex);
std::uint8_t ASIThread_CondInit(ASI_CONDITION* condition);  // monotonic clock
std::uint8_t ASIThread_CondSignal(ASI_CONDITION* condition);
std::uint8_t ASIThread_CondDestroy(ASI_CONDITION* condition);
// -1 waits without limit; else engine milliseconds. 0 signalled, 1 timed out, 255 error.
std::uint8_t ASIThread_CondTimedWait(ASI_CONDITION* condition, ASI_MUTEX* mutex, std::int32_t milliseconds);

// Engine milliseconds, wrapping; take differences only.
std::uint32_t ASIThread_GetSystemTime();
void ASIThread_Sleep(std::uint32_t milliseconds);

// The absolute monotonic deadline `milliseconds` of engine time after `nowNanos`.
std::int64_t ASIThread_DeadlineNanos(std::int64_t nowNanos, std::uint32_t milliseconds, double factor);

// Big-endian argument order: callers pass little-endian wire bytes reversed.
void Convert_USHORT_To_Bytes(std::uint16_t value, std::uint8_t* high, std::uint8_t* low);
std::uint16_t Convert_Bytes_To_USHORT(std::uint8_t high, std::uint8_t low);
void Convert_ULONG_To_Bytes(std::uint32_t value, std::uint8_t* byte3, std::uint8_t* byte2, std::uint8_t* byte1,
                            std::uint8_t* byte0);
std::uint32_t Convert_Bytes_To_ULONG(std::uint8_t byte3, std::uint8_t byte2, std::uint8_t byte1, std::uint8_t byte0);

// Scoped lock on a recursive ASI mutex.
class ASILock {
 public:
  explicit ASILock(ASI_MUTEX* mutex) : mutex_(mutex) { ASIThread_MutexLock(mutex_); }
  ~ASILock() { ASIThread_MutexUnlock(mutex_); }
  ASILock(const ASILock&) = delete;
  ASILock& operator=(const ASILock&) = delete;

 private:
  ASI_MUTEX* mutex_;
};

}  // namespace sl
