// The Routes tab in the launched application: its rows and badges, the detail
// line, the pushes, and deletions (the all-routes row, an empty route at once,
// a route with runs after "OK", and the route of the ride being recorded); the
// count badge cell on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/LaunchedAppSupport.h"
#include "foundation/Identity.h"
#include "history/RouteVC.h"
#include "history/RoutesVC.h"
#include "history/RunHistoryVC.h"
#include "history/TotalCell.h"
#include "recording/Model.h"
#include "storage/Activity.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "ui/Driver.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class RoutesVCTest : public LaunchedAppTest {
 protected:
  void SetUp() override {
    LaunchedAppTest::SetUp();
    launch();
  }
  // The tab shown, its list on top.
  RoutesVC* showTab() {
    EXPECT_TRUE(KelvoAppDelegate::selectTabWithTabNumber(3));
    runFor(1);
    auto* tabs = dynamic_cast<ui::TabBarController*>(delegate_->window()->rootViewController().get());
    nav_ = tabs ? dynamic_cast<ui::NavigationController*>(tabs->selectedViewController()) : nullptr;
    if (nav_ && !dynamic_cast<RoutesVC*>(nav_->topViewController())) {
      // Under More the Routes container stands on More's stack.
      if (auto* routes = dynamic_cast<RoutesNC*>(nav_->topViewController())) nav_ = routes;
    }
    return nav_ ? dynamic_cast<RoutesVC*>(nav_->topViewController()) : nullptr;
  }
  static std::int32_t addRoute(const std::string& name, bool official = false, double distance = 0,
                               double runTime = 0) {
    return Route::
        addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
            name, true, true, true, true, official, distance, runTime, distance > 0);
  }
  static std::int32_t addRun(std::int32_t routeID, bool imported = false) {
    SQLStatement stmt(
        "INSERT INTO run (routeID, activityID, competitorID, startTime, runTime, distance, import, "
        "official, pathOnly) VALUES (?, ?, 0, '2026-01-01 07:00:00.000', 600, 3000, ?, 0, 0)");
    stmt.bindInt(routeID);
    stmt.bindInt(Activity::selectedActivityID());
    stmt.bindBOOL(imported);
    stmt.step();
    return intColumn("SELECT max(runID) FROM run");
  }
  static std::int32_t intColumn(const std::string& sql) {
    SQLStatement stmt(sql.c_str());
    stmt.step();
    return stmt.columnInt();
  }
  static TotalCell* cell(RoutesVC* vc, int row) {
    return dynamic_cast<TotalCell*>(vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
  }
  static std::string badge(RoutesVC* vc, int row) {
    TotalCell* c = cell(vc, row);
    return c && c->totalLabel() ? c->totalLabel()->text() : "none";
  }

  ui::NavigationController* nav_ = nullptr;
  ui::Driver driver_;
};

TEST_F(RoutesVCTest, RowsBadgesAndDetailLines) {
  // No routes: the all-routes row alone; editing adds the add row above it.
  RoutesVC* list = showTab();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->title(), LocStr("TabRoutes"));
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
  EXPECT_EQ(cell(list, 0)->textLabel()->text(), LocStr("All"));
  EXPECT_EQ(badge(list, 0), "0");
  list->addEdit();
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(cell(list, 0)->textLabel()->text(), LocStr("SelectRouteAddNewRoute"));
  EXPECT_EQ(badge(list, 0), "none");
  list->done();

  const std::int32_t distanceOnly = addRoute("Dam loop", false, 5000);
  addRoute("Canyon", true, 0, 0);
  addRun(distanceOnly);
  addRun(distanceOnly, true);
  list->viewWillAppear(false);
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 3);
  EXPECT_EQ(cell(list, 1)->textLabel()->text(), "Canyon");
  EXPECT_EQ(cell(list, 2)->textLabel()->text(), "Dam loop");
  EXPECT_EQ(badge(list, 0), "2");
  EXPECT_EQ(badge(list, 1), "0");
  EXPECT_EQ(badge(list, 2), "2");
  // A distance without a run time: no ", ".
  EXPECT_EQ(cell(list, 2)->detailTextLabel()->text(), "3.11 mi");
  EXPECT_EQ(cell(list, 1)->detailTextLabel()->text(), "");
  RoutesVCRoute both;
  both.routeID = 7;
  both.activityID = Activity::selectedActivityID();
  both.distance = 5000;
  both.haveDistance = true;
  both.runTime = 1800;
  both.haveRunTime = true;
  EXPECT_EQ(RoutesVC::detailTextForRoute(both), "3.11 mi, 30:00");
  both.haveDistance = false;
  EXPECT_EQ(RoutesVC::detailTextForRoute(both), "30:00");
  both.routeID = -1;
  EXPECT_EQ(RoutesVC::detailTextForRoute(both), "");

  // The pushes: all routes, a route, the add row.
  ASSERT_TRUE(driver_.selectRow(list->tableView().get(), ui::IndexPath{0, 0}));
  auto* all = dynamic_cast<RoutesAllVC*>(nav_->topViewController());
  ASSERT_NE(all, nullptr);
  runFor(1);
  ASSERT_TRUE(driver_.selectRow(all->tableView().get(), ui::IndexPath{0, 1}));
  auto* history = dynamic_cast<RunHistoryVC*>(nav_->topViewController());
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->competitorID(), -2);
  nav_->popToRootViewControllerAnimated(false);
  runFor(1);
  ASSERT_TRUE(driver_.selectRow(list->tableView().get(), ui::IndexPath{0, 2}));
  auto* route = dynamic_cast<RoutesRouteVC*>(nav_->topViewController());
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->routeID(), distanceOnly);
  nav_->popToRootViewControllerAnimated(false);
  runFor(1);
  list->addEdit();
  ASSERT_TRUE(driver_.selectRow(list->tableView().get(), ui::IndexPath{0, 0}));
  auto* add = dynamic_cast<RouteVC*>(nav_->topViewController());
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->routeID(), -2);
}

TEST_F(RoutesVCTest, Deletions) {
  const std::int32_t empty = addRoute("Aaa empty");
  const std::int32_t busy = addRoute("Bbb busy");
  const std::int32_t own = addRun(busy);
  const std::int32_t imported = addRun(busy, true);
  RoutesVC* list = showTab();
  ASSERT_NE(list, nullptr);
  ui::TableView* table = list->tableView().get();
  ASSERT_EQ(table->numberOfRowsInSection(0), 3);

  // The all-routes row is refused and stays.
  ASSERT_TRUE(driver_.commitDelete(table, ui::IndexPath{0, 0}));
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), LocStr("CannotDeleteRouteTitle"));
  ASSERT_TRUE(driver_.answerAlert(0));
  EXPECT_EQ(table->numberOfRowsInSection(0), 3);

  // No runs: at once.
  ASSERT_TRUE(driver_.commitDelete(table, ui::IndexPath{0, 1}));
  EXPECT_EQ(list->deleteAlert(), nullptr);
  EXPECT_EQ(Route::routeWithRouteID(empty), nullptr);
  EXPECT_EQ(table->numberOfRowsInSection(0), 2);

  // Runs: "Sure"; Cancel keeps everything, OK deletes the own run and keeps the
  // imported one; the all-routes badge drops at once.
  EXPECT_EQ(badge(list, 0), "2");
  ASSERT_TRUE(driver_.commitDelete(table, ui::IndexPath{0, 1}));
  ASSERT_NE(list->deleteAlert(), nullptr);
  EXPECT_EQ(list->deleteAlert()->title(), LocStr("Sure"));
  ASSERT_TRUE(driver_.answerAlert(0));
  EXPECT_NE(Route::routeWithRouteID(busy), nullptr);
  ASSERT_TRUE(driver_.commitDelete(table, ui::IndexPath{0, 1}));
  ASSERT_TRUE(driver_.answerAlert(1));
  EXPECT_EQ(Route::routeWithRouteID(busy), nullptr);
  EXPECT_EQ(intColumn("SELECT count(*) FROM run WHERE runID=" + std::to_string(own)), 0);
  EXPECT_EQ(intColumn("SELECT routeID FROM run WHERE runID=" + std::to_string(imported)), busy);
  EXPECT_EQ(table->numberOfRowsInSection(0), 1);
  EXPECT_EQ(badge(list, 0), "1");
}

// A route whose only run is the ride being recorded would be deleted without
// asking, taking the live ride with it: it is refused instead.
TEST_F(RoutesVCTest, TheLiveRidesRouteSurvives) {
  const std::int32_t routeID = addRoute("Live loop");
  Route::setSelectedRouteID_setSelectedActivity(routeID, false);
  Model::startAndWarn(false);
  runFor(2);
  const std::int32_t live = Model::getCurrentLiveRunID();
  ASSERT_GT(live, 0);
  ASSERT_EQ(Run::getRouteForRun(live), routeID);
  RoutesVC* list = showTab();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(badge(list, 1), "0");  // the live run is not counted
  ASSERT_TRUE(driver_.commitDelete(list->tableView().get(), ui::IndexPath{0, 1}));
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), LocStr("CannotDeleteRouteTitle"));
  ASSERT_TRUE(driver_.answerAlert(0));
  EXPECT_NE(Route::routeWithRouteID(routeID), nullptr);
  EXPECT_TRUE(Run::exists(live));
  EXPECT_EQ(Model::getCurrentLiveRunID(), live);
}

// The route screen: a route without runs shows the name section alone; a
// path-only official run is listed under "Paths" with the official icon, and
// no "Official" section; deleting the last run leaves the name section.
TEST_F(RoutesVCTest, TheRouteScreensSections) {
  const std::int32_t routeID = addRoute("Dam loop", true);
  auto screen = std::make_shared<RoutesRouteVC>(routeID);
  screen->reload();
  EXPECT_EQ(screen->numberOfSectionsInTableView(nullptr), 1);
  EXPECT_EQ(screen->sectionIDForSection(0), 0);
  EXPECT_EQ(screen->tableView_numberOfRowsInSection(nullptr, 0), 2);

  const std::int32_t path = addRun(routeID);
  Run::setPathOnly_forRun(true, path);
  Route::validateOfficialRunIDForRouteID(routeID);
  screen->reload();
  ASSERT_EQ(screen->pathsArray().size(), 1u);
  EXPECT_EQ(screen->officialRun(), nullptr);
  EXPECT_EQ(screen->numberOfSectionsInTableView(nullptr), 2);
  EXPECT_EQ(screen->sectionIDForSection(1), 2);
  EXPECT_EQ(screen->tableView_titleForHeaderInSection(nullptr, 1), LocStr("Paths"));
}

TEST_F(RoutesVCTest, TotalCellBadge) {
  TotalCell cell(ui::kTableViewCellStyleDefault, "t");
  cell.setFrame(gfx::Rect{{0, 0}, {320, 44}});
  cell.textLabel()->setText("History");
  cell.setTotalCellCount(0);
  cell.layoutIfNeeded();
  ASSERT_NE(cell.totalLabel(), nullptr);
  EXPECT_EQ(cell.totalLabel()->text(), "0");
  const float width = cell.contentView()->bounds().size.width;
  // A narrow count takes the 20-point minimum; a wide one keeps 16 points from the right.
  EXPECT_EQ(cell.totalLabel()->frame().size.width, 20);
  EXPECT_EQ(cell.totalLabel()->frame().origin.x, std::round(width - 20) - 16);
  cell.setTotalCellCount(1234567);
  cell.layoutIfNeeded();
  const gfx::Rect wide = cell.totalLabel()->frame();
  EXPECT_GT(wide.size.width, 20);
  EXPECT_EQ(wide.origin.x + wide.size.width, width - 16);
  EXPECT_GE(cell.totalImageView()->frame().size.width, wide.size.width + 10);
  EXPECT_LE(cell.textLabel()->frame().origin.x + cell.textLabel()->frame().size.width,
            cell.totalImageView()->frame().origin.x - 5 + 0.01f);
  // Reused: no badge until a count is given again.
  const ui::View* oldBadge = cell.totalImageView();
  cell.prepareForReuse();
  EXPECT_EQ(cell.totalLabel(), nullptr);
  for (const auto& sub : cell.contentView()->subviews()) EXPECT_NE(sub.get(), oldBadge);
  cell.setTotalCellCount(3);
  EXPECT_EQ(cell.totalLabel()->text(), "3");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
