// The rate meter's window: how much it keeps, when it answers and what.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RecordingTestSupport.h"
#include "foundation/Units.h"
#include "storage/RateMeter.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

TEST(RateMeterTest, TimeWindowAnswersFromTheFifthSampleWithTheMeanOfTheLastFive) {
  RateMeter meter(5.0, 0.0);
  const double xs[] = {1, 2, 3, 4, 5, 6, 7, 20};
  double got = -99.0;
  for (int i = 0; i < 8; ++i) {
    meter.addDeltaTime_deltaMeasure(1.0, xs[i]);
    if (i < 4) {
      EXPECT_FALSE(meter.getSpeed(&got)) << i;
      EXPECT_EQ(got, -99.0);  // untouched
    } else {
      double sum = 0;
      for (int j = i - 4; j <= i; ++j) sum += xs[j];
      ASSERT_TRUE(meter.getSpeed(&got)) << i;
      EXPECT_DOUBLE_EQ(got, sum / 5.0) << i;
      EXPECT_EQ(meter.queueCount(), 5);
    }
  }
}

TEST(RateMeterTest, MeasureWindowKeepsTheShortestRunReachingTheMeasure) {
  // Grade-style: only a measure threshold of 50.
  RateMeter meter(0.0, 50.0);
  for (int i = 0; i < 4; ++i) meter.addDeltaTime_deltaMeasure(10.0, 10.0);
  EXPECT_FALSE(meter.getSpeed(nullptr));
  meter.addDeltaTime_deltaMeasure(10.0, 10.0);
  double v = 0;
  ASSERT_TRUE(meter.getSpeed(&v));
  EXPECT_DOUBLE_EQ(v, 1.0);
  // A big step alone reaches the measure: the window shrinks to it.
  meter.addDeltaTime_deltaMeasure(2.0, 60.0);
  EXPECT_EQ(meter.queueCount(), 1);
  ASSERT_TRUE(meter.getSpeed(&v));
  EXPECT_DOUBLE_EQ(v, 30.0);
}

TEST(RateMeterTest, ThresholdsAreTruncatedAndSizeTheRing) {
  struct Case {
    double time, measure;
    int timeThreshold, measureThreshold, queueSize;
  } cases[] = {
      {9.9, 0.0, 9, 0, 90},
      {5.0, 0.0, 5, 0, 50},
      {0.0, 50.7, 0, 50, 1000},
      {-3.0, -1.0, 0, 0, 1000},
      {std::nan(""), 0.0, 0, 0, 1000},
  };
  for (const Case& c : cases) {
    RateMeter m(c.time, c.measure);
    EXPECT_EQ(m.timeThreshold(), c.timeThreshold) << c.time;
    EXPECT_EQ(m.measureThreshold(), c.measureThreshold) << c.measure;
    EXPECT_EQ(m.queueSize(), c.queueSize) << c.time;
  }
  // 9.9 acts as 9: nine one-second samples are enough.
  RateMeter m(9.9, 0.0);
  for (int i = 0; i < 9; ++i) m.addDeltaTime_deltaMeasure(1.0, 1.0);
  EXPECT_TRUE(m.getSpeed(nullptr));
}

TEST(RateMeterTest, IgnoresNonPositiveAndNonNumberSteps) {
  RateMeter meter(2.0, 0.0);
  meter.addDeltaTime_deltaMeasure(1.0, 3.0);
  meter.addDeltaTime_deltaMeasure(1.0, 3.0);
  const double badTimes[] = {0.0, -1.0, std::nan("")};
  for (double t : badTimes) meter.addDeltaTime_deltaMeasure(t, 1000.0);
  // A measure that is not a number would spoil the totals for good.
  meter.addDeltaTime_deltaMeasure(1.0, std::nan(""));
  meter.addDeltaTime_deltaMeasure(1.0, std::numeric_limits<double>::infinity());
  EXPECT_EQ(meter.queueCount(), 2);
  double v = 0;
  ASSERT_TRUE(meter.getSpeed(&v));
  EXPECT_DOUBLE_EQ(v, 3.0);
}

TEST(RateMeterTest, WithoutThresholdsNeverAnswersAndLogsAFullRing) {
  TestHost host;
  applogInit();
  RateMeter meter(0.0, 0.0);
  for (int i = 0; i < 1000; ++i) meter.addDeltaTime_deltaMeasure(1.0, 1.0);
  EXPECT_FALSE(meter.getSpeed(nullptr));
  EXPECT_FALSE(meter.getPace(nullptr));
  EXPECT_EQ(applogText(50).find("queue full"), std::string::npos);
  meter.addDeltaTime_deltaMeasure(1.0, 1.0);
  meter.addDeltaTime_deltaMeasure(1.0, 1.0);
  EXPECT_EQ(meter.queueCount(), 1000);
  EXPECT_DOUBLE_EQ(meter.totalTime(), 1000.0);
  EXPECT_NE(applogText(50).find("RateMeter addToBack"), std::string::npos);
  applogRelease();
}

TEST(RateMeterTest, PaceAndSnappingOfSmallTotals) {
  // A window whose total measure is under 0.1 gives the no-pace value.
  RateMeter meter(2.0, 0.0);
  meter.addDeltaTime_deltaMeasure(1.0, 0.02);
  meter.addDeltaTime_deltaMeasure(1.0, 0.03);
  double pace = 0;
  ASSERT_TRUE(meter.getPace(&pace));
  EXPECT_EQ(pace, kNoPace);
  double speed = -1;
  ASSERT_TRUE(meter.getSpeed(&speed));
  EXPECT_DOUBLE_EQ(speed, 0.025);

  // A descent stays negative; a near-zero remainder is what the samples left add up to, with no drift from
  // the subtraction: 0.05 stays 0.05, and nothing but zeros is 0 exactly.
  RateMeter climb(3.0, 0.0);
  for (int i = 0; i < 3; ++i) climb.addDeltaTime_deltaMeasure(1.0, -2.0);
  climb.addDeltaTime_deltaMeasure(1.0, -2.0);
  EXPECT_DOUBLE_EQ(climb.totalMeasure(), -6.0);
  RateMeter snap(2.0, 0.0);
  snap.addDeltaTime_deltaMeasure(1.0, 5.0);
  snap.addDeltaTime_deltaMeasure(1.0, 0.05);
  snap.addDeltaTime_deltaMeasure(1.0, 0.0);
  EXPECT_EQ(snap.totalMeasure(), 0.05);
  snap.addDeltaTime_deltaMeasure(1.0, 0.0);
  EXPECT_EQ(snap.totalMeasure(), 0.0);
  RateMeter drift(2.0, 0.0);
  for (double x : {0.7, 0.1, 0.2, 0.0, 0.0}) drift.addDeltaTime_deltaMeasure(1.0, x);
  EXPECT_EQ(drift.totalMeasure(), 0.0);
}

// The same motion measured at any rate the recorder takes gives the same rate: samples far under 0.1 each
// after a window of zeros (a stand, a level stretch) keep their sum, and the window keeps its time span
// without ever filling the ring, whatever the number of samples that span takes.
TEST(RateMeterTest, TheSameMotionAtAnyRateGivesTheSameRate) {
  TestHost host;
  applogInit();
  for (double hz : {1.0, 5.0, 10.0, 20.0, 50.0, 1000.0}) {
    for (double rate : {0.3, -0.3, 0.9, 8.0}) {
      SCOPED_TRACE(::testing::Message() << hz << " Hz, " << rate << " a second");
      RateMeter meter(10.0, 0.0);
      const double dt = 1.0 / hz;
      const int standing = static_cast<int>(20 * hz), moving = static_cast<int>(30 * hz);
      for (int i = 0; i < standing; ++i) meter.addDeltaTime_deltaMeasure(dt, 0.0);
      double v = -1;
      ASSERT_TRUE(meter.getSpeed(&v));
      EXPECT_EQ(v, 0.0);
      for (int i = 0; i < moving; ++i) {
        meter.addDeltaTime_deltaMeasure(dt, rate * dt);
        ASSERT_LE(meter.queueCount(), meter.queueSize());
        if (i == moving / 2) {
          ASSERT_TRUE(meter.getSpeed(&v));
          EXPECT_NEAR(v, rate, std::fabs(rate) * 1e-6);
        }
      }
      ASSERT_TRUE(meter.getSpeed(&v));
      EXPECT_NEAR(v, rate, std::fabs(rate) * 1e-6);
      EXPECT_GE(meter.totalTime(), 10.0 - 1e-9);
      EXPECT_LT(meter.totalTime(), 10.2);
      // Back to a stand: once the window holds nothing but zeros, it says 0 exactly.
      for (int i = 0; i < standing; ++i) meter.addDeltaTime_deltaMeasure(dt, 0.0);
      ASSERT_TRUE(meter.getSpeed(&v));
      EXPECT_EQ(v, 0.0);
    }
  }
  EXPECT_EQ(applogText(50).find("queue full"), std::string::npos);
  applogRelease();
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
