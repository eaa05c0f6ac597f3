// The calendar's day type, its date cursor and the month model of the grid.

#include <gtest/gtest.h>

#include "Environment.h"
#include "foundation/Exception.h"
#include "history/KLCalendarModel.h"
#include "history/KLDate.h"
#include "ns/Clock.h"
#include "support/TestHost.h"

namespace kelvo {
namespace KELVO_FILE_NS {

// A host whose device zone and locale the test chooses; the cursor starts at noon of the given day.
class CalendarDatesTest : public ::testing::Test {
 protected:
  // Sets the locale and zone of the current environment, and has to run before the cursor or model
  // that depends on them is built. A call that names no zone puts Berlin back, so an earlier
  // choice of UTC does not carry over.
  void use(const std::string& locale, const std::string& zone = "Europe/Berlin") {
    platform::Environment::current().localeIdentifier = locale;
    platform::Environment::current().timeZoneName = zone;
  }
  // Noon stays on the same calendar day even if the clock is shifted by an hour or two, so the
  // cases can speak of days alone. The date is worked out in the current calendar, so call use()
  // first.
  static ns::Date localNoon(int year, int month, int day) {
    ns::DateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = 12;
    return ns::Calendar::currentCalendar().dateFromComponents(c).value();
  }
  // Reduces a list to its day numbers, so that a failed comparison prints plain integers instead
  // of pointers.
  static std::vector<int> days(const std::vector<std::shared_ptr<KLDate>>& dates) {
    std::vector<int> out;
    for (const auto& d : dates) out.push_back(d->dayOfMonth());
    return out;
  }

  test::TestHost host_;
};

TEST_F(CalendarDatesTest, ComparesAndTellsTheDayBefore) {
  KLDate newYearsEve(2011, 12, 31), newYear(2012, 1, 1);
  EXPECT_EQ(newYearsEve.compare(newYear), -1);
  EXPECT_EQ(newYear.compare(newYearsEve), 1);
  EXPECT_TRUE(newYearsEve.isEarlierThan(newYear));
  EXPECT_TRUE(KLDate(2012, 3, 5).isEqual(KLDate(2012, 3, 5)));
  EXPECT_EQ(KLDate(2012, 3, 5).hash(), 3u);
  EXPECT_EQ(KLDate(2012, 3, 5).description(), "3/5/2012");
  // The hour is set to 23 to show that only year, month and day take part: 5 March equals that
  // evening, and 4 March is still earlier.
  ns::DateComponents evening;
  evening.year = 2012;
  evening.month = 3;
  evening.day = 5;
  evening.hour = 23;
  EXPECT_EQ(KLDate(2012, 3, 5).compareToNSDateComponents(evening), 0);
  EXPECT_EQ(KLDate(2012, 3, 4).compareToNSDateComponents(evening), -1);

  struct Case {
    KLDate a, b;
    bool before;
  };
  // The February rows cover the leap year rules: 2012 and 2000 have a 29th, so the 28th is not the
  // day before 1 March, while 1900, divisible by 100 but not by 400, has none. Other rows check
  // that the year counts as well (31 December 2010 is not the day before 1 January 2012), that the
  // order matters, and that a day does not precede itself.
  const Case cases[] = {
      {{2012, 2, 29}, {2012, 3, 1}, true},   {{2011, 2, 28}, {2011, 3, 1}, true},
      {{2012, 2, 28}, {2012, 3, 1}, false},  {{2000, 2, 28}, {2000, 3, 1}, false},
      {{1900, 2, 28}, {1900, 3, 1}, true},   {{2011, 12, 31}, {2012, 1, 1}, true},
      {{2011, 12, 30}, {2012, 1, 1}, false}, {{2010, 12, 31}, {2012, 1, 1}, false},
      {{2012, 4, 30}, {2012, 5, 1}, true},   {{2012, 4, 30}, {2012, 5, 2}, false},
      {{2012, 3, 31}, {2012, 4, 1}, true},   {{2012, 1, 31}, {2012, 3, 1}, false},
      {{2012, 3, 5}, {2012, 3, 6}, true},    {{2012, 3, 6}, {2012, 3, 5}, false},
      {{2012, 3, 5}, {2012, 3, 5}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.a.isTheDayBefore(c.b), c.before) << c.a.description() << " before " << c.b.description();
}

TEST_F(CalendarDatesTest, RefusesAnImpossibleMonthOrDayButNotThirtyFirstFebruary) {
  struct Case {
    int month, day;
    const char* reason;
  };
  // One value just below and one just above each range. The reason has to be the text of the
  // failed condition, so rewording a check in KLDate breaks this test.
  for (const Case& c : {Case{0, 1, "1 <= month && month <= 12"}, Case{13, 1, "1 <= month && month <= 12"},
                        Case{1, 0, "1 <= day && day <= 31"}, Case{1, 32, "1 <= day && day <= 31"}}) {
    try {
      KLDate(2012, c.month, c.day);
      ADD_FAILURE() << c.month << "/" << c.day << " accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.reason(), c.reason);
    }
  }
  // The day is checked against 31 whatever the month, so 31 February is accepted and kept as
  // given, not moved into March.
  EXPECT_EQ(KLDate(2012, 2, 31).dayOfMonth(), 31);
  // The encoded form has to keep the sign of the year, hence a date with a negative one.
  auto copy = KLDate::initWithCoder(KLDate(-44, 3, 15).encode());
  EXPECT_TRUE(copy->isEqual(KLDate(-44, 3, 15)));
}

TEST_F(CalendarDatesTest, TodayIsSharedUntilTheDayChanges) {
  use("en_US", "UTC");
  // The base number is midnight UTC of 5 March, which is why the test picks UTC: the day then
  // changes at a known instant.
  ns::Clock::setFake(ns::Date::dateWithTimeIntervalSince1970(1330905600.0 + 3600));  // 2012-03-05 01:00Z
  auto first = KLDate::today();
  EXPECT_TRUE(first->isEqual(KLDate(2012, 3, 5)));
  ns::Clock::advanceBy(20 * 3600.0);
  // It is now 21:00 on the same day, so the very same object is expected, not just an equal one.
  // Four hours later it is 01:00 on the 6th and a new date must be given.
  EXPECT_EQ(KLDate::today(), first);
  EXPECT_TRUE(KLDate(2012, 3, 5).isToday());
  ns::Clock::advanceBy(4 * 3600.0);
  EXPECT_TRUE(KLDate::today()->isEqual(KLDate(2012, 3, 6)));
}

TEST_F(CalendarDatesTest, TheCursorCountsWeekRowsAndStepsMonths) {
  struct Case {
    const char* locale;
    int year, month, weeks;
  };
  // February 2015 and 2010 begin on the first weekday of their locales; August 2015 and 2010 on the last.
  const Case cases[] = {{"en_US", 2015, 2, 4}, {"en_US", 2015, 8, 6}, {"en_GB", 2010, 2, 4},
                        {"en_GB", 2010, 8, 6}, {"en_GB", 2015, 2, 5}, {"en_US", 2012, 3, 5}};
  // The rows needed are the blank columns before the 1st plus the days of the month, divided by
  // seven and rounded up. August 2015 in en_US starts on Saturday: 6 + 31 = 37 tiles, so 6 rows.
  // February 2015 in en_GB starts on Sunday: 6 + 28 = 34, so 5.
  for (const auto& c : cases) {
    use(c.locale);
    THCalendarInfo info;
    info.setDate(localNoon(c.year, c.month, 17));
    // Counting the weeks must leave the cursor where it was, to the second, so the time is
    // compared before and after.
    double before = info.absoluteTime();
    EXPECT_EQ(info.weeksInMonth(), c.weeks) << c.locale << " " << c.year << "-" << c.month;
    EXPECT_EQ(info.absoluteTime(), before);
  }

  use("en_GB");
  THCalendarInfo info;
  // February has no 31st, so the step ends on the last day there is: 29 in 2012, 28 in 2011.
  info.setDate(localNoon(2012, 1, 31));
  info.moveToNextMonth();
  EXPECT_EQ(info.month(), 2);
  EXPECT_EQ(info.dayOfMonth(), 29);
  info.setDate(localNoon(2011, 1, 31));
  info.moveToNextMonth();
  EXPECT_EQ(info.dayOfMonth(), 28);
  EXPECT_EQ(info.monthName(), "February");
  EXPECT_EQ(info.dayOfWeek(), 1);  // Monday 28 February 2011, Monday first
  EXPECT_EQ(info.dayName(), "Sunday");
  // An empty date leaves the cursor on the 28th instead of clearing it or jumping to today.
  info.setDate(std::nullopt);
  EXPECT_EQ(info.dayOfMonth(), 28);
  // This also resets the time to midnight, unlike the month step. The day step after it crosses
  // back from 1 February to 31 January, and the year step then keeps to the calendar's next year,
  // 2012.
  info.moveToFirstDayOfMonth();
  EXPECT_EQ(info.dayOfMonth(), 1);
  EXPECT_EQ(info.hour(), 0);
  info.moveToPreviousDay();
  EXPECT_EQ(info.month(), 1);
  EXPECT_EQ(info.dayOfMonth(), 31);
  info.moveToNextYear();
  EXPECT_EQ(info.year(), 2012);
  EXPECT_EQ(THCalendarInfo::defaultRoundingRule(), 2);
  EXPECT_EQ(THCalendarInfo::defaultHourFormat(), 4);
}

TEST_F(CalendarDatesTest, TheMonthModelListsTheGridsDays) {
  // The previous days fill the first row up to the 1st. The number of following days is 14 less
  // what the earlier tiles leave over when divided by seven: en_GB February 2015 has 6 + 28 = 34
  // tiles, 6 left over, so 8 follow; en_US December 2011 has 4 + 31 = 35, none left over, so 14.
  struct Case {
    const char* locale;
    int year, month;
    std::vector<int> previous;
    int following;
    const char* firstColumn;
  };
  const Case cases[] = {
      // 1 February 2015 is a Sunday: nothing of January; 1 March is a Sunday too, so 14 of March.
      {"en_US", 2015, 2, {}, 14, "Sun"},
      {"en_GB", 2015, 2, {26, 27, 28, 29, 30, 31}, 8, "Mon"},
      // 1 June 2015 is a Monday.
      {"en_GB", 2015, 6, {}, 12, "Mon"},
      {"en_US", 2015, 6, {31}, 11, "Sun"},
      {"en_US", 2011, 12, {27, 28, 29, 30}, 14, "Sun"},
  };
  for (const auto& c : cases) {
    use(c.locale);
    KLCalendarModel model;
    model.setDate(localNoon(c.year, c.month, 10));
    SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.year) + "-" + std::to_string(c.month));
    EXPECT_EQ(days(model.daysInFinalWeekOfPreviousMonth()), c.previous);
    auto month = model.daysInSelectedMonth();
    EXPECT_EQ(month.front()->dayOfMonth(), 1);
    // Holds for a month whose days run from 1 without a gap; October 1582 breaks it and has its
    // own test.
    EXPECT_EQ(month.size(), static_cast<std::size_t>(month.back()->dayOfMonth()));
    auto following = model.daysInFirstTwoWeeksOfFollowingMonth();
    EXPECT_EQ(following.size(), static_cast<std::size_t>(c.following));
    // The remainder turns December into 1, so the month after it is January.
    EXPECT_EQ(following.front()->monthOfYear(), c.month % 12 + 1);
    EXPECT_EQ(model.dayNameAbbreviationForDayOfWeek(0), c.firstColumn);
    // The grid is whole weeks: its tiles fill the month's rows and two more weeks.
    std::size_t tiles = c.previous.size() + month.size() + following.size();
    EXPECT_EQ(tiles % 7, 0u);
    EXPECT_EQ(model.selectedMonth(), c.month);
  }

  use("en_GB");
  KLCalendarModel model;
  // Starting on 31 December makes the increment cross the year, and the two decrements cross back
  // to November.
  model.setDate(localNoon(2011, 12, 31));
  model.incrementMonth();
  EXPECT_EQ(model.selectedYear(), 2012);
  EXPECT_EQ(model.selectedMonthName(), "January");
  EXPECT_EQ(model.dayNameAbbreviationForDayOfWeek(6), "Sun");
  model.decrementMonth();
  model.decrementMonth();
  EXPECT_EQ(model.selectedMonth(), 11);
}

// October 1582, when the calendar changed from Julian to Gregorian rules, has no days 5 to 14: the
// grid shows the days there were, in their weekdays, and the months around it fill whole weeks.
TEST_F(CalendarDatesTest, TheMonthOfTheGregorianChangeShowsTheDaysItHad) {
  // These are 4 + 17 = 21 days, exactly three rows when the 1st falls on the first weekday, as in
  // en_GB.
  std::vector<int> october = {1, 2, 3, 4};
  for (int day = 15; day <= 31; ++day) october.push_back(day);
  struct Case {
    const char* locale;
    int month;
    std::vector<int> previous, days, following;
    int weeks;
  };
  // The same filling rule applies to the shortened month: in en_US one day of September and 21 of
  // October make 22 tiles, so 4 rows and 13 following days. For September the following days
  // themselves jump from 4 to 15.
  const Case cases[] = {
      // Thursday 4 October was followed by Friday 15 October.
      {"en_US", 10, {30}, october, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 4},
      {"en_GB", 10, {}, october, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 3},
      {"en_US", 9, {26, 27, 28, 29, 30, 31}, {}, {1, 2, 3, 4, 15, 16, 17, 18, 19, 20, 21, 22, 23}, 6},
      {"en_US", 11, {31}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " 1582-" + std::to_string(c.month));
    use(c.locale, "UTC");
    KLCalendarModel model;
    model.setDate(localNoon(1582, c.month, 2));
    EXPECT_EQ(days(model.daysInFinalWeekOfPreviousMonth()), c.previous);
    const auto month = model.daysInSelectedMonth();
    // An empty list of days means the case does not check them; it does not mean an empty month.
    if (!c.days.empty()) {
      EXPECT_EQ(days(month), c.days);
    }
    const auto following = model.daysInFirstTwoWeeksOfFollowingMonth();
    EXPECT_EQ(days(following), c.following);
    EXPECT_EQ((model.daysInFinalWeekOfPreviousMonth().size() + month.size() + following.size()) % 7, 0u);
    EXPECT_EQ(model.selectedMonthNumberOfWeeks(), c.weeks);
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
