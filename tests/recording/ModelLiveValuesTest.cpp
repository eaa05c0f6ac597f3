// The Model's live values through whole rides on the fake clock: a stress ride
// (stop detection, a wild fix, a long weak-signal stretch, a user stop), the
// values outside a ride and from stored rows, and the distance totals.
#include <gtest/gtest.h>

#include <cmath>

#include "RecordingTestSupport.h"
#include "RideTrack.h"
#include "foundation/Globals.h"
#include "foundation/Units.h"
#include "recording/AlertTooMuchBadGPSTime.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

constexpr std::int32_t kCyclingActivityID = 4;

class ModelLiveValuesTest : public RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    gWeight = 75;
    gAppDistanceMeasure = 2;
    Activity::setSelectedActivityID(kCyclingActivityID);
    SQLStatement::executeWithSQL("PRAGMA synchronous=OFF");
  }
  static double rateTimeThreshold() { return Activity::selectedActivity()->activityType()->rateTimeThreshold(); }
  static double coordinateRowsDistance(std::int32_t runID) {
    SQLStatement s("SELECT SUM(distanceDelta) FROM coordinate WHERE runID=?");
    s.bindInt(runID);
    s.step();
    return s.columnDouble();
  }
  static std::vector<std::string> stopRows(std::int32_t runID) {
    std::vector<std::string> out;
    SQLStatement s("SELECT action, timeOffset FROM stopDetection WHERE runID=? ORDER BY sequenceID");
    s.bindInt(runID);
    while (s.step() == SQLITE_ROW) {
      const int action = s.columnInt();
      out.push_back(ns::format("%d@%g", action, s.columnDouble()));
    }
    return out;
  }
};

// The stress ride, 1 fix a second from T0, started at 0.5 s so that the
// 10 s bad-GPS ticks (10.5, 20.5, ...) never coincide with a fix:
//   0..300     north at 6 m/s, climbing 200 -> 230 m
//   300..420   standing (jittered): stop detection finds a stop
//   420..720   east at 7 m/s; a wild fix 500 m off at 600.5 s
//   720..1120  east at 7 m/s with a weak signal: hAcc 150 m, vAcc -1
//   1120..1250 east at 7 m/s, good again
//   1250..1450 standing while the user has stopped the ride (1250.5 .. 1450.5)
//   1450..1600 east at 7 m/s; stopped at 1600.5 and done.
std::vector<loc::Location> StressTrack() {
  auto good = MakeTrack(T0(), {45.0, 7.0}, 200.0,
                        {{300, 0, 6.0, 230},
                         {120, 0, 0, 230},
                         {300, 90, 7.0, 230},
                         {400, 90, 7.0, 230},
                         {130, 90, 7.0, 230},
                         {200, 90, 0, 230},
                         {150, 90, 7.0, 230}});
  for (std::size_t i = 721; i <= 1120; ++i) {
    good[i] = loc::Location(good[i].coordinate(), good[i].altitude(), 150.0, -1.0, good[i].timestamp());
  }
  const loc::Location& before = good[600];
  good.insert(good.begin() + 601, loc::Location(Destination(before.coordinate(), 90.0, 500.0), before.altitude(), 5, 8,
                                                before.timestamp().dateByAddingTimeInterval(0.5)));
  return good;
}

TEST_F(ModelLiveValuesTest, StressRide) {
  gStopDetectionEnabled = true;
  gBadGPSTimeEnabled = true;
  gBadGPSTimeTimeLimit = 300;
  gBadGPSTimePercentTime = 0;
  gNewRouteOfficialDistance = 20000;
  gNewRouteOfficialRunTime = 3600;
  const auto track = StressTrack();
  std::vector<loc::Location> moving;  // the oracle's track: without the wild fix
  for (const auto& l : track) {
    if (std::fmod(l.timestamp().timeIntervalSinceDate(T0()), 1.0) == 0.0) moving.push_back(l);
  }
  const TrackOracle o = Oracle(moving);
  Model::loadLocationManager();
  loc::ScriptedSource::shared().addLocations(track);
  runUntil(0.5);
  Model::startAndWarn(true);
  const std::int32_t runID = Model::getCurrentRunID();
  double v = 0;

  // Before the activity's rate time threshold there is no average, by the
  // clock nor by run time; right after it there is one.
  const double threshold = rateTimeThreshold();
  ASSERT_GT(threshold, 2);
  ASSERT_LT(threshold, 200);
  runUntil(0.5 + threshold - 1);
  EXPECT_FALSE(Model::getRunAverageSpeed(&v));
  EXPECT_FALSE(Model::getRunAveragePace(&v));
  runUntil(0.5 + threshold + 1);
  EXPECT_TRUE(Model::getRunAverageSpeed(&v));

  // 250.7 s: 250.2 s of run time (no stop yet); about 6 m/s.
  runUntil(250.7);
  double runTime = 0;
  ASSERT_TRUE(Model::getRunTime(&runTime));
  EXPECT_NEAR(runTime, 250.2, 1e-6);
  EXPECT_EQ(Model::getStoppedTime(), 0);
  // The distance is that of the last coordinate row culling has written,
  // which lags the newest fix by the fixes it still holds.
  const double d250 = Model::getRunDistance();
  EXPECT_NEAR(d250, coordinateRowsDistance(runID), 0.01);
  EXPECT_LE(d250, 6 * 250.0);
  EXPECT_GE(d250, 6 * (250.0 - 20));
  ASSERT_TRUE(Model::getRunSpeed(&v));
  EXPECT_NEAR(v, 6.0, 0.05);
  ASSERT_TRUE(Model::getRunPace(&v));
  EXPECT_NEAR(v, 1 / 6.0, 0.002);
  // The average pairs that distance with the run time it was reached at (the
  // path begins at the fix of 1 s, half a second into the ride): about 6 m/s,
  // not the lagging distance over the present run time.
  double reached = 0;
  ASSERT_TRUE(Model::getRunReached(nullptr, &reached));
  EXPECT_NEAR(reached, d250 / 6 + 0.5, 0.01);
  ASSERT_TRUE(Model::getRunAverageSpeed(&v));
  EXPECT_DOUBLE_EQ(v, d250 / reached);
  EXPECT_NEAR(v, 6.0, 0.02);
  ASSERT_TRUE(Model::getRunAveragePace(&v));
  EXPECT_DOUBLE_EQ(v, reached / d250);
  // Past one kilometre the split is the speed over the last 1000 m covered:
  // 6 m/s, however far culling lags the clock.
  ASSERT_TRUE(Model::getRunSplitSpeed(&v));
  EXPECT_NEAR(v, 6.0, 0.02);
  ASSERT_TRUE(Model::getRunSplitPace(&v));
  EXPECT_NEAR(v, 1 / 6.0, 0.001);
  ASSERT_TRUE(Model::getRunRemainingDistance(&v));
  EXPECT_DOUBLE_EQ(v, 20000 - d250);
  ASSERT_TRUE(Model::getRunRemainingTime_runTime(&v, runTime));
  EXPECT_DOUBLE_EQ(v, 3600 - runTime);
  EXPECT_EQ(Model::getGPSStatus(), 5);

  // 400.2 s: standing since 300 s, the stop has been detected: speed 0, no
  // pace, and the detected stop has moved from run time to stopped time.
  runUntil(400.2);
  ASSERT_TRUE(Model::getRunSpeed(&v));
  EXPECT_EQ(v, 0);
  ASSERT_TRUE(Model::getRunPace(&v));
  EXPECT_EQ(v, kNoPace);
  const double stopped400 = Model::getStoppedTime();
  EXPECT_GT(stopped400, 60);
  ASSERT_TRUE(Model::getRunTime(&runTime));
  EXPECT_NEAR(runTime + stopped400, 399.7, 1e-6) << "run and stopped time share the clock";

  // Weak signal. The GPS status is the mean quality of the last five fixes
  // over 3, rounded; a good fix is worth 2 * 5 + 5 = 15, a weak one 2 * 2 + 0
  // = 4 (150 m gives 2 bars, a vertical accuracy of -1 none). With four weak
  // fixes in (724 s) the status is (15 + 4 * 4) / 5 / 3 = 2.07, so 2: bad.
  // Bad-GPS time sits before the GPS status in the chain, so at each fix it
  // sees the status of the fixes before: it first finds 2 at the fix of 725 s
  // and counts the second since the step before, the fix of 724 s. Every
  // later step (fixes and the 10 s ticks at .5 s) adds its interval: at
  // 1000.7 s, after the tick of 1000.5 s, 1000.5 - 724 = 276.5 s.
  runUntil(1000.7);
  EXPECT_EQ(Model::getGPSStatus(), 1) << "five weak fixes: 4 / 3 rounds to 1";
  double bad = 0;
  EXPECT_FALSE(Model::getRunBadGPSTime(&bad)) << "not above the 300 s limit yet";
  EXPECT_DOUBLE_EQ(bad, 276.5);

  // The user stop.
  runUntil(1250.5);
  Model::stopAndWarn(true);
  runUntil(1450.5);
  Model::startAndWarn(true);
  EXPECT_EQ(Model::getCurrentRunID(), runID);
  runUntil(1600.5);
  Model::stopAndWarn(true);
  Model::doneAndWarn_discard_autoSendMessages(false, false, true);
  ASSERT_EQ(Model::getRunState(), 3);

  // The first good fix (1121 s) still sees five weak ones (1); the second
  // (1122 s) sees (4 * 4 + 15) / 5 / 3 = 2 and counts its second; the third
  // sees 3. So 1122 - 724 = 398 s, above the 300 s limit: too much, and the
  // warning follows Done.
  EXPECT_TRUE(Model::getRunBadGPSTime(&bad));
  EXPECT_DOUBLE_EQ(bad, 398);
  EXPECT_TRUE(AlertTooMuchBadGPSTime::alertShown());

  // Stopped time: the detected stop of the stand (from its stop-detection
  // rows) and the 200 s of the user stop; run time is the rest of the 1600 s.
  const auto rows = stopRows(runID);
  ASSERT_GE(rows.size(), 3u);
  double detected = 0, stopAt = -1;
  for (const std::string& r : rows) {
    int action = 0;
    double at = 0;
    ASSERT_EQ(std::sscanf(r.c_str(), "%d@%lf", &action, &at), 2);
    if (action == 3) stopAt = at;
    if (action == 2 && stopAt >= 0) {
      detected += at - stopAt;
      EXPECT_GE(stopAt, 290) << r;
      EXPECT_LE(at, 430) << r;
      stopAt = -1;
    }
  }
  EXPECT_NEAR(detected, 120, 15) << ::testing::PrintToString(rows);
  EXPECT_NEAR(Model::getStoppedTime(), detected + 200, 1) << ::testing::PrintToString(rows);
  ASSERT_TRUE(Model::getRunTime(&runTime));
  EXPECT_NEAR(runTime, 1600 - detected - 200, 1);
  // The wild fix was dropped: the distance is the track's.
  EXPECT_NEAR(Model::getRunDistance(), o.distance, o.distance * 0.002);
  ASSERT_TRUE(Model::getRunAverageSpeed(&v));
  EXPECT_DOUBLE_EQ(v, Model::getRunDistance() / runTime);
  ASSERT_TRUE(Model::getRunMaxSpeed(&v));
  EXPECT_NEAR(v, 7.0, 0.1);
  EXPECT_NEAR(Model::getRunAscent(), 30, 10);
}

// Outside a ride the values are those of no ride; the elevation is the current
// fix's when its vertical accuracy is positive.
TEST_F(ModelLiveValuesTest, OutsideARide) {
  Model::loadLocationManager();
  loc::ScriptedSource::shared().addLocations({Fix(47, 8, 1, 5, 432, 10), Fix(47, 8, 2, 5, 433, -1)});
  runUntil(1.5);
  double v = -7;
  EXPECT_FALSE(Model::getRunTime(&v));
  EXPECT_EQ(Model::getRunDistance(), 0);
  EXPECT_FALSE(Model::getRunSpeed(&v));
  EXPECT_FALSE(Model::getRunPace(&v));
  EXPECT_FALSE(Model::getRunAverageSpeed(&v));
  EXPECT_EQ(v, -7) << "outputs are left alone";
  ASSERT_TRUE(Model::getRunElevation(&v));
  EXPECT_EQ(v, 432);
  runUntil(2.5);
  EXPECT_FALSE(Model::getRunElevation(&v)) << "vertical accuracy -1";
  EXPECT_EQ(Model::getRunBatteryUsage(), 0);
  EXPECT_EQ(Model::getStoppedTime(), 0);
}

// The bad-GPS verdict on stored rides: a time limit, else a share of the run time.
TEST_F(ModelLiveValuesTest, BadGPSVerdict) {
  struct Case {
    double limit;
    std::int32_t percent;
    double badGPSTime, runTime;
    bool tooMuch;
  };
  const Case cases[] = {
      {300, 0, 301, 1000, true}, {300, 0, 300, 1000, false}, {0, 20, 250, 1000, true},   {0, 20, 150, 1000, false},
      {0, 20, 25, 100, false},   {0, 20, 31, 0, true},       {300, 20, 250, 1000, true}, {0, 0, 5000, 1000, false},
  };
  gBadGPSTimeEnabled = true;
  for (const Case& c : cases) {
    std::int32_t runID = addRun(0, c.runTime, 1000);
    SQLStatement s("UPDATE run SET badGPSTime=? WHERE runID=?");
    s.bindDouble(c.badGPSTime);
    s.bindInt(runID);
    s.step();
    Model::reviewRunID(runID);
    gBadGPSTimeTimeLimit = c.limit;
    gBadGPSTimePercentTime = c.percent;
    double b = 0;
    EXPECT_EQ(Model::getRunBadGPSTime(&b), c.tooMuch) << c.limit << " " << c.percent << " " << c.badGPSTime;
    EXPECT_EQ(b, c.badGPSTime);
  }
  gBadGPSTimeEnabled = false;
  double b = -1;
  EXPECT_FALSE(Model::getRunBadGPSTime(&b));
  EXPECT_EQ(b, 0);
}

// What is left of a route, never negative; typed values before the official run.
TEST_F(ModelLiveValuesTest, RemainingDistanceAndTime) {
  const std::int32_t routeID = Route::
      addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
          "Loop", true, true, true, true, true, 10000, 0, false);
  const std::int32_t official = addRun(routeID, 2000, 9000, kCyclingActivityID, true);
  const std::int32_t done = addRun(routeID, 1800, 10200, kCyclingActivityID);
  Model::reviewRunID(done);
  double v = -1;
  ASSERT_TRUE(Model::getRunRemainingDistance(&v));
  EXPECT_EQ(v, 0) << "10.2 km done on a 10 km route";
  ASSERT_TRUE(Model::getRunRemainingTime_runTime(&v, 1800));
  EXPECT_EQ(v, 0);

  // Without a typed distance the official run's distance counts.
  Route::
      updateRouteWithRouteID_name_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
          routeID, "Loop", true, true, true, true, true, 0, 2400, false);
  const std::int32_t shorter = addRun(routeID, 1000, 6000, kCyclingActivityID);
  Model::reset();
  Model::reviewRunID(shorter);
  ASSERT_EQ(Route::getOfficialRunIDForRouteID(routeID), official);
  ASSERT_TRUE(Model::getRunRemainingDistance(&v));
  EXPECT_EQ(v, 3000);
  ASSERT_TRUE(Model::getRunRemainingTime_runTime(&v, 1000));
  EXPECT_EQ(v, 1400) << "typed official time 2400 s";
  ASSERT_TRUE(Model::getRunRemainingTime_runTime(&v, -50));
  EXPECT_EQ(v, 2400) << "a negative run time counts as 0";
  Route::
      updateRouteWithRouteID_name_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
          routeID, "Loop", true, true, true, true, true, 0, 0, false);
  ASSERT_TRUE(Model::getRunRemainingTime_runTime(&v, 1000));
  EXPECT_DOUBLE_EQ(v, 3000 / 6.0) << "remaining distance at the average speed";
}

// Only the user's own rides that are not bare paths count.
TEST_F(ModelLiveValuesTest, DistanceTotals) {
  const std::int32_t route = addRoute("A");
  const std::int32_t mine = addRun(route, 100, 1000, 1);
  addRun(0, 100, 2000, kCyclingActivityID);
  const std::int32_t theirs = addRun(route, 100, 4000, 1);
  const std::int32_t path = addRun(route, 100, 8000, 1);
  Run::setCompetitorID_forRun(Competitor::addCompetitorWithCompetitorIconID_name_initials_share(1, "Ann", "A", 0),
                              theirs);
  Run::setPathOnly_forRun(true, path);
  EXPECT_EQ(Model::readOdometer(), 3000);
  EXPECT_EQ(Model::readOdometerWithRouteID(route), 1000);
  EXPECT_EQ(Model::readOdometerWithActivityID(kCyclingActivityID), 2000);
  EXPECT_EQ(Model::readOdometerWithActivityTypeID(Activity::activityWithID(1)->activityTypeID()), 1000);
  EXPECT_EQ(Model::readOdometerWithRouteID(route + 100), 0);
  (void)mine;
}

// Notes typed before a ride wait in the kelvo row; a ride keeps its own.
TEST_F(ModelLiveValuesTest, Notes) {
  Model::loadLocationManager();
  Model::setRunNotes("before");
  EXPECT_EQ(Model::getKelvoNotes(), "before");
  EXPECT_EQ(Model::getRunNotes(), "before");
  Model::startAndWarn(true);
  const std::int32_t runID = Model::getCurrentRunID();
  EXPECT_EQ(Model::getRunNotes(), "before") << "a new ride takes them over";
  Model::setRunNotes("during");
  EXPECT_EQ(Run::getNotesForRun(runID), "during");
  EXPECT_EQ(Model::getKelvoNotes(), "during");
  Model::stopAndWarn(true);
  Model::doneAndWarn_discard_autoSendMessages(false, false, false);
  Model::setRunNotes("after");
  EXPECT_EQ(Run::getNotesForRun(runID), "after");
  EXPECT_EQ(Model::getKelvoNotes(), "") << "Done cleared them; the finished ride's notes stay its own";
  EXPECT_EQ(Model::getRunNotes(), "after");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
