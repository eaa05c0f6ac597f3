// kelvo calendar: a stored ride on its month's grid and in the summaries.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "E2ESupport.h"
#include "TestPaths.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

const std::string kSmallRide = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";

class CalendarCommandTest : public ::testing::Test {
 protected:
  Result kelvo(const std::string& args, const std::string& locale = "en_GB") {
    return runKelvo("--home " + home_ + " --locale " + locale + " --tz Europe/Berlin " + args, Stderr::Drop);
  }
  ScratchDir dir_{"kelvo-calendar"};
  const std::string home_ = dir_.path();
};

TEST_F(CalendarCommandTest, TheRideIsOnItsDayAndInItsWeek) {
  // The track starts on Sunday 1 May 2011.
  ASSERT_EQ(kelvo("ride --gpx " + kSmallRide + " --every 100h --done").status, 0);

  Result month = kelvo("calendar 2011-05");
  ASSERT_EQ(month.status, 0) << month.out;
  EXPECT_TRUE(has(month.out, "May 2011\nMon Tue Wed Thu Fri Sat Sun\n(25)(26)(27)(28)(29)(30)  1*\n")) << month.out;
  EXPECT_TRUE(has(month.out, "week rows: 6\n2011-05-01 none.png\n  run 1 10:00 New Route, Cycle, 900 m, 0:03:00"))
      << month.out;
  Result us = kelvo("calendar 2011-05", "en_US");
  EXPECT_TRUE(has(us.out, "Sun Mon Tue Wed Thu Fri Sat\n  1*   2")) << us.out;

  Result weeks = kelvo("calendar 2011-05 --span weeks");
  ASSERT_EQ(weeks.status, 0) << weeks.out;
  EXPECT_TRUE(
      has(weeks.out, "Weeks\n== Week of 25 April 2011\n  Activity: Cycle\n  Count: 1\n  Total Distance: 0.90 km"))
      << weeks.out;
  Result all = kelvo("calendar 2011-05 --span all");
  EXPECT_TRUE(has(all.out, "All\n  Activity: Cycle\n")) << all.out;

  // October 1582, the month of the change to Gregorian rules, had no days 5 to 14: Thursday the 4th is
  // followed by Friday the 15th, and the grid ends its last row before the week rows are counted.
  Result change = kelvo("calendar 1582-10");
  ASSERT_EQ(change.status, 0) << change.out;
  EXPECT_TRUE(has(change.out,
                  "October 1582\nMon Tue Wed Thu Fri Sat Sun\n   1   2   3   4  15  16  17\n"
                  "  18  19  20  21  22  23  24\n  25  26  27  28  29  30  31\n"
                  " (1) (2) (3) (4) (5) (6) (7)\n (8) (9)(10)(11)(12)(13)(14)\nweek rows: 3\n"))
      << change.out;

  EXPECT_EQ(kelvo("calendar 2011-13").status, 2);
  EXPECT_EQ(kelvo("calendar 2011-05 --span hours").status, 2);
}

// The grid and the sums are of Gregorian months: a locale whose calendar is another names them in its own
// language all the same, not the other calendar's month of the day (Shawwal, Jumada).
TEST_F(CalendarCommandTest, AMonthIsNamedOnTheGregorianCalendarInEveryLocale) {
  ASSERT_EQ(kelvo("ride --gpx " + kSmallRide + " --every 100h --done").status, 0);
  struct Case {
    std::string locale, title, monthHeader;
  } cases[] = {
      {"ar_SA", "\xD9\x85\xD8\xA7\xD9\x8A\xD9\x88 2011\n",
       "== \xD9\x85\xD8\xA7\xD9\x8A\xD9\x88 \xD9\xA2\xD9\xA0\xD9\xA1\xD9\xA1\n"},
      {"en_US@calendar=islamic", "May 2011\n", "== May 2011\n"},
      {"en_GB@calendar=hebrew", "May 2011\n", "== May 2011\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    const Result month = kelvo("calendar 2011-05", c.locale);
    ASSERT_EQ(month.status, 0) << month.out;
    EXPECT_EQ(month.out.substr(0, month.out.find('\n') + 1), c.title);
    EXPECT_TRUE(has(month.out, "1*")) << month.out;
    const Result months = kelvo("calendar 2011-05 --span months", c.locale);
    EXPECT_TRUE(has(months.out, c.monthHeader)) << months.out;
    const Result years = kelvo("calendar 2011-05 --span years", c.locale);
    EXPECT_TRUE(has(years.out, c.monthHeader.substr(c.monthHeader.rfind(' ')))) << years.out;
  }
}

// With sync on, a finished ride's event is in the calendar's file, as another reader sees it.
TEST_F(CalendarCommandTest, WithSyncOnAFinishedRideIsInTheCalendarFile) {
  ASSERT_EQ(kelvo("launch").status, 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((home_ + "/Documents/Kelvo.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE calendar SET syncEnabled=1 WHERE key=1", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  ASSERT_EQ(kelvo("ride --gpx " + kSmallRide + " --every 100h --done").status, 0);
  const std::string ics = home_ + "/Calendars/Calendar-0.ics";
  const std::string text = readAll(ics);
  ASSERT_TRUE(has(text, "BEGIN:VEVENT")) << text;

  if (!std::filesystem::exists("/usr/bin/python3") ||
      std::system("/usr/bin/python3 -c 'import icalendar' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-icalendar not installed (package python3-icalendar)";
  const std::string script = dir_.path() + "/read.py";
  std::ofstream(script) << "import sys, icalendar\n"
                           "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
                           "for e in cal.walk('VEVENT'):\n"
                           "    print(e.decoded('dtstart').isoformat(), e.decoded('dtend').isoformat())\n"
                           "    print(str(e.get('summary')))\n"
                           "    print(str(e.get('description')).splitlines()[1])\n";
  FILE* pipe = ::popen(("/usr/bin/python3 " + script + " " + ics + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  ASSERT_EQ(::pclose(pipe), 0) << out;
  EXPECT_EQ(out,
            "2011-05-01T08:00:00+00:00 2011-05-01T08:03:00+00:00\n"
            "Cycle, time 3:00, distance 0.90 km\n"
            "Ride Time: 3:00\n");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
