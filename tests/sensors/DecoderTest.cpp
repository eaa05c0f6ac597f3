// Sensor decoders on worked numbers, one table or scenario per decoder.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "ant/SLAntInterface.h"
#include "decoders/SLBikePowerSensor.h"
#include "decoders/SLBikeSpeedSensor.h"
#include "decoders/SLCalorieSensor.h"
#include "decoders/SLFootpodSensor.h"
#include "decoders/SLHeartrateSensor.h"
#include "decoders/SLWeightScaleSensor.h"
#include "ns/Clock.h"
#include "ns/NotificationCenter.h"
#include "support/TestHost.h"

namespace KELVO_FILE_NS {

// A broadcast data message on channel 0 carrying the 8 page bytes.
sl::SLAntMessage page(std::initializer_list<int> bytes) {
  // The 9 counts the channel byte and the eight page bytes, so callers have to pass exactly eight
  // values.
  std::vector<std::uint8_t> m = {9, 0x4E, 0};
  // Taking int lets callers pass loop counters and expressions such as c.slope >> 8 in braces
  // without a narrowing error; the cast keeps the low byte.
  for (int b : bytes) m.push_back(static_cast<std::uint8_t>(b));
  return sl::SLAntMessage::fromBytes(m.data(), m.size());
}

// A channel event on channel 0; the 3 counts the channel, the 1 and the code. The calibration test
// uses code 5 for a completed transfer and 6 for a failed one.
sl::SLAntMessage event(std::uint8_t code) {
  const std::uint8_t m[] = {3, 0x40, 0, 1, code};
  return sl::SLAntMessage::fromBytes(m, sizeof m);
}

// Stands in for the radio side: lends out one buffer and keeps a copy of each message sent. The
// copy is needed because the next message is built in the same buffer.
struct Capture : sl::SLAntInterfaceDelegate {
  std::uint8_t buffer[sl::kSLAntTxBufferSize] = {};
  std::vector<ns::Data> sent;
  void antInterface_getTxBuffer(sl::SLAntInterface*, std::uint8_t** b) override { *b = buffer; }
  void antInterface_transmitData(sl::SLAntInterface*, const std::uint8_t* b, std::size_t size) override {
    sent.emplace_back(b, b + size);
  }
};

// gtest builds a new fixture for each test, so every test starts with a TestHost of its own.
class DecoderTest : public ::testing::Test {
 protected:
  kelvo::test::TestHost host;
};

TEST_F(DecoderTest, SpeedAddsRevolutionsAcrossTheRollover) {
  sl::SLBikeSpeedSensor speed;
  sl::SLSpeedData d{};
  speed.processMessage(page({0, 0, 0, 0, 0xE8, 0x03, 0xFA, 0xFF}));  // 1000, 65530
  // The first page only sets the starting point: with no earlier page there is no difference, so
  // total and speed are 0 and not 65530.
  speed.getSpeedData(&d);
  EXPECT_EQ(d.accumWheelRevolutions, 0u);
  EXPECT_EQ(d.instantWheelRPM, 0u);
  speed.processMessage(page({0, 0, 0, 0, 0xE8, 0x07, 0x04, 0x00}));  // 2024, 4
  speed.getSpeedData(&d);
  // Differences are taken modulo 65536: 4 - 65530 + 65536 = 10 revolutions, and 2024 - 1000 = 1024
  // ticks of 1/1024 s = 1 s, hence 10 * 60 = 600 rpm.
  EXPECT_EQ(d.accumWheelRevolutions, 10u);
  EXPECT_FLOAT_EQ(d.accumSpeedTime, 1.0f);
  EXPECT_EQ(d.instantWheelRPM, 600u);
  // The same event time again changes nothing but the timestamp.
  speed.processMessage(page({0, 0, 0, 0, 0xE8, 0x07, 0x04, 0x00}));
  speed.getSpeedData(&d);
  EXPECT_EQ(d.accumWheelRevolutions, 10u);
  EXPECT_EQ(d.instantWheelRPM, 600u);
}

TEST_F(DecoderTest, SpeedAndCadenceHalvesMoveIndependently) {
  sl::SLBikeSpeedCadenceSensor sc;
  sl::SLSpeedCadenceData d{};
  // Bytes 0 to 3 hold the crank's event time and count, bytes 4 to 7 the wheel's, low byte first:
  // 0x0400 = 1024.
  sc.processMessage(page({0x00, 0x04, 10, 0, 0x00, 0x04, 100, 0}));  // both at 1024
  // Crank time goes from 1024 to 3072, which is 2048 / 1024 = 2 s, so 2 revolutions give 60 rpm.
  // The wheel half repeats its old time and must stay at 0.
  sc.processMessage(page({0x00, 0x0C, 12, 0, 0x00, 0x04, 100, 0}));  // crank only: 2 revs in 2 s
  sc.getSpeedCadenceData(&d);
  EXPECT_EQ(d.accumCrankRevolutions, 2u);
  EXPECT_EQ(d.instantCrankRPM, 60u);
  EXPECT_EQ(d.accumWheelRevolutions, 0u);
  EXPECT_EQ(d.instantWheelRPM, 0u);
  // Now the halves swap roles: 4 wheel revolutions in 1024 ticks give 4 * 60 = 240 rpm, and the
  // repeated crank half must not add its 2 revolutions again.
  sc.processMessage(page({0x00, 0x0C, 12, 0, 0x00, 0x08, 104, 0}));  // wheel: 4 revs in 1 s
  sc.getSpeedCadenceData(&d);
  EXPECT_EQ(d.accumWheelRevolutions, 4u);
  EXPECT_EQ(d.instantWheelRPM, 240u);
  EXPECT_EQ(d.accumCrankRevolutions, 2u);
}

TEST_F(DecoderTest, HeartRateCountsBeatsAndReadsBackgroundPagesOnlyWhenPaged) {
  sl::SLHeartrateSensor steady;
  sl::SLHeartrateData d{};
  // Page number never toggles: page 2 bytes are never taken for a manufacturer.
  for (int i = 0; i < 6; ++i) steady.processMessage(page({2, 7, 0x34, 0x12, 0xE8, 0xFD, i, 70}));
  steady.getHeartrateData(&d);
  // Bytes 1 to 3 would read as manufacturer 7 and serial 0x1234, but the top bit of byte 0 never
  // changed, so they are left alone. The heart rate in byte 7 is taken either way.
  EXPECT_EQ(d.common.manufacturerId, 0);
  EXPECT_EQ(d.computedHeartrate, 70);

  sl::SLHeartrateSensor hr;
  hr.processMessage(page({0x04, 7, 0x34, 0x12, 0xE8, 0xFD, 10, 72}));  // 65000
  // Separates the arrival of the two pages, so that the time check at the end can tell which one
  // the data time is counted from.
  ns::Clock::advanceBy(1.0);
  hr.processMessage(page({0x82, 7, 0x34, 0x12, 0xF4, 0x01, 11, 73}));  // 500; the page changed: now paged
  hr.processMessage(page({0x02, 7, 0x34, 0x12, 0xF4, 0x01, 11, 73}));  // page 2 decoded
  hr.getHeartrateData(&d);
  EXPECT_EQ(d.common.manufacturerId, 7);
  EXPECT_EQ(d.common.serialNumberHigh, 0x1234);
  EXPECT_EQ(d.beatTime, 500);
  EXPECT_EQ(d.computedHeartrate, 73);
  // Equals the raw count: unlike the wheel totals above, the first page's 10 beats are not treated
  // as a zero point.
  EXPECT_EQ(d.accumBeatCount, 11u);
  // The beat time did wrap, from 65000 to 500, but a single wrap between pages 1 s apart can be
  // resolved and does not raise the flag.
  EXPECT_FALSE(d.rolloverOverflow);
  // Undoes the 1.0 s advance to get the time of the first page. The beat clock moved 500 - 65000 +
  // 65536 = 1036 ticks, so the data time follows the sensor's beats and lies slightly past the
  // current clock.
  const double base = ns::Clock::now().timeIntervalSinceReferenceDate() - 1.0;
  EXPECT_DOUBLE_EQ(d.dataTime, base + 1036 / 1024.0);
}

TEST_F(DecoderTest, FootPodAccumulatesDistanceAcrossTheTwelveBitWrap) {
  sl::SLFootpodSensor pod;
  sl::SLFootpodData d{};
  // Distance is byte 3 plus the high half of byte 4 in sixteenths: 255 * 16 + 10 = 4090. Speed is
  // the low half of byte 4 plus byte 5 / 256: 2 + 128 / 256 = 2.5.
  pod.processMessage(page({1, 150, 255, 255, 0xA2, 128, 200, 3}));  // 4090/16 m, 2.5 m/s, 200 strides
  const double base = ns::Clock::now().timeIntervalSinceReferenceDate();
  pod.processMessage(page({1, 50, 0, 0, 0x62, 0, 4, 3}));  // 6/16 m, 2.0 m/s, 4 strides
  pod.getFootpodData(&d);
  // In sixteenths, modulo 4096: 6 - 4090 + 4096 = 12, or 0.75 m. The one-byte stride count wraps
  // at 256: 4 - 200 + 256 = 60.
  EXPECT_FLOAT_EQ(d.accumDistance, 12 * 0.0625f);
  EXPECT_EQ(d.accumStrides, 60u);
  EXPECT_FLOAT_EQ(d.distance, 6 / 16.0f);
  EXPECT_FLOAT_EQ(d.instantSpeed, 2.0f);
  EXPECT_FLOAT_EQ(d.lastTime, 0.25f);
  // The clock stood still, so the 0.5 s comes from the pod's own time: from 255 + 150 / 200 =
  // 255.75 s to 0.25 s, across the wrap at 256.
  EXPECT_DOUBLE_EQ(d.dataTime, base + 0.5);
  // Page 2: cadence and status; page 82: battery and operating time in 16 s units.
  pod.processMessage(page({2, 0, 0, 90, 0x80, 0, 0, 0b10011001}));
  pod.processMessage(page({82, 0xFF, 0, 10, 0, 0, 128, 0x80 | 0x30 | 3}));
  pod.getFootpodData(&d);
  // Whole part 90 from byte 3, plus the high half of byte 4 in sixteenths: 8 / 16 = 0.5.
  EXPECT_FLOAT_EQ(d.cadence, 90.5f);
  // The last byte of page 2 splits into four two-bit fields from the top: 10, 01, 10, 01 give
  // location 2, battery 1, health 2 and use 1. Page 82 came later with other battery bits and left
  // batteryStatus as it was.
  EXPECT_EQ(d.moduleLocation, 2);
  EXPECT_EQ(d.batteryStatus, 1);
  EXPECT_EQ(d.unitHealth, 2);
  EXPECT_EQ(d.useState, 1);
  // Whole volts from the low half of the last byte, plus byte 6 / 256: 3 + 128 / 256 = 3.5.
  EXPECT_FLOAT_EQ(d.batteryVoltage, 3.5f);
  EXPECT_EQ(d.common.operatingTime, 160u);
}

TEST_F(DecoderTest, WeightScaleSendsTheProfileOnce) {
  // Declared before the scale because the interface is given its address and must not outlive it.
  Capture capture;
  sl::SLWeightScaleSensor scale;
  scale.setAntInterface(std::make_shared<sl::SLAntInterface>(&capture));
  scale.setChannelNumber(2);
  scale.processMessage(page({1, 0x34, 0x12, 0x02, 0xFF, 0xFF, 0x70, 0x1B}));
  EXPECT_TRUE(capture.sent.empty());  // no profile set yet
  scale.setUserProfile({0x0007, 1, 40, 180, 1, 5});
  // The profile goes out on the first page after it was set; the two repeats must not send it
  // again.
  for (int i = 0; i < 3; ++i) scale.processMessage(page({1, 0x34, 0x12, 0x02, 0xFF, 0xFF, 0x70, 0x1B}));
  ASSERT_EQ(capture.sent.size(), 1u);
  // Two bytes carry a flag in their top bit: gender 1 with age 40, and athlete 1 with activity
  // level 5. The 2 after 0x4E is the channel set above.
  EXPECT_EQ(capture.sent[0], (ns::Data{9, 0x4E, 2, 58, 0x07, 0x00, 2, 255, 40 | 0x80, 180, 5 | 0x80}));
  // Selected profile of someone else: ours goes out again.
  scale.processMessage(page({1, 0x99, 0x00, 0x03, 0xFF, 0xFF, 0x70, 0x1B}));
  EXPECT_EQ(capture.sent.size(), 2u);
  // Same 0x03 in byte 3 as the page before, but with our own id 7: the right profile is selected,
  // so nothing is sent.
  scale.processMessage(page({1, 0x07, 0x00, 0x03, 0xFF, 0xFF, 0x70, 0x1B}));
  EXPECT_EQ(capture.sent.size(), 2u);

  // Page 58 coming back uses the same packing as the one sent, so its fields have to unpack to the
  // values given to setUserProfile.
  scale.processMessage(page({58, 0x07, 0x00, 0x02, 0xFF, 0x80 | 40, 180, 0x80 | 5}));
  scale.processMessage(page({4, 0x07, 0x00, 0xFF, 0xFF, 0x10, 0x0E, 30}));
  sl::SLWeightScaleData d{};
  scale.getWeightScaleData(&d);
  // 0x1B70 = 7024, from the earlier page 1; the profile and body composition pages after it leave
  // the weight in place. Muscle mass is likewise low byte first: 0x0E10 = 3600.
  EXPECT_EQ(d.bodyWeight, 7024);
  EXPECT_EQ(d.capabilityBit1, 1);
  EXPECT_EQ(d.scaleProfile.gender, 1);
  EXPECT_EQ(d.scaleProfile.age, 40);
  EXPECT_EQ(d.scaleProfile.athlete, 1);
  EXPECT_EQ(d.scaleProfile.activityLevel, 5);
  EXPECT_EQ(d.muscleMass, 3600);
  EXPECT_EQ(d.boneMass, 30);
}

TEST_F(DecoderTest, CalorimeterConfidenceIsCapped) {
  sl::SLCalorieSensor cal;
  sl::SLCalorieData d{};
  cal.processMessage(page({1, 0, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00}));
  // The 200 tells a cap from a two-bit mask, which would give 0 here and not 3.
  for (auto [raw, expected] : std::vector<std::pair<int, int>>{{0, 0}, {2, 2}, {3, 3}, {200, 3}}) {
    cal.processMessage(page({2, raw, 5, 0, 6, 0, 0, 0}));
    cal.getCalorieData(&d);
    EXPECT_EQ(d.confidence, expected);
  }
  // These three come from the single page 1 and must survive the four page 2 messages that
  // followed.
  EXPECT_EQ(d.burnRate, 0x10);
  EXPECT_EQ(d.totalCalories, 0x20);
  EXPECT_EQ(d.elapsedTime, 0x30);
  EXPECT_EQ(d.smartCalories, 6);
}

// ---------------------------------------------------------------------------------------------
// Bike power

TEST_F(DecoderTest, PowerOnlyAveragesBetweenEvents) {
  sl::SLBikePowerSensor power;
  sl::SLBikePowerData d{};
  power.processMessage(page({16, 10, 0xFF, 90, 0xE8, 0x03, 190, 0}));  // 1000
  power.processMessage(page({16, 12, 0xFF, 91, 0x78, 0x05, 210, 0}));  // 1400
  power.getPowerData(&d);
  // (1400 - 1000) / (12 - 10) = 200. The pages also carry 190 and 210 as momentary power, so a
  // mix-up of the two would show.
  EXPECT_EQ(d.powerOnly.averageStandardPower, 200u);
  // The power sum rises to 1536, but with no new event there is nothing to divide by, so the last
  // average has to stand.
  power.processMessage(page({16, 12, 0xFF, 91, 0x00, 0x06, 210, 0}));  // same count: unchanged
  power.getPowerData(&d);
  EXPECT_EQ(d.powerOnly.averageStandardPower, 200u);
  EXPECT_EQ(d.averagePower, 200u);
  EXPECT_EQ(d.cadence, 91);
  // The kind is learned after five power-only pages and the next one.
  EXPECT_EQ(d.powerSensorType, sl::SLPowerSensorKindUnknown);
  // Three pages have gone before, so this loop ends on the sixth, the one that settles the kind.
  for (int i = 0; i < 3; ++i) power.processMessage(page({16, 12, 0xFF, 91, 0x00, 0x06, 210, 0}));
  EXPECT_EQ(power.powerSensorType(), sl::SLPowerSensorKindPowerOnly);
}

TEST_F(DecoderTest, WheelTorqueComputesAndTwelveIdlePagesZero) {
  sl::SLBikePowerSensor power;
  sl::SLBikePowerData d{};
  // event count, ticks, cadence, period (1/2048 s), torque (1/32 Nm)
  power.processMessage(page({17, 1, 1, 80, 0x00, 0x08, 0x00, 0x01}));  // period 2048, torque 256
  power.processMessage(page({17, 3, 3, 80, 0x00, 0x10, 0x00, 0x05}));  // +2 events, +2048, +1024
  power.getPowerData(&d);
  // Known after two pages here, while the power-only kind above takes six.
  EXPECT_EQ(d.powerSensorType, sl::SLPowerSensorKindWheelTorque);
  EXPECT_EQ(d.wheelTorque.wheelRPM, 120);         // 2 events in 1 s
  // Results are cut, not rounded: 14.4 becomes 14, and the angular velocity below goes from 12.56
  // to 12.
  EXPECT_EQ(d.wheelTorque.averageSpeed, 14u);     // 2 * 147456 / 20480
  EXPECT_EQ(d.wheelTorque.distance, 4u);          // 2 ticks of 2 m
  EXPECT_EQ(d.wheelTorque.angularVelocity, 12u);  // 2 * 12864 / 2048
  EXPECT_EQ(d.wheelTorque.averageTorque, 16u);    // 1024 / 64
  // Worked out from the raw differences and not from the cut results above: 16 * 12 would give
  // only 192.
  EXPECT_EQ(d.wheelTorque.averagePower, 201u);    // 512 * 804 / 2048
  EXPECT_FLOAT_EQ(d.wheelTorque.accumTorque, 32.0f);
  EXPECT_EQ(d.wheelTorque.accumTicks, 2u);
  // Idle means no new events. These eleven pages are one short of the limit, so the last power
  // still stands; the next page is the twelfth and clears the momentary values.
  for (int i = 0; i < 11; ++i) power.processMessage(page({17, 3, 3, 0, 0x00, 0x10, 0x00, 0x05}));
  power.getPowerData(&d);
  EXPECT_EQ(d.wheelTorque.averagePower, 201u);
  power.processMessage(page({17, 3, 3, 0, 0x00, 0x10, 0x00, 0x05}));
  power.getPowerData(&d);
  EXPECT_EQ(d.wheelTorque.averageSpeed, 0u);
  EXPECT_EQ(d.wheelTorque.distance, 0u);
  EXPECT_EQ(d.wheelTorque.averageTorque, 0u);
  EXPECT_EQ(d.wheelTorque.averagePower, 0u);
  EXPECT_EQ(d.wheelTorque.accumTicks, 2u);  // totals stay
}

TEST_F(DecoderTest, CrankTorqueFrequencyWithZeroSlopeOrTimeReportsZero) {
  // slope is in tenths, so 200 means 20 Hz per Nm and 500 Hz / 20 = 25 Nm. dt is the step of the
  // time stamp in 1/2000 s. Slope and dt each end up as a divisor, which is why each gets a case
  // with 0.
  struct Case {
    const char* name;
    int slope;
    int dt;
    std::uint32_t cadence, power;
  };
  // 1 event in 1 s (2000 units); 600 torque ticks: 600 Hz - 100 Hz offset = 500 Hz.
  const std::vector<Case> cases = {
      {"normal", 200, 2000, 60, 157},  // torque 25 Nm: 60 rpm * 25 * pi / 30
      {"slope 0", 0, 2000, 60, 0},
      {"time unchanged", 200, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sl::SLBikePowerSensor power;
    // These pages send the high byte first, unlike the other power pages. A fresh sensor per case
    // makes this page the starting point, and the 100 Hz offset applies although no calibration
    // page was sent.
    power.processMessage(page({32, 1, c.slope >> 8, c.slope & 0xFF, 0x10, 0x00, 0x01, 0x00}));
    const int t = 0x1000 + c.dt;
    // Torque ticks go from 0x0100 to 0x0358, that is 856 - 256 = 600.
    power.processMessage(page({32, 2, c.slope >> 8, c.slope & 0xFF, t >> 8, t & 0xFF, 0x03, 0x58}));  // +600
    sl::SLBikePowerData d{};
    power.getPowerData(&d);
    EXPECT_EQ(d.powerSensorType, sl::SLPowerSensorKindCrankTorqueFrequency);
    EXPECT_EQ(d.ctf.averageCadence, c.cadence);
    EXPECT_EQ(d.ctf.averagePower, c.power);
    // Counted from the event number alone, so it moves by 1 even where the time stands still and
    // cadence and power are 0.
    EXPECT_EQ(d.ctf.accumTicks, 1u);
  }
}

TEST_F(DecoderTest, PowerQuotientsBeyondTheirFieldStayAtItsLargestValue) {
  // A garbled page: 255 events in one tick of the period or time stamp. The quotients
  // overflow their fields and must not wrap into plausible small numbers.
  sl::SLBikePowerData d{};
  sl::SLBikePowerSensor wheel;
  wheel.processMessage(page({17, 0, 0, 80, 0x00, 0x00, 0x00, 0x00}));
  wheel.processMessage(page({17, 255, 0, 80, 0x01, 0x00, 0x00, 0x00}));  // +255 events, +1 period
  wheel.getPowerData(&d);
  // 255 * 2048 * 60 = 31334400. Cut to 16 bits that would read 8192, so the value is held at
  // 65535.
  EXPECT_EQ(d.wheelTorque.wheelRPM, 65535);  // 255 * 2048 * 60: far past 16 bits

  sl::SLBikePowerSensor ctf;
  ctf.processMessage(page({32, 0, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}));
  ctf.processMessage(page({32, 255, 0x00, 0x01, 0x00, 0x01, 0xFF, 0xFF}));  // slope 1, +1 tick, +65535
  ctf.getPowerData(&d);
  EXPECT_EQ(d.ctf.averageCadence, 30600000u);  // 255 * 120000: still fits
  // 65535 ticks in 1/2000 s at a tenth of a Hz per Nm give about 1.3e9 Nm; at 30600000 rpm that is
  // far beyond 32 bits, while the cadence itself still fits.
  EXPECT_EQ(d.ctf.averagePower, 0xFFFFFFFFu);  // about 4e15 W
}

TEST_F(DecoderTest, CalibrationPagesAreDecodedAndAnnounced) {
  sl::SLBikePowerSensor power;
  int announced = 0;
  // The lambda refers to a local variable, so the observer has to be removed before the test
  // returns. Keep to EXPECT up to that point: a failing ASSERT would leave early and skip the
  // removal.
  ns::NotificationCenter::defaultCenter().addObserver(this, sl::kSLBikePowerCalibrationNotification,
                                                      [&announced](const ns::Notification&) { ++announced; });
  power.processMessage(page({1, 0x12, 0x03, 0x10, 0x00, 0xF0, 0xFF, 0}));
  EXPECT_EQ(power.localAutoZeroStatus(), 1);
  power.processMessage(page({1, 0xAC, 0x00, 1, 2, 3, 0x34, 0x12}));
  sl::SLBikePowerData d{};
  power.getPowerData(&d);
  EXPECT_EQ(d.calibrationId, 0xAC);
  // The three middle bytes, sent as 1, 2, 3, come out as 255; the first and the last two are kept
  // as sent.
  EXPECT_EQ(ns::Data(d.calibrationData, d.calibrationData + 6), (ns::Data{0x00, 255, 255, 255, 0x34, 0x12}));
  power.processMessage(page({1, 0x10, 0x01, 0, 0, 0, 0x01, 0x2C}));  // zero offset 300
  power.getPowerData(&d);
  // High byte first: 0x012C = 300.
  EXPECT_EQ(d.ctf.offset, 300);
  // One notice for each of the three calibration pages, whatever its id.
  EXPECT_EQ(announced, 3);
  ns::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(DecoderTest, CalibrationRequestIsResentUntilConfirmed) {
  Capture capture;
  sl::SLBikePowerSensor power;
  power.setAntInterface(std::make_shared<sl::SLAntInterface>(&capture));
  power.setChannelNumber(1);
  // Seven bytes, because the sensor puts the page number 0x01 in front to fill the eight-byte
  // page.
  const std::uint8_t request[7] = {0xAA, 0, 0, 0, 0, 0, 0};
  const ns::Data expected = {9, 0x4F, 1, 0x01, 0xAA, 0, 0, 0, 0, 0, 0};
  power.setCalibration(request);
  ASSERT_EQ(capture.sent.size(), 1u);
  EXPECT_EQ(capture.sent[0], expected);

  // True means the event belonged to the pending request. The resend happens inside this call,
  // without waiting for a page.
  EXPECT_TRUE(power.processResponse(event(6)));  // transfer failed: again
  EXPECT_EQ(capture.sent.size(), 2u);
  // 1.9 s stays under the 2 s limit, so the page that follows must not trigger a resend; the
  // further 0.2 s brings it to 2.1 s.
  ns::Clock::advanceBy(1.9);
  power.processMessage(page({16, 1, 0xFF, 90, 0, 0, 0, 0}));
  EXPECT_EQ(capture.sent.size(), 2u);
  ns::Clock::advanceBy(0.2);
  power.processMessage(page({16, 2, 0xFF, 90, 0, 0, 0, 0}));  // over 2 s since: again
  EXPECT_EQ(capture.sent.size(), 3u);
  EXPECT_EQ(capture.sent[2], expected);

  EXPECT_TRUE(power.processResponse(event(5)));  // done: the wait ends
  EXPECT_FALSE(power.isWaitingForCalibrationAck());
  // The same failure event that caused a resend above is now refused, since no request is pending.
  EXPECT_FALSE(power.processResponse(event(6)));
  // Well past the 2 s limit, to show that a finished request is not sent again however long ago it
  // was.
  ns::Clock::advanceBy(5);
  power.processMessage(page({16, 3, 0xFF, 90, 0, 0, 0, 0}));
  EXPECT_EQ(capture.sent.size(), 3u);
}

}  // namespace KELVO_FILE_NS
