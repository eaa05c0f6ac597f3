#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ns/Clock.h"
#include "ns/Log.h"
#include "ns/Process.h"
#include "ns/RunLoop.h"
#include "ns/Thread.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

// Set in a forked child whose exit a test checks: the leak check at that exit
// races the end of the threads the exit waited for ("not suspended") and
// reports what they held as lost.
static std::atomic<bool> gNoLeakCheckAtExit{false};
extern "C" int __lsan_is_turned_off() { return gNoLeakCheckAtExit ? 1 : 0; }
#endif

namespace KELVO_FILE_NS {

constexpr ns::Date kStart = ns::Date::dateWithTimeIntervalSince1970(1304236800.0);

class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ns::RunLoop::resetMainForTesting();
    ns::Clock::setFake(kStart);
  }
  void TearDown() override {
    EXPECT_TRUE(ns::Thread::waitForDetached(10.0));
    ns::RunLoop::resetMainForTesting();
    ns::Clock::setReal();
  }
};

TEST_F(ThreadTest, DetachedThreadsAreCounted) {
  EXPECT_TRUE(ns::Thread::isMainThread());
  EXPECT_EQ(ns::Thread::liveDetachedCount(), 0);
  std::atomic<bool> release{false};
  std::atomic<int> started{0};
  std::mutex namesMutex;
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    ns::Thread::detachNewThread(
        [&] {
          {
            std::lock_guard<std::mutex> lock(namesMutex);
            names.push_back(ns::Thread::currentName());
          }
          EXPECT_FALSE(ns::Thread::isMainThread());
          ++started;
          while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        "detached-" + std::to_string(i));
  }
  EXPECT_EQ(ns::Thread::liveDetachedCount(), 3);
  EXPECT_FALSE(ns::Thread::waitForDetached(0.05));
  release = true;
  EXPECT_TRUE(ns::Thread::waitForDetached(10.0));
  EXPECT_EQ(ns::Thread::liveDetachedCount(), 0);
  EXPECT_EQ(started, 3);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"detached-0", "detached-1", "detached-2"}));
}

// A process that ends while a detached thread still works lets it finish before the process's exit
// handlers and the destructors of its globals run: ending under it destroys what it uses.
std::atomic<bool> gExitBegun{false};

TEST_F(ThreadTest, ExitWaitsForDetachedWork) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer cannot start threads in a child forked from a threaded process";
#endif
  const std::string mark = ::testing::TempDir() + "detached-done-" + std::to_string(::getpid());
  std::remove(mark.c_str());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
#if defined(__SANITIZE_ADDRESS__)
    gNoLeakCheckAtExit = true;
#endif
    std::atexit([] { gExitBegun = true; });
    ns::Thread::detachNewThread([mark] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      std::ofstream(mark) << (gExitBegun ? "after-exit" : "before-exit");
    });
    ns::Process::exit(7);
    ::_exit(99);  // not reached
  }
  int raw = 0;
  ASSERT_EQ(::waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 7);
  std::ifstream in(mark);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "before-exit");
  std::remove(mark.c_str());
}

TEST_F(ThreadTest, DetachedThreadPostsItsResultToMain) {
  int result = 0;
  ns::Thread::detachNewThread([&result] {
    int computed = 6 * 7;
    ns::RunLoop::main().post([&result, computed] { result = computed; });
  });
  EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return result == 42; }, 10.0));
}

TEST_F(ThreadTest, ThreadWithItsOwnRunLoop) {
  std::atomic<int> ran{0};
  {
    ns::Thread worker("loop-worker");
    EXPECT_EQ(worker.name(), "loop-worker");
    for (int i = 0; i < 10; ++i) worker.post([&] { ++ran; });
    int seen = 0;
    worker.runLoop().postAndWait([&] { seen = ran; });
    EXPECT_EQ(seen, 10);
    EXPECT_FALSE(worker.isCancelled());
  }  // cancels and joins
  EXPECT_EQ(ran, 10);

  // A body that runs the thread's loop until cancelled.
  std::atomic<bool> bodyDone{false};
  auto t = std::make_unique<ns::Thread>("body", [&] {
    ns::RunLoop::current().run();
    bodyDone = true;
  });
  t->post([] {});
  t->cancel();
  t->join();
  EXPECT_TRUE(bodyDone);
  EXPECT_TRUE(t->isFinished());

  // cancel() before the body reaches run(): run() still returns.
  std::atomic<bool> go{false};
  ns::Thread late("late", [&] {
    while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ns::RunLoop::current().run();
  });
  late.cancel();
  go = true;
  late.join();
  EXPECT_TRUE(late.isFinished());
}

TEST_F(ThreadTest, SleepForFollowsTheFakeClock) {
  // Main thread: the clock moves, at once.
  double started = ns::Clock::monotonicSeconds();
  ns::sleepFor(3600);
  EXPECT_EQ(ns::Clock::now(), kStart.dateByAddingTimeInterval(3600));
  EXPECT_LT(ns::Clock::monotonicSeconds() - started, 5.0);

  // Another thread waits until the main thread moves the clock past its end.
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    ns::sleepFor(10);
    woke = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(woke);
  ns::Clock::advanceBy(5);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(woke);
  ns::RunLoop::main().runFor(6);  // the loop moves it too
  sleeper.join();
  EXPECT_TRUE(woke);
}

TEST_F(ThreadTest, SleepForOnRealTime) {
  ns::Clock::setReal();
  double started = ns::Clock::monotonicSeconds();
  ns::sleepFor(0.05);
  EXPECT_GE(ns::Clock::monotonicSeconds() - started, 0.05);
  ns::sleepFor(-1);  // nothing
}

TEST_F(ThreadTest, LocksAndConditions) {
  ns::Lock lock;
  EXPECT_TRUE(lock.tryLock());
  std::thread other([&] { EXPECT_FALSE(lock.tryLock()); });
  other.join();
  lock.unlock();
  { std::lock_guard<ns::Lock> guard(lock); }

  ns::RecursiveLock recursive;
  recursive.lock();
  EXPECT_TRUE(recursive.tryLock());
  recursive.unlock();
  recursive.unlock();

  // Producer and consumer on a condition.
  ns::Condition condition;
  int items = 0;
  std::thread producer([&] {
    for (int i = 0; i < 100; ++i) {
      condition.lock();
      ++items;
      condition.signal();
      condition.unlock();
    }
  });
  condition.lock();
  while (items < 100) condition.wait();
  condition.unlock();
  producer.join();
  EXPECT_EQ(items, 100);

  condition.lock();
  double started = ns::Clock::monotonicSeconds();
  EXPECT_FALSE(condition.waitFor(0.05));
  EXPECT_GE(ns::Clock::monotonicSeconds() - started, 0.04);
  // A date already past: no wait at all.
  EXPECT_FALSE(condition.waitUntilDate(ns::Clock::now().dateByAddingTimeInterval(-1)));
  condition.unlock();

  std::atomic<bool> waiting{false};
  bool signalled = false;
  std::thread waiter([&] {
    condition.lock();
    waiting = true;
    signalled = condition.waitUntilDate(ns::Clock::now().dateByAddingTimeInterval(30));
    condition.unlock();
  });
  while (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  condition.lock();  // the waiter is inside wait now
  condition.broadcast();
  condition.unlock();
  waiter.join();
  EXPECT_TRUE(signalled);
}

TEST_F(ThreadTest, PriorityIsOnlyLogged) {
  std::vector<std::string> lines;
  ns::setLogSink([&](const std::string& line) { lines.push_back(line); });
  ns::Thread::setThreadPriority(0.75);
  ns::setLogSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("0.75"), std::string::npos);
}

}  // namespace KELVO_FILE_NS
