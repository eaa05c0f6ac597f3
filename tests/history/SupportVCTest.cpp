// The Support tab on a real database: the level decides the sections; switches
// and fields write the support row at once (time ratios in single precision);
// focus moves from a field to its pair; the database work refreshes the size
// footer after its progress alert; KML upload without a ride says so, and with
// one names it by its activity's word.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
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
namespace KELVO_FILE_NS {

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

// A time ratio is kept in single precision. A number it cannot hold (past its range either way, too small
// to be told from 0, not a number) is refused: the field shows the kept value again and neither the row nor
// the setting changes. Anything it can hold is kept as typed, negative too; text without a number is 0.
TEST_F(SupportVCTest, TimeRatiosSinglePrecisionCannotHoldAreRefused) {
  const struct {
    const char* typed;
    std::optional<double> kept;  // nullopt: refused
  } cases[] = {
      {"2.5", 2.5},
      {"0.001e309", std::nullopt},
      {"1e306", std::nullopt},
      {"1.001e309", std::nullopt},
      {"3.4028234e38", 3.4028234e38},
      {"3.403e38", std::nullopt},
      {"-3.403e38", std::nullopt},
      {"1e-50", std::nullopt},
      {"1e-400", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"-infinity", std::nullopt},
      {"-2", -2},
      {"0", 0},
      {"", 0},
      {"abc", 0},
      {"1.1", 1.1},
  };
  const struct {
    int row;
    const char* column;
    double* setting;
  } fields[] = {{2, "demoTimeRatio", &gDemoTimeRatio}, {3, "fauxLocationTimeRatio", &gFauxLMTimeRatio}};
  show();
  for (const auto& f : fields) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f.column) + " \"" + c.typed + "\"");
      const double rowBefore = support(f.column), settingBefore = *f.setting;
      ui::TextField* ratio = field(f.row, 2);
      ASSERT_NE(ratio, nullptr);
      ASSERT_TRUE(ratio->becomeFirstResponder());
      ratio->setText(c.typed);
      vc_->textFieldShouldReturn(ratio);
      const double row = support(f.column);
      EXPECT_TRUE(std::isfinite(row)) << row;
      if (c.kept) {
        EXPECT_EQ(row, static_cast<double>(static_cast<float>(*c.kept)));
        EXPECT_EQ(*f.setting, *c.kept);
      } else {
        EXPECT_EQ(row, rowBefore);
        EXPECT_EQ(*f.setting, settingBefore);
        EXPECT_EQ(ratio->text(), ns::format("%.2f", rowBefore));
      }
    }
  }
}

// A stored ratio single precision cannot hold (by an older release or an edit) is not shown: the field shows
// the ratio a new home has, which is what the launch uses too; the row keeps what it holds.
TEST_F(SupportVCTest, AStoredTimeRatioSinglePrecisionCannotHoldShowsANewHomesRatio) {
  SQLStatement::executeWithSQL("UPDATE support SET demoTimeRatio=9e999, fauxLocationTimeRatio=1e39 WHERE key=1");
  show();
  ASSERT_NE(field(2, 2), nullptr);
  EXPECT_EQ(field(2, 2)->text(), "0.00");
  ASSERT_NE(field(3, 2), nullptr);
  EXPECT_EQ(field(3, 2)->text(), "1.00");
  EXPECT_EQ(support("demoTimeRatio"), INFINITY);
  EXPECT_EQ(support("fauxLocationTimeRatio"), 1e39);
}

// Run IDs past 32 bits are held to their range; a negative one is kept as typed.
TEST_F(SupportVCTest, RunIDsAreHeldToTheirRange) {
  const struct {
    const char* typed;
    double kept;
  } cases[] = {{"2147483647", 2147483647.0},
               {"2147483648", 2147483647.0},
               {"-2147483649", -2147483648.0},
               {"-99999999999", -2147483648.0},
               {"-5", -5},
               {"1e309", 1},
               {"nan", 0},
               {"", 0}};
  show();
  for (const auto& [section, column] : {std::pair{2, "demoRunID"}, std::pair{3, "fauxLocationRunID"}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(column) + " \"" + c.typed + "\"");
      ui::TextField* id = field(section, 1);
      ASSERT_NE(id, nullptr);
      ASSERT_TRUE(id->becomeFirstResponder());
      id->setText(c.typed);
      vc_->textFieldShouldReturn(id);
      EXPECT_EQ(support(column), c.kept);
    }
  }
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

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
