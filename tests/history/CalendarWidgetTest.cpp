// The month widget in a window, driven as a user would: taps, strokes, the month buttons.

#include <gtest/gtest.h>

#include "Environment.h"
#include "foundation/Exception.h"
#include "gfx/RecordingContext.h"
#include "history/KLCalendarView.h"
#include "support/TestHost.h"
#include "ui/Application.h"
#include "ui/Driver.h"
#include "ui/Window.h"

namespace kelvo {
namespace KELVO_FILE_NS {

struct Host : KLCalendarViewDelegate {
  void didChangeMonths() override { ++refills; }
  std::shared_ptr<KLTile> calendarView_createTileForDate(KLCalendarView*, const std::shared_ptr<KLDate>&) override {
    return std::make_shared<KLTile>();
  }
  void calendarView_tappedTile(KLCalendarView*, KLTile* tile) override { taps.push_back(tile->date()->description()); }
  bool implementsSwipes() const override { return swipes; }
  void wasSwipedToTheRight() override { strokes.push_back("right"); }
  void wasSwipedToTheLeft() override { strokes.push_back("left"); }

  bool swipes = true;
  int refills = 0;
  std::vector<std::string> taps, strokes;
};

class CalendarWidgetTest : public ::testing::Test {
 protected:
  // The widget at the top of a window, on May 2011 (the fake clock's month), weeks from Sunday.
  void SetUp() override {
    ui::Application::resetForTesting();
    platform::Environment::current().localeIdentifier = "en_US";
    window_.makeKeyAndVisible();
    view_ = KLCalendarView::initWithFrame_delegate({{0, 0}, {320, 321}}, &host_);
    window_.addSubview(view_);
  }
  void TearDown() override { ui::Application::resetForTesting(); }
  KLTile* tile(const std::string& text, int index = 0) {
    return dynamic_cast<KLTile*>(ui::Driver().findByText(text, index));
  }

  test::TestHost testHost_;
  ui::Window window_;
  Host host_;
  std::shared_ptr<KLCalendarView> view_;
};

TEST_F(CalendarWidgetTest, TapsAreReportedTwiceAndGreyDaysTurnTheMonth) {
  EXPECT_EQ(view_->monthLabelText(), "May 2011");
  EXPECT_EQ(view_->headerHeight(), 321 * 0.13707f);
  EXPECT_EQ(view_->grid()->columnWidth(), 46);
  EXPECT_EQ(host_.refills, 1);
  // 1 May 2011 is a Sunday: the grid opens on it.
  EXPECT_EQ(view_->grid()->tiles().front()->date()->description(), "5/1/2011");
  EXPECT_EQ(view_->grid()->tiles()[8]->frame().origin.y, 0);
  EXPECT_EQ(view_->grid()->tiles()[8]->superview()->frame().origin.y, 44);

  ui::Driver driver;
  ASSERT_TRUE(driver.tap(tile("17")));
  EXPECT_EQ(host_.taps, (std::vector<std::string>{"5/17/2011", "5/17/2011"}));
  EXPECT_TRUE(host_.strokes.empty());

  // The first "2" after the month's own is 2 June, a grey day.
  host_.taps.clear();
  ASSERT_TRUE(driver.tap(tile("2", 1)));
  EXPECT_EQ(host_.taps, (std::vector<std::string>{"6/2/2011"}));
  EXPECT_EQ(view_->monthLabelText(), "June 2011");
  EXPECT_EQ(host_.refills, 2);

  ASSERT_TRUE(driver.tap(driver.findByAccessibilityLabel("PreviousMonth")));
  ASSERT_TRUE(driver.tap(driver.findByAccessibilityLabel("PreviousMonth")));
  EXPECT_EQ(view_->monthLabelText(), "April 2011");
  EXPECT_EQ(view_->grid()->leftNeighborOfTile(view_->grid()->tiles().front().get()), nullptr);
  EXPECT_EQ(view_->grid()->tileOrNilAtIndex(static_cast<std::int64_t>(view_->grid()->tiles().size())), nullptr);
}

TEST_F(CalendarWidgetTest, DecemberTurnsIntoJanuaryOfTheNextYear) {
  ns::DateComponents c;
  c.year = 2011;
  c.month = 12;
  c.day = 31;
  view_->setDate(ns::Calendar::currentCalendar().dateFromComponents(c).value());
  view_->showCurrentMonth();
  EXPECT_EQ(view_->monthLabelText(), "December 2011");
  ASSERT_TRUE(ui::Driver().tap(ui::Driver().findByAccessibilityLabel("FollowingMonth")));
  EXPECT_EQ(view_->monthLabelText(), "January 2012");
  EXPECT_EQ(view_->selectedMonthNumberOfWeeks(), 5);
}

TEST_F(CalendarWidgetTest, AStrokeIsASwipeOnlyWhenWideAndFlat) {
  struct Case {
    std::vector<gfx::Point> points;
    bool swipes;
    std::vector<std::string> strokes;
  };
  // Strokes over the header: a tile takes the end of a stroke that begins on it as its own tap.
  const Case cases[] = {
      {{{100, 2}, {141, 22}}, true, {"right"}}, {{{141, 22}, {120, 12}, {100, 2}}, true, {"left"}},
      {{{100, 2}, {141, 32}}, true, {}},        {{{100, 2}, {140, 2}}, true, {}},
      {{{100, 2}, {200, 2}}, false, {}},
  };
  for (const auto& c : cases) {
    host_.strokes.clear();
    host_.swipes = c.swipes;
    ASSERT_TRUE(ui::Driver().drag(c.points));
    EXPECT_EQ(host_.strokes, c.strokes) << c.points.size() << " points to " << c.points.back().x;
  }
}

// The header's names stand over the days of their own weekday, whatever day the locale starts its
// week on: Monday 1 February 2016 is under Monday's name.
TEST_F(CalendarWidgetTest, EachHeaderNameStandsOverItsWeekday) {
  struct Case {
    const char* locale;
    int firstWeekday;  // 1 Sunday .. 7 Saturday
  };
  const Case cases[] = {{"en_US", 1}, {"he_IL", 1}, {"en_GB", 2}, {"de_DE", 2},
                        {"ar_EG", 7}, {"fa_IR", 7}, {"ar_AE", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    platform::Environment::current().localeIdentifier = c.locale;
    ASSERT_EQ(ns::Calendar::currentCalendar().firstWeekday(), c.firstWeekday);
    const std::vector<std::string> sundayFirst = CalendarWeekdayNames("E");
    ASSERT_EQ(sundayFirst.size(), 7u);
    auto view = KLCalendarView::initWithFrame_delegate({{0, 0}, {320, 321}}, &host_);
    ns::DateComponents day;
    day.year = 2016;
    day.month = 2;
    day.day = 15;
    view->setDate(ns::Calendar::currentCalendar().dateFromComponents(day).value());
    view->showCurrentMonth();
    const auto& tiles = view->grid()->tiles();
    ASSERT_GE(tiles.size(), 7u);
    int monday = -1;  // the column of Monday 1 February
    for (int column = 0; column < 7; ++column) {
      if (tiles[static_cast<std::size_t>(column)]->date()->description() == "2/1/2016") monday = column;
    }
    ASSERT_GE(monday, 0);

    // The names the picture draws, column by column.
    gfx::RecordingContext context;
    view->drawRect(context);
    std::vector<std::string> drawn;
    for (const auto& line : context.lines()) {
      if (line.rfind("text \"", 0) == 0) drawn.push_back(gfx::RecordingContext::drawnText(line));
    }
    ASSERT_EQ(drawn.size(), 7u);
    KLCalendarModel model;
    for (int column = 0; column < 7; ++column) {
      const std::string& name = sundayFirst[static_cast<std::size_t>((1 + column - monday + 7) % 7)];
      EXPECT_EQ(drawn[static_cast<std::size_t>(column)], name) << "column " << column;
      EXPECT_EQ(model.dayNameAbbreviationForDayOfWeek(column), name) << "column " << column;
    }
  }
}

TEST_F(CalendarWidgetTest, TodayAndTheSelectedDayAreColoured) {
  KLTile* today = tile("1");  // the fake clock's day
  KLTile* other = tile("9");
  EXPECT_EQ(today->highlightColor(), kcolors::kSlateBlueColor());
  today->setIsSelectedDay(true);
  EXPECT_EQ(today->highlightColor(), kcolors::kBlueColor());
  EXPECT_FALSE(other->highlightColor().has_value());
  other->setIsSelectedDay(true);
  EXPECT_EQ(other->highlightColor(), kcolors::kBlueColor());
  EXPECT_EQ(other->thinRectangleWidth(), 1);

  view_->setDelegate(nullptr);
  try {
    view_->tileInSelectedMonthTapped(other);
    ADD_FAILURE() << "a tap without a delegate was taken";
  } catch (const Exception& e) {
    EXPECT_EQ(e.reason(), "CalendarView's delegate is required for handling calendar tile taps!");
  }
}

// Zooming on a tile in a clipping container as the calendar tab has it: the
// bounds grow four times and pan so the tile comes to the middle; the month
// buttons do nothing until the widget zooms out to its plain bounds.
TEST_F(CalendarWidgetTest, ZoomingInOnATilePansToItAndHoldsTheMonth) {
  auto container = std::make_shared<ui::View>(gfx::Rect{{0, 0}, {320, 321}});
  container->setClipsToBounds(true);
  container->setAutoresizesSubviews(false);
  view_->removeFromSuperview();
  container->addSubview(view_);
  window_.addSubview(container);
  EXPECT_FALSE(view_->isZoomedIn());

  auto centreOf = [&](KLTile* t) {
    const gfx::Rect b = t->bounds();
    return t->convertPoint_toView({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2}, container.get());
  };
  KLTile* seventeenth = tile("17");
  ASSERT_TRUE(seventeenth);
  const gfx::Point p = centreOf(seventeenth);
  view_->zoomInOnTile(seventeenth);
  EXPECT_TRUE(view_->isZoomedIn());
  EXPECT_EQ(view_->bounds(), (gfx::Rect{{-(160 - p.x) * 4, -(160.5f - p.y) * 4}, {1280, 1284}}));

  view_->showFollowingMonth();
  view_->showPreviousMonth();
  EXPECT_EQ(view_->monthLabelText(), "May 2011");
  EXPECT_EQ(host_.refills, 1);

  // A pan keeps the size and moves by the distance from the middle, once.
  KLTile* eighteenth = tile("18");
  const gfx::Point q = centreOf(eighteenth);
  const gfx::Rect before = view_->bounds();
  view_->panToTile(eighteenth);
  EXPECT_EQ(view_->bounds(),
            (gfx::Rect{{before.origin.x - (160 - q.x), before.origin.y - (160.5f - q.y)}, before.size}));

  view_->zoomOutFromTile(eighteenth);
  EXPECT_FALSE(view_->isZoomedIn());
  EXPECT_EQ(view_->bounds(), (gfx::Rect{{0, 0}, {320, 321}}));
  view_->showFollowingMonth();
  EXPECT_EQ(view_->monthLabelText(), "June 2011");
}

TEST_F(CalendarWidgetTest, AFlipPutsTheNewViewInTheOldOnesPlace) {
  auto shown = std::make_shared<ui::View>(gfx::Rect{{0, 0}, {10, 10}});
  auto revealed = std::make_shared<ui::View>(gfx::Rect{{0, 0}, {10, 10}});
  window_.addSubview(shown);
  view_->flipView_toRevealView_transition(shown.get(), revealed, 0);
  EXPECT_EQ(shown->superview(), nullptr);
  EXPECT_EQ(revealed->superview(), &window_);
  // A view outside any superview has no place to give.
  auto loose = std::make_shared<ui::View>(gfx::Rect{{0, 0}, {10, 10}});
  auto other = std::make_shared<ui::View>(gfx::Rect{{0, 0}, {10, 10}});
  view_->flipView_toRevealView_transition(loose.get(), other, 0);
  EXPECT_EQ(other->superview(), nullptr);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
