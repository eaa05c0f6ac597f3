// The live ride's calorie total is kept as a running sum over the coordinates
// that can no longer change; it must give exactly the figure of the whole
// recomputation at every moment of a ride, long or short, with stands, with
// stop detection on (which rewrites run times back to the stop), and when the
// series are thrown away and read again.
#include <gtest/gtest.h>

#include <cmath>

#include "RecordingTestSupport.h"
#include "RideTrack.h"
#include "TestPaths.h"
#include "foundation/Globals.h"
#include "loc/GpxFileSource.h"
#include "storage/Activity.h"
#include "storage/Run.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

constexpr std::int32_t kCyclingActivityID = 4;

class CalorieTallyTest : public RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    gWeight = 75;
    Activity::setSelectedActivityID(kCyclingActivityID);
    SQLStatement::executeWithSQL("PRAGMA synchronous=OFF");
  }

  // Rides the track, comparing the running total with the whole recomputation
  // every `every` seconds (and the points' running figures with it); answers
  // how many comparisons were made.
  int rideComparing(const std::vector<loc::Location>& track, double every, double purgeAt = -1) {
    Model::loadLocationManager();
    loc::ScriptedSource::shared().addLocations(track);
    ns::RunLoop::main().runUntil(track.front().timestamp());
    Model::startAndWarn(false);
    const std::int32_t runID = Model::getCurrentRunID();
    int compared = 0;
    bool purged = false;
    for (ns::Date t = track.front().timestamp().dateByAddingTimeInterval(every); t < track.back().timestamp();
         t = t.dateByAddingTimeInterval(every)) {
      ns::RunLoop::main().runUntil(t);
      if (purgeAt >= 0 && !purged && t.timeIntervalSinceDate(track.front().timestamp()) >= purgeAt) {
        Run::purgeRunDataForRun(runID);
        purged = true;
      }
      double running = -1, whole = -2;
      EXPECT_TRUE(Run::calculateCaloriesForRun_flat_pCalories(runID, false, &running));
      const std::vector<float> kept = pointFigures(runID);
      EXPECT_TRUE(Run::calculateCaloriesForRunFromScratch_flat_pCalories(runID, false, &whole));
      EXPECT_EQ(running, whole) << "at " << t.timeIntervalSinceDate(track.front().timestamp());
      EXPECT_EQ(kept, pointFigures(runID));
      if (running != whole) return compared;
      expectScansAsWhole(runID);
      ++compared;
    }
    Model::stopAndWarn(false);
    // After the ride, flat and not, as the history's recalculation asks.
    for (bool flat : {true, false}) {
      double running = -1, whole = -2;
      EXPECT_TRUE(Run::calculateCaloriesForRun_flat_pCalories(runID, flat, &running));
      EXPECT_TRUE(Run::calculateCaloriesForRunFromScratch_flat_pCalories(runID, flat, &whole));
      EXPECT_EQ(running, whole) << "flat " << flat << " after the ride";
      EXPECT_GT(whole, 0);
    }
    return compared;
  }

  // The extremes kept from scan to scan are those of one scan over every point.
  static void expectScansAsWhole(std::int32_t runID) {
    auto coords = RunCoords::coordsWithRunID(runID);
    auto altitude = RunAltitude::altitudeWithRunID(runID);
    if (!coords || !altitude) return;
    // Rates count only where the series says it has them.
    auto extremes = [&] {
      std::vector<double> v{coords->minLatitude(),
                            coords->maxLatitude(),
                            coords->minLongitude(),
                            coords->maxLongitude(),
                            altitude->minAltitude(),
                            altitude->maxAltitude(),
                            static_cast<double>(coords->count()),
                            static_cast<double>(altitude->count())};
      if (coords->haveMinMaxRate()) {
        v.insert(v.end(),
                 {coords->minRateSpeed(), coords->maxRateSpeed(), coords->minRatePace(), coords->maxRatePace()});
      }
      if (coords->haveMinMaxAverageRate()) {
        v.insert(v.end(), {coords->minAverageRateSpeed(), coords->maxAverageRateSpeed(), coords->minAverageRatePace(),
                           coords->maxAverageRatePace()});
      }
      if (coords->haveMinMaxRateWithoutCurrent()) {
        v.insert(v.end(), {coords->maxRateSpeedWithoutCurrent(), coords->minRatePaceWithoutCurrent()});
      }
      v.push_back(coords->haveMinMaxRate() * 4 + coords->haveMinMaxAverageRate() * 2 +
                  coords->haveMinMaxRateWithoutCurrent());
      return v;
    };
    const std::vector<double> kept = extremes();
    // A limit past every point scans them all from the first.
    coords->setRunTimeOffsetLimit(1e12);
    altitude->setRunTimeOffsetLimit(1e12);
    EXPECT_EQ(kept, extremes());
    coords->setRunTimeOffsetLimit(-1);
    altitude->setRunTimeOffsetLimit(-1);
  }

  static std::vector<float> pointFigures(std::int32_t runID) {
    auto coords = RunCoords::coordsWithRunID(runID);
    std::vector<float> out;
    if (!coords) return out;
    const std::int32_t n = coords->count() - (coords->lastEntryIsCurrent() ? 1 : 0);
    for (std::int32_t i = 0; i < n; ++i) out.push_back(coords->array()[i].calories);
    return out;
  }
};

// Two hours with stands, steep climbs and descents at several speeds.
std::vector<loc::Location> LongTrack() {
  return MakeTrack(TestHost::kDefaultStart, {45.0, 7.0}, 200.0,
                   {{1500, 0, 6.0, 420},
                    {90, 0, 0, 420},
                    {1200, 90, 7.5, 260},
                    {300, 180, 3.0, 300},
                    {150, 0, 0, 300},
                    {1800, 270, 5.0, 520},
                    {60, 0, 0, 520},
                    {2100, 45, 8.0, 180}});
}

TEST_F(CalorieTallyTest, LongRideMatchesTheWholeRecomputation) {
  gStopDetectionEnabled = false;
  EXPECT_GT(rideComparing(LongTrack(), 20), 300);
}

TEST_F(CalorieTallyTest, LongRideWithStopDetectionMatches) {
  gStopDetectionEnabled = true;
  EXPECT_GT(rideComparing(LongTrack(), 7), 900);
}

TEST_F(CalorieTallyTest, SeriesReadAgainMidRideMatch) {
  gStopDetectionEnabled = false;
  EXPECT_GT(rideComparing(AcceptanceTrack(TestHost::kDefaultStart), 5, 900), 300);
}

TEST_F(CalorieTallyTest, DemoRideMatches) {
  gStopDetectionEnabled = false;
  std::string error;
  auto track = loc::GpxFileSource::parseFile(std::string(KELVO_SOURCE_DIR) + "/resources/demo/demo-ride.gpx", &error);
  ASSERT_TRUE(track) << error;
  // Its own times, moved to the fake clock's start.
  const double shift =
      TestHost::kDefaultStart.dateByAddingTimeInterval(5).timeIntervalSinceDate(track->front().timestamp());
  for (loc::Location& p : *track) {
    p = loc::Location(p.coordinate(), p.altitude(), p.horizontalAccuracy(), p.verticalAccuracy(), p.course(), p.speed(),
                      p.timestamp().dateByAddingTimeInterval(shift));
  }
  EXPECT_GT(rideComparing(*track, 3), 400);
}

// What one ride shows at each whole minute, and the calories of its run row.
struct WatchedRide {
  std::vector<double> shown;
  std::vector<double> fresh;
  double recorded = -1;
};

// A figure a ride shows must not depend on how often it is read: the series
// kept between reads are refreshed only every few seconds, and a read that
// found them fresh enough would carry the rows and live point of the last
// reader's moment.
TEST_F(CalorieTallyTest, DemoRideShowsTheSameFiguresWhateverTheReadCadence) {
  gStopDetectionEnabled = false;
  std::string error;
  auto track = loc::GpxFileSource::parseFile(std::string(KELVO_SOURCE_DIR) + "/resources/demo/demo-ride.gpx", &error);
  ASSERT_TRUE(track) << error;
  ns::Date start = TestHost::kDefaultStart.dateByAddingTimeInterval(5);
  Model::loadLocationManager();
  auto ride = [&](double every) {
    WatchedRide out;
    const double shift = start.timeIntervalSinceDate(track->front().timestamp());
    std::vector<loc::Location> moved;
    for (const loc::Location& p : *track) {
      moved.emplace_back(p.coordinate(), p.altitude(), p.horizontalAccuracy(), p.verticalAccuracy(), p.course(),
                         p.speed(), p.timestamp().dateByAddingTimeInterval(shift));
    }
    loc::ScriptedSource::shared().addLocations(moved);
    ns::RunLoop::main().runUntil(moved.front().timestamp());
    Model::startAndWarn(false);
    const std::int32_t runID = Model::getCurrentRunID();
    const ns::Date begin = ns::Clock::now();
    for (double t = every; every > 0 && begin.dateByAddingTimeInterval(t) < moved.back().timestamp(); t += every) {
      ns::RunLoop::main().runUntil(begin.dateByAddingTimeInterval(t));
      const double shown = Model::getRunCalories();
      if (std::fmod(t, 60.0) != 0) continue;
      out.shown.push_back(shown);
      // The whole recomputation over series read anew at this moment.
      Run::purgeRunDataForRun(runID);
      double whole = -1;
      EXPECT_TRUE(Run::calculateCaloriesForRunFromScratch_flat_pCalories(runID, false, &whole));
      out.fresh.push_back(whole);
    }
    ns::RunLoop::main().runUntil(moved.back().timestamp());
    Model::stopAndWarn(false);
    Model::doneAndWarn_discard_autoSendMessages(false, false, false);
    Model::reset();
    SQLStatement stmt("SELECT calories FROM run WHERE runID=?");
    stmt.bindInt(runID);
    stmt.step();
    out.recorded = stmt.columnDouble();
    start = moved.back().timestamp().dateByAddingTimeInterval(600);
    return out;
  };
  // The recorder starts its first ride from a cold GPS; the rides compared
  // both follow one.
  ride(0);
  const WatchedRide everySecond = ride(1);
  const WatchedRide everyMinute = ride(60);
  ASSERT_GT(everyMinute.shown.size(), 20u);
  EXPECT_EQ(everySecond.shown, everyMinute.shown);
  EXPECT_EQ(everySecond.shown, everySecond.fresh);
  EXPECT_EQ(everyMinute.shown, everyMinute.fresh);
  EXPECT_GT(everyMinute.recorded, 0);
  EXPECT_EQ(everySecond.recorded, everyMinute.recorded);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
