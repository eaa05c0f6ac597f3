#pragma once
// The Model fixture of ModelTestSupport.h, set up for the location-processor
// tests: a scripted host in front of the chain and 1 Hz fixes laid out on the
// sphere the distances are measured on (so expected lengths are exact).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ModelTestSupport.h"
#include "foundation/Applog.h"
#include "loc/Location.h"
#include "ns/Date.h"
#include "ns/Error.h"
#include "ns/NotificationCenter.h"
#include "recording/LP.h"
#include "recording/LPManager.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/SQLStatement.h"
#include "support/TestHost.h"
#include "ui/Application.h"

namespace kelvo::test {

inline constexpr std::int32_t kCycleTypeID = 3;

// The fake clock's start; runs and fixes are timed from it.
inline ns::Date T0() { return TestHost::kDefaultStart; }

// The point `meters` from `from` on the great circle of initial `bearing` (radians), on the sphere of
// loc::distanceBetweenCoordinates. Named apart from RideTrack.h's Destination (degrees): where both were
// seen, a plain number picked the degrees one, whichever the caller meant.
inline loc::Coordinate2D DestinationInRadians(loc::Coordinate2D from, double bearing, double meters) {
  constexpr double kRad = M_PI / 180.0;
  const double b = bearing;
  const double d = meters / loc::kEarthRadius;
  const double lat1 = from.latitude * kRad;
  const double lon1 = from.longitude * kRad;
  const double lat2 = std::asin(std::sin(lat1) * std::cos(d) + std::cos(lat1) * std::sin(d) * std::cos(b));
  const double lon2 =
      lon1 + std::atan2(std::sin(b) * std::sin(d) * std::cos(lat1), std::cos(d) - std::sin(lat1) * std::sin(lat2));
  return {lat2 / kRad, lon2 / kRad};
}

// A fix `seconds` after T0.
inline loc::Location Fix(double latitude, double longitude, double seconds, double hAcc = 5.0, double altitude = 100.0,
                         double vAcc = 10.0) {
  return loc::Location({latitude, longitude}, altitude, hAcc, vAcc, T0().dateByAddingTimeInterval(seconds));
}

// `count` fixes, one a second from T0 + 1 s, `step` metres apart eastward on one
// great circle from 47N 8E; altitude 400 m unless given per fix.
inline std::vector<loc::Location> StraightTrack(int count, double step, const std::vector<double>& altitudes = {},
                                                double hAcc = 5.0, double vAcc = 10.0) {
  const loc::Coordinate2D origin{47.0, 8.0};
  std::vector<loc::Location> track;
  for (int i = 0; i < count; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const double altitude = k < altitudes.size() ? altitudes[k] : 400.0;
    track.emplace_back(DestinationInRadians(origin, M_PI / 2, step * i), altitude, hAcc, vAcc,
                       T0().dateByAddingTimeInterval(i + 1.0));
  }
  return track;
}

// The summed distance from fix to fix.
inline double TrackLength(const std::vector<loc::Location>& track) {
  double sum = 0.0;
  for (std::size_t i = 1; i < track.size(); ++i) sum += track[i - 1].distanceFromLocation(track[i]);
  return sum;
}

// An activity of the type kept outside the stored list, so a test can vary the
// location filter without touching rows.
inline std::shared_ptr<Activity> MakeActivity(std::int32_t activityTypeID, bool filterLocations) {
  return std::make_shared<Activity>(100 + activityTypeID, activityTypeID, "Test activity", true, 0, false, true,
                                    filterLocations, false);
}

// What the chain asks of the run control. The activity is always the scripted
// one; run state and current fix are scripted once a test sets them and
// otherwise come from the Model, so rides driven through the Model still see
// its state. Restarts are counted and passed on.
class ScriptedLPHost final : public LPManagerHost {
 public:
  std::int32_t getRunState() override {
    if (runState) return *runState;
    return fallback ? fallback->getRunState() : 0;
  }
  std::optional<loc::Location> getCurrentLocation() override {
    if (currentLocation || !fallback) return currentLocation;
    return fallback->getCurrentLocation();
  }
  std::shared_ptr<Activity> getRunActivity() override { return activity; }
  std::shared_ptr<Activity> activityForRun(std::int32_t /*runID*/) override { return activity; }
  void restartLocationManager() override {
    ++restarts;
    if (fallback) fallback->restartLocationManager();
  }

  std::optional<std::int32_t> runState;
  std::optional<loc::Location> currentLocation;
  std::shared_ptr<Activity> activity;
  int restarts = 0;
  LPManagerHost* fallback = nullptr;  // the Model's host
};

// Set up in the constructor and torn down in the destructor rather than in
// SetUp and TearDown: derived fixtures build processors in their constructors
// (which read the host and the activity types then) and destroy them in their
// destructors, before the statement layer goes.
class RecordingTest : public ModelTest {
 protected:
  RecordingTest() {
    RecordsTest::SetUp();
    setUpRecorder();
    // After the Model, which installs its own host when it is made.
    host.fallback = &LPManager::host();
    host.activity = MakeActivity(kCycleTypeID, true);
    LPManager::setHost(&host);
  }
  ~RecordingTest() override {
    LPManager::setHost(nullptr);
    tearDownRecorder();
    // Alerts the Model showed would otherwise greet the next test in this process.
    ui::Application::resetForTesting();
    RecordsTest::TearDown();
  }
  // Derived fixtures may still call these first.
  void SetUp() override {}
  void TearDown() override {}

  // The type of the host's activity; changes last until the next test.
  static ActivityType& cycleType() { return *ActivityType::activityTypeWithID(kCycleTypeID); }

  // As the activity screen does; the processors then ask the host again.
  void postActivitySelected() {
    ns::NotificationCenter::defaultCenter().post(kActivitySetSelectedActivityNotification,
                                                 ns::Value(std::static_pointer_cast<ns::Object>(host.activity)));
  }

  ScriptedLPHost host;
};

}  // namespace kelvo::test
