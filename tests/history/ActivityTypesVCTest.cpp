// The activity type screens on a real database: values shown in the app's
// units, the one-unit threshold of the pickers, the speed and pace pickers that
// write any turn and nothing without one, and the reset.

#include <gtest/gtest.h>

#include <string>

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "history/ActivityTypesVC.h"
#include "storage/ActivityType.h"
#include "storage/SQLStatement.h"
#include "support/LabelFit.h"
#include "support/TestHost.h"
#include "ui/AlertView.h"
#include "ui/Application.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

constexpr std::int32_t kRun = 0, kCycle = 3;

class ActivityTypesVCTest : public ::testing::Test {
 protected:
  void SetUp() override {
    applogInit();
    resetGlobalsToDefaults();
    SQLStatement::classInit();
    ActivityType::classInit();
  }
  void TearDown() override {
    ActivityType::classRelease();
    SQLStatement::classRelease();
    ui::Application::resetForTesting();
    applogRelease();
  }
  static double column(const char* name, std::int32_t typeID) {
    SQLStatement stmt((std::string("SELECT ") + name + " FROM activityType WHERE activityTypeID=?").c_str());
    stmt.bindInt(typeID);
    stmt.step();
    return stmt.columnDouble();
  }
  static std::string detail(ActivityTypeEditVC* vc, int row) {
    return vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row})->detailTextLabel()->text();
  }
  // Opens the row's picker, lets `set` change it (or not), and leaves it.
  template <class Set>
  static void usePicker(ActivityTypeEditVC* vc, int row, Set set) {
    auto picker = vc->openPickerForRow(row);
    ASSERT_NE(picker, nullptr);
    picker->view();
    picker->viewWillAppear(false);
    set(picker.get());
    picker->viewWillDisappear(false);
  }
  // The rider turns every wheel to the value.
  static void turnTo(ui::ViewController* vc, double value) {
    ui::PickerView* wheels = nullptr;
    if (auto* n = dynamic_cast<NumberPickerVC*>(vc)) {
      n->setDoubleValue(value);
      wheels = n->picker();
    } else if (auto* t = dynamic_cast<TimePickerVC*>(vc)) {
      t->setTime(value);
      wheels = t->picker();
    }
    ASSERT_NE(wheels, nullptr);
    for (std::int32_t c = 0; c < wheels->numberOfComponents(); ++c)
      wheels->userSpin(c, wheels->selectedRowInComponent(c));
  }

  TestHost host_;
};

TEST_F(ActivityTypesVCTest, ThresholdsWriteOnlyRealChangesWhileSpeedAndPaceWriteAnyTurn) {
  gAppDistanceMeasure = 1;  // miles
  auto vc = std::make_shared<ActivityTypeEditVC>(kCycle);
  vc->view();
  vc->viewWillAppear(false);
  EXPECT_EQ(detail(vc.get(), ActivityTypeEditVC::kMaxSpeedRow), "40.00");
  EXPECT_EQ(detail(vc.get(), ActivityTypeEditVC::kStoppedDistanceRow).find("25"), 0u);

  // Untouched distance and time pickers write nothing.
  usePicker(vc.get(), ActivityTypeEditVC::kStoppedDistanceRow, [](ui::ViewController*) {});
  usePicker(vc.get(), ActivityTypeEditVC::kStoppedTimeRow, [](ui::ViewController*) {});
  EXPECT_EQ(column("modified", kCycle), 0);

  // 25 m to 26 m is written and marks the row.
  usePicker(vc.get(), ActivityTypeEditVC::kStoppedDistanceRow, [](ui::ViewController* p) { turnTo(p, 26); });
  EXPECT_EQ(column("stoppedDistanceThreshold", kCycle), 26);
  EXPECT_EQ(column("modified", kCycle), 1);
  EXPECT_EQ(ActivityType::activityTypeWithID(kCycle)->stoppedDistanceThreshold(), 26);
  vc->viewWillAppear(false);
  EXPECT_EQ(detail(vc.get(), ActivityTypeEditVC::kStoppedDistanceRow).find("26"), 0u);
  const std::string label = vc->tableView()
                                ->cellForRowAtIndexPath(ui::IndexPath{0, ActivityTypeEditVC::kStoppedDistanceRow})
                                ->textLabel()
                                ->text();
  EXPECT_NE(label.find("25"), std::string::npos) << label;  // the default stays in the label

  // Left as shown, the speed picker writes nothing: miles per hour and back are not the speed stored. Turned,
  // even to the value shown, it writes, converted back from miles per hour.
  SQLStatement::executeWithSQL("UPDATE activityType SET maxSpeed=4.4704, modified=0 WHERE activityTypeID=3");
  usePicker(vc.get(), ActivityTypeEditVC::kMaxSpeedRow, [](ui::ViewController*) {});
  EXPECT_EQ(column("maxSpeed", kCycle), 4.4704);
  EXPECT_EQ(column("modified", kCycle), 0);
  usePicker(vc.get(), ActivityTypeEditVC::kMaxSpeedRow, [](ui::ViewController* p) { turnTo(p, 40); });
  EXPECT_NEAR(column("maxSpeed", kCycle), 17.8816, 1e-9);
  EXPECT_EQ(column("modified", kCycle), 1);

  // A pace type edits a minimum pace; 0:00 stores no maximum speed.
  auto run = std::make_shared<ActivityTypeEditVC>(kRun);
  run->view();
  usePicker(run.get(), ActivityTypeEditVC::kMaxSpeedRow, [](ui::ViewController* p) { turnTo(p, 0); });
  EXPECT_EQ(column("maxSpeed", kRun), 0);
  EXPECT_EQ(ActivityType::activityTypeWithID(kRun)->maxSpeed(), 0);

  // "No" keeps everything; "Yes" puts every type back.
  auto list = std::make_shared<ActivityTypesVC>();
  list->view();
  list->viewWillAppear(false);
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), kActivityTypeCount);
  list->tableView_didSelectRowAtIndexPath(list->tableView().get(), ui::IndexPath{1, 0});
  ASSERT_NE(list->resetAlert(), nullptr);
  list->resetAlert()->userClickedButtonAtIndex(0);
  EXPECT_EQ(column("stoppedDistanceThreshold", kCycle), 26);
  list->tableView_didSelectRowAtIndexPath(list->tableView().get(), ui::IndexPath{1, 0});
  list->resetAlert()->userClickedButtonAtIndex(1);
  EXPECT_EQ(list->resetAlert(), nullptr);
  EXPECT_EQ(column("stoppedDistanceThreshold", kCycle), 25);
  EXPECT_NEAR(column("maxSpeed", kRun), 4.4704, 1e-9);
  EXPECT_EQ(ActivityType::activityTypeWithID(kCycle)->stoppedDistanceThreshold(), 25);
}

// Each row shows its whole label beside its whole value: the label wraps, the value keeps its width.
TEST_F(ActivityTypesVCTest, TheEditorsRowsShowTheirWholeLabelsAndValues) {
  for (const std::int32_t type : {kCycle, kRun}) {
    SCOPED_TRACE(type);
    auto vc = std::make_shared<ActivityTypeEditVC>(type);
    vc->view()->setFrame(gfx::RectMake(0, 0, 320, 480));
    vc->viewWillAppear(false);
    ui::TableView* table = vc->tableView().get();
    ASSERT_EQ(table->numberOfRowsInSection(0), 6);
    for (int row = 0; row < 6; ++row) {
      ui::TableViewCell* cell = table->cellForRowAtIndexPath(ui::IndexPath{0, row});
      ASSERT_NE(cell, nullptr) << row;
      EXPECT_EQ(LabelsCutShort(*cell), std::vector<std::string>{}) << row;
      EXPECT_LE(gfx::RectGetMaxX(cell->textLabel()->frame()), cell->detailTextLabel()->frame().origin.x) << row;
    }
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
