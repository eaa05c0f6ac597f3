// Run loop, timers and delayed performs. Each loop's state lives in a
// RunLoopCore behind one mutex; callbacks always run with the mutex released,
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
  double interval = 0;
  bool repeats = false;
  std::uint64_t seq = 0;
  // Guarded by the loop's mutex (or only by the handle once the loop is gone).
  double fireTime = 0;  // in the loop's own time
  bool valid = true;
};

struct RunLoopCore {
  mutable std::mutex mutex;
  // A vector: taking the batch of a pass allocates nothing, unlike a deque.
  std::vector<std::function<void()>> posted;
  // By (fire time, scheduling order).
  std::map<std::pair<double, std::uint64_t>, std::shared_ptr<TimerState>> timers;
  struct FdSource {
    int fd;
    short events;
    std::shared_ptr<RunLoop::FdCallback> callback;
  };
  std::map<RunLoop::FdSourceId, FdSource> fds;
  std::uint64_t nextSeq = 1;
  RunLoop::FdSourceId nextFdId = 1;
  // Null once the loop is gone; read under the mutex.
  RunLoop* owner = nullptr;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> finished{false};
  int wakeFd = -1;

  RunLoopCore() { wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }
  ~RunLoopCore() {
    if (wakeFd >= 0) ::close(wakeFd);
  }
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

}  // namespace

// ---------------------------------------------------------------------------------------------
// RunLoop

RunLoop::RunLoop(bool isMain) : core_(std::make_shared<RunLoopCore>()), isMain_(isMain) { core_->owner = this; }

RunLoop::~RunLoop() {
  std::map<std::pair<double, std::uint64_t>, std::shared_ptr<TimerState>> timers;  // released after unlocking
  std::lock_guard<std::mutex> lock(core_->mutex);
  core_->owner = nullptr;
  for (auto& [key, timer] : core_->timers) timer->valid = false;
  std::swap(timers, core_->timers);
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
  std::vector<std::function<void()>> posted;
  std::map<FdSourceId, RunLoopCore::FdSource> fds;
  std::map<std::pair<double, std::uint64_t>, std::shared_ptr<TimerState>> timers;
  {
    std::lock_guard<std::mutex> lock(loop.core_->mutex);
    for (auto& [key, timer] : loop.core_->timers) timer->valid = false;
    std::swap(timers, loop.core_->timers);
    std::swap(posted, loop.core_->posted);
    std::swap(fds, loop.core_->fds);
    loop.core_->stopRequested = false;
  }
  loop.core_->drainWake();
  NotificationCenter::defaultCenter().removeAllObserversForTesting();
  // The dropped callbacks are destroyed here, outside the lock.
}

bool RunLoop::isLoopThread() const { return isMain_ ? callerIsMainThread() : threadLoopSlot() == this; }

bool RunLoop::usesFakeTime() const { return isMain_ && Clock::isFake(); }

double RunLoop::now() const {
  return isMain_ ? Clock::now().timeIntervalSinceReferenceDate() : Clock::monotonicSeconds();
}

void RunLoop::post(std::function<void()> fn) {
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->posted.push_back(std::move(fn));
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
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (!core_->posted.empty()) return true;
  if (core_->timers.empty()) return false;
  return core_->timers.begin()->first.first <= now();
}

bool RunLoop::runOnce(double maxRealWait) {
  RunLoopCore& core = *core_;
  std::uint64_t passSeq;
  // Filled only for a pass that polls: most passes of a replay neither wait nor
  // have a descriptor, and allocate nothing.
  std::vector<pollfd> pfds;
  std::vector<FdSourceId> ids;
  bool poll = false;
  double wait = std::isnan(maxRealWait) ? 0.0 : std::max(0.0, maxRealWait);
  {
    std::lock_guard<std::mutex> lock(core.mutex);
    passSeq = core.nextSeq;
    if (!core.posted.empty() || core.stopRequested || core.finished) wait = 0;
    if (!core.timers.empty()) {
      double until = core.timers.begin()->first.first - now();
      if (until <= 0) {
        wait = 0;
      } else if (!usesFakeTime()) {
        // The fake clock never reaches a timer by waiting; real time does.
        wait = std::min(wait, until);
      }
    }
    // A pass that must not wait and has no descriptor to look at skips the poll:
    // posted work is found under the lock, and a wake-up left in the counter only
    // makes a later wait return once, early.
    poll = wait > 0 || !core.fds.empty();
    if (poll) {
      pfds.reserve(core.fds.size() + 1);
      ids.reserve(core.fds.size() + 1);
      pfds.push_back({core.wakeFd, POLLIN, 0});
      ids.push_back(0);
      for (const auto& [id, src] : core.fds) {
        pfds.push_back({src.fd, src.events, 0});
        ids.push_back(id);
      }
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
    std::shared_ptr<FdCallback> cb;
    {
      std::lock_guard<std::mutex> lock(core.mutex);
      auto it = core.fds.find(ids[i]);
      if (it == core.fds.end()) continue;  // removed earlier in this pass
      cb = it->second.callback;
    }
    didWork = true;
    (*cb)(pfds[i].fd, pfds[i].revents);
    if (pfds[i].revents & POLLNVAL) {
      Log("RunLoop: descriptor %d was closed while still a source; removed", pfds[i].fd);
      removeFdSource(ids[i]);
    }
  }

  // Posted functions queued before this pass.
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(core.mutex);
    std::swap(batch, core.posted);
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
      throw;
    }
  }

  // Due timers scheduled before this pass, one at a time: a callback may change the rest.
  for (;;) {
    std::shared_ptr<TimerState> timer;
    {
      std::lock_guard<std::mutex> lock(core.mutex);
      const double t = now();
      auto it = std::find_if(core.timers.begin(), core.timers.end(),
                             [&](const auto& entry) { return entry.first.first > t || entry.first.second < passSeq; });
      if (it == core.timers.end() || it->first.first > t) break;
      auto node = core.timers.extract(it);
      if (node.mapped()->repeats) {
        timer = node.mapped();
        // Keep the phase; skip dates a real-time loop has already missed.
        double next = timer->fireTime + timer->interval;
        if (next <= t) next += std::ceil((t - next) / timer->interval + 1e-9) * timer->interval;
        if (next <= t) next = t + timer->interval;
        timer->fireTime = next;
        // The same node, under its new date: no allocation per fire.
        node.key() = std::make_pair(next, timer->seq);
        core.timers.insert(std::move(node));
      } else {
        timer = std::move(node.mapped());
        timer->valid = false;
      }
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
      runOnce(0);
      if (core_->stopRequested || core_->finished) continue;  // consumed at the top
      if (hasReadyWork()) continue;
      if (fakeTimeHold() && fakeTimeHold()()) {
        runOnce(0.01);
        continue;
      }
      std::optional<double> next;
      {
        std::lock_guard<std::mutex> lock(core_->mutex);
        if (!core_->timers.empty()) next = core_->timers.begin()->first.first;
      }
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
  FdSourceId id;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    id = core_->nextFdId++;
    core_->fds.emplace(id, RunLoopCore::FdSource{fd, events, std::make_shared<FdCallback>(std::move(callback))});
  }
  core_->wake();
  return id;
}

void RunLoop::setFdSourceEvents(FdSourceId id, short events) {
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    auto it = core_->fds.find(id);
    if (it == core_->fds.end()) return;
    it->second.events = events;
  }
  core_->wake();
}

void RunLoop::removeFdSource(FdSourceId id) {
  std::shared_ptr<FdCallback> dropped;  // destroyed outside the lock
  std::lock_guard<std::mutex> lock(core_->mutex);
  auto it = core_->fds.find(id);
  if (it == core_->fds.end()) return;
  dropped = std::move(it->second.callback);
  core_->fds.erase(it);
}

std::optional<Date> RunLoop::nextTimerDate() const {
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (core_->timers.empty()) return std::nullopt;
  double t = core_->timers.begin()->first.first;
  if (isMain_) return Date(t);
  return Clock::now().dateByAddingTimeInterval(t - Clock::monotonicSeconds());
}

// ---------------------------------------------------------------------------------------------
// Timer

std::unique_ptr<Timer> Timer::scheduled(double interval, bool repeats, std::function<void()> fn) {
  return scheduledOn(RunLoop::current(), interval, repeats, std::move(fn));
}

std::unique_ptr<Timer> Timer::scheduledOn(RunLoop& loop, double interval, bool repeats, std::function<void()> fn) {
  if (!(interval > 0)) interval = repeats ? kMinRepeatInterval : 0;  // also NaN
  auto state = std::make_shared<TimerState>();
  state->loop = loop.core_;
  state->fn = std::move(fn);
  state->interval = interval;
  state->repeats = repeats;
  {
    std::lock_guard<std::mutex> lock(loop.core_->mutex);
    state->seq = loop.core_->nextSeq++;
    state->fireTime = loop.now() + interval;
    loop.core_->timers.emplace(std::make_pair(state->fireTime, state->seq), state);
  }
  // A loop waiting on another thread recomputes its wait; the loop's own thread
  // is not waiting, and its next pass sees the timer.
  if (!loop.isLoopThread()) loop.core_->wake();
  return std::unique_ptr<Timer>(new Timer(std::move(state)));
}

Timer::~Timer() { invalidate(); }

void Timer::reschedule(double interval) {
  auto core = state_->loop.lock();
  if (!core) return;
  if (!(interval > 0)) interval = state_->repeats ? kMinRepeatInterval : 0;  // also NaN
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(core->mutex);
    RunLoop* loop = core->owner;
    if (!loop) return;
    decltype(core->timers)::node_type node;
    if (state_->valid) node = core->timers.extract(std::make_pair(state_->fireTime, state_->seq));
    state_->valid = true;
    state_->interval = interval;
    state_->seq = core->nextSeq++;
    state_->fireTime = loop->now() + interval;
    if (node) {
      node.key() = std::make_pair(state_->fireTime, state_->seq);
      core->timers.insert(std::move(node));
    } else {
      core->timers.emplace(std::make_pair(state_->fireTime, state_->seq), state_);
    }
    wake = !loop->isLoopThread();
  }
  if (wake) core->wake();
}

void Timer::invalidate() {
  std::shared_ptr<TimerState> dropped;  // the loop's reference, released outside its lock
  if (auto core = state_->loop.lock()) {
    std::lock_guard<std::mutex> lock(core->mutex);
    if (!state_->valid) return;
    state_->valid = false;
    auto it = core->timers.find(std::make_pair(state_->fireTime, state_->seq));
    if (it != core->timers.end()) {
      dropped = std::move(it->second);
      core->timers.erase(it);
    }
  } else {
    state_->valid = false;
  }
}

bool Timer::isValid() const {
  if (auto core = state_->loop.lock()) {
    std::lock_guard<std::mutex> lock(core->mutex);
    return state_->valid;
  }
  return false;
}

Date Timer::fireDate() const {
  double t;
  bool main = false;
  if (auto core = state_->loop.lock()) {
    std::lock_guard<std::mutex> lock(core->mutex);
    t = state_->fireTime;
    main = core.get() == RunLoop::main().core_.get();
  } else {
    t = state_->fireTime;
  }
  if (main) return Date(t);
  return Clock::now().dateByAddingTimeInterval(t - Clock::monotonicSeconds());
}

double Timer::timeInterval() const { return state_->interval; }

void Timer::fire() {
  if (!isValid()) return;
  std::shared_ptr<TimerState> keep = state_;  // the callback may destroy this handle
  keep->fn();
  if (!keep->repeats) {
    if (auto core = keep->loop.lock()) {
      std::shared_ptr<TimerState> dropped;
      std::lock_guard<std::mutex> lock(core->mutex);
      keep->valid = false;
      auto it = core->timers.find(std::make_pair(keep->fireTime, keep->seq));
      if (it != core->timers.end()) {
        dropped = std::move(it->second);
        core->timers.erase(it);
      }
    }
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
