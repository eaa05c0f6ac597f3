// The live values of a ride are a function of the ride: read every second, every 5 s, every minute or only at
// one moment, they are the same at that moment. The same rides are recorded once per way of reading them, on a
// route raced against three earlier rides, with stands (stop detection off and on), gaps of fixes and a pause;
// a walker, a runner and a cyclist.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "RecordingTestSupport.h"
#include "RideTrack.h"
#include "foundation/Globals.h"
#include "storage/Activity.h"
#include "storage/Route.h"
#include "storage/Run.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Standing at the start before each ride.
constexpr double kLeadIn = 120;

struct Mover {
  const char* name;
  std::int32_t activityID, activityTypeID;
  double speed;  // metres a second, in motion
};

class LiveValuesReadingTest : public RecordingTest, public ::testing::WithParamInterface<Mover> {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    gStopDetectionEnabled = false;
    SQLStatement::executeWithSQL("PRAGMA synchronous=OFF");
    routeID = addRoute("Lakeside");
    Model::loadLocationManager();
    Activity::setSelectedActivityID(GetParam().activityID);
    host.activity = MakeActivity(GetParam().activityTypeID, true);
  }
  void TearDown() override { gStopDetectionEnabled = false; }

  // The route's earlier rides, at 0.8, 1 and 1.2 times the mover's speed (worst, median, best).
  void rideTheEarlierRides() {
    for (const double factor : {0.8, 1.0, 1.2}) {
      Route::setSelectedRouteID_setSelectedActivity(routeID, false);
      loc::ScriptedSource::shared().addLocations(
          MakeTrack(at(startAt), {45.0, 7.0}, 200, {{800, 45, factor * GetParam().speed, 200}}, 0));
      runUntil(startAt);
      Model::startAndWarn(true);
      runUntil(startAt + 800.5);
      Model::stopAndWarn(true);
      Model::doneAndWarn_discard_autoSendMessages(false, false, false);
      Model::reset();
      startAt += 900;
    }
    startAt += kLeadIn;
  }

  // Every live value a screen, an announcement or a message shows of the ride, and of the race; NaN for none.
  static std::map<std::string, double> read(std::int32_t live) {
    std::map<std::string, double> v;
    const auto put = [&](const std::string& name, bool given, double value) { v[name] = given ? value : NAN; };
    double x = 0, y = 0;
    v["state"] = Model::getRunState();
    put("runTime", Model::getRunTime(&x), x);
    v["stoppedTime"] = Model::getStoppedTime();
    v["distance"] = Model::getRunDistance();
    put("reachedDistance", Model::getRunReached(&x, &y), x);
    put("reachedRunTime", Model::getRunReached(&x, &y), y);
    put("speed", Model::getRunSpeed(&x), x);
    put("pace", Model::getRunPace(&x), x);
    put("averageSpeed", Model::getRunAverageSpeed(&x), x);
    put("averagePace", Model::getRunAveragePace(&x), x);
    put("splitSpeed", Model::getRunSplitSpeed(&x), x);
    put("splitPace", Model::getRunSplitPace(&x), x);
    for (int kind = 0; kind < 3; ++kind) {
      const std::string k = std::to_string(kind);
      put("time" + k, Model::getSpecialRunTime_run_kind(&x, live, kind), x);
      put("distance" + k, Model::getSpecialRunDistance_run_kind(&x, live, kind), x);
      put("speed" + k, Model::getSpecialRunSpeed_run_kind(&x, live, kind), x);
      put("averageSpeed" + k, Model::getSpecialRunAverageSpeed_run_kind(&x, live, kind), x);
    }
    return v;
  }

  std::int32_t routeID = -1;
  double startAt = 0;
};

struct Ride {
  const char* what;
  std::vector<TrackLeg> legs;
  double gapFrom = 0, gapFor = 0;  // no fixes from gapFrom s into the ride for gapFor s
  bool stopDetection = false;
  double stopAt = 0, resumeAt = 0;  // the rider presses Stop, then Start again (0: never)
};

TEST_P(LiveValuesReadingTest, AMomentReadsTheSameHoweverOftenTheValuesAreRead) {
  const Mover& mover = GetParam();
  const double v = mover.speed;
  rideTheEarlierRides();
  // Stop detection measures a stand only on a track that moves on both axes (north-east, jittered).
  const Ride rides[] = {
      {"a stand, then slow to fast",
       {{150, 45, v, 200}, {135, 0, 0, 200}, {30, 45, v / 6, 200}, {285, 45, 2 * v, 200}}},
      {"a stand found by stop detection, a pause in it",
       {{120, 45, v, 200}, {240, 0, 0, 200}, {240, 45, v, 200}},
       0,
       0,
       true,
       180,
       240},
      {"a stand hidden in a gap of fixes", {{150, 45, v, 200}, {200, 0, 0, 200}, {250, 45, v, 200}}, 130, 260},
      {"a gap inside a stand, then a pause in motion",
       {{150, 45, v, 200}, {240, 0, 0, 200}, {210, 45, v, 200}},
       210,
       120,
       false,
       480,
       540},
  };
  for (const Ride& ride : rides) {
    SCOPED_TRACE(ride.what);
    gStopDetectionEnabled = ride.stopDetection;
    double end = 0;
    for (const TrackLeg& leg : ride.legs) end += leg.seconds;
    // Each way of reading: every 1 s, 5 s or 60 s from the start, or at one moment alone (minutes after the
    // stand, where the race is handed over to points kept past it).
    std::vector<std::vector<double>> plans;
    for (const double every : {1.0, 5.0, 60.0}) {
      plans.emplace_back();
      for (double t = every; t <= end; t += every) plans.back().push_back(t);
    }
    plans.push_back({420});
    std::map<double, std::map<std::string, double>> first;
    std::map<double, std::string> firstPlan;
    for (const std::vector<double>& moments : plans) {
      const std::string plan = moments.size() == 1 ? "only at " + std::to_string(int(moments[0]))
                                                   : "every " + std::to_string(int(moments[0]));
      SCOPED_TRACE(plan);
      // Two minutes standing at the start before it, so that every ride comes after the same fixes (the meters
      // run on the fixes before a start too).
      std::vector<loc::Location> track = MakeTrack(at(startAt - kLeadIn), {45.0, 7.0}, 200, {{kLeadIn, 0, 0, 200}}, 0);
      track.pop_back();
      for (const loc::Location& fix :
           MakeTrack(at(startAt), {45.0, 7.0}, 200, ride.legs, ride.stopDetection ? 0.6 : 0)) {
        const double t = fix.timestamp().timeIntervalSinceDate(at(startAt));
        if (t < ride.gapFrom || t >= ride.gapFrom + ride.gapFor) track.push_back(fix);
      }
      Route::setSelectedRouteID_setSelectedActivity(routeID, false);
      loc::ScriptedSource::shared().addLocations(track);
      runUntil(startAt);
      Model::startAndWarn(true);
      const std::int32_t live = Model::getCurrentRunID();
      ASSERT_GT(Model::getSpecialRunForRun_kind(live, 2), 0);
      std::vector<double> presses;
      if (ride.stopAt > 0) presses = {ride.stopAt, ride.resumeAt};
      std::size_t pressed = 0;
      for (const double t : moments) {
        for (; pressed < presses.size() && presses[pressed] <= t; ++pressed) {
          runUntil(startAt + presses[pressed]);
          if (pressed % 2 == 0)
            Model::stopAndWarn(true);
          else
            Model::startAndWarn(true);
        }
        runUntil(startAt + t);
        const std::map<std::string, double> values = read(live);
        if (!first.count(t)) {
          first[t] = values;
          firstPlan[t] = plan;
          continue;
        }
        for (const auto& [name, value] : values) {
          const double expected = first[t].at(name);
          EXPECT_TRUE(std::isnan(value) ? std::isnan(expected) : std::fabs(value - expected) < 1e-6)
              << name << " at " << t << " s: " << value << ", read " << firstPlan[t] << ": " << expected;
        }
      }
      // The track to its end, so that the next ride comes after the same fixes.
      runUntil(startAt + end + 0.5);
      Model::stopAndWarn(true);
      Model::doneAndWarn_discard_autoSendMessages(false, true, false);
      Model::reset();
      Run::deleteRun(live);
      startAt += end + kLeadIn + 10;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Walker, LiveValuesReadingTest, ::testing::Values(Mover{"walker", 2, 1, 1.3}));
INSTANTIATE_TEST_SUITE_P(Runner, LiveValuesReadingTest, ::testing::Values(Mover{"runner", 1, 0, 3}));
INSTANTIATE_TEST_SUITE_P(Cyclist, LiveValuesReadingTest, ::testing::Values(Mover{"cyclist", 4, 3, 6}));

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
