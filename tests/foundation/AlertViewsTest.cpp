// The alert variants place their extra view in the gap between text and
// buttons; the sliding action sheet orders, places and reports its buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Applog.h"
#include "foundation/ui/ActionSheetVC.h"
#include "foundation/ui/ActivityIndicatorAlertView.h"
#include "foundation/ui/NoButtonsAlertView.h"
#include "foundation/ui/ProgressAlertView.h"
#include "gfx/Image.h"
#include "ns/RunLoop.h"
#include "support/TestHost.h"
#include "ui/Application.h"
#include "ui/Driver.h"
#include "ui/Inspect.h"
#include "ui/Label.h"
#include "ui/Window.h"

namespace kelvo {
namespace KELVO_FILE_NS {

// Drives the alert views and the action sheet on a simulated application and reads back frames,
// titles, clicks and committed animations. The application, the animation list and the view makers
// are static state shared by all tests, so the fixture resets them around each one. A test shows a
// view, lets the run loop or the pending completions finish what was queued, and only then checks
// the result.
class AlertViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application::resetForTesting();
    ui::View::resetAnimationsForTesting();
    applogInit();
    window_.makeKeyAndVisible();
  }
  void TearDown() override {
    applogRelease();
    // The makers are static, so a replacement set by one test would outlast it and make the alerts
    // of later tests nil.
    ActivityIndicatorAlertView::setIndicatorMakerForTesting(nullptr);
    ProgressAlertView::setProgressViewMakerForTesting(nullptr);
    ui::Application::resetForTesting();
    ui::View::resetAnimationsForTesting();
  }
  // Declared before the window, so it is built first and destroyed last: the window lives wholly
  // within the host's lifetime.
  test::TestHost host_;
  ui::Window window_;
};

TEST_F(AlertViewsTest, EdgeFindersWalkTheTreeByClassDescription) {
  SpecialAlertView alert("Title", "Message", nullptr, std::string("Cancel"), std::string("One"), {"Two"});
  // The cancel title takes index 0, the first other title 1, and the variadic rest follows, so
  // "Two" is at 2.
  ASSERT_EQ(alert.numberOfButtons(), 3);
  EXPECT_EQ(alert.buttonTitleAtIndex(0), "Cancel");
  EXPECT_EQ(alert.buttonTitleAtIndex(2), "Two");
  // The description is the chain of class names from the object's own class up to the root, joined
  // by colons. The edge finders look for their word in it.
  EXPECT_EQ(alert.classDescription(&alert), "SpecialAlertView:UIAlertView:UIView:UIResponder:NSObject");

  // A private class whose name holds the word counts; frames are taken as they are.
  struct MyButtonLabelThing : ui::View {
    KELVO_CLASS(MyButtonLabelThing, ui::View)
   public:
    using ui::View::View;
  };
  auto root = std::make_shared<ui::View>(gfx::RectMake(0, 0, 200, 200));
  auto inner = std::make_shared<ui::View>(gfx::RectMake(0, 100, 200, 100));
  // Converted to root coordinates this bottom would be 135 and would win. The expected 65
  // therefore shows that nested frames are compared without conversion.
  inner->addSubview(std::make_shared<ui::Label>(gfx::RectMake(0, 5, 10, 30)));         // bottom 35 (own coordinates)
  root->addSubview(std::make_shared<ui::Label>(gfx::RectMake(0, 10, 10, 20)));         // bottom 30
  root->addSubview(std::make_shared<MyButtonLabelThing>(gfx::RectMake(0, 60, 5, 5)));  // both: top 60, bottom 65
  root->addSubview(inner);
  // Its bottom of 190 would be the largest of all, so the result of 65 also proves that hidden
  // views are skipped.
  auto hiddenLabel = std::make_shared<ui::Label>(gfx::RectMake(0, 150, 10, 40));
  hiddenLabel->setHidden(true);
  root->addSubview(hiddenLabel);
  float bottom = -1, top = -1;
  EXPECT_TRUE(alert.bottomOfBottomLabel_pLabelBottom(root.get(), &bottom));
  EXPECT_EQ(bottom, 65);
  EXPECT_TRUE(alert.topOfTopButton_pButtonTop(root.get(), &top));
  EXPECT_EQ(top, 60);
  auto plain = std::make_shared<ui::View>(gfx::RectMake(0, 0, 10, 10));
  EXPECT_FALSE(alert.bottomOfBottomLabel_pLabelBottom(plain.get(), &bottom));
  // With no button in the tree the finder returns false, and a null result pointer is accepted.
  EXPECT_FALSE(alert.topOfTopButton_pButtonTop(plain.get(), nullptr));
  EXPECT_FALSE(alert.topOfTopButton_pButtonTop(nullptr, &top));
}

TEST_F(AlertViewsTest, ExtraViewsSitCentredBetweenTextAndButtons) {
  struct Case {
    const char* name;
    bool progress;
    // nullopt means no cancel button at all; together with an empty list of others it gives an
    // alert with a title only.
    std::optional<std::string> cancel;
    std::vector<std::string> others;
  };
  const Case cases[] = {
      {"indicator, title only", false, std::nullopt, {}},
      {"indicator, cancel", false, std::string("Cancel"), {}},
      {"progress, two buttons", true, std::string("Cancel"), {"Retry"}},
      {"progress, title only", true, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<SpecialAlertView> alert;
    ui::View* extra = nullptr;
    if (c.progress) {
      auto a = ProgressAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
          "Uploading", "", nullptr, c.cancel, c.others);
      ASSERT_TRUE(a);
      a->show();
      a->setProgress(0.25f);
      // 0.25 has an exact binary form, so the float can be compared for equality.
      EXPECT_EQ(a->progress(), 0.25f);
      extra = a->progressView();
      // The local pointer ends with this branch. Sharing ownership here keeps the alert, and with
      // it the raw extra pointer, valid for the checks below.
      alert = a;
    } else {
      auto a = ActivityIndicatorAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
          "Upgrading", "", nullptr, c.cancel, c.others);
      ASSERT_TRUE(a);
      a->show();
      EXPECT_TRUE(a->activityIndicatorView()->isAnimating());
      extra = a->activityIndicatorView();
      alert = a;
    }
    // Being a direct subview puts the extra view's frame in the same coordinates as the title
    // label and the buttons, which the comparisons below rely on.
    ASSERT_EQ(extra->superview(), alert.get());
    const gfx::Rect a = alert->frame(), e = extra->frame();
    const float labelBottom = gfx::RectGetMaxY(alert->titleLabel()->frame());
    // Without buttons the gap runs down to the alert's bottom edge.
    const float buttonTop = alert->numberOfButtons() ? alert->buttonAtIndex(0)->frame().origin.y : a.size.height;
    if (c.progress) {
      EXPECT_EQ(a.size.width, 284);
      EXPECT_EQ(e.size.width, 254);
      // The 30 points left over from 284 - 254 are split evenly, 15 on each side.
      EXPECT_EQ(e.origin.x, 15);
    } else {
      EXPECT_EQ(e.size, (gfx::Size{20, 20}));
      EXPECT_EQ(e.origin.x, (a.size.width - 20) / 2);
    }
    // With a label bottom of 50, a button top of 100 and a height of 20, the view starts at 50 +
    // (50 - 20) / 2 = 65, leaving 15 points above and below.
    EXPECT_FLOAT_EQ(e.origin.y, labelBottom + ((buttonTop - labelBottom) - e.size.height) / 2);
    alert->dismissWithClickedButtonIndex_animated(0, false);
  }
}

TEST_F(AlertViewsTest, AlertWhoseExtraViewCannotBeMadeIsNil) {
  // A maker that returns null makes the whole initializer return null, so callers have to check
  // the alert before showing it.
  ProgressAlertView::setProgressViewMakerForTesting([] { return nullptr; });
  EXPECT_EQ(ProgressAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("T", "", nullptr,
                                                                                                  std::nullopt, {}),
            nullptr);
  ActivityIndicatorAlertView::setIndicatorMakerForTesting([] { return nullptr; });
  EXPECT_EQ(ActivityIndicatorAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
                "T", "", nullptr, std::nullopt, {}),
            nullptr);
  EXPECT_NE(applogText(10).find("no progress view"), std::string::npos);
}

TEST_F(AlertViewsTest, NoButtonsAlertShrinksOnTheNextPass) {
  auto alert = std::make_shared<NoButtonsAlertView>("Sorry", "This database is newer than the application.");
  alert->show();
  EXPECT_EQ(alert->numberOfButtons(), 0);
  // Taken before the run loop turns, because the shrink is queued by then but not yet applied.
  const gfx::Rect before = alert->frame();
  ns::RunLoop::main().runUntilIdle();
  const gfx::Rect after = alert->frame();
  EXPECT_EQ(after.origin.x, before.origin.x);
  EXPECT_EQ(after.size.width, before.size.width);
  // The top moves down 20 and the height loses 40, so the bottom rises 20 and the alert keeps its
  // centre.
  EXPECT_EQ(after.origin.y, before.origin.y + 20);
  EXPECT_EQ(after.size.height, before.size.height - 40);
  EXPECT_TRUE(alert->isVisible());  // only its owner closes it
  alert->dismissWithClickedButtonIndex_animated(0, false);

  // Set to a known height first, as the owner may do.
  auto second = std::make_shared<NoButtonsAlertView>("Wait", "");
  second->show();
  // The shrink works from the frame it finds when the pass runs, not from the one at show(): 140 +
  // 20 = 160 and 200 - 40 = 160.
  second->setFrame(gfx::RectMake(18, 140, 284, 200));
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(second->frame(), gfx::RectMake(18, 160, 284, 160));
  second->dismissWithClickedButtonIndex_animated(0, false);
}

struct SheetLog : ActionSheetVCDelegate {
  std::vector<std::int32_t> clicks;
  void actionSheetVC_clickedButtonAtIndex(ActionSheetVC*, std::int32_t i) override { clicks.push_back(i); }
};

TEST_F(AlertViewsTest, ActionSheetButtonsStackFromTheTopAndReportTopDown) {
  struct Case {
    const char* name;
    std::optional<std::string> cancel, destructive;
    std::vector<std::string> others;
    std::vector<std::string> topToBottom;
  };
  const Case cases[] = {
      {"done prompt", std::string("Cancel"), std::string("Discard"), {"Done"}, {"Done", "Discard", "Cancel"}},
      {"cancel and other", std::string("Cancel"), std::nullopt, {"Done"}, {"Done", "Cancel"}},
      {"two others", std::string("Cancel"), std::nullopt, {"First", "Second"}, {"Second", "First", "Cancel"}},
      {"destructive alone", std::nullopt, std::string("Discard"), {}, {"Discard"}},
      {"destructive and other", std::nullopt, std::string("Discard"), {"Done"}, {"Discard", "Done"}},
  };
  // Heights come from the images themselves, so the expected frames follow the artwork.
  const float gh = gfx::Image::imageNamed("actionSheetGradient")->size().height;
  const float bh = gfx::Image::imageNamed("actionSheetButtonBlack.png")->size().height;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto log = std::make_shared<SheetLog>();
    auto host = std::make_shared<ui::View>(gfx::RectMake(0, 0, 320, 460));
    window_.addSubview(host);
    auto sheet = std::make_shared<ActionSheetVC>("Title", log, c.cancel, c.destructive, c.others);
    sheet->showInView(host.get());
    const auto n = static_cast<std::int32_t>(c.topToBottom.size());
    ASSERT_EQ(static_cast<std::int32_t>(sheet->buttons().size()), n);
    // buttonY counts upwards from the sheet's bottom edge. The last button in the array is the
    // highest, so its value plus the gradient, less 4 points of overlap, is the sheet's height.
    const float m = sheet->buttonY(n - 1) + gh - 4;
    EXPECT_EQ(sheet->actionSheetView()->frame(), gfx::RectMake(0, 460 - m, 320, m));
    EXPECT_EQ(sheet->view()->frame(), host->bounds());
    // Sorted by height on the sheet, the titles read top to bottom; each step is 54 points.
    for (std::int32_t i = 0; i < n; ++i) {
      // The array runs bottom to top: with three buttons, i = 0, 1, 2 reads entries 2, 1, 0.
      const auto& b = sheet->buttons()[static_cast<std::size_t>(n - 1 - i)];
      EXPECT_EQ(b->currentTitle(), c.topToBottom[static_cast<std::size_t>(i)]);
      EXPECT_EQ(b->frame(), gfx::RectMake(21, m - sheet->buttonY(n - 1 - i), 278, bh));
    }
    ui::Driver driver;
    ASSERT_TRUE(driver.tapText(c.topToBottom[0]));
    // The reported index counts from the top, so the highest button gives 0 although it is the
    // last entry in buttons().
    EXPECT_EQ(log->clicks, (std::vector<std::int32_t>{0}));
    // The frame takes its final value as soon as the animation is committed; the view leaves its
    // superview only when the completion runs.
    EXPECT_EQ(sheet->actionSheetView()->frame().origin.y, 460);  // slid away
    ui::View::runPendingAnimationCompletions();
    EXPECT_EQ(sheet->view()->superview(), nullptr);
    host->removeFromSuperview();
  }
}

TEST_F(AlertViewsTest, ActionSheetTapIndexesAndDoneWithoutDelegateCall) {
  auto log = std::make_shared<SheetLog>();
  auto host = std::make_shared<ui::View>(gfx::RectMake(0, 0, 320, 460));
  window_.addSubview(host);
  for (const char* title : {"Done", "Discard", "Cancel"}) {
    auto sheet = std::make_shared<ActionSheetVC>("", log, std::string("Cancel"), std::string("Discard"),
                                                 std::vector<std::string>{"Done"});
    sheet->showInView(host.get());
    ui::Driver driver;
    ASSERT_TRUE(driver.tapText(title));
    // Finishes the removal before the next round, which shows a sheet with the same titles for the
    // driver to find.
    ui::View::runPendingAnimationCompletions();
  }
  // One log serves all three sheets, so the clicks add up in the order of the taps.
  EXPECT_EQ(log->clicks, (std::vector<std::int32_t>{0, 1, 2}));

  auto sheet =
      std::make_shared<ActionSheetVC>("", log, std::string("Cancel"), std::nullopt, std::vector<std::string>{"Done"});
  sheet->showInView(host.get());
  EXPECT_EQ(ui::View::committedAnimations().back(), "presentWithSuperview");
  sheet->done();
  EXPECT_EQ(ui::View::committedAnimations().back(), "removeFromSuperviewWithAnimation");
  // Here the passing of run loop time completes the animation, without the testing shortcut used
  // above.
  ns::RunLoop::main().runFor(1);
  EXPECT_EQ(sheet->view()->superview(), nullptr);
  EXPECT_EQ(log->clicks.size(), 3u);
}

TEST_F(AlertViewsTest, ActionSheetCoversAViewThatIsNotAtItsSuperviewsOriginAndKeepsItsDelegate) {
  // A screen's view under a 44-point navigation bar.
  auto host = std::make_shared<ui::View>(gfx::RectMake(0, 44, 320, 367));
  window_.addSubview(host);
  auto log = std::make_shared<SheetLog>();
  std::weak_ptr<SheetLog> watch = log;
  // After the move the caller's pointer is empty and the weak one owns nothing, so only the
  // sheet's side can keep the log alive.
  auto sheet = std::make_shared<ActionSheetVC>("", std::move(log), std::string("Cancel"), std::nullopt,
                                               std::vector<std::string>{"Done"});
  sheet->showInView(host.get());
  // The origin is 0, not 44, because the sheet's view is placed in the host's bounds. Using the
  // host's frame would shift it down and push its bottom to 411.
  EXPECT_EQ(sheet->view()->frame(), gfx::RectMake(0, 0, 320, 367));
  const gfx::Rect sheetFrame = sheet->actionSheetView()->frame();
  EXPECT_EQ(sheetFrame.origin.y + sheetFrame.size.height, 367);  // its bottom on the view's bottom

  // The sheet retains its delegate: the caller's reference is gone, the tap is still reported.
  ASSERT_FALSE(watch.expired());
  ui::Driver driver;
  ASSERT_TRUE(driver.tapText("Done"));
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(watch.lock()->clicks, (std::vector<std::int32_t>{0}));
  ui::View::runPendingAnimationCompletions();
  EXPECT_EQ(sheet->view()->superview(), nullptr);
  sheet->setDelegate(nullptr);
  // Clearing the delegate drops the last reference, which shows that neither the views nor the
  // finished animation held another.
  EXPECT_TRUE(watch.expired());
}

TEST_F(AlertViewsTest, ActionSheetTopViewTallerThanTheRoomScrolls) {
  auto host = std::make_shared<ui::View>(gfx::RectMake(0, 0, 320, 480));
  window_.addSubview(host);
  const float gh = gfx::Image::imageNamed("actionSheetGradient")->size().height;
  struct Case {
    float height;
    float visible;
    float sheet;
  };
  auto sheetFor = [&](float h) {
    auto sheet = std::make_shared<ActionSheetVC>("", nullptr, std::string("Cancel"), std::string("Discard"),
                                                 std::vector<std::string>{"Done"});
    // The top view is set before showing, since the sheet's height and the scroll view depend on
    // it.
    sheet->setTopView(std::make_shared<ui::View>(gfx::RectMake(0, 0, 300, h)));
    sheet->showInView(host.get());
    return sheet;
  };
  // The sheet's height without a top view: the lowest of three buttons starts 66 points above the
  // bottom, two steps of 54 lead to the highest, and the gradient less its overlap comes on top.
  const float base = 54 * 2 + 66 + gh - 4;
  for (float h : {100.0f, 600.0f}) {
    SCOPED_TRACE(h);
    auto sheet = sheetFor(h);
    // The top view adds its height and 8 points of spacing, but the sheet stops at 460, leaving 20
    // of the host's 480 points free.
    const float m = std::min(base + h + 8, 460.0f);
    EXPECT_EQ(sheet->actionSheetView()->frame().size.height, m);
    auto* scroll = dynamic_cast<ui::ScrollView*>(sheet->actionSheetView()->subviews()[1].get());
    ASSERT_TRUE(scroll);
    // Only the scroll view gives way: its height loses exactly what the sheet would exceed 460 by.
    // For 600 that is gh + 318, so 282 - gh points stay visible.
    EXPECT_EQ(scroll->frame(), gfx::RectMake(10, gh - 4, 300, h - std::max(0.0f, base + h + 8 - 460)));
    // The content keeps its full height, so the part cut from view can be reached by scrolling.
    EXPECT_EQ(scroll->contentSize(), (gfx::Size{300, h}));
    EXPECT_FALSE(scroll->showsVerticalScrollIndicator());
    sheet->done();
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
