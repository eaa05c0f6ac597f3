// The ANT-FS layers that need no radio: the system layer's ring, waits and
// timer arithmetic, the ANT framer on a capturing serial port, and the host's
// lists, beacon decoding and CRC. No real-time waits here (see AntFsFlowTest).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "antfs/ANTFSHost.h"
#include "antfs/ASIFramerANT.h"
#include "antfs/SLAntFS.h"
#include "antfs/SLAntFileManager.h"
#include "ns/FileManager.h"
#include "ns/Log.h"
#include "support/AntFsClient.h"
#include "support/FitWriter.h"
#include "support/TestHost.h"
#include "system/ASIThread.h"
#include "system/ASITimer.h"
#include "system/SLSerial.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

using Bytes = std::vector<std::uint8_t>;

// A serial port that keeps every write and may answer it at once through the framer.
struct CapturingSerial : sl::ASISerial {
  bool Init(sl::SLSerialShim*) override { return true; }
  bool Open() override { return true; }
  void Close(bool) override {}
  bool WriteBytes(const void* data, std::uint16_t size) override {
    const auto* b = static_cast<const std::uint8_t*>(data);
    writes.emplace_back(b, b + size);
    if (answer) answer(writes.back());
    return accept;
  }
  std::vector<Bytes> writes;
  std::function<void(const Bytes&)> answer;
  bool accept = true;
};

Bytes frame(std::initializer_list<std::uint8_t> body) {
  Bytes f{0xA4};
  f.insert(f.end(), body.begin(), body.end());
  f.push_back(sl::CheckSum_Calc8(f.data(), static_cast<std::uint16_t>(f.size())));
  return f;
}

void feed(sl::ASIFramerANT& framer, const Bytes& bytes) {
  for (std::uint8_t b : bytes) framer.ProcessByte(b);
}

TEST(AntFsSystemTest, RingTakesWhatFitsAndKeepsOrder) {
  sl::SLSerialShim shim;
  Bytes block(255, 0xAB);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(shim.LoadMessage(block.data(), 255), 255);
  Bytes rest(135, 0xCD);
  ASSERT_EQ(shim.LoadMessage(rest.data(), 135), 135);
  ASSERT_EQ(shim.BytesHeld(), 900);
  // The ring holds 1023: of 255 more only 123 go in.
  EXPECT_EQ(shim.LoadMessage(block.data(), 255), 123);
  EXPECT_EQ(shim.LoadMessage(block.data(), 1), 0);
  std::uint8_t out[1024];
  EXPECT_EQ(shim.ReadBytes(out, 1024), 1023);
  EXPECT_EQ(out[0], 0xAB);
  EXPECT_EQ(out[765], 0xCD);
  EXPECT_EQ(out[1022], 0xAB);
  // More than 255 at once is cut to 255.
  Bytes big(300, 1);
  EXPECT_EQ(shim.LoadMessage(big.data(), 300), 255);
}

// While the port reads the ring, a writer that finds it full waits for room instead of losing
// bytes; without a reader, or once the wait's bound runs out, what does not fit is dropped.
TEST(AntFsSystemTest, RingWriterWaitsForTheReader) {
  // A reader held at its first byte until released, so the ring fills behind it.
  struct HeldReader : sl::ASISerialCallback {
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    Bytes got;
    void ProcessByte(std::uint8_t b) override {
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [this] { return released; });
      got.push_back(b);
      cv.notify_all();
    }
    void Error(std::uint8_t) override {}
  } reader;
  sl::SLSerialShim shim;
  sl::SLSerial port;
  ASSERT_TRUE(port.Init(&shim));
  port.SetCallback(&reader);
  ASSERT_TRUE(port.Open());
  Bytes sent(4000);
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i % 251);
  std::vector<std::uint16_t> taken;
  std::thread writer([&] {
    for (std::size_t at = 0; at < sent.size(); at += 13) {
      const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(13, sent.size() - at));
      taken.push_back(shim.LoadMessageWaiting(sent.data() + at, n, 600000));
    }
  });
  while (shim.BytesHeld() < sl::SLSerialShim::kRingSize - 1) std::this_thread::yield();
  {
    std::lock_guard<std::mutex> lock(reader.m);
    reader.released = true;
  }
  reader.cv.notify_all();
  writer.join();
  {
    std::unique_lock<std::mutex> lock(reader.m);
    reader.cv.wait_for(lock, std::chrono::seconds(20), [&] { return reader.got.size() >= sent.size(); });
    EXPECT_TRUE(reader.got == sent) << reader.got.size() << " of " << sent.size() << " bytes read";
  }
  port.Close();
  for (std::size_t i = 0; i + 1 < taken.size(); ++i) ASSERT_EQ(taken[i], 13) << "frame " << i;

  // Nobody reads the ring: the writer takes what fits and returns, as LoadMessage does.
  sl::SLSerialShim idle;
  const Bytes block(255, 7);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(idle.LoadMessage(block.data(), 255), 255);
  EXPECT_EQ(idle.LoadMessageWaiting(block.data(), 255, 600000), 3);
  // A reader closing lets a waiting writer go.
  idle.SetReaderOpen(true);
  std::uint16_t late = 1;
  std::thread waiting([&] { late = idle.LoadMessageWaiting(block.data(), 10, 600000); });
  idle.SetReaderOpen(false);
  waiting.join();
  EXPECT_EQ(late, 0);
  // A reader that takes nothing within the bound: the frame is dropped, and the drop logged.
  idle.SetReaderOpen(true);
  std::vector<std::string> lines;
  ns::setLogSink([&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(idle.LoadMessageWaiting(block.data(), 10, 20), 0);
  ns::setLogSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("10 bytes of a frame dropped"), std::string::npos) << lines[0];
}

TEST(AntFsSystemTest, WaitWithoutLimitEndsOnlyBySignal) {
  sl::ASI_MUTEX mutex;
  sl::ASI_CONDITION cond;
  ASSERT_EQ(sl::ASIThread_MutexInit(&mutex), 0);
  ASSERT_EQ(sl::ASIThread_CondInit(&cond), 0);
  bool flag = false;
  std::thread signaller([&] {
    sl::ASILock lock(&mutex);
    flag = true;
    sl::ASIThread_CondSignal(&cond);
  });
  std::vector<std::uint8_t> results;
  {
    sl::ASILock lock(&mutex);
    // Recursive: locking again on the same thread is fine.
    sl::ASILock again(&mutex);
    sl::ASIThread_MutexUnlock(&mutex);
    while (!flag) results.push_back(sl::ASIThread_CondTimedWait(&cond, &mutex, -1));
    sl::ASIThread_MutexLock(&mutex);
  }
  signaller.join();
  for (std::uint8_t r : results) EXPECT_EQ(r, 0);
  sl::ASIThread_CondDestroy(&cond);
  sl::ASIThread_MutexDestroy(&mutex);
}

TEST(AntFsSystemTest, TimerDeadlinesAndByteHelpers) {
  // Deadlines come from the start, whatever the callbacks took.
  std::uint32_t deadline = 5000;
  const std::uint32_t callbackEnds[] = {6300, 7300, 8300};
  for (std::uint32_t end : callbackEnds) {
    deadline = sl::ASITimer::NextDeadline(deadline, 1000);
    EXPECT_EQ(sl::ASITimer::TimeToWait(end, deadline), deadline > end ? deadline - end : 0);
  }
  EXPECT_EQ(deadline, 8000u);
  EXPECT_EQ(sl::ASITimer::TimeToWait(1300, 2000), 700u);
  EXPECT_EQ(sl::ASITimer::TimeToWait(2500, 2000), 0u);
  EXPECT_EQ(sl::ASITimer::TimeToWait(0xFFFFFF00u, 0x100u), 0x200u);  // across the wrap
  // A raised factor shortens the real wait for the same engine time.
  EXPECT_EQ(sl::ASIThread_DeadlineNanos(100, 1000, 1.0), 100 + 1'000'000'000);
  EXPECT_EQ(sl::ASIThread_DeadlineNanos(0, 1000, 20.0), 50'000'000);

  EXPECT_EQ(sl::Convert_Bytes_To_ULONG(0x12, 0x34, 0x56, 0x78), 0x12345678u);
  EXPECT_EQ(sl::Convert_Bytes_To_USHORT(0xAB, 0xCD), 0xABCD);
  std::uint8_t b3 = 0, b0 = 0;
  sl::Convert_ULONG_To_Bytes(0x11223344, &b3, nullptr, nullptr, &b0);
  EXPECT_EQ(b3, 0x11);
  EXPECT_EQ(b0, 0x44);
}

TEST(AntFsFramerTest, ReceivedFramesAreCheckedAndQueued) {
  auto framer = std::make_unique<sl::ASIFramerANT>();
  CapturingSerial serial;
  ASSERT_TRUE(framer->Init(&serial));
  EXPECT_EQ(framer->GetMessageSize(), sl::kANTNoMessage);

  const Bytes good = frame({0x03, 0x4E, 0x00, 0x11, 0x22});
  feed(*framer, good);
  std::uint8_t out[32] = {};
  EXPECT_EQ(framer->GetMessage(out), 3);
  EXPECT_EQ(out[0], 0x4E);
  EXPECT_EQ(Bytes(out + 1, out + 4), (Bytes{0x00, 0x11, 0x22}));

  Bytes changed = good;
  changed[4] ^= 0x01;
  feed(*framer, changed);
  EXPECT_EQ(framer->GetMessage(out), sl::kANTNoMessage);

  // A length byte of 0xA4 is taken as a new sync; the frame after it arrives whole.
  Bytes restart{0xA4};
  restart.insert(restart.end(), good.begin(), good.end());
  feed(*framer, restart);
  EXPECT_EQ(framer->GetMessage(out), 3);

  // The longest frame the length check lets in (29) keeps its checksum inside the buffer;
  // its payload is reported as too long for a queue entry.
  Bytes longest{0xA4, 29, 0x4E};
  longest.resize(3 + 29, 0x5A);
  longest.push_back(sl::CheckSum_Calc8(longest.data(), static_cast<std::uint16_t>(longest.size())));
  feed(*framer, longest);
  EXPECT_EQ(framer->GetMessage(out), sl::kANTMessageError);
  EXPECT_EQ(out[0], 3);

  // A serial error is reported once, ahead of the queue.
  feed(*framer, good);
  framer->Error(9);
  EXPECT_EQ(framer->GetMessageSize(), sl::kANTMessageError);
  EXPECT_EQ(framer->GetMessage(out), sl::kANTMessageError);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], 9);
  EXPECT_EQ(framer->GetMessage(out), 3);
}

TEST(AntFsFramerTest, WritesFrameAndRefuseOversizedMessages) {
  auto framer = std::make_unique<sl::ASIFramerANT>();
  CapturingSerial serial;
  ASSERT_TRUE(framer->Init(&serial));
  sl::ANT_MESSAGE m{};
  m.ucMessageID = 0x4B;
  m.aucData[0] = 2;
  EXPECT_TRUE(framer->WriteMessage(&m, 1));
  ASSERT_EQ(serial.writes.size(), 1u);
  const Bytes expected = {0xA4, 0x01, 0x4B, 0x02, static_cast<std::uint8_t>(0xA4 ^ 0x01 ^ 0x4B ^ 0x02), 0, 0};
  EXPECT_EQ(serial.writes[0], expected);
  EXPECT_FALSE(framer->WriteMessage(&m, 21));
  EXPECT_EQ(serial.writes.size(), 1u);
  serial.accept = false;
  EXPECT_FALSE(framer->WriteMessage(&m, 1));
}

TEST(AntFsFramerTest, BurstPacketsCarrySequenceChannelAndPadding) {
  auto framer = std::make_unique<sl::ASIFramerANT>();
  CapturingSerial serial;
  ASSERT_TRUE(framer->Init(&serial));
  Bytes data(20);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);
  std::uint32_t progress = 0;
  EXPECT_EQ(framer->SendANTFSTransfer(3, nullptr, nullptr, data.data(), 20, 0, &progress), sl::ANTFRAMER_PASS);
  ASSERT_EQ(serial.writes.size(), 3u);
  EXPECT_EQ(progress, 20u);
  const std::uint8_t controls[] = {0x03, 0x23, 0xC3};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(serial.writes[i][1], 9);
    EXPECT_EQ(serial.writes[i][2], 0x50);
    EXPECT_EQ(serial.writes[i][3], controls[i]);
  }
  EXPECT_EQ(Bytes(serial.writes[2].begin() + 4, serial.writes[2].begin() + 12), (Bytes{17, 18, 19, 20, 0, 0, 0, 0}));

  // Header, a long body and a footer: sequences 0,1,2,3,1,2,3,... and only the footer marked last.
  serial.writes.clear();
  const std::uint8_t header[8] = {0x44, 0x0C, 0, 0, 0, 0, 0, 0};
  const std::uint8_t footer[8] = {0, 0, 0, 0, 0, 0, 0xAA, 0xBB};
  Bytes body(48, 0x77);
  EXPECT_EQ(framer->SendANTFSTransfer(0, header, footer, body.data(), 48, 0, nullptr), sl::ANTFRAMER_PASS);
  ASSERT_EQ(serial.writes.size(), 8u);
  std::vector<int> sequences;
  for (const Bytes& w : serial.writes) sequences.push_back((w[3] >> 5) & 3);
  EXPECT_EQ(sequences, (std::vector<int>{0, 1, 2, 3, 1, 2, 3, 1}));
  for (std::size_t i = 0; i + 1 < serial.writes.size(); ++i) EXPECT_EQ(serial.writes[i][3] & 0x80, 0);
  EXPECT_EQ(serial.writes.back()[3] & 0x80, 0x80);
  EXPECT_EQ(serial.writes.back()[10], 0xAA);
}

TEST(AntFsFramerTest, AcknowledgedSendReportsWhatTheChipAnswers) {
  struct Case {
    const char* name;
    Bytes answer;  // what the chip says to the write (empty: nothing)
    bool cancel;
    sl::ANTFRAMER_RETURN result;
  };
  const Case cases[] = {
      {"completed", frame({0x03, 0x40, 0x01, 0x01, 0x05}), false, sl::ANTFRAMER_PASS},
      {"failed", frame({0x03, 0x40, 0x01, 0x01, 0x06}), false, sl::ANTFRAMER_FAIL},
      {"refused", frame({0x03, 0x40, 0x01, 0x4F, 0x15}), false, sl::ANTFRAMER_FAIL},
      {"cancelled", {}, true, sl::ANTFRAMER_CANCELLED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto framer = std::make_unique<sl::ASIFramerANT>();
    CapturingSerial serial;
    std::atomic<bool> cancel{c.cancel};
    framer->SetCancelParameter(&cancel);
    ASSERT_TRUE(framer->Init(&serial));
    serial.answer = [&](const Bytes&) { feed(*framer, c.answer); };
    const std::uint8_t page[8] = {0x44, 0x05};
    EXPECT_EQ(framer->SendAcknowledgedData(1, page, 5000), c.result);
    ASSERT_EQ(serial.writes.size(), 1u);
    EXPECT_EQ(serial.writes[0][2], 0x4F);
    EXPECT_EQ(serial.writes[0][3], 1);
  }
}

TEST(AntFsFramerTest, CommandsMatchTheirChannelResponse) {
  auto framer = std::make_unique<sl::ASIFramerANT>();
  CapturingSerial serial;
  ASSERT_TRUE(framer->Init(&serial));
  std::uint8_t code = 0;
  serial.answer = [&](const Bytes& w) {
    const std::uint8_t id = w[2];
    if (id == 0x4D && w[4] == 0x52) {
      feed(*framer, frame({0x02, 0x52, w[3], 0x03}));
    } else if (id == 0x4D && w[4] == 0x51) {
      feed(*framer, frame({0x05, 0x51, w[3], 0x34, 0x12, 0x01, 0x05}));
    } else if (id == 0x4A) {
      feed(*framer, frame({0x01, 0x6F, 0x20}));
    } else {
      // Another channel's answer first: it must not satisfy this command.
      feed(*framer, frame({0x03, 0x40, static_cast<std::uint8_t>(w[3] + 1), id, 0x00}));
      feed(*framer, frame({0x03, 0x40, w[3], id, code}));
      if (id == 0x4C) feed(*framer, frame({0x03, 0x40, w[3], 0x01, 0x07}));
    }
  };
  EXPECT_TRUE(framer->AssignChannel(2, 0, 0, 1500));
  EXPECT_TRUE(framer->SetChannelPeriod(2, 4096, 1500));
  Bytes period = frame({0x03, 0x43, 0x02, 0x00, 0x10});
  period.insert(period.end(), {0, 0});
  EXPECT_EQ(serial.writes.back(), period);
  const std::uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_TRUE(framer->SetNetworkKey(0, key, 1500));
  EXPECT_TRUE(framer->SetFastSearch(2, 1500));
  EXPECT_TRUE(framer->CloseChannel(2, 1500));
  EXPECT_TRUE(framer->ResetSystem(1500));
  std::uint8_t status = 0;
  EXPECT_TRUE(framer->GetChannelStatus(2, &status, 1500));
  EXPECT_EQ(status, 3);
  std::uint16_t number = 0;
  std::uint8_t type = 0, trans = 0;
  EXPECT_TRUE(framer->GetChannelID(2, &number, &type, &trans, 1500));
  EXPECT_EQ(number, 0x1234);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(trans, 5);
  code = 0x15;
  EXPECT_FALSE(framer->OpenChannel(2, 1500));
}

TEST(AntFsHostTest, CrcAndLists) {
  const char* text = "123456789";
  EXPECT_EQ(sl::CRC_Calc16(reinterpret_cast<const std::uint8_t*>(text), 9), 0xBB3D);
  // The table-driven CRC and a plain bitwise one agree, also when continued from a seed.
  Bytes data(300);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
  const std::uint16_t head = sl::CRC_Calc16(data.data(), 100);
  EXPECT_EQ(sl::CRC_UpdateCRC16(head, data.data() + 100, 200), antFsCrc16(data.data(), 300));

  auto host = std::make_unique<sl::ANTFSHost>();
  sl::ANTFS_DEVICE_PARAMETERS mask{}, wanted{};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(host->AddSearchDevice(&mask, &wanted), i);
  host->RemoveSearchDevice(3);
  EXPECT_EQ(host->AddSearchDevice(&mask, &wanted), 3);
  EXPECT_EQ(host->AddSearchDevice(&mask, &wanted), 5);
  host->ClearSearchDeviceList();
  for (int i = 0; i < 512; ++i) ASSERT_NE(host->AddSearchDevice(&mask, &wanted), 0);
  EXPECT_EQ(host->AddSearchDevice(&mask, &wanted), 0);

  std::uint8_t version[16];
  EXPECT_EQ(host->GetVersion(version, sizeof version), 10);
  EXPECT_STREQ(reinterpret_cast<const char*>(version), "DOD0.300 ");
  EXPECT_EQ(host->GetVersion(version, 4), 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(version), "DOD");
}

TEST(AntFsHostTest, FirstBeaconDecidesWhetherTheDeviceIsValid) {
  struct Case {
    std::uint8_t periodCode;
    bool valid;
  };
  for (const Case c : {Case{4, true}, Case{0, true}, Case{5, false}, Case{7, false}}) {
    SCOPED_TRACE(static_cast<int>(c.periodCode));
    auto host = std::make_unique<sl::ANTFSHost>();
    // 0x4E on channel 0: beacon in link state, device type 119, manufacturer 15.
    const std::uint8_t beacon[] = {0x4E, 0x00, 0x43, c.periodCode, 0x00, 0x03, 119, 0, 15, 0};
    host->ProcessReceivedMessage(beacon, 9);
    EXPECT_EQ(host->FoundDeviceIsValid(), c.valid);
    EXPECT_EQ(host->FoundClientState(), 0);
  }
  // Bursts and events that make no sense are dropped without harm.
  auto host = std::make_unique<sl::ANTFSHost>();
  const std::uint8_t junk[][10] = {{0x50, 0x20, 0x44, 0x89, 0, 0, 0, 0, 0, 0},
                                   {0x50, 0x00, 0x44, 0x89, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
                                   {0x50, 0xC0, 0x44, 0x84, 1, 255, 0, 0, 0, 0},
                                   {0x40, 0x00, 0x01, 0x04, 0, 0, 0, 0, 0, 0}};
  for (const auto& m : junk) host->ProcessReceivedMessage(m, 9);
  std::uint32_t size = 0;
  EXPECT_FALSE(host->GetTransferData(&size, nullptr));
}

// A download damaged anywhere keeps every record read before the damage, in
// whichever chained file it lies, and the log says what was dropped and why.
TEST(AntFsObjectTest, DamagedFitFileKeepsTheRecordsReadBeforeTheDamage) {
  TestHost host;
  auto join = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  auto build = [](const FitWriter::Options& options, bool undefinedType = false) {
    FitWriter w(options);
    w.define(0, 30, {{253, 4, 0x86}, {0, 2, 0x84}});
    w.data(0, {kFitRideStart, 6512});
    if (undefinedType) w.raw({0x05});
    w.data(0, {kFitRideStart + 60, 6498});
    return w.finish();
  };
  const Bytes whole = build({});
  Bytes flipped = whole;
  flipped[flipped.size() - 3] ^= 0x01;  // the second weight's high byte
  Bytes cutAtRecord = whole;
  cutAtRecord.resize(whole.size() - 2 - 7);  // without the second record and the CRC
  FitWriter::Options wrongCrc, newer, onePast;
  wrongCrc.wrongCrc = true;
  newer.protocolVersion = 0x20;
  onePast.dataSizeAdjust = 1;  // the data runs one byte past the last record
  // Two rides chained, the second cut inside its closing activity message.
  Bytes rides = join(kelvo::test::fitRide(5), kelvo::test::fitRide(3));
  rides.resize(rides.size() - 10);
  const struct Case {
    const char* name;
    Bytes bytes;
    std::size_t weights;
    // Data and activity records of each ride file.
    std::vector<std::pair<std::size_t, std::size_t>> rides;
    const char* logged;
    std::size_t keptTo;  // the byte offset the log says the rest was dropped from
  } cases[] = {
      {"whole file", whole, 2, {}, nullptr, 0},
      {"one data byte flipped", flipped, 2, {}, "wrong CRC", whole.size() - 2},
      {"wrong CRC", build(wrongCrc), 2, {}, "wrong CRC", whole.size() - 2},
      {"cut at a record boundary", cutAtRecord, 1, {}, "is cut before the end of its data", cutAtRecord.size()},
      {"data one byte past the last record", build(onePast), 2, {}, "wrong CRC", whole.size() - 2},
      {"newer protocol", build(newer), 0, {}, "protocol version", 0},
      {"a local type used before its definition",
       build({}, true),
       1,
       {},
       "used before its definition",
       whole.size() - 2 - 7},
      // In a file chained after a whole one: the first file's records, then the second's up to the damage.
      {"the second of two chained files damaged",
       join(whole, flipped),
       4,
       {},
       "chained at byte offset",
       2 * whole.size() - 2},
      {"the second of two chained files cut",
       join(whole, cutAtRecord),
       3,
       {},
       "chained at byte offset",
       whole.size() + cutAtRecord.size()},
      // Damage in the first: nothing after it is read, the second file included.
      {"the first of two chained files damaged", join(flipped, whole), 2, {}, "wrong CRC", whole.size() - 2},
      {"bytes that are no FIT file after it", join(whole, Bytes(8, 0)), 2, {}, "are not a FIT file", whole.size()},
      {"two chained rides, the second cut", rides, 0, {{5, 1}, {3, 0}}, "chained at byte offset", 0},
  };
  std::vector<std::string> lines;
  ns::setLogSink([&](const std::string& line) { lines.push_back(line); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    const std::string path = ns::FileManager::temporaryDirectory() + "damaged.fit";
    ASSERT_TRUE(FitWriter::writeFile(path, c.bytes));
    std::size_t weights = 0, kept = 0;
    std::vector<std::pair<std::size_t, std::size_t>> rideRecords;
    for (const auto& object : sl::SLAntFS::parseFit(path)) {
      if (dynamic_cast<sl::SLWeightScaleFitRecord*>(object.get())) ++weights;
      if (auto* ride = dynamic_cast<sl::SLFitFileData*>(object.get())) {
        rideRecords.emplace_back(ride->dataRecords.size(), ride->activityRecords.size());
        kept += ride->dataRecords.size() + ride->activityRecords.size();
      }
    }
    kept += weights;
    EXPECT_EQ(weights, c.weights);
    EXPECT_EQ(rideRecords, c.rides);
    if (c.logged) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find("damaged.fit"), std::string::npos) << lines[0];
      EXPECT_NE(lines[0].find("kept the " + std::to_string(kept) + " record"), std::string::npos) << lines[0];
      if (c.rides.empty()) {
        EXPECT_NE(lines[0].find("from byte offset " + std::to_string(c.keptTo) + " "), std::string::npos) << lines[0];
      }
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
  ns::setLogSink(nullptr);
}

TEST(AntFsObjectTest, FitRecordsAndDirectoryFilter) {
  TestHost host;
  // Records before the activity file id have no file to go to; weight and pressure stand alone.
  FitWriter w;
  w.define(0, 20, {{253, 4, 0x86}, {3, 1, 0x02}});
  w.data(0, {kFitRideStart, 120});
  w.define(1, 0, {{0, 1, 0x00}, {3, 4, 0x8C}});
  w.data(1, {4, 4242u});
  w.data(0, {kFitRideStart + 1, 121});
  w.define(2, 30, {{253, 4, 0x86}, {0, 2, 0x84}});
  w.data(2, {kFitRideStart + 2, 6512});
  w.data(1, {6, 1u});  // a file id of another type is skipped
  w.define(3, 34, {{253, 4, 0x86}, {5, 4, 0x86}});
  w.data(3, {kFitRideStart + 3, kFitRideStart + 3603});
  const std::string path = ns::FileManager::temporaryDirectory() + "records.fit";
  ASSERT_TRUE(FitWriter::writeFile(path, w.finish()));
  const auto records = sl::SLAntFS::parseFit(path);
  ASSERT_EQ(records.size(), 2u);
  auto* file = dynamic_cast<sl::SLFitFileData*>(records[0].get());
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->dataRecords.size(), 1u);
  EXPECT_EQ(file->dataRecords[0]->timestamp, sl::SLAntFS::getDate(kFitRideStart + 1));
  EXPECT_EQ(file->dataRecords[0]->pstFitRecord()[19], 121);  // heart_rate after timestamp, position, distance, speed
  ASSERT_EQ(file->activityRecords.size(), 1u);
  EXPECT_EQ(file->activityRecords[0]->localTimestamp, sl::SLAntFS::getDate(kFitRideStart + 3603));
  auto* weight = dynamic_cast<sl::SLWeightScaleFitRecord*>(records[1].get());
  ASSERT_NE(weight, nullptr);
  EXPECT_DOUBLE_EQ(weight->weight, 65.12);
  EXPECT_TRUE(sl::SLAntFS::parseFit(path + ".missing").empty());

  // Activity files chained one after another: each gives a file of its own.
  Bytes chained = kelvo::test::fitRide(5);
  const Bytes second = kelvo::test::fitRide(3);
  chained.insert(chained.end(), second.begin(), second.end());
  ASSERT_TRUE(FitWriter::writeFile(path, chained));
  const auto files = sl::SLAntFS::parseFit(path);
  ASSERT_EQ(files.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    auto* ride = dynamic_cast<sl::SLFitFileData*>(files[i].get());
    ASSERT_NE(ride, nullptr);
    EXPECT_EQ(ride->dataRecords.size(), i == 0 ? 5u : 3u);
    EXPECT_EQ(ride->activityRecords.size(), 1u);
  }

  // The epoch is the last day of 1989 in the device's zone (UTC in tests).
  EXPECT_EQ(sl::SLAntFS::getDate(0).timeIntervalSince1970(), 631065600.0);

  const sl::SL_ANTFS_DIRECTORY_ENTRY entries[] = {{1, 128, 4, 1, 0, 0, 100, 10},
                                                  {2, 128, 2, 1, 0, 0, 50, 20},
                                                  {3, 1, 4, 1, 0, 0, 50, 30},
                                                  {4, 128, 4, 2, 0, 0, 9, 40}};
  const auto activities = sl::SLAntFileManager::parseDirectoryInfo_numberOfEntries(entries, 4);
  ASSERT_EQ(activities.size(), 2u);
  EXPECT_EQ(activities[0]->usFileIndex, 1);
  EXPECT_EQ(activities[1]->usFileIndex, 4);
  EXPECT_EQ(activities[1]->timestamp, sl::SLAntFS::getDate(40));

  // Every kind's settings; the base has none.
  struct Kind {
    std::shared_ptr<sl::SLAntFileManager> manager;
    std::uint16_t manufacturer, deviceType, period;
    std::uint8_t link, search;
  };
  const Kind kinds[] = {
      {std::make_shared<sl::SLWeightScaleManager>(), 0, 119, 8192, 57, 57},
      {std::make_shared<sl::SLBloodPressureManager>(), 0, 18, 8192, 57, 57},
      {std::make_shared<sl::SLPedometerManager>(), 0, 988, 8192, 60, 50},
      {std::make_shared<sl::SLGenericFitDeviceManager>(), 0, 0, 4096, 255, 50},
      {std::make_shared<sl::SLFitDeviceKind4Manager>(), 1, 1018, 4096, 255, 50},
      {std::make_shared<sl::SLFitDeviceKind5Manager>(), 2, 1, 4096, 255, 50},
  };
  for (const Kind& k : kinds) {
    const sl::SL_ANTFS_CHANNEL_CONFIG_T& p = k.manager->deviceParams();
    EXPECT_EQ(p.usManufacturerID, k.manufacturer);
    EXPECT_EQ(p.usDeviceType, k.deviceType);
    EXPECT_EQ(p.usMsgPeriod, k.period);
    EXPECT_EQ(p.ucLinkFrequency, k.link);
    EXPECT_EQ(p.ucSearchFrequency, k.search);
    EXPECT_EQ(p.ucTransType, 5);
    EXPECT_EQ(p.ulDeviceID, 0u);
    EXPECT_FALSE(k.manager->getFitRecordsFromFile().has_value());
    EXPECT_FALSE(k.manager->connectToDevice_passkeyLength(nullptr, 0));  // no channel
  }
  EXPECT_NE(
      std::memcmp(kinds[0].manager->deviceParams().aucNetworkKey, kinds[3].manager->deviceParams().aucNetworkKey, 8),
      0);
  sl::SL_ANTFS_CHANNEL_CONFIG_T untouched{};
  struct Base : sl::SLAntFileManager {};
  Base base;
  EXPECT_FALSE(base.setDeviceParams(&untouched));

  // An object whose threads never started closes at once.
  sl::SLAntFS idle(2);
  idle.close();
  EXPECT_TRUE(idle.bClosed());
  EXPECT_FALSE(idle.initDirectory());
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
