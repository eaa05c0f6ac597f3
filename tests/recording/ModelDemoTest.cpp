// Demo mode: a stored ride replayed as if it were being recorded, through the
// stopwatch, without writing anything of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "RecordingTestSupport.h"
#include "RideTrack.h"
#include "foundation/Globals.h"
#include "foundation/Units.h"
#include "ns/Timer.h"
#include "recording/StopWatch.h"
#include "storage/Activity.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

constexpr std::int32_t kCyclingActivityID = 4;

class ModelDemoTest : public RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    Activity::setSelectedActivityID(kCyclingActivityID);
    SQLStatement::executeWithSQL("PRAGMA synchronous=OFF");
    Model::loadLocationManager();
  }
  void TearDown() override {
    gDemoEnabled = false;
    gDemoRunID = 0;
    gDemoTimeRatio = 0;
  }

  // The stored ride: from T0, 300 s east at 5 m/s, 60 s standing, 240 s east
  // at 5 m/s; recorded with stop detection, stopped at 600.5 s and done.
  std::int32_t recordRide() {
    gStopDetectionEnabled = true;
    loc::ScriptedSource::shared().addLocations(
        MakeTrack(T0(), {45.0, 7.0}, 200, {{300, 90, 5.0, 200}, {60, 90, 0, 200}, {240, 90, 5.0, 200}}));
    runUntil(0);
    Model::startAndWarn(true);
    const std::int32_t runID = Model::getCurrentRunID();
    runUntil(600.5);
    Model::stopAndWarn(true);
    Model::doneAndWarn_discard_autoSendMessages(false, false, false);
    Model::reset();
    return runID;
  }
  static void demo(std::int32_t runID, double ratio) {
    gDemoEnabled = true;
    gDemoRunID = runID;
    gDemoTimeRatio = ratio;
  }
  // The distance of the ride's last coordinate row up to a time offset.
  static double storedDistanceUpTo(std::int32_t runID, double timeOffset) {
    SQLStatement s("SELECT SUM(distanceDelta) FROM coordinate WHERE runID=? AND timeOffset<=?");
    s.bindInt(runID);
    s.bindDouble(timeOffset);
    s.step();
    return s.columnDouble();
  }
  static double runTime() {
    double r = -1;
    EXPECT_TRUE(Model::getRunTime(&r));
    return r;
  }
};

TEST_F(ModelDemoTest, ReplaysAtHalfRatioToItsEndInHalfTheTime) {
  const std::int32_t runID = recordRide();
  const double storedRunTime = runColumn("runTime", runID);
  const auto storedRows = rowCount("SELECT COUNT(*) FROM runState");
  const auto storedCoordinates = rowCount("SELECT COUNT(*) FROM coordinate");
  demo(runID, 0.5);
  ASSERT_TRUE(Model::inDemoMode());
  // The run screen reads the clock every second, and reading it is what moves
  // a replay on, even a reading that wants no value.
  auto screen = ns::Timer::scheduled(1.0, true, [] { Model::getRunTime(nullptr); });
  LogCapture log;

  runUntil(1000);
  Model::startAndWarn(true);
  EXPECT_EQ(Model::getRunState(), 1);
  EXPECT_EQ(Model::getCurrentRunID(), runID);
  EXPECT_EQ(kelvoRow(), std::make_pair(0, -1));

  // 50 s of wall clock are 100 s of the stored ride: before the stand its run
  // time is its time offset and it was 5 m/s from 0 m.
  // The visible end of the stored series is the replay's run time, so the
  // distance is that of the last stored point up to it.
  runUntil(1050.2);
  EXPECT_NEAR(runTime(), 100.4, 1e-4);
  EXPECT_NEAR(Model::getRunDistance(), storedDistanceUpTo(runID, 100.4), 0.01);
  EXPECT_LE(Model::getRunDistance(), 502);
  double v = 0;
  ASSERT_TRUE(Model::getRunSpeed(&v));
  EXPECT_NEAR(v, 5.0, 0.01);
  EXPECT_EQ(Model::getStoppedTime(), 0);
  EXPECT_NEAR(Model::getCurrentTimeOffset(), 100.4, 1e-4);
  EXPECT_NEAR(Model::demoProgress(), 100.4 / storedRunTime, 1e-6);
  const std::int32_t status = Model::getGPSStatus();
  EXPECT_TRUE(status >= 3 && status <= 5) << status;
  // The status of a moment is the same however often it is read; it changes with the clock alone.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Model::getGPSStatus(), status);
  EXPECT_EQ(Model::shownGPSStatus(), status);
  EXPECT_EQ(Model::getRunBatteryUsage(), 0);
  EXPECT_FALSE(Model::getRunBadGPSTime(&v));

  // Fixes that arrive in demo mode reach no processor.
  loc::ScriptedSource::shared().addLocation(Fix(46, 8, 1060));
  runUntil(1060.5);
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM coordinate"), storedCoordinates);

  // A new draw every 5 s of the clock, each a 3, 4 or 5.
  std::set<std::int32_t> drawn;
  for (double t = 1065; t < 1170; t += 5) {
    runUntil(t);
    const std::int32_t now = Model::getGPSStatus();
    EXPECT_TRUE(now >= 3 && now <= 5) << now << " at " << t;
    drawn.insert(now);
  }
  EXPECT_GE(drawn.size(), 2u);

  // 1170 s is 340 s into the ride, in the stand the ride's stop detection
  // logged: no speed, no pace, and the stand counts as stopped time.
  runUntil(1170);
  ASSERT_TRUE(Model::getRunSpeed(&v));
  EXPECT_EQ(v, 0);
  ASSERT_TRUE(Model::getRunPace(&v));
  EXPECT_EQ(v, kNoPace);
  EXPECT_GT(Model::getStoppedTime(), 30);

  // The stored ride ends with its last stop, 600.5 s after its start: 300.25 s
  // of wall clock. The first clock reading past it stops the ride, once.
  runUntil(1300);
  EXPECT_EQ(Model::getRunState(), 1);
  runUntil(1301.5);
  EXPECT_EQ(Model::getRunState(), 2);
  EXPECT_NEAR(runTime(), storedRunTime, 0.6);
  EXPECT_NEAR(Model::getStoppedTime(), runColumn("stoppedTime", runID), 0.6);
  runUntil(1320);
  EXPECT_EQ(Model::getRunState(), 2);

  Model::doneAndWarn_discard_autoSendMessages(true, false, true);
  EXPECT_EQ(Model::getRunState(), 3) << "no Done prompt in demo mode";
  EXPECT_EQ(kelvoRow(), std::make_pair(0, -1));
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM runState"), storedRows) << "a replay logs no states";
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM coordinate"), storedCoordinates);
  EXPECT_EQ(runColumn("runTime", runID), storedRunTime) << "the stored ride is left as it was";
  const std::string text = log.text();
  std::size_t stops = 0;
  for (std::size_t at = text.find("Model demoStop"); at != std::string::npos; at = text.find("Model demoStop", at + 1))
    ++stops;
  EXPECT_EQ(stops, 1u) << text;
  EXPECT_NE(text.find("Model demoDone"), std::string::npos);
  // A demo takes no fix: the watchdog, running all along, neither reports their absence nor restarts.
  EXPECT_TRUE(Model::shared()->watchdogRunning());
  EXPECT_EQ(text.find("Model noLocationUpdate"), std::string::npos) << text;
  EXPECT_EQ(text.find("Model restartLocationManager"), std::string::npos) << text;
}

// The replayed ride is the current one while it plays: a save of the current
// ride's values (the Dailymile entry asks for one, as does a live look at the
// ride's row) leaves the stored ride as it was.
TEST_F(ModelDemoTest, ASaveDuringAReplayLeavesTheStoredRideAsItWas) {
  const std::int32_t runID = recordRide();
  const char* kColumns[] = {"runTime",  "stoppedTime", "distance", "ascent",     "descent",
                            "calories", "maxSpeed",    "minPace",  "badGPSTime", "batteryUsage"};
  std::vector<double> stored;
  for (const char* column : kColumns) stored.push_back(runColumn(column, runID));
  demo(runID, 1.0);
  runUntil(1000);
  Model::startAndWarn(true);
  ASSERT_EQ(Model::getCurrentRunID(), runID);
  for (double t : {1060.0, 1200.0}) {
    runUntil(t);
    Model::getRunTime(nullptr);
    Model::updateCurrentRunRecord();
    for (std::size_t i = 0; i < stored.size(); ++i)
      EXPECT_EQ(runColumn(kColumns[i], runID), stored[i]) << kColumns[i] << " at " << t;
  }
}

// The ride's lines show the demo's made-up status from the first, with stop detection on or off, whether or not
// a screen has read the status yet.
TEST_F(ModelDemoTest, TheLinesShowTheDemosStatusWhateverTheSetting) {
  const std::int32_t runID = recordRide();
  double at = 1000;
  for (const bool stopDetection : {false, true}) {
    SCOPED_TRACE(stopDetection ? "stop detection on" : "stop detection off");
    gStopDetectionEnabled = stopDetection;
    demo(runID, 1.0);
    runUntil(at);
    Model::startAndWarn(true);
    for (const double t : {0.5, 7.0, 61.0, 300.0}) {
      runUntil(at + t);
      const std::int32_t shown = Model::shownGPSStatus();
      EXPECT_TRUE(shown >= 3 && shown <= 5) << shown << " at " << t;
      EXPECT_EQ(Model::getGPSStatus(), shown) << t;
    }
    Model::demoDoneAndAutoSendMessages(false);
    Model::reset();
    at += 400;
  }
}

// The progress control jumps the replay to a share of the stored run time,
// and a stopped replay continues from where it stands.
TEST_F(ModelDemoTest, ProgressJumpsAndTheReplayContinues) {
  const std::int32_t runID = recordRide();
  const double storedRunTime = runColumn("runTime", runID);
  Model::setDemoProgress(0.5f);
  EXPECT_EQ(Model::demoProgress(), 0) << "nothing outside a demo replay";
  demo(runID, 0.5);
  runUntil(1000);
  Model::startAndWarn(true);
  runUntil(1010);
  Model::stopAndWarn(true);
  ASSERT_EQ(Model::getRunState(), 2);
  EXPECT_NEAR(runTime(), 20, 1e-6);

  Model::setDemoProgress(0.75f);
  const double target = 0.75 * storedRunTime;
  EXPECT_NEAR(runTime(), target, 1e-3);
  EXPECT_NEAR(Model::demoProgress(), 0.75, 1e-6);
  // Past the stand the ride's stopped time is the whole detected stop.
  EXPECT_NEAR(Model::getStoppedTime(), runColumn("stoppedTime", runID), 0.6);
  Model::setDemoProgress(std::numeric_limits<float>::quiet_NaN());
  EXPECT_NEAR(runTime(), target, 1e-3) << "a progress that is not a number is ignored";

  runUntil(1100);
  Model::startAndWarn(true);
  runUntil(1110);
  EXPECT_NEAR(runTime(), target + 20, 1e-3) << "resumed where it was put, 10 s of wall clock later";
  EXPECT_NEAR(Model::getRunDistance(), storedDistanceUpTo(runID, target + 20 + runColumn("stoppedTime", runID)), 0.01)
      << "past the stand the time offset is the run time plus the whole stop";
}

// The settings row stores 0.0 when no ratio was chosen: such a ratio (and any
// that is not above 0 or not a number) replays at wall-clock speed.
TEST_F(ModelDemoTest, UnusableRatiosReplayAtWallClockSpeed) {
  const std::int32_t runID = recordRide();
  struct Case {
    double ratio;
    double runTimeAfter20s;
  };
  const Case cases[] = {{0.0, 20}, {-1.0, 20}, {std::nan(""), 20}, {0.5, 40}, {2.0, 10}};
  double start = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    demo(runID, c.ratio);
    runUntil(start);
    Model::startAndWarn(true);
    runUntil(start + 20);
    EXPECT_NEAR(runTime(), c.runTimeAfter20s, 1e-3);
    Model::stopAndWarn(true);
    Model::doneAndWarn_discard_autoSendMessages(false, false, false);
    Model::reset();
    start += 100;
  }
}

// The stopwatch of a recorded ride: segments add up, a resume starts from
// the times it is given.
TEST_F(ModelDemoTest, StopWatchOfARecordedRide) {
  gStopDetectionEnabled = false;
  StopWatch watch;
  watch.start_runTime_stoppedTime_timeRatio(at(0), 0, 0, 1.0);
  runUntil(90);
  EXPECT_EQ(watch.runTime(), 90);
  watch.stop(at(90));
  runUntil(300);
  EXPECT_EQ(watch.runTime(), 90);
  EXPECT_TRUE(watch.demoStopDetected()) << "a stopwatch that is not running stands";
  watch.start_runTime_stoppedTime_timeRatio(at(300), 90, 210, 1.0);
  runUntil(310);
  EXPECT_EQ(watch.runTime(), 100);
  EXPECT_EQ(watch.stoppedTime(), 210);
  EXPECT_FALSE(watch.demoStopDetected());
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
