// Speed, pace, climb speed and grade from consecutive fixes.
#include <gtest/gtest.h>

#include "RecordingTestSupport.h"
#include "foundation/Units.h"
#include "recording/LPClimbSpeedo.h"
#include "recording/LPSpeedo.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class LPSpeedoTest : public RecordingTest {
 protected:
  void feed(LP& lp, const loc::Location& fix) {
    lp.locationManagerDidUpdateToLocation_runState_disposition(fix, 0, LPDispositionLive);
  }
};

TEST_F(LPSpeedoTest, NothingBeforeAnActivityIsSelected) {
  LPSpeedo speedo;
  LPClimbSpeedo climb;
  for (const auto& fix : StraightTrack(30, 5.0)) {
    feed(speedo, fix);
    feed(climb, fix);
  }
  double v = -7;
  EXPECT_FALSE(speedo.getSpeed(&v));
  EXPECT_FALSE(speedo.getPace(&v));
  EXPECT_FALSE(climb.getClimbSpeed(&v));
  EXPECT_FALSE(climb.getGradePercent(&v));
  EXPECT_EQ(v, -7);
}

TEST_F(LPSpeedoTest, SpeedAndPaceOverTheTypesTimeWindow) {
  LPSpeedo speedo;
  postActivitySelected();
  ASSERT_EQ(speedo.activity(), host.activity);
  const auto track = StraightTrack(12, 6.0);  // cycle type: 10 s window
  double v = 0;
  for (std::size_t i = 0; i < track.size(); ++i) {
    feed(speedo, track[i]);
    EXPECT_EQ(speedo.getSpeed(&v), i >= 10) << i;
  }
  EXPECT_NEAR(v, 6.0, 1e-6);
  double pace = 0;
  ASSERT_TRUE(speedo.getPace(&pace));
  EXPECT_NEAR(pace, 1.0 / 6.0, 1e-9);

  // Selecting an activity again empties the window.
  postActivitySelected();
  EXPECT_FALSE(speedo.getSpeed(&v));
}

TEST_F(LPSpeedoTest, UnusableFixesAndOutliers) {
  LPSpeedo speedo;
  postActivitySelected();
  cycleType().setMaxSpeed(10.0);
  auto base = Fix(47.0, 8.0, 0);
  feed(speedo, base);
  // Unusable fixes are skipped without replacing the last location.
  feed(speedo, Fix(0.0, 8.0, 1));
  feed(speedo, Fix(47.0, 0.0, 2));
  feed(speedo, Fix(47.0, 8.0001, 3, 0.0));
  feed(speedo, Fix(47.0, 8.0001, 4, -1.0));
  EXPECT_EQ(speedo.rateMeter()->queueCount(), 0);

  // 200 m in one second with a 10 m/s type: an outlier, which adds nothing but
  // becomes the last location.
  auto far = loc::Location(DestinationInRadians(base.coordinate(), 0.0, 200.0), 100.0, 5.0, 10.0,
                           base.timestamp().dateByAddingTimeInterval(5.0));
  feed(speedo, far);
  EXPECT_EQ(speedo.rateMeter()->queueCount(), 0);
  auto next = loc::Location(DestinationInRadians(far.coordinate(), 0.0, 5.0), 100.0, 5.0, 10.0,
                            far.timestamp().dateByAddingTimeInterval(1.0));
  feed(speedo, next);
  EXPECT_EQ(speedo.rateMeter()->queueCount(), 1);
  EXPECT_NEAR(speedo.rateMeter()->totalMeasure(), 5.0, 1e-6);
  // Standing still adds time without distance.
  feed(speedo, loc::Location(next.coordinate(), 100.0, 5.0, 10.0, next.timestamp().dateByAddingTimeInterval(2.0)));
  EXPECT_EQ(speedo.rateMeter()->queueCount(), 2);
  EXPECT_NEAR(speedo.rateMeter()->totalTime(), 3.0, 1e-9);
}

// A fix that shares its second with the one before is a step the windows cannot take alone: its metres
// and its height change go with the next step that has time, as the distance and the climb count them.
TEST_F(LPSpeedoTest, AFixOfTheSameSecondGoesWithTheNextStep) {
  LPSpeedo speedo;
  LPClimbSpeedo climb;
  postActivitySelected();
  // Two fixes a second, 5 m/s and 1 m/s up, the second of each pair half-way to the next second's first.
  const loc::Coordinate2D origin{47.0, 8.0};
  for (int k = 0; k <= 12; ++k) {
    for (double half : {0.0, 0.5}) {
      const loc::Location fix(DestinationInRadians(origin, 0.0, 5.0 * (k + half)), 100.0 + k + half, 5.0, 10.0,
                              T0().dateByAddingTimeInterval(k));
      feed(speedo, fix);
      feed(climb, fix);
    }
    if (k == 1) {
      // The first second's steps: one with time, then the pending half of the second.
      EXPECT_EQ(speedo.rateMeter()->queueCount(), 1);
      EXPECT_NEAR(speedo.rateMeter()->totalMeasure(), 5.0, 1e-6);
    }
  }
  double v = 0, cs = 0;
  ASSERT_TRUE(speedo.getSpeed(&v));
  EXPECT_NEAR(v, 5.0, 1e-6);
  ASSERT_TRUE(climb.getClimbSpeed(&cs));
  EXPECT_NEAR(cs, 1.0, 1e-9);
}

// Fixes too close in time to be judged by their speed (a thousand within one second, stamped with that
// second or with their milliseconds) are carried into the step that completes them: what they carry faces
// the outlier test with that step, so a burst of jitter or a jump hidden in one second never makes a top
// speed no bicycle reaches.
TEST_F(LPSpeedoTest, MetresCarriedFromOneSecondFaceTheOutlierTestWithTheirStep) {
  struct Case {
    const char* name;
    bool milliseconds;  // stamped with their milliseconds, else all with the burst's second
    bool spread;        // 5 km along the way, else jitter of up to 2 m about one spot
  } cases[] = {
      {"jitter in one second", false, false},
      {"jitter over milliseconds", true, false},
      {"5 km in one second", false, true},
      {"5 km over milliseconds", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LPSpeedo speedo;
    postActivitySelected();
    cycleType().setMaxSpeed(17.9);
    const loc::Coordinate2D origin{47.0, 8.0};
    double along = 0, fastest = 0, v = 0;
    auto feedAt = [&](double metres, double seconds, double east) {
      feed(speedo, loc::Location(DestinationInRadians(DestinationInRadians(origin, 0.0, metres), M_PI / 2, east), 100.0,
                                 5.0, 10.0, T0().dateByAddingTimeInterval(seconds)));
      if (speedo.getSpeed(&v)) fastest = std::max(fastest, v);
    };
    for (int k = 0; k <= 15; ++k) feedAt(along = 5.0 * k, k, 0.0);
    for (int j = 1; j <= 1000; ++j) {
      const double east = c.spread ? 0.0 : (j % 2 ? 2.0 : -2.0);
      if (c.spread) along += 5.0;
      feedAt(along, c.milliseconds ? 15.0 + j * 0.000999 : 15.0, east);
    }
    for (int k = 16; k <= 40; ++k) feedAt(along += 5.0, k, 0.0);
    EXPECT_NEAR(fastest, 5.0, 0.6);
    ASSERT_TRUE(speedo.getSpeed(&v));
    EXPECT_NEAR(v, 5.0, 1e-6);
  }
}

TEST_F(LPSpeedoTest, ClimbSpeedAndGrade) {
  LPClimbSpeedo climb;
  postActivitySelected();
  // 50 m window of grade, 10 s of climb: 10 m steps rising 1 m each.
  std::vector<double> alts;
  for (int i = 0; i < 12; ++i) alts.push_back(100.0 + i);
  for (const auto& fix : StraightTrack(12, 10.0, alts)) feed(climb, fix);
  double cs = 0, grade = 0;
  ASSERT_TRUE(climb.getClimbSpeed(&cs));
  EXPECT_NEAR(cs, 1.0, 1e-9);
  ASSERT_TRUE(climb.getGradePercent(&grade));
  EXPECT_NEAR(grade, 10.0, 1e-6);

  // Same place, rising altitude: climb speed goes up, the grade stays.
  LPClimbSpeedo still;
  postActivitySelected();
  for (int i = 0; i < 12; ++i) feed(still, Fix(47.0, 8.0, i, 5.0, 100.0 + 2.0 * i));
  ASSERT_TRUE(still.getClimbSpeed(&cs));
  EXPECT_NEAR(cs, 2.0, 1e-9);
  EXPECT_FALSE(still.getGradePercent(&grade));

  // Altitude exactly 0 or no vertical accuracy: ignored by the climb meters,
  // used by the speed meter.
  LPClimbSpeedo c2;
  LPSpeedo s2;
  postActivitySelected();
  const auto track = StraightTrack(12, 5.0, std::vector<double>(12, 0.0));
  for (const auto& fix : track) {
    feed(c2, fix);
    feed(s2, fix);
  }
  for (int i = 0; i < 12; ++i) feed(c2, Fix(47.0, 8.0 + i * 1e-4, 20 + i, 5.0, 100.0 + i, -1.0));
  EXPECT_FALSE(c2.getClimbSpeed(&cs));
  EXPECT_TRUE(s2.getSpeed(&cs));
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
