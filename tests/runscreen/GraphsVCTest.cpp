// The graphs tab: what a reviewed ride and no ride give, the graphs limit
// without averages, and the landscape screen's gate.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>

#include "../recording/ModelTestSupport.h"
#include "../recording/RideTrack.h"
#include "RunScreenTestSupport.h"
#include "foundation/Globals.h"
#include "runscreen/GraphsVC.h"
#include "runscreen/MapVC.h"
#include "storage/Activity.h"
#include "storage/Route.h"
#include "ui/Application.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

struct Gate : GraphsVCDelegate {
  bool answer = false;
  bool graphsVCViewWillAppear(GraphsVC*) override { return answer; }
};

class GraphsVCTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    SQLStatement::executeWithSQL("PRAGMA synchronous=OFF");
  }
  // A stored ride of activity 4 (cycling, speed-based) along the equator at 5 m/s, without a distance total.
  static std::int32_t addRide(int steps, std::int32_t routeID = 0, double distance = 0) {
    SQLStatement run(
        "INSERT INTO run (routeID, activityID, startTime, runTime, distance, coordinateHasSpeed, dontLoadRunData, "
        "pathOnly, competitorID) VALUES (?, 4, ?, ?, ?, 1, 0, 0, 0)");
    run.bindInt(routeID);
    run.bindNSDate(TestHost::kDefaultStart);
    run.bindDouble(steps * 60.0);
    run.bindDouble(distance);
    run.step();
    std::int32_t runID = SQLStatement::lastInsertRowID();
    for (int i = 0; i <= steps; ++i) {
      SQLStatement c(
          "INSERT INTO coordinate (runID, sequenceID, timeOffset, latitude, longitude, distanceDelta, speed) "
          "VALUES (?, ?, ?, 0, ?, ?, 5)");
      c.bindInt(runID);
      c.bindInt(i);
      c.bindDouble(i * 60.0);
      c.bindDouble(10 + i * 300 / 111194.93);
      c.bindDouble(i ? 300 : 0);
      c.step();
    }
    return runID;
  }
};

TEST_F(GraphsVCTest, NoRideGivesNothingAndAReviewedRideItsPathsWithoutIcons) {
  GraphsVC tab;
  std::shared_ptr<GraphsViewItems> rate, altitude;
  tab.getRateViewItems_altitudeViewItems(&rate, &altitude);
  EXPECT_EQ(rate, nullptr);
  EXPECT_EQ(altitude, nullptr);

  // The reviewed ride and its route's official ride, neither with a distance total.
  gGraphsLimitEnabled = true;
  std::int32_t routeID = addRoute("Loop");
  std::int32_t official = addRide(20, routeID);
  SQLStatement::executeWithSQL(("UPDATE run SET official=1 WHERE runID=" + std::to_string(official)).c_str());
  Model::reviewRunID(addRide(20, routeID));
  tab.getRateViewItems_altitudeViewItems(&rate, &altitude);
  ASSERT_NE(rate, nullptr);
  EXPECT_EQ(rate->paths().size(), 2u);
  EXPECT_TRUE(rate->icons().empty());          // not live
  EXPECT_EQ(rate->pathsYPegLimit(), FLT_MAX);  // both averages 0: no limit
  EXPECT_EQ(altitude, nullptr);                // no altitude series

  // The official ride's average alone sets it: twice 5 m/s.
  SQLStatement::executeWithSQL(("UPDATE run SET distance=6000 WHERE runID=" + std::to_string(official)).c_str());
  tab.getRateViewItems_altitudeViewItems(&rate, &altitude);
  ASSERT_NE(rate, nullptr);
  EXPECT_FLOAT_EQ(rate->pathsYPegLimit(), 10);

  tab.view()->setFrame(gfx::RectMake(0, 0, 320, 367));
  ui::Application::sharedApplication().injectBecomeActive();
  tab.updateEvery5Seconds();
  EXPECT_NEAR(tab.graphsView()->rateViewItemsBounds().size.width, 6000, 1);
}

TEST_F(GraphsVCTest, TheLandscapeScreenWaitsForItsDelegate) {
  Gate gate;
  auto landscape = std::make_shared<GraphsVC>();
  landscape->setDelegate(&gate);
  landscape->view()->setFrame(gfx::RectMake(0, 0, 480, 320));
  landscape->viewWillAppear(false);
  EXPECT_FALSE(landscape->timerRunning());
  EXPECT_FALSE(landscape->listed());
  EXPECT_EQ(landscape->graphsView()->rateXAxis(), nullptr);  // never refreshed

  gate.answer = true;
  landscape->viewWillAppear(false);
  EXPECT_TRUE(landscape->timerRunning());
  EXPECT_TRUE(landscape->listed());
  EXPECT_NE(landscape->graphsView()->rateXAxis(), nullptr);
  landscape->viewDidDisappear(false);
  EXPECT_FALSE(landscape->listed());
  EXPECT_FALSE(landscape->timerRunning());
}

// The refresh rests only while the application has resigned active: made but
// not yet active, as while the launch builds the tabs, the screen draws.
TEST_F(GraphsVCTest, TheRefreshRestsOnlyWhileTheApplicationHasResignedActive) {
  Model::reviewRunID(addRide(20, 0, 6000));
  ResignableShell shell;
  AppShell::setHost(&shell);
  ASSERT_NE(ui::Application::sharedApplication().applicationState(), ui::kApplicationStateActive);
  GraphsVC tab;
  tab.view()->setFrame(gfx::RectMake(0, 0, 320, 367));
  shell.resigned = true;
  tab.updateEvery5Seconds();
  EXPECT_EQ(tab.graphsView()->rateXAxis(), nullptr);
  shell.resigned = false;
  tab.updateEvery5Seconds();
  EXPECT_NE(tab.graphsView()->rateXAxis(), nullptr);
  EXPECT_NEAR(tab.graphsView()->rateViewItemsBounds().size.width, 6000, 1);
  AppShell::setHost(nullptr);
}

TEST_F(GraphsVCTest, WhileLiveTheRiderAndTheBestRideShowWhereTheyWere) {
  // One earlier ride of the route: its best.
  std::int32_t routeID = addRoute("Loop");
  std::int32_t earlier = addRide(20, routeID, 6000);
  Activity::setSelectedActivityID(4);
  Route::setSelectedRouteID_setSelectedActivity(routeID, false);
  Model::loadLocationManager();
  loc::ScriptedSource::shared().addLocations(
      MakeTrack(TestHost::kDefaultStart, {0.0, 10.0}, 100, {{300, 90, 5.0, 100}}));
  runUntil(0);
  Model::startAndWarn(false);
  ASSERT_EQ(Model::getRunState(), 1);
  ASSERT_EQ(Model::getRunRouteID(), routeID);
  runUntil(120);

  GraphsVC tab;
  std::shared_ptr<GraphsViewItems> rate, altitude;
  tab.getRateViewItems_altitudeViewItems(&rate, &altitude);
  ASSERT_NE(rate, nullptr);
  std::vector<std::string> icons;
  for (const auto& icon : rate->icons()) icons.push_back(icon->filename().value_or("competitor"));
  ASSERT_EQ(icons, (std::vector<std::string>{"competitor", "iconBest.png"}));
  EXPECT_TRUE(rate->icons()[1]->small());

  // The map shows the same: the rider, the best ride's position, no finish while live.
  MapVC map;
  std::shared_ptr<MapViewItems> items;
  std::shared_ptr<KelvoPoint> point;
  map.getMapViewItems_andCurrentPoint(&items, &point);
  ASSERT_NE(items, nullptr);
  std::vector<std::string> mapIcons;
  for (const auto& icon : items->icons()) mapIcons.push_back(icon->filename().value_or("competitor"));
  ASSERT_GE(mapIcons.size(), 3u);
  EXPECT_EQ(mapIcons[0], "competitor");
  EXPECT_EQ(mapIcons[1], "iconBest.png");
  EXPECT_EQ(mapIcons[2], "iconStart.png");
  EXPECT_EQ(std::count(mapIcons.begin(), mapIcons.end(), "iconFinish.png"), 0);
  ASSERT_NE(point, nullptr);
  EXPECT_GT(earlier, 0);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
