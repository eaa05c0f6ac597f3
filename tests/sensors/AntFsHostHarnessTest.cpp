// The ANT-FS host alone on a shim harness: frames from a scripted chip and
// client are loaded into the serial ring, and what the host writes is captured
// and checked byte for byte against the wire layouts. The test steps the
// host's engine clock one beacon period at a time; the host's threads still
// meet on real time, so this is a realtime test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "antfs/ANTFSHost.h"
#include "antfs/ASIFramerANT.h"
#include "support/AntFsClient.h"
#include "support/FakeDongle.h"
#include "system/ASIThread.h"
#include "system/SLSerial.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

using Bytes = std::vector<std::uint8_t>;

// Answers every configuration command and request at once; hands ANT-FS commands
// (acknowledged pages and whole bursts) to the test's script.
class ShimHarness : public sl::SLSerialShim {
 public:
  std::function<void(const Bytes& command)> onCommand;
  // Sees every message first (length, id, payload); true when it took the message and nothing
  // is to be answered.
  std::function<bool(const Bytes& message)> intercept;
  int failedSerialRequests = 0;

  bool WriteBytes(const void* data, std::uint16_t size) override {
    const auto* b = static_cast<const std::uint8_t*>(data);
    if (size < 6 || b[0] != 0xA4) return true;
    const Bytes message(b + 1, b + 1 + b[1] + 2);  // length, id, payload
    {
      std::lock_guard<std::mutex> lock(m_);
      written_.push_back(message);
    }
    if (intercept && intercept(message)) return true;
    std::function<void(const Bytes&)> script;
    Bytes command;
    {
      std::lock_guard<std::mutex> lock(m_);
      const std::uint8_t id = message[1];
      const std::uint8_t ch = message.size() > 2 ? message[2] & 0x1F : 0;
      switch (id) {
        case 0x4A: load({1, 0x6F, 0x20}); break;
        case 0x4C:
          load({3, 0x40, ch, id, 0});
          load({3, 0x40, ch, 1, 7});
          break;
        case 0x4D:
          if (message[3] == 0x52) load({2, 0x52, ch, 3});
          if (message[3] == 0x51) load({5, 0x51, ch, 0x34, 0x12, 1, 5});
          break;
        case 0x4F:
          command.assign(message.begin() + 3, message.end());
          if (command[1] == 0x04 && command[2] == 1 && failedSerialRequests > 0) {
            // The serial-number request never gets through.
            --failedSerialRequests;
            command.clear();
            load({3, 0x40, ch, 1, 6});
            break;
          }
          load({3, 0x40, ch, 1, 5});
          break;
        case 0x50:
          if ((message[2] & 0x60) == 0) burst_.clear();
          burst_.insert(burst_.end(), message.begin() + 3, message.end());
          if (message[2] & 0x80) {
            command = burst_;
            load({3, 0x40, ch, 1, 5});
          }
          break;
        default: load({3, 0x40, ch, id, 0}); break;
      }
      script = onCommand;
    }
    if (!command.empty()) {
      std::lock_guard<std::mutex> lock(m_);
      commands_.push_back(command);
    }
    if (!command.empty() && script) script(command);
    return true;
  }

  // An ANT message (length, id, payload) into the ring as a frame.
  void load(const Bytes& message) {
    Bytes frame{0xA4};
    frame.insert(frame.end(), message.begin(), message.end());
    frame.push_back(sl::CheckSum_Calc8(frame.data(), static_cast<std::uint16_t>(frame.size())));
    // Whole frames only: a cut one would cost the host the frame after it too.
    std::size_t at = 0;
    while (at < frame.size()) {
      at += LoadMessageWaiting(frame.data() + at, static_cast<std::uint16_t>(frame.size() - at), 1000);
      if (at < frame.size()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void beacon(std::uint8_t state, std::uint32_t hostSerial) {
    Bytes b{9, 0x4E, 0, 0x43, 0x24, state, 3, 119, 0, 15, 0};
    if (state != 0) {
      for (int i = 0; i < 4; ++i) b[7 + i] = static_cast<std::uint8_t>(hostSerial >> (8 * i));
    }
    load(b);
  }
  // A response burst: a beacon packet in `state`, then `body` in 8-byte packets.
  void respond(std::uint8_t state, const Bytes& body) {
    const std::uint32_t serial = sl::ANTFSHost::kHostSerialNumber;
    Bytes packets{0x43,
                  0x24,
                  state,
                  3,
                  static_cast<std::uint8_t>(serial),
                  static_cast<std::uint8_t>(serial >> 8),
                  static_cast<std::uint8_t>(serial >> 16),
                  static_cast<std::uint8_t>(serial >> 24)};
    packets.insert(packets.end(), body.begin(), body.end());
    packets.resize((packets.size() + 7) / 8 * 8, 0);
    std::uint8_t sequence = 0;
    for (std::size_t at = 0; at < packets.size(); at += 8) {
      const bool last = at + 8 == packets.size();
      Bytes m{9, 0x50, static_cast<std::uint8_t>(sequence << 5 | (last ? 0x80 : 0))};
      m.insert(m.end(), packets.begin() + static_cast<std::ptrdiff_t>(at),
               packets.begin() + static_cast<std::ptrdiff_t>(at + 8));
      load(m);
      sequence = sequence == 3 ? 1 : static_cast<std::uint8_t>(sequence + 1);
    }
  }
  std::vector<Bytes> commands() {
    std::lock_guard<std::mutex> lock(m_);
    return commands_;
  }
  std::vector<Bytes> written() {
    std::lock_guard<std::mutex> lock(m_);
    return written_;
  }

 private:
  std::mutex m_;
  std::vector<Bytes> written_;
  std::vector<Bytes> commands_;
  Bytes burst_;
};

// Waits, until `until` at most, for every other thread to sleep.
void waitForOthersAsleep(std::chrono::steady_clock::time_point until) {
  while (!otherThreadsAsleep() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// Steps the engine clock a beacon period at a time until `done`, at most 20 s: each period begins
// once the host's threads have dealt with the last and all sleep, and opens with `period` (a
// beacon, say).
bool stepUntil(const std::function<bool()>& done, const std::function<void()>& period = {}) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < end) {
    waitForOthersAsleep(std::min(end, std::chrono::steady_clock::now() + std::chrono::seconds(2)));
    if (done()) break;
    sl::ASIThread_AdvanceTime(125);
    if (period) period();
  }
  return done();
}

// A host on the harness, on the stepped clock; however the test ends, the host closes with the
// clock running, as nobody steps it then.
struct SteppedHost {
  SteppedHost() {
    sl::ASIThread_SetSteppedClock(true);
    host = std::make_unique<sl::ANTFSHost>();
  }
  ~SteppedHost() {
    close();
    sl::ASIThread_SetTimeFactor(1.0);
  }
  void close() {
    sl::ASIThread_SetTimeFactor(20.0);
    sl::ASIThread_SetSteppedClock(false);
    host->Close();
  }
  // Collects the responses queued so far; true once `wanted` is among them.
  bool heard(int wanted) {
    for (sl::ANTFS_RESPONSE r; (r = host->WaitForResponse(0)) != 0;) responses.push_back(r);
    return std::find(responses.begin(), responses.end(), wanted) != responses.end();
  }
  std::unique_ptr<sl::ANTFSHost> host;
  std::vector<int> responses;
};

Bytes le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(AntFsFlowTest, HostOnAShimHarnessWritesTheWireLayouts) {
  ShimHarness harness;
  SteppedHost stepped;
  sl::ANTFSHost* host = stepped.host.get();
  std::atomic<std::uint8_t> clientState{0};
  const std::uint32_t serial = sl::ANTFSHost::kHostSerialNumber;
  Bytes file(64);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 7);
  int downloadRequests = 0;
  harness.onCommand = [&](const Bytes& c) {
    if (c[0] != 0x44) return;
    switch (c[1]) {
      case 0x02: clientState = 1; break;
      case 0x03: clientState = 0; break;
      case 0x04:
        if (c[2] == 1) {
          harness.respond(1, cat({{0x44, 0x84, 1, 5}, le32(0x01020304), {'S', 'c', 'a', 'l', 'e'}}));
        } else {
          clientState = 2;
          harness.respond(2, {0x44, 0x84, 1, 0, 4, 3, 2, 1});
        }
        break;
      case 0x09: {
        // First block, then a CRC mismatch, then the whole file in one block.
        const int n = downloadRequests++;
        const std::uint32_t offset = c[4] | c[5] << 8 | c[6] << 16 | static_cast<std::uint32_t>(c[7]) << 24;
        if (n == 1) {
          harness.respond(2, {0x44, 0x89, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
          break;
        }
        const std::uint32_t count = n == 0 ? 32 : 64;
        Bytes body = cat({{0x44, 0x89, 0, 0}, le32(count), le32(offset), le32(64)});
        body.insert(body.end(), file.begin() + offset, file.begin() + offset + count);
        const std::uint16_t crc = antFsCrc16(file.data(), offset + count);
        body.insert(body.end(),
                    {0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8)});
        harness.respond(2, body);
        break;
      }
      default: break;
    }
  };
  // The first serial-number request is refused on every try: that client is let go and
  // found again, not taken for a device with whatever the last answer held.
  harness.failedSerialRequests = 8;
  ASSERT_TRUE(host->Init(&harness, 0));
  // Beacons at the client's rate until `done`.
  auto run = [&](const std::function<bool()>& done) {
    return stepUntil(done, [&] {
      if (host->GetStatus() >= sl::ANTFS_HOST_STATE_SEARCHING) harness.beacon(clientState, serial);
    });
  };
  auto heard = [&](int wanted) { return [&stepped, wanted] { return stepped.heard(wanted); }; };
  ASSERT_TRUE(run([&] { return host->GetStatus() == sl::ANTFS_HOST_STATE_OPEN; }));
  EXPECT_EQ(host->SearchForDevice(50, 66, 0), 1);
  EXPECT_EQ(host->SearchForDevice(50, 66, 0), 2);
  ASSERT_TRUE(run(heard(3)));

  // Search set-up, then link and the serial-number request.
  const auto written = harness.written();
  const Bytes setup[] = {{1, 0x4A, 0},     {3, 0x42, 0, 0, 0},       {3, 0x43, 0, 0x00, 0x10}, {2, 0x44, 0, 255},
                         {2, 0x45, 0, 50}, {3, 0x49, 0, 0x53, 0x00}, {5, 0x51, 0, 0, 0, 1, 5}, {1, 0x4B, 0}};
  std::size_t at = 0;
  for (const Bytes& s : setup) {
    while (at < written.size() && written[at] != s) ++at;
    EXPECT_LT(at, written.size()) << "missing " << static_cast<int>(s[1]);
  }
  const auto commands = harness.commands();
  ASSERT_GE(commands.size(), 4u);
  EXPECT_EQ(commands[0], cat({{0x44, 0x02, 66, 4}, le32(serial)}));
  EXPECT_EQ(commands[1], (Bytes{0x44, 0x03, 0, 0, 0, 0, 0, 0}));  // let go after the unanswered request
  EXPECT_EQ(commands[2], commands[0]);
  EXPECT_EQ(commands[3], cat({{0x44, 0x04, 1, 0}, le32(serial)}));
  sl::ANTFS_DEVICE_PARAMETERS device{};
  std::uint8_t name[16];
  std::uint8_t nameSize = sizeof name;
  ASSERT_TRUE(host->GetFoundDeviceParameters(&device, name, &nameSize));
  EXPECT_EQ(device.ulDeviceID, 0x01020304u);
  EXPECT_EQ(device.usDeviceType, 119);
  EXPECT_EQ(device.usManufacturerID, 15);
  EXPECT_EQ(Bytes(name, name + nameSize), (Bytes{'S', 'c', 'a', 'l', 'e'}));

  const Bytes passkey = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(host->Authenticate(3, passkey.data(), 8, nullptr, nullptr, 9999), 1);
  ASSERT_TRUE(run(heard(7)));
  EXPECT_EQ(harness.commands().back(), cat({{0x44, 0x04, 3, 8}, le32(serial), passkey, Bytes(8, 0)}));

  ASSERT_EQ(host->Download(7, 0, 0), 1);
  ASSERT_TRUE(run(heard(10)));
  std::vector<Bytes> requests;
  for (const Bytes& c : harness.commands()) {
    if (c[1] == 0x09) requests.push_back(c);
  }
  const std::uint16_t seed = antFsCrc16(file.data(), 32);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0], cat({{0x44, 0x09, 7, 0}, le32(0), {0, 1, 0, 0}, le32(0)}));
  EXPECT_EQ(requests[1], cat({{0x44, 0x09, 7, 0},
                              le32(32),
                              {0, 0, static_cast<std::uint8_t>(seed), static_cast<std::uint8_t>(seed >> 8)},
                              le32(0)}));
  EXPECT_EQ(requests[2], requests[0]);  // after code 5: from the start, as an initial request
  std::uint32_t size = 0;
  ASSERT_TRUE(host->GetTransferData(&size, nullptr));
  Bytes data(size);
  ASSERT_TRUE(host->GetTransferData(&size, data.data()));
  EXPECT_EQ(data, file);
  std::uint32_t done = 0, total = 0;
  EXPECT_TRUE(host->GetDownloadStatus(&done, &total));
  EXPECT_EQ(done, 64u);
  EXPECT_EQ(total, 64u);

  stepped.close();
  EXPECT_EQ(host->GetStatus(), sl::ANTFS_HOST_STATE_OFF);
  EXPECT_EQ(host->WaitForResponse(10), 0);
}

// A cancel that cuts short a command of the search ends the search as cancelled: the host reports
// that, not a serial failure, resets the chip and is open again, not left searching with no search.
TEST(AntFsFlowTest, CancelDuringTheSearchLeavesTheHostOpen) {
  struct Case {
    const char* name;
    std::uint8_t id;  // the message whose answer never comes: the host is cancelled instead
    std::uint8_t requested;
  };
  const Case cases[] = {{"setting the frequency up", 0x45, 0}, {"asking for the channel status", 0x4D, 0x52}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShimHarness harness;
    SteppedHost stepped;
    sl::ANTFSHost* host = stepped.host.get();
    std::atomic<bool> cancelled{false};
    harness.intercept = [&](const Bytes& m) {
      if (m[1] != c.id || (c.requested && m[3] != c.requested) || cancelled.exchange(true)) return false;
      host->Cancel();
      return true;
    };
    ASSERT_TRUE(host->Init(&harness, 0));
    ASSERT_TRUE(stepUntil([&] { return host->GetStatus() == sl::ANTFS_HOST_STATE_OPEN; }));
    ASSERT_EQ(host->SearchForDevice(50, 66, 0), 1);
    EXPECT_TRUE(stepUntil([&] { return stepped.heard(sl::ANTFS_RESPONSE_CANCEL_DONE); }));
    EXPECT_EQ(static_cast<int>(host->GetStatus()), sl::ANTFS_HOST_STATE_OPEN);
    EXPECT_FALSE(stepped.heard(sl::ANTFS_RESPONSE_SERIAL_FAIL));
    EXPECT_EQ(harness.written().back(), (Bytes{1, 0x4A, 0}));
  }
}

// On the stepped clock a wait ends when signalled, or once advances carry engine time to its
// deadline and not before, however long it sleeps meanwhile; a sleep likewise. A wait begun on
// the stepped clock ends by real time once the clock runs again.
TEST(AntFsFlowTest, SteppedClockEndsWaitsAtTheirEngineDeadline) {
  sl::ASI_MUTEX mutex;
  sl::ASI_CONDITION cond;
  ASSERT_EQ(sl::ASIThread_MutexInit(&mutex), 0);
  ASSERT_EQ(sl::ASIThread_CondInit(&cond), 0);
  sl::ASIThread_SetSteppedClock(true);
  std::atomic<int> result{-1};
  auto waiting = [&](std::int32_t ms) {
    result = -1;
    return std::thread([&, ms] {
      sl::ASILock lock(&mutex);
      result = sl::ASIThread_CondTimedWait(&cond, &mutex, ms);
    });
  };
  auto settle = [] { waitForOthersAsleep(std::chrono::steady_clock::now() + std::chrono::seconds(5)); };
  const std::uint32_t start = sl::ASIThread_GetSystemTime();
  std::thread t = waiting(1000);
  settle();
  sl::ASIThread_AdvanceTime(999);
  settle();
  EXPECT_EQ(result, -1);
  sl::ASIThread_AdvanceTime(1);
  t.join();
  EXPECT_EQ(result, sl::ASI_THREAD_TIMED_OUT);
  EXPECT_EQ(sl::ASIThread_GetSystemTime() - start, 1000u);

  t = waiting(1000);
  settle();
  {
    sl::ASILock lock(&mutex);
    sl::ASIThread_CondSignal(&cond);
  }
  t.join();
  EXPECT_EQ(result, sl::ASI_THREAD_SUCCESS);

  std::atomic<bool> slept{false};
  t = std::thread([&] {
    sl::ASIThread_Sleep(250);
    slept = true;
  });
  settle();
  sl::ASIThread_AdvanceTime(249);
  settle();
  EXPECT_FALSE(slept);
  sl::ASIThread_AdvanceTime(1);
  t.join();
  EXPECT_TRUE(slept);

  t = waiting(1000);
  settle();
  sl::ASIThread_SetTimeFactor(1000.0);
  sl::ASIThread_SetSteppedClock(false);
  t.join();
  EXPECT_EQ(result, sl::ASI_THREAD_TIMED_OUT);
  sl::ASIThread_SetTimeFactor(1.0);
  sl::ASIThread_CondDestroy(&cond);
  sl::ASIThread_MutexDestroy(&mutex);
}

TEST(AntFsFlowTest, AcknowledgedSendWithoutAnswerTimesOut) {
  sl::ASIThread_SetTimeFactor(20.0);
  struct Silent : sl::ASISerial {
    bool Init(sl::SLSerialShim*) override { return true; }
    bool Open() override { return true; }
    void Close(bool) override {}
    bool WriteBytes(const void*, std::uint16_t) override { return true; }
  } serial;
  auto framer = std::make_unique<sl::ASIFramerANT>();
  ASSERT_TRUE(framer->Init(&serial));
  const std::uint8_t page[8] = {0x44, 0x05};
  EXPECT_EQ(framer->SendAcknowledgedData(0, page, 1000), sl::ANTFRAMER_TIMEOUT);
  EXPECT_FALSE(framer->OpenChannel(0, 1000));
  sl::ASIThread_SetTimeFactor(1.0);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
