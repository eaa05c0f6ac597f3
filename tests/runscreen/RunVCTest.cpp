// The run screen in the launched application: its ticks and their guard, the
// route and activity pickers after Done, the notes editor, the display
// chooser, and waypoint swipes while support mode replays a stored ride.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/LaunchedAppSupport.h"
#include "app/RideDriver.h"
#include "foundation/Globals.h"
#include "gfx/Font.h"
#include "history/SelectActivityVC.h"
#include "history/SelectRouteVC.h"
#include "loc/ScriptedSource.h"
#include "messaging/ComposeVC.h"
#include "ns/Bundle.h"
#include "platform/Environment.h"
#include "recording/ActionSheetDonePrompt.h"
#include "recording/Model.h"
#include "runscreen/RunVC.h"
#include "runscreen/RunViewDisplaysVC.h"
#include "runscreen/SplitButton.h"
#include "storage/Activity.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "support/LabelFit.h"
#include "ui/Device.h"
#include "ui/Driver.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class RunVCTest : public LaunchedAppTest {
 protected:
  void SetUp() override {
    LaunchedAppTest::SetUp();
    launch();
    ASSERT_TRUE(KelvoAppDelegate::selectTabWithTabNumber(0));
    auto* tabs = dynamic_cast<ui::TabBarController*>(delegate_->window()->rootViewController().get());
    ASSERT_NE(tabs, nullptr);
    runVC_ = dynamic_cast<RunVC*>(tabs->selectedViewController());
    ASSERT_NE(runVC_, nullptr);
    view_ = runVC_->runView();
    ASSERT_NE(view_, nullptr);
    ASSERT_TRUE(view_->createdSubviews());
  }
  void TearDown() override {
    if (runVC_ && runVC_->modalViewController()) runVC_->dismissModalViewControllerAnimated(false);
    ui::Device::currentDevice().proximityState = false;
    LaunchedAppTest::TearDown();
  }
  static std::string row(const char* sql) {
    SQLStatement stmt(sql);
    stmt.step();
    return stmt.columnNSString();
  }
  // A short ride to its end (state 3); its run ID.
  std::int32_t rideToDone() {
    Model::startAndWarn(false);
    const ns::Date t0 = ns::Clock::now();
    for (int i = 0; i < 6; ++i) {
      loc::ScriptedSource::shared().addLocation(loc::Location(loc::Coordinate2D{40.0 + 0.0004 * i, -105.0}, 1600, 5, 8,
                                                              t0.dateByAddingTimeInterval(5.0 * i + 1)));
    }
    runFor(31);
    Model::stopAndWarn(false);
    const std::int32_t runID = Model::getCurrentRunID();
    Model::doneAndWarn_discard_autoSendMessages(true, false, false);
    if (ActionSheetDonePrompt* prompt = ActionSheetDonePrompt::current())
      prompt->actionSheetVC_clickedButtonAtIndex(prompt->actionSheet(), 0);
    runFor(1);
    EXPECT_EQ(Model::getRunState(), 3);
    return runID;
  }
  template <class T>
  T* presentedRoot() const {
    auto* nav = dynamic_cast<ui::NavigationController*>(runVC_->modalViewController().get());
    return nav && !nav->viewControllers().empty() ? dynamic_cast<T*>(nav->viewControllers().front().get()) : nullptr;
  }

  RunVC* runVC_ = nullptr;
  RunView* view_ = nullptr;
};

// Resigned active, or held to the face with proximity sensing on: no tick
// changes a label; the next tick after that refreshes.
TEST_F(RunVCTest, TicksLeaveTheLabelsAloneWhileInactiveOrCovered) {
  ui::Label* time = view_->dataLabel(0);
  ui::Label* status = view_->statusLabel();
  auto mark = [&] {
    time->setText("X");
    status->setText("X");
  };
  mark();
  app().injectResignActive();
  runFor(10);
  EXPECT_EQ(time->text(), "X");
  EXPECT_EQ(status->text(), "X");
  app().injectBecomeActive();
  mark();
  runFor(1);
  EXPECT_EQ(time->text(), "0:00");
  EXPECT_NE(status->text(), "X");

  gProximitySensingEnabled = 1;
  ui::Device::currentDevice().proximityState = true;
  mark();
  runFor(10);
  EXPECT_EQ(time->text(), "X");
  ui::Device::currentDevice().proximityState = false;
  runFor(1);
  EXPECT_EQ(time->text(), "0:00");
  // Covered but not sensing: the screen goes on.
  gProximitySensingEnabled = 0;
  ui::Device::currentDevice().proximityState = true;
  mark();
  runFor(1);
  EXPECT_EQ(time->text(), "0:00");
}

TEST_F(RunVCTest, NotesAreSavedIntoTheRunAndAChoiceAfterDoneIsForTheNextRide) {
  const std::int32_t runID = rideToDone();
  ASSERT_GT(runID, 0);
  EXPECT_FALSE(view_->resetButton()->isHidden());

  runVC_->notesPressed();
  auto* compose = presentedRoot<ComposeVC>();
  ASSERT_NE(compose, nullptr);
  EXPECT_EQ(compose, runVC_->composeVCNotes());
  ui::Driver driver;
  ASSERT_TRUE(driver.type(compose->textView(), "Windy on the dam"));
  compose->submitBarButtonItem()->performAction();
  runFor(1);
  EXPECT_EQ(runVC_->modalViewController(), nullptr);
  EXPECT_EQ(row(("SELECT notes FROM run WHERE runID=" + std::to_string(runID)).c_str()), "Windy on the dam");

  // The route button after Done resets the ride before the picker shows.
  ASSERT_TRUE(driver.tap(view_->routeButton()));
  EXPECT_EQ(Model::getRunState(), 0);
  auto* routes = presentedRoot<SelectRouteVC>();
  ASSERT_NE(routes, nullptr);
  EXPECT_EQ(routes->runID(), -1);
  EXPECT_EQ(routes->routeID(), Route::selectedRouteID());  // -2 asked for the selected route
  EXPECT_TRUE(routes->setSelectedRoute() && routes->setRouteForRun() && !routes->setDefaultRoute());
  routes->cancel();
  runFor(1);

  rideToDone();
  ASSERT_TRUE(driver.tap(view_->activityButton()));
  EXPECT_EQ(Model::getRunState(), 0);
  auto* activities = presentedRoot<SelectActivityVC>();
  ASSERT_NE(activities, nullptr);
  EXPECT_TRUE(activities->setSelected() && !activities->editRun());
}

TEST_F(RunVCTest, TheChooserStoresChoicesAndResets) {
  runVC_->settingsPressed();
  auto* chooser = presentedRoot<RunViewDisplaysVC>();
  ASSERT_NE(chooser, nullptr);
  // As a modal root it has Done.
  ASSERT_NE(chooser->navigationItem()->rightBarButtonItem(), nullptr);
  auto cellText = [&](int slot) {
    return chooser->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, slot})->detailTextLabel()->text();
  };
  ui::Driver driver;
  ASSERT_TRUE(driver.selectRow(chooser->tableView().get(), ui::IndexPath{0, 5}));
  auto* choose = dynamic_cast<ChooseVC*>(chooser->navigationController()->topViewController());
  ASSERT_NE(choose, nullptr);
  // Every kind shows its whole name ("Distance from Nearest Ride" on two lines).
  EXPECT_EQ(RowLabelsCutShort(*choose->tableView()), std::vector<std::string>{});
  choose->tableView()->scrollToRowAtIndexPath_atScrollPosition_animated(ui::IndexPath{0, 0},
                                                                        ui::kTableViewScrollPositionTop, false);
  choose->tableView()->layoutIfNeeded();
  ASSERT_TRUE(driver.tapText("Descent"));
  runFor(1);
  EXPECT_EQ(row("SELECT runViewSlots FROM settings WHERE key=1"), "7,9,10,13,15,4");
  EXPECT_EQ(cellText(5), "Descent");

  // Reset: No changes nothing, Yes writes the edition's defaults.
  ASSERT_TRUE(driver.selectRow(chooser->tableView().get(), ui::IndexPath{1, 0}));
  ASSERT_NE(chooser->resetAlert(), nullptr);
  ASSERT_TRUE(driver.answerAlert(0));
  EXPECT_EQ(row("SELECT runViewSlots FROM settings WHERE key=1"), "7,9,10,13,15,4");
  ASSERT_TRUE(driver.selectRow(chooser->tableView().get(), ui::IndexPath{1, 0}));
  ASSERT_TRUE(driver.answerAlert(1));
  EXPECT_EQ(row("SELECT runViewSlots FROM settings WHERE key=1"), "7,9,10,13,15,3");
  EXPECT_EQ(chooser->resetAlert(), nullptr);

  // With support closed a support-only kind is listed and checked as kind 0.
  gPhoneSimulator = false;
  RunView::setDisplay_forSlot(40, 2);
  chooser->tableView()->reloadData();
  EXPECT_EQ(cellText(2), "Calories");
  ASSERT_TRUE(driver.selectRow(chooser->tableView().get(), ui::IndexPath{0, 2}));
  choose = dynamic_cast<ChooseVC*>(chooser->navigationController()->topViewController());
  ASSERT_NE(choose, nullptr);
  int checked = -1;
  for (int i = 0; i < chooser->chooseVCNumberOfRows(choose); ++i)
    if (chooser->chooseVC_selectionForRow(choose, i)) checked = i;
  ASSERT_GE(checked, 0);
  EXPECT_EQ(chooser->chooseVC_nameForRow(choose, checked), "Calories");
  driver.tapBack();

  // Pushed onto another stack it has no Done.
  auto pushed = std::make_shared<RunViewDisplaysVC>();
  auto nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
  nav->view();
  nav->pushViewController_animated(pushed, false);
  pushed->viewWillAppear(false);
  EXPECT_EQ(pushed->navigationItem()->rightBarButtonItem(), nullptr);
}

// The competitor's caption: the name, else the initials, else its number.
TEST_F(RunVCTest, CompetitorCaptionFallsBackFromNameToInitialsToNumber) {
  const std::int32_t route = Route::
      addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
          "Dam loop", true, true, true, true, false, 0, 0, false);
  Route::setSelectedRouteID_setSelectedActivity(route, false);
  const std::int32_t competitor =
      Competitor::addCompetitorWithCompetitorIconID_name_initials_share(1, "Anna Berg", "AB", 0);
  const std::int32_t run = Run::
      addRunWithRouteID_activityID_startTime_runTime_stoppedTime_distance_ascent_descent_calories_weight_official_runEditFlags_coordinateHasSpeed_altitudeHasClimbSpeed(
          route, 4, TestHost::kDefaultStart, 600, 0, 3000, 0, 0, 0, 70, false, 0, true, true);
  Run::setCompetitorID_forRun(competitor, run);
  RunView::setDisplay_forSlot(32, 5);

  struct Case {
    const char* name;
    const char* initials;
    std::string caption;
  };
  for (const Case& c : {Case{"Anna Berg", "AB", "Anna Berg"}, Case{"", "AB", "AB"}, Case{"", "", ""}}) {
    Competitor::updateCompetitorWithCompetitorID_competitorIconID_name_initials_share(competitor, 1, c.name, c.initials,
                                                                                      0);
    runVC_->update_inst();
    const std::string expected =
        c.caption.empty() ? "Competitor " + std::to_string(Competitor::competitorWithCompetitorID(competitor)->number())
                          : c.caption;
    EXPECT_EQ(view_->botCaptionLabel(5)->text(), expected) << c.name << "/" << c.initials;
    EXPECT_EQ(view_->topCaptionLabel(5)->text(), "FROM COMPETITOR");
    EXPECT_FALSE(view_->dataLabel(5)->text().empty());
  }
  // Without a route there is no competitor: the value and its name stay empty.
  Route::setSelectedRouteID_setSelectedActivity(0, false);
  runVC_->update_inst();
  EXPECT_EQ(view_->dataLabel(5)->text(), "");
  EXPECT_EQ(view_->botCaptionLabel(5)->text(), "");
}

// The route and activity buttons share 292 points with a 1-point gap.
TEST_F(RunVCTest, RouteAndActivityButtonsShareTheRow) {
  const gfx::Font title = gfx::Font::fontWithName_size("HelveticaNeue-Bold", 10);
  const gfx::Font upright = gfx::Font::fontWithName_size("HelveticaNeue-Bold", 20);
  const gfx::Font italic = gfx::Font::fontWithName_size("Helvetica-BoldOblique", 20);
  auto fitted = [&](const char* titleText, const std::string& name, const gfx::Font& font) {
    return std::max(gfx::sizeWithFont(titleText, title).width,
                    gfx::sizeWithFont(name.empty() ? " " : name, font).width) +
           20;
  };
  const std::int32_t activityID = Activity::selectedActivityID();
  auto rename = [&](const std::string& name) {
    auto a = Activity::activityWithID(activityID);
    Activity::updateActivityWithActivityID_activityTypeID_name_speedBased_distanceMeasure_filterLocations(
        activityID, a->activityTypeID(), name, a->speedBased(), a->distanceMeasureRaw(), a->filterLocations());
  };
  auto widths = [&] {
    view_->updateRouteAndActivity();
    const gfx::Rect r = view_->routeButton()->frame(), a = view_->activityButton()->frame();
    EXPECT_EQ(a.origin.x, r.origin.x + r.size.width + 1);
    return std::make_pair(r.size.width, a.size.width);
  };

  // Route 0 in italics; short names share the spare, the route taking the smaller half.
  rename("Ski");
  const float r0 = fitted("ROUTE", "New Route", italic), a0 = fitted("ACTIVITY", "Ski", upright);
  const float spare = 292 - r0 - a0 - 1;
  EXPECT_EQ(widths(), std::make_pair(r0 + std::floor(spare / 2), a0 + std::ceil(spare / 2)));
  EXPECT_EQ(view_->routeButton()->nameLabel()->font(), italic);

  // Both long: 146 and 145.
  const std::int32_t route = Route::
      addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
          "Around the reservoir and back", true, true, true, true, false, 0, 0, false);
  Route::setSelectedRouteID_setSelectedActivity(route, false);
  rename("Mountain biking with friends");
  EXPECT_EQ(widths(), std::make_pair(146.0f, 145.0f));
  EXPECT_EQ(view_->routeButton()->nameLabel()->font(), upright);

  // A long route and a short activity: the activity keeps its width.
  rename("Ski");
  EXPECT_EQ(widths(), std::make_pair(292 - a0 - 1, a0));

  // An empty name shows a blank; the button is then its title plus 20.
  SplitButton* button = view_->activityButton();
  button->setName_italic("", false);
  button->inflate();
  EXPECT_EQ(button->nameLabel()->text(), " ");
  EXPECT_EQ(button->frame().size.width, fitted("ACTIVITY", "", upright));
  EXPECT_EQ(button->frame().size.width, gfx::sizeWithFont("ACTIVITY", title).width + 20);
}

// The class-wide update reaches every run screen on screen, and none that left.
TEST_F(RunVCTest, UpdateReachesTheShownRunScreensOnly) {
  auto second = std::make_shared<RunVC>();
  second->view()->setFrame(gfx::RectMake(0, 0, 320, 411));
  second->sendWillAppear(false);
  second->sendDidAppear(false);
  EXPECT_TRUE(second->timersRunning());
  second->runView()->dataLabel(0)->setText("X");
  view_->dataLabel(0)->setText("X");
  RunVC::update();
  EXPECT_EQ(second->runView()->dataLabel(0)->text(), "0:00");
  EXPECT_EQ(view_->dataLabel(0)->text(), "0:00");

  second->sendWillDisappear(false);
  second->sendDidDisappear(false);
  EXPECT_FALSE(second->timersRunning());
  second->runView()->dataLabel(0)->setText("X");
  RunVC::update();
  runFor(10);
  EXPECT_EQ(second->runView()->dataLabel(0)->text(), "X");
}

// The ticks keep what they looked up (the run's start, localized texts, which
// kinds are shown) and skip work on unchanged values: after any sequence of
// ticks and changes made elsewhere (the run row rewritten, a rollback, the
// language, the slots), an update shows what a new run screen shows.
TEST_F(RunVCTest, TicksShowWhatANewScreenShows) {
  auto texts = [](RunView* v) {
    std::vector<std::string> out;
    for (int slot = 0; slot < kRunViewSlotCount; ++slot) {
      for (ui::Label* l : {v->topCaptionLabel(slot), v->dataLabel(slot), v->botCaptionLabel(slot)})
        out.push_back(l->text() + " @" + std::to_string(l->font().pointSize()));
    }
    out.push_back(v->statusLabel()->text());
    out.push_back(v->badGPSTimeLabel()->text());
    return out;
  };
  auto expectAsNew = [&](const char* when) {
    SCOPED_TRACE(when);
    runVC_->update_inst();
    auto fresh = std::make_shared<RunVC>();
    fresh->view()->setFrame(gfx::RectMake(0, 0, 320, 411));
    fresh->update_inst();
    EXPECT_EQ(texts(view_), texts(fresh->runView()));
  };
  const ns::Date t0 = ns::Clock::now();
  int fix = 0;
  auto ride = [&](int seconds) {
    for (int i = 0; i < seconds; ++i, ++fix) {
      loc::ScriptedSource::shared().addLocation(
          loc::Location(loc::Coordinate2D{40.0 + 0.00003 * fix * (1 + fix % 7), -105.0 + 0.00001 * (fix % 13)},
                        1600 + fix % 11, 5, 8, t0.dateByAddingTimeInterval(fix + 1)));
    }
    runFor(seconds);
  };
  expectAsNew("before the start");
  Model::startAndWarn(false);
  ride(47);
  expectAsNew("riding");
  const std::int32_t runID = Model::getCurrentRunID();
  ASSERT_GT(runID, 0);
  const std::string started = view_->statusLabel()->text();
  auto setStart = [&](double hoursEarlier) {
    SQLStatement stmt("UPDATE run SET startTime=? WHERE runID=?");
    stmt.bindNSDate(t0.dateByAddingTimeInterval(-3600 * hoursEarlier));
    stmt.bindInt(runID);
    stmt.step();
  };

  // The start time rewritten by another path.
  setStart(50);
  ride(1);
  EXPECT_NE(view_->statusLabel()->text(), started);
  expectAsNew("start rewritten");

  // Another language: the captions and the status follow on the next tick.
  auto& env = platform::Environment::current();
  const auto builtIn = env.resourcesDir.empty() ? ns::Bundle::main().resourcePath() : env.resourcesDir;
  const auto resources = env.resourcesDir;
  const auto languages = env.preferredLanguages;
  const std::string dir = host_.home() + "/res";
  std::filesystem::create_directories(dir + "/de.lproj");
  for (const char* sub : {"en.lproj", "images", "clips"})
    std::filesystem::create_directory_symlink(builtIn + "/" + sub, dir + "/" + sub);
  std::ofstream(dir + "/de.lproj/Localizable.strings")
      << "\"StartedAt\" = \"Begonnen %@\";\n\"distanceRunViewLabel\" = \"STRECKE\";\n";
  env.resourcesDir = dir;
  env.preferredLanguages = {"de"};
  ride(5);
  EXPECT_EQ(view_->statusLabel()->text().rfind("Begonnen ", 0), 0u) << view_->statusLabel()->text();
  expectAsNew("in German");
  env.resourcesDir = resources;
  env.preferredLanguages = languages;
  ride(5);
  expectAsNew("in English again");

  // Other kinds in the slots, then stopped.
  const std::vector<std::int32_t> kinds = {10, 15, 23, 19, 2, 8};
  for (int slot = 0; slot < kRunViewSlotCount; ++slot)
    RunView::setDisplay_forSlot(kinds[static_cast<std::size_t>(slot)], slot);
  ride(23);
  expectAsNew("other kinds");
  Model::stopAndWarn(false);
  runFor(12);
  expectAsNew("stopped");

  // A rewrite seen, then rolled back (last: the transaction depth stays).
  Model::startAndWarn(false);
  ride(3);
  const std::string kept = view_->statusLabel()->text();
  SQLStatement::beginTransaction();
  setStart(30);
  expectAsNew("inside the transaction");
  EXPECT_NE(view_->statusLabel()->text(), kept);
  SQLStatement::rollback();
  expectAsNew("rolled back");
  EXPECT_EQ(view_->statusLabel()->text(), kept);
}

// With the support replay of a stored ride, long swipes ask for waypoints.
TEST_F(RunVCTest, WaypointSwipesAskFirst) {
  gLocationRecordsEnabled = true;
  const std::int32_t runID = rideToDone();
  Model::reset();
  gPhoneSimulator = true;
  ASSERT_TRUE(RideDriver::useStoredLocations(runID, nullptr).has_value());
  ASSERT_TRUE(Model::fauxLocationManagerLoaded());

  ui::Driver driver;
  // Screen points: the run view starts 20 points down.
  ASSERT_TRUE(driver.swipe(gfx::Point{5, 220}, gfx::Point{315, 230}));
  auto* alert = dynamic_cast<ui::AlertView*>(app().topAlert());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "Waypoint Forward?");
  ASSERT_TRUE(driver.answerAlert(0));
  EXPECT_EQ(view_->waypointAlert(), nullptr);
  ASSERT_TRUE(driver.swipe(gfx::Point{315, 220}, gfx::Point{5, 220}));
  EXPECT_EQ(dynamic_cast<ui::AlertView*>(app().topAlert())->title(), "Waypoint Backward?");
  ASSERT_TRUE(driver.answerAlert(1));
  EXPECT_EQ(view_->waypointAlert(), nullptr);
  ASSERT_TRUE(driver.swipe(gfx::Point{160, 100}, gfx::Point{170, 300}));
  EXPECT_EQ(dynamic_cast<ui::AlertView*>(app().topAlert())->title(), "Set Waypoint?");
  ASSERT_TRUE(driver.answerAlert(0));
  // A short or slanted drag asks nothing.
  ASSERT_TRUE(driver.swipe(gfx::Point{100, 200}, gfx::Point{200, 260}));
  EXPECT_EQ(app().topAlert(), nullptr);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
