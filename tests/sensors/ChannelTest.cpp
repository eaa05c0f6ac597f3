// ANT channels and the controller without a dongle: messages are fed in by
// hand and what the channel sends is captured at its interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "ant/SLAntChannel.h"
#include "ant/SLAntController.h"
#include "ant/SLAntDevice.h"
#include "ant/SLAntInterface.h"
#include "decoders/SLHeartrateSensor.h"
#include "ns/RunLoop.h"
#include "ns/Value.h"
#include "support/TestHost.h"

namespace KELVO_FILE_NS {

// Drives a single ANT channel, and then the controller that owns several, purely by messages.
// Tests feed in the bytes a chip would send, and compare what the channel transmits in return
// through a capturing interface delegate. A second delegate records connections, closings and
// decoded data. Since each configuration step waits for the answer to the one before, tests must
// feed replies in the order the channel asks for them; time passes only when the run loop is run.
// The controller tests cover routing by channel number, channel allocation, type tables and the
// mode that passes messages to a receiver.
struct Capture : sl::SLAntInterfaceDelegate {
  std::uint8_t buffer[sl::kSLAntTxBufferSize] = {};
  std::vector<ns::Data> sent;
  void antInterface_getTxBuffer(sl::SLAntInterface*, std::uint8_t** b) override { *b = buffer; }
  void antInterface_transmitData(sl::SLAntInterface*, const std::uint8_t* b, std::size_t size) override {
    sent.emplace_back(b, b + size);
  }
};

// Records what the channel reports. The latest device is held by shared ownership, so its decoder
// can still be read after the channel has let go of it.
struct ChannelEvents : sl::SLAntChannelDelegate {
  std::vector<std::uint16_t> connectedIds;
  std::vector<std::int32_t> closedTypes;
  int dataCount = 0;
  std::shared_ptr<sl::SLAntDevice> device;
  void antChannel_connectedDevice_withId(sl::SLAntChannel*, std::shared_ptr<sl::SLAntDevice> d,
                                         std::uint16_t id) override {
    device = std::move(d);
    connectedIds.push_back(id);
  }
  void antChannel_closedChannelForType(sl::SLAntChannel*, std::int32_t type) override { closedTypes.push_back(type); }
  void antChannel_hasData(sl::SLAntChannel*, std::int32_t) override { ++dataCount; }
};

class ChannelTest : public ::testing::Test {
 protected:
  ChannelTest() : ant(std::make_shared<sl::SLAntInterface>(&capture)), channel(&events, 1) {
    channel.setAntInterface(ant);
  }
  // Released in the destructor body, while the interface and both delegates the channel may call
  // are still alive.
  ~ChannelTest() override { channel.releaseChannel(); }

  void feed(std::initializer_list<std::uint8_t> bytes) {
    const ns::Data m(bytes);
    channel.processMessage(m.data(), m.size());
  }
  // Feeds a channel response: channel 1, the id of the message being answered, then a result code,
  // where 0 is success. With 1 in place of an id, the code is a channel event instead, such as
  // 0x07 for closed.
  void respond(std::uint8_t answered, std::uint8_t code) { feed({3, 0x40, 1, answered, code}); }
  // A heart-rate broadcast on channel 1. The last two bytes are the beat count and the heart rate,
  // so data(2) decodes to beatCount 2 and computedHeartrate 70. The beat also goes into an earlier
  // byte, so that successive pages differ there too.
  void data(std::uint8_t beat) { feed({9, 0x4E, 1, 4, 0xFF, 0, 0, beat, 0, beat, 70}); }
  // Connects a heart-rate channel and answers the whole configuration chain.
  void openSearch() {
    ASSERT_TRUE(channel.connectSensorType_withNumber(sl::SLSensorTypeHeartrate, 0));
    answerChain();
  }
  // The ids follow the order in which the channel sends its steps: assign, channel id, frequency,
  // search timeout, period, open. Each success triggers the next send, so the assign message must
  // already be out when this is called.
  void answerChain() {
    for (std::uint8_t id : {0x42, 0x51, 0x45, 0x44, 0x43, 0x4B}) respond(id, 0);
  }
  // One second of run loop time, enough for the channel's once-a-second check to run once.
  void tick() { ns::RunLoop::main().runFor(1.0); }
  // Searches everything sent so far, for tests where the message need not be the latest one.
  bool sentMessage(const ns::Data& m) const {
    for (const auto& s : capture.sent) {
      if (s == m) return true;
    }
    return false;
  }

  // Declaration order matters: ant points at capture and channel at events, so the targets are
  // built first and, as destruction runs in reverse, outlive their users.
  kelvo::test::TestHost host;
  Capture capture;
  ChannelEvents events;
  std::shared_ptr<sl::SLAntInterface> ant;
  sl::SLAntChannel channel;
};

TEST_F(ChannelTest, ConfigurationChainSendsEachStepOnTheLastOnesSuccess) {
  openSearch();
  // Device number 0 is the wildcard, so the id step carries 0, 0 and only the device type 120
  // narrows the search. The period 0x86, 0x1F is 8070, low byte first.
  const std::vector<ns::Data> expected = {{3, 0x42, 1, 0, 0}, {5, 0x51, 1, 0, 0, 120, 0}, {2, 0x45, 1, 57},
                                          {2, 0x44, 1, 12},   {3, 0x43, 1, 0x86, 0x1F},   {1, 0x4B, 1}};
  EXPECT_EQ(capture.sent, expected);
  EXPECT_EQ(channel.channelStatus().channelMode, sl::SLAntChannelModeConnected);
  EXPECT_EQ(channel.channelStatus().connectionState, 6);
  EXPECT_TRUE(channel.isSearching());
  // A channel already in use refuses a second connect, even for the same sensor.
  EXPECT_FALSE(channel.connectSensorType_withNumber(sl::SLSensorTypeHeartrate, 0));
}

TEST_F(ChannelTest, AFailedStepIsNotAdvancedButRetriedByTheWatchdog) {
  ASSERT_TRUE(channel.connectSensorType_withNumber(sl::SLSensorTypeHeartrate, 0));
  respond(0x42, 0x15);  // wrong state: ask for the status
  EXPECT_EQ(capture.sent.back(), (ns::Data{2, 0x4D, 1, 0x52}));
  feed({2, 0x52, 1, 1});  // assigned: the chain resumes at the RF frequency
  EXPECT_EQ(capture.sent.back(), (ns::Data{2, 0x45, 1, 57}));
  // Taken after the resumed frequency step, so the first tick can be shown to send nothing and the
  // second to start the retry.
  const std::size_t before = capture.sent.size();
  tick();  // the status reply counted as a message
  EXPECT_EQ(capture.sent.size(), before);
  tick();  // silence while searching: retry from unassigning
  EXPECT_EQ(capture.sent.back(), (ns::Data{1, 0x41, 1}));
}

// A broadcast carries no device number, so the channel has to ask who is talking before it can
// pick a decoder. The page that prompts the question is not reported as data.
TEST_F(ChannelTest, DataBeforeTheDeviceIsKnownAsksForTheChannelId) {
  openSearch();
  data(1);
  EXPECT_EQ(capture.sent.back(), (ns::Data{2, 0x4D, 1, 0x51}));
  EXPECT_EQ(events.dataCount, 0);
  EXPECT_EQ(channel.connectedDevice(), nullptr);
  // Another device type restarts the search.
  feed({5, 0x51, 1, 0x39, 0x30, 121, 1});
  EXPECT_TRUE(events.connectedIds.empty());
  EXPECT_EQ(channel.channelStatus().channelMode, sl::SLAntChannelModeSearch);
  EXPECT_EQ(capture.sent.back(), (ns::Data{1, 0x41, 1}));
  // The restart first unassigns the channel; only this success lets it assign again, after which
  // the whole chain has to be answered once more.
  respond(0x41, 0);  // unassigned: the search starts over
  answerChain();
  data(1);
  feed({5, 0x51, 1, 0x39, 0x30, 120, 1});
  // 0x39, 0x30 is 0x3039, or 12345. The byte after the device type is the transmission type, read
  // back as 1 below.
  ASSERT_EQ(events.connectedIds, (std::vector<std::uint16_t>{12345}));
  EXPECT_TRUE(channel.isConnected());
  EXPECT_EQ(channel.transmissionType(), 1);
  data(2);
  EXPECT_EQ(events.dataCount, 1);
  sl::SLHeartrateData hr{};
  ASSERT_NE(dynamic_cast<sl::SLHeartrateSensor*>(events.device.get()), nullptr);
  dynamic_cast<sl::SLHeartrateSensor*>(events.device.get())->getHeartrateData(&hr);
  EXPECT_EQ(hr.computedHeartrate, 70);
  EXPECT_EQ(hr.beatCount, 2);
}

// Two requests bring two answers. If the second one built a new decoder, the beats counted so far
// would be lost and the device announced twice.
TEST_F(ChannelTest, TheAnswerToARepeatedChannelIdRequestKeepsTheDecoder) {
  openSearch();
  data(1);
  data(2);  // heard again before the first answer: asked twice
  const ns::Data request = {2, 0x4D, 1, 0x51};
  EXPECT_EQ(std::count(capture.sent.begin(), capture.sent.end(), request), 2);
  feed({5, 0x51, 1, 0x39, 0x30, 120, 1});
  ASSERT_EQ(events.connectedIds.size(), 1u);
  const auto decoder = events.device;
  data(3);
  feed({5, 0x51, 1, 0x39, 0x30, 120, 1});
  EXPECT_EQ(events.connectedIds.size(), 1u);
  EXPECT_EQ(channel.connectedDevice(), decoder);
  data(4);
  sl::SLHeartrateData hr{};
  dynamic_cast<sl::SLHeartrateSensor*>(decoder.get())->getHeartrateData(&hr);
  EXPECT_EQ(hr.beatCount, 4);
  // Another device on the channel is still taken up.
  feed({5, 0x51, 1, 0x3A, 0x30, 120, 1});
  EXPECT_EQ(events.connectedIds, (std::vector<std::uint16_t>{12345, 12346}));
}

// Once the chip searches again (the device lost, the channel reopened, or its status says so), whoever
// it hears next names itself before its data is decoded: another device gets a decoder and counters of
// its own and is announced; the same one keeps its decoder, unannounced.
TEST_F(ChannelTest, AfterASearchTheDeviceHeardNamesItselfFirst) {
  struct Step {
    const char* name;
    std::function<void()> searchAgain;
    std::uint16_t heard;
  };
  // Status state 2 means searching, so a status reply alone, without any channel event, must also
  // make the next device name itself.
  auto statusSearching = [&] { feed({2, 0x52, 1, 2}); };
  const Step steps[] = {
      {"back to search, another strap", [&] { respond(1, 0x08); }, 5002},
      {"back to search, the same strap", [&] { respond(1, 0x08); }, 5002},
      {"status searching, a third strap", statusSearching, 6003},
      {"status searching, the same strap", statusSearching, 6003},
      {"closed and reopened, a fourth strap", [&] { respond(1, 0x07); }, 7004},
      {"search timed out and reopened, the same strap", [&] { respond(1, 0x01); }, 7004},
  };
  const ns::Data idRequest = {2, 0x4D, 1, 0x51};
  // Reads the accumulated count rather than the raw one, because it shows whether a decoder
  // carried on or started afresh.
  auto beats = [](const std::shared_ptr<sl::SLAntDevice>& device) {
    sl::SLHeartrateData hr{};
    dynamic_cast<sl::SLHeartrateSensor*>(device.get())->getHeartrateData(&hr);
    return hr.accumBeatCount;
  };
  openSearch();
  data(1);
  feed({5, 0x51, 1, 0xA1, 0x0F, 120, 1});  // 4001
  data(2);
  std::uint8_t beat = 2;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Holding the old decoder keeps it alive after a replacement, so its count can be checked for
    // stray beats from another strap.
    const auto before = channel.connectedDevice();
    ASSERT_NE(before, nullptr);
    const std::uint32_t beatsBefore = beats(before);
    const std::size_t announced = events.connectedIds.size();
    const int decoded = events.dataCount;
    // Has to be worked out before the id reply below, which changes the connected number.
    const bool another = step.heard != channel.connectedDeviceNumber();
    step.searchAgain();
    // Drops whatever the return to searching made the channel send, so that only its reaction to
    // the next page is left to compare.
    capture.sent.clear();
    // Each step adds 40 here and 1 further down, so six steps take the beat from 2 to 248, which
    // still fits the byte without wrapping.
    data(beat += 40);
    EXPECT_EQ(capture.sent, std::vector<ns::Data>{idRequest});
    EXPECT_EQ(events.dataCount, decoded);
    EXPECT_EQ(beats(before), beatsBefore);
    // The cast keeps the low byte and the shift gives the high one: 5002 is 0x138A, sent as 0x8A,
    // 0x13.
    feed({5, 0x51, 1, static_cast<std::uint8_t>(step.heard), static_cast<std::uint8_t>(step.heard >> 8), 120, 1});
    EXPECT_EQ(channel.connectedDeviceNumber(), step.heard);
    if (another) {
      ASSERT_EQ(events.connectedIds.size(), announced + 1);
      EXPECT_EQ(events.connectedIds.back(), step.heard);
      EXPECT_NE(channel.connectedDevice(), before);
    } else {
      EXPECT_EQ(events.connectedIds.size(), announced);
      EXPECT_EQ(channel.connectedDevice(), before);
    }
    data(++beat);
    EXPECT_EQ(events.dataCount, decoded + 1);
    // The same strap's decoder jumps from its last decoded beat to the new one, for instance 43 to
    // 84, hence 41. The page in between was never decoded, and another strap must leave the old
    // count alone.
    EXPECT_EQ(beats(before), another ? beatsBefore : beatsBefore + 41);
    if (another) {
      EXPECT_EQ(beats(channel.connectedDevice()), beat);  // its own count, from its first page
    }
  }
}

// A channel closed while still searching ignores a sensor heard meanwhile and goes on to idle: taken up,
// the sensor put the channel back in use, and the chip's closed event reopened it.
TEST_F(ChannelTest, ASensorHeardWhileASearchingChannelClosesIsIgnored) {
  openSearch();
  ASSERT_TRUE(channel.closeChannel());
  capture.sent.clear();
  data(1);
  EXPECT_TRUE(capture.sent.empty());
  EXPECT_TRUE(channel.isDisconnecting());
  // The success only acknowledges the close request. The channel waits for the closed event that
  // follows before it unassigns.
  respond(0x4C, 0);
  respond(1, 0x07);  // channel closed: unassign
  EXPECT_EQ(capture.sent, std::vector<ns::Data>{ns::Data({1, 0x41, 1})});
  respond(0x41, 0);
  EXPECT_TRUE(channel.isAvailable());
  EXPECT_EQ(events.closedTypes, (std::vector<std::int32_t>{sl::SLSensorTypeHeartrate}));
  EXPECT_TRUE(events.connectedIds.empty());
}

// The first tick still sees the last message and so is not silent. Thirty silent ticks then pass
// without a request, and the next one sends it.
TEST_F(ChannelTest, StatusIsRequestedAtThe31stSilentSecondNotThe30th) {
  openSearch();
  data(1);
  feed({5, 0x51, 1, 0x39, 0x30, 120, 1});
  data(2);
  const ns::Data statusRequest = {2, 0x4D, 1, 0x52};
  tick();  // the second with the last message
  for (int i = 0; i < 30; ++i) tick();
  EXPECT_FALSE(sentMessage(statusRequest));
  tick();
  EXPECT_TRUE(sentMessage(statusRequest));
}

TEST_F(ChannelTest, SignalEfficiencyIsTheShareOfTheLast32Slots) {
  openSearch();                            // 6 responses
  data(1);                                 // 7
  feed({5, 0x51, 1, 0x39, 0x30, 120, 1});  // 8
  // Any message fills a slot, configuration responses included: 8 of 32 is 0.25.
  EXPECT_FLOAT_EQ(channel.signalEfficiency(), 0.25f);
  tick();
  // A silent second shifts in four empty slots. After six, the eight set bits have moved up by 24
  // and fill the top byte, still 8 of 32; the next second pushes four of them out, leaving 4 of
  // 32.
  for (int i = 0; i < 6; ++i) tick();  // 24 missed slots
  EXPECT_EQ(channel.signalMeter(), 0xFF000000u);
  EXPECT_FLOAT_EQ(channel.signalEfficiency(), 0.25f);
  tick();
  EXPECT_FLOAT_EQ(channel.signalEfficiency(), 0.125f);
}

TEST_F(ChannelTest, ClosingWalksBackToIdle) {
  openSearch();
  data(1);
  feed({5, 0x51, 1, 0x39, 0x30, 120, 1});
  ASSERT_TRUE(channel.closeChannel());
  EXPECT_FALSE(channel.closeChannel());  // already closing
  EXPECT_EQ(capture.sent.back(), (ns::Data{1, 0x4C, 1}));
  // The device is dropped as soon as closing starts, not when the chip confirms it.
  EXPECT_EQ(channel.connectedDevice(), nullptr);
  data(2);  // data while closing is ignored
  EXPECT_EQ(events.dataCount, 0);
  // Late answers to channel ID requests still in flight: this device, and the
  // closed chip channel's empty ID.
  feed({5, 0x51, 1, 0x39, 0x30, 120, 1});
  feed({5, 0x51, 1, 0, 0, 120, 0});
  EXPECT_TRUE(channel.isDisconnecting());
  EXPECT_EQ(capture.sent.back(), (ns::Data{1, 0x4C, 1}));
  respond(0x4C, 0);
  respond(1, 0x07);  // channel closed: unassign
  EXPECT_EQ(capture.sent.back(), (ns::Data{1, 0x41, 1}));
  respond(0x41, 0);
  EXPECT_TRUE(channel.isAvailable());
  EXPECT_EQ(events.closedTypes, (std::vector<std::int32_t>{sl::SLSensorTypeHeartrate}));
  // The single connection from before the close: none of the late id answers was announced as a
  // new one.
  EXPECT_EQ(events.connectedIds.size(), 1u);
  EXPECT_EQ(channel.connectedDeviceNumber(), 0);
  feed({5, 0x51, 1, 0x39, 0x30, 120, 1});  // and one after the channel is idle
  EXPECT_TRUE(channel.isAvailable());
  EXPECT_EQ(channel.connectedDevice(), nullptr);
}

TEST_F(ChannelTest, MessagesKeptAreBoundedByTheirRealLength) {
  openSearch();
  feed({1, 0x52, 1});  // status without its state byte: reads as 0, never past the message
  sl::SLAntMessage m;
  EXPECT_TRUE(channel.getLastAntMessage(&m));
  EXPECT_EQ(m.at(3), 0);
  // Reading takes the message, so a second read finds nothing until another arrives.
  EXPECT_FALSE(channel.getLastAntMessage(&m));
  std::vector<std::uint8_t> longOne(40, 0x4E);
  // 38 + 2 matches the 40 bytes given, so the length is honest and only the size of the kept copy
  // limits it: index 14 is the last byte retained, and 15 reads as 0.
  longOne[0] = 38;
  longOne[2] = 1;
  channel.processMessage(longOne.data(), longOne.size());
  channel.getLastAntMessage(&m);
  EXPECT_EQ(m.at(14), 0x4E);
  EXPECT_EQ(m.at(15), 0);
}

// ---------------------------------------------------------------------------------------------

TEST(AntControllerTest, RoutesByChannelAndDropsOthers) {
  kelvo::test::TestHost host;
  sl::SLAntController controller;
  // The third byte is the channel number. The controller has channels 0 to 3, so 5 matches none
  // and must not land in any of them.
  const ns::Data forChannel5 = {3, 0x40, 5, 1, 2};
  const ns::Data forChannel2 = {3, 0x40, 2, 1, 2};
  controller.processMessage(forChannel5.data(), forChannel5.size());
  sl::SLAntMessage m;
  for (std::uint8_t c = 0; c < 4; ++c) EXPECT_FALSE(controller.getLastAntMessage_fromChannelNumber(&m, c));
  controller.processMessage(forChannel2.data(), forChannel2.size());
  EXPECT_TRUE(controller.getLastAntMessage_fromChannelNumber(&m, 2));
  // A length byte that disagrees with the message is dropped.
  const ns::Data lying = {9, 0x4E, 2, 1, 2};
  controller.processMessage(lying.data(), lying.size());
  EXPECT_FALSE(controller.getLastAntMessage_fromChannelNumber(&m, 2));
}

TEST(AntControllerTest, ConnectResults) {
  kelvo::test::TestHost host;
  sl::SLAntController controller;
  EXPECT_EQ(controller.connectSensorType_withNumber(sl::SLSensorTypeLocation, 0), sl::SLConnectResultChannelStateError);
  EXPECT_EQ(controller.connectSensorType_withNumber(sl::SLSensorTypeHeartrate, 0), sl::SLConnectResultSuccess);
  EXPECT_EQ(controller.connectSensorType_withNumber(sl::SLSensorTypeHeartrate, 0), sl::SLConnectResultAlreadyConnected);
  EXPECT_EQ(controller.getDeviceState(sl::SLSensorTypeHeartrate), sl::SLSensorConnectionStateSearching);
  // With heart rate already on one channel, these three take the rest, which is what makes the
  // following connect and the AntFS request fail.
  for (auto type : {sl::SLSensorTypeBikePower, sl::SLSensorTypeBikeSpeed, sl::SLSensorTypeFootpod}) {
    EXPECT_EQ(controller.connectSensorType_withNumber(type, 0), sl::SLConnectResultSuccess);
  }
  EXPECT_EQ(controller.availableChannelCount(), 0);
  EXPECT_EQ(controller.connectSensorType_withNumber(sl::SLSensorTypeWeightScale, 0),
            sl::SLConnectResultNoChannelAvailable);
  EXPECT_EQ(controller.getAntFSChannel(), nullptr);
  EXPECT_EQ(controller.channelNumberForSensorType(sl::SLSensorTypeFootpod), 3);
  // A type without a channel gives 4, one past the last valid number, so callers must check before
  // using the result as an index.
  EXPECT_EQ(controller.channelNumberForSensorType(sl::SLSensorTypeWeightScale), 4);
  EXPECT_FLOAT_EQ(controller.signalEfficiencyForSensorType_withNumber(sl::SLSensorTypeWeightScale, 0), -1.0f);
  EXPECT_EQ(controller.disconnectSensorType_withNumber(sl::SLSensorTypeWeightScale, 0), sl::SLConnectResultNotFound);
  EXPECT_EQ(controller.disconnectSensorType_withNumber(sl::SLSensorTypeFootpod, 0), sl::SLConnectResultSuccess);
  EXPECT_EQ(controller.getDeviceState(sl::SLSensorTypeFootpod), sl::SLSensorConnectionStateDisconnecting);
  // Reset frees all four channels at once, including the one still waiting to disconnect. The
  // AntFS channel then takes number 0 and counts as used.
  controller.reset();
  EXPECT_EQ(controller.availableChannelCount(), 4);
  auto fs = controller.getAntFSChannel();
  ASSERT_NE(fs, nullptr);
  EXPECT_EQ(fs->channelNumber(), 0);
  EXPECT_EQ(controller.availableChannelCount(), 3);
}

TEST(AntControllerTest, AntFSChannelDropsMessagesThatDoNotFitItsBuffer) {
  kelvo::test::TestHost host;
  sl::SLAntFSChannel fs(nullptr, 0);
  // 129 bytes agree with the length byte of 127, so the message can be dropped only for its size,
  // not for a mismatch.
  std::vector<std::uint8_t> big(129, 0);
  big[0] = 127;  // length + 2 + sync + checksum would pass 128 bytes
  fs.processMessage(big.data(), big.size());
  const ns::Data lying = {9, 0x4E, 0, 1};
  fs.processMessage(lying.data(), lying.size());
  const ns::Data fine = {1, 0x4B, 0};
  fs.processMessage(fine.data(), fine.size());
  EXPECT_FALSE(fs.isAvailable());
}

TEST(AntControllerTest, TypeTables) {
  struct Row {
    std::int32_t type;
    int deviceType;
    int period;
  };
  // Each row is checked in both directions: sensor type to device type and period, and device type
  // back to sensor type. The decoder made for a type must report that same type, so a new sensor
  // needs all of these mappings to agree.
  for (const Row& r : {Row{0x001, 11, 8182}, Row{0x002, 123, 8118}, Row{0x004, 122, 8102}, Row{0x008, 121, 8086},
                       Row{0x010, 124, 8134}, Row{0x020, 120, 8070}, Row{0x040, 119, 8192}, Row{0x200, 21, 8192}}) {
    sl::SLAntChannelConfig config{};
    ASSERT_TRUE(sl::SLAntChannel::configureChannel_forSensorType(&config, r.type));
    EXPECT_EQ(config.connectToDeviceType, r.deviceType);
    EXPECT_EQ(config.channelPeriod, r.period);
    EXPECT_EQ(config.searchTimeout, 12);
    EXPECT_EQ(sl::SLAntDevice::sensorTypeFromDeviceType(static_cast<std::uint8_t>(r.deviceType)), r.type);
    auto decoder = sl::SLAntDevice::decoderForSensorType(r.type);
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->sensorType(), r.type);
  }
  EXPECT_FALSE(sl::SLAntChannel::configureChannel_forSensorType(nullptr, sl::SLSensorTypeAntFS));
  EXPECT_EQ(sl::SLAntDevice::deviceTypeFromSensorType(sl::SLSensorTypeLocation), 0);
}

}  // namespace KELVO_FILE_NS

namespace KELVO_FILE_NS {

// Messages arrive by value and are stored as copies, so they stay readable after processMessage
// returns.
struct Receiver : sl::SLAntReceiverDelegate {
  std::vector<sl::SLAntMessage> got;
  void antMessageReceived(sl::SLAntMessage message) override { got.push_back(message); }
};

TEST(AntControllerTest, AdvancedModeHandsEveryMessageToTheReceiver) {
  kelvo::test::TestHost host;
  sl::SLAntController controller;
  Receiver receiver;
  controller.initializeAdvancedMode(&receiver);
  // The third byte here is 0x20, not one of the channel numbers 0 to 3, yet the receiver still
  // gets the message. The controller also keeps it as its own last message, readable once, while
  // channel 0 receives nothing.
  const ns::Data startup = {1, 0x6F, 0x20};
  controller.processMessage(startup.data(), startup.size());
  ASSERT_EQ(receiver.got.size(), 1u);
  EXPECT_EQ(receiver.got[0].messageId, 0x6F);
  EXPECT_EQ(receiver.got[0].at(3), 0);
  sl::SLAntMessage last;
  EXPECT_TRUE(controller.getLastAntMessage(&last));
  EXPECT_EQ(last.at(2), 0x20);
  EXPECT_FALSE(controller.getLastAntMessage(&last));
  sl::SLAntMessage channel0;
  EXPECT_FALSE(controller.getLastAntMessage_fromChannelNumber(&channel0, 0));
}

}  // namespace KELVO_FILE_NS
