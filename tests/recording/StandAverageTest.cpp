// The average of a ride with stop detection on never shows a speed above the fastest the rider went: the run
// time it divides by and the distance it divides cover the same stretch, also where a rider crawls into and out
// of a stand, whose box the stop detection sees long before the rider stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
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
// and back up to v the same way (or crawling off at `cOut` for `crawlOut` seconds), riding on: the speed at t
// into the ride.
struct Profile {
  double v, ride, slow, stand, c = 0, crawl = 0, cOut = 0, crawlOut = 0;
  double speedAt(double t) const {
    if (t < ride) return v;
    if ((t -= ride) < slow) return v + (c - v) * t / slow;
    if ((t -= slow) < crawl) return c;
    if ((t -= crawl) < stand) return 0;
    if ((t -= stand) < crawlOut) return cOut;
    if ((t -= crawlOut) < slow) return cOut + (v - cOut) * t / slow;
    return v;
  }
  double standStart() const { return ride + slow + crawl; }
  double standEnd() const { return standStart() + stand; }
  double end() const { return standEnd() + crawlOut + slow + ride; }
  // When the rider came within `metres` of where it stood, and when it was that far from it again.
  std::pair<double, double> near(double metres) const {
    const double step = 0.01;
    double from = standStart(), to = standEnd(), back = 0, on = 0;
    while (from > 0 && back < metres) back += speedAt(from -= step) * step;
    while (to < end() && on < metres) on += speedAt(to) * step, to += step;
    return {from, to};
  }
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
// above the fastest the rider has gone, nor is the stored ride's. A stand long enough to be found is stored as
// the time the rider stood, however slowly it left the box, and when it pressed stop moving off inside it.
TEST_P(StandAverageTest, TheAverageStaysAtOrBelowTheFastestSpeedAcrossAStand) {
  const Mover& mover = GetParam();
  gStopDetectionEnabled = true;
  const double c = std::min(1.0, mover.speed / 2);
  // Slowing to a stand, crawling in and out at a walking pace, crawling out for longer than any window, and
  // slowing to a stand and pressing stop 8 s into the way out.
  const struct {
    const char* name;
    double slow, c, crawl, cOut, crawlOut;
    bool pressed;
  } approaches[] = {{"slowing", 12, 0, 0, 0, 0, false},
                    {"crawling", 4, c, 25, c, 25, false},
                    {"creeping out", 4, c, 25, c / 2, 70, false},
                    {"pressing stop moving off", 12, 0, 0, 0, 0, true}};
  double startAt = 60;
  for (const auto& approach : approaches) {
    for (const double stand : {10.0, 45.0, 120.0}) {
      for (const double hz : {0.2, 1.0, 5.0}) {
        SCOPED_TRACE(std::string(mover.name) + ", " + approach.name + ", a stand of " + std::to_string(int(stand)) +
                     " s, fixes at " + std::to_string(hz) + " Hz");
        const Profile profile{mover.speed,      90, approach.slow, stand, approach.c, approach.crawl, approach.cOut,
                              approach.crawlOut};
        const double end = approach.pressed ? profile.standEnd() + 8 : profile.end();
        loc::ScriptedSource::shared().addLocations(FixesOf(profile, hz, at(startAt)));
        runUntil(startAt);
        Model::startAndWarn(true);
        const std::int32_t live = Model::getCurrentRunID();
        double fastest = 0, shown = 0;
        for (double t = 1; t <= end; t += 1) {
          runUntil(startAt + t);
          for (double s = std::max(t - 1, 0.0); s <= t; s += 0.05) fastest = std::max(fastest, profile.speedAt(s));
          double average = 0;
          if (!Model::getRunAverageSpeed(&average)) continue;
          ++shown;
          EXPECT_LE(average, fastest * 1.002) << "at " << t << " s";
        }
        EXPECT_GT(shown, 0);
        runUntil(startAt + end + 0.5);
        Model::stopAndWarn(true);
        Model::doneAndWarn_discard_autoSendMessages(false, false, false);
        double stored = 0, runTime = 0;
        ASSERT_TRUE(Model::getRunAverageSpeed(&stored));
        EXPECT_LE(stored, fastest * 1.002) << "stored";
        ASSERT_TRUE(Model::getRunTime(&runTime));
        const double stoppedTime = Model::getStoppedTime();
        EXPECT_NEAR(runTime + stoppedTime, end + 0.5, 0.01);
        // A stand the box holds for its window is a stop from where the rider came within a metre or so of the
        // place to where it left it, each end within a fix interval.
        if (stand >= 45) {
          const double dt = 1 / hz;
          const auto [from, to] = profile.near(1.5);
          EXPECT_GE(stoppedTime, stand - 2 * dt);
          EXPECT_LE(stoppedTime, to - from + 2 * dt + 2);
        }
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
