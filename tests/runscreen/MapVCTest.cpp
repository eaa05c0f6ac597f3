// The map tab: start, finish and distance markers of a stored ride, the fall
// back from following to fitting, the map-type switch's row, and the offline
// gestures (double-tap zoom, pinches refused below the minimum area).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../recording/ModelTestSupport.h"
#include "RunScreenTestSupport.h"
#include "foundation/Globals.h"
#include "foundation/ui/ScreenHelpers.h"
#include "loc/ScriptedSource.h"
#include "ns/RunLoop.h"
#include "runscreen/Map.h"
#include "runscreen/MapVC.h"
#include "ui/Application.h"
#include "ui/Driver.h"
#include "ui/Label.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

constexpr double kMetersPerDegree = 111194.92664455873;  // along the equator, radius 6,371,000 m

class MapVCTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    SQLStatement::executeWithSQL("PRAGMA synchronous=OFF");
    gAppOffline = false;
    gUseLocationServices = true;
    gDistanceMarkersEnabled = true;
  }
  void TearDown() override {
    mapVC_.reset();
    window_.reset();
    AppShell::setHost(nullptr);
    ui::Application::resetForTesting();
    ModelTest::TearDown();
  }

  // A stored ride of activity 1 eastward along the equator from 10 E in equal steps.
  static std::int32_t addRide(double meters, int steps) {
    SQLStatement run(
        "INSERT INTO run (routeID, activityID, startTime, runTime, distance, coordinateHasSpeed, dontLoadRunData) "
        "VALUES (0, 1, ?, ?, ?, 1, 0)");
    run.bindNSDate(TestHost::kDefaultStart);
    run.bindDouble(steps * 60.0);
    run.bindDouble(meters);
    run.step();
    std::int32_t runID = static_cast<std::int32_t>(SQLStatement::lastInsertRowID());
    for (int i = 0; i <= steps; ++i) {
      SQLStatement c(
          "INSERT INTO coordinate (runID, sequenceID, timeOffset, latitude, longitude, distanceDelta, speed) "
          "VALUES (?, ?, ?, 0, ?, ?, 5)");
      c.bindInt(runID);
      c.bindInt(i);
      c.bindDouble(i * 60.0);
      c.bindDouble(10 + meters * i / steps / kMetersPerDegree);
      c.bindDouble(i ? meters / steps : 0);
      c.step();
    }
    return runID;
  }

  static std::vector<std::string> iconNames(const MapViewItems& items) {
    std::vector<std::string> names;
    for (const auto& icon : items.icons()) names.push_back(icon->filename().value_or("competitor"));
    return names;
  }

  // The tab on screen in a window of its own.
  MapVC& showTab() {
    window_ = std::make_unique<ui::Window>();
    window_->makeKeyAndVisible();
    mapVC_ = std::make_shared<MapVC>();
    mapVC_->view()->setFrame(gfx::RectMake(0, 0, 320, 367));
    window_->addSubview(mapVC_->view());
    mapVC_->viewWillAppear(false);
    mapVC_->viewDidAppear(false);
    return *mapVC_;
  }

  std::unique_ptr<ui::Window> window_;
  std::shared_ptr<MapVC> mapVC_;
};

TEST_F(MapVCTest, StartFinishAndDistanceMarkers) {
  struct Case {
    const char* name;
    std::int32_t measure;  // 1 miles, 2 kilometres, 0 the nautical miles of the application's setting
    double meters;
    int steps;
    std::vector<std::string> markers;
  };
  const double mile = 1609.344, nautical = 1852.0;
  const Case cases[] = {
      {"exactly 1 km", 2, 1000, 4, {}},
      {"1.5 km", 2, 1500, 6, {"iconKilometer1.png"}},
      {"2.5 nautical miles", 0, 2.5 * nautical, 5, {"iconMile1.png", "iconMile2.png"}},
  };
  for (const Case& c : cases) {
    gAppDistanceMeasure = c.measure;
    std::int32_t runID = addRide(c.meters, c.steps);
    ASSERT_TRUE(Run::activityForRun(runID));
    ASSERT_EQ(Run::activityForRun(runID)->distanceMeasureRaw(), 0);
    MapViewItems items;
    MapVC::addOtherIconsForRun_mapViewItems_done(runID, &items, true);
    std::vector<std::string> expected = {"iconFinish.png", "iconStart.png"};
    expected.insert(expected.end(), c.markers.begin(), c.markers.end());
    EXPECT_EQ(iconNames(items), expected) << c.name;
    EXPECT_TRUE(CGRectIsZero(items.bounds())) << c.name;  // none widens the display
  }
  // Not done: no finish. The markers sit at whole units along the path and hide when covered.
  gAppDistanceMeasure = 2;
  std::int32_t runID = addRide(2500, 5);
  MapViewItems live;
  MapVC::addOtherIconsForRun_mapViewItems_done(runID, &live, false);
  ASSERT_EQ(iconNames(live), (std::vector<std::string>{"iconStart.png", "iconKilometer1.png", "iconKilometer2.png"}));
  EXPECT_NEAR(live.icons()[1]->point().x, 10 + 1000 / kMetersPerDegree, 1e-5);
  EXPECT_TRUE(live.icons()[1]->hideWhenCovered());
  EXPECT_FALSE(live.icons()[0]->hideWhenCovered());

  // 250 miles: numbered to 200, then the plain marker.
  gAppDistanceMeasure = 1;
  std::int32_t longID = addRide(250 * mile + 10, 250);
  MapViewItems longItems;
  MapVC::addOtherIconsForRun_mapViewItems_done(longID, &longItems, true);
  std::vector<std::string> names = iconNames(longItems);
  ASSERT_EQ(names.size(), 2u + 250u);
  EXPECT_EQ(names[2], "iconMile1.png");
  EXPECT_EQ(names[201], "iconMile200.png");
  EXPECT_EQ(names[202], "iconMile.png");
  EXPECT_EQ(names.back(), "iconMile.png");

  // Markers off: start and finish only.
  gDistanceMarkersEnabled = false;
  MapViewItems off;
  MapVC::addOtherIconsForRun_mapViewItems_done(longID, &off, true);
  EXPECT_EQ(off.icons().size(), 2u);
}

TEST_F(MapVCTest, FollowingWithoutALocationFallsBackToFittingThePath) {
  gAppDistanceMeasure = 2;
  std::int32_t runID = addRide(3000, 10);
  Model::reviewRunID(runID);
  MapVC& tab = showTab();
  ASSERT_FALSE(Model::getCurrentLocation());
  tab.trackLocationPressed();
  EXPECT_EQ(tab.mapMode(), 0);
  EXPECT_EQ(tab.currentPoint(), nullptr);
  // A reviewed ride is not live: its finish shows, and the display fits its path.
  MapView* map = tab.mapView();
  ASSERT_TRUE(map->mapViewItems());
  std::vector<std::string> names = iconNames(*map->mapViewItems());
  EXPECT_EQ(names.front(), "iconFinish.png");
  EXPECT_EQ(map->displayRectDegrees(), map->mapViewItems()->minimumBoundsForDisplayAroundPath(true));
}

// Before a ride: the rider's position far from the route's official path is
// drawn but leaves the display on the path; with no path it sets the display.
TEST_F(MapVCTest, TheRidersPositionWidensTheDisplayOnlyWhenNoPathWasAdded) {
  gAppDistanceMeasure = 2;
  const std::int32_t routeID = addRoute("Loop");
  const std::int32_t official = addRide(3000, 10);
  SQLStatement::executeWithSQL(
      ("UPDATE run SET official=1, routeID=" + std::to_string(routeID) + " WHERE runID=" + std::to_string(official))
          .c_str());
  Route::setSelectedRouteID_setSelectedActivity(routeID, false);
  Model::loadLocationManager();
  loc::ScriptedSource::shared().addLocation(loc::Location({1.0, 10.0}, 0, 5, 8, at(1)));
  runUntil(2);
  ASSERT_TRUE(Model::getCurrentLocation());
  ASSERT_EQ(Model::getRunState(), 0);

  MapVC tab;
  std::shared_ptr<MapViewItems> items;
  std::shared_ptr<KelvoPoint> point;
  tab.getMapViewItems_andCurrentPoint(&items, &point);
  ASSERT_TRUE(items);
  ASSERT_TRUE(point);
  ASSERT_EQ(items->paths().size(), 1u);
  EXPECT_EQ(iconNames(*items).front(), "competitor");
  EXPECT_EQ(items->bounds(), items->paths()[0]->points()->bounds());

  SQLStatement::executeWithSQL("UPDATE run SET official=0");
  tab.getMapViewItems_andCurrentPoint(&items, &point);
  ASSERT_TRUE(items);
  EXPECT_TRUE(items->paths().empty());
  EXPECT_EQ(items->bounds(), gfx::RectMake(10, 1, 0, 0));
  Model::unloadLocationManager();
}

// The ticks rest only while the application has resigned active: made but
// not yet active, as while the launch builds the tabs, the tab draws at once.
TEST_F(MapVCTest, TicksRestOnlyWhileTheApplicationHasResignedActive) {
  gAppDistanceMeasure = 2;
  Model::reviewRunID(addRide(3000, 10));
  ResignableShell shell;
  AppShell::setHost(&shell);
  ASSERT_NE(ui::Application::sharedApplication().applicationState(), ui::kApplicationStateActive);
  MapVC& tab = showTab();
  EXPECT_TRUE(tab.mapView()->mapViewItems());
  auto* time = dynamic_cast<ui::Label*>(tab.view()->viewWithTag(2));
  ASSERT_NE(time, nullptr);
  EXPECT_EQ(time->text(), "10:00");

  shell.resigned = true;
  time->setText("X");
  ns::RunLoop::main().runFor(6);
  EXPECT_EQ(time->text(), "X");
  shell.resigned = false;
  ns::RunLoop::main().runFor(1);
  EXPECT_EQ(time->text(), "10:00");
}

TEST_F(MapVCTest, TheMapTypeSwitchWritesTheSettingsRow) {
  MapVC& tab = showTab();
  tab.segementedControl()->userSelectSegment(2);
  EXPECT_EQ(gAppMapType, 2);
  SQLStatement s("SELECT appMapType FROM settings WHERE key=1");
  s.step();
  EXPECT_EQ(s.columnInt(), 2);
  EXPECT_EQ(tab.mapView()->mapType(), 2);
}

TEST_F(MapVCTest, OfflineDoubleTapHalvesAndSmallPinchesAreRefused) {
  gAppOffline = true;
  gAppDistanceMeasure = 2;
  Model::reviewRunID(addRide(3000, 10));
  MapVC& tab = showTab();
  MapView* map = tab.mapView();
  ASSERT_EQ(map->mkMapView(), nullptr);
  gfx::Rect bounds = map->bounds();
  // About 445 x 300 m: under 200000 m² after any zooming in.
  tab.updateWithRect(Map::fitDegreeRect_intoPixelRect(gfx::RectMake(10, 0, 0.004f, 0.004f), bounds));
  gfx::Rect start = map->displayRectDegrees();
  ui::Driver driver(window_.get());

  ASSERT_TRUE(driver.pinch({160, 150}, 2.0f));
  EXPECT_EQ(tab.mapMode(), 2);
  EXPECT_EQ(map->displayRectDegrees(), start);
  ASSERT_TRUE(driver.pinch({160, 150}, 0.5f));  // zooming out is never too small
  gfx::Rect out = map->displayRectDegrees();
  EXPECT_GT(out.size.width, start.size.width * 1.5f);

  // The point 14 points below the finger stays where it was; width and height halve.
  gfx::Point finger{100, 120}, under{100, 134};
  gfx::Point degree = Map::getDegreePointFromPixelPoint_pixelRect_degreeRect(under, bounds, out);
  ASSERT_TRUE(driver.doubleTapAt(finger));
  gfx::Rect zoomed = map->displayRectDegrees();
  EXPECT_NEAR(zoomed.size.width, out.size.width / 2, out.size.width * 1e-3);
  EXPECT_NEAR(zoomed.size.height, out.size.height / 2, out.size.height * 1e-3);
  gfx::Point stays = Map::getDegreePointFromPixelPoint_pixelRect_degreeRect(under, bounds, zoomed);
  EXPECT_NEAR(stays.x, degree.x, out.size.width * 1e-3);
  EXPECT_NEAR(stays.y, degree.y, out.size.height * 1e-3);

  // One finger pans the rectangle with it.
  ASSERT_TRUE(driver.drag({{100, 100}, {132, 100}}));
  EXPECT_NEAR(map->displayRectDegrees().origin.x, zoomed.origin.x - zoomed.size.width / 10, zoomed.size.width * 1e-3);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
