// Racing against earlier rides: a competitor's ride and one own ride on a
// route, then a faster second ride compared with them at its present point.
// The expected values come from the earlier rides' constant speeds, not from
// their stored rows.
#include <gtest/gtest.h>

#include <utility>

#include <algorithm>

#include "RecordingTestSupport.h"
#include "RideTrack.h"
#include "foundation/Globals.h"
#include "foundation/Units.h"
#include "storage/Activity.h"
#include "storage/Route.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

constexpr std::int32_t kCyclingActivityID = 4;

class ModelComparisonsTest : public RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    gStopDetectionEnabled = false;
    Activity::setSelectedActivityID(kCyclingActivityID);
    SQLStatement::executeWithSQL("PRAGMA synchronous=OFF");
    routeID = addRoute("Lakeside");
    Model::loadLocationManager();
  }

  // 600 s due east from 45 N 7 E at a constant speed, started on its first
  // fix at `startAt`: its coordinates then lie at distance = speed * run time.
  std::int32_t startRide(double startAt, double speed) { return startRideOn(startAt, {{600, 90, speed, 200}}); }
  // The same on legs of its own; a stand's fixes lie within `jitter` metres of its place.
  std::int32_t startRideOn(double startAt, const std::vector<TrackLeg>& legs, double jitter = 0.3) {
    return startRideWith(startAt, MakeTrack(at(startAt), {45.0, 7.0}, 200, legs, jitter));
  }
  std::int32_t startRideWith(double startAt, const std::vector<loc::Location>& track) {
    Route::setSelectedRouteID_setSelectedActivity(routeID, false);
    loc::ScriptedSource::shared().addLocations(track);
    runUntil(startAt);
    Model::startAndWarn(true);
    return Model::getCurrentRunID();
  }
  // A ride at 0 s made the competitor Bo's, then the route's own ride at 1000 s: their run IDs.
  std::pair<std::int32_t, std::int32_t> competitorsThenOwnRide(double competitorSpeed, double ownSpeed) {
    const std::int32_t competitorRun = startRide(0, competitorSpeed);
    finishRide(0);
    Run::setCompetitorID_forRun(Competitor::addCompetitorWithCompetitorIconID_name_initials_share(1, "Bo", "B", 0),
                                competitorRun);
    const std::int32_t own = startRide(1000, ownSpeed);
    finishRide(1000);
    return {competitorRun, own};
  }
  void finishRide(double startAt) {
    runUntil(startAt + 600.5);
    Model::stopAndWarn(true);
    Model::doneAndWarn_discard_autoSendMessages(false, false, false);
    Model::reset();
  }

  std::int32_t routeID = -1;
};

TEST_F(ModelComparisonsTest, SecondRideAgainstTheFirstAndACompetitor) {
  constexpr double kCompetitorSpeed = 4, kFirstSpeed = 5, kSecondSpeed = 6;
  const auto [competitorRun, first] = competitorsThenOwnRide(kCompetitorSpeed, kFirstSpeed);
  // The competitor's ride, recorded first, became the official run; the
  // route's own ride takes over, as in the run editor.
  Run::setOfficial_forRun(true, first);
  ASSERT_EQ(Route::getOfficialRunIDForRouteID(routeID), first);

  const std::int32_t second = startRide(2000, kSecondSpeed);
  // The live ride is left out of the ranking: the first ride is the only one,
  // so it is the best and there is no median or worst to race.
  EXPECT_EQ(Model::getSpecialRunForRun_kind(second, 0), first);
  EXPECT_EQ(Model::getSpecialRunForRun_kind(second, 1), -1);
  EXPECT_EQ(Model::getSpecialRunForRun_kind(second, 2), -1);
  EXPECT_EQ(Model::getSpecialRunForRun_kind(second, 7), -1);
  ASSERT_EQ(Route::competitorRunIDsForRouteID(routeID), std::vector<std::int32_t>{competitorRun});

  const double firstDistance = runColumn("distance", first);
  for (double t : {100.3, 333.3, 512.7}) {
    SCOPED_TRACE(t);
    runUntil(2000 + t);
    double r = 0;
    ASSERT_TRUE(Model::getRunTime(&r));
    ASSERT_NEAR(r, t, 1e-6);
    const double d = Model::getRunDistance();
    ASSERT_GT(d, 0);
    // The live distance is the last culled point's, reached some seconds
    // before the present run time; the other rides are read at that moment.
    double reached = 0;
    ASSERT_TRUE(Model::getRunReached(nullptr, &reached));
    EXPECT_NEAR(reached, d / kSecondSpeed, 0.01);
    EXPECT_GT(r - reached, 1) << "culling holds fixes back";
    double v = 0;
    // The time the first ride needed for the distance covered so far, plus the
    // time since this ride was there, and the distance the first ride had
    // covered by then; past its end, its end (lookups never extrapolate).
    const double firstTime = std::min(d / kFirstSpeed, 600.0) + (r - reached);
    ASSERT_TRUE(Model::getSpecialRunTime_run_kind(&v, second, 0));
    EXPECT_NEAR(v, firstTime, 0.01);
    ASSERT_TRUE(Model::getSpecialRunDistance_run_kind(&v, second, 0));
    EXPECT_NEAR(v, kFirstSpeed * reached, 0.05);
    ASSERT_TRUE(Model::getSpecialRunSpeed_run_kind(&v, second, 0));
    EXPECT_NEAR(v, kFirstSpeed, 0.01);
    ASSERT_TRUE(Model::getSpecialRunPace_run_kind(&v, second, 0));
    EXPECT_NEAR(v, 1 / kFirstSpeed, 0.001);
    ASSERT_TRUE(Model::getSpecialRunAverageSpeed_run_kind(&v, second, 0));
    EXPECT_NEAR(v, kFirstSpeed, 0.01);
    ASSERT_TRUE(Model::getSpecialRunAveragePace_run_kind(&v, second, 0));
    EXPECT_NEAR(v, 1 / kFirstSpeed, 0.001);
    EXPECT_FALSE(Model::getSpecialRunTime_run_kind(&v, second, 2));

    // Ahead of the best, in metres and in seconds.
    double diff = 0;
    ASSERT_EQ(Route::bmwDiffDistanceForDistance_run_pBMWDiffDistance(d, second, &diff), 0);
    EXPECT_NEAR(diff, d - kFirstSpeed * reached, 0.05);
    ASSERT_EQ(Route::bmwDiffTimeForRunTime_run_pBMWDiffTime(r, second, &diff), 0);
    EXPECT_NEAR(diff, firstTime - r, 0.01);

    ASSERT_TRUE(Model::getCompetitorRunTime_run_competitorRunID(&v, second, competitorRun));
    EXPECT_NEAR(v, std::min(d / kCompetitorSpeed, 600.0) + (r - reached), 0.01);
    ASSERT_TRUE(Model::getCompetitorRunDistance_run_competitorRunID(&v, second, competitorRun));
    EXPECT_NEAR(v, kCompetitorSpeed * reached, 0.05);
    EXPECT_NEAR(Route::competitorDiffDistanceForDistance_run_competitorRunID(d, second, competitorRun),
                d - kCompetitorSpeed * reached, 0.05);

    // The official run (the first) sets the distance still to go.
    ASSERT_TRUE(Model::getRunRemainingDistance(&v));
    const double toGo = std::max(firstDistance - d, 0.0);
    EXPECT_DOUBLE_EQ(v, toGo);
    double average = 0;
    ASSERT_TRUE(Model::getRunAverageSpeed(&average));
    ASSERT_TRUE(Model::getRunRemainingTime_runTime(&v, r));
    EXPECT_DOUBLE_EQ(v, toGo / average);
  }
  finishRide(2000);

  // Stored rides compare by their totals, and never with themselves: the
  // faster second ride is now the best, so its best is the first ride.
  EXPECT_EQ(Model::getSpecialRunForRun_kind(second, 0), first);
  EXPECT_EQ(Model::getSpecialRunForRun_kind(second, 2), first);
  EXPECT_EQ(Model::getSpecialRunForRun_kind(first, 0), second);
  EXPECT_EQ(Model::getSpecialRunForRun_kind(first, 2), second);
  double v = 0;
  ASSERT_TRUE(Model::getSpecialRunTime_run_kind(&v, first, 0));
  EXPECT_EQ(v, runColumn("runTime", second));
  ASSERT_TRUE(Model::getSpecialRunDistance_run_kind(&v, first, 0));
  EXPECT_EQ(v, runColumn("distance", second));
  ASSERT_TRUE(Model::getSpecialRunAverageSpeed_run_kind(&v, first, 0));
  EXPECT_DOUBLE_EQ(v, runColumn("distance", second) / runColumn("runTime", second));
  ASSERT_TRUE(Model::getSpecialRunSpeed_run_kind(&v, first, 0));
  EXPECT_EQ(v, 0) << "no current speed of a ride that is not being shown live";
  ASSERT_TRUE(Model::getCompetitorRunTime_run_competitorRunID(&v, first, competitorRun));
  EXPECT_EQ(v, runColumn("runTime", competitorRun));
  EXPECT_FALSE(Model::getCompetitorRunTime_run_competitorRunID(&v, first, -1));
}

// The live distance lags the clock by what culling holds back; read at the
// moment the ride reached it, a ride the same as the best races level at every
// step and a faster one leads from the first minute. The average is the ride's
// constant speed throughout, not the lagging distance over the present time.
TEST_F(ModelComparisonsTest, RacesAndTheAverageUseTheMomentTheDistanceWasReached) {
  constexpr double kBestSpeed = 5;
  const std::int32_t best = startRide(0, kBestSpeed);
  finishRide(0);
  struct Case {
    double speed;
    int sign;  // of the gaps: 0 level, 1 ahead
  } cases[] = {{kBestSpeed, 0}, {kBestSpeed * 1.1, 1}};
  double startAt = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    const std::int32_t live = startRide(startAt, c.speed);
    ASSERT_EQ(Model::getSpecialRunForRun_kind(live, 0), best);
    // Until the faster ride passes the best's end (3000 m at 545 s).
    for (double t = 60.5; t < 540; t += 17) {
      SCOPED_TRACE(t);
      runUntil(startAt + t);
      double r = 0, average = 0, time = 0, distance = 0, timeGap = 0, distanceGap = 0;
      ASSERT_TRUE(Model::getRunTime(&r));
      const double d = Model::getRunDistance();
      ASSERT_TRUE(Model::getRunAverageSpeed(&average));
      EXPECT_NEAR(average, c.speed, 0.01);
      ASSERT_TRUE(Model::getSpecialRunTime_run_kind(&time, live, 0));
      ASSERT_TRUE(Model::getSpecialRunDistance_run_kind(&distance, live, 0));
      ASSERT_EQ(Route::bmwDiffTimeForRunTime_run_pBMWDiffTime(r, live, &timeGap), 0);
      ASSERT_EQ(Route::bmwDiffDistanceForDistance_run_pBMWDiffDistance(d, live, &distanceGap), 0);
      EXPECT_NEAR(time - r, timeGap, 1e-9);
      EXPECT_NEAR(d - distance, distanceGap, 1e-9);
      if (c.sign == 0) {
        EXPECT_NEAR(timeGap, 0, 0.05);
        EXPECT_NEAR(distanceGap, 0, 0.1);
      } else {
        // Ahead by a tenth of the best's time for the distance (d / 5.5 s
        // against d / 5 s) and a tenth of its distance then.
        EXPECT_NEAR(timeGap, d / kBestSpeed - d / c.speed, 0.05);
        EXPECT_NEAR(distanceGap, d - kBestSpeed * d / c.speed, 0.1);
        EXPECT_GT(timeGap, 0);
      }
    }
    runUntil(startAt + 600.5);
    Model::stopAndWarn(true);
    Model::doneAndWarn_discard_autoSendMessages(false, true, false);
    Model::reset();
    startAt += 1000;
  }
}

// A rider who stands still keeps no new point, while the earlier ride goes on: the race counts the time
// stood, from the place the rider reached (not the last point kept), standing, once moving again and once
// stopped there; so does the average. In motion it stays as it was. With stop detection on, a stop it finds
// is no run time and the race holds (it finds none among fixes that do not move at all): at the place the
// stop began, also while the rider moves off inside the box the stop was found in, whose way out gets its run
// time only once the stop ends.
TEST_F(ModelComparisonsTest, TheRaceCountsTheTimeStood) {
  constexpr double kBestSpeed = 5, kSpeed = 5.5, kStandAt = 400;
  const std::int32_t best = startRide(0, kBestSpeed);
  finishRide(0);
  double startAt = 1000;
  for (const double standFor : {120.0, 200.0}) {  // a stand in the middle, and one to the end of the ride
    // Where the ride is at a moment of the clock since its start.
    const auto along = [&](double t) {
      return kSpeed * (std::min(t, kStandAt) + std::max(t - kStandAt - standFor, 0.0));
    };
    for (const bool stopDetection : {false, true}) {
      for (const double jitter : {0.0, 0.3}) {
        SCOPED_TRACE(testing::Message() << "stand " << standFor << " s, stop detection " << stopDetection << ", jitter "
                                        << jitter);
        gStopDetectionEnabled = stopDetection;
        const std::int32_t live = startRideOn(
            startAt, {{kStandAt, 90, kSpeed, 200}, {standFor, 90, 0, 200}, {200 - standFor, 90, kSpeed, 200}}, jitter);
        ASSERT_EQ(Model::getSpecialRunForRun_kind(live, 0), best);
        // The place at clock time t against the best at the run time then (a stop found is no run time). In
        // motion the race is taken where the last kept point is, some seconds back: that gap differs from
        // now's by a tenth of a second a second (5.5 m/s against 5 m/s).
        const auto expectRace = [&](double t, double slack) {
          double r = 0, time = 0, distance = 0, timeGap = 0, average = 0, speed = -1;
          ASSERT_TRUE(Model::getRunTime(&r));
          // In a stop found (the ride's first stop counted) the run time stands at the clock time it began.
          const bool inStop =
              stopDetection && Model::getRunState() == RunStateRunning && Model::getRunSpeed(&speed) && speed == 0;
          const double d = Model::getRunDistance(), place = along(inStop ? r : t);
          ASSERT_TRUE(Model::getSpecialRunTime_run_kind(&time, live, 0));
          ASSERT_TRUE(Model::getSpecialRunDistance_run_kind(&distance, live, 0));
          EXPECT_NEAR(time - r, place / kBestSpeed - r, slack) << "gap in time";
          EXPECT_NEAR(d - distance, place - kBestSpeed * r, slack * kBestSpeed) << "gap in distance";
          ASSERT_EQ(Route::bmwDiffTimeForRunTime_run_pBMWDiffTime(r, live, &timeGap), 0);
          EXPECT_NEAR(timeGap, time - r, 1e-9);
          ASSERT_TRUE(Model::getRunAverageSpeed(&average));
          EXPECT_NEAR(average, place / r, slack / 50);
        };
        std::vector<double> moments;
        for (double t = 300.5; t < 600; t += 7) moments.push_back(t);
        for (double t = kStandAt + standFor + 0.5; t < std::min(kStandAt + standFor + 30, 600.0); t += 1)
          moments.push_back(t);
        std::sort(moments.begin(), moments.end());
        for (const double t : moments) {
          SCOPED_TRACE(t);
          runUntil(startAt + t);
          expectRace(t, t > kStandAt && t < kStandAt + standFor ? 1.2 : 2.5);
        }
        runUntil(startAt + 600.5);
        Model::stopAndWarn(true);
        {
          SCOPED_TRACE("stopped");
          expectRace(600.5, 1.2);
        }
        Model::doneAndWarn_discard_autoSendMessages(false, true, false);
        Model::reset();
        // Kept when a prompt about its stops came first: not to be raced by the next.
        Run::deleteRun(live);
        startAt += 1000;
      }
    }
  }
  gStopDetectionEnabled = false;
}

// Moving on from a stand, a rider keeps no point past it for a while: culling holds the fixes after it until
// the path bends or a leg of the activity's length is done, minutes at a walking pace on a bike. Until one is
// kept, the race and the average go on from the newest place reached, at the run time the rider was there,
// so the time stood still counts. Every 5 s after the stand: walker and cyclist, long and short stands, a gap
// of fixes inside the stand, just before it, across its end or hiding it whole, stop detection off and on (the
// run time there is the stopwatch's, whatever it left out).
TEST_F(ModelComparisonsTest, TheTimeStoodCountsOnceMovingAgain) {
  constexpr std::int32_t kWalkingActivityID = 2, kWalkTypeID = 1;
  constexpr double kBestSpeed = 0.8, kStandAt = 300, kAfter = 200;
  const std::int32_t best = startRideOn(0, {{2400, 90, kBestSpeed, 200}});
  runUntil(2400.5);
  Model::stopAndWarn(true);
  Model::doneAndWarn_discard_autoSendMessages(false, false, false);
  Model::reset();
  struct Case {
    bool walking;
    double speed, standFor;
    double gapFrom, gapFor;  // no fixes from gapFrom s into the ride for gapFor s
    bool stopDetection;
    // Stop detection measures a stand only on a track that moves on both axes: due north it finds none.
    double bearing, jitter;
  };
  const Case cases[] = {
      {true, 0.7, 600, 0, 0, false, 0, 0},
      {true, 0.7, 600, 0, 0, true, 45, 0.3},
      {true, 0.7, 30, 0, 0, true, 45, 0.3},     // too short a stand for stop detection to find
      {true, 0.7, 600, 400, 240, false, 0, 0},  // a gap inside the stand
      {false, 0.7, 600, 0, 0, false, 0, 0},
      {false, 0.7, 30, 0, 0, false, 45, 0.3},
      {false, 0.7, 120, 240, 60, false, 0, 0.3},   // a gap in motion, then the stand
      {false, 3, 200, 350, 100, true, 45, 0.3},    // stop detection has a cyclist at 0.7 m/s stopped throughout
      {true, 0.7, 600, 400, 240, true, 45, 0.3},   // a gap inside the stand, stop detection on
      {false, 0.7, 600, 400, 240, false, 0, 0},    // a gap inside the stand
      {false, 3, 600, 400, 240, true, 45, 0.3},    // the same, stop detection on
      {true, 0.7, 120, 240, 60, false, 0, 0.3},    // a gap in motion, then the stand
      {true, 0.7, 300, 500, 150, false, 45, 0.3},  // fixes come again only once moving on
      {false, 0.7, 300, 500, 150, false, 45, 0.3},
      {true, 0.7, 300, 280, 340, false, 45, 0.3},  // the stand hidden in a gap
      {false, 0.7, 300, 280, 340, false, 0, 0},
      {true, 0.7, 300, 280, 340, true, 45, 0.3},  // the same, stop detection on
      {false, 3, 300, 280, 340, true, 45, 0.3},
  };
  double startAt = 3000;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.walking ? "walking" : "cycling") << " at " << c.speed << " m/s, stand "
                                    << c.standFor << " s, gap " << c.gapFrom << "+" << c.gapFor << ", stop detection "
                                    << c.stopDetection << ", bearing " << c.bearing << ", jitter " << c.jitter);
    gStopDetectionEnabled = c.stopDetection;
    Activity::setSelectedActivityID(c.walking ? kWalkingActivityID : kCyclingActivityID);
    host.activity = MakeActivity(c.walking ? kWalkTypeID : kCycleTypeID, true);
    const double standEnd = kStandAt + c.standFor, end = standEnd + kAfter;
    std::vector<loc::Location> track = MakeTrack(
        at(startAt), {45.0, 7.0}, 200,
        {{kStandAt, c.bearing, c.speed, 200}, {c.standFor, 0, 0, 200}, {kAfter, c.bearing, c.speed, 200}}, c.jitter);
    std::erase_if(track, [&](const loc::Location& fix) {
      const double t = fix.timestamp().timeIntervalSinceDate(at(startAt));
      return t >= c.gapFrom && t < c.gapFrom + c.gapFor;
    });
    const std::int32_t live = startRideWith(startAt, track);
    ASSERT_EQ(Model::getSpecialRunForRun_kind(live, 0), best);
    const auto place = [&](double t) { return c.speed * (std::min(t, kStandAt) + std::max(t - standEnd, 0.0)); };
    // The rider is last seen standing a second before the stand's end, or, where fixes come again only once it
    // has moved on, when they do: until then it is unseen, raced as in motion.
    const double gapEnd = c.gapFrom + c.gapFor;
    const double seenFrom = standEnd - 1 >= c.gapFrom && standEnd - 1 < gapEnd ? gapEnd : standEnd - 1;
    // The run time at every moment sampled: what the race may be taken at is one of those since the rider was
    // last seen standing, each with the place then.
    std::vector<std::pair<double, double>> runTimes;
    // The place and the run time the race is taken at never step back, at the handover to a point kept past the
    // stand least of all.
    double lastDistance = 0, lastReached = 0;
    for (double t = 0.5; t < end; t += 1) {
      runUntil(startAt + t);
      double r = 0, raced = 0, reached = 0;
      ASSERT_TRUE(Model::getRunTime(&r));
      runTimes.emplace_back(t, r);
      ASSERT_TRUE(Model::getRunReached(&raced, &reached));
      // (Not as the stand begins: a stop found takes its time off the run time.)
      if (t > seenFrom) {
        EXPECT_TRUE(raced >= lastDistance - 0.01 && reached >= lastReached - 0.01)
            << "at " << t << " s: " << raced << " m at " << reached << " s after " << lastDistance << " m at "
            << lastReached << " s";
      }
      lastDistance = raced, lastReached = reached;
      if (t < std::max(standEnd, seenFrom) || std::fmod(t - standEnd, 5) != 0.5) continue;
      SCOPED_TRACE(t);
      double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
      for (const auto& [then, runTimeThen] : runTimes) {
        if (then < seenFrom || runTimeThen <= 0) continue;
        const double gaps[3] = {place(then) / kBestSpeed - runTimeThen, place(then) - kBestSpeed * runTimeThen,
                                place(then) / runTimeThen};
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], gaps[k]), hi[k] = std::max(hi[k], gaps[k]);
      }
      double time = 0, distance = 0, average = 0;
      ASSERT_TRUE(Model::getSpecialRunTime_run_kind(&time, live, 0));
      ASSERT_TRUE(Model::getSpecialRunDistance_run_kind(&distance, live, 0));
      ASSERT_TRUE(Model::getRunAverageSpeed(&average));
      const double timeGap = time - r, distanceGap = Model::getRunDistance() - distance;
      EXPECT_TRUE(timeGap > lo[0] - 2 && timeGap < hi[0] + 2) << timeGap << " s, not " << lo[0] << " to " << hi[0];
      EXPECT_TRUE(distanceGap > lo[1] - 1.6 && distanceGap < hi[1] + 1.6)
          << distanceGap << " m, not " << lo[1] << " to " << hi[1];
      EXPECT_TRUE(average > lo[2] - 0.005 && average < hi[2] + 0.005)
          << average << " m/s, not " << lo[2] << " to " << hi[2];
    }
    Model::stopAndWarn(true);
    Model::doneAndWarn_discard_autoSendMessages(false, true, false);
    Model::reset();
    Run::deleteRun(live);
    startAt += end + 100;
  }
  gStopDetectionEnabled = false;
}

// What the race keeps for a ride (the ranking, the competitors' rides, their tracks) follows the rides of
// the route stored, deleted and edited while it goes on.
TEST_F(ModelComparisonsTest, TheRaceFollowsRidesStoredAndDeletedDuringIt) {
  constexpr double kCompetitorSpeed = 4, kFirstSpeed = 5;
  const auto [competitorRun, first] = competitorsThenOwnRide(kCompetitorSpeed, kFirstSpeed);
  const std::int32_t live = startRide(2000, 6);
  double v = 0;

  runUntil(2200);
  ASSERT_EQ(Model::getSpecialRunForRun_kind(live, 0), first);
  ASSERT_TRUE(Model::getSpecialRunTime_run_kind(&v, live, 0));
  ASSERT_TRUE(Model::getCompetitorRunTime_run_competitorRunID(&v, live, competitorRun));

  // A faster ride stored (without a track: it ranks, but there is nothing to race), then deleted.
  const std::int32_t faster = addRun(routeID, 100, 3000, kCyclingActivityID);
  runUntil(2260);
  EXPECT_EQ(Model::getSpecialRunForRun_kind(live, 0), faster);
  EXPECT_FALSE(Model::getSpecialRunTime_run_kind(&v, live, 0));
  Run::deleteRun(faster);
  runUntil(2320);
  EXPECT_EQ(Model::getSpecialRunForRun_kind(live, 0), first);
  ASSERT_TRUE(Model::getSpecialRunDistance_run_kind(&v, live, 0));
  double reached = 0;
  ASSERT_TRUE(Model::getRunReached(nullptr, &reached));
  EXPECT_NEAR(v, kFirstSpeed * reached, 0.05);

  // The competitor's ride deleted: neither listed nor raced any more.
  Run::deleteRun(competitorRun);
  runUntil(2380);
  EXPECT_FALSE(Route::competitorRunIDsForRouteID(routeID));
  EXPECT_FALSE(Model::getCompetitorRunTime_run_competitorRunID(&v, live, competitorRun));
  EXPECT_FALSE(Model::getCompetitorRunDistance_run_competitorRunID(&v, live, competitorRun));

  // The first ride made a competitor's: the route has no ride of the rider's own left to race.
  Run::setCompetitorID_forRun(1, first);
  runUntil(2440);
  EXPECT_EQ(Model::getSpecialRunForRun_kind(live, 0), -1);
  EXPECT_EQ(Route::competitorRunIDsForRouteID(routeID), std::vector<std::int32_t>{first});
  ASSERT_TRUE(Model::getCompetitorRunDistance_run_competitorRunID(&v, live, first));
  ASSERT_TRUE(Model::getRunReached(nullptr, &reached));
  EXPECT_NEAR(v, kFirstSpeed * reached, 0.05);

  // Made a path, as an imported track without times is stored, either way it is marked: neither listed nor
  // raced, live or once stored; timed again, raced again.
  const auto mark = [&first = first](std::int32_t competitorID, bool pathOnly) {
    Run::setCompetitorID_forRun(competitorID, first);
    Run::setPathOnly_forRun(pathOnly, first);
  };
  using Marking = std::pair<std::int32_t, bool>;  // competitor, path only
  for (const auto& [competitorID, pathOnly] : {Marking{-1, true}, Marking{1, true}, Marking{-1, false}}) {
    SCOPED_TRACE(testing::Message() << "competitor " << competitorID << ", path only " << pathOnly);
    mark(competitorID, pathOnly);
    runUntil(2460);
    EXPECT_FALSE(Route::competitorRunIDsForRouteID(routeID));
    for (const std::int32_t run : {live, first}) {
      EXPECT_FALSE(Model::getCompetitorRunTime_run_competitorRunID(&v, run, first));
      EXPECT_FALSE(Model::getCompetitorRunDistance_run_competitorRunID(&v, run, first));
    }
    EXPECT_EQ(Route::competitorDiffTimeForRunTime_run_competitorRunID(200, live, first), 0);
    mark(1, false);
    EXPECT_TRUE(Model::getCompetitorRunTime_run_competitorRunID(&v, live, first));
  }
  finishRide(2000);
}

// Rides outside a route, or without a route's history, have nothing to race.
TEST_F(ModelComparisonsTest, NothingToCompareWith) {
  const std::int32_t unfiled = addRun(0, 600, 3000, kCyclingActivityID);
  const std::int32_t alone = addRun(routeID, 600, 3000, kCyclingActivityID);
  double v = -1;
  for (std::int32_t run : {unfiled, alone, -1, 0}) {
    for (std::int32_t kind : {0, 1, 2}) {
      EXPECT_EQ(Model::getSpecialRunForRun_kind(run, kind), -1) << run << " " << kind;
      EXPECT_FALSE(Model::getSpecialRunTime_run_kind(&v, run, kind));
      EXPECT_FALSE(Model::getSpecialRunDistance_run_kind(&v, run, kind));
      EXPECT_FALSE(Model::getSpecialRunSpeed_run_kind(&v, run, kind));
      EXPECT_FALSE(Model::getSpecialRunAverageSpeed_run_kind(&v, run, kind));
    }
  }
  EXPECT_EQ(v, -1);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
