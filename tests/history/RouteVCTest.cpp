// The route settings screen in the launched application: a new route's stored
// values, the name checks, the distance picker's round trip, and a new route
// made from a stored run's picker; every row showing its whole title.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/LaunchedAppSupport.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "history/RouteVC.h"
#include "history/SelectRouteVC.h"
#include "storage/Activity.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "support/LabelFit.h"
#include "ui/Driver.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class RouteVCTest : public LaunchedScreensTest {
 protected:
  template <class T>
  T* push(std::shared_ptr<T> vc) {
    auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    host_->presentModalViewController_animated(nav, false);
    nav->pushViewController_animated(vc, false);
    runFor(1);
    nav_ = nav.get();
    return vc.get();
  }
  static std::int32_t addRoute(const std::string& name, double distance) {
    return Route::
        addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
            name, false, false, false, false, false, distance, 0, false);
  }
  static std::string text(const std::string& sql) {
    SQLStatement stmt(sql.c_str());
    stmt.step();
    return stmt.columnNSString();
  }

  ui::NavigationController* nav_ = nullptr;
  ui::Driver driver_;
};

TEST_F(RouteVCTest, ANewRouteIsTrimmedWithItsSwitchesOn) {
  auto kept = std::make_shared<RouteVC>(-2, -1, false, false);
  RouteVC* vc = push(kept);
  EXPECT_EQ(vc->title(), LocStr("RouteNewRoute"));
  ASSERT_NE(vc->routeNameTF(), nullptr);
  EXPECT_FALSE(vc->saveButton()->isEnabled());
  // Blanks only: Save is enabled but stores nothing.
  ASSERT_TRUE(driver_.type(vc->routeNameTF(), "   "));
  EXPECT_TRUE(vc->saveButton()->isEnabled());
  vc->saveAndExit();
  EXPECT_EQ(Route::count(), 0);
  EXPECT_EQ(nav_->topViewController(), vc);

  vc->routeNameTF()->setText("");
  ASSERT_TRUE(driver_.type(vc->routeNameTF(), "  Dam loop "));
  vc->saveAndExit();
  runFor(1);
  ASSERT_EQ(Route::count(), 1);
  EXPECT_GT(vc->routeID(), 0);
  EXPECT_EQ(text("SELECT name || '|' || bmwEnabled || competitorsEnabled || showMapIcons || showGraphsIcons || "
                 "officialEnabled || useOfficialDistance || '|' || officialDistance || '|' || officialTime "
                 "FROM route"),
            "Dam loop|111110|0.0|0.0");
  EXPECT_NE(nav_->topViewController(), vc);
}

TEST_F(RouteVCTest, NamesDifferingOnlyInCaseAreRefusedButARouteKeepsItsOwn) {
  const std::int32_t dam = addRoute("Dam loop", 0);
  RouteVC* vc = push(std::make_shared<RouteVC>(-2, -1, false, false));
  ASSERT_TRUE(driver_.type(vc->routeNameTF(), "DAM LOOP"));
  vc->saveAndExit();
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), LocStr("SelectRouteNameExistsTitle"));
  ASSERT_TRUE(driver_.answerAlert(0));
  EXPECT_EQ(Route::count(), 1);
  EXPECT_EQ(vc->routeNameTF()->text(), "DAM LOOP");
  host_->dismissModalViewControllerAnimated(false);
  runFor(1);

  vc = push(std::make_shared<RouteVC>(dam, -1, false, false));
  EXPECT_EQ(vc->routeNameTF()->text(), "Dam loop");
  vc->routeNameTF()->setText("");
  ASSERT_TRUE(driver_.type(vc->routeNameTF(), "DAM LOOP"));
  vc->saveAndExit();
  EXPECT_EQ(topAlert(), nullptr);
  EXPECT_EQ(Route::nameForRouteID(dam).value_or(""), "DAM LOOP");
}

// The two-line titles beside their switches make their rows as tall as their lines; one-line rows keep
// the standard height. Both for a new route and for a stored one, whose name field keeps its row.
TEST_F(RouteVCTest, EveryRowShowsItsWholeTitle) {
  const std::int32_t dam = addRoute("Dam loop", 5000);
  for (const std::int32_t routeID : {-2, dam}) {
    SCOPED_TRACE(routeID);
    RouteVC* vc = push(std::make_shared<RouteVC>(routeID, -1, false, false));
    ui::TableView* table = vc->tableView().get();
    EXPECT_EQ(RowLabelsCutShort(*table), std::vector<std::string>{});
    for (const ui::IndexPath path : {ui::IndexPath{0, 0}, ui::IndexPath{1, 1}, ui::IndexPath{2, 1}})
      EXPECT_EQ(table->rectForRowAtIndexPath(path).size.height, 44) << path.section << " " << path.row;
    EXPECT_EQ(vc->routeNameTF()->text(), routeID > 0 ? "Dam loop" : "");
    host_->dismissModalViewControllerAnimated(false);
    runFor(1);
  }
}

// A distance that came from the picker in miles: visiting the picker without a
// change stores the same metres, not a value rounded through miles. A switch
// flipped and a name typed before the visit are kept.
TEST_F(RouteVCTest, AnUntouchedDistancePickerKeepsTheStoredMetres) {
  const double meters = 3.11 * 1609.344;
  const std::int32_t routeID = addRoute("Dam loop", meters);
  RouteVC* vc = push(std::make_shared<RouteVC>(routeID, -1, false, false));
  vc->routeNameTF()->setText("");
  ASSERT_TRUE(driver_.type(vc->routeNameTF(), "Dam loop north"));
  auto* official =
      dynamic_cast<ui::Switch*>(vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{2, 0})->accessoryView().get());
  ASSERT_NE(official, nullptr);
  EXPECT_FALSE(official->isOn());
  ASSERT_TRUE(driver_.tap(official));
  ASSERT_TRUE(driver_.selectRow(vc->tableView().get(), ui::IndexPath{2, 1}));
  runFor(1);
  ASSERT_NE(nav_->topViewController(), vc);
  ASSERT_TRUE(driver_.tapBack());
  runFor(1);
  ASSERT_EQ(nav_->topViewController(), vc);
  EXPECT_EQ(vc->routeNameTF()->text(), "Dam loop north");
  vc->saveAndExit();
  const auto route = Route::routeWithRouteID(routeID);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->officialDistance(), meters);
  EXPECT_TRUE(route->officialEnabled());
  EXPECT_EQ(Route::nameForRouteID(routeID).value_or(""), "Dam loop north");
}

// Distances the wheels cannot show exactly (a hundredth of the unit) survive an
// untouched visit to the picker.
TEST_F(RouteVCTest, TheDistancePickerRoundsOnlyWhatItWasGiven) {
  for (const double meters : {900.0, 1234.5, 42195.0}) {
    SCOPED_TRACE(meters);
    const std::int32_t routeID = addRoute("Loop " + std::to_string(static_cast<int>(meters)), meters);
    RouteVC* vc = push(std::make_shared<RouteVC>(routeID, -1, false, false));
    ASSERT_TRUE(driver_.selectRow(vc->tableView().get(), ui::IndexPath{2, 1}));
    runFor(1);
    ASSERT_NE(nav_->topViewController(), vc);
    ASSERT_TRUE(driver_.tapBack());
    runFor(1);
    vc->saveAndExit();
    runFor(1);
    const auto route = Route::routeWithRouteID(routeID);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->officialDistance(), meters);
    host_->dismissModalViewControllerAnimated(false);
    runFor(1);
  }
}

// The official distance at each end of the wheels in each unit, and a value of another unit with more digits
// than the wheels hold: opened and left, the route keeps its distance exactly and the row shows it whole;
// turned by one step (the last wheel on by one row), the wheels' value is saved.
TEST_F(RouteVCTest, TheDistancePickerStoresOnlyWhenTheRiderTurnedAWheel) {
  struct Case {
    std::int32_t measure;  // 1 miles, 2 kilometres, 3 nautical miles
    double meters;
    const char* row;
    double turned;
  } cases[] = {
      {2, 0, "0.00 km", 10},
      {2, 999990, "999.99 km", 999900},
      {1, 0, "0.00 mi", 16.09344},
      {1, 1609327.90656, "999.99 mi", 1609183.0656},
      {3, 0, "0.00 nmi", 18.52},
      {3, 1851981.48, "999.99 nmi", 1851814.8},
      {2, 1609327.9, "1609.33 km", 609340},  // 999.99 mi: wheels 609.33
  };
  int n = 0;
  for (const Case& c : cases) {
    for (const bool turn : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.meters << " m in " << c.measure << (turn ? ", turned" : ", left"));
      gAppDistanceMeasure = c.measure;
      const std::int32_t routeID = addRoute("Loop " + std::to_string(++n), c.meters);
      RouteVC* vc = push(std::make_shared<RouteVC>(routeID, -1, false, false));
      EXPECT_EQ(vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{2, 1})->detailTextLabel()->text(), c.row);
      if (!turn) {
        EXPECT_EQ(RowLabelsCutShort(*vc->tableView()), std::vector<std::string>{});
      }
      ASSERT_TRUE(driver_.selectRow(vc->tableView().get(), ui::IndexPath{2, 1}));
      runFor(1);
      auto* picker = dynamic_cast<NumberPickerVC*>(nav_->topViewController());
      ASSERT_NE(picker, nullptr);
      const std::int32_t last = picker->picker()->numberOfComponents() - 1;
      if (turn) {
        ASSERT_TRUE(driver_.spin(picker->picker(), last, picker->picker()->selectedRowInComponent(last) + 1));
      }
      ASSERT_TRUE(driver_.tapBack());
      runFor(1);
      vc->saveAndExit();
      runFor(1);
      const double saved = Route::routeWithRouteID(routeID)->officialDistance();
      if (turn) {
        EXPECT_NEAR(saved, c.turned, 1e-6);
      } else {
        EXPECT_EQ(saved, c.meters);
      }
      host_->dismissModalViewControllerAnimated(false);
      runFor(1);
    }
  }
}

// From a stored run's picker: the route saved on the add screen becomes the
// selected route and, once the picker reappears, the run's route.
TEST_F(RouteVCTest, ARouteMadeFromARunsPickerTakesTheRun) {
  const std::int32_t old = addRoute("Aaa", 0);
  SQLStatement insert(
      "INSERT INTO run (routeID, activityID, competitorID, import, official, pathOnly) "
      "VALUES (?, ?, 0, 0, 0, 0)");
  insert.bindInt(old);
  insert.bindInt(Activity::selectedActivityID());
  insert.step();
  insert.reset();
  const std::int32_t runID = std::stoi(text("SELECT max(runID) FROM run"));
  SelectRouteVC* picker = push(std::make_shared<SelectRouteVC>(runID, -2, false, true, false));
  picker->addEdit();
  ASSERT_TRUE(driver_.selectRow(picker->tableView().get(), ui::IndexPath{0, 0}));
  runFor(1);
  RouteVC* add = picker->addRouteVC();
  ASSERT_NE(add, nullptr);
  ASSERT_TRUE(driver_.type(add->routeNameTF(), "Zzz new"));
  add->saveAndExit();
  EXPECT_EQ(Route::selectedRouteID(), add->routeID());
  const std::int32_t made = add->routeID();
  runFor(1);
  EXPECT_EQ(nav_->topViewController(), picker);
  EXPECT_EQ(picker->routeID(), made);
  EXPECT_EQ(Run::getRouteForRun(runID), made);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
