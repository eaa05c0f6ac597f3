#pragma once
// A fresh seed database with the record classes set up in launch order, and
// small helpers to file runs the way the recorder and importer do.

#include <cstdint>
#include <string>

#include "StorageTestSupport.h"
#include "foundation/Globals.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/Run.h"

namespace kelvo::test {

class RecordsTest : public DatabaseTest {
 protected:
  void SetUp() override {
    resetGlobalsToDefaults();
    SQLStatement::classInit();
    kelvo::Run::classInit();
    ActivityType::classInit();
    Activity::classInit();
    Route::classInit();
    Competitor::classInit();
  }
  void TearDown() override {
    Competitor::classRelease();
    Route::classRelease();
    Activity::classRelease();
    ActivityType::classRelease();
    kelvo::Run::classRelease();
    DatabaseTest::TearDown();
  }

  static std::int32_t addRoute(const std::string& name, bool bmwEnabled = true, bool officialEnabled = true) {
    return Route::
        addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
            name, bmwEnabled, true, true, true, officialEnabled, 0, 0, false);
  }

  // A run of the activity (1 running, 4 cycling) started `minutesLater` after the fake clock's start.
  static std::int32_t addRun(std::int32_t routeID, double runTime, double distance, std::int32_t activityID = 1,
                             bool official = false, double weight = 70, int minutesLater = 0) {
    return kelvo::Run::
        addRunWithRouteID_activityID_startTime_runTime_stoppedTime_distance_ascent_descent_calories_weight_official_runEditFlags_coordinateHasSpeed_altitudeHasClimbSpeed(
            routeID, activityID, TestHost::kDefaultStart.dateByAddingTimeInterval(minutesLater * 60.0), runTime, 0,
            distance, 0, 0, 0, weight, official, 0, true, true);
  }

  static std::int64_t rowCount(const std::string& sql) { return queryInt64(sql.c_str()); }
};

}  // namespace kelvo::test
