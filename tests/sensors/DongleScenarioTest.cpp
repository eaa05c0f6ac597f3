// The whole library over a FakeDongle: the accessory session on a socketpair,
// the stream and receive threads, the ANT chip model and sensor models. Timers
// (watchdog, reset, calibration resend) run on the fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "decoders/SLBikePowerSensor.h"
#include "decoders/SLBikeSpeedSensor.h"
#include "decoders/SLHeartrateSensor.h"
#include "ns/NotificationCenter.h"
#include "sensors/SensorRig.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

using sl::SLSensorTypeBikePower;
using sl::SLSensorTypeBikeSpeedCadence;
using sl::SLSensorTypeHeartrate;

// Compares whole messages byte for byte, so a message that shares only its first bytes with the
// wanted one does not count.
bool contains(const std::vector<ns::Data>& list, const ns::Data& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Returns the first device of that type, so after several straps it still gives the oldest; the
// strap test reads connected.back() instead. The result is null when no such type has connected or
// when the device is of another class, hence the asserts before use. The pointer owns nothing.
template <class Decoder>
Decoder* decoderOf(RecordingDelegate& d, std::int32_t type) {
  for (auto& [t, device] : d.connected) {
    if (t == type) return dynamic_cast<Decoder*>(device.get());
  }
  return nullptr;
}

TEST(DongleScenarioTest, VersionIsReportedOnceFromEitherAnswer) {
  struct Case {
    const char* name;
    FakeDongle::VersionReply reply;
    bool repeat;
    int revision;
    std::size_t acks;
  };
  // Each firmware frame is acknowledged, a repeated one twice, while the device information answer
  // gets no acknowledgement. The version is still announced once in each case. The short frame
  // leaves the revision at 255.
  const Case cases[] = {
      {"device information", FakeDongle::VersionReply::DeviceInfo, false, 3, 0},
      {"firmware frame", FakeDongle::VersionReply::FirmwareFrame, false, 3, 1},
      {"short firmware frame", FakeDongle::VersionReply::ShortFirmwareFrame, false, 255, 1},
      {"repeated firmware frame", FakeDongle::VersionReply::FirmwareFrame, true, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rig starts with its link closed, because the reply kind and the faults must be in place
    // before openLink starts the version exchange.
    SensorRig rig(false);
    rig.dongle.setVersionReply(c.reply);
    FakeDongle::Faults faults;
    faults.repeatFirmwareFrame = c.repeat;
    rig.dongle.setFaults(faults);
    rig.openLink();
    ASSERT_TRUE(rig.waitForVersion());
    const ns::Data ack = {0xEE, 0x01, 0x02, 0x01, 0x00};
    auto acks = [&rig, &ack] {
      auto frames = rig.dongle.hostFrames();
      return static_cast<std::size_t>(std::count(frames.begin(), frames.end(), ack));
    };
    // Waiting for "at least" and then comparing exactly catches both a missing acknowledgement and
    // one too many. With an expected count of 0 this wait ends at once, so the pause on the next
    // line is what gives an unwanted frame time to show up.
    EXPECT_EQ(waitFor([&] { return acks() >= c.acks; }, 5.0), true);
    ns::RunLoop::main().runUntil([] { return false; }, 0.05);
    EXPECT_EQ(acks(), c.acks);
    // An ASSERT, because the lines below index the first entry.
    ASSERT_EQ(rig.delegate.versions.size(), 1u);
    EXPECT_EQ(rig.delegate.versions[0].major, 1);
    EXPECT_EQ(rig.delegate.versions[0].minor, 2);
    EXPECT_EQ(rig.delegate.versions[0].revision, c.revision);
    EXPECT_EQ(rig.dongle.hostFrames().front(), (ns::Data{0xEE, 0x01, 0x01, 0xE0}));
  }
}

TEST(DongleScenarioTest, TheChipSeesTheConfigurationChainInOrder) {
  SensorRig rig;
  ASSERT_TRUE(rig.waitForVersion());
  EXPECT_EQ(rig.ant->connectSensorType_withNumber(SLSensorTypeHeartrate, 0), sl::SLConnectResultSuccess);
  // The chain advances on the chip's answers, so both sides are awaited: the chip's own state and
  // the host's view of the channel. Comparing the sent messages earlier could see only part of the
  // chain.
  ASSERT_TRUE(waitFor([&] {
    return rig.dongle.chipChannel(0).state == 2 && rig.ant->channel(0)->isSearching() &&
           rig.ant->channel(0)->channelStatus().connectionState == 6;
  }));
  // The first byte counts the bytes after the message ID: {3, 0x43, 0, 0x86, 0x1F} carries the
  // channel and a two-byte period, low byte first, so 0x1F86 is the 8070 checked below. The device
  // number is sent as 0, which in ANT matches any device. Opening the channel (0x4B) comes last,
  // once the rest is set.
  const std::vector<ns::Data> expected = {{3, 0x42, 0, 0, 0}, {5, 0x51, 0, 0, 0, 120, 0}, {2, 0x45, 0, 57},
                                          {2, 0x44, 0, 12},   {3, 0x43, 0, 0x86, 0x1F},   {1, 0x4B, 0}};
  EXPECT_EQ(rig.antSent(), expected);
  const auto chip = rig.dongle.chipChannel(0);
  EXPECT_EQ(chip.period, 8070);
  EXPECT_EQ(chip.rfFrequency, 57);
  EXPECT_EQ(chip.deviceType, 120);
  // No strap is on the air in this test: a channel that is still searching already counts as taken
  // for its type.
  EXPECT_EQ(rig.ant->connectSensorType_withNumber(SLSensorTypeHeartrate, 0), sl::SLConnectResultAlreadyConnected);
}

TEST(DongleScenarioTest, ThreeSensorsAreFoundPairedAndDecoded) {
  SensorRig rig;
  rig.dongle.addSensor(std::make_unique<HeartRateModel>(1001, 150));
  rig.dongle.addSensor(std::make_unique<SpeedCadenceModel>(2002, 240, 90));
  SensorModel* power = rig.dongle.addSensor(std::make_unique<PowerModel>(3003, 250, 85));
  power->sendsBursts = true;  // its pages arrive as burst frames
  ASSERT_TRUE(rig.waitForVersion());
  for (auto type : {SLSensorTypeHeartrate, SLSensorTypeBikeSpeedCadence, SLSensorTypeBikePower}) {
    EXPECT_EQ(rig.ant->connectSensorType_withNumber(type, 0), sl::SLConnectResultSuccess);
  }
  ASSERT_TRUE(rig.tickUntil([&] { return rig.delegate.connected.size() == 3; }));
  // The sensor types are bit flags, so the connected set is their OR.
  EXPECT_EQ(rig.ant->connectedSensors(),
            static_cast<std::uint32_t>(SLSensorTypeHeartrate | SLSensorTypeBikeSpeedCadence | SLSensorTypeBikePower));
  // Each connect asked for number 0, so these numbers can only have been learned from the sensors
  // found.
  EXPECT_EQ(rig.ant->deviceNumberForType(SLSensorTypeHeartrate), 1001);
  EXPECT_EQ(rig.ant->deviceNumberForType(SLSensorTypeBikeSpeedCadence), 2002);
  EXPECT_EQ(rig.ant->deviceNumberForType(SLSensorTypeBikePower), 3003);
  // The channel ID was asked for before anything was decoded.
  EXPECT_TRUE(contains(rig.antSent(), {2, 0x4D, 0, 0x51}));

  auto* hr = decoderOf<sl::SLHeartrateSensor>(rig.delegate, SLSensorTypeHeartrate);
  auto* sc = decoderOf<sl::SLBikeSpeedCadenceSensor>(rig.delegate, SLSensorTypeBikeSpeedCadence);
  auto* pw = decoderOf<sl::SLBikePowerSensor>(rig.delegate, SLSensorTypeBikePower);
  ASSERT_TRUE(hr && sc && pw);
  sl::SLHeartrateData h{};
  sl::SLSpeedCadenceData s{};
  sl::SLBikePowerData p{};
  // The three decoders fill at their own pace, so one condition waits for all of them. At 240 rpm
  // the wheel turns 4 times a second, so more than 8 revolutions means over two seconds of riding
  // before the speeds are checked.
  ASSERT_TRUE(rig.tickUntil([&] {
    hr->getHeartrateData(&h);
    sc->getSpeedCadenceData(&s);
    pw->getPowerData(&p);
    return h.computedHeartrate == 150 && s.accumWheelRevolutions > 8 && p.powerOnly.averageStandardPower == 250;
  }));
  EXPECT_NEAR(s.instantWheelRPM, 240, 10);
  EXPECT_NEAR(s.instantCrankRPM, 90, 6);
  EXPECT_EQ(p.cadence, 85);
  EXPECT_EQ(rig.ant->sensorsWithData(), rig.ant->connectedSensors());
}

TEST(DongleScenarioTest, ALostChannelRecoversThroughTheWatchdog) {
  SensorRig rig;
  rig.dongle.addSensor(std::make_unique<HeartRateModel>(1001, 120));
  ASSERT_TRUE(rig.waitForVersion());
  rig.ant->connectSensorType_withNumber(SLSensorTypeHeartrate, 0);
  ASSERT_TRUE(rig.tickUntil([&] { return rig.delegate.connected.size() == 1; }));
  rig.tickUntil([&] { return rig.ant->sensorsWithData() != 0; });

  rig.dongle.resetChip();  // the chip forgets the channel and goes quiet
  // Clearing the record makes the searches below see only what is sent after the loss, not
  // messages from the first connection.
  rig.dongle.clearRecords();
  const ns::Data statusRequest = {2, 0x4D, 0, 0x52};
  // Pins the watchdog between two bounds: after 31 seconds of fake time no status request may have
  // gone out, and the 32nd second must bring it. The short run after the loop lets a request
  // already on its way reach the dongle's record, so that its absence means something.
  for (int i = 0; i < 31; ++i) ns::RunLoop::main().runFor(1.0);
  ns::RunLoop::main().runUntil([] { return false; }, 0.05);
  EXPECT_FALSE(contains(rig.antSent(), statusRequest));
  ns::RunLoop::main().runFor(1.0);
  ASSERT_TRUE(waitFor([&] { return contains(rig.antSent(), statusRequest); }));
  // The chip says unassigned: the channel configures itself again and hears the strap.
  ASSERT_TRUE(waitFor([&] { return rig.dongle.chipChannel(0).state == 2; }));
  auto* hr = decoderOf<sl::SLHeartrateSensor>(rig.delegate, SLSensorTypeHeartrate);
  sl::SLHeartrateData before{};
  hr->getHeartrateData(&before);
  sl::SLHeartrateData after{};
  // The decoder is the one from the first connection, so a change shows that the recovered channel
  // still feeds it. Testing for "different" rather than "greater" also accepts a count that starts
  // over.
  ASSERT_TRUE(rig.tickUntil([&] {
    hr->getHeartrateData(&after);
    return after.beatCount != before.beatCount;
  }));
  EXPECT_TRUE(rig.ant->channel(0)->isConnected());
}

// A strap falls silent and another comes on the air: once the chip searches again, the strap it finds
// names itself first, and another strap is a new device with its own decoder and beat count, the one
// before keeping what it had. A strap that comes back after a drop-out is still the same device.
TEST(DongleScenarioTest, AnotherStrapAfterADropOutIsANewDevice) {
  SensorRig rig;
  ASSERT_TRUE(rig.waitForVersion());
  struct Strap {
    std::uint16_t number;
    int bpm;
  };
  const Strap straps[] = {{4001, 150}, {5002, 90}, {6003, 60}};
  // The only connect call in this test: the later straps must be picked up by the same channel
  // without another request.
  ASSERT_EQ(rig.ant->connectSensorType_withNumber(SLSensorTypeHeartrate, 0), sl::SLConnectResultSuccess);
  // Returns a copy, so a reading taken earlier stays as it was while the decoder goes on. The cast
  // to a reference throws if the device is not a heart rate sensor, rather than giving null.
  auto read = [](const std::shared_ptr<sl::SLAntDevice>& device) {
    sl::SLHeartrateData hr{};
    dynamic_cast<sl::SLHeartrateSensor&>(*device).getHeartrateData(&hr);
    return hr;
  };
  SensorModel* onAir = nullptr;
  for (std::size_t i = 0; i < std::size(straps); ++i) {
    const Strap& strap = straps[i];
    SCOPED_TRACE(strap.number);
    std::shared_ptr<sl::SLAntDevice> before;
    sl::SLHeartrateData then{};
    // Skipped on the first pass, when no strap is on the air; before then stays null and the
    // comparison at the end of the pass is skipped too. The shared pointer keeps the old decoder
    // readable, and its reading is taken before the strap goes silent.
    if (onAir) {
      before = rig.delegate.connected.back().second;
      then = read(before);
      onAir->silent = true;
    }
    onAir = rig.dongle.addSensor(std::make_unique<HeartRateModel>(strap.number, strap.bpm));
    // A few beats of the new strap heard.
    ASSERT_TRUE(rig.tickUntil([&] {
      // The size is tested first, so back() is not reached while the list is still empty. It also
      // keeps the previous strap's count from satisfying the condition: on the second pass two
      // devices must be listed.
      return rig.delegate.connected.size() == i + 1 && read(rig.delegate.connected.back().second).beatCount >= 8;
    }));
    const auto device = rig.delegate.connected.back().second;
    EXPECT_EQ(rig.ant->deviceNumberForType(SLSensorTypeHeartrate), strap.number);
    const sl::SLHeartrateData now = read(device);
    EXPECT_EQ(now.computedHeartrate, strap.bpm);
    // The page's count is the strap's own, from its first beat: the decoder counted each beat once.
    EXPECT_EQ(now.accumBeatCount, now.beatCount);
    if (before) {
      // A different object, not the old decoder renumbered. The equal readings below show that
      // none of the new strap's beats were credited to the one before.
      EXPECT_NE(device, before);
      const sl::SLHeartrateData after = read(before);
      EXPECT_EQ(after.accumBeatCount, then.accumBeatCount);
      EXPECT_EQ(after.computedHeartrate, then.computedHeartrate);
    }
  }
  // The last strap drops out long enough for the chip to search again, and comes back.
  const auto device = rig.delegate.connected.back().second;
  const std::uint32_t beats = read(device).accumBeatCount;
  onAir->silent = true;
  for (int i = 0; i < 12; ++i) rig.dongle.tick();
  onAir->silent = false;
  ASSERT_TRUE(rig.tickUntil([&] { return read(device).accumBeatCount >= beats + 5; }));
  // The strap came back under the same number, so no fourth device was announced, and its
  // decoder's total is still in step with the strap's own count.
  EXPECT_EQ(rig.delegate.connected.size(), std::size(straps));
  EXPECT_EQ(rig.ant->deviceNumberForType(SLSensorTypeHeartrate), straps[2].number);
  EXPECT_EQ(read(device).accumBeatCount, read(device).beatCount);
}

TEST(DongleScenarioTest, ClosingReturnsTheChannelToIdle) {
  SensorRig rig;
  rig.dongle.addSensor(std::make_unique<HeartRateModel>(1001, 120));
  ASSERT_TRUE(rig.waitForVersion());
  rig.ant->connectSensorType_withNumber(SLSensorTypeHeartrate, 0);
  ASSERT_TRUE(rig.tickUntil([&] { return rig.delegate.connected.size() == 1; }));
  // Disconnecting names the number that was found, 1001, although the connect asked for 0.
  EXPECT_EQ(rig.ant->disconnectSensorType_withNumber(SLSensorTypeHeartrate, 1001), sl::SLConnectResultSuccess);
  // The call above returns before the closing is known to be finished, so the channel is awaited;
  // the checks below describe the state after that.
  ASSERT_TRUE(waitFor([&] { return rig.ant->channel(0)->isAvailable(); }));
  EXPECT_EQ(rig.ant->connectedSensors(), 0u);
  EXPECT_EQ(rig.delegate.disconnectedTypes, (std::vector<std::int32_t>{SLSensorTypeHeartrate}));
  EXPECT_EQ(rig.dongle.chipChannel(0).state, 0);
  EXPECT_EQ(rig.ant->availableChannelCount(), 4);
}

TEST(DongleScenarioTest, CalibrationRequestThroughTheDongle) {
  SensorRig rig;
  rig.dongle.addSensor(std::make_unique<PowerModel>(3003, 200, 90));
  ASSERT_TRUE(rig.waitForVersion());
  rig.ant->connectSensorType_withNumber(SLSensorTypeBikePower, 0);
  ASSERT_TRUE(rig.tickUntil([&] { return rig.delegate.connected.size() == 1; }));
  auto* pw = decoderOf<sl::SLBikePowerSensor>(rig.delegate, SLSensorTypeBikePower);
  int announced = 0;
  // The address of the counter serves as the observer's key and the handler captures the counter
  // by reference, so the observer has to be removed, by the same address, before the counter goes
  // out of scope.
  ns::NotificationCenter::defaultCenter().addObserver(&announced, sl::kSLBikePowerCalibrationNotification,
                                                      [&announced](const ns::Notification&) { ++announced; });

  // Set before the request is sent, so that the first attempt already meets the failure.
  rig.dongle.setAckResult(6);  // the first try fails on the air
  const std::uint8_t request[7] = {0xAA, 0, 0, 0, 0, 0, 0};
  pw->setCalibration(request);
  // The decoder puts 0x01 in front of the seven request bytes; with the channel byte that makes
  // the 9 counted at the start. A resend must be identical to be counted below.
  const ns::Data sent = {9, 0x4F, 0, 0x01, 0xAA, 0, 0, 0, 0, 0, 0};
  auto count = [&] {
    auto all = rig.antSent();
    return std::count(all.begin(), all.end(), sent);
  };
  ASSERT_TRUE(waitFor([&] { return count() >= 2; }));  // event 6 resent it
  // From here an attempt can succeed, and only then may the decoder stop waiting for its
  // acknowledgement. The announcement is a separate step that follows the sensor's own answer.
  rig.dongle.setAckResult(5);
  ASSERT_TRUE(waitFor([&] { return !pw->isWaitingForCalibrationAck(); }));
  ASSERT_TRUE(rig.tickUntil([&] { return announced == 1; }));
  sl::SLBikePowerData p{};
  pw->getPowerData(&p);
  // The request carried 0xAA, so 0xAC must come from the sensor's reply and not from an echo of
  // what was sent.
  EXPECT_EQ(p.calibrationId, 0xAC);
  ns::NotificationCenter::defaultCenter().removeObserver(&announced);
}

TEST(DongleScenarioTest, NoisyLinkStillDelivers) {
  SensorRig rig(false);
  FakeDongle::Faults faults;
  faults.junkBeforeSync = true;
  faults.overlongLength = true;
  // The faults are set before the link opens, so the version exchange has to get through the noise
  // as well, not only the sensor traffic.
  rig.dongle.setFaults(faults);
  rig.dongle.addSensor(std::make_unique<HeartRateModel>(1001, 100));
  rig.openLink();
  ASSERT_TRUE(rig.waitForVersion());
  rig.ant->connectSensorType_withNumber(SLSensorTypeHeartrate, 0);
  ASSERT_TRUE(rig.tickUntil([&] { return rig.delegate.connected.size() == 1; }));
}

TEST(DongleScenarioTest, AntMessagesThatDisagreeWithTheirFrameAreDropped) {
  SensorRig rig;
  ASSERT_TRUE(rig.waitForVersion());
  // The fault begins only after the version has arrived, so the session is known to work and what
  // stops below is the ANT traffic.
  FakeDongle::Faults faults;
  faults.badAntLength = true;
  rig.dongle.setFaults(faults);
  rig.ant->connectSensorType_withNumber(SLSensorTypeHeartrate, 0);
  // The chip did act on the assign message, so the way out works and only its answer is lost. The
  // pause that follows gives a wrongly sent second message time to appear before exactly one is
  // expected.
  ASSERT_TRUE(waitFor([&] { return rig.dongle.chipChannel(0).state == 1; }));
  ns::RunLoop::main().runUntil([] { return false; }, 0.1);
  // The assign response never arrived: the chain waits at its first step.
  EXPECT_EQ(rig.ant->channel(0)->channelStatus().connectionState, 0);
  EXPECT_EQ(rig.antSent().size(), 1u);
}

TEST(DongleScenarioTest, DetachInTheMiddleOfAFrame) {
  SensorRig rig;
  ASSERT_TRUE(rig.waitForVersion());
  FakeDongle::Faults faults;
  faults.cutFrameOnDetach = true;
  rig.dongle.setFaults(faults);
  rig.dongle.detach();
  // The unfinished frame must not hold back the news of the detach, which is reported once.
  ASSERT_TRUE(waitFor([&] { return rig.delegate.disconnects == 1; }));
  EXPECT_FALSE(rig.hardware->isDeviceConnected());
  EXPECT_FALSE(rig.hardware->hasSession());
  // Sending with no session queues nothing and does not fail.
  rig.hardware->Anlink_RequestDeviceInfo();
  EXPECT_FALSE(rig.hardware->Anlink_ResetANT());
}

TEST(DongleScenarioTest, ResetRestartsTheReceivePath) {
  SensorRig rig;
  ASSERT_TRUE(rig.waitForVersion());
  EXPECT_TRUE(rig.hardware->reset());
  // The reset frame has reached the dongle, yet the delegate has heard nothing: its notice waits
  // for a timer on the fake clock, and the 0.3 seconds run below let it fire.
  ASSERT_TRUE(waitFor([&] { return contains(rig.dongle.hostFrames(), {0xEE, 0x01, 0x01, 0x10}); }));
  EXPECT_EQ(rig.delegate.resets, 0);
  ns::RunLoop::main().runFor(0.3);
  EXPECT_EQ(rig.delegate.resets, 1);
  // Receiving works again: a connect gets through its chain.
  rig.ant->reset();
  rig.ant->connectSensorType_withNumber(SLSensorTypeHeartrate, 0);
  ASSERT_TRUE(waitFor([&] { return rig.ant->channel(0)->channelStatus().connectionState == 6; }));
}

TEST(DongleScenarioTest, DongleArrivingLaterIsPickedUp) {
  TestHost host;
  ea::AccessoryManager::resetForTesting();
  RecordingDelegate delegate;
  // Built by hand instead of through a SensorRig, so that the controller exists before any dongle
  // does. It is given a plain pointer to the delegate, which is declared first and so outlives it.
  auto hardware = std::make_shared<sl::SLHardwareController>(&delegate);
  EXPECT_FALSE(hardware->hasSession());
  FakeDongle dongle;
  dongle.start();
  dongle.attach();
  // Nothing here asks for a connection: the attach alone must lead to a session and a version
  // report.
  ASSERT_TRUE(waitFor([&] { return !delegate.versions.empty(); }));
  EXPECT_TRUE(hardware->isDeviceConnected());
  // Going to the background ends the session even though the dongle is still attached.
  hardware->prepareForBackground();
  EXPECT_FALSE(hardware->hasSession());
  // This is the shared pointer's reset, which drops the test's hold on the controller, not the
  // controller's own reset() used in the test above. It comes before the dongle is stopped.
  hardware.reset();
  dongle.stop();
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
