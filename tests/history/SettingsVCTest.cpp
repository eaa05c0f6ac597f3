// The settings screens on a real database: each edit sets its variable and its
// column at once; pounds are stored as kilograms; the official distance and
// time of new routes ignore changes under one unit; offline is announced.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Environment.h"
#include "TestPaths.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/SupportKey.h"
#include "history/CalendarSettingsVC.h"
#include "history/SettingsAdvancedVC.h"
#include "history/SettingsStopwatchVC.h"
#include "history/SettingsVC.h"
#include "ns/NotificationCenter.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "support/LabelFit.h"
#include "support/TestHost.h"
#include "ui/Application.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class SettingsVCTest : public ::testing::Test {
 protected:
  void SetUp() override {
    applogInit();
    resetGlobalsToDefaults();
    SQLStatement::classInit();
    kelvo::Run::classInit();
    ActivityType::classInit();
    Activity::classInit();
    Route::classInit();
  }
  void TearDown() override {
    Route::classRelease();
    Activity::classRelease();
    ActivityType::classRelease();
    kelvo::Run::classRelease();
    SQLStatement::classRelease();
    ui::Application::resetForTesting();
    applogRelease();
  }
  static double setting(const char* column) {
    SQLStatement stmt((std::string("SELECT ") + column + " FROM settings WHERE key=1").c_str());
    stmt.step();
    return stmt.columnDouble();
  }
  template <class Picker, class Set>
  static void usePicker(const std::shared_ptr<ui::ViewController>& vc, Set set) {
    auto* picker = dynamic_cast<Picker*>(vc.get());
    ASSERT_NE(picker, nullptr);
    picker->view();
    picker->viewWillAppear(false);
    set(picker);
    picker->viewWillDisappear(false);
  }
  // The rider turns the wheels to the value.
  static void turnTo(NumberPickerVC* p, double value) {
    p->setDoubleValue(value);
    for (std::int32_t c = 0; c < p->picker()->numberOfComponents(); ++c)
      p->picker()->userSpin(c, p->picker()->selectedRowInComponent(c));
  }
  static void turnTo(TimePickerVC* p, double seconds) {
    p->setTime(seconds);
    for (std::int32_t c = 0; c < 3; ++c) p->picker()->userSpin(c, p->picker()->selectedRowInComponent(c));
  }
  // The value a row shows, scrolled into view; its labels must show whole.
  static std::string detail(ui::TableViewController* vc, ui::IndexPath path) {
    vc->view()->setFrame(gfx::RectMake(0, 0, 320, 367));
    vc->viewWillAppear(false);
    ui::TableViewCell* cell = ShownCell(*vc->tableView(), path);
    if (!cell) return "no cell";
    EXPECT_EQ(LabelsCutShort(*cell), std::vector<std::string>{});
    return cell->detailTextLabel()->text();
  }

  TestHost host_;
};

TEST_F(SettingsVCTest, EditsWriteTheirColumnsAtOnce) {
  auto vc = std::make_shared<SettingsVC>();
  vc->view();
  vc->viewWillAppear(false);
  EXPECT_EQ(vc->cmdForIndexPath(ui::IndexPath{9, 0}), -1);
  EXPECT_EQ(vc->cmdForIndexPath(ui::IndexPath{4, 0}), 14);

  // Kilometres through the chooser.
  auto chooser = std::dynamic_pointer_cast<ChooseVC>(vc->openForCmd(2));
  ASSERT_NE(chooser, nullptr);
  vc->chooseVC_setSelectionForRow(chooser.get(), 1);
  EXPECT_EQ(gAppDistanceMeasure, 2);
  EXPECT_EQ(setting("appDistanceMeasure"), 2);

  // Official distance: 0.5 km from 0 is written, 0.5004 km then is not.
  usePicker<NumberPickerVC>(vc->openForCmd(12), [](NumberPickerVC* p) { turnTo(p, 0.5); });
  EXPECT_NEAR(setting("newRouteOfficialDistance"), 500, 1e-6);
  SQLStatement::executeWithSQL("UPDATE settings SET newRouteOfficialDistance=123 WHERE key=1");
  gNewRouteOfficialDistance = 500.4;
  usePicker<NumberPickerVC>(vc->openForCmd(12), [](NumberPickerVC* p) { turnTo(p, 0.5); });
  EXPECT_EQ(setting("newRouteOfficialDistance"), 123);
  usePicker<TimePickerVC>(vc->openForCmd(13), [](TimePickerVC* p) { turnTo(p, 0); });
  EXPECT_EQ(setting("newRouteOfficialTime"), 0);
  usePicker<TimePickerVC>(vc->openForCmd(13), [](TimePickerVC* p) { turnTo(p, 1800); });
  EXPECT_EQ(setting("newRouteOfficialTime"), 1800);

  // Offline is stored and announced.
  int heard = 0;
  ns::NotificationCenter::defaultCenter().addObserver(&heard, "SettingsOfflineChangedNotification",
                                                      [&](const ns::Notification&) { ++heard; });
  auto cell = vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 1});
  auto* sw = dynamic_cast<ui::Switch*>(cell->accessoryView().get());
  ASSERT_NE(sw, nullptr);
  sw->setOn(true);
  sw->sendActionsForControlEvents(ui::kControlEventValueChanged);
  EXPECT_TRUE(gAppOffline);
  EXPECT_EQ(setting("appOffline"), 1);
  EXPECT_EQ(heard, 1);
  ns::NotificationCenter::defaultCenter().removeObserver(&heard);
}

TEST_F(SettingsVCTest, PoundsAreStoredAsKilogramsAndAFirstWeightOffersTheBackFillOnce) {
  gAppWeightMeasure = 0;
  auto weight = std::make_shared<SettingsWeightVC>();
  weight->view();
  usePicker<NumberPickerVC>(weight->openForRow(0), [](NumberPickerVC* p) { turnTo(p, 150); });
  EXPECT_NEAR(setting("weight"), 68.0388555, 1e-7);
  EXPECT_NEAR(gWeight, 68.0388555, 1e-7);
  weight->viewWillAppear(false);
  EXPECT_EQ(weight->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 0})->detailTextLabel()->text(), "150");
  // No rides lack energy here, so nothing was asked.
  EXPECT_EQ(weight->calculateCaloriesAlert(), nullptr);
}

// The weight picker's note names the edition's rides by its own word for them, in either energy unit.
TEST_F(SettingsVCTest, TheWeightNoteSaysTheEditionsWord) {
  struct Case {
    const char* edition;
    bool calories;
    const char* note;
  } cases[] = {{"Pedaltrace", true, "Your weight lets the calories of each ride be computed."},
               {"Stridelo", true, "Your weight lets the calories of each run be computed."},
               {"Amblewise", false, "Your weight lets the energy of each walk be computed."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    platform::Environment::current().appName = c.edition;
    gAppUseCalories = c.calories;
    auto weight = std::make_shared<SettingsWeightVC>();
    auto picker = std::dynamic_pointer_cast<NumberPickerVC>(weight->openForRow(0));
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->subtitle()->text(), c.note);
  }
}

// The weights the picker can be set to, in kilograms, for either unit it shows: the ends of its three
// wheels, 1 to 999 of the unit, which the picker shows back whole.
TEST_F(SettingsVCTest, TheWeightPickersRangeFollowsTheUnitShown) {
  struct Case {
    std::int32_t measure;
    double lightest, heaviest;
  } cases[] = {{0, 0.45359237, 453.13877763}, {1, 1, 999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.measure);
    gAppWeightMeasure = c.measure;
    const auto [lightest, heaviest] = SettingsWeightVC::pickerWeightRange();
    EXPECT_NEAR(lightest, c.lightest, 1e-7);
    EXPECT_NEAR(heaviest, c.heaviest, 1e-7);
    auto weight = std::make_shared<SettingsWeightVC>();
    weight->view();
    gWeight = heaviest;
    usePicker<NumberPickerVC>(weight->openForRow(0), [](NumberPickerVC* p) { EXPECT_EQ(p->intValue(), 999); });
  }
}

// Every number picker of the settings screens at each end of its wheels, in each unit, and given a value
// of another unit with more digits than its wheels hold: opened and left, the stored value stays exactly as
// it was and its row shows it whole; turned by one step (the last wheel on by one row), the wheels' value
// is stored.
TEST_F(SettingsVCTest, APickerStoresOnlyWhenTheRiderTurnedAWheel) {
  enum Picker { kWeight, kNewRouteDistance, kPercent };
  struct Case {
    Picker picker;
    std::int32_t measure;  // weight: 0 pounds, 1 kilograms; distance: 1 miles, 2 kilometres, 3 nautical miles
    double stored;         // kilograms, metres or percent
    const char* row;       // the row's value
    double turned;         // what is stored once the last wheel is turned on by one row
  } cases[] = {
      {kWeight, 1, 0, "0", 1},
      {kWeight, 1, 1, "1", 2},
      {kWeight, 1, 999, "999", 990},
      {kWeight, 0, 0.45359237, "1", 0.90718474},
      {kWeight, 0, 453.13877763, "999", 449.0564463},
      {kWeight, 0, 999, "2202", 92.07925111},  // 2202 lb on three wheels: 202, then 203
      {kNewRouteDistance, 2, 0, "0.00 km", 10},
      {kNewRouteDistance, 2, 999990, "999.99 km", 999900},
      {kNewRouteDistance, 1, 0, "0.00 mi", 16.09344},
      {kNewRouteDistance, 1, 1609327.90656, "999.99 mi", 1609183.0656},
      {kNewRouteDistance, 3, 0, "0.00 nmi", 18.52},
      {kNewRouteDistance, 3, 1851981.48, "999.99 nmi", 1851814.8},
      {kNewRouteDistance, 2, 1609327.9, "1609.33 km", 609340},              // 999.99 mi: wheels 609.33
      {kNewRouteDistance, 1, 1851981.48, "1150.77 mi", 150.78 * 1609.344},  // 999.99 nmi: wheels 150.77
      {kPercent, 0, 0, "0%", 1},
      {kPercent, 0, 99, "99%", 90},
      {kPercent, 0, 100, "100%", 1},  // from an older database: wheels 00
  };
  static constexpr const char* kColumns[] = {"weight", "newRouteOfficialDistance", "badGPSTimePercentTime"};
  for (const Case& c : cases) {
    for (const bool turn : {false, true}) {
      SCOPED_TRACE(testing::Message() << kColumns[c.picker] << " " << c.stored << " in " << c.measure
                                      << (turn ? ", turned" : ", left"));
      auto main = std::make_shared<SettingsVC>();
      auto weight = std::make_shared<SettingsWeightVC>();
      auto bad = std::make_shared<SettingsBadGPSTimeVC>();
      std::shared_ptr<ui::ViewController> picker;
      double* stored = nullptr;
      if (c.picker == kWeight) {
        gAppWeightMeasure = c.measure;
        gWeight = c.stored;
        picker = weight->openForRow(0);
        stored = &gWeight;
      } else if (c.picker == kNewRouteDistance) {
        gAppDistanceMeasure = c.measure;
        gNewRouteOfficialDistance = c.stored;
        picker = main->openForCmd(12);
        stored = &gNewRouteOfficialDistance;
      } else {
        gBadGPSTimePercentTime = static_cast<std::int32_t>(c.stored);
        picker = bad->openForRow(2);
      }
      SettingsStore(kColumns[c.picker]);
      usePicker<NumberPickerVC>(picker, [turn](NumberPickerVC* p) {
        const std::int32_t last = p->picker()->numberOfComponents() - 1;
        if (turn) p->picker()->userSpin(last, p->picker()->selectedRowInComponent(last) + 1);
      });
      const double now = stored ? *stored : gBadGPSTimePercentTime;
      if (turn) {
        EXPECT_NEAR(now, c.turned, 1e-6);
        EXPECT_NEAR(setting(kColumns[c.picker]), c.turned, 1e-6);
        continue;
      }
      EXPECT_EQ(now, c.stored);
      EXPECT_EQ(setting(kColumns[c.picker]), c.stored);
      if (c.picker == kWeight) {
        EXPECT_EQ(detail(weight.get(), ui::IndexPath{0, 0}), c.row);
        EXPECT_EQ(detail(main.get(), main->indexPathForCmd(3)).rfind(c.row, 0), 0u);
      } else if (c.picker == kNewRouteDistance) {
        EXPECT_EQ(detail(main.get(), main->indexPathForCmd(12)), c.row);
      } else {
        EXPECT_EQ(detail(bad.get(), ui::IndexPath{0, 2}), c.row);
      }
    }
  }
}

TEST_F(SettingsVCTest, RunSettingsShowTheDefaultRouteAndStoreTheirChoices) {
  gDefaultRouteID = 0;
  auto vc = std::make_shared<SettingsStopwatchVC>();
  vc->view();
  vc->viewWillAppear(false);
  auto route = vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 1});
  EXPECT_EQ(route->detailTextLabel()->text(), LocStr("NewRoute"));
  EXPECT_EQ(route->detailTextLabel()->font().fontName(), "Helvetica-Oblique");
  // Every row has its title in words and shows it whole beside its value.
  for (int row = 0; row < 6; ++row) {
    ui::TableViewCell* cell = vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row});
    EXPECT_EQ(cell->textLabel()->text().rfind("Settings", 0), std::string::npos) << cell->textLabel()->text();
    EXPECT_EQ(LabelsCutShort(*cell), std::vector<std::string>{}) << row;
  }

  // Running shows speed from now on.
  auto chooser = std::dynamic_pointer_cast<ChooseVC>(vc->openForRow(2));
  ASSERT_NE(chooser, nullptr);
  vc->chooseVC_setSelectionForRow(chooser.get(), 1);
  EXPECT_TRUE(Activity::activitySpeedBasedForActivityType(0));
  EXPECT_FALSE(Activity::activitySpeedBasedForActivityType(1));
  EXPECT_EQ(vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 2})->detailTextLabel()->text(), LocStr("SAESpeed"));

  auto* landscape =
      dynamic_cast<ui::Switch*>(vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 5})->accessoryView().get());
  ASSERT_NE(landscape, nullptr);
  landscape->setOn(false);
  landscape->sendActionsForControlEvents(ui::kControlEventValueChanged);
  EXPECT_EQ(gLandscapeModeEnabled, 0);
  EXPECT_EQ(setting("landscapeModeEnabled"), 0);
}

// Choices map through their value tables; a stored value outside the table is
// its own row and shows no title. The support code is written as typed.
TEST_F(SettingsVCTest, AdvancedChoicesAndTheSupportCode) {
  struct Case {
    std::int32_t value, setting, row;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{2, 1, 2}, Case{3, 3, 3}, Case{7, 3, 7}, Case{-1, 1, -1}, Case{5, 9, 5}})
    EXPECT_EQ(SettingsAdvancedVC::rowFromValue_setting(c.value, c.setting), c.row) << c.value << " " << c.setting;

  gBestRunHas = 7;
  gBadGPSTimeEnabled = false;
  auto vc = std::make_shared<SettingsAdvancedVC>();
  vc->view();
  vc->viewWillAppear(false);
  EXPECT_EQ(vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 2})->detailTextLabel()->text(), "");
  EXPECT_EQ(vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 3})->detailTextLabel()->text(), LocStr("Off"));

  auto chooser = std::dynamic_pointer_cast<ChooseVC>(vc->openForRow(0));
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(vc->chooseVCNumberOfRows(chooser.get()), 3);
  vc->chooseVC_setSelectionForRow(chooser.get(), 1);
  EXPECT_EQ(gScreenOn, 1);
  EXPECT_EQ(setting("screenOn"), 1);

  // The battery saver is written once turned, however small the change; left untouched it stays.
  gBatterySaverTime = 1800.4;
  SettingsStore("batterySaverTime");
  usePicker<TimePickerVC>(vc->openForRow(6), [](TimePickerVC*) {});
  EXPECT_EQ(setting("batterySaverTime"), 1800.4);
  usePicker<TimePickerVC>(vc->openForRow(6), [](TimePickerVC* p) { turnTo(p, 1800); });
  EXPECT_EQ(setting("batterySaverTime"), 1800);

  auto cell = vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 8});
  ui::TextField* key = nullptr;
  for (auto& v : cell->contentView()->subviews())
    if (auto* f = dynamic_cast<ui::TextField*>(v.get())) key = f;
  ASSERT_NE(key, nullptr);
  key->setText("not-a-code");
  vc->textFieldDidEndEditing(key);
  EXPECT_EQ(SupportKeyRead(), "not-a-code");

  // The bad GPS percentage from its two wheels.
  auto bad = std::make_shared<SettingsBadGPSTimeVC>();
  bad->view();
  usePicker<NumberPickerVC>(bad->openForRow(2), [](NumberPickerVC* p) { turnTo(p, 35); });
  EXPECT_EQ(gBadGPSTimePercentTime, 35);
  EXPECT_EQ(setting("badGPSTimePercentTime"), 35);
  bad->viewWillAppear(false);
  EXPECT_EQ(bad->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 2})->detailTextLabel()->text(), "35%");
}

// A Japanese user (a bundle with a "ja" localization and Japanese preferred)
// has no voice row; the calendar row keeps its command, just moved up.
TEST_F(SettingsVCTest, JapaneseDropsTheVoiceRow) {
  const std::string resources = host_.home() + "/resources";
  std::filesystem::create_directories(resources + "/ja.lproj");
  std::ofstream(resources + "/ja.lproj/Localizable.strings") << "\"TabSettings\" = \"Settings\";\n";
  std::filesystem::create_directory_symlink(std::string(KELVO_SOURCE_DIR) + "/resources/en.lproj",
                                            resources + "/en.lproj");
  auto vc = std::make_shared<SettingsVC>();
  vc->view();
  ASSERT_TRUE(OSSupportsCalendar());
  EXPECT_EQ(vc->tableView_numberOfRowsInSection(nullptr, 2), 7);
  EXPECT_EQ(vc->cmdForIndexPath(ui::IndexPath{2, 5}), 10);

  platform::Environment::current().resourcesDir = resources;
  platform::Environment::current().preferredLanguages = {"ja"};
  ASSERT_EQ(GetSupportedLanguage(), "ja");
  EXPECT_EQ(vc->tableView_numberOfRowsInSection(nullptr, 2), 6);
  EXPECT_EQ(vc->cmdForIndexPath(ui::IndexPath{2, 5}), 11);
  EXPECT_EQ(vc->indexPathForCmd(10).section, -1);
  EXPECT_TRUE(std::dynamic_pointer_cast<CalendarSettingsVC>(vc->openForCmd(11)));
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
