// The French readers through the says slots of a French voice: the keys each token becomes, with their
// natures, under both French ids where they differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/nlpe_frf/nlpe_frf.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// One matched part of a token: the entry number it is recorded under, its text, and a place in the
// token at or before that text. The place need not be exact: in "25/10-26/11" the piece "11"
// starts at 9 and is given 6, which is enough to put it in the second date.
struct Piece {
  int entry;
  std::string text;
  std::size_t from = 0;
};

// One row of a test table. The text serves both as the chunk and as the token, and keys holds the
// expected words as key/nature, separated by spaces. read() ignores keys, so callers that compare
// the result themselves leave it empty.
struct Read {
  std::string text;
  std::vector<Piece> pieces;
  std::string keys;
};

// Every key the readers may ask for, with the nature they ask it with (0: any).
void frenchKeys(LangBench* b) {
  // Starts at 1, so the two-digit and ordinal keys have no 00 entry; the tests expect a silent
  // group for 000 after a thousand or a million.
  for (int i = 1; i <= 99; ++i) {
    // The keys take two digits, so 7 becomes "07": 7 / 10 gives '0' and 7 % 10 gives '7'. The
    // third char ends the string.
    char two[3] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), 0};
    b->word(std::string("P#NU#CHIFF2PL#") + two, 41, "m a");
    b->word(std::string("P#NU#CHIFFORDI#") + two, 41, "m i");
  }
  // A hundreds digit or a single figure runs from 1 to 9 here; a zero among decimals is expected
  // as P#NU#ZERO instead. The CHIFF2PS entries made here are replaced further down by entries with
  // two natures.
  for (char d = '1'; d <= '9'; ++d) {
    b->word(std::string("P#NU#HUNDRED#") + d, 41, "s a");
    b->word(std::string("P#NU#CHIFF2PS#0") + d, 41, "s i");
    b->word(std::string("P#NU#HUNORDI#") + d, 41, "s i");
  }
  for (const char* k :
       {"P#NU#BILLION#BILLION", "P#NU#BILLIONS", "P#NU#BILLIONP", "P#NU#BILLION#MILLION", "P#NU#MILLIONS",
        "P#NU#MILLIONP", "P#NU#BILLION#THOUSAND", "P#NU#THOUSANDS1", "P#NU#BILLORDI#BILLION", "P#NU#BILLORDI#MILLION",
        "P#NU#BILLORDI#THOUSAND", "P#NU#ZERO", "P#NU#POINT", "P#CU#MINUS"})
    b->word(k, 41, "m i");
  for (const char* k : {"P#NU#COMA", "P#DECIMAL", "P#CU#COMA", "P#DA#1STEXTRA", "P#DA#2NDEXTRA", "P#DA#3RDEXTRA"})
    b->word(k, 39, "m o");
  // These keys carry nature 0, and most come back in the expected strings as "/0". The two YEAR
  // keys are the exception: they are entered again with nature 41 at the end of the function.
  for (const char* k :
       {"P#CU#\x80",     "P#CU#\x80sing",     "P#CU#\x80#C",     "P#CU#$",         "P#CU#euros",    "P#CU#d",
        "P#CU#de",       "P#CU#km",           "P#CU#kmsing",     "P#TEL#+",        "P#TEL#tel",     "P#FR#1/4",
        "P#DA#YEAR#19",  "P#DA#YEAR#20",      "P#DA#HYPHENYEAR", "P#DA#HYPHENDAY", "P#HR#MIDNIGHT", "P#HR#NOON",
        "P#HR#HM",       "P#HR#HM0",          "P#HR#HMS",        "P#HR#HMS0",      "P#HR#MS",       "P#HR#MS0",
        "P#HR#MS1",      "P#HR#MINUTES",      "P#HR#SECOND",     "P#HR#SECONDS",   "P#HR#HYPHEN",   "P#HR#am",
        "P#HR#night#pm", "P#HR#afternoon#pm", "P#HR#spell#pm",   "P#DA#mars"})
    b->word(k, 0, "t a");
  // One run from 0 to 30 covers the hours, minutes, days and months that the tests use. It starts
  // at 0 because "0-8" asks for HOUR00 and "14:00" for MIN00.
  for (int i = 0; i <= 30; ++i) {
    char two[3] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), 0};
    b->word(std::string("P#TI#HOUR") + two, 0, "t i");
    b->word(std::string("P#TI#MIN") + two, 41, "t o");
    b->word(std::string("P#DA#DAY#") + two, 41, "t e");
    // The month is nature 13 in a plain numeric date and 41 after a day.
    kit::TextDictEntry month{std::string("P#DA#MONTH#") + two, 13, "t e"};
    // word() takes a single nature, so an entry with two has its pairs set by hand and is pushed
    // into the lexicon directly.
    month.pairs = {{13, 50}, {41, 50}};
    b->lexicon.entries.push_back(month);
  }
  // Keys asked for under two natures.
  auto both = [&](const std::string& key, int first, int second) {
    kit::TextDictEntry e{key, first, "s o"};
    e.pairs = {{first, 50}, {second, 50}};
    b->lexicon.entries.push_back(e);
  };
  for (int i = 0; i <= 99; ++i) {
    char two[3] = {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10), 0};
    // Only 01 to 09 were entered by the digit loop above, so only those are dropped; 00 and 10 to
    // 99 are new here. Decimals ask for these keys as 41 ("3,7500" gives 07/41) and years as 13
    // ("1984" gives 84/13).
    if (i > 0 && i < 10) b->drop(std::string("P#NU#CHIFF2PS#") + two);
    both(std::string("P#NU#CHIFF2PS#") + two, 41, 13);
  }
  b->drop("P#CU#COMA");
  // Nature 39 is expected between an amount and its cents, 41 between a number and the fraction
  // that follows it.
  both("P#CU#COMA", 39, 41);
  // The entry has nature 53, but a zero that is spelt comes back in the expected keys as "0/54".
  b->word("0", 53, "s e");
  b->word("P#DA#lundi", 41, "l a");
  // Both century keys are already in the list above with nature 0. The date tests expect them as
  // 41, which these entries supply.
  b->word("P#DA#YEAR#19", 41, "l a");
  b->word("P#DA#YEAR#20", 41, "l a");
}

// Sets the language id and fills the lexicon before open(), so a test with words of its own must
// add them before calling this. A test that has to remove a French key repeats the three steps
// itself and drops the key before it opens the bench.
bool openReaders(LangBench* b, std::uint16_t id = kLanguageFrench) {
  b->languageId = id;
  frenchKeys(b);
  return b->open();
}

// Runs one token through one says slot and returns the resulting keys. The reset comes first so
// that no words from an earlier read are left in the result, and the pieces are recorded before
// say() because the reader works from them. A result other than 0 is reported, yet the keys are
// still returned.
std::string read(LangBench* b, int slot, const Read& r, std::uint8_t kind = 10) {
  b->reset();
  b->chunk(r.text);
  NLPE_WordIn* t = b->token(kind, r.text);
  for (const Piece& p : r.pieces) b->piece(t, p.entry, p.text, p.from);
  EXPECT_EQ(b->say(slot, t), 0) << r.text;
  return b->keys();
}

void readAll(LangBench* b, int slot, const std::vector<Read>& reads) {
  for (const Read& r : reads) EXPECT_EQ(read(b, slot, r), r.keys) << r.text;
}

TEST(FrenchReaders, IntegersByGroupsOfThree) {
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // The number is cut into groups of three from the right, and a group of 000 is silent. A lone 1
  // before the thousand is not said, so "1000" is just the thousand key. In 2001000000 the billion
  // is plural and followed by more, hence BILLIONP, while the single million takes MILLIONS.
  // Leading zeros are spelt one by one: "007" gives two zeros and then 07.
  readAll(&b, SAYS_NUMBER,
          {
              {"1000", {}, "P#NU#BILLION#THOUSAND/41"},
              {"101000", {}, "P#NU#HUNDRED#1/41 P#NU#THOUSANDS1/41 P#NU#BILLION#THOUSAND/41"},
              {"21", {}, "P#NU#CHIFF2PL#21/41"},
              {"2000000000", {}, "P#NU#CHIFF2PL#02/41 P#NU#BILLION#BILLION/41"},
              {"2001000000", {}, "P#NU#CHIFF2PL#02/41 P#NU#BILLIONP/41 P#NU#CHIFF2PL#01/41 P#NU#MILLIONS/41"},
              {"2500000", {}, "P#NU#CHIFF2PL#02/41 P#NU#MILLIONP/41 P#NU#HUNDRED#5/41 P#NU#BILLION#THOUSAND/41"},
              {"22000", {}, "P#NU#CHIFF2PL#22/41 P#NU#BILLION#THOUSAND/41"},
              {"000", {}, "0/54 0/54 0/54"},
              {"007", {}, "0/54 0/54 P#NU#CHIFF2PL#07/41"},
              // Ordinals: the ordinal hundreds, units and large units.
              {"200e", {{0, "200"}, {4, "e"}}, "P#NU#HUNORDI#2/41"},
              {"21e", {{0, "21"}, {4, "e"}}, "P#NU#CHIFFORDI#21/41"},
              {"3000e", {{0, "3000"}, {4, "e"}}, "P#NU#CHIFF2PL#03/41 P#NU#BILLORDI#THOUSAND/41"},
          });
  // A missing plural falls back to the general million key.
  LangBench fallback;
  // The key has to go after the lexicon is filled and before the bench opens, which is why
  // openReaders() is not used here.
  frenchKeys(&fallback);
  fallback.drop("P#NU#MILLIONP");
  fallback.languageId = kLanguageFrench;
  ASSERT_TRUE(fallback.open()) << fallback.why();
  // "2500000" in the table above takes MILLIONP for its plural; here 3 million must still be said,
  // with the general key in its place.
  EXPECT_EQ(read(&fallback, SAYS_NUMBER, {"3000000", {}, ""}), "P#NU#CHIFF2PL#03/41 P#NU#BILLION#MILLION/41");
}

TEST(FrenchReaders, DecimalsMoneyAndUnits) {
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // Two decimals are read as one number, with a leading zero spelt first, but the four of "3,7500"
  // go digit by digit. In an amount the currency comes before the cents, so "3,5" gives 3, the
  // currency, the comma, then 50; cents of 00 are silent. A minus is said before an amount and not
  // before a plain -5. One unit takes the "sing" key, and 2000001 needs no linking word because
  // its last group is not empty.
  readAll(
      &b, SAYS_NUMBER,
      {
          {"3,75", {{0, "3"}, {2, "75"}}, "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 P#NU#CHIFF2PL#75/41"},
          {"3.75", {{0, "3"}, {2, "75"}}, "P#NU#CHIFF2PL#03/41 P#NU#POINT/41 P#NU#CHIFF2PL#75/41"},
          {"3,05", {{0, "3"}, {2, "05"}}, "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 0/54 P#NU#CHIFF2PL#05/41"},
          {"3,7500",
           {{0, "3"}, {2, "7500"}},
           "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 P#NU#CHIFF2PS#07/41 P#NU#CHIFF2PS#05/41 P#NU#ZERO/41 P#NU#ZERO/41"},
          // One decimal of an amount is tens of cents.
          {"3,5 \x80",
           {{0, "3"}, {2, "5"}, {6, "\x80"}},
           "P#NU#CHIFF2PL#03/41 P#CU#\x80/0 P#CU#COMA/39 P#NU#CHIFF2PL#50/41 P#CU#\x80#C/0"},
          {"1 \x80", {{0, "1"}, {6, "\x80"}}, "P#NU#CHIFF2PL#01/41 P#CU#\x80sing/0"},
          {"3,00 \x80", {{0, "3"}, {2, "00"}, {6, "\x80"}}, "P#NU#CHIFF2PL#03/41 P#CU#\x80/0"},
          {"-5 \x80", {{0, "5"}, {6, "\x80"}}, "P#CU#MINUS/41 P#NU#CHIFF2PL#05/41 P#CU#\x80/0"},
          {"-5", {{0, "5"}}, "P#NU#CHIFF2PL#05/41"},
          // Whole millions link the currency: "d" before a vowel or the euro sign, else "de".
          {"2000000 \x80", {{0, "2000000"}, {6, "\x80"}}, "P#NU#CHIFF2PL#02/41 P#NU#MILLIONP/41 P#CU#d/0 P#CU#\x80/0"},
          {"2000000 euros",
           {{0, "2000000"}, {6, "euros"}},
           "P#NU#CHIFF2PL#02/41 P#NU#MILLIONP/41 P#CU#d/0 P#CU#euros/0"},
          {"2000000 $", {{0, "2000000"}, {6, "$"}}, "P#NU#CHIFF2PL#02/41 P#NU#MILLIONP/41 P#CU#de/0 P#CU#$/0"},
          {"2000001 $",
           {{0, "2000001"}, {6, "$"}},
           "P#NU#CHIFF2PL#02/41 P#NU#MILLIONP/41 P#NU#CHIFF2PL#01/41 P#CU#$/0"},
          {"5 km", {{0, "5"}, {8, "km"}}, "P#NU#CHIFF2PL#05/41 P#CU#km/0"},
          {"1 km", {{0, "1"}, {8, "km"}}, "P#NU#CHIFF2PL#01/41 P#CU#kmsing/0"},
      });
  b.reset();
  b.chunk("5 \x80");
  // Done by hand because read() returns only the keys, and this check needs the token.
  NLPE_WordIn* t = b.token(10, "5 \x80");
  b.piece(t, 0, "5");
  b.piece(t, 6, "\x80");
  b.say(SAYS_NUMBER, t);
  // The reader changes the token itself: it goes in as kind 10 and has type 9 once it has been
  // read as an amount of money.
  EXPECT_EQ(t->type, 9);
}

TEST(FrenchReaders, Fractions) {
  LangBench b;
  // The only CHIFFFR key in the lexicon. With it "3/4" ends in the fraction word for 4, while
  // "3/5" finds none for 5 and falls back to the ordinal CHIFFORDI#05. "1/4" uses neither, since
  // P#FR#1/4 names the whole fraction.
  b.word("P#NU#CHIFFFR#04", 41, "m a");
  ASSERT_TRUE(openReaders(&b)) << b.why();
  readAll(&b, SAYS_FRACTION,
          {
              {"1/4", {{0, "1"}, {2, "4"}}, "P#FR#1/4/0"},
              {"1/5", {{0, "1"}, {2, "5"}}, "P#NU#CHIFF2PL#01/41 P#NU#CHIFFORDI#05/41"},
              {"3/4", {{0, "3"}, {2, "4"}}, "P#NU#CHIFF2PL#03/41 P#NU#CHIFFFR#04/41"},
              {"3/5", {{0, "3"}, {2, "5"}}, "P#NU#CHIFF2PL#03/41 P#NU#CHIFFORDI#05/41"},
          });
  // After a number token the fraction is linked to it.
  b.reset();
  b.chunk("2 1/4");
  NLPE_WordIn* n = b.token(10, "2");
  // The number must be said first and without a reset before the fraction, because the linking
  // comma depends on the words already in the list.
  b.say(SAYS_NUMBER, n);
  NLPE_WordIn* f = b.token(10, "1/4");
  b.piece(f, 0, "1");
  b.piece(f, 2, "4");
  b.say(SAYS_FRACTION, f);
  EXPECT_EQ(b.keys(), "P#NU#CHIFF2PL#02/41 P#CU#COMA/41 P#FR#1/4/0");
}

TEST(FrenchReaders, YearsAndDates) {
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // The entry numbers tell the parts apart, whatever their order in the text: 0 is the day, 2 the
  // weekday, 4 a month in figures, 6 a named month, 8 the year, 16 and 18 the second day and
  // month. The output has an order of its own: "lundi 5 mars" gives the weekday, the month and
  // then the day. A two-digit year such as 57 gets the century 19.
  readAll(&b, SAYS_DATE,
          {
              {"1984", {{8, "1984"}}, "P#DA#YEAR#19/41 P#NU#CHIFF2PS#84/13"},
              {"1995-7",
               {{12, "1995"}, {14, "7"}},
               "P#DA#YEAR#19/41 P#NU#CHIFF2PS#95/13 P#DA#HYPHENYEAR/0 P#NU#CHIFF2PL#07/41"},
              {"97-8",
               {{12, "97"}, {14, "8"}},
               "P#DA#YEAR#19/41 P#NU#CHIFF2PS#97/13 P#DA#HYPHENYEAR/0 P#NU#CHIFF2PL#18/41"},
              {"5/3/2007",
               {{0, "5"}, {4, "3"}, {8, "2007"}},
               "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/41 "
               "P#NU#CHIFF2PS#07/13"},
              {"5/3/57",
               {{0, "5"}, {4, "3"}, {8, "57"}},
               "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/13 P#DA#3RDEXTRA/39 P#DA#YEAR#19/41 "
               "P#NU#CHIFF2PS#57/13"},
              {"lundi 5 mars", {{2, "lundi"}, {0, "5"}, {6, "mars"}}, "P#DA#lundi/41 P#DA#mars/0 P#DA#DAY#05/41"},
              {"mars 5", {{6, "mars"}, {0, "5"}}, "P#DA#mars/0 P#DA#DAY#05/41"},
              // A range of days: the second day after the linking word.
              {"5-7 mars",
               {{0, "5"}, {16, "7"}, {6, "mars"}},
               "P#DA#mars/0 P#DA#DAY#05/41 P#DA#HYPHENDAY/0 P#DA#DAY#07/41"},
              {"5-7/3",
               {{0, "5"}, {16, "7"}, {4, "3"}},
               "P#DA#DAY#05/41 P#DA#HYPHENDAY/0 P#DA#DAY#07/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/41"},
              // A range across two months: each day with its own month.
              {"25/10-26/11",
               {{0, "25"}, {4, "10"}, {16, "26", 6}, {18, "11", 6}},
               "P#DA#DAY#25/41 P#DA#2NDEXTRA/39 P#DA#MONTH#10/41 P#DA#HYPHENDAY/0 P#DA#DAY#26/41 P#DA#2NDEXTRA/39 "
               "P#DA#MONTH#11/41"},
              {"lundi 30/6-2/7",
               {{2, "lundi"}, {0, "30"}, {4, "6"}, {16, "2", 10}, {18, "7", 12}},
               "P#DA#lundi/41 P#DA#DAY#30/41 P#DA#2NDEXTRA/39 P#DA#MONTH#06/41 P#DA#HYPHENDAY/0 P#DA#DAY#02/41 "
               "P#DA#2NDEXTRA/39 P#DA#MONTH#07/41"},
          });
  // Without the century key the year is read as a number.
  LangBench plain;
  frenchKeys(&plain);
  plain.drop("P#DA#YEAR#19");
  plain.languageId = kLanguageFrench;
  ASSERT_TRUE(plain.open()) << plain.why();
  // 1984 now goes through the groups of three: a lone 1 leaves just the thousand key, then come 9
  // hundreds and 84.
  EXPECT_EQ(read(&plain, SAYS_DATE, {"1984", {{8, "1984"}}, ""}),
            "P#NU#BILLION#THOUSAND/41 P#NU#HUNDRED#9/41 P#NU#CHIFF2PL#84/41");
}

TEST(FrenchReaders, TimesOfDay) {
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // Midnight and noon replace the whole time only when no seconds follow: "12:00:05" is read as
  // hour 12. The joining key depends on the minutes, HM0 for 00 and HM for 30 or for none. One
  // second takes HOUR01 with SECOND, five take CHIFF2PL#05 with SECONDS. The "pm" key changes with
  // the hour: afternoon for 3, night for 10, spell for the range 12-13. In "00:00" the second
  // piece is given place 3, as its text equals the first.
  readAll(
      &b, SAYS_TIME,
      {
          {"00:00", {{0, "00"}, {2, "00", 3}}, "P#HR#MIDNIGHT/0"},
          {"12:00", {{0, "12"}, {2, "00"}}, "P#HR#NOON/0"},
          {"14:30", {{0, "14"}, {2, "30"}}, "P#TI#HOUR14/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0"},
          {"14:00", {{0, "14"}, {2, "00"}}, "P#TI#HOUR14/0 P#HR#HM0/0 P#TI#MIN00/41"},
          {"9h", {{0, "9"}}, "P#TI#HOUR09/0 P#HR#HM/0"},
          {"14:30:05",
           {{0, "14"}, {2, "30"}, {4, "05"}},
           "P#TI#HOUR14/0 P#HR#HMS/0 P#TI#MIN30/41 P#HR#MS/0 P#NU#CHIFF2PL#05/41 P#HR#SECONDS/0"},
          {"14:01:01",
           {{0, "14"}, {2, "01"}, {4, "01", 6}},
           "P#TI#HOUR14/0 P#HR#HMS/0 P#TI#MIN01/41 P#HR#MS1/0 P#TI#HOUR01/0 P#HR#SECOND/0"},
          {"12:00:05",
           {{0, "12"}, {2, "00"}, {4, "05"}},
           "P#TI#HOUR12/0 P#HR#HMS0/0 P#TI#MIN00/41 P#HR#MS0/0 P#NU#CHIFF2PL#05/41 P#HR#SECONDS/0"},
          {"10:00 pm", {{0, "10"}, {2, "00"}, {10, "pm"}}, "P#TI#HOUR10/0 P#HR#HM0/0 P#TI#MIN00/41 P#HR#night#pm/0"},
          {"3 pm", {{0, "3"}, {10, "pm"}}, "P#TI#HOUR03/0 P#HR#HM/0 P#HR#afternoon#pm/0"},
          {"9 am", {{0, "9"}, {8, "am"}}, "P#TI#HOUR09/0 P#HR#HM/0 P#HR#am/0"},
          {"0-8", {{0, "0"}, {6, "8"}}, "P#TI#HOUR00/0 P#HR#HYPHEN/0 P#TI#HOUR08/0 P#HR#HM/0"},
          {"12-13 pm",
           {{0, "12"}, {6, "13"}, {10, "pm"}},
           "P#TI#HOUR12/0 P#HR#HYPHEN/0 P#TI#HOUR13/0 P#HR#HM/0 P#HR#spell#pm/0"},
      });
}

// Each end of a range says its own minutes (and seconds): none dropped, none handed to the other end. The
// end's minutes are the minutes matched again, or the only minutes when they follow the second hour.
TEST(FrenchReaders, TimeRangesSayEachEndsOwnMinutes) {
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // "pieces" are the first matches of their entries; "again" holds a second match of an entry that
  // is already taken, such as the minutes after the hyphen.
  struct Case {
    std::string text;
    std::vector<Piece> pieces, again;
    std::string keys;
  };
  // The start shared by the first two cases: 10:15, the linking word and the hour 12. What follows
  // depends on whether the end has minutes of its own.
  const std::string tenFifteen = "P#TI#HOUR10/0 P#HR#HM/0 P#TI#MIN15/41 P#HR#MINUTES/0 P#HR#HYPHEN/0 P#TI#HOUR12/0";
  const Case cases[] = {
      {"10:15-12:30",
       {{0, "10"}, {2, "15"}, {6, "12"}},
       {{2, "30"}},
       tenFifteen + " P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0"},
      {"10:15-12", {{0, "10"}, {2, "15"}, {6, "12"}}, {}, tenFifteen + " P#HR#HM/0"},
      {"10-12:30",
       {{0, "10"}, {6, "12"}, {2, "30"}},
       {},
       "P#TI#HOUR10/0 P#HR#HYPHEN/0 P#TI#HOUR12/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0"},
      // A start on the full hour: the end's minutes all the same.
      {"10:00-12:30",
       {{0, "10"}, {2, "00"}, {6, "12"}},
       {{2, "30"}},
       "P#TI#HOUR10/0 P#HR#HYPHEN/0 P#TI#HOUR12/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0"},
      {"9.00-17.00",
       {{0, "9"}, {2, "00"}, {6, "17"}},
       {{2, "00"}},
       "P#TI#HOUR09/0 P#HR#HYPHEN/0 P#TI#HOUR17/0 P#HR#HM0/0 P#TI#MIN00/41"},
      {"10:15:20-12:25",
       {{0, "10"}, {2, "15"}, {4, "20"}, {6, "12"}},
       {{2, "25"}},
       "P#TI#HOUR10/0 P#HR#HMS/0 P#TI#MIN15/41 P#HR#MS/0 P#NU#CHIFF2PL#20/41 P#HR#SECONDS/0 P#HR#HYPHEN/0 "
       "P#TI#HOUR12/0 P#HR#HM/0 P#TI#MIN25/41 P#HR#MINUTES/0"},
  };
  for (const Case& k : cases) {
    b.reset();
    b.chunk(k.text);
    NLPE_WordIn* t = b.token(10, k.text);
    const std::size_t hyphen = k.text.find('-');
    // Entry 6, the second hour, is looked for from the hyphen on and the others from the start. In
    // "9.00-17.00" the hyphen is at 4, so the first "00" stays at 2 and the repeated one is found
    // at 8.
    for (const Piece& p : k.pieces) b.piece(t, p.entry, p.text, p.entry == 6 ? hyphen : 0);
    for (const Piece& p : k.again) b.secondPiece(t, p.entry, p.text, hyphen);
    b.say(SAYS_TIME, t);
    EXPECT_EQ(b.keys(), k.keys) << k.text;
  }
}

TEST(FrenchReaders, TelephoneRunsUnderBothIds) {
  struct Case {
    std::uint16_t id;
    Read r;
  };
  // The ids differ in the country code. The first reads "33" as one number and "+3345" as 3345 in
  // full; the second says these digits one by one. Later groups are the same under both: "612"
  // gives 6 hundreds and 12.
  const Case cases[] = {
      {kLanguageFrench,
       {"0033 1 23",
        {{2, "0033 1 23"}},
        "~/44 P#NU#ZERO/41 P#NU#ZERO/41 P#NU#CHIFF2PL#33/41 ~/44 P#NU#CHIFF2PL#01/41 ~/44 P#NU#CHIFF2PL#23/41"}},
      {kLanguageFrenchSecond,
       {"0033 1 23",
        {{2, "0033 1 23"}},
        "~/44 P#NU#ZERO/41 P#NU#ZERO/41 P#NU#CHIFF2PS#03/41 P#NU#CHIFF2PS#03/41 ~/44 P#NU#CHIFF2PL#01/41 ~/44 "
        "P#NU#CHIFF2PL#23/41"}},
      {kLanguageFrench,
       {"+3345 612",
        {{2, "+3345 612"}},
        "P#TEL#+/0 P#NU#CHIFF2PL#03/41 P#NU#BILLION#THOUSAND/41 P#NU#HUNDRED#3/41 P#NU#CHIFF2PL#45/41 ~/44 "
        "P#NU#HUNDRED#6/41 P#NU#CHIFF2PL#12/41"}},
      {kLanguageFrenchSecond,
       {"+3345 612",
        {{2, "+3345 612"}},
        "P#TEL#+/0 ~/44 P#NU#CHIFF2PS#03/41 P#NU#CHIFF2PS#03/41 P#NU#CHIFF2PS#04/41 P#NU#CHIFF2PS#05/41 ~/44 "
        "P#NU#HUNDRED#6/41 P#NU#CHIFF2PL#12/41"}},
      {kLanguageFrench, {"tel +33", {{0, "tel"}, {2, "+33"}}, "P#TEL#tel/0 ~/44 P#TEL#+/0 P#NU#CHIFF2PL#33/41"}},
  };
  for (const Case& k : cases) {
    // A new bench for each case, because the language id is set before the bench opens.
    LangBench b;
    ASSERT_TRUE(openReaders(&b, k.id)) << b.why();
    EXPECT_EQ(read(&b, SAYS_TELEPHONE, k.r), k.r.keys) << std::hex << k.id << " " << k.r.text;
  }
}

TEST(FrenchReaders, MissingPiecesOrTokenSayNothing) {
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  b.chunk("x");
  for (int slot : {SAYS_NUMBER, SAYS_FRACTION, SAYS_TELEPHONE, SAYS_DATE, SAYS_TIME}) {
    // The slot is called directly with a null token. Its answer is 1, unlike the 0 that read()
    // expects, and the empty key list below shows that no word was added.
    EXPECT_EQ(b.ctx->says->slots[slot](b.s, b.ctx, nullptr), 1) << slot;
  }
  EXPECT_EQ(b.keys(), "");
  // A fraction without its lower number still returns 0, which read() checks, but it must not say
  // the upper number alone.
  EXPECT_EQ(read(&b, SAYS_FRACTION, {"1/", {{0, "1"}}, ""}), "");
}

}  // namespace KELVO_FILE_NS
