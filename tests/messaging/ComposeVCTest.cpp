// The compose screen: the counter of characters left, the text kept before the
// view exists, submitting and cancelling with and without a delegate.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/Applog.h"
#include "messaging/ComposeVC.h"
#include "ns/RunLoop.h"
#include "support/TestHost.h"
#include "ui/Application.h"
#include "ui/Driver.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

namespace kelvo {
namespace KELVO_FILE_NS {

struct Listener : ComposeVCDelegate {
  std::string submitted;
  int cancels = 0;
  // False plays a delegate that does not implement cancel: composeVCCancel then returns false and
  // leaves the count alone, so cancels holds only the answered ones.
  bool answersCancel = true;
  // The text is copied out during the call, so a test can still compare it after the screen has
  // closed.
  void composeVCSubmit(ComposeVC* composeVC) override { submitted = composeVC->text(); }
  bool composeVCCancel(ComposeVC*) override {
    if (answersCancel) ++cancels;
    return answersCancel;
  }
};

class ComposeVCTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application::resetForTesting();
    ui::View::resetAnimationsForTesting();
    applogInit();
    window_ = std::make_unique<ui::Window>();
    window_->makeKeyAndVisible();
    root_ = std::make_shared<ui::ViewController>();
    window_->setRootViewController(root_);
  }
  void TearDown() override {
    // Work still queued runs while the window and its controllers exist; the log and the
    // application state go only after the window.
    ns::RunLoop::main().runUntilIdle();
    window_.reset();
    applogRelease();
    ui::Application::resetForTesting();
    ui::View::resetAnimationsForTesting();
  }
  // Text and limit are set before the screen is presented, so each test also covers values given
  // before the view exists. The tests read the label and the text view right after this returns,
  // without a run loop pass. The returned pointer keeps the screen alive for checks after it
  // closes.
  std::shared_ptr<ComposeVC> show(const std::string& text, std::int32_t limit) {
    auto compose = std::make_shared<ComposeVC>();
    compose->setDelegate(&listener_);
    compose->setSubmitBarButtonTitle("Post");
    compose->setText(text);
    compose->setCharLimit(limit);
    root_->presentModalViewController_animated(std::make_shared<ui::NavigationController>(compose), true);
    return compose;
  }

  test::TestHost host_;
  std::unique_ptr<ui::Window> window_;
  std::shared_ptr<ui::ViewController> root_;
  Listener listener_;
};

TEST_F(ComposeVCTest, TheCounterShowsWhatIsLeftAndTurnsRedOverTheLimit) {
  // Exactly at the limit the counter reads 140 - 140 = 0 and stays grey; red starts with the first
  // character over, at 140 - 141 = -1.
  const std::string full(140, 'a');
  auto compose = show(full, 140);
  ASSERT_NE(compose->countLabel(), nullptr);
  EXPECT_EQ(compose->textView()->text(), full);
  EXPECT_EQ(compose->countLabel()->text(), "0");
  EXPECT_EQ(compose->countLabel()->textColor(), gfx::Color::darkGrayColor());
  ui::Driver driver;
  ASSERT_TRUE(driver.type(compose->textView(), "b"));
  EXPECT_EQ(compose->countLabel()->text(), "-1");
  EXPECT_EQ(compose->countLabel()->textColor(), gfx::Color::redColor());
  // Characters, not bytes.
  compose->setText("\xC3\xA9t\xC3\xA9");
  // The text is three characters in five bytes: 140 - 3 = 137, where a count of bytes would give
  // 135.
  EXPECT_EQ(compose->countLabel()->text(), "137");
  // The limit only informs: submitting still works.
  ASSERT_TRUE(driver.tapText("Post"));
  EXPECT_EQ(listener_.submitted, "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(root_->modalViewController(), nullptr);
}

TEST_F(ComposeVCTest, NoLimitNoCounterEvenWithTheKeyboardUp) {
  auto compose = show("Notes", 0);
  // A limit of 0 means no limit, so there is no label at all rather than one that reads -5.
  EXPECT_EQ(compose->countLabel(), nullptr);
  EXPECT_TRUE(compose->textView()->isFirstResponder());
  // The text view gives the keyboard its room.
  EXPECT_EQ(compose->textView()->frame().size.height, compose->view()->bounds().size.height - 216);
  // The limit may change while the screen is up: 10 creates the label with 10 - 5 = 5 for "Notes",
  // and 0 takes it away again.
  compose->setCharLimit(10);
  ASSERT_NE(compose->countLabel(), nullptr);
  EXPECT_EQ(compose->countLabel()->text(), "5");
  compose->setCharLimit(0);
  EXPECT_EQ(compose->countLabel(), nullptr);
}

TEST_F(ComposeVCTest, CancelTellsADelegateThatAnswersAndAlwaysCloses) {
  auto compose = show("Draft", 0);
  ui::Driver driver;
  ASSERT_TRUE(driver.tapText("Cancel"));
  EXPECT_EQ(listener_.cancels, 1);
  EXPECT_EQ(listener_.submitted, "");
  EXPECT_EQ(root_->modalViewController(), nullptr);

  listener_.answersCancel = false;
  compose = show("Draft", 0);
  ASSERT_TRUE(driver.tapText("Cancel"));
  // The count is still 1 from the first screen, because the listener did not answer this time, yet
  // the screen closes all the same.
  EXPECT_EQ(listener_.cancels, 1);
  EXPECT_EQ(root_->modalViewController(), nullptr);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
