// Culling into coordinate and altitude rows: the outlier test, the coordinate
// and altitude rules, starts and stops, and whole tracks through the chain.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "RecordingTestSupport.h"
#include "foundation/Globals.h"
#include "foundation/Units.h"
#include "recording/LPCull.h"
#include "recording/LPGPS.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

struct CoordRow {
  int sequenceID;
  double timeOffset, latitude, longitude, distanceDelta, speed;
};
struct AltRow {
  int sequenceID;
  double timeOffset, altitude, distanceDelta, climbSpeed;
};

std::vector<CoordRow> Coords(int runID) {
  SQLStatement s(
      "SELECT sequenceID, timeOffset, latitude, longitude, distanceDelta, speed FROM coordinate WHERE runID=? "
      "ORDER BY sequenceID");
  s.bindInt(runID);
  std::vector<CoordRow> rows;
  while (s.step() == 100) {
    CoordRow r{};
    r.sequenceID = s.columnInt();
    r.timeOffset = s.columnDouble();
    r.latitude = s.columnDouble();
    r.longitude = s.columnDouble();
    r.distanceDelta = s.columnDouble();
    r.speed = s.columnDouble();
    rows.push_back(r);
  }
  return rows;
}

std::vector<AltRow> Alts(int runID) {
  SQLStatement s(
      "SELECT sequenceID, timeOffset, altitude, distanceDelta, climbSpeed FROM altitude WHERE runID=? ORDER BY "
      "sequenceID");
  s.bindInt(runID);
  std::vector<AltRow> rows;
  while (s.step() == 100) {
    AltRow r{};
    r.sequenceID = s.columnInt();
    r.timeOffset = s.columnDouble();
    r.altitude = s.columnDouble();
    r.distanceDelta = s.columnDouble();
    r.climbSpeed = s.columnDouble();
    rows.push_back(r);
  }
  return rows;
}

double Ascent(const std::vector<AltRow>& rows) {
  double up = 0.0;
  for (std::size_t i = 1; i < rows.size(); ++i) up += std::max(0.0, rows[i].altitude - rows[i - 1].altitude);
  return up;
}

double CoordDistance(const std::vector<CoordRow>& rows) {
  double sum = 0.0;
  for (const auto& r : rows) sum += r.distanceDelta;
  return sum;
}

// ---------------------------------------------------------------------------------------------------------
// Outlier test

class LPCullOutlierTest : public RecordingTest {};

TEST_F(LPCullOutlierTest, ScoresOfDistanceTimeAndAccuracy) {
  cycleType().setMaxSpeed(10.0);
  const auto activity = host.activity;
  const auto unfiltered = MakeActivity(kCycleTypeID, false);
  struct Case {
    double distance, seconds, hAccB;
    bool filtered, outlier;
    const char* what;
  } cases[] = {
      {39.9999, 0.5, 5, true, false, "at most 40 m is never an outlier"},
      {39.9999, 0.5, 300, true, false, "at most 40 m, even with no bars"},
      {100, 10, 10, true, false, "speed score 0.5, 5 bars: 0.25"},
      {100, 10, 150, true, false, "speed score 0.5, 2 bars: 0.417"},
      {100, 5, 10, true, true, "speed score 1, 5 bars: 0.5"},
      {100, 10, 300, true, true, "speed score 0.5, 0 bars: 0.75"},
      {100, 20, 300, true, true, "speed score 0, 0 bars: 0.5"},
      {100, 20, 150, true, false, "speed score 0, 2 bars: 0.167"},
      {100, -5, 10, true, true, "time difference taken absolute"},
      {100, 0.05, 10, true, false, "under 0.1 s no speed is measured"},
      {1000, 1, 300, false, false, "no speed limit when locations are not filtered"},
  };
  for (const Case& c : cases) {
    loc::Location a = Fix(47.0, 8.0, 0);
    loc::Location b(DestinationInRadians(a.coordinate(), 1.0, c.distance), 100.0, c.hAccB, 10.0,
                    a.timestamp().dateByAddingTimeInterval(c.seconds));
    EXPECT_EQ(LPCull::isOutlierFromLocationA_timestampA_toLocationB_timestampB_activity_restart_log(
                  a, a.timestamp(), b, b.timestamp(), c.filtered ? activity : unfiltered, false, 0),
              c.outlier)
        << c.what;
  }
  // No activity: nothing is an outlier.
  loc::Location a = Fix(47.0, 8.0, 0);
  loc::Location b(DestinationInRadians(a.coordinate(), 1.0, 5000.0), 100.0, 300.0, 10.0, a.timestamp());
  EXPECT_FALSE(LPCull::isOutlierFromLocationA_timestampA_toLocationB_timestampB_activity_restart_log(
      a, a.timestamp(), b, b.timestamp().dateByAddingTimeInterval(1), nullptr, true, 1));
  EXPECT_EQ(host.restarts, 0);
}

TEST_F(LPCullOutlierTest, SimulatedTimeRatioNeverChangesTheVerdict) {
  cycleType().setMaxSpeed(10.0);
  loc::Location a = Fix(47.0, 8.0, 0);
  loc::Location b(DestinationInRadians(a.coordinate(), 1.0, 100.0), 100.0, 10.0, 10.0,
                  a.timestamp().dateByAddingTimeInterval(10));
  const double ratios[] = {1.0, 0.25, 4.0, 0.0, -1.0, std::nan("")};
  const double saved = gFauxLMTimeRatio;
  const bool savedEnabled = gFauxLMEnabled;
  gFauxLMEnabled = true;
  for (double r : ratios) {
    gFauxLMTimeRatio = r;
    EXPECT_FALSE(LPCull::isOutlierFromLocationA_timestampA_toLocationB_timestampB_activity_restart_log(
        a, a.timestamp(), b, b.timestamp(), host.activity, false, 0))
        << r;
  }
  gFauxLMTimeRatio = saved;
  gFauxLMEnabled = savedEnabled;
}

TEST_F(LPCullOutlierTest, LoggingAndRestart) {
  cycleType().setMaxSpeed(10.0);
  loc::Location a = Fix(47.0, 8.0, 0);
  loc::Location good(DestinationInRadians(a.coordinate(), 1.0, 100.0), 100.0, 10.0, 10.0,
                     a.timestamp().dateByAddingTimeInterval(10));
  loc::Location bad(DestinationInRadians(a.coordinate(), 1.0, 100.0), 100.0, 10.0, 10.0,
                    a.timestamp().dateByAddingTimeInterval(2));
  auto test = [&](const loc::Location& b, bool restart, int log) {
    return LPCull::isOutlierFromLocationA_timestampA_toLocationB_timestampB_activity_restart_log(
        a, a.timestamp(), b, b.timestamp(), host.activity, restart, log);
  };
  EXPECT_FALSE(test(good, true, 1));
  EXPECT_TRUE(test(bad, false, 0));
  EXPECT_EQ(applogText(20).find("outlier"), std::string::npos);
  EXPECT_EQ(host.restarts, 0);

  EXPECT_TRUE(test(bad, true, 1));
  EXPECT_EQ(host.restarts, 1);
  std::string text = applogText(20);
  EXPECT_NE(text.find("found, 0.062137 miles (100.0 meters), 2.0 secs, 111.8 mph, 22.4 mph max"), std::string::npos)
      << text;
  EXPECT_NE(text.find("spdScr 1.00, hAcc 10.0 hAccScr 0.00, scr 0.50, 47.00000000000000,8.00000000000000 => "),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("not found"), std::string::npos);
  EXPECT_FALSE(test(good, false, 2));
  EXPECT_NE(applogText(20).find("not found, "), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------
// The processor through the chain

class LPCullTest : public RecordingTest {
 protected:
  LPCullTest() {
    manager = std::make_unique<LPManager>();
    postActivitySelected();
  }
  ~LPCullTest() override { manager.reset(); }

  void start(int runID = 1, ns::Date startTime = T0(), double when = 0.0) {
    host.runState = 1;
    manager->startRun_when_startTime_badGPSTime(runID, startTime.dateByAddingTimeInterval(when), startTime, 0.0);
  }
  void stop(std::optional<loc::Location> current, double when) {
    host.currentLocation = current;
    manager->stopRun(T0().dateByAddingTimeInterval(when));
    host.runState = 2;
    host.currentLocation.reset();
  }
  void feed(const loc::Location& fix) {
    host.currentLocation = fix;
    manager->locationManagerDidUpdateToLocation(fix);
  }
  void feed(const std::vector<loc::Location>& track) {
    for (const auto& fix : track) feed(fix);
  }

  std::unique_ptr<LPManager> manager;
};

TEST_F(LPCullTest, StraightTrackGivesItsDistanceRowsAboutMaxABDistanceApartAndItsSpeed) {
  const double step = 6.0;
  const double maxAB = cycleType().maxABDistance();
  ASSERT_EQ(maxAB, 50.0);
  const auto track = StraightTrack(600, step);
  SQLStatement::beginTransaction();
  start();
  feed(track);
  stop(track.back(), 601.0);
  SQLStatement::commit();

  const auto rows = Coords(1);
  ASSERT_GT(rows.size(), 10u);
  const double expected = TrackLength(track);
  EXPECT_NEAR(CoordDistance(rows), expected, expected * 0.001);
  EXPECT_EQ(rows.front().distanceDelta, 0.0);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].sequenceID, static_cast<int>(i));
    // Offsets are whole seconds of the 1 Hz track since the start.
    EXPECT_NEAR(rows[i].timeOffset, std::round(rows[i].timeOffset), 1e-6);
    const int fixIndex = static_cast<int>(std::lround(rows[i].timeOffset)) - 1;
    ASSERT_GE(fixIndex, 0);
    EXPECT_NEAR(rows[i].latitude, track[fixIndex].coordinate().latitude, 1e-12);
    // The speed window (10 s of the cycling type) fills with the eleventh fix.
    if (fixIndex < 10) {
      EXPECT_EQ(rows[i].speed, -1.0) << i;
    } else {
      EXPECT_NEAR(rows[i].speed, step, 1e-6) << i;
    }
    // A point survives once it lies maxABDistance or more from the point
    // before it. Not so the fix after the start's first point, nor the
    // held-back fixes that the stop writes out.
    if (i >= 2 && i + 2 < rows.size()) {
      EXPECT_GE(rows[i].distanceDelta, maxAB - 1e-6) << i;
      EXPECT_LT(rows[i].distanceDelta, maxAB + step + 1e-6) << i;
    }
  }
  EXPECT_EQ(rows.back().timeOffset, 600.0);
  // A flat track: the first altitude only, and the flush repeats it.
  const auto alts = Alts(1);
  ASSERT_GE(alts.size(), 1u);
  EXPECT_EQ(Ascent(alts), 0.0);
}

TEST_F(LPCullTest, NothingUntilAFixOfThreeBarsAndNothingBeforeTheStart) {
  start(1, T0(), 0.0);
  const auto track = StraightTrack(20, 5.0);
  // Before the run's start time: ignored entirely.
  feed(loc::Location(track[0].coordinate(), 400.0, 5.0, 10.0, T0().dateByAddingTimeInterval(-1.0)));
  // Accuracy worse than 100 m: no coordinate, and so no altitude either.
  for (int i = 0; i < 5; ++i) {
    const auto& f = track[static_cast<std::size_t>(i)];
    feed(loc::Location(f.coordinate(), 400.0, 120.0, 10.0, f.timestamp()));
  }
  EXPECT_TRUE(Coords(1).empty());
  EXPECT_TRUE(Alts(1).empty());
  // The first fix of 100 m is written at once, with its altitude.
  const auto& f = track[5];
  feed(loc::Location(f.coordinate(), 400.0, 100.0, 10.0, f.timestamp()));
  ASSERT_EQ(Coords(1).size(), 1u);
  EXPECT_EQ(Coords(1)[0].timeOffset, 6.0);
  ASSERT_EQ(Alts(1).size(), 1u);
  EXPECT_EQ(Alts(1)[0].altitude, 400.0);
}

TEST_F(LPCullTest, BadFixesAreNeverWrittenAndAStopWritesTheLatestGoodOne) {
  start();
  const auto track = StraightTrack(4, 20.0);
  feed(track[0]);
  feed(track[1]);
  feed(track[2]);
  ASSERT_EQ(Coords(1).size(), 1u);  // the first at once; two are held back
  // Unusable positions in between.
  const loc::Coordinate2D c = track[3].coordinate();
  feed(loc::Location({0.0, c.longitude}, 400.0, 5.0, 10.0, track[3].timestamp()));
  feed(loc::Location({c.latitude, 0.0}, 400.0, 5.0, 10.0, track[3].timestamp()));
  feed(loc::Location(c, 400.0, 0.0, 10.0, track[3].timestamp()));
  feed(loc::Location(c, 400.0, -1.0, 10.0, track[3].timestamp()));
  feed(loc::Location(c, 400.0, NAN, 10.0, track[3].timestamp()));
  EXPECT_EQ(Coords(1).size(), 1u);
  // A stop with a bad current fix writes the queue, then the latest good fix
  // again (a repeated row of no distance).
  stop(loc::Location({0.0, 0.0}, 0.0, -1.0, -1.0, track[3].timestamp()), 10.0);
  const auto rows = Coords(1);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2].timeOffset, 3.0);
  EXPECT_EQ(rows[3].timeOffset, 3.0);
  EXPECT_EQ(rows[3].distanceDelta, 0.0);
  for (const auto& r : rows) {
    EXPECT_NE(r.latitude, 0.0);
    EXPECT_NE(r.longitude, 0.0);
  }
  EXPECT_NEAR(CoordDistance(rows), TrackLength({track[0], track[1], track[2]}), 1e-6);
}

TEST_F(LPCullTest, StopWithAGoodFixWritesTheQueueAndTheFix) {
  start();
  const auto track = StraightTrack(4, 20.0);
  feed(track[0]);
  feed(track[1]);
  feed(track[2]);
  stop(track[3], 5.0);
  const auto rows = Coords(1);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3].timeOffset, 4.0);
  EXPECT_NEAR(CoordDistance(rows), TrackLength(track), 1e-6);
  // Idle after the stop.
  feed(StraightTrack(10, 20.0));
  EXPECT_EQ(Coords(1).size(), 4u);
}

TEST_F(LPCullTest, ResumeAppendsAfterTheRunsRowsWithoutDistanceAcrossTheGap) {
  start();
  const auto first = StraightTrack(30, 6.0);
  feed(first);
  stop(first.back(), 31.0);
  const auto before = Coords(1);
  const auto altsBefore = Alts(1);

  start(1, T0(), 100.0);
  std::vector<loc::Location> second;
  for (const auto& f : StraightTrack(30, 6.0)) {
    loc::Coordinate2D c = DestinationInRadians(f.coordinate(), 0.0, 500.0);
    second.push_back(loc::Location(c, 400.0, 5.0, 10.0, f.timestamp().dateByAddingTimeInterval(100.0)));
  }
  feed(second);
  stop(second.back(), 131.0);
  const auto rows = Coords(1);
  ASSERT_GT(rows.size(), before.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].sequenceID, static_cast<int>(i));
  EXPECT_EQ(rows[before.size()].distanceDelta, 0.0);
  EXPECT_EQ(rows[before.size()].timeOffset, 101.0);  // on the run's own time line
  EXPECT_NEAR(CoordDistance(rows), TrackLength(first) + TrackLength(second), 0.01);
  const auto alts = Alts(1);
  ASSERT_GT(alts.size(), altsBefore.size());
  for (std::size_t i = 0; i < alts.size(); ++i) EXPECT_EQ(alts[i].sequenceID, static_cast<int>(i));
}

// A rider at 5 m/s whose fixes stop from 300 s to 900 s, paused by hand at various places. The location
// manager goes on delivering while the ride is stopped, and at each start and stop the chain is handed its
// last fix, however old. The distance is what the fixes of each stretch cover; no fix from before a start
// (taken where the rider was before the pause) anchors distance after it or stands in the stretch's rows.
TEST_F(LPCullTest, APauseInAGapOfFixesCountsNoDistanceCoveredWhilePaused) {
  std::vector<loc::Location> track;
  for (int t = 0; t <= 1200; ++t) {
    if (t > 300 && t < 900) continue;
    const loc::Coordinate2D c = DestinationInRadians({47.0, 8.0}, 0.0, 5.0 * t);
    track.emplace_back(c, 400.0 + t / 10.0, 5.0, 10.0, T0().dateByAddingTimeInterval(t));
  }
  struct Pause {
    double stop, resume;
  };
  const std::vector<std::vector<Pause>> cases = {
      {{310, 880}},              // stopped and resumed within the gap
      {{200, 880}},              // stopped before the gap, resumed within it
      {{310, 1000}},             // stopped within the gap, resumed after it
      {{299.5, 880}},            // stopped between the last two fixes before the gap
      {{150, 250.5}},            // a pause between fixes of 1 s
      {{310, 880}, {890, 895}},  // stopped again before the first fix after the resume
  };
  for (const auto& pauses : cases) {
    SCOPED_TRACE(::testing::Message() << "first pause " << pauses[0].stop << " to " << pauses[0].resume);
    const int runID = static_cast<int>(&pauses - cases.data()) + 1;
    std::size_t next = 0;
    // The fixes up to `t` reach the location manager, and the chain when a stretch is running.
    auto deliverUntil = [&](double t) {
      for (; next < track.size() && track[next].timestamp().timeIntervalSinceDate(T0()) < t; ++next) feed(track[next]);
    };
    double expected = 0;
    auto stretch = [&](double from, double to) {
      std::vector<loc::Location> fixes;
      for (const auto& f : track) {
        const double t = f.timestamp().timeIntervalSinceDate(T0());
        if (t >= from && t < to) fixes.push_back(f);
      }
      expected += TrackLength(fixes);
    };
    // Each stretch's start and the rows stored before it.
    struct Stretch {
      double start;
      std::size_t coords, alts;
    };
    std::vector<Stretch> stretches = {{0, 0, 0}};
    SQLStatement::beginTransaction();
    start(runID);
    for (const Pause& p : pauses) {
      deliverUntil(p.stop);
      stop(track[next - 1], p.stop);
      stretch(stretches.back().start, p.stop);
      deliverUntil(p.resume);
      stretches.push_back({p.resume, Coords(runID).size(), Alts(runID).size()});
      host.currentLocation = track[next - 1];
      start(runID, T0(), p.resume);
    }
    deliverUntil(1201);
    stop(track.back(), 1201);
    stretch(stretches.back().start, 1201);
    SQLStatement::commit();

    const auto rows = Coords(runID);
    const auto alts = Alts(runID);
    ASSERT_FALSE(rows.empty());
    EXPECT_NEAR(CoordDistance(rows), expected, 0.01);
    for (const Stretch& s : stretches) {
      for (std::size_t i = s.coords; i < rows.size(); ++i)
        EXPECT_GE(rows[i].timeOffset, s.start) << "coordinate " << i << ", delta " << rows[i].distanceDelta;
      for (std::size_t i = s.alts; i < alts.size(); ++i) EXPECT_GE(alts[i].timeOffset, s.start) << "altitude " << i;
    }
  }
}

TEST_F(LPCullTest, CoordinateRules) {
  start();
  loc::Coordinate2D o{47.0, 8.0};
  auto at = [&](double east, double north, double t, double hAcc = 5.0) {
    loc::Coordinate2D c = DestinationInRadians(DestinationInRadians(o, M_PI / 2, east), 0.0, north);
    return loc::Location(c, 400.0, hAcc, 10.0, T0().dateByAddingTimeInterval(t));
  };
  feed(at(0, 0, 1));  // written at once
  // C3: within 1 m of the written point.
  feed(at(0.5, 0, 2));
  EXPECT_EQ(manager->cull().coordQueue().count(), 0);
  // C2: within 1 m of the one before it.
  feed(at(10, 0, 3));
  feed(at(10.5, 0, 4));
  EXPECT_EQ(manager->cull().coordQueue().count(), 1);
  // C4: three on a line leave the ends.
  feed(at(20, 0.5, 5));
  feed(at(30, 0, 6));
  EXPECT_EQ(manager->cull().coordQueue().count(), 2);
  // C1: a newer fix inside the accuracy circle of the one before takes its
  // place but keeps the older timestamp.
  feed(at(60, 20, 7, 40.0));
  feed(at(62, 20, 8, 5.0));
  EXPECT_EQ(manager->cull().coordQueue().count(), 2);
  // The stop's flush writes the queue and then the current fix itself.
  stop(at(62, 20, 8, 5.0), 9.0);
  const auto rows = Coords(1);
  ASSERT_EQ(rows.size(), 5u);
  const double offsets[] = {1.0, 3.0, 6.0, 7.0, 8.0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rows[static_cast<std::size_t>(i)].timeOffset, offsets[i]) << i;
  EXPECT_EQ(rows[4].distanceDelta, 0.0);
  EXPECT_NEAR(rows[3].latitude, at(62, 20, 8).coordinate().latitude, 1e-12);
  EXPECT_NEAR(rows[3].longitude, at(62, 20, 8).coordinate().longitude, 1e-12);
}

TEST_F(LPCullTest, OutlierFixesAreDroppedAndRestartTheLocationManager) {
  start();
  auto track = StraightTrack(40, 6.0);
  // A jump of 500 m for one second (cycling maxSpeed about 18 m/s).
  const loc::Coordinate2D far = DestinationInRadians(track[20].coordinate(), 0.0, 500.0);
  track[20] = loc::Location(far, 400.0, 5.0, 10.0, track[20].timestamp());
  feed(track);
  stop(track.back(), 41.0);
  EXPECT_GE(host.restarts, 1);
  for (const auto& r : Coords(1)) EXPECT_NE(r.timeOffset, 21.0);
  std::vector<loc::Location> kept(track);
  kept.erase(kept.begin() + 20);
  const double expected = TrackLength(kept);
  EXPECT_NEAR(CoordDistance(Coords(1)), expected, expected * 0.001);
}

// ---------------------------------------------------------------------------------------------------------
// Altitudes

class LPCullAltitudeTest : public LPCullTest {
 protected:
  // A track 5 m per second along a straight line with the given altitudes.
  std::vector<AltRow> run(const std::vector<double>& altitudes, double vAcc = 10.0) {
    const auto track = StraightTrack(static_cast<int>(altitudes.size()), 5.0, altitudes, 5.0, vAcc);
    SQLStatement::beginTransaction();
    start();
    feed(track);
    stop(track.back(), track.size() + 1.0);
    SQLStatement::commit();
    return Alts(1);
  }
};

TEST_F(LPCullAltitudeTest, SmallClimbsWriteNoRowUnlessTheClimbClassChanges) {
  // Up 9 m over two minutes: a slow climb (under 25 ft/min) stays in class 0.
  std::vector<double> alts;
  for (int i = 0; i < 121; ++i) alts.push_back(400.0 + 9.0 * i / 120.0);
  for (int i = 0; i < 30; ++i) alts.push_back(409.0);
  const auto rows = run(alts);
  ASSERT_GE(rows.size(), 1u);
  // Only the first row, and the stop's flush of the final fix.
  EXPECT_LE(rows.size(), 2u);
  EXPECT_EQ(rows.front().altitude, 400.0);
  EXPECT_LE(Ascent(rows), 9.0);
}

TEST_F(LPCullAltitudeTest, SteadyClimbIsKeptInStepsOfTheMinimumMove) {
  // 0.5 m per second for 400 s: 200 m of climb.
  std::vector<double> alts;
  for (int i = 0; i < 401; ++i) alts.push_back(400.0 + 0.5 * i);
  const auto rows = run(alts);
  const double ascent = Ascent(rows);
  EXPECT_NEAR(ascent, 200.0, gMinimumAltitudeMove);
  EXPECT_LE(ascent, 200.0 + 1e-9);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_GE(rows[i].altitude, rows[i - 1].altitude) << i;
    EXPECT_EQ(rows[i].sequenceID, static_cast<int>(i));
  }
  // Not a row per fix.
  EXPECT_LT(rows.size(), 40u);
  // Climb speeds are stored once the climb meter has a value.
  EXPECT_NEAR(rows.back().climbSpeed, 0.5, 1e-6);
}

TEST_F(LPCullAltitudeTest, UnusableAltitudesAreSkipped) {
  std::vector<double> alts(30, 400.0);
  alts[10] = 0.0;
  alts[11] = 900.0;  // with no vertical accuracy below
  const auto track = StraightTrack(30, 5.0, alts);
  start();
  for (std::size_t i = 0; i < track.size(); ++i) {
    const auto& f = track[i];
    feed(loc::Location(f.coordinate(), f.altitude(), 5.0, i == 11 ? -1.0 : 10.0, f.timestamp()));
  }
  stop(track.back(), 31.0);
  for (const auto& r : Alts(1)) EXPECT_EQ(r.altitude, 400.0);
}

TEST_F(LPCullAltitudeTest, NoiseOnAFlatTrackDoesNotBecomeClimb) {
  // 10 km at 5 m/s, altitude wandering uniformly within +-4 m.
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> uniform(-4.0, 4.0);
  std::vector<double> alts;
  for (int i = 0; i < 2001; ++i) alts.push_back(250.0 + uniform(rng));
  const auto rows = run(alts);
  const double ascent = Ascent(rows);
  EXPECT_LE(ascent, 8.0);
}

TEST_F(LPCullAltitudeTest, GaussianNoiseClimbsLessThanTheRawFixes) {
  std::mt19937 rng(2024);
  std::normal_distribution<double> normal(0.0, 5.0);
  std::vector<double> alts;
  double rawAscent = 0.0;
  for (int i = 0; i < 2001; ++i) {
    alts.push_back(250.0 + normal(rng));
    if (i > 0) rawAscent += std::max(0.0, alts.back() - alts[alts.size() - 2]);
  }
  const auto rows = run(alts);
  const double ascent = Ascent(rows);
  // Noise this large flips the climb class at nearly every fix, and each flip
  // writes a row; only steps under the minimum move snap back.
  EXPECT_LT(ascent, rawAscent);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
