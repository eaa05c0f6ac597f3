/*
 * Exercises the process-wide notification center: blocks registered under an address and a name
 * are run by post before it returns, in the order they were registered. The blocks record into a
 * local vector or counter captured by reference, which the test compares after the post. Changes
 * to the observer list during a delivery, nested posts and posts from several threads are covered
 * too. Since the center is shared, the fixture's run loop reset is what clears its observers
 * between tests, as the last test confirms.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ns/NotificationCenter.h"
#include "ns/RunLoop.h"

namespace KELVO_FILE_NS {

class NotificationCenterTest : public ::testing::Test {
 protected:
  void SetUp() override { ns::RunLoop::resetMainForTesting(); }
  void TearDown() override { ns::RunLoop::resetMainForTesting(); }
  ns::NotificationCenter& center() { return ns::NotificationCenter::defaultCenter(); }
};

TEST_F(NotificationCenterTest, DeliveredAtOnceInRegistrationOrder) {
  std::vector<std::string> calls;
  // Only the addresses of these serve, as observer keys; their values are never read.
  int a, b, c;
  center().addObserver(&b, "RunActivityChangedNotification",
                       [&](const ns::Notification& n) { calls.push_back("b:" + n.object.description()); });
  center().addObserver(&a, "RunActivityChangedNotification", [&](const ns::Notification& n) {
    calls.push_back("a:" + n.object.description() + ":" + n.userInfo["k"].stringValue());
  });
  center().addObserver(&c, "Other", [&](const ns::Notification&) { calls.push_back("c"); });
  center().addObserver(&c, "", [&](const ns::Notification& n) { calls.push_back("all:" + n.name); });
  center().post("RunActivityChangedNotification", ns::Value(7), ns::Value(ns::Dict{{"k", ns::Value("v")}}));
  EXPECT_EQ(calls, (std::vector<std::string>{"b:7", "a:7:v", "all:RunActivityChangedNotification"}));
  calls.clear();
  center().post("Nobody");
  EXPECT_EQ(calls, (std::vector<std::string>{"all:Nobody"}));

  calls.clear();
  // Key and name together drop just that registration, so the "Other" block under the same key
  // still answers below.
  center().removeObserver(&c, "");
  center().removeObserver(&b);
  center().post("RunActivityChangedNotification");
  center().post("Other");
  // Posted without an object or user info: the object describes itself as <null> and the lookup of
  // "k" gives no text.
  EXPECT_EQ(calls, (std::vector<std::string>{"a:<null>:", "c"}));
  EXPECT_EQ(center().observerCount(), 2u);
}

TEST_F(NotificationCenterTest, RemovalAndAdditionDuringDelivery) {
  std::vector<std::string> calls;
  int first, second, third, late;
  center().addObserver(&first, "N", [&](const ns::Notification&) {
    calls.push_back("first");
    // second is registered but not yet reached, and must be skipped; late, added now, must wait
    // for the next post.
    center().removeObserver(&second);
    center().addObserver(&late, "N", [&](const ns::Notification&) { calls.push_back("late"); });
  });
  center().addObserver(&second, "N", [&](const ns::Notification&) { calls.push_back("second"); });
  center().addObserver(&third, "N", [&](const ns::Notification&) {
    calls.push_back("third");
    center().removeObserver(&third);  // itself
  });
  center().post("N");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
  calls.clear();
  // Otherwise the next post would run this block again and register late a second time.
  center().removeObserver(&first);
  center().post("N");
  EXPECT_EQ(calls, (std::vector<std::string>{"late"}));

  // A notification posted from inside an observer is delivered at once, nested.
  calls.clear();
  center().removeObserver(&late);
  center().addObserver(&first, "Outer", [&](const ns::Notification&) {
    calls.push_back("outer");
    center().post("Inner");
    calls.push_back("outer-end");
  });
  center().addObserver(&second, "Inner", [&](const ns::Notification&) { calls.push_back("inner"); });
  center().post("Outer");
  EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner", "outer-end"}));
}

TEST_F(NotificationCenterTest, PostsFromSeveralThreads) {
  std::atomic<int> count{0};
  int key;
  center().addObserver(&key, "T", [&](const ns::Notification&) { ++count; });
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 100; ++k) ns::NotificationCenter::defaultCenter().post("T");
    });
  for (auto& t : threads) t.join();
  // Blocks have run by the time post returns, so after the joins 4 threads times 100 posts are all
  // counted.
  EXPECT_EQ(count, 400);
}

TEST_F(NotificationCenterTest, ResetForgetsObservers) {
  int calls = 0, key;
  center().addObserver(&key, "N", [&](const ns::Notification&) { ++calls; });
  ns::RunLoop::resetMainForTesting();
  center().post("N");
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(center().observerCount(), 0u);
}

}  // namespace KELVO_FILE_NS
