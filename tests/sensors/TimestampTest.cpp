// Sensor timestamps on the fake clock.
#include <gtest/gtest.h>

#include "decoders/SLTimestamp.h"
#include "ns/Clock.h"
#include "support/TestHost.h"

namespace KELVO_FILE_NS {

double now() { return ns::Clock::now().timeIntervalSinceReferenceDate(); }

// The first reading has no predecessor to count from, so the time is taken from the clock and the
// overflow flag stays set until a second reading.
TEST(TimestampTest, FirstUpdateRebasesThenCountsUnits) {
  kelvo::test::TestHost host;
  sl::SLTimestamp t;
  EXPECT_TRUE(t.rolloverOverflow());
  t.updateTimestamp(65000);
  EXPECT_TRUE(t.rolloverOverflow());
  EXPECT_DOUBLE_EQ(t.dataTime(), now());
  const double base = t.dataTime();
  ns::Clock::advanceBy(1.0);
  // The 16-bit counter wraps: 65536 - 65000 + 500 = 1036 units, at 1024 to the second.
  t.updateTimestamp(500);  // rolled over: 1036 units
  EXPECT_FALSE(t.rolloverOverflow());
  EXPECT_DOUBLE_EQ(t.dataTime(), base + 1036 / 1024.0);
}

TEST(TimestampTest, FractionalSecondsRollOverTheWholeByte) {
  kelvo::test::TestHost host;
  sl::SLTimestamp t;
  t.setRolloverTime(256);
  t.setUnitFactor(200.0);
  t.updateTimestamp_withFractional(255, 150);
  const double base = t.dataTime();
  // From 255 + 150/200 to 256 + 50/200 is half a second, which is 100 units of 1/200 s.
  t.updateTimestamp_withFractional(0, 50);
  EXPECT_FALSE(t.rolloverOverflow());
  EXPECT_DOUBLE_EQ(t.dataTime(), base + 100 / 200.0);
}

TEST(TimestampTest, SilenceLongerThanTheRolloverTimeRebases) {
  kelvo::test::TestHost host;
  sl::SLTimestamp t;
  t.updateTimestamp(100);
  t.updateTimestamp(1124);
  EXPECT_FALSE(t.rolloverOverflow());
  // The comparison is against the last event time, so the same counter repeated
  // for over 64 s re-bases too.
  ns::Clock::advanceBy(63.0);
  t.updateTimestamp(1124);
  EXPECT_FALSE(t.rolloverOverflow());
  // Now 65 s have passed since 1124 first came, past the 65536 / 1024 = 64 s one turn lasts.
  ns::Clock::advanceBy(2.0);
  t.updateTimestamp(1124);
  EXPECT_TRUE(t.rolloverOverflow());
  EXPECT_DOUBLE_EQ(t.dataTime(), now());
}

}  // namespace KELVO_FILE_NS
