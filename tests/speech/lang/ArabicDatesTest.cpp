// The Arabic date reader through its says slot, and the order its arranged dates are said in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/nlpe_arm/nlpe_arm.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

struct Piece {
  int entry;
  std::string text;
  std::size_t from = 0;
  bool second = false;
};

// A date token, its pieces and the keys it becomes.
struct DateCase {
  std::string text;
  std::vector<Piece> pieces;
  std::string keys;
};

class ArabicDates : public ::testing::Test {
 protected:
  void SetUp() override {
    b.languageId = 0x3356;
    b.codePage = 1256;
    const std::vector<std::pair<std::string, int>> keys = {
        {"P#DA#1STEXTRA", 39},   {"P#DA#2NDEXTRA", 39},       {"P#DA#3RDEXTRA", 39},   {"P#DA#HYPHENYEAR", 39},
        {"P#DA#HYPHENDAY", 39},  {"P#DA#DAY#12", 41},         {"P#DA#DAY#03", 41},     {"P#DA#DAY#05", 41},
        {"P#DA#MONTH#05", 13},   {"P#DA#MONTHHEGIRE#05", 13}, {"P#DA#MONTH#07", 41},   {"P#DA#MONTH#06", 41},
        {"P#DA#monday", 41},     {"P#DA#rabi_awwal", 13},     {"P#DA#may", 13},        {"P#DA#feast", 13},
        {"P#DA#\xE5", 13},       {"P#DA#\xE3", 13},           {"P#DA#\xE5\xE3", 13},   {"P#DA#YEAR#19", 41},
        {"P#DA#YEAR#20", 41},    {"P#DA#YEAR#14", 41},        {"P#NU#CHIFF2P#98", 13}, {"P#NU#CHIFF2P#45", 13},
        {"P#NU#CHIFF2P#75", 13}, {"P#NU#CHIFF2P#05", 13},     {"P#NU#CHIFF2P#99", 13},
    };
    for (const auto& [key, nature] : keys) b.word(key, nature, "m a");
  }

  std::string read(const std::string& text, const std::vector<Piece>& pieces) {
    b.reset();
    b.chunk(text);
    NLPE_WordIn* t = b.token(5, text);
    for (const Piece& p : pieces) {
      if (p.second) {
        b.secondPiece(t, p.entry, p.text, p.from);
      } else {
        b.piece(t, p.entry, p.text, p.from);
      }
    }
    b.s->wordInCurrent = t;
    EXPECT_EQ(b.say(SAYS_DATE, t), 0) << text;
    return b.keys();
  }

  LangBench b;
};

TEST_F(ArabicDates, DayMonthYearInTheDefaultOrder) {
  ASSERT_TRUE(b.open()) << b.why();
  const std::vector<DateCase> cases = {
      {"12/05/1998",
       {{0, "12"}, {4, "05"}, {8, "1998"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#12/41 P#DA#2NDEXTRA/39 P#DA#MONTH#05/13 P#DA#3RDEXTRA/39 P#DA#YEAR#19/41 "
       "P#NU#CHIFF2P#98/13"},
      // The Hegira letter after the year: its own month words, a century of its own and the era key.
      {"12/05/45\xE5",
       {{0, "12"}, {4, "05"}, {10, "45"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#12/41 P#DA#2NDEXTRA/39 P#DA#MONTHHEGIRE#05/13 P#DA#3RDEXTRA/39 P#DA#YEAR#14/41 "
       "P#NU#CHIFF2P#45/13 P#DA#\xE5/13"},
      {"12/05/75\xE3",
       {{0, "12"}, {4, "05"}, {8, "75"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#12/41 P#DA#2NDEXTRA/39 P#DA#MONTH#05/13 P#DA#3RDEXTRA/39 P#DA#YEAR#19/41 "
       "P#NU#CHIFF2P#75/13 P#DA#\xE3/13"},
      {"12/05/45",
       {{0, "12"}, {4, "05"}, {8, "45"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#12/41 P#DA#2NDEXTRA/39 P#DA#MONTH#05/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/41 "
       "P#NU#CHIFF2P#45/13"},
      // A letter before the year is no era marker.
      {"\xE5 12/05/1998",
       {{0, "12"}, {4, "05"}, {8, "1998"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#12/41 P#DA#2NDEXTRA/39 P#DA#MONTH#05/13 P#DA#3RDEXTRA/39 P#DA#YEAR#19/41 "
       "P#NU#CHIFF2P#98/13"},
  };
  for (const DateCase& k : cases) EXPECT_EQ(read(k.text, k.pieces), k.keys) << k.text;
}

TEST_F(ArabicDates, ArrangedDatesGoThroughTheBuilder) {
  ASSERT_TRUE(b.open()) << b.why();
  const std::vector<DateCase> cases = {
      // Weekday, day, a month name of two words and the year: the name after the day's filler.
      {"monday 12 rabi awwal 1998",
       {{2, "monday"}, {0, "12"}, {6, "rabi awwal"}, {8, "1998"}},
       "P#DA#monday/41 P#DA#DAY#12/41 P#DA#2NDEXTRA/39 P#DA#rabi_awwal/13 P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13"},
      // The month name first: name, day, year.
      {"may 12 1998",
       {{6, "may"}, {0, "12"}, {8, "1998"}},
       "P#DA#may/13 P#DA#DAY#12/41 P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13"},
      // A weekday before a numeric month: the month as a number word after its filler.
      {"monday 12/07",
       {{2, "monday"}, {0, "12"}, {4, "07"}},
       "P#DA#monday/41 P#DA#DAY#12/41 P#DA#2NDEXTRA/39 P#DA#MONTH#07/41"},
      // A day range before the month name.
      {"3-5 may",
       {{0, "3"}, {0, "5", 0, true}, {6, "may"}},
       "P#DA#DAY#03/41 P#DA#HYPHENDAY/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#may/13"},
      {"3-5/7",
       {{0, "3"}, {0, "5", 1, true}, {4, "7"}},
       "P#DA#DAY#03/41 P#DA#HYPHENDAY/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#07/41"},
      // A day range across two months: each day with its own month.
      {"3/6-5/7 1998",
       {{0, "3"}, {4, "6"}, {0, "5", 4, true}, {4, "7", 4, true}, {8, "1998"}},
       "P#DA#DAY#03/41 P#DA#2NDEXTRA/39 P#DA#MONTH#06/41 P#DA#HYPHENDAY/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 "
       "P#DA#MONTH#07/41 P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13"},
      // A text field after the day, and a year alone.
      {"12 feast", {{0, "12"}, {24, "feast"}}, "P#DA#feast/13 P#DA#DAY#12/41"},
      {"1998", {{8, "1998"}}, "P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13"},
      {"1998-2005",
       {{12, "1998"}, {14, "2005"}},
       "P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13 P#DA#HYPHENYEAR/39 P#DA#YEAR#20/41 P#NU#CHIFF2P#05/13"},
      // A token of era letters alone says its era key only.
      {"\xE5\xE3", {}, "P#DA#\xE5\xE3/13"},
  };
  for (const DateCase& k : cases) EXPECT_EQ(read(k.text, k.pieces), k.keys) << k.text;
}

TEST_F(ArabicDates, OrderFromWhereThePartsStand) {
  struct Case {
    ArmDateLayout layout;
    const char* order;
  };
  // Positions: day, weekday, numeric month, month name, text field, year (-1 absent).
  const Case cases[] = {
      {{0, -1, 3, -1, -1, -1}, "1302"},   // day then numeric month
      {{5, 0, 8, -1, -1, -1}, "1302"},    // weekday, day, month
      {{0, 10, 3, -1, -1, -1}, "1302"},   // weekday after the month, month after the day
      {{3, 10, 0, -1, -1, -1}, "4102"},   // weekday after a month that comes before the day
      {{5, -1, -1, 0, -1, 8}, "1402"},    // month name, day, year
      {{5, 0, -1, 2, -1, 8}, "1402"},     // weekday, month name, day, year
      {{0, -1, -1, 3, -1, -1}, "1302"},   // day, month name
      {{-1, -1, -1, -1, -1, 0}, "1402"},  // a year alone
      {{4, 8, -1, 0, -1, -1}, "4102"},    // month name, day, weekday
      {{5, 12, -1, 8, -1, 0}, "1302"},    // year, day, month name, weekday
      {{0, -1, -1, -1, 6, -1}, "1302"},   // day, text field
      {{5, -1, -1, 2, -1, 0}, "1302"},    // year, month name, day
  };
  for (const Case& k : cases) {
    const ArmDateLayout& l = k.layout;
    EXPECT_STREQ(armDateOrder(l), k.order)
        << l.day << " " << l.weekday << " " << l.month << " " << l.monthName << " " << l.text << " " << l.year;
  }
}

TEST_F(ArabicDates, NothingWithoutArguments) {
  ASSERT_TRUE(b.open()) << b.why();
  EXPECT_EQ(sayDate_arm(nullptr, b.ctx, nullptr), 1);
  EXPECT_EQ(sayDate_arm(b.s, nullptr, nullptr), 1);
}

}  // namespace KELVO_FILE_NS
