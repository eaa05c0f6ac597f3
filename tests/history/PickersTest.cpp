// The route and activity pickers in the launched application, for each of
// their callers: what a tap writes (selected route or activity, the run row),
// what it leaves alone, and the deletions they refuse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/LaunchedAppSupport.h"
#include "foundation/Identity.h"
#include "history/RouteVC.h"
#include "history/SelectActivityVC.h"
#include "history/SelectRouteVC.h"
#include "loc/ScriptedSource.h"
#include "ns/NotificationCenter.h"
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

class PickersTest : public LaunchedScreensTest {
 protected:
  void SetUp() override {
    LaunchedScreensTest::SetUp();
    ASSERT_NE(host_, nullptr);
  }
  static std::int32_t addRoute(const std::string& name) {
    return Route::
        addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
            name, true, true, true, true, true, 0, 0, false);
  }
  static std::int32_t addRun(std::int32_t routeID, std::int32_t activityID, bool imported = false) {
    SQLStatement stmt(
        "INSERT INTO run (routeID, activityID, competitorID, startTime, runTime, distance, import, "
        "official, pathOnly) VALUES (?, ?, 0, '2026-01-01 07:00:00.000', 600, 3000, ?, 0, 0)");
    stmt.bindInt(routeID);
    stmt.bindInt(activityID);
    stmt.bindBOOL(imported);
    stmt.step();
    return intColumn("SELECT max(runID) FROM run");
  }
  static std::int32_t intColumn(const std::string& sql) {
    SQLStatement stmt(sql.c_str());
    stmt.step();
    return stmt.columnInt();
  }
  // The picker modally as the root of a navigation controller (the run tab),
  // or pushed onto one (the run detail screen).
  template <class T>
  T* show(std::shared_ptr<T> picker, bool pushed) {
    std::shared_ptr<ui::NavigationController> nav;
    if (pushed) {
      nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
      host_->presentModalViewController_animated(nav, false);
      nav->pushViewController_animated(picker, false);
    } else {
      nav = std::make_shared<ui::NavigationController>(picker);
      host_->presentModalViewController_animated(nav, false);
    }
    runFor(1);
    nav_ = nav.get();
    return picker.get();
  }
  bool closed(ui::ViewController* picker) const {
    return !host_->modalViewController() || nav_->topViewController() != picker;
  }
  static std::string cellText(ui::TableViewController* vc, int row) {
    ui::TableViewCell* cell = vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row});
    return cell ? cell->textLabel()->text() : "";
  }
  static bool checked(ui::TableViewController* vc, int row) {
    ui::TableViewCell* cell = vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row});
    return cell && cell->accessoryType() == ui::kTableViewCellAccessoryCheckmark;
  }

  ui::NavigationController* nav_ = nullptr;
  ui::Driver driver_;
};

// The three callers of the route picker, as a table: what a tap on route B
// writes, starting from a run (or choice) on route A.
TEST_F(PickersTest, RoutePickerCallersWriteWhatTheirFlagsAsk) {
  const std::int32_t a = addRoute("Alpha"), b = addRoute("Bravo");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  struct Case {
    const char* caller;
    bool storedRun;
    std::int32_t routeID;
    bool setSelected, setForRun, pushed;
    std::int32_t wantSelected;  // -5: unchanged
    std::int32_t wantRunRoute;  // the stored run's route afterwards
  };
  const Case cases[] = {
      {"run tab, no run", false, -2, true, true, false, b, a},
      {"stored run", true, -2, false, true, true, -5, b},
      {"run added by hand", false, a, false, false, true, -5, a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    Route::setSelectedRouteID_setSelectedActivity(a, false);
    const std::int32_t runID = addRun(a, Activity::selectedActivityID());
    auto* picker =
        show(std::make_shared<SelectRouteVC>(c.storedRun ? runID : -1, c.routeID, c.setSelected, c.setForRun, false),
             c.pushed);
    // Rows: the new-route choice, then Alpha and Bravo by name; the mark on A.
    EXPECT_EQ(cellText(picker, 0), LocStr("SelectRouteNewRoute"));
    EXPECT_EQ(cellText(picker, 1), "Alpha");
    EXPECT_EQ(cellText(picker, 2), "Bravo");
    EXPECT_TRUE(checked(picker, 1));
    EXPECT_FALSE(checked(picker, 0) || checked(picker, 2));
    EXPECT_EQ(picker->routeID(), a);

    ASSERT_TRUE(driver_.selectRow(picker->tableView().get(), ui::IndexPath{0, 2}));
    EXPECT_EQ(picker->routeID(), b);
    EXPECT_TRUE(checked(picker, 2));
    EXPECT_FALSE(checked(picker, 1));
    runFor(1);
    EXPECT_TRUE(closed(picker));
    EXPECT_EQ(Route::selectedRouteID(), c.wantSelected == -5 ? a : c.wantSelected);
    EXPECT_EQ(Run::getRouteForRun(runID), c.wantRunRoute);
    if (host_->modalViewController()) host_->dismissModalViewControllerAnimated(false);
    runFor(1);
  }
}

// Re-tapping the chosen row closes without moving the run: its official mark,
// which any move clears, survives. The new-route row leaves a route-0 run there.
TEST_F(PickersTest, RetappingTheChosenRouteWritesNothingForTheRun) {
  const std::int32_t a = addRoute("Alpha");
  const std::int32_t runID = addRun(a, Activity::selectedActivityID());
  Run::setOfficial_forRun(true, runID);
  ASSERT_TRUE(Run::getOfficialForRun(runID));
  auto* picker = show(std::make_shared<SelectRouteVC>(runID, -2, false, true, false), true);
  ASSERT_TRUE(driver_.selectRow(picker->tableView().get(), ui::IndexPath{0, 1}));
  runFor(1);
  EXPECT_TRUE(closed(picker));
  EXPECT_EQ(Run::getRouteForRun(runID), a);
  EXPECT_TRUE(Run::getOfficialForRun(runID));
  host_->dismissModalViewControllerAnimated(false);

  const std::int32_t loose = addRun(0, Activity::selectedActivityID());
  picker = show(std::make_shared<SelectRouteVC>(loose, -2, false, true, false), true);
  EXPECT_TRUE(checked(picker, 0));
  ASSERT_TRUE(driver_.selectRow(picker->tableView().get(), ui::IndexPath{0, 0}));
  EXPECT_EQ(picker->routeID(), 0);
  EXPECT_EQ(Run::getRouteForRun(loose), 0);
}

TEST_F(PickersTest, WithoutRoutesTheModalPickerOffersCancelOnly) {
  ASSERT_EQ(Route::count(), 0);
  auto* picker = show(std::make_shared<SelectRouteVC>(-1, -2, true, true, false), false);
  EXPECT_EQ(picker->tableView()->numberOfRowsInSection(0), 1);
  auto left = picker->navigationItem()->leftBarButtonItem();
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->systemItem(), ui::kBarButtonSystemItemCancel);
  left->performAction();
  runFor(1);
  EXPECT_EQ(host_->modalViewController(), nullptr);
}

// The served run's route, and the route of the ride being recorded, stay.
// Another route with runs goes after "OK" with its non-imported runs.
TEST_F(PickersTest, RoutePickerDeletions) {
  const std::int32_t a = addRoute("Alpha"), b = addRoute("Bravo"), c = addRoute("Charlie");
  const std::int32_t served = addRun(a, Activity::selectedActivityID());
  const std::int32_t own = addRun(c, Activity::selectedActivityID());
  const std::int32_t imported = addRun(c, Activity::selectedActivityID(), true);
  auto* picker = show(std::make_shared<SelectRouteVC>(served, -2, false, true, false), true);
  ui::TableView* table = picker->tableView().get();

  // Row 0 swiped, then the served run's route.
  for (int row : {0, 1}) {
    ASSERT_TRUE(driver_.commitDelete(table, ui::IndexPath{0, row}));
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->title(), LocStr("CannotDeleteRouteTitle"));
    ASSERT_TRUE(driver_.answerAlert(0));
  }
  EXPECT_EQ(Route::count(), 3);
  picker->addEdit();
  EXPECT_EQ(cellText(picker, 0), LocStr("SelectRouteAddNewRoute"));

  // The live ride's route: deleting would lose the ride being recorded.
  Route::setSelectedRouteID_setSelectedActivity(b, false);
  Model::startAndWarn(false);
  runFor(2);
  const std::int32_t live = Model::getCurrentLiveRunID();
  ASSERT_GT(live, 0);
  ASSERT_EQ(Run::getRouteForRun(live), b);
  ASSERT_TRUE(driver_.commitDelete(table, ui::IndexPath{0, 2}));
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), LocStr("CannotDeleteRouteTitle"));
  ASSERT_TRUE(driver_.answerAlert(0));
  EXPECT_EQ(Route::count(), 3);
  EXPECT_EQ(Model::getCurrentLiveRunID(), live);

  // Charlie has runs: asked first; Cancel keeps it, OK deletes.
  ASSERT_TRUE(driver_.commitDelete(table, ui::IndexPath{0, 3}));
  ASSERT_NE(picker->deleteAlert(), nullptr);
  EXPECT_EQ(picker->deleteAlert()->title(), LocStr("Sure"));
  ASSERT_TRUE(driver_.answerAlert(0));
  EXPECT_EQ(Route::count(), 3);
  ASSERT_TRUE(driver_.commitDelete(table, ui::IndexPath{0, 3}));
  ASSERT_TRUE(driver_.answerAlert(1));
  EXPECT_EQ(Route::count(), 2);
  EXPECT_EQ(intColumn("SELECT count(*) FROM run WHERE runID=" + std::to_string(own)), 0);
  EXPECT_EQ(intColumn("SELECT routeID FROM run WHERE runID=" + std::to_string(imported)), c);
  EXPECT_EQ(table->numberOfRowsInSection(0), 3);
}

// Back from the add screen: a saved route would be adopted; after Cancel the
// served run keeps its route even though another route is now selected.
TEST_F(PickersTest, CancelOnTheAddScreenLeavesTheRunsRouteAlone) {
  const std::int32_t a = addRoute("Alpha"), b = addRoute("Bravo");
  const std::int32_t runID = addRun(a, Activity::selectedActivityID());
  Route::setSelectedRouteID_setSelectedActivity(b, false);
  auto* picker = show(std::make_shared<SelectRouteVC>(runID, -2, false, true, false), true);
  picker->addEdit();
  ASSERT_TRUE(driver_.selectRow(picker->tableView().get(), ui::IndexPath{0, 0}));
  runFor(1);
  RouteVC* add = picker->addRouteVC();
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(nav_->topViewController(), add);
  EXPECT_EQ(add->routeID(), -2);
  add->cancel();
  runFor(1);
  EXPECT_EQ(nav_->topViewController(), picker);
  EXPECT_EQ(picker->addRouteVC(), nullptr);
  EXPECT_EQ(picker->routeID(), a);
  EXPECT_EQ(Run::getRouteForRun(runID), a);
}

TEST_F(PickersTest, ActivityPickerCallers) {
  const std::int32_t first = Activity::selectedActivityID();
  const std::int32_t other = Activity::addActivityWithActivityTypeID_name_speedBased_distanceMeasure_filterLocations(
      0, "Aaa commute", true, 0, false);
  ASSERT_GT(other, 0);
  std::vector<std::int32_t> posted;
  ns::NotificationCenter::defaultCenter().addObserver(this, kRunActivityChangedNotification,
                                                      [&](const ns::Notification& n) {
                                                        if (const auto* id = n.object.asInt())
                                                          posted.push_back(static_cast<std::int32_t>(*id));
                                                      });
  // The run tab without a run: only the selected activity changes.
  const std::int32_t runID = addRun(0, first);
  auto* picker = show(std::make_shared<SelectActivityVC>(-1, true, false), false);
  EXPECT_EQ(picker->activityID(), first);
  EXPECT_EQ(cellText(picker, 0), "Aaa commute");
  ASSERT_TRUE(driver_.selectRow(picker->tableView().get(), ui::IndexPath{0, 0}));
  runFor(1);
  EXPECT_EQ(host_->modalViewController(), nullptr);
  EXPECT_EQ(Activity::selectedActivityID(), other);
  EXPECT_EQ(intColumn("SELECT activityID FROM run WHERE runID=" + std::to_string(runID)), first);
  EXPECT_TRUE(posted.empty());

  // A stored run: its row and the notification, the selected activity stays.
  Activity::setSelectedActivityID(first);
  picker = show(std::make_shared<SelectActivityVC>(runID, false, true), true);
  EXPECT_EQ(picker->activityID(), first);
  ASSERT_TRUE(driver_.selectRow(picker->tableView().get(), ui::IndexPath{0, 0}));
  runFor(1);
  EXPECT_TRUE(closed(picker));
  EXPECT_EQ(intColumn("SELECT activityID FROM run WHERE runID=" + std::to_string(runID)), other);
  EXPECT_EQ(posted, std::vector<std::int32_t>{runID});
  EXPECT_EQ(Activity::selectedActivityID(), first);
  ns::NotificationCenter::defaultCenter().removeObserver(this);
}

// "AddEdit" then Done: the add row goes, the rows are the activities again and
// a tap on the first one chooses it.
TEST_F(PickersTest, DoneTakesTheActivityAddRowAway) {
  Activity::addActivityWithActivityTypeID_name_speedBased_distanceMeasure_filterLocations(0, "Zzz last", true, 0,
                                                                                          false);
  const auto& activities = Activity::activities();
  ASSERT_GE(activities.size(), 2u);
  const std::int32_t first = activities.front()->activityID();
  const std::string firstName = activities.front()->name();
  Activity::setSelectedActivityID(activities.back()->activityID());
  auto picker = std::make_shared<SelectActivityVC>(-1, true, false);
  auto* shown = show(picker, false);
  const int rows = shown->tableView()->numberOfRowsInSection(0);
  shown->addEdit();
  runFor(1);
  EXPECT_EQ(shown->tableView()->numberOfRowsInSection(0), rows + 1);
  EXPECT_EQ(cellText(shown, 0), LocStr("SelectActivityAddNewActivity"));
  shown->done();
  runFor(1);
  ASSERT_EQ(shown->tableView()->numberOfRowsInSection(0), rows);
  EXPECT_EQ(cellText(shown, 0), firstName);
  EXPECT_EQ(cellText(shown, rows - 1), "Zzz last");
  ASSERT_TRUE(driver_.selectRow(shown->tableView().get(), ui::IndexPath{0, 0}));
  runFor(1);
  EXPECT_EQ(Activity::selectedActivityID(), first);
  EXPECT_TRUE(closed(shown));
}

TEST_F(PickersTest, SummariesStoreAtOnceAndDeletionsInUseAreRefused) {
  auto picker = SelectActivityVC::initForSummary();
  auto* shown = show(picker, false);
  const auto activity = Activity::activities().front();
  const std::int32_t id = activity->activityID();
  const int before = intColumn("SELECT inSummaries FROM activity WHERE activityID=" + std::to_string(id));
  EXPECT_EQ(checked(shown, 0), before != 0);
  ASSERT_TRUE(driver_.selectRow(shown->tableView().get(), ui::IndexPath{0, 0}));
  EXPECT_EQ(intColumn("SELECT inSummaries FROM activity WHERE activityID=" + std::to_string(id)), before ? 0 : 1);
  EXPECT_EQ(checked(shown, 0), before == 0);
  EXPECT_EQ(host_->modalViewController().get(), nav_);

  // A used activity is kept; an unused one goes.
  addRun(0, id);
  const std::int32_t spare = Activity::addActivityWithActivityTypeID_name_speedBased_distanceMeasure_filterLocations(
      0, "Zzz spare", true, 0, false);
  shown->tableView()->reloadData();
  const int rows = shown->tableView()->numberOfRowsInSection(0);
  ASSERT_TRUE(driver_.commitDelete(shown->tableView().get(), ui::IndexPath{0, 0}));
  ASSERT_NE(shown->deleteWarning(), nullptr);
  EXPECT_EQ(shown->deleteWarning()->title(), LocStr("SelectActivityDeleteWarningTitle"));
  ASSERT_TRUE(driver_.answerAlert(0));
  EXPECT_NE(Activity::activityWithID(id), nullptr);
  ASSERT_TRUE(driver_.commitDelete(shown->tableView().get(), ui::IndexPath{0, rows - 1}));
  EXPECT_EQ(Activity::activityWithID(spare), nullptr);
  EXPECT_EQ(shown->tableView()->numberOfRowsInSection(0), rows - 1);
}

// The editor: a new activity starts from the selected one with an empty name
// and is stored by Save as the selected activity; an existing one stores a
// type change at once, so Cancel keeps it; a name taken in other case is refused.
TEST_F(PickersTest, TheActivityEditor) {
  const auto selected = Activity::selectedActivity();
  ASSERT_NE(selected, nullptr);
  auto picker = std::make_shared<SelectActivityVC>(-1, true, false);
  auto* shown = show(picker, false);
  shown->addEdit();
  ASSERT_TRUE(driver_.selectRow(shown->tableView().get(), ui::IndexPath{0, 0}));
  runFor(1);
  auto* add = dynamic_cast<SelectActivityEditVC*>(nav_->topViewController());
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->activityName(), "");
  EXPECT_EQ(add->activityTypeID(), selected->activityTypeID());
  EXPECT_EQ(add->distanceMeasure(), selected->distanceMeasureRaw());
  EXPECT_FALSE(add->saveButton()->isEnabled());
  EXPECT_FALSE(add->checkName(selected->name() == "X" ? "Y" : selected->name()));
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), LocStr("SAENameExistsTitle"));
  ASSERT_TRUE(driver_.answerAlert(0));
  ASSERT_TRUE(driver_.selectRow(add->tableView().get(), ui::IndexPath{0, 0}));
  runFor(1);
  auto* name = dynamic_cast<EditTextVC*>(nav_->topViewController());
  ASSERT_NE(name, nullptr);
  ASSERT_TRUE(driver_.type(name->textField(), " Evening spin "));
  ASSERT_TRUE(driver_.tapBack());
  runFor(1);
  EXPECT_EQ(add->activityName(), "Evening spin");
  EXPECT_TRUE(add->saveButton()->isEnabled());
  add->saveButton()->performAction();
  runFor(1);
  const std::int32_t made = Activity::selectedActivityID();
  ASSERT_NE(made, selected->activityID());
  EXPECT_EQ(Activity::activityWithID(made)->name(), "Evening spin");

  // Edit it: a type chosen, then Cancel: the type stays.
  const int row = [&] {
    const auto& all = Activity::activities();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i]->activityID() == made) return static_cast<int>(i) + 1;
    return -1;
  }();
  ASSERT_GT(row, 0);
  ASSERT_TRUE(driver_.selectRow(shown->tableView().get(), ui::IndexPath{0, row}));
  runFor(1);
  auto* edit = dynamic_cast<SelectActivityEditVC*>(nav_->topViewController());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->activityID(), made);
  EXPECT_TRUE(edit->checkName("EVENING SPIN"));  // its own name in other case
  ASSERT_TRUE(driver_.selectRow(edit->tableView().get(), ui::IndexPath{0, 1}));
  runFor(1);
  ASSERT_NE(edit->chooseVC(), nullptr);
  const int types = edit->chooseVCNumberOfRows(edit->chooseVC());
  EXPECT_EQ(types, 16);
  const int other = edit->chooseVC_selectionForRow(edit->chooseVC(), 0) ? 1 : 0;
  ASSERT_TRUE(driver_.selectRow(edit->chooseVC()->tableView().get(), ui::IndexPath{0, other}));
  runFor(1);
  const std::int32_t chosenType = edit->activityTypeID();
  EXPECT_NE(chosenType, selected->activityTypeID());
  edit->cancel();
  runFor(1);
  EXPECT_EQ(Activity::activityWithID(made)->activityTypeID(), chosenType);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
