// The ANT message builder: bytes of every message, and the caller-built send.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ant/SLAntInterface.h"
#include "ns/Value.h"

namespace KELVO_FILE_NS {

// Checks the bytes an ANT interface hands over for transmission. A build call asks its delegate
// for a buffer, and the finished message comes back to the delegate as a length byte, an id and a
// payload. The delegate here lends its own array and copies what comes back, so tests compare
// whole messages; with lending switched off, they expect the build to fail and nothing to be sent.
struct Capture : sl::SLAntInterfaceDelegate {
  std::uint8_t buffer[sl::kSLAntTxBufferSize] = {};
  bool lend = true;
  std::vector<ns::Data> sent;
  void antInterface_getTxBuffer(sl::SLAntInterface*, std::uint8_t** b) override { *b = lend ? buffer : nullptr; }
  void antInterface_transmitData(sl::SLAntInterface*, const std::uint8_t* b, std::size_t size) override {
    // Copied, because the next message may overwrite the memory behind the pointer.
    sent.emplace_back(b, b + size);
  }
};

TEST(AntInterfaceTest, BuildsEveryMessage) {
  const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    std::function<bool(sl::SLAntInterface&)> build;
    ns::Data bytes;
  };
  // The first byte counts the payload only: a broadcast has 9, one channel byte plus 8 data bytes.
  // Two-byte values go low byte first, so period 8070 (0x1F86) becomes 0x86, 0x1F.
  const std::vector<Case> cases = {
      {[](auto& a) { return a.ANT_UnAssignChannel(2); }, {1, 0x41, 2}},
      {[](auto& a) { return a.ANT_AssignChannel_channelType_networkNumber(1, 0, 0); }, {3, 0x42, 1, 0, 0}},
      {[](auto& a) { return a.ANT_ChannelPeriod_period(3, 8070); }, {3, 0x43, 3, 0x86, 0x1F}},
      {[](auto& a) { return a.ANT_SetChannelSearchTimeout_searchTimeout(0, 12); }, {2, 0x44, 0, 12}},
      {[](auto& a) { return a.ANT_ChannelRFFreq_freq(0, 57); }, {2, 0x45, 0, 57}},
      {[](auto& a) { return a.ANT_ChannelPower_power(0, 3); }, {2, 0x47, 0, 3}},
      {[](auto& a) { return a.ANT_OpenChannel(1); }, {1, 0x4B, 1}},
      {[](auto& a) { return a.ANT_CloseChannel(1); }, {1, 0x4C, 1}},
      {[](auto& a) { return a.ANT_RequestMessage_msgId(2, 0x51); }, {2, 0x4D, 2, 0x51}},
      {[&data](auto& a) { return a.ANT_BroadcastData_dataBuffer(1, data); }, {9, 0x4E, 1, 1, 2, 3, 4, 5, 6, 7, 8}},
      {[&data](auto& a) { return a.ANT_AcknowledgedData_dataBuffer(1, data); }, {9, 0x4F, 1, 1, 2, 3, 4, 5, 6, 7, 8}},
      {[](auto& a) { return a.ANT_SetChannelId_deviceNumber_deviceType_transmitType(0, 0x1234, 120, 0); },
       {5, 0x51, 0, 0x34, 0x12, 120, 0}},
  };
  for (const auto& c : cases) {
    Capture capture;
    sl::SLAntInterface ant(&capture);
    EXPECT_TRUE(c.build(ant));
    ASSERT_EQ(capture.sent.size(), 1u);
    EXPECT_EQ(capture.sent[0], c.bytes);
  }
}

TEST(AntInterfaceTest, NothingIsSentWithoutABuffer) {
  Capture capture;
  capture.lend = false;
  sl::SLAntInterface ant(&capture);
  const std::uint8_t message[3] = {1, 0x4B, 0};
  EXPECT_FALSE(ant.ANT_OpenChannel(0));
  EXPECT_FALSE(ant.SendAntMessage(message, sizeof message));
  // With no delegate there is nobody to ask for a buffer, so the build must fail the same way.
  sl::SLAntInterface orphan;
  EXPECT_FALSE(orphan.ANT_OpenChannel(0));
  EXPECT_TRUE(capture.sent.empty());
}

TEST(AntInterfaceTest, SendAntMessageTakesLengthPlusTwoWithinTheCallersBytes) {
  Capture capture;
  sl::SLAntInterface ant(&capture);
  // 15 + 2 gives 17 bytes, which is accepted; 16 + 2 = 18 below is refused even though its length
  // byte agrees with its size.
  std::uint8_t longest[17] = {15, 0x4E};
  for (int i = 2; i < 17; ++i) longest[i] = static_cast<std::uint8_t>(i);
  EXPECT_TRUE(ant.SendAntMessage(longest, sizeof longest));
  ASSERT_EQ(capture.sent.size(), 1u);
  EXPECT_EQ(capture.sent[0], ns::Data(longest, longest + 17));

  std::uint8_t tooLong[18] = {16, 0x4E};
  EXPECT_FALSE(ant.SendAntMessage(tooLong, sizeof tooLong));
  // A length byte promising more than the caller gave is refused, not over-read.
  const std::uint8_t shortOfItsLength[4] = {5, 0x4E, 0, 1};
  EXPECT_FALSE(ant.SendAntMessage(shortOfItsLength, sizeof shortOfItsLength));
  // Still the one message from the first send: refused calls transmit nothing.
  EXPECT_EQ(capture.sent.size(), 1u);
}

}  // namespace KELVO_FILE_NS
