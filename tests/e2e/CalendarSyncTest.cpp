// Calendar sync from `kelvo ride`: a calendar of any title gets the ride's event (a file name that fits
// whatever the title), and an event that cannot be written is said on standard error, by the ride and by
// every later command that tries it again, until one writes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "E2ESupport.h"
#include "TestPaths.h"

namespace kelvo::e2e {
namespace {

namespace fs = std::filesystem;

class CalendarSyncTest : public ::testing::Test {
 protected:
  Result kelvo(const std::string& args) { return runKelvo("--home " + home_ + " " + args); }
  Result ride(const std::string& global = "") {
    return kelvo(global + "ride --gpx " + std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx --every 0");
  }
  // The events of every calendar file.
  std::size_t events() const {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(home_ + "/Calendars", ec))
      if (entry.path().extension() == ".ics") n += count(readAll(entry.path().string()), "BEGIN:VEVENT");
    return n;
  }

  ScratchDir dir_{"kelvo-calendar-sync"};
  const std::string home_ = dir_.path();
  const std::string db_ = home_ + "/Documents/Kelvo.db";
};

// Titles of 300 letters, of 100 CJK characters (300 bytes) and of emoji: each ride's event is written into
// its calendar, the ride says nothing of it, and the event is the ride's.
TEST_F(CalendarSyncTest, ACalendarOfAnyTitleGetsTheEvent) {
  std::string cjk, emoji;
  for (int i = 0; i < 100; ++i) cjk += "\xE8\xB7\xAF";
  for (int i = 0; i < 70; ++i) emoji += "\xF0\x9F\x9A\xB4";
  const std::string titles[] = {std::string(300, 'r'), cjk, emoji};
  ASSERT_EQ(kelvo("launch").status, 0);
  std::size_t rides = 0;
  for (const std::string& title : titles) {
    SCOPED_TRACE(title);
    sqlExec(db_,
            ("UPDATE calendar SET syncEnabled=1, calendarType=1, calendarTitle='" + title + "' WHERE key=1").c_str());
    const Result r = ride("--calendar '" + title + ":1:rw' ");
    ++rides;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "run " + std::to_string(rides) + ": done")) << r.out;
    EXPECT_FALSE(has(r.out, "could not be done")) << r.out;
    EXPECT_EQ(events(), rides);
    EXPECT_EQ(sqlInt(db_, "SELECT COUNT(*) FROM run WHERE calendarEventID<>''"), static_cast<int>(rides));
  }
  EXPECT_EQ(fs::exists(home_ + "/Calendars/Calendar-0.ics"), false) << "every event went to the calendar chosen";
}

// The calendar folder cannot be made (a file stands in its place): the ride says its event is left for the
// next command; each later command tries it again and says so while it fails, whatever the command; once
// the folder can be made, the next command writes the event, once, and says nothing.
TEST_F(CalendarSyncTest, AnEventThatCannotBeWrittenIsSaidByEveryCommandThatTriesIt) {
  ASSERT_EQ(kelvo("launch").status, 0);
  sqlExec(db_, "UPDATE calendar SET syncEnabled=1 WHERE key=1");
  std::ofstream(home_ + "/Calendars") << "not a folder";
  const Result r = ride();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "run 1: done")) << r.out;
  EXPECT_TRUE(has(r.out,
                  "kelvo ride: ride 1 was stored, but its calendar event could not be done now; the next kelvo "
                  "command does it\n"))
      << r.out;
  for (const char* command : {"runs", "routes", "launch"}) {
    SCOPED_TRACE(command);
    const Result later = kelvo(command);
    EXPECT_EQ(later.status, 0) << later.out;
    EXPECT_TRUE(has(later.out, std::string("kelvo ") + command +
                                   ": ride 1's calendar event could not be done (The calendar folder cannot be "
                                   "made.); the next kelvo command tries again\n"))
        << later.out;
  }
  fs::remove(home_ + "/Calendars");
  const Result fixed = kelvo("runs");
  EXPECT_FALSE(has(fixed.out, "calendar")) << fixed.out;
  EXPECT_EQ(events(), 1u);
  EXPECT_EQ(kelvo("runs").out, fixed.out);
  EXPECT_EQ(events(), 1u);
}

}  // namespace
}  // namespace kelvo::e2e
