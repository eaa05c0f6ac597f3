// The calendar's run list over every span, on runs written in SQL.

#include <gtest/gtest.h>

#include "Environment.h"
#include "history/CalendarRunArray.h"
#include "storage/LiveRun.h"
#include "storage/RecordsTestSupport.h"

namespace kelvo {
namespace KELVO_FILE_NS {

class CalendarRunArrayTest : public test::RecordsTest {
 protected:
  // The locale and zone are set before the base class sets up, so whatever it initialises already
  // sees them. Monday as first weekday and the "4 March 2012" titles depend on this locale.
  void SetUp() override {
    platform::Environment::current().localeIdentifier = "en_GB";
    platform::Environment::current().timeZoneName = "Europe/Berlin";
    RecordsTest::SetUp();
  }
  void TearDown() override {
    // LiveRun holds a pointer to the member `live`, so it is cleared before the fixture goes away.
    LiveRun::setTestDouble(nullptr);
    RecordsTest::TearDown();
  }

  // The values are spliced into the statement as they stand, so they must follow the column order
  // and bring their own quotes. Start times are in UTC; the zone beside them gives the local day.
  // The highest runID is taken as the new row's, which holds while ids grow with each insert.
  static std::int32_t insertRun(const std::string& values) {
    SQLStatement(("INSERT INTO run (routeID, activityID, startTime, startTimeZone, runTime, stoppedTime, distance, "
                  "ascent, descent, calories, competitorID, pathOnly) VALUES (" +
                  values + ")")
                     .c_str())
        .step();
    return static_cast<std::int32_t>(test::queryInt64("SELECT max(runID) FROM run"));
  }

  // Cycle (4) and Walk (2) count in summaries; Swim (5) is left out of them.
  void makeFixture() {
    SQLStatement("UPDATE activity SET inSummaries=0 WHERE activityID=5").step();
    // The flag was changed in SQL, behind the back of Activity, so the class is released and set
    // up again to pick it up.
    Activity::classRelease();
    Activity::classInit();
    // Sunday 4 March 23:30 in New York: Monday 5 March in the device's zone.
    sundayNight_ =
        insertRun("0, 4, '2012-03-05 04:30:00.000', 'America/New_York', 3600, 60, 30000, 100, 90, 500, 0, 0");
    walk_ = insertRun("0, 2, '2012-03-06 08:00:00.000', 'Europe/Berlin', 2000, 0, 5000, 10, 10, 200, 0, 0");
    insertRun("0, 4, '2012-03-06 09:00:00.000', 'Europe/Berlin', 999, 0, 9999, 0, 0, 9, 1, 0");  // a competitor's
    insertRun("0, 4, '2012-03-06 10:00:00.000', 'Europe/Berlin', 999, 0, 9999, 0, 0, 9, 0, 1");  // a path
    swim_ = insertRun("0, 5, '2012-03-07 08:00:00.000', 'Europe/Berlin', 1000, 0, 1500, 0, 0, 100, 0, 0");
    // Sunday 11 March, no zone stored, calories below 1.
    sunday_ = insertRun("0, 4, '2012-03-11 10:00:00.000', NULL, 1800, 30, 15000, 50, 40, 0.6, 0, 0");
    // Saturday 31 March 23:30 in New York: Sunday 1 April in the device's zone.
    lastOfMarch_ = insertRun("0, 4, '2012-04-01 03:30:00.000', 'America/New_York', 600, 0, 4000, 0, 0, 50, 0, 0");
    live_ = insertRun("0, 4, '2012-04-02 08:00:00.000', 'Europe/Berlin', 60, 0, 100, 0, 0, 5, 0, 0");
    // The row exists in the table like the others; it is the matching id together with a run state
    // of 1 that keeps it out of the lists.
    live.currentRunID = live_;
    live.runState = 1;
    LiveRun::setTestDouble(&live);
  }

  // "section.row title activity runs distance calories" per entry.
  static std::vector<std::string> rows(const CalendarRunArray& list) {
    // Distance and calories are cut to whole numbers, not rounded, so the 0.6 calories of 11 March
    // show as 0. An entry without an activity shows "-".
    std::vector<std::string> out;
    for (const auto& e : list.array()) {
      out.push_back(std::to_string(e->indexPath.section) + "." + std::to_string(e->indexPath.row) + " " + e->dateTitle +
                    " " + (e->activity ? e->activity->name() : "-") + " " + std::to_string(e->runCount) + " " +
                    std::to_string(static_cast<int>(e->distance)) + " " +
                    std::to_string(static_cast<int>(e->calories)));
    }
    return out;
  }

  LiveRun::TestDouble live;
  std::int32_t sundayNight_ = 0, walk_ = 0, swim_ = 0, sunday_ = 0, lastOfMarch_ = 0, live_ = 0;
};

TEST_F(CalendarRunArrayTest, EverySpanOverOneFixture) {
  makeFixture();
  struct Case {
    std::int32_t span;
    std::vector<std::string> rows;
    std::int32_t sections;
  };
  // Days go by each run's own zone, but weeks and longer spans by the device's: the run late on 31
  // March in New York is listed under 31 March for span 1 and under April for span 3. Within a
  // period the runs of one activity are summed, so March's cycling is 30000 + 15000 = 45000 and
  // the year's is 49000. Span 5 has an empty title, hence the two spaces.
  const Case cases[] = {
      {1,
       {"0.0 4 March 2012 Cycle 1 30000 500", "1.0 6 March 2012 Walk 1 5000 200", "2.0 11 March 2012 Cycle 1 15000 0",
        "3.0 31 March 2012 Cycle 1 4000 50"},
       4},
      // Weeks begin on Monday: both Sundays belong to the week of 5 March, the last of March to the 26th.
      {2,
       {"0.0 5 March 2012 Cycle 2 45000 500", "0.1 5 March 2012 Walk 1 5000 200", "1.0 26 March 2012 Cycle 1 4000 50"},
       2},
      {3, {"0.0 March 2012 Cycle 2 45000 500", "0.1 March 2012 Walk 1 5000 200", "1.0 April 2012 Cycle 1 4000 50"}, 2},
      {4, {"0.0 2012 Cycle 3 49000 550", "0.1 2012 Walk 1 5000 200"}, 1},
      {5, {"0.0  Cycle 3 49000 550", "0.1  Walk 1 5000 200"}, 1},
  };
  for (const auto& c : cases) {
    CalendarRunArray list(c.span);
    SCOPED_TRACE("span " + std::to_string(c.span));
    EXPECT_EQ(rows(list), c.rows);
    EXPECT_EQ(list.numberOfSections(), c.sections);
    EXPECT_EQ(list.numberOfRowsInSection(0), c.span >= 2 ? 2 : 1);
    // Sections count from 0, so this index is one past the last and must give no rows instead of
    // failing.
    EXPECT_EQ(list.numberOfRowsInSection(c.sections), 0);
  }

  // The grid: each run on its own local day, the swim too; no competitor's run, path or live run.
  CalendarRunArray single(0);
  std::vector<std::int32_t> ids;
  std::vector<int> localDays;
  for (const auto& e : single.array()) {
    ids.push_back(e->runID);
    localDays.push_back(e->dateComponents.day);
    EXPECT_EQ(e->routeName, "New Route");
    // These runs have routeID 0, so there is no route to compare on; the last test expects the
    // same 5 for a route without the comparison.
    EXPECT_EQ(e->specialKey, 5);
  }
  EXPECT_EQ(ids, (std::vector<std::int32_t>{sundayNight_, walk_, swim_, sunday_, lastOfMarch_}));
  EXPECT_EQ(localDays, (std::vector<int>{4, 6, 7, 11, 31}));
  EXPECT_EQ(single.array()[0]->dateComponents.hour, 23);
  EXPECT_EQ(single.array()[0]->dateComponents.minute, 30);
  EXPECT_EQ(single.array()[0]->runDateTZ->name(), "America/New_York");
  // The run stored without a zone keeps an empty one; the device's zone is not filled in for it.
  EXPECT_FALSE(single.array()[3]->runDateTZ.has_value());

  // Once the live run is done it is listed.
  live.runState = 3;
  EXPECT_EQ(CalendarRunArray(0).array().size(), 6u);
  EXPECT_EQ(CalendarRunArray(5).array()[0]->runCount, 4);
}

TEST_F(CalendarRunArrayTest, FindsThePeriodOfADateAndSundayStartsTheWeekInTheUS) {
  makeFixture();
  CalendarRunArray weeks(2);
  ns::DateComponents day;
  day.year = 2012;
  day.month = 3;
  // No run falls in the week of 19 March, so the search gives the last period that begins on or
  // before the date, here the week of 5 March. A date before the first period, such as 26 February
  // below, finds nothing.
  day.day = 20;
  auto found = weeks.runWithDateComponents(day);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->indexPath.section, 0);
  day.day = 26;
  EXPECT_EQ(weeks.runWithDateComponents(day)->indexPath.section, 1);
  day.month = 2;
  EXPECT_EQ(weeks.runWithDateComponents(day), nullptr);
  EXPECT_EQ(weeks.runWithIndexPath({0, 1})->runID, walk_);
  EXPECT_EQ(weeks.runWithIndexPath({0, 2}), nullptr);

  platform::Environment::current().localeIdentifier = "en_US";
  CalendarRunArray usWeeks(2);
  std::vector<std::string> titles;
  for (const auto& e : usWeeks.array()) titles.push_back(e->dateTitle);
  // With weeks from Sunday, the ride of 11 March gets a week of its own. The last ride is on 1
  // April in the device's zone, which is a Sunday and so begins a new week. The first title
  // appears twice because that week has a Cycle and a Walk row.
  EXPECT_EQ(titles, (std::vector<std::string>{"March 4, 2012", "March 4, 2012", "March 11, 2012", "April 1, 2012"}));
}

TEST_F(CalendarRunArrayTest, AnEmptyTableHasNoSections) {
  // Section 0 is asked for although there is none, and must answer 0 for the grid as well as for
  // each summary span.
  for (std::int32_t span = 0; span <= 5; ++span) {
    CalendarRunArray list(span);
    EXPECT_EQ(list.numberOfSections(), 0);
    EXPECT_EQ(list.numberOfRowsInSection(0), 0);
  }
}

TEST_F(CalendarRunArrayTest, RunsOnARouteWithTheComparisonTakeTheirDisposition) {
  std::int32_t route = addRoute("Hill");
  std::int32_t fast = addRun(route, 1000, 5000, 1, false, 70, 0);
  std::int32_t slow = addRun(route, 2000, 5000, 1, false, 70, 60);
  // The second argument makes this the route without the comparison, so its run keeps 5 while the
  // two on "Hill" are told apart as 0 and 2.
  std::int32_t plain = addRoute("Flat", false);
  std::int32_t other = addRun(plain, 1500, 5000, 1, false, 70, 120);
  CalendarRunArray single(0);
  std::map<std::int32_t, std::int32_t> keys;
  for (const auto& e : single.array()) keys[e->runID] = e->specialKey;
  EXPECT_EQ(keys[fast], 0);
  EXPECT_EQ(keys[slow], 2);
  EXPECT_EQ(keys[other], 5);
  EXPECT_EQ(single.array()[0]->routeName, "Hill");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
