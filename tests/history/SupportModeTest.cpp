// Support mode from outside: the background screen presents the code prompt, a
// wrong code brings it back after half a second, a level-1 code opens the
// support-mode screen with its three rows.

#include <gtest/gtest.h>

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/SupportKey.h"
#include "history/SupportModeBackgroundVC.h"
#include "ns/Calendar.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "ns/RunLoop.h"
#include "ns/TimeZone.h"
#include "support/TestHost.h"
#include "ui/Application.h"
#include "ui/TableView.h"
#include "ui/TextField.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// The expected code is computed from the clock, not stored: the current UTC year and month are
// printed as six digits, so March 2024 gives 202403, and hashed with a fixed salt. The test then
// steps the main run loop by hand, so that delayed presentations are checked both before and after
// they are due. Log and application state are global, which is why they are handled outside the
// block that holds the window and screens.
std::string levelOneCode() {
  ns::Calendar calendar = ns::Calendar::gregorian();
  calendar.setTimeZone(ns::TimeZone::UTC());
  auto c = calendar.components_fromDate(ns::kCalendarUnitYear | ns::kCalendarUnitMonth, ns::Clock::now());
  return SupportHash("hynd7285", ns::format("%04d%02d", c.year, c.month));
}

TEST(SupportModeTest, PromptUntilAValidCodeThenTheLevelsRows) {
  TestHost host;
  applogInit();
  gPhoneSimulator = false;
  {
    // The inner block destroys the window and the screens before the application is reset and the
    // log released.
    ui::Window window;
    window.makeKeyAndVisible();
    auto background = std::make_shared<SupportModeBackgroundVC>();
    window.addSubview(background->view());
    // 0.4 s falls short of the prompt's delay; the further 0.2 s brings the total to 0.6 s, past
    // it.
    ns::RunLoop::main().runFor(0.4);
    EXPECT_EQ(background->modalViewController(), nullptr);
    ns::RunLoop::main().runFor(0.2);
    ASSERT_NE(background->supportKeyPromptNC(), nullptr);
    EXPECT_EQ(background->modalViewController().get(), background->supportKeyPromptNC());

    // A wrong code: stored as typed, and the prompt comes back.
    auto* prompt = dynamic_cast<SupportKeyPromptVC*>(background->supportKeyPromptNC()->topViewController());
    ASSERT_NE(prompt, nullptr);
    prompt->textField()->setText("  wrong  ");
    prompt->saveAndExit();
    // The surrounding spaces are dropped, the rest is kept, and storing happens even though the
    // code is wrong.
    EXPECT_EQ(SupportKeyRead(), "wrong");
    EXPECT_EQ(background->modalViewController(), nullptr);
    ns::RunLoop::main().runFor(0.6);
    ASSERT_NE(background->modalViewController(), nullptr);
    EXPECT_EQ(background->modalViewController().get(), background->supportKeyPromptNC());

    // Looked up again because the pointer from the first round does not own the prompt.
    prompt = dynamic_cast<SupportKeyPromptVC*>(background->supportKeyPromptNC()->topViewController());
    ASSERT_NE(prompt, nullptr);
    prompt->textField()->setText(levelOneCode());
    prompt->saveAndExit();
    ns::RunLoop::main().runFor(0.6);
    ASSERT_NE(background->supportModeNC(), nullptr);
    EXPECT_EQ(background->modalViewController().get(), background->supportModeNC());
    auto* mode = dynamic_cast<SupportModeVC*>(background->supportModeNC()->topViewController());
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(mode->tableView()->numberOfRowsInSection(1), 1);
    background->dismissModalViewControllerAnimated(false);
    window.removeFromSuperview();
  }
  ui::Application::resetForTesting();
  applogRelease();
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
