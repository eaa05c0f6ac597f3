// The Support tab on a real database: the level decides the sections; switches
// and fields write the support row at once (time ratios in single precision);
// focus moves from a field to its pair; the database work refreshes the size
// footer after its progress alert; KML upload without a ride says so, and with
// one names it by its activity's word.

#include <gtest/gtest.h>

#include <string>

#include "Environment.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/SupportKey.h"
#include "history/SupportVC.h"
#include "ns/Calendar.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "ns/RunLoop.h"
#include "ns/TimeZone.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/LiveRun.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "support/TestHost.h"
#include "ui/AlertView.h"
#include "ui/Application.h"
#include "ui/Driver.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace {

std::string code(const char* salt) {
  ns::Calendar calendar = ns::Calendar::gregorian();
  calendar.setTimeZone(ns::TimeZone::UTC());
  auto c = calendar.components_fromDate(ns::kCalendarUnitYear | ns::kCalendarUnitMonth, ns::Clock::now());
  return SupportHash(salt, ns::format("%04d%02d", c.year, c.month));
}

class SupportVCTest : public ::testing::Test {
 protected:
  void SetUp() override {
    applogInit();
    resetGlobalsToDefaults();
    SQLStatement::classInit();
    kelvo::Run::classInit();
    ActivityType::classInit();
    Activity::classInit();
    Route::classInit();
    SupportKeyWrite(code("tqeb4061"));
    window_.makeKeyAndVisible();
  }
  void TearDown() override {
    LiveRun::setTestDouble(nullptr);
    if (vc_) vc_->view()->removeFromSuperview();
    vc_.reset();
    Route::classRelease();
    Activity::classRelease();
    ActivityType::classRelease();
    kelvo::Run::classRelease();
    SQLStatement::classRelease();
    ui::Application::resetForTesting();
    applogRelease();
  }
  SupportVC* show() {
    vc_ = std::make_shared<SupportVC>();
    window_.addSubview(vc_->view());
    vc_->viewWillAppear(false);
    vc_->tableView()->reloadData();
    return vc_.get();
  }
  ui::TableViewCell* cell(std::int32_t section, std::int32_t row) {
    vc_->tableView()->scrollToRowAtIndexPath_atScrollPosition_animated(ui::IndexPath{section, row},
                                                                       ui::kTableViewScrollPositionNone, false);
    vc_->tableView()->layoutIfNeeded();
    return vc_->tableView()->cellForRowAtIndexPath(ui::IndexPath{section, row});
  }
  ui::TextField* field(std::int32_t section, std::int32_t row) {
    for (auto& v : cell(section, row)->contentView()->subviews())
      if (auto* f = dynamic_cast<ui::TextField*>(v.get())) return f;
    return nullptr;
  }
  static double support(const char* column) {
    SQLStatement stmt((std::string("SELECT ") + column + " FROM support WHERE key=1").c_str());
    stmt.step();
    return stmt.columnDouble();
  }

  TestHost host_;
  ui::Window window_;
  std::shared_ptr<SupportVC> vc_;
};

TEST_F(SupportVCTest, TheLevelDecidesTheSections) {
  SupportKeyWrite(code("hynd7285"));
  SupportVC* vc = show();
  ASSERT_EQ(vc->tableView()->numberOfSections(), 1);
  EXPECT_EQ(vc->tableView()->numberOfRowsInSection(0), 3);
  EXPECT_EQ(cell(0, 2)->textLabel()->text(), LocStr("DeleteVoices"));

  SupportKeyWrite(code("tqeb4061"));
  vc->tableView()->reloadData();
  ASSERT_EQ(vc->tableView()->numberOfSections(), 6);
  EXPECT_EQ(vc->tableView()->numberOfRowsInSection(2), 4);
  EXPECT_EQ(vc->tableView_heightForFooterInSection(nullptr, 5), 30.0f);
  EXPECT_EQ(vc->tableView_heightForFooterInSection(nullptr, 4), 0.0f);
}

// The rows about rides say the edition's own word for them, as its other screens do.
TEST_F(SupportVCTest, RidesAreCalledByTheEditionsWord) {
  struct Case {
    const char* edition;
    const char* showIDs;
    const char* id;
  } cases[] = {{"Pedaltrace", "Show Ride IDs", "Ride ID"},
               {"Stridelo", "Show Run IDs", "Run ID"},
               {"Amblewise", "Show Walk IDs", "Walk ID"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    platform::Environment::current().appName = c.edition;
    show();
    EXPECT_EQ(cell(1, 0)->textLabel()->text(), c.showIDs);
    EXPECT_EQ(cell(2, 1)->textLabel()->text(), c.id);
    EXPECT_EQ(cell(3, 1)->textLabel()->text(), c.id);
    vc_->view()->removeFromSuperview();
  }
}

// Typing a run ID and going straight to the ratio stores the ID and keeps the
// keyboard, now on the ratio; 1.1 is stored as the float it narrows to.
TEST_F(SupportVCTest, FieldsStoreAsTypedAndFocusMovesToThePair) {
  show();
  ui::TextField* runID = field(2, 1);
  ASSERT_NE(runID, nullptr);
  ASSERT_TRUE(runID->becomeFirstResponder());
  EXPECT_TRUE(vc_->keyboard());
  runID->setText("42x");
  ui::TextField* ratio = field(2, 2);
  ASSERT_NE(ratio, nullptr);
  ASSERT_TRUE(ratio->becomeFirstResponder());
  EXPECT_EQ(support("demoRunID"), 42);
  EXPECT_EQ(gDemoRunID, 42);
  EXPECT_TRUE(ratio->isFirstResponder());

  ratio->setText("1.1");
  vc_->textFieldShouldReturn(ratio);
  EXPECT_FALSE(ratio->isFirstResponder());
  EXPECT_FALSE(vc_->keyboard());
  EXPECT_EQ(support("demoTimeRatio"), 1.10000002384185791015625);
  EXPECT_EQ(gDemoTimeRatio, 1.1);
  vc_->tableView()->reloadData();
  EXPECT_EQ(field(2, 2)->text(), "1.10");

  // A run ID too long for 32 bits is clamped, not wrapped.
  ui::TextField* faux = field(3, 1);
  ASSERT_TRUE(faux->becomeFirstResponder());
  faux->setText("99999999999");
  vc_->textFieldShouldReturn(faux);
  EXPECT_EQ(support("fauxLocationRunID"), 2147483647);
}

TEST_F(SupportVCTest, SwitchesWriteTheRowAndDemoOnlyTouchesADoneRide) {
  show();
  LiveRun::TestDouble running;
  running.runState = 1;
  LiveRun::setTestDouble(&running);
  for (auto [section, row, column] : {std::tuple{1, 0, "showRunID"},
                                      {1, 1, "debugMode"},
                                      {2, 0, "demo"},
                                      {3, 0, "fauxLocation"},
                                      {4, 0, "locationRecords"}}) {
    auto* sw = dynamic_cast<ui::Switch*>(cell(section, row)->accessoryView().get());
    ASSERT_NE(sw, nullptr) << column;
    const bool before = sw->isOn();
    sw->setOn(!before);
    sw->sendActionsForControlEvents(ui::kControlEventValueChanged);
    EXPECT_EQ(support(column), before ? 0 : 1) << column;
  }
  EXPECT_TRUE(gShowRunID);
  EXPECT_TRUE(gDebugMode);
  EXPECT_TRUE(gDemoEnabled);
  EXPECT_FALSE(gLocationRecordsEnabled);
  EXPECT_EQ(LiveRun::getRunState(), 1);
}

// Compaction: a progress alert at once, the work half a second later, the
// footer's new size half a second after that.
TEST_F(SupportVCTest, CompactingShowsProgressThenTheNewSize) {
  show();
  SQLStatement::executeWithSQL("CREATE TABLE filler (x BLOB)");
  for (int i = 0; i < 20; ++i) SQLStatement::executeWithSQL("INSERT INTO filler VALUES (zeroblob(100000))");
  SQLStatement::executeWithSQL("DROP TABLE filler");
  const std::string before = *vc_->tableView_titleForFooterInSection(nullptr, 5);
  vc_->tableView_didSelectRowAtIndexPath(vc_->tableView().get(), ui::IndexPath{5, 0});
  ASSERT_EQ(ui::Application::sharedApplication().visibleAlerts().size(), 1u);
  ns::RunLoop::main().runFor(0.6);
  EXPECT_TRUE(ui::Application::sharedApplication().visibleAlerts().empty());
  const std::string after = *vc_->tableView_titleForFooterInSection(nullptr, 5);
  EXPECT_NE(before, after);
  EXPECT_LT(std::stod(after), std::stod(before) - 1.5);
}

TEST_F(SupportVCTest, KMLUploadWithoutARideSaysSoPerActivity) {
  show();
  vc_->tableView_didSelectRowAtIndexPath(vc_->tableView().get(), ui::IndexPath{1, 2});
  const auto& alerts = ui::Application::sharedApplication().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  auto* alert = dynamic_cast<ui::AlertView*>(alerts.front().get());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), LocStr("SupportUploadKMLFileTitle"));
  auto activity = Route::activityForRouteID(Route::selectedRouteID());
  ASSERT_NE(activity, nullptr);
  EXPECT_EQ(alert->message(), activity->activityLocStrWithFormat("SupportUploadKMLFileMessageNo%@"));
  EXPECT_FALSE(alert->message().empty());
  alert->dismissWithClickedButtonIndex_animated(0, false);
}

// With a current ride, the upload's message calls it by its own activity's word.
TEST_F(SupportVCTest, KMLUploadOfTheCurrentRideSaysItsWord) {
  struct Case {
    const char* edition;
    std::int32_t activityID;  // 1 running, 2 walking, 4 cycling
    const char* message;
  } cases[] = {{"Pedaltrace", 4, "The KML file of the current ride is queued for upload."},
               {"Stridelo", 1, "The KML file of the current run is queued for upload."},
               {"Amblewise", 2, "The KML file of the current walk is queued for upload."}};
  LiveRun::TestDouble current;
  current.runState = 2;
  LiveRun::setTestDouble(&current);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    platform::Environment::current().appName = c.edition;
    SQLStatement insert("INSERT INTO run (routeID, activityID, startTime) VALUES (0, ?, ?)");
    insert.bindInt(c.activityID);
    insert.bindNSDate(ns::Clock::now());
    insert.step();
    current.currentRunID = static_cast<std::int32_t>(SQLStatement::lastInsertRowID());
    show();
    vc_->tableView_didSelectRowAtIndexPath(vc_->tableView().get(), ui::IndexPath{1, 2});
    const auto& alerts = ui::Application::sharedApplication().visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    auto* alert = dynamic_cast<ui::AlertView*>(alerts.front().get());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), c.message);
    alert->dismissWithClickedButtonIndex_animated(0, false);
    vc_->view()->removeFromSuperview();
  }
}

// Deleting the voices asks first: "No" keeps them, "Yes" empties the voice table.
TEST_F(SupportVCTest, DeleteVoicesAsksFirst) {
  show();
  SQLStatement::executeWithSQL("INSERT INTO voice (voiceID, voiceLocale) VALUES ('v1', 'en_US')");
  ui::Driver driver;
  for (std::int32_t answer : {0, 1}) {
    vc_->tableView_didSelectRowAtIndexPath(vc_->tableView().get(), ui::IndexPath{0, 2});
    ASSERT_NE(vc_->deleteVoicesAlert(), nullptr);
    EXPECT_EQ(vc_->deleteVoicesAlert()->title(), LocStr("Sure"));
    ASSERT_TRUE(driver.answerAlert(answer));
    EXPECT_EQ(vc_->deleteVoicesAlert(), nullptr);
    SQLStatement count("SELECT count(*) FROM voice");
    count.step();
    EXPECT_EQ(count.columnInt(), answer == 0 ? 1 : 0) << answer;
  }
}

}  // namespace
}  // namespace kelvo::test
