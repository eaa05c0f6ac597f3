/*
 * Pins down unit conversion, guarded division, rounding and the text forms of distances, speeds,
 * paces, energy, times and coordinates. Most tests hold inputs beside their expected results,
 * while TimeIntervalsMatchPrintfForms computes its expected text with a second, plainer
 * implementation. Some formatting depends on a global setting that one test changes, so the
 * fixture restores the globals after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/Globals.h"
#include "foundation/Units.h"
#include "support/TestHost.h"

namespace kelvo {
namespace KELVO_FILE_NS {

class UnitsTest : public ::testing::Test {
 protected:
  test::TestHost host_;
  // gtest calls this before it destroys the fixture, so host_ is still alive here. Without the
  // reset, gAppUseCalories = false would leak from the kilojoule test into later ones.
  void TearDown() override { resetGlobalsToDefaults(); }
};

TEST_F(UnitsTest, ConversionsPerMeasure) {
  struct Case {
    int measure;
    // For measure 2, 10 m/s is 36 km/h or 600 m per minute, and 0.5 s/m is 500 s per km. Measure 0
    // must give the same figures as measure 3.
    double distMajor, distMinor, speedMajor, speedMinor, paceMajor;
  } cases[] = {
      // 1609.344 m, 10 m/s, 0.5 s/m
      {1, 1.0, 1609.344 / 0.3048, 10 / 1609.344 * 3600, 10 / 0.3048 * 60, 0.5 * 1609.344},
      {2, 1.609344, 1609.344, 36.0, 600.0, 500.0},
      {3, 1609.344 / 1852, 1609.344 / 0.3048, 10 / 1852.0 * 3600, 10 / 0.3048 * 60, 926.0},
      {0, 1609.344 / 1852, 1609.344 / 0.3048, 10 / 1852.0 * 3600, 10 / 0.3048 * 60, 926.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.measure);
    EXPECT_DOUBLE_EQ(DistanceMajor(c.measure, 1609.344), c.distMajor);
    EXPECT_DOUBLE_EQ(DistanceMinor(c.measure, 1609.344), c.distMinor);
    EXPECT_DOUBLE_EQ(SpeedMajor(c.measure, 10), c.speedMajor);
    EXPECT_DOUBLE_EQ(SpeedMinor(c.measure, 10), c.speedMinor);
    EXPECT_DOUBLE_EQ(PaceMajor(c.measure, 0.5), c.paceMajor);
    // The first argument picks the quantity: true takes the value as a speed, false as a pace.
    EXPECT_DOUBLE_EQ(RateMajor(true, c.measure, 10), c.speedMajor);
    EXPECT_DOUBLE_EQ(RateMajor(false, c.measure, 0.5), c.paceMajor);
  }
}

TEST_F(UnitsTest, GuardedDivision) {
  // Distance comes first, then time. A tiny divisor yields a fixed result instead of a huge one:
  // distance 0.05 gives kNoPace and time 0.09 gives 0, but -0.1 still divides to -100.
  EXPECT_EQ(ComputePace(0.05, 10), kNoPace);
  EXPECT_EQ(ComputeSpeed(10, 0.09), 0.0);
  EXPECT_EQ(ComputeSpeed(10, -0.1), -100.0);
  EXPECT_EQ(ComputeSpeedFromPace(0.0999), 0.0);
  EXPECT_EQ(ComputePaceFromSpeed(0.0), kNoPace);
  EXPECT_DOUBLE_EQ(ComputePace(100, 50), 0.5);
  // NaN must come through as NaN, not be turned into 0 by the guard.
  EXPECT_TRUE(std::isnan(ComputeSpeed(1, NAN)));
}

TEST_F(UnitsTest, RoundingHalvesAwayFromZero) {
  EXPECT_EQ(roundp(2.5, 0), 3.0);
  EXPECT_EQ(roundp(-2.5, 0), -3.0);
  // Scaled by ten this is 12.35, which rounds to 12 and gives 1.2.
  EXPECT_DOUBLE_EQ(roundp(1.235, 1), 1.2);
  EXPECT_DOUBLE_EQ(roundp(12.345678, 2), 12.35);
}

TEST_F(UnitsTest, DistanceAndSpeedStrings) {
  struct Case {
    // The last flag of the distance functions lifts the cap: 1000 km prints as 999.99 without it
    // and 1000.00 with it. A speed of 300 m/s, or 1080 km/h, prints as 0.00 instead of being
    // capped.
    std::string got, want;
  } cases[] = {
      {DistanceMajorString(1, 1609.344, true, false, false), "1.00 mile"},
      {DistanceMajorString(1, 3218.688, true, false, false), "2.00 miles"},
      {DistanceMajorString(2, 1000, false, true, false), "1.00 km"},
      {DistanceMajorString(2, 1000000, false, false, false), "999.99"},
      {DistanceMajorString(2, 1000000, false, false, true), "1000.00"},
      {DistanceMajorString(2, -1500, false, false, false), "-1.50"},
      {DistanceMinorString(2, 123.4, true, false), "123 m"},
      {DistanceMinorString(1, 100000, false, false), "99999"},
      {DistanceMinorString(1, -100000, false, false), "-99999"},
      {DistanceMinorString(1, 100000, false, true), "328084"},
      {SpeedMajorString(2, 300, false), "0.00"},
      {SpeedMajorString(2, 10, true), "36.00 km/h"},
      {SpeedMajorString(1, 10, false), "22.37"},
      {SpeedMinorString(2, 1, true), "60 m/min"},
      {PaceMajorString(2, kNoPace, false), "0:00"},
      {PaceMajorString(2, 0.3, true), "5:00 min/km"},
      {ZeroDecimalsNumberString(2.5), "3"},
      {ZeroDecimalsNumberString(-2.5), "-3"},
      {OneDecimalNumberString(3.14), "3.1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(UnitsTest, CaloriesInKilojoulesCarryTheirLabel) {
  EXPECT_EQ(CaloriesString(100, true), "100");
  gAppUseCalories = false;
  // The factor shows in the last digit: 4.184 would give 418.4 and round to 418.
  EXPECT_EQ(CaloriesString(100, true), "419 kJ");
  EXPECT_EQ(CaloriesString(100, false), "419");
}

TEST_F(UnitsTest, TimeIntervals) {
  struct Case {
    double seconds;
    // Without this flag 360000 s, one second past 99:59:59, prints as 0:00.
    bool unlimited;
    const char* want;
  } cases[] = {
      {3725, false, "1:02:05"},    {65, false, "1:05"},         {5, false, "0:05"},
      {0, false, "0:00"},          {359999, false, "99:59:59"}, {360000, false, "0:00"},
      {360000, true, "100:00:00"}, {59.5, false, "1:00"},       {NAN, true, "0:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TimeIntervalFormatter::stringFromTimeInterval_unlimited(c.seconds, c.unlimited), c.want) << c.seconds;
  }
  EXPECT_EQ(FormatTimeIntervalForCSV(360000), "100:00:00");
  EXPECT_EQ(FormatTimeIntervalForCSV(3725.4), "1:02:05");
}

// The hand-written digits against printf's "%u:%.2u:%.2u" forms, across every
// shape (seconds only, minutes, hours, many-digit hours) and the rounding edges.
TEST_F(UnitsTest, TimeIntervalsMatchPrintfForms) {
  auto printfForm = [](double seconds) {
    double r = std::round(seconds);
    // Negated so that NaN, which fails the comparison, becomes 0 along with the negatives.
    if (!(r >= 0)) r = 0;
    // Casting a double beyond the range of unsigned is undefined, so the clamp comes first; 5e9
    // ends up as 1193046:28:15.
    if (r > 4294967295.0) r = 4294967295.0;
    const unsigned n = static_cast<unsigned>(r), h = n / 3600, m = (n % 3600) / 60, s = n % 60;
    char buf[64];
    if (h > 0)
      std::snprintf(buf, sizeof buf, "%u:%.2u:%.2u", h, m, s);
    else if (m > 0)
      std::snprintf(buf, sizeof buf, "%u:%.2u", m, s);
    else
      std::snprintf(buf, sizeof buf, "0:%.2u", s);
    return std::string(buf);
  };
  std::vector<double> values;
  // Whole seconds up to 7299 cross the one-hour and two-hour rollovers; the coarser steps that
  // follow add fractions and pass the 360000 s limit.
  for (double v = 0; v < 7300; v += 1) values.push_back(v);
  for (double v = 7300; v < 400000; v += 97.3) values.push_back(v);
  for (double v : std::initializer_list<double>{-0.4, -5.0, 0.49, 0.5, 59.49, 59.5, 3599.5, 35999.5, 359999.4, 359999.5,
                                                1e7 + 0.5, 4294967295.0, 5e9, 1e300, -INFINITY, INFINITY})
    values.push_back(v);
  for (double v : values) {
    EXPECT_EQ(TimeIntervalFormatter::stringFromTimeInterval_unlimited(v, true), printfForm(v)) << v;
    EXPECT_EQ(TimeIntervalFormatter::stringFromTimeInterval_unlimited(v, false),
              v > gMaxTimeInterval ? "0:00" : printfForm(v))
        << v;
  }
}

TEST_F(UnitsTest, RoughIntervals) {
  // 35 hours is 1.46 days and rounds to 1; the 36 hours below are exactly 1.5 and round up to 2.
  EXPECT_EQ(TimeIntervalFormatter::roughStringFromTimeInterval(86400 + 11 * 3600), "1 day");
  EXPECT_EQ(TimeIntervalFormatter::roughStringFromTimeInterval(36 * 3600), "2 days");
  EXPECT_EQ(TimeIntervalFormatter::roughStringFromTimeInterval(89), "1 minute");
  EXPECT_EQ(TimeIntervalFormatter::roughStringFromTimeInterval(3 * 3600), "3 hours");
  EXPECT_EQ(TimeIntervalFormatter::roughStringFromTimeInterval(1), "1 second");
  EXPECT_EQ(TimeIntervalFormatter::roughStringFromTimeInterval(0), "0 seconds");
}

TEST_F(UnitsTest, CoordinatesWithSevenDecimals) {
  char buf[32];
  // Seven places are kept, rounded here and padded with zeros below; the flag swaps the point for
  // a comma.
  CoordPrecisionStringFromDouble(-105.123456789, false, buf);
  EXPECT_STREQ(buf, "-105.1234568");
  CoordPrecisionStringFromDouble(40.5, true, buf);
  EXPECT_STREQ(buf, "40,5000000");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
