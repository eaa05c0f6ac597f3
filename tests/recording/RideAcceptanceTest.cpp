// A whole ride through the Model on the fake clock: a synthetic cycling track
// with a stand, recorded with stop detection off and on, and with a wild fix.
// The expected figures come from an independent oracle over the same track.
#include <gtest/gtest.h>

#include <functional>

#include "RecordingTestSupport.h"
#include "RideTrack.h"
#include "foundation/Globals.h"
#include "recording/LPAll.h"
#include "storage/Activity.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

constexpr std::int32_t kCyclingActivityID = 4;

struct RideTotals {
  std::int32_t runID = -1;
  double runTime = 0, stoppedTime = 0, distance = 0, ascent = 0, descent = 0, maxSpeed = 0, calories = 0;
  std::int64_t rawRecords = 0;
};

class RideAcceptanceTest : public RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    gLocationRecordsEnabled = true;
    gWeight = 75;
    Activity::setSelectedActivityID(kCyclingActivityID);
    // Every row commits on its own, as on the device; a throw-away database
    // need not wait for the disk at each commit.
    SQLStatement::executeWithSQL("PRAGMA synchronous=OFF");
  }

  // Queues the track, starts at its first fix, stops after its last.
  RideTotals ride(const std::vector<loc::Location>& track) {
    Model::loadLocationManager();
    loc::ScriptedSource::shared().addLocations(track);
    ns::RunLoop::main().runUntil(track.front().timestamp());
    Model::startAndWarn(false);
    ns::RunLoop::main().runUntil(track.back().timestamp());
    Model::stopAndWarn(false);
    RideTotals r;
    r.runID = Model::getCurrentRunID();
    r.runTime = runColumn("runTime", r.runID);
    r.stoppedTime = runColumn("stoppedTime", r.runID);
    r.distance = runColumn("distance", r.runID);
    r.ascent = runColumn("ascent", r.runID);
    r.descent = runColumn("descent", r.runID);
    r.maxSpeed = runColumn("maxSpeed", r.runID);
    r.calories = runColumn("calories", r.runID);
    SQLStatement s("SELECT blob FROM locationBlob WHERE runID=? ORDER BY blobID");
    s.bindInt(r.runID);
    while (s.step() == SQLITE_ROW) r.rawRecords += static_cast<std::int64_t>(s.columnNSData().size() / 40);
    return r;
  }
  std::vector<std::string> stopRows(std::int32_t runID) {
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

TEST_F(RideAcceptanceTest, OracleOfTheTrack) {
  const TrackOracle o = Oracle(AcceptanceTrack(TestHost::kDefaultStart));
  EXPECT_NEAR(o.distance, 11580, 1.0);
  EXPECT_NEAR(o.ascent, 90, 0.5);
  EXPECT_NEAR(o.descent, 60, 0.5);
  EXPECT_NEAR(o.maxSpeed, 7.0, 1e-6);
}

TEST_F(RideAcceptanceTest, StopDetectionOff) {
  gStopDetectionEnabled = false;
  const auto track = AcceptanceTrack(TestHost::kDefaultStart);
  const TrackOracle o = Oracle(track);
  const RideTotals r = ride(track);
  EXPECT_NEAR(r.runTime, 1800, 1);
  EXPECT_EQ(r.stoppedTime, 0);
  EXPECT_NEAR(r.distance, o.distance, o.distance * 0.001);
  EXPECT_GE(r.ascent, 80);
  EXPECT_LE(r.ascent, 90.5);
  EXPECT_GE(r.descent, 50);
  EXPECT_LE(r.descent, 60.5);
  EXPECT_NEAR(r.maxSpeed, 7.0, 0.02);
  // The fix delivered before the start (handed over again at the start), the
  // 1800 live ones, and the last one again as the flush of the stop.
  EXPECT_EQ(r.rawRecords, 1802);
  // The stop-detection rows are written whether or not they are used. The stand is 600..660 s: the box the stop
  // is found in holds 4 s of riding at either end, which is run time.
  EXPECT_EQ(stopRows(r.runID), (std::vector<std::string>{"0@0", "3@600", "2@660", "1@1800"}));
}

TEST_F(RideAcceptanceTest, StopDetectionOn) {
  gStopDetectionEnabled = true;
  const auto track = AcceptanceTrack(TestHost::kDefaultStart);
  const TrackOracle o = Oracle(track);
  const RideTotals r = ride(track);
  EXPECT_EQ(stopRows(r.runID), (std::vector<std::string>{"0@0", "3@600", "2@660", "1@1800"}));
  EXPECT_NEAR(r.stoppedTime, 60, 1);
  EXPECT_NEAR(r.runTime, 1740, 1);
  EXPECT_LE(r.distance / r.runTime, o.maxSpeed);
  EXPECT_NEAR(r.distance, o.distance, o.distance * 0.001);
}

TEST_F(RideAcceptanceTest, AWildFixIsDroppedAndTheRestartLosesNoFix) {
  gStopDetectionEnabled = false;
  auto track = AcceptanceTrack(TestHost::kDefaultStart);
  const TrackOracle o = Oracle(track);
  const loc::Location& before = track[300];
  const loc::Location wild(Destination(before.coordinate(), 90, 500), before.altitude(), 5, 8,
                           before.timestamp().dateByAddingTimeInterval(0.5));
  track.insert(track.begin() + 301, wild);
  LogCapture log;
  const RideTotals r = ride(track);
  const std::string text = log.text();
  std::size_t outliers = 0;
  for (std::size_t at = text.find("outlier"); at != std::string::npos; at = text.find("outlier", at + 1)) ++outliers;
  EXPECT_EQ(outliers, 1u) << text;
  EXPECT_NE(text.find("Model restartLocationManager"), std::string::npos) << text;
  EXPECT_NEAR(r.distance, o.distance, o.distance * 0.001);
  EXPECT_EQ(r.rawRecords, 1803) << "every fix, the wild one too, reached the engine";
  EXPECT_NEAR(r.runTime, 1800, 1);
}

// 300 s north from 45 N 7 E at 5 m/s climbing 0.2 m/s (a climb that costs more than the level), starting
// `startAt` seconds after the default start, with `perSecond(k)` fixes in second k, evenly spaced in place
// but all stamped with the whole second, as a logger faster than its clock writes them. The first and
// the last second have one fix, so every ride starts and stops at the same place.
std::vector<loc::Location> WholeSecondTrack(double startAt, const std::function<int(int)>& perSecond) {
  constexpr double kSpeed = 5.0, kClimb = 0.2;
  std::vector<loc::Location> track;
  for (int k = 0; k <= 300; ++k) {
    const int n = k > 0 && k < 300 ? perSecond(k) : 1;
    for (int j = 0; j < n; ++j) {
      const double at = k + static_cast<double>(j) / n;
      track.emplace_back(Destination(loc::Coordinate2D{45.0, 7.0}, 0, kSpeed * at), 200.0 + kClimb * at, 5.0, 8.0,
                         TestHost::kDefaultStart.dateByAddingTimeInterval(startAt + k));
    }
  }
  return track;
}

TEST_F(RideAcceptanceTest, FixesSharingASecondCountInSpeedAndCalories) {
  gStopDetectionEnabled = false;
  double startAt = 0;
  auto rideTrack = [&](const std::function<int(int)>& perSecond) {
    const RideTotals r = ride(WholeSecondTrack(startAt, perSecond));
    Model::doneAndWarn_discard_autoSendMessages(false, false, false);
    Model::reset();
    startAt += 1000;
    return r;
  };
  const RideTotals plain = rideTrack([](int) { return 1; });
  ASSERT_NEAR(plain.distance, 1500, 1.5);
  ASSERT_NEAR(plain.maxSpeed, 5.0, 0.01);
  ASSERT_GT(plain.calories, 0);
  struct Case {
    const char* name;
    std::function<int(int)> perSecond;
  };
  const std::vector<Case> cases = {
      {"every other second repeated", [](int k) { return k % 2 == 1 ? 2 : 1; }},
      {"pairs in every second", [](int) { return 2; }},
      {"10 Hz in whole seconds", [](int) { return 10; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RideTotals r = rideTrack(c.perSecond);
    EXPECT_NEAR(r.runTime, plain.runTime, 1);
    EXPECT_NEAR(r.distance, plain.distance, 1.5);
    EXPECT_NEAR(r.distance / r.runTime, plain.distance / plain.runTime, 0.01);
    EXPECT_NEAR(r.maxSpeed, plain.maxSpeed, 0.01);
    EXPECT_NEAR(r.calories, plain.calories, plain.calories * 0.01);
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
