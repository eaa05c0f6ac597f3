#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ns/Clock.h"
#include "ns/FakeTimeHold.h"
#include "ns/Format.h"
#include "ns/PerformQueue.h"
#include "ns/RunLoop.h"
#include "ns/Thread.h"
#include "ns/Timer.h"

namespace KELVO_FILE_NS {

constexpr ns::Date kStart = ns::Date::dateWithTimeIntervalSince1970(1304236800.0);  // 2011-05-01 08:00 UTC

class RunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ns::RunLoop::resetMainForTesting();
    ns::Clock::setFake(kStart);
  }
  void TearDown() override {
    ns::RunLoop::resetMainForTesting();
    ns::Clock::setReal();
  }
  static double elapsed() { return ns::Clock::now().timeIntervalSinceDate(kStart); }
  static ns::RunLoop& loop() { return ns::RunLoop::main(); }
};

double realNow() { return ns::Clock::monotonicSeconds(); }

TEST_F(RunLoopTest, TimersFireByDateThenSchedulingOrder) {
  std::vector<std::pair<std::string, double>> fired;
  std::vector<std::unique_ptr<ns::Timer>> timers;
  auto at = [&](const char* name, double delay) {
    timers.push_back(ns::Timer::scheduled(delay, false, [&fired, name] { fired.emplace_back(name, elapsed()); }));
  };
  at("A", 5);
  at("B", 3);
  at("C", 5);
  at("D", 3);
  at("E", 5);
  at("F", 0);
  loop().runFor(10);
  const std::vector<std::pair<std::string, double>> expected = {{"F", 0}, {"B", 3}, {"D", 3},
                                                                {"A", 5}, {"C", 5}, {"E", 5}};
  EXPECT_EQ(fired, expected);
  EXPECT_EQ(elapsed(), 10.0);
  for (auto& t : timers) EXPECT_FALSE(t->isValid());
}

TEST_F(RunLoopTest, RepeatingTimerKeepsItsPhase) {
  std::vector<double> fires;
  auto t = ns::Timer::scheduled(2.0, true, [&] { fires.push_back(elapsed()); });
  EXPECT_EQ(t->fireDate(), kStart.dateByAddingTimeInterval(2));
  EXPECT_EQ(t->timeInterval(), 2.0);
  loop().runFor(7);
  EXPECT_EQ(fires, (std::vector<double>{2, 4, 6}));
  EXPECT_EQ(t->fireDate(), kStart.dateByAddingTimeInterval(8));

  // Late (the clock moved without the loop): one fire, then back on the 2-second grid.
  ns::Clock::advanceBy(5.5);  // now 12.5; dates 8, 10 and 12 were missed
  loop().runUntilIdle();
  EXPECT_EQ(fires, (std::vector<double>{2, 4, 6, 12.5}));
  EXPECT_EQ(t->fireDate(), kStart.dateByAddingTimeInterval(14));
  loop().runFor(2);
  EXPECT_EQ(fires.back(), 14.0);

  // A repeating timer shares ties with one-shots in scheduling order.
  std::vector<std::string> order;
  auto r = ns::Timer::scheduled(1.0, true, [&] { order.push_back("repeat"); });
  auto o = ns::Timer::scheduled(2.0, false, [&] { order.push_back("once"); });
  t.reset();
  loop().runFor(2);
  EXPECT_EQ(order, (std::vector<std::string>{"repeat", "repeat", "once"}));
}

TEST_F(RunLoopTest, FakeClockJumpsStraightToTheNextTimer) {
  int ticks = 0;
  auto t = ns::Timer::scheduled(1.0, true, [&] { ++ticks; });
  double started = realNow();
  loop().runFor(600);  // ten minutes of a one-second timer
  EXPECT_EQ(ticks, 600);
  EXPECT_EQ(elapsed(), 600.0);
  EXPECT_LT(realNow() - started, 10.0);  // far less in practice; never ten real minutes

  // With nothing scheduled the clock still moves to the end.
  t->invalidate();
  loop().runFor(30);
  EXPECT_EQ(elapsed(), 630.0);
  loop().runUntil(kStart.dateByAddingTimeInterval(700));
  EXPECT_EQ(elapsed(), 700.0);
  EXPECT_FALSE(loop().nextTimerDate());

  // A timer exactly at the end fires; one just after does not.
  int fired = 0;
  auto a = ns::Timer::scheduled(10, false, [&] { ++fired; });
  auto b = ns::Timer::scheduled(10.5, false, [&] { fired += 10; });
  loop().runFor(10);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(b->isValid());
  EXPECT_EQ(loop().nextTimerDate(), kStart.dateByAddingTimeInterval(710.5));
}

// A reply that arrives while the hold is on is handled at the moment its
// request went out, before the timers of later dates.
TEST_F(RunLoopTest, AHeldFakeClockWaitsForTheReplyBeforeMovingOn) {
  std::vector<std::string> order;
  auto t = ns::Timer::scheduled(5, false, [&] { order.push_back("timer at " + std::to_string(int(elapsed()))); });
  int asked = 0;
  bool replied = false;
  ns::setFakeTimeHold([&] {
    ++asked;
    // The reply comes in on the third look, posted as a connection's would be.
    if (asked == 3)
      loop().post([&] {
        replied = true;
        order.push_back("reply at " + std::to_string(int(elapsed())));
      });
    return !replied;
  });
  loop().runFor(10);
  ns::setFakeTimeHold(nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"reply at 0", "timer at 5"}));
  EXPECT_EQ(elapsed(), 10.0);
  EXPECT_GE(asked, 4);
}

TEST_F(RunLoopTest, ZeroDelayRunsOnTheNextPassAfterQueuedWork) {
  std::vector<std::string> order;
  ns::PerformQueue perform;
  loop().post([&] {
    order.push_back("A");
    perform.after(0, "D", [&] { order.push_back("D"); });
    loop().post([&] { order.push_back("E"); });
    order.push_back("A-end");
  });
  perform.after(0, "B", [&] { order.push_back("B"); });
  loop().post([&] { order.push_back("C"); });
  EXPECT_TRUE(order.empty());  // nothing runs inside the calls that schedule it
  loop().runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"A", "A-end", "C", "B", "E", "D"}));
  EXPECT_EQ(elapsed(), 0.0);  // runUntilIdle never moves time
  EXPECT_EQ(perform.pendingCount(), 0u);

  // A zero-delay perform made by a timer runs after the other timers already due.
  order.clear();
  auto t1 = ns::Timer::scheduled(1, false, [&] {
    order.push_back("t1");
    perform.after(0, "z", [&] { order.push_back("zero"); });
  });
  auto t2 = ns::Timer::scheduled(1, false, [&] { order.push_back("t2"); });
  loop().runFor(1);
  EXPECT_EQ(order, (std::vector<std::string>{"t1", "t2", "zero"}));
}

TEST_F(RunLoopTest, CancelInsideACallback) {
  std::vector<std::string> order;
  ns::PerformQueue perform;
  perform.after(1, "first", [&] {
    order.push_back("first");
    perform.cancel("second");
    perform.cancel("first");  // itself: already taken off, nothing happens
  });
  perform.after(2, "second", [&] { order.push_back("second"); });
  perform.after(2, "second", [&] { order.push_back("second again"); });
  perform.after(3, "third", [&] { order.push_back("third"); });
  EXPECT_TRUE(perform.isPending("second"));
  loop().runFor(5);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "third"}));

  // A timer invalidated by another timer of the same instant does not fire.
  int fired = 0;
  std::unique_ptr<ns::Timer> victim;
  auto killer = ns::Timer::scheduled(1, false, [&] { victim->invalidate(); });
  victim = ns::Timer::scheduled(1, false, [&] { ++fired; });
  loop().runFor(2);
  EXPECT_EQ(fired, 0);

  // Rescheduling the same key from its own callback.
  int count = 0;
  std::function<void()> again = [&] {
    if (++count < 3) perform.after(1, "again", again);
  };
  perform.after(1, "again", again);
  loop().runFor(10);
  EXPECT_EQ(count, 3);
}

TEST_F(RunLoopTest, PerformQueueDestructorCancelsEverything) {
  int fired = 0;
  {
    ns::PerformQueue perform;
    perform.after(1, "a", [&] { ++fired; });
    perform.after(0, "b", [&] { ++fired; });
  }
  loop().runFor(5);
  EXPECT_EQ(fired, 0);

  // An owner destroyed by its own perform.
  struct Owner {
    ns::PerformQueue perform;
    int* fired;
  };
  auto owner = std::make_unique<Owner>();
  owner->fired = &fired;
  owner->perform.after(1, "die", [&owner] {
    int* f = owner->fired;
    owner.reset();
    ++*f;
  });
  owner->perform.after(1, "never", [&fired] { fired += 100; });
  loop().runFor(5);
  EXPECT_EQ(fired, 1);
}

TEST_F(RunLoopTest, TimerInvalidatedOrDestroyedByItsOwnCallback) {
  int fires = 0;
  std::unique_ptr<ns::Timer> t;
  t = ns::Timer::scheduled(1, true, [&] {
    if (++fires == 3) t->invalidate();
  });
  loop().runFor(10);
  EXPECT_EQ(fires, 3);
  EXPECT_FALSE(t->isValid());
  t->invalidate();  // idempotent

  // The handle destroyed inside its callback, with what the callback holds.
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  t = ns::Timer::scheduled(1, true, [&t, held] {
    ++*held;
    t.reset();
  });
  held.reset();
  loop().runFor(5);
  EXPECT_EQ(t, nullptr);
  EXPECT_TRUE(watch.expired());

  // A destroyed handle stops its timer.
  int n = 0;
  auto u = ns::Timer::scheduled(1, true, [&] { ++n; });
  loop().runFor(2);
  u.reset();
  loop().runFor(5);
  EXPECT_EQ(n, 2);
}

TEST_F(RunLoopTest, RescheduledTimerIsLikeOneMadeAnew) {
  std::vector<std::pair<std::string, double>> fired;
  auto log = [&](const char* name) { return [&fired, name] { fired.emplace_back(name, elapsed()); }; };

  // Moved while valid: it fires once, at the new date only, after the timers of
  // that date made before the move and before those made after it.
  auto moved = ns::Timer::scheduled(1, false, log("moved"));
  auto early = ns::Timer::scheduled(2, false, log("early"));
  moved->reschedule(2);
  auto late = ns::Timer::scheduled(2, false, log("late"));
  EXPECT_EQ(moved->fireDate(), kStart.dateByAddingTimeInterval(2));
  loop().runFor(3);
  EXPECT_EQ(fired, (std::vector<std::pair<std::string, double>>{{"early", 2}, {"moved", 2}, {"late", 2}}));
  EXPECT_FALSE(moved->isValid());

  // A fired one-shot set again, from its own callback as the location replay
  // does and from outside, and an invalidated one; a negative or NaN delay is the next pass.
  fired.clear();
  auto cancelled = ns::Timer::scheduled(1, false, log("cancelled"));
  cancelled->invalidate();
  int chain = 0;
  std::unique_ptr<ns::Timer> self;
  self = ns::Timer::scheduled(1, false, [&] {
    fired.emplace_back("self", elapsed());
    if (++chain < 3) self->reschedule(chain == 1 ? 0.5 : -1);
  });
  loop().runFor(2);
  moved->reschedule(1);
  cancelled->reschedule(std::nan(""));
  loop().runFor(2);
  EXPECT_EQ(fired, (std::vector<std::pair<std::string, double>>{
                       {"self", 4}, {"self", 4.5}, {"self", 4.5}, {"cancelled", 5}, {"moved", 6}}));
  EXPECT_FALSE(self->isValid());

  // A repeating timer keeps repeating, on its new interval.
  fired.clear();
  auto repeating = ns::Timer::scheduled(1, true, log("r"));
  loop().runFor(1);
  repeating->reschedule(3);
  EXPECT_EQ(repeating->timeInterval(), 3.0);
  loop().runFor(7);
  EXPECT_EQ(fired, (std::vector<std::pair<std::string, double>>{{"r", 8}, {"r", 11}, {"r", 14}}));
  EXPECT_TRUE(repeating->isValid());

  // A timer whose loop has gone stays as it is.
  std::unique_ptr<ns::Timer> orphan;
  {
    ns::Thread worker("reschedule-worker");
    worker.runLoop().postAndWait([&] { orphan = ns::Timer::scheduled(100, false, [] {}); });
  }
  orphan->reschedule(1);
  EXPECT_FALSE(orphan->isValid());
}

TEST_F(RunLoopTest, APostedFunctionThatThrowsKeepsTheRestAheadOfLaterPosts) {
  std::vector<std::string> order;
  loop().post([&] { order.push_back("A"); });
  loop().post([&] {
    loop().post([&] { order.push_back("later"); });
    throw std::runtime_error("boom");
  });
  loop().post([&] { order.push_back("C"); });
  loop().post([&] { order.push_back("D"); });
  EXPECT_THROW(loop().runOnce(0), std::runtime_error);
  EXPECT_EQ(order, (std::vector<std::string>{"A"}));
  loop().runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"A", "C", "D", "later"}));
}

TEST_F(RunLoopTest, FireCallsAtOnce) {
  int once = 0, repeat = 0;
  auto a = ns::Timer::scheduled(5, false, [&] { ++once; });
  auto b = ns::Timer::scheduled(5, true, [&] { ++repeat; });
  a->fire();
  b->fire();
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeat, 1);
  EXPECT_FALSE(a->isValid());
  EXPECT_TRUE(b->isValid());
  EXPECT_EQ(b->fireDate(), kStart.dateByAddingTimeInterval(5));
  a->fire();  // invalid: nothing
  loop().runFor(5);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeat, 2);
}

TEST_F(RunLoopTest, StopEndsTheRunningCall) {
  auto t = ns::Timer::scheduled(5, false, [] { ns::RunLoop::main().stop(); });
  int later = 0;
  auto u = ns::Timer::scheduled(6, false, [&] { ++later; });
  loop().runFor(100);
  EXPECT_EQ(elapsed(), 5.0);
  EXPECT_EQ(later, 0);
  loop().runFor(1);
  EXPECT_EQ(later, 1);

  // run() returns on stop() from another thread.
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ns::RunLoop::main().stop();
  });
  loop().run();
  stopper.join();
}

TEST_F(RunLoopTest, PostFromAnotherThreadWakesAWaitingLoop) {
  std::atomic<bool> ran{false};
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ns::RunLoop::main().post([&] { ran = true; });
  });
  double started = realNow();
  bool did = false;
  while (!ran && realNow() - started < 10) did = loop().runOnce(10.0) || did;
  poster.join();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(did);
  EXPECT_LT(realNow() - started, 5.0);  // woken, not timed out
  EXPECT_EQ(elapsed(), 0.0);

  // Many threads posting at once: every function runs exactly once.
  std::atomic<int> count{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 200; ++k) ns::RunLoop::main().post([&] { ++count; });
    });
  EXPECT_TRUE(loop().runUntil([&] { return count == 1600; }, 20.0));
  for (auto& th : threads) th.join();
  loop().runUntilIdle();
  EXPECT_EQ(count, 1600);
}

// Timers and descriptor sources of the main loop changed from a worker: the
// loop takes each change in before it next looks at its timers or sources, and
// the worker reads its own change back at once.
TEST_F(RunLoopTest, ChangesFromAnotherThreadReachTheLoop) {
  std::vector<std::string> fired;
  std::unique_ptr<ns::Timer> a, b, c;
  std::thread worker([&] {
    a = ns::Timer::scheduledOn(ns::RunLoop::main(), 10, false,
                               [&] { fired.push_back(ns::format("a@%.0f", elapsed())); });
    b = ns::Timer::scheduledOn(ns::RunLoop::main(), 5, false, [&] { fired.push_back("b"); });
    c = ns::Timer::scheduledOn(ns::RunLoop::main(), 5, true, [&] { fired.push_back(ns::format("c@%.0f", elapsed())); });
    b->invalidate();
    c->reschedule(20);
    EXPECT_FALSE(b->isValid());
    EXPECT_TRUE(c->isValid());
    EXPECT_EQ(c->fireDate(), kStart.dateByAddingTimeInterval(20));
    EXPECT_EQ(c->timeInterval(), 20);
  });
  worker.join();
  loop().runFor(45);
  EXPECT_EQ(fired, (std::vector<std::string>{"a@10", "c@20", "c@40"}));
  std::thread([&] { c.reset(); }).join();
  loop().runFor(30);
  EXPECT_EQ(fired.size(), 3u);

  // A descriptor source added and removed by a worker.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::atomic<int> calls{0};
  ns::RunLoop::FdSourceId id = 0;
  std::thread([&] {
    id = ns::RunLoop::main().addFdSource(fds[0], POLLIN, [&](int fd, short) {
      char byte;
      if (::read(fd, &byte, 1) == 1) ++calls;
    });
  }).join();
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  EXPECT_TRUE(loop().runUntil([&] { return calls.load() == 1; }, 10.0));
  std::thread([&] { ns::RunLoop::main().removeFdSource(id); }).join();
  ASSERT_EQ(::write(fds[1], "y", 1), 1);
  loop().runOnce(0);
  EXPECT_EQ(calls, 1);
  ::close(fds[0]);
  ::close(fds[1]);
}

// Workers scheduling, invalidating and rescheduling main-loop timers while the
// loop runs (a race detector's case): every timer left valid fires once.
TEST_F(RunLoopTest, WorkersChangingTimersWhileTheLoopRuns) {
  constexpr int kThreads = 4, kTimers = 200;
  std::atomic<int> fires{0}, done{0};
  std::vector<std::vector<std::unique_ptr<ns::Timer>>> kept(kThreads);
  std::vector<std::thread> threads;
  for (int w = 0; w < kThreads; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < kTimers; ++i) {
        auto keep = ns::Timer::scheduledOn(ns::RunLoop::main(), 0, false, [&] { ++fires; });
        auto drop = ns::Timer::scheduledOn(ns::RunLoop::main(), 0, false, [&] { ++fires; });
        drop->invalidate();
        keep->reschedule(0);
        kept[static_cast<std::size_t>(w)].push_back(std::move(keep));
      }
      ++done;
    });
  }
  EXPECT_TRUE(loop().runUntil([&] { return done == kThreads && fires >= kThreads * kTimers; }, 30.0));
  for (auto& t : threads) t.join();
  loop().runUntilIdle();
  // A timer may fire before a later change from its worker arrives (an
  // invalidated one once, a rescheduled one twice), never more often.
  EXPECT_GE(fires, kThreads * kTimers);
  EXPECT_LE(fires, 3 * kThreads * kTimers);
  for (auto& list : kept)
    for (auto& t : list) EXPECT_FALSE(t->isValid());
}

TEST_F(RunLoopTest, PostAndWaitFromAWorker) {
  std::atomic<bool> back{false};
  std::string ranOn;
  std::thread worker([&] {
    ns::RunLoop::main().postAndWait([&] { ranOn = ns::Thread::currentName(); });
    back = true;
  });
  EXPECT_TRUE(loop().runUntil([&] { return back.load(); }, 10.0));
  worker.join();
  EXPECT_EQ(ranOn, "main");
  // On the loop's own thread it runs at once.
  int n = 0;
  loop().postAndWait([&] { ++n; });
  EXPECT_EQ(n, 1);
}

TEST_F(RunLoopTest, RunUntilPredicateKeepsTheFakeClockStill) {
  int fired = 0;
  auto t = ns::Timer::scheduled(1, false, [&] { ++fired; });
  double started = realNow();
  EXPECT_FALSE(loop().runUntil([] { return false; }, 0.2));
  double took = realNow() - started;
  EXPECT_GE(took, 0.2);
  EXPECT_LT(took, 5.0);
  EXPECT_EQ(elapsed(), 0.0);
  EXPECT_EQ(fired, 0);

  // Made true by another thread.
  std::atomic<bool> flag{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    flag = true;
  });
  EXPECT_TRUE(loop().runUntil([&] { return flag.load(); }, 10.0));
  setter.join();

  // Timers already due still fire.
  ns::Clock::advanceBy(1);
  EXPECT_TRUE(loop().runUntil([&] { return fired == 1; }, 10.0));
}

TEST_F(RunLoopTest, FdSourceWithAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string got;
  int calls = 0;
  auto id = loop().addFdSource(fds[0], POLLIN, [&](int fd, short revents) {
    ++calls;
    EXPECT_TRUE(revents & POLLIN);
    char buf[64];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
  });
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(::write(fds[1], "ping", 4), 4);
  });
  EXPECT_TRUE(loop().runUntil([&] { return got == "ping"; }, 10.0));
  writer.join();
  EXPECT_EQ(elapsed(), 0.0);

  // Interest can change: not readable while only POLLOUT is asked for.
  loop().setFdSourceEvents(id, 0);
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  int before = calls;
  loop().runOnce(0.05);
  EXPECT_EQ(calls, before);
  loop().setFdSourceEvents(id, POLLIN);
  EXPECT_TRUE(loop().runUntil([&] { return got == "pingx"; }, 10.0));

  // Removed: never called again.
  loop().removeFdSource(id);
  loop().removeFdSource(id);  // idempotent
  ASSERT_EQ(::write(fds[1], "y", 1), 1);
  before = calls;
  loop().runOnce(0.05);
  EXPECT_EQ(calls, before);

  // A source removed by another source's callback in the same pass is not called.
  int p2[2];
  ASSERT_EQ(::pipe(p2), 0);
  int secondCalls = 0;
  ns::RunLoop::FdSourceId second = 0;
  auto first = loop().addFdSource(fds[0], POLLIN, [&](int, short) { loop().removeFdSource(second); });
  second = loop().addFdSource(p2[0], POLLIN, [&](int, short) { ++secondCalls; });
  ASSERT_EQ(::write(p2[1], "z", 1), 1);
  loop().runOnce(0.05);
  EXPECT_EQ(secondCalls, 0);
  loop().removeFdSource(first);

  // A descriptor closed behind the loop's back is reported once and dropped.
  int closedCalls = 0;
  int p3[2];
  ASSERT_EQ(::pipe(p3), 0);
  loop().addFdSource(p3[0], POLLIN, [&](int, short revents) {
    ++closedCalls;
    EXPECT_TRUE(revents & POLLNVAL);
  });
  ::close(p3[0]);
  loop().runOnce(0.05);
  loop().runOnce(0.05);
  EXPECT_EQ(closedCalls, 1);

  for (int fd : {fds[0], fds[1], p2[0], p2[1], p3[1]}) ::close(fd);
}

// The fake clock's steps run on without a look at the descriptors in each (a system call each), yet one made
// ready meanwhile, as a signal's wake or a reply would be, is taken moments later, before the steps end.
TEST_F(RunLoopTest, TheFakeClocksStepsLookAtDescriptorsByRealTime) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "x", 1), 1);  // never read: each look calls the source
  int looks = 0;
  auto always = loop().addFdSource(fds[0], POLLIN, [&](int, short) { ++looks; });
  int ticks = 0;
  auto t = ns::Timer::scheduled(1.0, true, [&] { ++ticks; });
  const double started = realNow();
  loop().runFor(20000);
  const double took = realNow() - started;
  EXPECT_EQ(ticks, 20000);
  EXPECT_GE(looks, 1);
  EXPECT_LE(looks, took / 0.001 + 2) << "in " << took << " s";
  loop().removeFdSource(always);

  int wake[2];
  ASSERT_EQ(::pipe(wake), 0);
  loop().addFdSource(wake[0], POLLIN, [&](int fd, short) {
    char c;
    if (::read(fd, &c, 1) == 1) loop().stop();
  });
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(::write(wake[1], "s", 1), 1);
  });
  loop().runFor(2e6);
  writer.join();
  EXPECT_LT(elapsed(), 20000 + 2e6);
  for (int fd : {fds[0], fds[1], wake[0], wake[1]}) ::close(fd);
}

TEST_F(RunLoopTest, ResetDropsEverything) {
  int fired = 0;
  auto t = ns::Timer::scheduled(1, false, [&] { ++fired; });
  loop().post([&] { ++fired; });
  ns::PerformQueue perform;
  perform.after(0, "x", [&] { ++fired; });
  ns::RunLoop::resetMainForTesting();
  EXPECT_FALSE(t->isValid());
  loop().runFor(5);
  EXPECT_EQ(fired, 0);
  perform.cancelAll();
}

TEST_F(RunLoopTest, WorkerLoopsRunOnRealTime) {
  ns::Thread worker("timer-worker");
  std::atomic<int> fires{0};
  std::unique_ptr<ns::Timer> t;
  worker.runLoop().postAndWait([&] {
    t = ns::Timer::scheduled(0.02, true, [&] { ++fires; });
    EXPECT_EQ(ns::Thread::currentName(), "timer-worker");
    EXPECT_FALSE(ns::Thread::isMainThread());
    EXPECT_EQ(&ns::RunLoop::current(), &worker.runLoop());
  });
  // The main loop's fake clock stands still while the worker's timer fires on real time.
  EXPECT_TRUE(loop().runUntil([&] { return fires >= 3; }, 20.0));
  EXPECT_EQ(elapsed(), 0.0);
  worker.runLoop().postAndWait([&] { t.reset(); });

  // A timer scheduled from the main thread onto the worker's loop.
  std::atomic<bool> onWorker{false};
  auto w = ns::Timer::scheduledOn(worker.runLoop(), 0.01, false, [&] { onWorker = !ns::Thread::isMainThread(); });
  EXPECT_TRUE(loop().runUntil([&] { return onWorker.load(); }, 20.0));
  w.reset();
}

}  // namespace KELVO_FILE_NS
