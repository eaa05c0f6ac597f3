// The average of a ride with stop detection on never shows a speed above the fastest the rider went: the run
// time it divides by and the distance it divides cover the same stretch, also where a rider crawls into and out
// of a stand, whose box the stop detection sees long before the rider stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RecordingTestSupport.h"
#include "RideTrack.h"
#include "foundation/Globals.h"
#include "storage/Activity.h"
#include "storage/Run.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

struct Mover {
  const char* name;
  std::int32_t activityID, activityTypeID;
  double speed;  // metres a second, in motion
};

class StandAverageTest : public RecordingTest, public ::testing::WithParamInterface<Mover> {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    SQLStatement::executeWithSQL("PRAGMA synchronous=OFF");
    Model::loadLocationManager();
    Activity::setSelectedActivityID(GetParam().activityID);
    host.activity = MakeActivity(GetParam().activityTypeID, true);
  }
  void TearDown() override { gStopDetectionEnabled = false; }
};

// Riding at v, slowing over `slow` seconds to a crawl at c for `crawl` seconds (none: slowing to a stand), standing,
// and the same way back up to v, riding on: the speed at t into the ride.
struct Profile {
  double v, ride, slow, stand, c = 0, crawl = 0;
  double speedAt(double t) const {
    if (t < ride) return v;
    if ((t -= ride) < slow) return v + (c - v) * t / slow;
    if ((t -= slow) < crawl) return c;
    if ((t -= crawl) < stand) return 0;
    if ((t -= stand) < crawl) return c;
    if ((t -= crawl) < slow) return c + (v - c) * t / slow;
    return v;
  }
  double end() const { return 2 * (ride + slow + crawl) + stand; }
};

// Fixes `hz` times a second heading north-east; standing ones jittered by a few decimetres.
std::vector<loc::Location> FixesOf(const Profile& p, double hz, ns::Date t0) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> jitter(-0.3, 0.3);
  std::vector<loc::Location> out;
  loc::Coordinate2D at{45.0, 7.0};
  const double dt = 1 / hz, step = dt / 20;
  for (double t = 0; t <= p.end() + 1e-9; t += dt) {
    loc::Coordinate2D c = at;
    if (p.speedAt(t) == 0) c = Destination(Destination(at, 0, jitter(rng)), 90, jitter(rng));
    out.emplace_back(c, 200.0, 5.0, 8.0, t0.dateByAddingTimeInterval(t));
    // The way to the next fix, in small steps: the speed changes along it.
    for (double s = t; s < t + dt - step / 2; s += step) at = Destination(at, 45, p.speedAt(s + step / 2) * step);
  }
  return out;
}

// Every second of the ride, the way in and out of the stand included, where the rider moves off inside the box
// the stop was found in, still stopped to the recorder: the average the run screen and the race read is never
// above the fastest the rider has gone, nor is the stored ride's.
TEST_P(StandAverageTest, TheAverageStaysAtOrBelowTheFastestSpeedAcrossAStand) {
  const Mover& mover = GetParam();
  gStopDetectionEnabled = true;
  // Slowing to a stand, and crawling in and out at a walking pace.
  const struct {
    const char* name;
    double slow, c, crawl;
  } approaches[] = {{"slowing", 12, 0, 0}, {"crawling", 4, std::min(1.0, mover.speed / 2), 25}};
  double startAt = 60;
  for (const auto& approach : approaches) {
    for (const double stand : {10.0, 45.0, 120.0}) {
      for (const double hz : {0.2, 1.0, 5.0}) {
        SCOPED_TRACE(std::string(mover.name) + ", " + approach.name + ", a stand of " + std::to_string(int(stand)) +
                     " s, fixes at " + std::to_string(hz) + " Hz");
        const Profile profile{mover.speed, 90, approach.slow, stand, approach.c, approach.crawl};
        loc::ScriptedSource::shared().addLocations(FixesOf(profile, hz, at(startAt)));
        runUntil(startAt);
        Model::startAndWarn(true);
        const std::int32_t live = Model::getCurrentRunID();
        double fastest = 0, shown = 0;
        for (double t = 1; t <= profile.end(); t += 1) {
          runUntil(startAt + t);
          for (double s = std::max(t - 1, 0.0); s <= t; s += 0.05) fastest = std::max(fastest, profile.speedAt(s));
          double average = 0;
          if (!Model::getRunAverageSpeed(&average)) continue;
          ++shown;
          EXPECT_LE(average, fastest * 1.002) << "at " << t << " s";
        }
        EXPECT_GT(shown, 0);
        runUntil(startAt + profile.end() + 0.5);
        Model::stopAndWarn(true);
        Model::doneAndWarn_discard_autoSendMessages(false, false, false);
        double stored = 0;
        ASSERT_TRUE(Model::getRunAverageSpeed(&stored));
        EXPECT_LE(stored, fastest * 1.002) << "stored";
        // A long stand is found as a stop: the rule under test is the stop's.
        if (stand >= 60) EXPECT_GT(Model::getStoppedTime(), 0);
        Model::reset();
        Run::deleteRun(live);
        startAt += profile.end() + 30;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Walker, StandAverageTest, ::testing::Values(Mover{"walker", 2, 1, 1.3}));
INSTANTIATE_TEST_SUITE_P(Runner, StandAverageTest, ::testing::Values(Mover{"runner", 1, 0, 3}));
INSTANTIATE_TEST_SUITE_P(Cyclist, StandAverageTest, ::testing::Values(Mover{"cyclist", 4, 3, 6}));

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
