// The shared item-editor pair over a transport whose settings live in the
// test: adding (twice), deleting the last item, a move onto the add row, the
// interval chooser, and the overview's details, prompt switch and reset.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "foundation/Applog.h"
#include "foundation/Identity.h"
#include "messaging/AutoMessageItemsVC.h"
#include "ns/RunLoop.h"
#include "support/LabelFit.h"
#include "support/TestHost.h"
#include "ui/Application.h"
#include "ui/Driver.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

namespace kelvo {
namespace KELVO_FILE_NS {

// Drives the item editor, its choosers and the overview through the UI driver, with the settings
// held in fixture fields or test locals that the config's callbacks read and write. A tap thus
// travels from a row through the screen into a setter, and the tests check both the stored value
// and what the table shows. Global application and animation state is reset on both sides of a
// test, and the log is set up before the window and released after it.
class AutoMessageItemsVCTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application::resetForTesting();
    ui::View::resetAnimationsForTesting();
    applogInit();
    window_ = std::make_unique<ui::Window>();
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    // Queued work runs while the screens still exist; only then are the navigation controller and
    // window dropped.
    ns::RunLoop::main().runUntilIdle();
    nav_.reset();
    window_.reset();
    applogRelease();
    ui::Application::resetForTesting();
    ui::View::resetAnimationsForTesting();
  }
  AutoMessageItemsVCConfig itemsConfig(AutoMessageItemsVCConfig::Control control) {
    AutoMessageItemsVCConfig c;
    c.transport = kAutoMessageTransportEmail;
    c.autoMessageType = 4;
    c.title = "Items";
    c.sampleTitleKey = "AutoMessageAddItem";
    c.analyticsName = "TestItemsVC";
    c.offeredItems = {11, 0, 2, 23};
    // The callbacks capture the fixture, so a screen built from this config must not call them
    // after the fixture is gone.
    c.itemList = [this] { return list_; };
    c.setItemList = [this](const std::string& l) { list_ = l; };
    c.control = control;
    c.controlTitleKey = "AutoMessageAtTimeInterval";
    c.intervalID = [this] { return intervalID_; };
    c.setIntervalID = [this](std::int32_t id) { intervalID_ = id; };
    return c;
  }
  void show(std::shared_ptr<ui::ViewController> vc) {
    nav_ = std::make_shared<ui::NavigationController>(vc);
    window_->setRootViewController(nav_);
    ns::RunLoop::main().runUntilIdle();
  }
  // Picks the named row on the chooser on top and goes back.
  void choose(const std::string& name) {
    // The chooser must already be on top, so the row that pushes it has to be selected, or addItem
    // called, beforehand.
    auto* chooser = dynamic_cast<ChooseVC*>(nav_->topViewController());
    ASSERT_NE(chooser, nullptr);
    for (std::int32_t row = 0; row < chooser->tableView()->numberOfRowsInSection(0); ++row) {
      // Names come from the delegate instead of the cells, so a row is found whether or not it is
      // on screen.
      if (chooser->delegate()->chooseVC_nameForRow(chooser, row) == name) {
        ASSERT_TRUE(driver_.selectRow(chooser->tableView().get(), ui::IndexPath{0, row}));
        ns::RunLoop::main().runUntilIdle();
        return;
      }
    }
    // Like the ASSERTs above, this ends only the helper; the calling test carries on and meets its
    // own checks.
    FAIL() << "no row " << name;
  }

  test::TestHost host_;
  std::unique_ptr<ui::Window> window_;
  std::shared_ptr<ui::NavigationController> nav_;
  ui::Driver driver_;
  std::string list_ = "11,0";
  std::int32_t intervalID_ = 4;
};

TEST_F(AutoMessageItemsVCTest, EditingTheListStoresItAtOnce) {
  auto vc = std::make_shared<AutoMessageItemsVC>(itemsConfig(AutoMessageItemsVCConfig::kControlNone));
  show(vc);
  ui::TableView* choice = vc->choiceTableView();
  EXPECT_TRUE(choice->isEditing());
  // Two stored items plus the add row, which therefore sits at row 2.
  ASSERT_EQ(choice->numberOfRowsInSection(0), 3);
  EXPECT_EQ(choice->cellForRowAtIndexPath(ui::IndexPath{0, 2})->textLabel()->text(), LocStr("AutoMessageAddItem"));
  EXPECT_EQ(choice->editingStyleForRow(ui::IndexPath{0, 2}), ui::kTableViewCellEditingStyleInsert);
  // Offered items are listed by name.
  EXPECT_EQ(vc->autoMessageItemArray().front().itemName, LocStr("AutoMessageDistance"));

  // The same item twice, once through the add row and once through the button.
  ASSERT_TRUE(driver_.selectRow(choice, ui::IndexPath{0, 2}));
  choose(LocStr("AutoMessageGrade"));
  vc->addItem();
  choose(LocStr("AutoMessageGrade"));
  // Duplicates are kept: item 23 is appended once per choice, giving four items and, with the add
  // row, five rows.
  EXPECT_EQ(list_, "11,0,23,23");
  EXPECT_EQ(choice->numberOfRowsInSection(0), 5);

  // A move onto the add row keeps the order; a real move reorders.
  driver_.moveRow(choice, ui::IndexPath{0, 0}, ui::IndexPath{0, 4});
  EXPECT_EQ(list_, "11,0,23,23");
  // The target index counts after removal: taking 11 out leaves 0,23,23, and index 3 then puts it
  // at the end.
  ASSERT_TRUE(driver_.moveRow(choice, ui::IndexPath{0, 0}, ui::IndexPath{0, 3}));
  EXPECT_EQ(list_, "0,23,23,11");

  // The rows below move up after each deletion, so row 0 is the next item each time until only the
  // add row is left.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(driver_.commitDelete(choice, ui::IndexPath{0, 0}));
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(list_, "");
  EXPECT_EQ(choice->numberOfRowsInSection(0), 1);
  // The sample keeps its own section without a control row.
  EXPECT_EQ(vc->controlTableView()->numberOfSections(), 1);
  EXPECT_EQ(vc->countLabel()->text(), "");
}

TEST_F(AutoMessageItemsVCTest, TheIntervalChooserStoresTheRowChosen) {
  auto vc = std::make_shared<AutoMessageItemsVC>(itemsConfig(AutoMessageItemsVCConfig::kControlDistanceInterval));
  show(vc);
  ui::TableView* control = vc->controlTableView();
  // The interval control adds a section ahead of the sample, so its row is section 0, row 0;
  // without a control there is just one section.
  ASSERT_EQ(control->numberOfSections(), 2);
  ASSERT_TRUE(driver_.selectRow(control, ui::IndexPath{0, 0}));
  ns::RunLoop::main().runUntilIdle();
  auto* chooser = dynamic_cast<ChooseVC*>(nav_->topViewController());
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->tableView()->numberOfRowsInSection(0), 12);
  // Row and interval ID are the same number here: the fixture starts at 4, so row 4 is the one
  // marked as selected.
  EXPECT_TRUE(chooser->delegate()->chooseVC_selectionForRow(chooser, 4));
  choose(LocStr("AutoMessageDistanceIntervalOffFmt"));
  EXPECT_EQ(intervalID_, 0);
  // The helper only selects the row, so the return to the editor is the screens' own doing.
  EXPECT_EQ(nav_->topViewController(), vc.get());
  // The row must show the new interval without the test reloading the table.
  EXPECT_EQ(control->cellForRowAtIndexPath(ui::IndexPath{0, 0})->detailTextLabel()->text(),
            AutoMessage::distanceIntervalNameForRow(0));
}

TEST_F(AutoMessageItemsVCTest, TheOverviewShowsTheTypesAndResetsAfterConfirming) {
  // Types 0 to 3 have an on/off state in this map; rows 4 and 5 show an interval name instead.
  std::map<std::int32_t, bool> send = {{0, true}, {1, false}, {2, false}, {3, true}};
  bool prompt = false;
  int resets = 0;
  std::int32_t pushedType = -1;
  AutoMessageSendVCConfig c;
  c.titleKey = "AutoMessageAddItem";
  c.analyticsName = "TestSendVC";
  c.resetKey = "Sure";
  c.resetMessageKey = "Sure";
  c.sendType = [&](std::int32_t type) { return send[type]; };
  c.timeIntervalID = [] { return 4; };
  c.distanceIntervalID = [] { return 0; };
  c.promptOnDone = [&] { return prompt; };
  c.setPromptOnDone = [&](bool on) { prompt = on; };
  c.resetAutoSendSettings = [&] {
    ++resets;
    // Type 1 starts off, so turning it on here gives the reset a visible effect to check in the
    // table.
    send[1] = true;
  };
  c.makeItemsVC = [&](std::int32_t type, const std::string&) {
    pushedType = type;
    // A plain controller is enough, since only the type passed in is checked.
    return std::make_shared<ui::ViewController>();
  };
  auto vc = std::make_shared<AutoMessageSendVC>(c);
  show(vc);
  ui::TableView* table = vc->tableView().get();
  // The cell is fetched anew on each call, so the same helper reads the row before and after the
  // reset.
  auto detail = [&](int row) { return table->cellForRowAtIndexPath(ui::IndexPath{0, row})->detailTextLabel()->text(); };
  EXPECT_EQ(detail(0), LocStr("On"));
  EXPECT_EQ(detail(1), LocStr("Off"));
  EXPECT_EQ(detail(4), AutoMessage::timeIntervalNameForRow(4));
  EXPECT_EQ(detail(5), AutoMessage::distanceIntervalNameForRow(0));
  EXPECT_EQ(test::LabelsCutShort(*table->cellForRowAtIndexPath(ui::IndexPath{0, 4})), std::vector<std::string>{})
      << "the interval shows whole beside its title";
  EXPECT_EQ(test::LabelsCutShort(*table->cellForRowAtIndexPath(ui::IndexPath{1, 0})), std::vector<std::string>{})
      << "the prompt's title shows whole beside its switch";

  auto* sw = dynamic_cast<ui::Switch*>(table->cellForRowAtIndexPath(ui::IndexPath{1, 0})->accessoryView().get());
  ASSERT_NE(sw, nullptr);
  ASSERT_TRUE(driver_.tap(sw));
  EXPECT_TRUE(prompt);

  ASSERT_TRUE(driver_.selectRow(table, ui::IndexPath{2, 0}));
  ASSERT_TRUE(driver_.answerAlert(0));  // Cancel
  // Button 0 must leave the settings alone; only button 1 runs the reset callback, and just once.
  EXPECT_EQ(resets, 0);
  ASSERT_TRUE(driver_.selectRow(table, ui::IndexPath{2, 0}));
  ASSERT_TRUE(driver_.answerAlert(1));
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(detail(1), LocStr("On"));

  ASSERT_TRUE(driver_.selectRow(table, ui::IndexPath{0, 5}));
  // The row index is handed on as the type, so row 5, the distance interval, asks for type 5.
  EXPECT_EQ(pushedType, 5);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
