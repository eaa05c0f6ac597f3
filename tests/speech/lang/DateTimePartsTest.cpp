// The shared pieces of the date and time readers that decide by value alone: the key of a time's morning
// and afternoon marks and a date's year in four digits.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "lang/common/DateReader.h"
#include "lang/common/TimeReader.h"

using namespace speech;

namespace KELVO_FILE_NS {

TEST(DayPartKey, TheAfternoonPartFollowsTheHourOrTheRangesEnd) {
  struct Case {
    bool morning, afternoon;
    int hour, endHour;
    const char* key;
  };
  const Case cases[] = {
      {false, false, 9, -1, ""},
      {true, false, 9, -1, "P#HR#am"},
      {true, false, 9, 20, "P#HR#am"},  // the morning has no part of the day
      {false, true, 8, -1, "P#HR#night#pm"},
      {false, true, 12, -1, "P#HR#night#pm"},
      {false, true, 7, -1, "P#HR#afternoon#pm"},
      {false, true, 13, -1, "P#HR#afternoon#pm"},  // a lone hour is never spelt
      {false, true, 0, -1, "P#HR#afternoon#pm"},
      {false, true, 3, 9, "P#HR#night#pm"},  // the range's end decides
      {false, true, 9, 3, "P#HR#afternoon#pm"},
      {false, true, 9, 1, "P#HR#afternoon#pm"},
      {false, true, 3, 13, "P#HR#spell#pm"},
      {false, true, 3, 0, "P#HR#spell#pm"},
      {true, true, 10, -1, "P#HR#night#ampm"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lang::dayPartKey(c.morning, c.afternoon, c.hour, c.endHour), c.key)
        << c.morning << c.afternoon << " " << c.hour << " " << c.endHour;
  }
}

TEST(CenturyYear, TheLastFourDigitsTwoTakingTheirCenturyShortOnesZeros) {
  const std::pair<const char*, const char*> cases[] = {
      {"49", "2049"},  {"50", "1950"},   {"07", "2007"},    {"7", "0007"},
      {"987", "0987"}, {"1999", "1999"}, {"20071", "0071"}, {"", ""},
  };
  for (const auto& [digits, year] : cases) EXPECT_EQ(lang::centuryYear(digits), year) << digits;
}

}  // namespace KELVO_FILE_NS
