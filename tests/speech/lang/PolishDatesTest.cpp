// The Polish readers of dates and times through their says slots: the lexicon keys they make, in order.
// The keys are fixtures; a token's pieces are set on it by hand.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lang/nlpe_pop/nlpe_pop.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Entries of a date token's pieces and of a time token's.
enum { kDay, kMonth, kYear, kPreposition, kYearWord, kMonthName, kWeekday, kGoverned, kDay2 };
enum { kHour, kMinutes, kSeconds, kWord, kUnit, kAm, kPm, kHour2, kMinutes2 };

std::string two(int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

void dateWords(LangBench* b, const std::vector<std::string>& dropped) {
  std::vector<std::pair<std::string, int>> keys;
  // A key has one nature in the lexicon, and the readers ask for 41 (days, seconds) or 13 (the last two
  // digits of a year): here numbers below 32 are the former, the others the latter.
  for (int n = 0; n < 100; ++n) {
    for (const char* prefix : {"P#NU#CHIFF2PL#", "P#NU#CHIFFORDI#", "P#NU#CHIFFORDIGEN#", "P#NU#CHIFFORDILOC#"})
      keys.push_back({prefix + two(n), n < 32 ? 41 : 13});
    for (const char* prefix : {"P#NU#CHIFF2P#", "P#DA#DAY#"}) keys.push_back({prefix + two(n), 41});
    for (const char* prefix : {"P#TI#HOUR", "P#TI#HOURLOC", "P#TI#HOURINSTR"}) keys.push_back({prefix + two(n), 0});
    keys.push_back({"P#TI#MIN" + two(n), 41});
  }
  for (int m = 1; m <= 12; ++m) {
    for (const char* prefix : {"P#DA#MONTH#", "P#DA#MONTHGEN#", "P#DA#MONTHLOC#"})
      keys.push_back({prefix + two(m), 13});
  }
  for (const char* k : {"P#DA#YEAR#19", "P#DA#YEAR#20", "P#DA#YEARB#20"}) keys.push_back({k, 41});
  for (const char* k : {"P#DA#1STEXTRA", "P#DA#2NDEXTRA", "P#DA#3RDEXTRA"}) keys.push_back({k, 39});
  for (const char* k :
       {"P#DA#w",          "P#DA#przed",    "P#DA#maja",    "P#DA#swietem",  "P#DA#ACC#swieto", "P#DA#INSTR#swietem",
        "P#DA#LOC#swieta", "P#DA#rok",      "P#DA#r.",      "P#DA#r._instr", "P#DA#S",          "P#DA#HYPHENDAY",
        "P#HR#NOON",       "P#HR#MIDNIGHT", "P#HR#godzina", "P#HR#godziny",  "P#HR#godzin",     "P#HR#o",
        "P#HR#HM0",        "P#HR#HM",       "P#HR#HMS",     "P#HR#HMS0",     "P#HR#MS0",        "P#HR#MINUTE1",
        "P#HR#MINUTES",    "P#HR#MINUTEP",  "P#HR#SECOND",  "P#HR#SECONDS",  "P#HR#SECONDP",    "P#HR#am",
        "P#HR#pm",         "P#HR#min",      "P#HR#min2"})
    keys.push_back({k, 0});
  keys.push_back({"P#DA#do", 0x40});
  keys.push_back({"P#NU#DECL#maja", 5});
  for (const auto& [key, nature] : keys) {
    bool drop = false;
    for (const std::string& d : dropped) drop = drop || d == key;
    if (drop) continue;
    b->word(key, nature, key == "P#NU#DECL#maja" ? "#2" : "m a");
  }
}

bool openDates(LangBench* b, const std::vector<std::string>& dropped = {}) {
  b->codePage = 1250;
  b->languageId = 0x4B56;
  dateWords(b, dropped);
  return b->open();
}

struct Piece {
  int entry;
  const char* text;
};

std::string read(LangBench* b, int slot, const std::string& text, const std::vector<Piece>& pieces = {}) {
  b->reset();
  b->chunk(text);
  NLPE_WordIn* t = b->token(0, text);
  for (const Piece& p : pieces) b->piece(t, p.entry, p.text);
  EXPECT_EQ(b->say(slot, t), 0) << text;
  return b->keys();
}

TEST(PolishTimes, NoonMidnightAndOrdinaryHours) {
  struct Case {
    const char* text;
    std::vector<Piece> pieces;
    const char* keys;
  };
  const Case cases[] = {
      {"12:00", {}, "P#HR#NOON/0"},
      {"0:00", {}, "P#HR#MIDNIGHT/0"},
      {"o 12:00",
       {{kWord, "o"}, {kHour, "12"}, {kMinutes, "00"}},
       "P#HR#o/0 P#TI#HOURLOC12/0 P#HR#HM0/0 P#TI#MIN00/41"},
      {"12:00 pm",
       {{kHour, "12"}, {kMinutes, "00"}, {kPm, "pm"}},
       "P#HR#godzina/0 P#TI#HOUR12/0 P#HR#HM0/0 P#TI#MIN00/41 P#HR#pm/0"},
      {"9:30", {}, "P#HR#godzina/0 P#TI#HOUR09/0 P#HR#HM0/0 P#TI#MIN30/41"},
      {"4 godz.", {{kHour, "4"}, {kUnit, "godz."}}, "P#NU#CHIFF2P#04/41 P#HR#godzin/0"},
      {"2 godz.", {{kHour, "2"}, {kUnit, "godz."}}, "P#NU#CHIFF2P#02/41 P#HR#godziny/0"},
      {"1 godz.", {{kHour, "1"}, {kUnit, "godz."}}, "P#NU#CHIFF2P#01/41 P#HR#godzina/0"},
      {"1 godz. 3 min",
       {{kHour, "1"}, {kUnit, "min"}, {kMinutes, "3"}},
       "P#NU#CHIFF2P#01/41 P#HR#godzina/0 P#HR#HM/0 P#NU#CHIFF2P#03/41 P#HR#min2/0"},
      {"10:00:05",
       {},
       "P#HR#godzina/0 P#TI#HOUR10/0 P#HR#HMS0/0 P#TI#MIN00/41 P#HR#MS0/0 P#NU#CHIFF2PL#05/41 "
       "P#HR#SECONDP/0"},
      {"0:00:02", {}, "P#HR#godzina/0 P#TI#HOUR00/0 P#HR#HMS0/0 P#HR#MS0/0 P#NU#CHIFF2P#02/41 P#HR#SECONDS/0"},
      {"10:03:01",
       {},
       "P#HR#godzina/0 P#TI#HOUR10/0 P#HR#HMS/0 P#TI#MIN03/41 P#HR#MINUTES/0 P#NU#CHIFF2P#01/41 "
       "P#HR#SECOND/0"},
  };
  LangBench b;
  ASSERT_TRUE(openDates(&b)) << b.why();
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_TIME, k.text, k.pieces), k.keys) << k.text;
  // Without the noon word twelve reads as an ordinary hour.
  LangBench n;
  ASSERT_TRUE(openDates(&n, {"P#HR#NOON"})) << n.why();
  EXPECT_EQ(read(&n, SAYS_TIME, "12:00"), "P#HR#godzina/0 P#TI#HOUR12/0 P#HR#HM0/0 P#TI#MIN00/41");
}

// A range reads both its hours, noon and midnight included, and each end keeps its own minutes: those
// matched after the second hour, in either minutes part, are the end's.
TEST(PolishTimes, RangesReadBothEnds) {
  struct Case {
    const char* text;
    std::vector<Piece> pieces;
    const char* keys;
  };
  const Case cases[] = {
      {"12-14",
       {{kHour, "12"}, {kHour2, "14"}},
       "P#HR#godzina/0 P#TI#HOUR12/0 P#TI#MIN00/41 P#HR#HYPHEN/0 P#TI#HOURLOC14/0"},
      {"0-2",
       {{kHour, "0"}, {kHour2, "2"}},
       "P#HR#godzina/0 P#TI#HOUR00/0 P#TI#MIN00/41 P#HR#HYPHEN/0 P#TI#HOURLOC02/0"},
      {"10:15-12:30",
       {{kHour, "10"}, {kMinutes, "15"}, {kHour2, "12"}, {kMinutes2, "30"}},
       "P#HR#godzina/0 P#TI#HOUR10/0 P#TI#MIN15/41 P#HR#HYPHEN/0 P#TI#HOURLOC12/0 P#HR#HM0/0 P#TI#MIN30/41"},
      {"10-12:30",
       {{kHour, "10"}, {kHour2, "12"}, {kMinutes2, "30"}},
       "P#HR#godzina/0 P#TI#HOUR10/0 P#TI#MIN00/41 P#HR#HYPHEN/0 P#TI#HOURLOC12/0 P#HR#HM0/0 P#TI#MIN30/41"},
      {"10-12:30",
       {{kHour, "10"}, {kHour2, "12"}, {kMinutes, "30"}},
       "P#HR#godzina/0 P#TI#HOUR10/0 P#TI#MIN00/41 P#HR#HYPHEN/0 P#TI#HOURLOC12/0 P#HR#HM0/0 P#TI#MIN30/41"},
      // A start's seconds come before the hyphen; seconds after the end hour go with the end's minutes.
      {"10:15:30-12",
       {{kHour, "10"}, {kMinutes, "15"}, {kSeconds, "30"}, {kHour2, "12"}},
       "P#HR#godzina/0 P#TI#HOUR10/0 P#HR#HMS/0 P#TI#MIN15/41 P#HR#MINUTEP/0 P#NU#CHIFF2PL#30/41 P#HR#SECONDP/0 "
       "P#HR#HYPHEN/0 P#TI#HOURLOC12/0"},
      {"10-12:30:15",
       {{kHour, "10"}, {kHour2, "12"}, {kMinutes2, "30"}, {kSeconds, "15"}},
       "P#HR#godzina/0 P#TI#HOUR10/0 P#TI#MIN00/41 P#HR#HYPHEN/0 P#TI#HOURLOC12/0 P#HR#HMS/0 P#TI#MIN30/41 "
       "P#HR#MINUTEP/0 P#NU#CHIFF2PL#15/41 P#HR#SECONDP/0"},
  };
  LangBench b;
  b.codePage = 1250;
  b.languageId = 0x4B56;
  dateWords(&b, {});
  b.word("P#HR#HYPHEN", 0, "m a");
  ASSERT_TRUE(b.open()) << b.why();
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_TIME, k.text, k.pieces), k.keys) << k.text;
}

TEST(PolishDates, TheDefaultPathAndItsYears) {
  struct Case {
    const char* text;
    std::vector<Piece> pieces;
    const char* keys;
  };
  const Case cases[] = {
      {"5.05.49",
       {},
       "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTHGEN#05/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/41 "
       "P#NU#CHIFF2PL#49/13"},
      {"5.05.50",
       {},
       "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTHGEN#05/13 P#DA#3RDEXTRA/39 P#DA#YEAR#19/41 "
       "P#NU#CHIFF2PL#50/13"},
      {"5.05.2000",
       {},
       "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTHGEN#05/13 P#DA#3RDEXTRA/39 P#DA#YEARB#20/41"},
      {"5.05.1999 rok",
       {{kDay, "5"}, {kMonth, "05"}, {kYear, "1999"}, {kYearWord, "rok"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#05/13 P#DA#3RDEXTRA/39 P#DA#YEAR#19/41 "
       "P#NU#CHIFFORDI#99/13 P#DA#rok/0"},
  };
  LangBench b;
  ASSERT_TRUE(openDates(&b)) << b.why();
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_DATE, k.text, k.pieces), k.keys) << k.text;
}

TEST(PolishDates, PrepositionsAndYearWords) {
  struct Case {
    const char* text;
    std::vector<Piece> pieces;
    const char* keys;
  };
  const Case cases[] = {
      // A year alone after "w": the locative reading of its two digits.
      {"w 1999", {{kPreposition, "w"}, {kYear, "1999"}}, "P#DA#w/0 P#DA#YEAR#19/41 P#NU#CHIFFORDILOC#99/13"},
      {"w 2000", {{kPreposition, "w"}, {kYear, "2000"}}, "P#DA#w/0 P#DA#YEARB#20/41"},
      // A day before a month name: the case stored for the name.
      {"5 maja", {{kDay, "5"}, {kMonthName, "maja"}}, "P#NU#CHIFFORDIGEN#05/41 P#DA#2NDEXTRA/39 P#DA#maja/0"},
      // After "do", whose word is locative, the day is too.
      {"do 5 maja",
       {{kPreposition, "do"}, {kDay, "5"}, {kMonthName, "maja"}},
       "P#DA#do/64 P#NU#CHIFFORDILOC#05/41 P#DA#2NDEXTRA/39 P#DA#maja/0"},
      {"w swieto 5 maja",
       {{kPreposition, "w"}, {kGoverned, "swieto"}, {kDay, "5"}, {kMonthName, "maja"}},
       "P#DA#w/0 P#DA#ACC#swieto/0 P#NU#CHIFFORDIGEN#05/41 P#DA#2NDEXTRA/39 P#DA#maja/0"},
      {"przed swietem 5 maja",
       {{kPreposition, "przed"}, {kGoverned, "swietem"}, {kDay, "5"}, {kMonthName, "maja"}},
       "P#DA#przed/0 P#DA#INSTR#swietem/0 P#NU#CHIFFORDIGEN#05/41 P#DA#2NDEXTRA/39 P#DA#maja/0"},
      {"do swieta 5 maja",
       {{kPreposition, "do"}, {kGoverned, "swieta"}, {kDay, "5"}, {kMonthName, "maja"}},
       "P#DA#do/64 P#DA#LOC#swieta/0 P#NU#CHIFFORDIGEN#05/41 P#DA#2NDEXTRA/39 P#DA#maja/0"},
      // A day range: the second day genitive after the hyphen word.
      {"5-7 maja",
       {{kDay, "5"}, {kDay2, "7"}, {kMonthName, "maja"}},
       "P#NU#CHIFFORDIGEN#05/41 P#DA#HYPHENDAY/0 P#NU#CHIFFORDIGEN#07/41 P#DA#2NDEXTRA/39 P#DA#maja/0"},
      // Year words: "rok" reads its year plainly, "r." adds the era word, and after "przed" its own form.
      {"5 maja 1999 rok",
       {{kDay, "5"}, {kMonthName, "maja"}, {kYear, "1999"}, {kYearWord, "rok"}},
       "P#NU#CHIFFORDIGEN#05/41 P#DA#2NDEXTRA/39 P#DA#maja/0 P#DA#YEAR#19/41 P#NU#CHIFFORDI#99/13 P#DA#rok/0"},
      {"5 maja 1999 r.",
       {{kDay, "5"}, {kMonthName, "maja"}, {kYear, "1999"}, {kYearWord, "r."}},
       "P#NU#CHIFFORDIGEN#05/41 P#DA#2NDEXTRA/39 P#DA#maja/0 P#DA#YEAR#19/41 P#NU#CHIFFORDIGEN#99/13 P#DA#S/0 "
       "P#DA#r./0"},
      {"przed 1999 r.",
       {{kPreposition, "przed"}, {kYear, "1999"}, {kYearWord, "r."}},
       "P#DA#przed/0 P#DA#YEAR#19/41 P#NU#CHIFFORDI#99/13 P#DA#r._instr/0"},
  };
  LangBench b;
  ASSERT_TRUE(openDates(&b)) << b.why();
  for (const Case& k : cases) EXPECT_EQ(read(&b, SAYS_DATE, k.text, k.pieces), k.keys) << k.text;
}

}  // namespace KELVO_FILE_NS
