// kelvo calendar: a stored ride on its month's grid and in the summaries.

#include <gtest/gtest.h>

#include "E2ESupport.h"

namespace kelvo::e2e {
namespace {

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

  EXPECT_EQ(kelvo("calendar 2011-13").status, 2);
  EXPECT_EQ(kelvo("calendar 2011-05 --span hours").status, 2);
}

}  // namespace
}  // namespace kelvo::e2e
