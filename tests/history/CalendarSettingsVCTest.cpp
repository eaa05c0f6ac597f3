// The calendar sync screens: the bulk actions in steps of five on the fake
// clock, newest ride first, cancellable between steps; the calendar chooser;
// the twin item editors on the calendar row.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Environment.h"
#include "ek/EventStore.h"
#include "foundation/Identity.h"
#include "history/CalendarSettings.h"
#include "history/CalendarSettingsVC.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/RunLoop.h"
#include "storage/RecordsTestSupport.h"
#include "support/LabelFit.h"
#include "ui/AlertView.h"
#include "ui/Application.h"
#include "ui/Driver.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

namespace kelvo {
namespace KELVO_FILE_NS {

class CalendarSettingsVCTest : public test::RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    CalendarSettings::classInit();
  }
  void TearDown() override {
    vc_.reset();
    ui::Application::resetForTesting();
    CalendarSettings::classRelease();
    ek::EventStore::resetForTesting();
    RecordsTest::TearDown();
  }
  static ui::AlertView* topAlert() {
    const auto& alerts = ui::Application::sharedApplication().visibleAlerts();
    return alerts.empty() ? nullptr : dynamic_cast<ui::AlertView*>(alerts.back().get());
  }
  // The events in the default calendar's file.
  static int eventsInCalendar() {
    auto text = ns::stringWithContentsOfFile(ek::EventStore::pathForCalendar(*CalendarSettings::defaultCalendar()));
    int n = 0;
    for (std::size_t at = text ? text->find("BEGIN:VEVENT") : std::string::npos; at != std::string::npos;
         at = text->find("BEGIN:VEVENT", at + 1))
      ++n;
    return n;
  }
  static std::string synced() {
    return test::queryString(
        "SELECT group_concat(runID) FROM (SELECT runID FROM run WHERE calendarEventID<>'' ORDER BY runID)");
  }
  std::shared_ptr<CalendarSettingsVC> vc_ = std::make_shared<CalendarSettingsVC>();
};

TEST_F(CalendarSettingsVCTest, WithoutRidesNothingIsAsked) {
  vc_->view();
  vc_->startAllNow(true);
  vc_->startAllNow(false);
  EXPECT_EQ(topAlert(), nullptr);
  EXPECT_EQ(vc_->runCount(), 0);
}

// The rides the screen adds and removes are called by the edition's own word, on its rows, its questions
// and its progress.
TEST_F(CalendarSettingsVCTest, RidesAreCalledByTheEditionsWord) {
  addRun(0, 600, 5000, 4, false, 70, 0);
  struct Case {
    const char* edition;
    const char* onDone;
    const char* addAll;
    const char* removeAll;
    const char* addQuestion;
    const char* removeQuestion;
  } cases[] = {
      {"Pedaltrace", "Add Finished Rides", "Add All Rides Now", "Remove All Rides Now", "Add all 1 rides to",
       "Remove every ride from the calendar?"},
      {"Stridelo", "Add Finished Runs", "Add All Runs Now", "Remove All Runs Now", "Add all 1 runs to",
       "Remove every run from the calendar?"},
      {"Amblewise", "Add Finished Walks", "Add All Walks Now", "Remove All Walks Now", "Add all 1 walks to",
       "Remove every walk from the calendar?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    platform::Environment::current().appName = c.edition;
    auto vc = std::make_shared<CalendarSettingsVC>();
    vc->view();
    ui::TableView* table = vc->tableView().get();
    EXPECT_EQ(vc->tableView_cellForRowAtIndexPath(table, {0, 0})->textLabel()->text(), c.onDone);
    EXPECT_EQ(vc->tableView_cellForRowAtIndexPath(table, {1, 0})->textLabel()->text(), c.addAll);
    EXPECT_EQ(vc->tableView_cellForRowAtIndexPath(table, {1, 1})->textLabel()->text(), c.removeAll);
    vc->startAllNow(true);
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->message().rfind(c.addQuestion, 0), 0u) << topAlert()->message();
    ASSERT_TRUE(ui::Driver().answerAlert(0));
    vc->startAllNow(false);
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->message(), c.removeQuestion);
    ASSERT_TRUE(ui::Driver().answerAlert(1));
    ns::Clock::advanceBy(2.0);
    ns::RunLoop::main().runOnce();
    ASSERT_NE(vc->progressAlert(), nullptr);
    EXPECT_EQ(vc->progressAlert()->title(), c.removeAll);
    ASSERT_TRUE(ui::Driver().answerAlert(0));
    ns::RunLoop::main().runFor(1);
  }
}

// Twelve rides: nothing until 2 s after "OK", then 5, 10 and 12 of 12, newest
// first; a second sync after a cancel stops after its first step.
TEST_F(CalendarSettingsVCTest, SyncAllGoesInStepsOfFiveAndStopsWhenCancelled) {
  for (int i = 0; i < 12; ++i) addRun(0, 600, 5000, 4, false, 70, i * 60);
  // A competitor's ride and a path are not the user's own.
  SQLStatement("UPDATE run SET competitorID=1 WHERE runID=1").step();
  SQLStatement("UPDATE run SET pathOnly=1 WHERE runID=2").step();
  addRun(0, 600, 5000, 4, false, 70, 20 * 60);
  addRun(0, 600, 5000, 4, false, 70, 21 * 60);
  vc_->view();
  vc_->startAllNow(true);
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(vc_->runCount(), 12);
  ASSERT_NE(topAlert()->message().find("12"), std::string::npos) << topAlert()->message();
  ASSERT_TRUE(ui::Driver().answerAlert(1));

  // Pass by pass, so each step can be looked at: the clock moves only here.
  ns::Clock::advanceBy(1.9);
  ns::RunLoop::main().runOnce();
  EXPECT_EQ(vc_->progressAlert(), nullptr);
  ns::Clock::advanceBy(0.1);
  ns::RunLoop::main().runOnce();
  ASSERT_NE(vc_->progressAlert(), nullptr);
  EXPECT_EQ(synced(), "");
  const char* const steps[] = {"10,11,12,13,14", "5,6,7,8,9,10,11,12,13,14", "3,4,5,6,7,8,9,10,11,12,13,14"};
  const float progress[] = {5.0f / 12, 10.0f / 12, 1.0f};
  // Held here, so the last step's progress can be read after the alert has gone.
  ASSERT_FALSE(ui::Application::sharedApplication().visibleAlerts().empty());
  const std::shared_ptr<ui::View> held = ui::Application::sharedApplication().visibleAlerts().back();
  auto* alert = dynamic_cast<ProgressAlertView*>(held.get());
  ASSERT_EQ(alert, vc_->progressAlert());
  for (int step = 0; step < 3; ++step) {
    ASSERT_NE(vc_->progressAlert(), nullptr) << step;
    ns::RunLoop::main().runOnce();
    EXPECT_EQ(synced(), steps[step]);
    EXPECT_EQ(alert->progress(), progress[step]) << step;
  }
  EXPECT_EQ(vc_->progressAlert(), nullptr);
  EXPECT_EQ(eventsInCalendar(), 12);

  // Remove-all, cancelled after its first step: five events go, the rest stay.
  vc_->startAllNow(false);
  ASSERT_NE(topAlert(), nullptr);
  ASSERT_TRUE(ui::Driver().answerAlert(1));
  ns::Clock::advanceBy(2.0);
  ns::RunLoop::main().runOnce();  // the progress alert
  ns::RunLoop::main().runOnce();  // the first step
  ASSERT_NE(vc_->progressAlert(), nullptr);
  ASSERT_TRUE(ui::Driver().answerAlert(0));
  EXPECT_EQ(vc_->progressAlert(), nullptr);
  ns::RunLoop::main().runFor(1);
  EXPECT_EQ(synced(), "3,4,5,6,7,8,9");
  EXPECT_EQ(eventsInCalendar(), 7);

  // "Cancel" on the question starts nothing.
  vc_->startAllNow(true);
  ASSERT_NE(topAlert(), nullptr);
  ASSERT_TRUE(ui::Driver().answerAlert(0));
  ns::RunLoop::main().runFor(5);
  EXPECT_EQ(synced(), "3,4,5,6,7,8,9");
}

// A bulk action waiting out its 2 s after "OK" counts as running: another start asks nothing, and
// the first goes through alone.
TEST_F(CalendarSettingsVCTest, AStartWhileOneWaitsIsIgnored) {
  for (int i = 0; i < 7; ++i) addRun(0, 600, 5000, 4, false, 70, i * 60);
  vc_->view();
  vc_->startAllNow(true);
  ASSERT_TRUE(ui::Driver().answerAlert(1));
  ns::Clock::advanceBy(1.0);
  ns::RunLoop::main().runOnce();
  for (bool sync : {false, true}) {
    vc_->startAllNow(sync);
    EXPECT_EQ(topAlert(), nullptr) << sync;
  }
  ns::Clock::advanceBy(1.0);
  ns::RunLoop::main().runFor(1);
  EXPECT_EQ(vc_->progressAlert(), nullptr);
  EXPECT_TRUE(ui::Application::sharedApplication().visibleAlerts().empty());
  EXPECT_EQ(synced(), "1,2,3,4,5,6,7");
  EXPECT_EQ(eventsInCalendar(), 7);
}

// The chooser: row 0 is the default (stored as "" and 0); a calendar stored only
// in another letter case is shown and marked as the default.
TEST_F(CalendarSettingsVCTest, TheCalendarChooser) {
  auto rides = std::make_shared<ek::Calendar>("Rides", ek::kCalendarTypeCalDAV, true);
  ek::EventStore::addCalendarForTesting(rides);
  vc_->view();
  // The switch rows' titles show whole beside their switches.
  vc_->view()->setFrame(gfx::RectMake(0, 0, 320, 480));
  vc_->tableView()->reloadData();
  for (int row : {0, 4}) {
    ui::TableViewCell* cell = vc_->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row});
    ASSERT_NE(cell, nullptr) << row;
    EXPECT_EQ(test::LabelsCutShort(*cell), std::vector<std::string>{}) << row;
  }
  auto chooser = std::dynamic_pointer_cast<ChooseVC>(vc_->openForIndexPath(ui::IndexPath{0, 1}));
  ASSERT_NE(chooser, nullptr);
  ASSERT_EQ(vc_->chooseVCNumberOfRows(chooser.get()), 3);
  EXPECT_EQ(vc_->chooseVC_nameForRow(chooser.get(), 2), "Rides (CalDAV)");
  EXPECT_EQ(vc_->chooseVCNumberOfRows(nullptr), 0);

  vc_->chooseVC_setSelectionForRow(chooser.get(), 2);
  EXPECT_EQ(test::queryString("SELECT calendarTitle || '|' || calendarType FROM calendar WHERE key=1"), "Rides|1");
  EXPECT_TRUE(vc_->chooseVC_selectionForRow(chooser.get(), 2));
  EXPECT_FALSE(vc_->chooseVC_selectionForRow(chooser.get(), 0));

  SQLStatement("UPDATE calendar SET calendarTitle='rides' WHERE key=1").step();
  CalendarSettings::classRelease();
  CalendarSettings::classInit();
  EXPECT_TRUE(vc_->chooseVC_selectionForRow(chooser.get(), 0));
  EXPECT_FALSE(vc_->chooseVC_selectionForRow(chooser.get(), 2));
  vc_->viewWillAppear(false);
  EXPECT_EQ(vc_->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 1})->detailTextLabel()->text(),
            CalendarSettings::displayNameForCalendar(nullptr));

  vc_->chooseVC_setSelectionForRow(chooser.get(), 0);
  EXPECT_EQ(test::queryString("SELECT calendarTitle || '|' || calendarType FROM calendar WHERE key=1"), "|0");
}

// The editors: the title's sample takes a quarter of the height and the notes'
// half (plus 40); items are stored as edited, twice when added twice, and an
// emptied list is stored empty.
TEST_F(CalendarSettingsVCTest, TheTwinEditorsEditTheirOwnLists) {
  ui::Window window;
  window.makeKeyAndVisible();
  auto title = std::make_shared<CalendarTitleItemsVC>();
  auto note = std::make_shared<CalendarNoteItemsVC>();
  std::vector<std::shared_ptr<ui::NavigationController>> navs;
  for (const std::shared_ptr<AutoMessageItemsVC>& vc :
       {std::static_pointer_cast<AutoMessageItemsVC>(title), std::static_pointer_cast<AutoMessageItemsVC>(note)}) {
    navs.push_back(std::make_shared<ui::NavigationController>(vc));
    window.addSubview(navs.back()->view());
    vc->viewWillAppear(false);
  }
  const float h = title->view()->bounds().size.height;
  ASSERT_GT(h, 300);
  EXPECT_EQ(title->controlTableView()->frame().size.height, std::lround(h * 0.25f + 40));
  EXPECT_EQ(note->controlTableView()->frame().size.height, std::lround(h * 0.5f + 40));
  EXPECT_EQ(title->autoMessageItemArray().size(), 20u);
  EXPECT_EQ(note->autoMessageItemArray().size(), 22u);
  EXPECT_EQ(title->title(), LocStr("CalendarSettingsTitleItems"));

  // The title list starts as 16,0,2; add the route name twice.
  ASSERT_EQ(CalendarSettings::titleItems(), "16,0,2");
  title->addItem();
  std::int32_t routeRow = -1;
  for (std::size_t i = 0; i < title->autoMessageItemArray().size(); ++i)
    if (title->autoMessageItemArray()[i].itemID == 11) routeRow = static_cast<std::int32_t>(i);
  ASSERT_GE(routeRow, 0);
  // As the chooser does: the choice, then it pops itself.
  for (int i = 0; i < 2; ++i) {
    if (i > 0) title->addItem();
    ASSERT_TRUE(dynamic_cast<ChooseVC*>(navs[0]->topViewController()));
    title->chooseVC_setSelectionForRow(nullptr, routeRow);
    navs[0]->popViewControllerAnimated(false);
  }
  EXPECT_EQ(CalendarSettings::titleItems(), "16,0,2,11,11");
  EXPECT_EQ(CalendarSettings::noteItems(), "11,12,0,1,2,5,15,9,8,7");

  // No move below the add row.
  EXPECT_EQ(title->tableView_targetIndexPathForMoveFromRowAtIndexPath_toProposedIndexPath(
                title->choiceTableView(), ui::IndexPath{0, 0}, ui::IndexPath{0, 5}),
            (ui::IndexPath{0, 0}));

  for (int i = 0; i < 5; ++i)
    title->tableView_commitEditingStyle_forRowAtIndexPath(title->choiceTableView(),
                                                          ui::kTableViewCellEditingStyleDelete, ui::IndexPath{0, 0});
  EXPECT_EQ(CalendarSettings::titleItems(), "");
  EXPECT_EQ(test::queryString("SELECT titleItems FROM calendar WHERE key=1"), "");
  for (auto& nav : navs) nav->view()->removeFromSuperview();
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
