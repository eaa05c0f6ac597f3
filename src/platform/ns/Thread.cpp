/*
 * Runs joinable threads that each have a run loop, counts detached threads so that others can wait
 * for them, and wraps condition waits and sleeping. A joinable thread gets its loop before it
 * starts, registers it as its current loop, and stops after a cancel flag and the loop's finish
 * call. The detached count is shared by the process behind one mutex.
 */
#include "ns/Thread.h"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cmath>

#include "ns/Clock.h"
#include "ns/Log.h"
#include "ns/RunLoop.h"

namespace ns {
namespace {

std::string& threadName() {
  thread_local std::string name;
  return name;
}

void nameThisThread(const std::string& name) {
  threadName() = name;
  // Linux takes at most 15 bytes and a terminator for a thread name and refuses longer ones;
  // threadName() keeps the full name.
  if (!name.empty()) ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

struct DetachedCount {
  std::mutex m;
  std::condition_variable cv;
  int live = 0;
};

DetachedCount& detached() {
  // Never destroyed: detached threads may end after static destruction began.
  static DetachedCount* d = new DetachedCount();
  return *d;
}

}  // namespace

// The loop is made here, on the creating thread, so post() works before the new thread has run.
// The thread starts in the constructor body, when the other members are already initialized.
Thread::Thread(std::string name, std::function<void()> body)
    : name_(std::move(name)), loop_(RunLoop::makeThreadLoop()) {
  thread_ = std::thread([this, body = std::move(body)] {
    nameThisThread(name_);
    RunLoop::setCurrentForThread(loop_.get());
    if (body) {
      body();
    } else {
      while (!cancelled_) loop_->run();
    }
    RunLoop::setCurrentForThread(nullptr);
    finished_ = true;
  });
}

Thread::~Thread() {
  cancel();
  join();
}

void Thread::post(std::function<void()> fn) { loop_->post(std::move(fn)); }

void Thread::cancel() {
  // Set before finish(), so that a loop woken by it sees the flag at its next check and does not
  // run again.
  cancelled_ = true;
  loop_->finish();
}

void Thread::join() {
  // After a first join the thread is no longer joinable, so the destructor may follow an explicit
  // join().
  if (thread_.joinable()) thread_.join();
}

void Thread::detachNewThread(std::function<void()> fn, std::string name) {
  {
    // Counted before the thread starts, so a waitForDetached() right after this call cannot miss
    // it.
    std::lock_guard<std::mutex> lock(detached().m);
    ++detached().live;
  }
  std::thread([fn = std::move(fn), name = std::move(name)]() mutable {
    nameThisThread(name);
    // Counted down even when fn throws (the exception then ends the process).
    struct Done {
      ~Done() {
        std::lock_guard<std::mutex> lock(detached().m);
        --detached().live;
        detached().cv.notify_all();
      }
    } done;
    fn();
    // The lambda's captures outlive its locals, so without this line Done would count down before
    // fn's captured objects are destroyed.
    fn = nullptr;  // what fn holds goes before the thread counts as ended
  }).detach();
}

int Thread::liveDetachedCount() {
  std::lock_guard<std::mutex> lock(detached().m);
  return detached().live;
}

bool Thread::waitForDetached(double realTimeoutSeconds) {
  std::unique_lock<std::mutex> lock(detached().m);
  auto timeout = std::chrono::duration<double>(std::isnan(realTimeoutSeconds) ? 0.0 : realTimeoutSeconds);
  return detached().cv.wait_for(lock, timeout, [] { return detached().live == 0; });
}

bool Thread::isMainThread() { return ::gettid() == ::getpid(); }

void Thread::setThreadPriority(double priority) {
  Log("Thread %@: priority %.2f (not applied)", currentName(), priority);
}

std::string Thread::currentName() {
  if (isMainThread()) return "main";
  return threadName();
}

void Condition::wait() {
  // The caller must already hold the lock: adopt_lock takes it over without locking again, and
  // release() below keeps the destructor from unlocking it.
  std::unique_lock<std::mutex> lk(m_, std::adopt_lock);
  cv_.wait(lk);
  lk.release();  // the caller still holds the lock
}

bool Condition::waitFor(double realSeconds) {
  std::unique_lock<std::mutex> lk(m_, std::adopt_lock);
  // A date already past arrives here as a negative time and becomes a wait of zero.
  if (std::isnan(realSeconds) || realSeconds < 0) realSeconds = 0;
  if (realSeconds > 1e9) realSeconds = 1e9;  // "forever" without overflowing the clock
  bool signalled = cv_.wait_for(lk, std::chrono::duration<double>(realSeconds)) == std::cv_status::no_timeout;
  lk.release();
  return signalled;
}

bool Condition::waitUntilDate(Date date) { return waitFor(date.timeIntervalSinceDate(Clock::now())); }

void sleepFor(double seconds) {
  // Written this way round so that NaN returns here too.
  if (!(seconds > 0)) return;
  if (Clock::isFake()) {
    if (Thread::isMainThread()) {
      Clock::advanceBy(seconds);
      return;
    }
    const Date until = Clock::now().dateByAddingTimeInterval(seconds);
    // The main thread moves the fake clock; look at it every millisecond.
    while (Clock::isFake() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (Clock::isFake()) return;
    seconds = until.timeIntervalSinceDate(Clock::now());  // the clock went real meanwhile
    if (!(seconds > 0)) return;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void sleepRealFor(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace ns
