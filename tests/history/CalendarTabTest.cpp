// The calendar tab's month screen in the launched application: icons, the
// day's table and its height, deleting, the add day, the Back button.

#include <gtest/gtest.h>

#include "Environment.h"
#include "app/LaunchedAppSupport.h"
#include "history/CalendarRunArray.h"
#include "history/CalendarVC.h"
#include "history/RoutesRunVC.h"
#include "history/RunCell.h"
#include "storage/SQLStatement.h"
#include "storage/StorageTestSupport.h"
#include "ui/Driver.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"

namespace kelvo {
namespace KELVO_FILE_NS {

class CalendarTabTest : public test::LaunchedAppTest {
 protected:
  // Weeks from Monday in Berlin; the clock stands on Sunday 1 May 2011.
  void SetUp() override {
    LaunchedAppTest::SetUp();
    platform::Environment::current().localeIdentifier = "en_GB";
    platform::Environment::current().timeZoneName = "Europe/Berlin";
  }
  static void insertRun(const std::string& startUTC, std::int32_t routeID = 0) {
    SQLStatement(("INSERT INTO run (routeID, activityID, startTime, startTimeZone, runTime, stoppedTime, distance, "
                  "ascent, descent, calories, competitorID, pathOnly, notes) VALUES (" +
                  std::to_string(routeID) + ", 4, '" + startUTC +
                  ".000', 'Europe/Berlin', 600, 0, 5000, 0, 0, 100, 0, 0, '')")
                     .c_str())
        .step();
  }
  CalendarVC* showCalendar() {
    delegate_->tabBarController()->userSelectTab(2);
    settle();
    return delegate_->calendarVC();
  }
  static ns::DateComponents day(int year, int month, int d) {
    ns::DateComponents c;
    c.year = year;
    c.month = month;
    c.day = d;
    return c;
  }
  static void show(CalendarVC* vc, const ns::DateComponents& c) {
    vc->setCurrentDateComponents(c);
    vc->viewWillAppear(false);
  }
  static std::vector<std::string> icons(CalendarVC* vc) {
    std::vector<std::string> out;
    for (const auto& tile : vc->calendarView()->grid()->tiles())
      for (const auto& sub : tile->subviews()) out.push_back(tile->text() + " " + sub->accessibilityLabel());
    return out;
  }
};

TEST_F(CalendarTabTest, WithoutRidesTheTableFollowsTheWeekRowsAndThereIsNoBack) {
  launch();
  runFor(1);
  CalendarVC* vc = showCalendar();
  ASSERT_TRUE(vc->calendarView());
  EXPECT_TRUE(vc->navigationItem()->hidesBackButton());
  struct Case {
    int year, month;
    float tableY, tableHeight;
  };
  // May 2011 needs six rows from Monday, June five, February 2010 four.
  for (const Case& c : {Case{2011, 5, 321, 45}, Case{2011, 6, 277, 89}, Case{2010, 2, 233, 133}}) {
    show(vc, day(c.year, c.month, 10));
    EXPECT_EQ(vc->tableView()->frame().origin.y, c.tableY) << c.month;
    EXPECT_EQ(vc->tableView()->frame().size.height, c.tableHeight) << c.month;
    ASSERT_TRUE(vc->currentTile());
    EXPECT_EQ(vc->currentTile()->text(), "10");
  }
  // The add form opens modally on midnight of the current day in the device's zone.
  show(vc, day(2012, 3, 3));
  vc->addRun();
  ASSERT_TRUE(vc->addRunDate());
  EXPECT_EQ(vc->addRunDate()->timeIntervalSince1970(), 1330729200.0);  // 2012-03-02T23:00:00Z
  auto* nc = dynamic_cast<ui::NavigationController*>(vc->modalViewController().get());
  ASSERT_TRUE(nc);
  auto* form = dynamic_cast<RoutesRunVC*>(nc->topViewController());
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isAdd());
  EXPECT_EQ(form->startTime().timeIntervalSince1970(), 1330729200.0);
  EXPECT_EQ(form->startTimeZone().name(), "Europe/Berlin");
  vc->dismissModalViewControllerAnimated(false);
  settle();
}

// The screen's zoom operations on a five-row month: in on a day at the grid's
// full height, a pan only to a day not after today (1 May 2011), and out with
// the grid refilled on the month's 1st.
TEST_F(CalendarTabTest, ZoomingInAndOutOfADay) {
  launch();
  runFor(1);
  CalendarVC* vc = showCalendar();
  show(vc, day(2011, 4, 10));
  ui::Driver driver;
  auto* container = vc->calendarView()->superview();
  ASSERT_TRUE(container);
  EXPECT_EQ(container->frame().size.height, 321 - 44);
  vc->zoomOutButtonTapped();  // not zoomed in: nothing happens
  EXPECT_EQ(vc->currentTile()->text(), "10");

  vc->forwardTransitionToShowFrontOfTile(dynamic_cast<KLTile*>(driver.findByText("20")));
  EXPECT_TRUE(vc->calendarView()->isZoomedIn());
  EXPECT_EQ(container->frame().size.height, 321);
  EXPECT_EQ(vc->currentTile()->text(), "20");
  const gfx::Rect zoomed = vc->calendarView()->bounds();

  // 1 May is the first grey day after April's own 1st.
  vc->panFromCurrentTileToTile(dynamic_cast<KLTile*>(driver.findByText("2", 1)));
  EXPECT_EQ(vc->currentTile()->text(), "20");
  EXPECT_EQ(vc->calendarView()->bounds(), zoomed);
  vc->panFromCurrentTileToTile(dynamic_cast<KLTile*>(driver.findByText("1", 1)));
  EXPECT_EQ(vc->currentTile()->date()->description(), "5/1/2011");
  EXPECT_NE(vc->calendarView()->bounds(), zoomed);

  vc->zoomOutButtonTapped();
  EXPECT_FALSE(vc->calendarView()->isZoomedIn());
  EXPECT_EQ(vc->calendarView()->bounds(), (gfx::Rect{{0, 0}, {320, 321}}));
  EXPECT_EQ(container->frame().size.height, 321 - 44);
  EXPECT_EQ(vc->currentTile()->date()->description(), "4/1/2011");
}

TEST_F(CalendarTabTest, ADaysRidesAreOnItsTileAndInTheTableUntilDeleted) {
  launch();
  runFor(1);
  insertRun("2011-05-03 07:00:00");
  insertRun("2011-05-03 17:00:00");
  insertRun("2011-05-01 06:00:00");
  CalendarVC* vc = showCalendar();
  vc->viewWillAppear(false);
  EXPECT_FALSE(vc->navigationItem()->hidesBackButton());
  EXPECT_EQ(icons(vc), (std::vector<std::string>{"1 none.png", "3 none.png"}));
  // Today is current when the screen comes back without a stored day.
  ASSERT_TRUE(vc->currentTile());
  EXPECT_EQ(vc->currentTile()->text(), "1");
  EXPECT_EQ(vc->tableView()->numberOfRowsInSection(0), 1);

  ui::Driver driver;
  ASSERT_TRUE(driver.tap(driver.findByText("3")));
  EXPECT_EQ(vc->currentTile()->date()->description(), "5/3/2011");
  EXPECT_EQ(vc->tableView()->numberOfRowsInSection(0), 2);
  // Each row is the run lists' cell, of the calendar's type, with the day icon of its disposition.
  for (std::int32_t row = 0; row < 2; ++row) {
    auto cell = std::dynamic_pointer_cast<RunCell>(
        vc->tableView_cellForRowAtIndexPath(vc->tableView().get(), ui::IndexPath{0, row}));
    ASSERT_TRUE(cell);
    const RunCellData* data = cell->runCellView()->runCellData().get();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->runID(), vc->currentTile()->items()[static_cast<std::size_t>(row)]->runID);
    EXPECT_EQ(data->runCellType(), 1);
    ASSERT_TRUE(data->image());
    EXPECT_EQ(data->image()->name(), "none");
  }

  // Deleting the only ride of 1 May keeps 1 May current, now without an icon.
  ASSERT_TRUE(driver.tap(driver.findByText("1")));
  ASSERT_TRUE(driver.commitDelete(vc->tableView().get(), {0, 0}));
  ASSERT_TRUE(topAlert());
  EXPECT_EQ(topAlert()->title(), "Are you sure?");
  ASSERT_TRUE(driver.answerAlert(1));
  settle();
  EXPECT_EQ(test::queryInt64("SELECT count(*) FROM run"), 2);
  ASSERT_TRUE(vc->currentTile());
  EXPECT_EQ(vc->currentTile()->date()->description(), "5/1/2011");
  EXPECT_EQ(vc->tableView()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(icons(vc), (std::vector<std::string>{"3 none.png"}));

  // A grey day of the previous month is reported, then its month is shown with its 1st current.
  ASSERT_TRUE(driver.tap(driver.findByText("28")));
  EXPECT_EQ(vc->calendarView()->monthLabelText(), "April 2011");
  EXPECT_EQ(vc->currentTile()->date()->description(), "4/1/2011");
}

// A ride stored without a start time belongs to no day: the grid is filled around it.
TEST_F(CalendarTabTest, ARideWithoutAStartTimeIsOnNoDay) {
  launch();
  runFor(1);
  insertRun("2011-05-03 07:00:00");
  SQLStatement("UPDATE run SET startTime=NULL").step();
  insertRun("2011-05-03 07:00:00");
  CalendarVC* vc = showCalendar();
  vc->viewWillAppear(false);
  EXPECT_EQ(vc->runArray()->array().size(), 2u);
  EXPECT_EQ(icons(vc), (std::vector<std::string>{"3 none.png"}));
}

TEST_F(CalendarTabTest, TheDayIconIsTheBestDisposition) {
  auto run = [](std::int32_t key) {
    auto d = std::make_shared<CalendarRunDetail>();
    d->specialKey = key;
    return d;
  };
  struct Case {
    std::vector<std::int32_t> keys;
    const char* icon;
  };
  const Case cases[] = {{{}, "none.png"},      {{5, 5}, "none.png"},      {{1, 4}, "median.png"},
                        {{4, 2}, "worse.png"}, {{2, 3, 1}, "better.png"}, {{1, 0, 3}, "best.png"},
                        {{2}, "worst.png"}};
  for (const auto& c : cases) {
    std::vector<std::shared_ptr<CalendarRunDetail>> items;
    for (auto k : c.keys) items.push_back(run(k));
    EXPECT_EQ(CalendarVC::iconNameForSpecialKey(CalendarVC::bestSpecialKey(items)), c.icon);
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
