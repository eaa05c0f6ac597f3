// Accessory sessions over a socketpair: stream events, reads and writes from
// another thread, end of stream, and connect/disconnect announcements.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "ea/Accessory.h"
#include "ns/NotificationCenter.h"
#include "ns/RunLoop.h"
#include "support/TestHost.h"

namespace KELVO_FILE_NS {

// Runs accessory sessions over a socketpair: one end goes to the accessory manager, the other
// stays with the test and plays the device. Events records what the streams and the accessory
// report, telling input from output by the stream's address. Reports come through the main run
// loop, so the tests have to turn it before they look at the counts. The manager is shared, so the
// fixture resets it before and after each test.
struct Events : ns::StreamDelegate, ea::AccessoryDelegate {
  std::vector<ns::StreamEvent> input, output;
  // Compared by address only. It has to be set before the streams open; while it is null, input
  // events would be filed under output.
  ns::Stream* in = nullptr;
  int disconnected = 0;
  void stream_handleEvent(ns::Stream& stream, ns::StreamEvent event) override {
    (&stream == in ? input : output).push_back(event);
  }
  void accessoryDidDisconnect(ea::Accessory*) override { ++disconnected; }
  static int count(const std::vector<ns::StreamEvent>& v, ns::StreamEvent e) {
    return static_cast<int>(std::count(v.begin(), v.end(), e));
  }
};

class AccessoryTest : public ::testing::Test {
 protected:
  AccessoryTest() {
    // Clears what an earlier test attached, since the tests count the connected accessories.
    ea::AccessoryManager::resetForTesting();
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    peer = fds[1];
    // fds[0] goes to the accessory; the fixture keeps and closes only the peer end.
    accessory = ea::AccessoryManager::sharedAccessoryManager().attachAccessory(ea::dongleAccessoryName(),
                                                                               {ea::dongleProtocolString()}, fds[0]);
  }
  ~AccessoryTest() override {
    // A test that closes the peer itself sets it to -1, so a number reused since then is not
    // closed here.
    if (peer >= 0) ::close(peer);
    ea::AccessoryManager::resetForTesting();
  }
  // Gives up after 5 seconds, so an event that never comes fails the test instead of hanging it.
  bool wait(const std::function<bool()>& p) { return ns::RunLoop::main().runUntil(p, 5.0); }

  // Declared first, so it is in place before the constructor's body runs and outlives the
  // accessory.
  kelvo::test::TestHost host;
  int peer = -1;
  std::shared_ptr<ea::Accessory> accessory;
};

TEST_F(AccessoryTest, SessionStreamsCarryBytesBothWays) {
  EXPECT_STREQ(ea::dongleAccessoryName(), "Anlink");
  ASSERT_EQ(ea::AccessoryManager::sharedAccessoryManager().connectedAccessories().size(), 1u);
  // A protocol the accessory does not offer gives no session, and neither does a second request
  // while one is open.
  EXPECT_EQ(ea::Session::initWithAccessory_forProtocol(accessory, "com.example.other"), nullptr);
  auto session = ea::Session::initWithAccessory_forProtocol(accessory, ea::dongleProtocolString());
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(ea::Session::initWithAccessory_forProtocol(accessory, ea::dongleProtocolString()), nullptr);

  Events events;
  events.in = session->inputStream().get();
  for (ns::Stream* s : {static_cast<ns::Stream*>(session->inputStream().get()),
                        static_cast<ns::Stream*>(session->outputStream().get())}) {
    // The delegate and the loop are set before opening, so the first events have somewhere to go.
    s->setDelegate(&events);
    s->scheduleInRunLoop(ns::RunLoop::main());
    s->open();
  }
  ASSERT_TRUE(wait([&] { return Events::count(events.output, ns::kStreamEventHasSpaceAvailable) == 1; }));
  const std::uint8_t out[] = {0xEE, 0x01, 0x01, 0xE0};
  EXPECT_EQ(session->outputStream()->write(out, sizeof out), 4);
  std::uint8_t got[8] = {};
  EXPECT_EQ(::read(peer, got, sizeof got), 4);

  const std::uint8_t in[] = {1, 2, 3};
  ASSERT_EQ(::write(peer, in, sizeof in), 3);
  ASSERT_TRUE(wait([&] { return Events::count(events.input, ns::kStreamEventHasBytesAvailable) == 1; }));
  // Reported once until read, even over several passes.
  ns::RunLoop::main().runUntil([] { return false; }, 0.05);
  EXPECT_EQ(Events::count(events.input, ns::kStreamEventHasBytesAvailable), 1);
  // Read from another thread, as the dongle's stream thread does.
  ssize_t n = 0;
  std::thread reader([&] {
    EXPECT_TRUE(session->inputStream()->hasBytesAvailable());
    n = session->inputStream()->read(got, sizeof got);
  });
  // After the join, n and got can be read here without a lock.
  reader.join();
  EXPECT_EQ(n, 3);
  EXPECT_FALSE(session->inputStream()->hasBytesAvailable());

  ::close(peer);
  peer = -1;
  ASSERT_TRUE(wait([&] { return Events::count(events.input, ns::kStreamEventEndEncountered) == 1; }));
  // Once the peer has closed, a read returns 0, the end of the stream, not an error.
  EXPECT_EQ(session->inputStream()->read(got, sizeof got), 0);
  for (ns::Stream* s : {static_cast<ns::Stream*>(session->inputStream().get()),
                        static_cast<ns::Stream*>(session->outputStream().get())}) {
    // The streams only point at events, so they let go of it before the session is torn down.
    s->setDelegate(nullptr);
  }
  session.reset();
  // The accessory is free for a new session once the old one is gone.
  EXPECT_NE(ea::Session::initWithAccessory_forProtocol(accessory, ea::dongleProtocolString()), nullptr);
}

TEST_F(AccessoryTest, ConnectAndDisconnectAreAnnounced) {
  auto& manager = ea::AccessoryManager::sharedAccessoryManager();
  manager.registerForLocalNotifications();
  std::vector<std::string> seen;
  // The fixture's accessory was attached earlier, so the list starts with the second one. The
  // prefix keeps unrelated notifications out of the exact comparison below.
  ns::NotificationCenter::defaultCenter().addObserver(this, "", [&seen](const ns::Notification& n) {
    if (n.name.rfind("EAAccessory", 0) == 0) seen.push_back(n.name);
  });
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  auto second = manager.attachAccessory("Other", {"com.example.other"}, fds[0]);
  Events events;
  second->setDelegate(&events);
  ns::RunLoop::main().runUntilIdle();
  manager.detachAccessory(second);
  // The test still holds the detached accessory, but it reports itself as not connected and takes
  // no new session.
  EXPECT_FALSE(second->isConnected());
  EXPECT_EQ(ea::Session::initWithAccessory_forProtocol(second, "com.example.other"), nullptr);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(events.disconnected, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{ea::EAAccessoryDidConnectNotification,
                                            ea::EAAccessoryDidDisconnectNotification}));
  EXPECT_EQ(manager.connectedAccessories().size(), 1u);
  // events was declared after second and is destroyed first, so the pointer to it is cleared.
  second->setDelegate(nullptr);
  ::close(fds[1]);
  // The observer writes to seen by reference, so it has to go before seen does.
  ns::NotificationCenter::defaultCenter().removeObserver(this);
}

}  // namespace KELVO_FILE_NS
