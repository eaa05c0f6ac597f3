// GPS status: accuracy bars, the mean of the last five fixes, the acquiring
// window after creation and the no-fix timeout.
#include <gtest/gtest.h>

#include <cmath>

#include "RecordingTestSupport.h"
#include "recording/LPGPS.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

TEST(LPGPSTest, AccuracyToBars) {
  struct Case {
    double accuracy, horizontal, vertical;
  } cases[] = {
      {-1.0, 0, 0},  {0.0, 5, 5},   {10.0, 5, 5},  {13.0, 5, 5},  {18.0, 5, 5},  {32.0, 5, 5},   {32.01, 4, 5},
      {47.0, 4, 5},  {47.5, 4, 4},  {50.0, 4, 4},  {50.5, 3, 4},  {75.0, 3, 4},  {75.5, 3, 3},   {100.0, 3, 3},
      {100.5, 2, 2}, {199.9, 2, 2}, {200.0, 2, 0}, {249.9, 2, 0}, {250.0, 0, 0}, {1000.0, 0, 0}, {NAN, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LPGPS::horizontalBars(c.accuracy), c.horizontal) << c.accuracy;
    EXPECT_EQ(LPGPS::verticalBars(c.accuracy), c.vertical) << c.accuracy;
  }
}

class LPGPSStatusTest : public ::testing::Test {
 protected:
  void feed(LPGPS& gps, int n, double hAcc, double vAcc) {
    for (int i = 0; i < n; ++i) {
      ns::Clock::advanceBy(1.0);
      gps.locationManagerDidUpdateToLocation_runState_disposition(
          loc::Location({47.0, 8.0}, 400.0, hAcc, vAcc, ns::Clock::now()), 0, LPDispositionLive);
    }
  }
  TestHost host;
};

TEST_F(LPGPSStatusTest, MeanQualityOfTheLastFiveFixesAfterTheAcquiringWindow) {
  struct Case {
    double hAcc, vAcc;
    int status;
  } cases[] = {{10, 15, 5}, {40, 60, 4}, {80, 90, 3}, {150, 150, 2}, {300, 300, 0}, {150, 300, 1}};
  for (const Case& c : cases) {
    LPGPS gps;
    ns::Clock::advanceBy(25.0);
    feed(gps, 5, c.hAcc, c.vAcc);
    EXPECT_EQ(gps.gpsStatus(), c.status) << c.hAcc << " " << c.vAcc;
  }
}

TEST_F(LPGPSStatusTest, AcquiringUntilThreeBarsOrTwentySeconds) {
  // A single fix: no meter value, so -1 inside the window and 0 after it.
  {
    LPGPS gps;
    feed(gps, 1, 10, 10);
    EXPECT_EQ(gps.gpsStatus(), -1);
    LPGPS late;
    ns::Clock::advanceBy(20.0);
    feed(late, 1, 10, 10);
    EXPECT_EQ(late.gpsStatus(), 0);
  }
  // Good fixes early leave the acquiring state at once, and for good.
  {
    LPGPS gps;
    feed(gps, 5, 10, 10);
    EXPECT_EQ(gps.gpsStatus(), 5);
    EXPECT_FALSE(gps.initTime().has_value());
    feed(gps, 5, 150, 150);
    EXPECT_EQ(gps.gpsStatus(), 2);  // not -1 again, though still early
  }
  // Poor fixes show -1 through the first 20 s, then the plain status.
  {
    LPGPS gps;
    feed(gps, 10, 150, 150);
    EXPECT_EQ(gps.gpsStatus(), -1);
    feed(gps, 11, 150, 150);
    EXPECT_EQ(gps.gpsStatus(), 2);
  }
}

TEST_F(LPGPSStatusTest, NoFixForFifteenSecondsAndErrorsGiveZero) {
  LPGPS gps;
  ns::Clock::advanceBy(30.0);
  feed(gps, 5, 10, 10);
  EXPECT_EQ(gps.gpsStatus(), 5);
  ns::Clock::advanceBy(14.0);
  EXPECT_EQ(gps.gpsStatus(), 5);
  ns::Clock::advanceBy(1.0);
  EXPECT_EQ(gps.gpsStatus(), 0);

  LPGPS errors;
  ns::Clock::advanceBy(30.0);
  feed(errors, 5, 10, 10);
  ns::Error denied{loc::kErrorDenied, loc::kErrorDomain, "", {}};
  const int expected[] = {4, 3, 2, 1, 0};  // 60/5, 45/5, 30/5, 15/5, 0 quality points over 3
  for (int i = 0; i < 5; ++i) {
    errors.locationManagerDidFailWithError_runState(denied, 1);
    EXPECT_EQ(errors.gpsStatus(), expected[i]) << i;
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
