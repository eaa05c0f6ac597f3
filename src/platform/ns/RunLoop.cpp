// Run loop, timers and delayed performs. Each loop's state lives in a
// RunLoopCore. Its timers and descriptor sources belong to the loop's own
// thread, which changes them without a lock; other threads hand their changes
// over through a queue behind the core's mutex (with the posted functions),
// and the loop takes them in before it next looks at its timers or sources. A
// pass with nothing handed over takes no lock. Callbacks run with no lock held,
// so they may post, schedule, invalidate and remove freely. Timers hold only a
// weak reference to their loop's core, so a handle may outlive its loop.
#include "ns/RunLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "ns/Clock.h"
#include "ns/FakeTimeHold.h"
#include "ns/Log.h"
#include "ns/NotificationCenter.h"
#include "ns/PerformQueue.h"
#include "ns/Thread.h"
#include "ns/Timer.h"

namespace ns {

namespace {
// Main thread only, like the fake clock's moves.
std::function<bool()>& fakeTimeHold() {
  static std::function<bool()> hold;
  return hold;
}
}  // namespace

void setFakeTimeHold(std::function<bool()> hold) { fakeTimeHold() = std::move(hold); }

struct TimerState {
  std::weak_ptr<RunLoopCore> loop;
  std::function<void()> fn;
  bool repeats = false;
  // Read from any thread; a handle's calls write them at once, so its own
  // thread sees its change even before the loop has taken it in.
  std::atomic<double> interval{0};
  std::atomic<double> fireTime{0};  // in the loop's own time
  std::atomic<bool> valid{true};
  // Counts the handle's changes; a change handed over is applied only while it is the latest.
  std::atomic<std::uint64_t> generation{0};
  // The loop's thread only (set before the timer reaches the loop).
  std::uint64_t seq = 0;
  bool inMap = false;
  std::pair<double, std::uint64_t> mapKey{};
};

namespace {

// Asked on every RunLoop::current() and timer: worked out once per thread, not
// with two system calls each time.
bool callerIsMainThread() {
  thread_local const bool isMain = ::gettid() == ::getpid();
  return isMain;
}

RunLoop*& threadLoopSlot() {
  thread_local RunLoop* slot = nullptr;
  return slot;
}

constexpr double kMinRepeatInterval = 0.0001;  // the platform's clamp for repeating timers

// The fake clock's passes follow one another without waiting, a few for each fix of a replay: a look at the
// descriptors in each would be a system call each. Once a millisecond of real time still sees a signal's wake
// or a reply at once, as a person or a network counts.
constexpr double kFakeStepLookEvery = 0.001;

}  // namespace

struct RunLoopCore {
  using TimerMap = std::map<std::pair<double, std::uint64_t>, std::shared_ptr<TimerState>>;
  struct FdSource {
    int fd;
    short events;
    std::shared_ptr<RunLoop::FdCallback> callback;
  };
  // A change another thread hands over.
  struct Handoff {
    enum Kind { SetTimer, AddFd, SetFdEvents, RemoveFd };
    Kind kind = SetTimer;
    // SetTimer: the timer's schedule as of `generation` (none when invalidated).
    std::shared_ptr<TimerState> timer;
    std::uint64_t generation = 0;
    bool valid = false;
    double interval = 0, fireTime = 0;
    std::uint64_t seq = 0;
    // The descriptor calls.
    RunLoop::FdSourceId fdId = 0;
    int fd = -1;
    short events = 0;
    std::shared_ptr<RunLoop::FdCallback> callback;
  };

  explicit RunLoopCore(bool main) : isMain(main) { wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }
  ~RunLoopCore() {
    if (wakeFd >= 0) ::close(wakeFd);
  }

  const bool isMain;
  // Null once the loop is gone (written under the mutex); compared, never followed, off the loop's thread.
  std::atomic<RunLoop*> owner{nullptr};

  // The loop's own thread only.
  TimerMap timers;  // by (fire time, scheduling order)
  std::map<RunLoop::FdSourceId, FdSource> fds;

  // Shared: under the mutex, with flags that let the loop skip the lock when empty.
  mutable std::mutex mutex;
  // A vector: taking the batch of a pass allocates nothing, unlike a deque.
  std::vector<std::function<void()>> posted;
  std::vector<Handoff> handoff;
  std::atomic<bool> hasPosted{false};
  std::atomic<bool> hasHandoff{false};

  std::atomic<std::uint64_t> nextSeq{1};
  std::atomic<RunLoop::FdSourceId> nextFdId{1};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> finished{false};
  int wakeFd = -1;
  // Monotonic seconds of the last look at the descriptors (the loop's thread only).
  double lastLook = -std::numeric_limits<double>::infinity();

  void wake() const {
    std::uint64_t one = 1;
    ssize_t r = ::write(wakeFd, &one, sizeof one);
    (void)r;  // EAGAIN: the counter is already non-zero, so the loop wakes anyway
  }
  void drainWake() const {
    std::uint64_t value;
    ssize_t r = ::read(wakeFd, &value, sizeof value);
    (void)r;
  }

  // Whether the calling thread is the loop's: for other loops the calling
  // thread's own slot is compared with the owner, which is never followed.
  bool onLoopThread() const {
    if (isMain) return callerIsMainThread();
    RunLoop* loop = owner.load(std::memory_order_acquire);
    return loop && threadLoopSlot() == loop;
  }
  double now() const { return isMain ? Clock::now().timeIntervalSinceReferenceDate() : Clock::monotonicSeconds(); }

  // Hands a change over to the loop's thread; false once the loop is gone.
  bool handOver(Handoff change) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!owner.load(std::memory_order_relaxed)) return false;
      handoff.push_back(std::move(change));
      hasHandoff.store(true, std::memory_order_release);
    }
    wake();
    return true;
  }

  // ---- the loop's thread only ----

  // Returns the loop's reference, to be released by the caller after the map is consistent again.
  std::shared_ptr<TimerState> unlinkTimer(TimerState& t) {
    std::shared_ptr<TimerState> dropped;
    if (!t.inMap) return dropped;
    t.inMap = false;
    auto it = timers.find(t.mapKey);
    if (it != timers.end() && it->second.get() == &t) {
      dropped = std::move(it->second);
      timers.erase(it);
    }
    return dropped;
  }
  void linkTimer(const std::shared_ptr<TimerState>& t) {
    t->mapKey = std::make_pair(t->fireTime.load(std::memory_order_relaxed), t->seq);
    t->inMap = true;
    timers.emplace(t->mapKey, t);
  }
  // Sets the timer's schedule (or takes it off the loop when not valid).
  std::shared_ptr<TimerState> setTimer(const std::shared_ptr<TimerState>& t, bool valid, double interval,
                                       double fireTime, std::uint64_t seq) {
    std::shared_ptr<TimerState> dropped = unlinkTimer(*t);
    t->valid.store(valid, std::memory_order_relaxed);
    if (!valid) return dropped;
    t->interval.store(interval, std::memory_order_relaxed);
    t->fireTime.store(fireTime, std::memory_order_relaxed);
    t->seq = seq;
    linkTimer(t);
    return dropped;
  }

  // Takes in what other threads handed over.
  void absorb() {
    if (!hasHandoff.load(std::memory_order_acquire)) return;
    std::vector<Handoff> changes;
    {
      std::lock_guard<std::mutex> lock(mutex);
      std::swap(changes, handoff);
      hasHandoff.store(false, std::memory_order_relaxed);
    }
    std::vector<std::shared_ptr<TimerState>> dropped;  // released once every change is in
    for (Handoff& c : changes) {
      switch (c.kind) {
        case Handoff::SetTimer:
          // A later change of the same handle, made here or handed over after this one, wins.
          if (c.generation != c.timer->generation.load(std::memory_order_acquire)) break;
          dropped.push_back(setTimer(c.timer, c.valid, c.interval, c.fireTime, c.seq));
          break;
        case Handoff::AddFd: fds.emplace(c.fdId, FdSource{c.fd, c.events, std::move(c.callback)}); break;
        case Handoff::SetFdEvents: {
          auto it = fds.find(c.fdId);
          if (it != fds.end()) it->second.events = c.events;
          break;
        }
        case Handoff::RemoveFd: {
          auto it = fds.find(c.fdId);
          if (it == fds.end()) break;
          c.callback = std::move(it->second.callback);  // released with the change
          fds.erase(it);
          break;
        }
      }
    }
  }
};

// ---------------------------------------------------------------------------------------------
// RunLoop

RunLoop::RunLoop(bool isMain) : core_(std::make_shared<RunLoopCore>(isMain)), isMain_(isMain) {
  core_->owner.store(this, std::memory_order_release);
}

RunLoop::~RunLoop() {
  // Released after the lock, once nothing can reach them.
  RunLoopCore::TimerMap timers;
  std::vector<RunLoopCore::Handoff> changes;
  std::map<FdSourceId, RunLoopCore::FdSource> fds;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->owner.store(nullptr, std::memory_order_release);
    std::swap(changes, core_->handoff);
  }
  for (auto& [key, timer] : core_->timers) {
    timer->valid = false;
    timer->inMap = false;
  }
  std::swap(timers, core_->timers);
  std::swap(fds, core_->fds);
}

std::unique_ptr<RunLoop> RunLoop::makeThreadLoop() { return std::unique_ptr<RunLoop>(new RunLoop(false)); }

void RunLoop::setCurrentForThread(RunLoop* loop) { threadLoopSlot() = loop; }

RunLoop& RunLoop::main() {
  // Never destroyed: detached threads may still post to it while the process exits.
  static RunLoop* loop = new RunLoop(true);
  return *loop;
}

RunLoop& RunLoop::current() {
  if (callerIsMainThread()) return main();
  RunLoop*& slot = threadLoopSlot();
  if (!slot) {
    thread_local std::unique_ptr<RunLoop> owned(new RunLoop(false));
    slot = owned.get();
  }
  return *slot;
}

void RunLoop::resetMainForTesting() {
  RunLoop& loop = main();
  RunLoopCore& core = *loop.core_;
  std::vector<std::function<void()>> posted;
  std::vector<RunLoopCore::Handoff> changes;
  std::map<FdSourceId, RunLoopCore::FdSource> fds;
  RunLoopCore::TimerMap timers;
  {
    std::lock_guard<std::mutex> lock(core.mutex);
    std::swap(posted, core.posted);
    std::swap(changes, core.handoff);
    core.hasPosted = false;
    core.hasHandoff = false;
    core.stopRequested = false;
  }
  for (auto& [key, timer] : core.timers) {
    timer->valid = false;
    timer->inMap = false;
  }
  std::swap(timers, core.timers);
  std::swap(fds, core.fds);
  core.drainWake();
  NotificationCenter::defaultCenter().removeAllObserversForTesting();
  // The dropped callbacks are destroyed here, outside the lock.
}

bool RunLoop::isLoopThread() const { return isMain_ ? callerIsMainThread() : threadLoopSlot() == this; }

bool RunLoop::usesFakeTime() const { return isMain_ && Clock::isFake(); }

double RunLoop::now() const { return core_->now(); }

void RunLoop::post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->posted.push_back(std::move(fn));
    core_->hasPosted.store(true, std::memory_order_release);
  }
  if (!isLoopThread()) core_->wake();
}

void RunLoop::postAndWait(std::function<void()> fn) {
  if (isLoopThread()) {
    fn();
    return;
  }
  struct Done {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  post([done, f = std::move(fn)] {
    // Signalled even when f throws, so the waiter is never stranded.
    struct Signal {
      Done& d;
      ~Signal() {
        std::lock_guard<std::mutex> lock(d.m);
        d.done = true;
        d.cv.notify_all();
      }
    } signal{*done};
    f();
  });
  std::unique_lock<std::mutex> lock(done->m);
  done->cv.wait(lock, [&] { return done->done; });
}

bool RunLoop::hasReadyWork() const {
  core_->absorb();
  if (core_->hasPosted.load(std::memory_order_acquire)) return true;
  if (core_->timers.empty()) return false;
  return core_->timers.begin()->first.first <= now();
}

bool RunLoop::runOnce(double maxRealWait) { return pass(maxRealWait, true); }

bool RunLoop::descriptorsDue() const {
  return !core_->fds.empty() && Clock::monotonicSeconds() - core_->lastLook >= kFakeStepLookEvery;
}

bool RunLoop::pass(double maxRealWait, bool descriptors) {
  RunLoopCore& core = *core_;
  core.absorb();
  const std::uint64_t passSeq = core.nextSeq.load(std::memory_order_relaxed);
  // Filled only for a pass that polls: most passes of a replay neither wait nor
  // have a descriptor, and allocate nothing.
  std::vector<pollfd> pfds;
  std::vector<FdSourceId> ids;
  double wait = std::isnan(maxRealWait) ? 0.0 : std::max(0.0, maxRealWait);
  if (core.hasPosted.load(std::memory_order_acquire) || core.stopRequested || core.finished) wait = 0;
  if (!core.timers.empty()) {
    double until = core.timers.begin()->first.first - now();
    if (until <= 0) {
      wait = 0;
    } else if (!usesFakeTime()) {
      // The fake clock never reaches a timer by waiting; real time does.
      wait = std::min(wait, until);
    }
  }
  // A pass that must not wait and has no descriptor to look at (or is not asked to) skips the poll:
  // posted work is found by its flag, and a wake-up left in the counter only
  // makes a later wait return once, early.
  const bool poll = wait > 0 || (descriptors && !core.fds.empty());
  if (poll) {
    if (!core.fds.empty()) core.lastLook = Clock::monotonicSeconds();
    pfds.reserve(core.fds.size() + 1);
    ids.reserve(core.fds.size() + 1);
    pfds.push_back({core.wakeFd, POLLIN, 0});
    ids.push_back(0);
    for (const auto& [id, src] : core.fds) {
      pfds.push_back({src.fd, src.events, 0});
      ids.push_back(id);
    }
  }
  int ready = 0;
  if (poll) {
    timespec ts{};
    if (wait > 1e6) wait = 1e6;
    ts.tv_sec = static_cast<time_t>(wait);
    ts.tv_nsec = static_cast<long>((wait - static_cast<double>(ts.tv_sec)) * 1e9);
    ready = ::ppoll(pfds.data(), pfds.size(), &ts, nullptr);
    if (ready < 0 && errno != EINTR) Log("RunLoop: poll failed (errno %d)", errno);
    if (pfds[0].revents & POLLIN) core.drainWake();
  }

  bool didWork = false;
  // Descriptor sources.
  for (std::size_t i = 1; ready > 0 && i < pfds.size(); ++i) {
    if (!pfds[i].revents) continue;
    core.absorb();  // a source removed by another thread meanwhile is not called
    auto it = core.fds.find(ids[i]);
    if (it == core.fds.end()) continue;  // removed earlier in this pass
    std::shared_ptr<FdCallback> cb = it->second.callback;
    didWork = true;
    (*cb)(pfds[i].fd, pfds[i].revents);
    if (pfds[i].revents & POLLNVAL) {
      Log("RunLoop: descriptor %d was closed while still a source; removed", pfds[i].fd);
      removeFdSource(ids[i]);
    }
  }

  // Posted functions queued before this pass.
  std::vector<std::function<void()>> batch;
  if (core.hasPosted.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(core.mutex);
    std::swap(batch, core.posted);
    core.hasPosted.store(false, std::memory_order_relaxed);
  }
  for (std::size_t i = 0; i < batch.size(); ++i) {
    std::function<void()> fn = std::move(batch[i]);
    didWork = true;
    try {
      fn();
    } catch (...) {
      // Keep the rest, ahead of anything posted since.
      std::lock_guard<std::mutex> lock(core.mutex);
      core.posted.insert(core.posted.begin(),
                         std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(i) + 1),
                         std::make_move_iterator(batch.end()));
      core.hasPosted.store(!core.posted.empty(), std::memory_order_release);
      throw;
    }
  }

  // Due timers scheduled before this pass, one at a time: a callback may change the rest.
  for (;;) {
    core.absorb();
    const double t = now();
    auto it = std::find_if(core.timers.begin(), core.timers.end(),
                           [&](const auto& entry) { return entry.first.first > t || entry.first.second < passSeq; });
    if (it == core.timers.end() || it->first.first > t) break;
    auto node = core.timers.extract(it);
    std::shared_ptr<TimerState> timer = node.mapped();
    if (!timer->valid.load(std::memory_order_relaxed)) {
      // Invalidated by another thread, the change not yet taken in.
      timer->inMap = false;
      continue;
    }
    if (timer->repeats) {
      // Keep the phase; skip dates a real-time loop has already missed.
      const double interval = timer->interval.load(std::memory_order_relaxed);
      double next = timer->fireTime.load(std::memory_order_relaxed) + interval;
      if (next <= t) next += std::ceil((t - next) / interval + 1e-9) * interval;
      if (next <= t) next = t + interval;
      timer->fireTime.store(next, std::memory_order_relaxed);
      // The same node, under its new date: no allocation per fire.
      node.key() = std::make_pair(next, timer->seq);
      timer->mapKey = node.key();
      core.timers.insert(std::move(node));
    } else {
      timer->inMap = false;
      timer->valid.store(false, std::memory_order_relaxed);
    }
    didWork = true;
    timer->fn();
  }
  return didWork;
}

bool RunLoop::consumeStop() { return core_->stopRequested.exchange(false) || core_->finished; }

void RunLoop::runUntilLoopTime(double deadline) {
  for (;;) {
    if (consumeStop()) return;
    if (usesFakeTime()) {
      pass(0, descriptorsDue());
      if (core_->stopRequested || core_->finished) continue;  // consumed at the top
      if (hasReadyWork()) continue;
      if (fakeTimeHold() && fakeTimeHold()()) {
        runOnce(0.01);
        continue;
      }
      std::optional<double> next;
      core_->absorb();
      if (!core_->timers.empty()) next = core_->timers.begin()->first.first;
      if (next && *next <= deadline) {
        Clock::advanceTo(Date(*next));
      } else if (std::isfinite(deadline)) {
        Clock::advanceTo(Date(deadline));
        return;
      } else {
        runOnce(1.0);  // run(): nothing scheduled, so wait for posts and descriptors
      }
    } else {
      double left = deadline - now();
      if (left <= 0) return;
      runOnce(left);
    }
  }
}

void RunLoop::runFor(double seconds) {
  if (std::isnan(seconds)) seconds = 0;
  runUntilLoopTime(now() + std::max(0.0, seconds));
}

void RunLoop::runUntil(Date date) {
  if (isMain_) {
    runUntilLoopTime(date.timeIntervalSinceReferenceDate());
  } else {
    runFor(date.timeIntervalSinceDate(Clock::now()));
  }
}

void RunLoop::run() { runUntilLoopTime(std::numeric_limits<double>::infinity()); }

void RunLoop::runUntilIdle() {
  // Bounded, so a real-time repeating timer faster than a pass cannot hold it forever.
  for (int i = 0; i < 100000 && hasReadyWork(); ++i) runOnce(0);
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, double realTimeout) {
  const double deadline = Clock::monotonicSeconds() + (std::isnan(realTimeout) ? 0.0 : realTimeout);
  for (;;) {
    if (predicate()) return true;
    if (consumeStop()) return predicate();
    double left = deadline - Clock::monotonicSeconds();
    if (left <= 0) return predicate();
    // Short waits, so a predicate that other threads make true is seen promptly.
    runOnce(std::min(left, 0.01));
  }
}

void RunLoop::stop() {
  core_->stopRequested = true;
  core_->wake();
}

void RunLoop::finish() {
  core_->finished = true;
  core_->wake();
}

RunLoop::FdSourceId RunLoop::addFdSource(int fd, short events, FdCallback callback) {
  const FdSourceId id = core_->nextFdId.fetch_add(1, std::memory_order_relaxed);
  auto cb = std::make_shared<FdCallback>(std::move(callback));
  if (isLoopThread()) {
    core_->absorb();
    core_->fds.emplace(id, RunLoopCore::FdSource{fd, events, std::move(cb)});
    return id;
  }
  RunLoopCore::Handoff change;
  change.kind = RunLoopCore::Handoff::AddFd;
  change.fdId = id;
  change.fd = fd;
  change.events = events;
  change.callback = std::move(cb);
  core_->handOver(std::move(change));
  return id;
}

void RunLoop::setFdSourceEvents(FdSourceId id, short events) {
  if (isLoopThread()) {
    core_->absorb();
    auto it = core_->fds.find(id);
    if (it != core_->fds.end()) it->second.events = events;
    return;
  }
  RunLoopCore::Handoff change;
  change.kind = RunLoopCore::Handoff::SetFdEvents;
  change.fdId = id;
  change.events = events;
  core_->handOver(std::move(change));
}

void RunLoop::removeFdSource(FdSourceId id) {
  if (isLoopThread()) {
    core_->absorb();
    std::shared_ptr<FdCallback> dropped;  // destroyed once the map is consistent again
    auto it = core_->fds.find(id);
    if (it == core_->fds.end()) return;
    dropped = std::move(it->second.callback);
    core_->fds.erase(it);
    return;
  }
  RunLoopCore::Handoff change;
  change.kind = RunLoopCore::Handoff::RemoveFd;
  change.fdId = id;
  core_->handOver(std::move(change));
}

std::optional<Date> RunLoop::nextTimerDate() const {
  core_->absorb();
  if (core_->timers.empty()) return std::nullopt;
  double t = core_->timers.begin()->first.first;
  if (isMain_) return Date(t);
  return Clock::now().dateByAddingTimeInterval(t - Clock::monotonicSeconds());
}

// ---------------------------------------------------------------------------------------------
// Timer

namespace {

// Gives the timer a new schedule (or none, `valid` false) as a change of its handle.
void setTimerSchedule(const std::shared_ptr<TimerState>& state, const std::shared_ptr<RunLoopCore>& core, bool valid,
                      double interval) {
  // What the handle's own thread reads back at once.
  const std::uint64_t generation = state->generation.fetch_add(1, std::memory_order_acq_rel) + 1;
  const std::uint64_t seq = valid ? core->nextSeq.fetch_add(1, std::memory_order_relaxed) : 0;
  const double fireTime = valid ? core->now() + interval : state->fireTime.load(std::memory_order_relaxed);
  if (core->onLoopThread()) {
    core->absorb();  // earlier changes from elsewhere first
    std::shared_ptr<TimerState> dropped = core->setTimer(state, valid, interval, fireTime, seq);
    return;
  }
  state->valid.store(valid, std::memory_order_relaxed);
  if (valid) {
    state->interval.store(interval, std::memory_order_relaxed);
    state->fireTime.store(fireTime, std::memory_order_relaxed);
  }
  RunLoopCore::Handoff change;
  change.kind = RunLoopCore::Handoff::SetTimer;
  change.timer = state;
  change.generation = generation;
  change.valid = valid;
  change.interval = interval;
  change.fireTime = fireTime;
  change.seq = seq;
  if (!core->handOver(std::move(change))) state->valid.store(false, std::memory_order_relaxed);
}

}  // namespace

std::unique_ptr<Timer> Timer::scheduled(double interval, bool repeats, std::function<void()> fn) {
  return scheduledOn(RunLoop::current(), interval, repeats, std::move(fn));
}

std::unique_ptr<Timer> Timer::scheduledOn(RunLoop& loop, double interval, bool repeats, std::function<void()> fn) {
  if (!(interval > 0)) interval = repeats ? kMinRepeatInterval : 0;  // also NaN
  auto state = std::make_shared<TimerState>();
  state->loop = loop.core_;
  state->fn = std::move(fn);
  state->repeats = repeats;
  state->valid.store(false, std::memory_order_relaxed);
  // A loop waiting on another thread is woken and recomputes its wait; the
  // loop's own thread is not waiting, and its next pass sees the timer.
  setTimerSchedule(state, loop.core_, true, interval);
  return std::unique_ptr<Timer>(new Timer(std::move(state)));
}

Timer::~Timer() { invalidate(); }

void Timer::reschedule(double interval) {
  auto core = state_->loop.lock();
  if (!core || !core->owner.load(std::memory_order_acquire)) return;
  if (!(interval > 0)) interval = state_->repeats ? kMinRepeatInterval : 0;  // also NaN
  setTimerSchedule(state_, core, true, interval);
}

void Timer::invalidate() {
  if (!state_->valid.load(std::memory_order_relaxed)) return;
  if (auto core = state_->loop.lock()) {
    setTimerSchedule(state_, core, false, 0);
  } else {
    state_->valid.store(false, std::memory_order_relaxed);
  }
}

bool Timer::isValid() const { return !state_->loop.expired() && state_->valid.load(std::memory_order_relaxed); }

Date Timer::fireDate() const {
  const double t = state_->fireTime.load(std::memory_order_relaxed);
  auto core = state_->loop.lock();
  if (core && core->isMain) return Date(t);
  return Clock::now().dateByAddingTimeInterval(t - Clock::monotonicSeconds());
}

double Timer::timeInterval() const { return state_->interval.load(std::memory_order_relaxed); }

void Timer::fire() {
  if (!isValid()) return;
  std::shared_ptr<TimerState> keep = state_;  // the callback may destroy this handle
  keep->fn();
  if (!keep->repeats && keep->valid.load(std::memory_order_relaxed)) {
    if (auto core = keep->loop.lock()) setTimerSchedule(keep, core, false, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// PerformQueue

PerformQueue::PerformQueue() = default;

PerformQueue::~PerformQueue() { cancelAll(); }

void PerformQueue::after(double delay, const std::string& key, std::function<void()> fn) {
  const std::uint64_t id = nextId_++;
  auto timer = Timer::scheduled(delay > 0 ? delay : 0, false, [this, id, f = std::move(fn)] {
    // Off the queue first: f may schedule this key again or destroy the queue's owner.
    // The timer's state (and so f) stays alive while the loop runs it.
    take(id);
    f();
  });
  items_.push_back(Item{id, key, std::move(timer)});
}

void PerformQueue::take(std::uint64_t id) {
  auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.id == id; });
  if (it != items_.end()) items_.erase(it);
}

void PerformQueue::cancel(const std::string& key) {
  std::vector<Item> cancelled;
  for (auto it = items_.begin(); it != items_.end();) {
    if (it->key == key) {
      cancelled.push_back(std::move(*it));
      it = items_.erase(it);
    } else {
      ++it;
    }
  }
  // Timers invalidate as `cancelled` goes.
}

void PerformQueue::cancelAll() {
  std::vector<Item> cancelled;
  std::swap(cancelled, items_);
}

bool PerformQueue::isPending(const std::string& key) const {
  return std::any_of(items_.begin(), items_.end(), [&](const Item& i) { return i.key == key; });
}

}  // namespace ns
