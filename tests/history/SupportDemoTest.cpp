// The Support tab's demo switch against the real recorder: switched on while a
// ride is stopped it only stores the setting; after the ride is done it also
// takes the recorder back to ready.

#include <gtest/gtest.h>

#include "foundation/Globals.h"
#include "history/SupportVC.h"
#include "recording/ModelTestSupport.h"
#include "ui/Application.h"
#include "ui/Switch.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class SupportDemoTest : public ModelTest {
 protected:
  void TearDown() override {
    ui::Application::resetForTesting();
    ModelTest::TearDown();
  }
  static void flipDemo(SupportVC* vc, bool on) {
    auto* sw =
        dynamic_cast<ui::Switch*>(vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{2, 0})->accessoryView().get());
    ASSERT_NE(sw, nullptr);
    sw->setOn(on);
    sw->sendActionsForControlEvents(ui::kControlEventValueChanged);
  }
};

TEST_F(SupportDemoTest, DemoOnTakesOnlyADoneRideBackToReady) {
  gPhoneSimulator = true;  // support level 2
  auto vc = std::make_shared<SupportVC>();
  vc->view();
  vc->tableView()->reloadData();

  Model::startAndWarn(true);
  runUntil(600);
  Model::stopAndWarn(true);
  flipDemo(vc.get(), true);
  EXPECT_EQ(Model::getRunState(), RunStateStopped);
  EXPECT_EQ(queryInt64("SELECT demo FROM support WHERE key=1"), 1);
  flipDemo(vc.get(), false);

  Model::doneAndWarn_discard_autoSendMessages(false, false, false);
  ASSERT_EQ(Model::getRunState(), RunStateDone);
  flipDemo(vc.get(), true);
  EXPECT_EQ(Model::getRunState(), RunStateReady);
  EXPECT_TRUE(gDemoEnabled);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
