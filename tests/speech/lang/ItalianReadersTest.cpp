// The Italian readers through the says slots of an Italian voice: the keys each token becomes, with the
// natures they are asked with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/nlpe_iti/nlpe_iti.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "speech/lang/ReaderTable.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

using Read = kit::ReaderCase;
using kit::readAll;
using kit::readOne;

// The transcriptions are mere fillers, as the reader tests compare keys and natures. Which keys
// exist does matter: a reading can change when one is absent, as the noon case shows. Call this
// before open(), and add further words for a single test before open() as well.
void italianKeys(LangBench* b) {
  // Stores one key under two natures of equal weight, so that the nature in a result is the
  // reader's choice. The month key shows it: "5/3/07" asks for P#DA#MONTH#03 with 13, while
  // "5-7/3" asks for it with 41.
  auto both = [&](const std::string& key, int first, int second) {
    kit::TextDictEntry e{key, first, "m a"};
    e.pairs = {{first, 50}, {second, 50}};
    b->lexicon.entries.push_back(e);
  };
  kit::addTwoDigitWords(b);
  for (char d = '1'; d <= '9'; ++d) {
    // The std::string is needed: adding a char to a plain literal would move the pointer instead
    // of appending the digit.
    b->word(std::string("P#NU#HUNDRED#") + d, 41, "s a");
    b->word(std::string("P#NU#HUNORDI#") + d, 41, "s i");
  }
  for (const char* k : {"P#NU#BILLIONS1",
                        "P#NU#BILLIONS",
                        "P#NU#BILLIONP",
                        "P#NU#BILLION#BILLION",
                        "P#NU#BILLION#BILLIONS",
                        "P#NU#MILLIONS1",
                        "P#NU#MILLIONS",
                        "P#NU#MILLIONP",
                        "P#NU#BILLION#MILLION",
                        "P#NU#BILLION#MILLIONS",
                        "P#NU#THOUSANDS1",
                        "P#NU#BILLION#THOUSAND",
                        "P#NU#BILLION#THOUSANDS",
                        "P#NU#BILLORDI#THOUSAND",
                        "P#NU#ZERO",
                        "P#NU#POINT",
                        "P#CU#MINUS",
                        "P#DA#YEAR#19",
                        "P#DA#YEAR#20",
                        "P#DA#DAY#05",
                        "P#DA#luned\xEC",
                        "P#TI#MIN05",
                        "P#TI#MIN30"})
    b->word(k, 41, "m i");
  for (const char* k : {"P#NU#COMA", "P#DECIMAL", "P#DA#1STEXTRA", "P#DA#2NDEXTRA", "P#DA#3RDEXTRA"})
    b->word(k, 39, "m o");
  both("P#CU#COMA", 39, 41);
  both("P#DA#MONTH#03", 13, 41);
  // A hex escape takes in every hex digit that follows it. "\x80sing" works because s is not one;
  // a suffix starting with a letter from a to f would need the literal split in two.
  for (const char* k :
       {"P#CU#\x80",         "P#CU#\x80sing", "P#CU#\x80#C", "P#CU#\x80#Csing", "P#CU#\xA3sing", "P#CU#de",
        "P#CU#km",           "P#TEL#+",       "P#FR#1/4",    "P#DA#HYPHENYEAR", "P#DA#marzo",    "P#DA#Mmar",
        "P#HR#MIDNIGHT",     "P#HR#NOON",     "P#HR#HM",     "P#HR#HMS0",       "P#HR#MS",       "P#HR#MS0",
        "P#HR#MS1",          "P#HR#MINUTES",  "P#HR#SECOND", "P#HR#SECONDS",    "P#HR#am",       "P#HR#night#pm",
        "P#HR#afternoon#pm", "P#TI#HOUR03",   "P#TI#HOUR09", "P#TI#HOUR10",     "P#TI#HOUR12",   "P#TI#HOUR14"})
    b->word(k, 0, "t a");
  // Only 0 to 5 are present, enough for "012345" and the leading zeros in the cases. A number case
  // with another digit read singly needs its word added here.
  for (const char* letter : {"0", "1", "2", "3", "4", "5"}) b->word(letter, 53, "s e");
  // Ranges.
  for (const char* k : {"P#DA#HYPHENDAY", "P#HR#HYPHEN", "P#HR#spell#pm", "P#TI#HOUR13", "P#TI#HOUR00"})
    b->word(k, 0, "t a");
  b->word("P#DA#DAY#07", 41, "m i");
  both("P#DA#MONTH#04", 13, 41);
}

// Sets no phonemes, unlike the opener of the module tests, since only keys and natures are
// compared here.
bool openReaders(LangBench* b) {
  b->languageId = kLanguageItalian;
  italianKeys(b);
  return b->open();
}

TEST(ItalianReaders, Numbers) {
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // A lone thousand is a single key with no one before it, while 101 000 is said as a hundred,
  // P#NU#THOUSANDS1 and the plural. Leading zeros are said one by one: "007" gives two zeros and
  // then seven, and "012345" goes digit by digit. Two decimals such as 75 form one number, but
  // "7500" is read by digits with its final zeros. Comma or point, and the minus of "-3", come
  // from the token text, because the pieces do not hold them. In "2,5" with a currency the 5
  // becomes 50; "1,01" takes the singular for both units.
  readAll(&b, SAYS_NUMBER,
          {
              {"1 000", {}, "P#NU#BILLION#THOUSAND/41"},
              {"101 000", {}, "P#NU#HUNDRED#1/41 P#NU#THOUSANDS1/41 P#NU#BILLION#THOUSANDS/41"},
              {"21 000", {}, "P#NU#CHIFF2PL#21/41 P#NU#BILLION#THOUSANDS/41"},
              {"2 000 000", {}, "P#NU#CHIFF2PL#02/41 P#NU#MILLIONP/41"},
              {"1 000 000", {}, "P#NU#MILLIONS1/41 P#NU#MILLIONS/41"},
              {"31 000 000", {}, "P#NU#CHIFF2P#31/41 P#NU#MILLIONP/41"},
              {"1 000 000 000", {}, "P#NU#BILLIONS1/41 P#NU#BILLION#BILLION/41"},
              {"000", {}, "0/54 0/54 0/54"},
              {"007", {}, "0/54 0/54 P#NU#CHIFF2PL#07/41"},
              {"012345", {}, "0/54 1/54 2/54 3/54 4/54 5/54"},
              {"3\xB0", {{0, "3"}, {4, "\xB0"}}, "P#NU#CHIFFORDI#03/41"},
              {"200\xB0", {{0, "200"}, {4, "\xB0"}}, "P#NU#HUNORDI#2/41"},
              {"3,75", {{0, "3"}, {2, "75"}}, "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 P#NU#CHIFF2PL#75/41"},
              {"3.75", {{0, "3"}, {2, "75"}}, "P#NU#CHIFF2PL#03/41 P#NU#POINT/41 P#NU#CHIFF2PL#75/41"},
              {"3,7500",
               {{0, "3"}, {2, "7500"}},
               "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 P#NU#CHIFF2PL#07/41 P#NU#CHIFF2PL#05/41 P#NU#ZERO/41 P#NU#ZERO/41"},
              {"3,05", {{0, "3"}, {2, "05"}}, "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 0/54 P#NU#CHIFF2PL#05/41"},
              // Amounts: cents after "P#CU#COMA", a single decimal being tens of cents.
              {"2,5 \x80",
               {{0, "2"}, {2, "5"}, {6, "\x80"}},
               "P#NU#CHIFF2PL#02/41 P#CU#\x80/0 P#CU#COMA/39 P#NU#CHIFF2PL#50/41 P#CU#\x80#C/0"},
              {"1,01 \x80",
               {{0, "1"}, {2, "01"}, {6, "\x80"}},
               "P#NU#CHIFF2PL#01/41 P#CU#\x80sing/0 P#CU#COMA/39 P#NU#CHIFF2PL#01/41 P#CU#\x80#Csing/0"},
              {"1 \xA3", {{0, "1"}, {6, "\xA3"}}, "P#NU#CHIFF2PS#01/41 P#CU#\xA3sing/0"},
              {"2 000 000 \x80",
               {{0, "2 000 000"}, {6, "\x80"}},
               "P#NU#CHIFF2PL#02/41 P#NU#MILLIONP/41 P#CU#de/0 P#CU#\x80/0"},
              {"-3 \x80", {{0, "3"}, {6, "\x80"}}, "P#CU#MINUS/41 P#NU#CHIFF2PL#03/41 P#CU#\x80/0"},
              {"3 km", {{0, "3"}, {8, "km"}}, "P#NU#CHIFF2PL#03/41 P#CU#km/0"},
          });
  // A listed token takes the short form.
  EXPECT_EQ(readOne(&b, SAYS_NUMBER, {"21", {}, ""}, 13), "P#NU#CHIFF2P#21/41");
}

TEST(ItalianReaders, FractionsAndTelephoneNumbers) {
  LangBench b;
  // Added ahead of openReaders(), which opens the bench.
  b.word("P#NU#CHIFFFR#04", 41, "m a");
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // A quarter has a key of its own, so "1/4" is one word, while "1/5" is said as one plus an
  // ordinal. For "3/4" the denominator uses the fraction word added above, and for "3/5" the
  // ordinal.
  readAll(&b, SAYS_FRACTION,
          {
              {"1/4", {{0, "1"}, {2, "4"}}, "P#FR#1/4/0"},
              {"1/5", {{0, "1"}, {2, "5"}}, "P#NU#CHIFF2PL#01/41 P#NU#CHIFFORDI#05/41"},
              {"3/4", {{0, "3"}, {2, "4"}}, "P#NU#CHIFF2PL#03/41 P#NU#CHIFFFR#04/41"},
              {"3/5", {{0, "3"}, {2, "5"}}, "P#NU#CHIFF2PL#03/41 P#NU#CHIFFORDI#05/41"},
          });
  // A short number in one group is read as a number: "112" is a hundred and twelve. With a second
  // group or a leading zero it goes digit by digit, and each such group is preceded by "~". The
  // prefix after the plus sign is kept whole, so "+39" gives 39 with no "~" before it.
  readAll(&b, SAYS_TELEPHONE,
          {
              {"112", {{2, "112"}}, "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#12/41"},
              {"112 345",
               {{2, "112 345"}},
               "~/44 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#02/41 ~/44 P#NU#CHIFF2PL#03/41 "
               "P#NU#CHIFF2PL#04/41 P#NU#CHIFF2PL#05/41"},
              {"0112", {{2, "0112"}}, "~/44 P#NU#ZERO/41 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#02/41"},
              {"+39 06 1234",
               {{2, "+39 06 1234"}},
               "P#TEL#+/0 P#NU#CHIFF2PL#39/41 ~/44 P#NU#ZERO/41 P#NU#CHIFF2PL#06/41 ~/44 P#NU#CHIFF2PL#01/41 "
               "P#NU#CHIFF2PL#02/41 P#NU#CHIFF2PL#03/41 P#NU#CHIFF2PL#04/41"},
          });
}

TEST(ItalianReaders, DatesInEveryArrangement) {
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // A two-digit year gets its century from its value: 07 is read with P#DA#YEAR#20 and 57 with
  // P#DA#YEAR#19. The extra word before the month appears when the day comes first and is absent
  // when the month name leads. In "1995-7" the end of the range borrows the decade of the start,
  // so 7 is read as 97. A last argument of true in a piece marks the second value of the same
  // entry, as with the 7 of "5-7 marzo".
  readAll(&b, SAYS_DATE,
          {
              {"5/3/07",
               {{0, "5"}, {4, "3"}, {8, "07"}},
               "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/41 "
               "P#NU#CHIFF2PL#07/13"},
              {"5/3/57",
               {{0, "5"}, {4, "3"}, {8, "57"}},
               "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/13 P#DA#3RDEXTRA/39 P#DA#YEAR#19/41 "
               "P#NU#CHIFF2PL#57/13"},
              // Day first: the weekday, the day, then the month.
              {"luned\xEC 5 marzo",
               {{2, "luned\xEC"}, {0, "5"}, {6, "marzo"}},
               "P#DA#luned\xEC/41 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#marzo/0"},
              {"5 mar", {{0, "5"}, {6, "mar"}}, "P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#Mmar/0"},
              // Month name first: a weekday after the month name.
              {"marzo luned\xEC 5",
               {{6, "marzo"}, {2, "luned\xEC"}, {0, "5"}},
               "P#DA#marzo/0 P#DA#luned\xEC/41 P#DA#DAY#05/41"},
              // Weekday first: nothing after the day.
              {"marzo 5", {{6, "marzo"}, {0, "5"}}, "P#DA#marzo/0 P#DA#DAY#05/41"},
              {"5 marzo 1984",
               {{0, "5"}, {6, "marzo"}, {8, "1984"}},
               "P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#marzo/0 P#DA#YEAR#19/41 P#NU#CHIFF2PL#84/13"},
              // A range of days: the second piece of the day's entry.
              {"5-7 marzo",
               {{0, "5"}, {0, "7", 0, true}, {6, "marzo"}},
               "P#DA#DAY#05/41 P#DA#HYPHENDAY/0 P#DA#DAY#07/41 P#DA#2NDEXTRA/39 P#DA#marzo/0"},
              {"5-7/3",
               {{0, "5"}, {0, "7", 2, true}, {4, "3"}},
               "P#DA#DAY#05/41 P#DA#HYPHENDAY/0 P#DA#DAY#07/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/41"},
              // A range across two months: each day with its own month.
              {"5/3-7/4",
               {{0, "5"}, {4, "3"}, {0, "7", 4, true}, {4, "4", 4, true}},
               "P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/41 P#DA#HYPHENDAY/0 P#DA#DAY#07/41 P#DA#2NDEXTRA/39 "
               "P#DA#MONTH#04/41"},
              {"1995-7",
               {{12, "1995"}, {14, "7"}},
               "P#DA#YEAR#19/41 P#NU#CHIFF2PL#95/13 P#DA#HYPHENYEAR/0 P#NU#CHIFF2PL#97/41"},
          });
}

TEST(ItalianReaders, TimesOfDay) {
  LangBench b;
  ASSERT_TRUE(openReaders(&b)) << b.why();
  // Midnight and noon have their own words only for a bare full hour: "12:00:05" names the hour,
  // and the ranges "12-14" and "0-9" do too. Seconds of 00 are not spoken but change the joining
  // word to P#HR#HMS0, and 01 takes the singular P#HR#SECOND. With pm the hour picks the period: 3
  // gives afternoon and 10 gives night. The two "9-13 pm" cases have the same text; the extra "-"
  // piece alone turns the period into P#HR#spell#pm.
  readAll(&b, SAYS_TIME,
          {
              {"00:00", {{0, "00"}, {2, "00", 3}}, "P#HR#MIDNIGHT/0"},
              {"12:00", {{0, "12"}, {2, "00"}}, "P#HR#NOON/0"},
              {"12:00:05",
               {{0, "12"}, {2, "00"}, {4, "05"}},
               "P#TI#HOUR12/0 P#HR#MS0/0 P#NU#ZERO/41 P#NU#CHIFF2PL#05/41 P#HR#SECONDS/0"},
              {"14:05", {{0, "14"}, {2, "05"}}, "P#TI#HOUR14/0 P#HR#HM/0 P#NU#ZERO/41 P#TI#MIN05/41 P#HR#MINUTES/0"},
              {"14:30:00", {{0, "14"}, {2, "30"}, {4, "00", 6}}, "P#TI#HOUR14/0 P#HR#HMS0/0 P#TI#MIN30/41"},
              {"14:30:01",
               {{0, "14"}, {2, "30"}, {4, "01"}},
               "P#TI#HOUR14/0 P#TI#MIN30/41 P#HR#MS/0 P#NU#ZERO/41 P#NU#CHIFF2PL#01/41 P#HR#SECOND/0"},
              {"10 pm", {{0, "10"}, {10, "pm"}}, "P#TI#HOUR10/0 P#HR#night#pm/0"},
              {"3 pm", {{0, "3"}, {10, "pm"}}, "P#TI#HOUR03/0 P#HR#afternoon#pm/0"},
              {"9 am", {{0, "9"}, {8, "am"}}, "P#TI#HOUR09/0 P#HR#am/0"},
              // Ranges: the second hours, the minutes of the range's end, and the period by its end.
              {"9-10:30",
               {{0, "9"}, {0, "10", 0, true}, {2, "30"}},
               "P#TI#HOUR09/0 P#HR#HYPHEN/0 P#TI#HOUR10/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0"},
              {"12-14", {{0, "12"}, {0, "14", 0, true}}, "P#TI#HOUR12/0 P#HR#HYPHEN/0 P#TI#HOUR14/0"},
              {"0-9", {{0, "0"}, {0, "9", 0, true}}, "P#TI#HOUR00/0 P#HR#HYPHEN/0 P#TI#HOUR09/0"},
              {"9-13 pm",
               {{0, "9"}, {0, "13", 0, true}, {12, "-"}, {10, "pm"}},
               "P#TI#HOUR09/0 P#HR#HYPHEN/0 P#TI#HOUR13/0 P#HR#spell#pm/0"},
              {"9-13 pm",
               {{0, "9"}, {0, "13", 0, true}, {10, "pm"}},
               "P#TI#HOUR09/0 P#HR#HYPHEN/0 P#TI#HOUR13/0 P#HR#night#pm/0"},
          });
  // Without its key, noon is read as a time.
  LangBench plain;
  italianKeys(&plain);
  // The key has to go after italianKeys() has added it and before open(). The hour is then said
  // alone, since minutes of 00 add nothing.
  plain.drop("P#HR#NOON");
  plain.languageId = kLanguageItalian;
  ASSERT_TRUE(plain.open()) << plain.why();
  EXPECT_EQ(readOne(&plain, SAYS_TIME, {"12:00", {{0, "12"}, {2, "00"}}, ""}), "P#TI#HOUR12/0");
}

// Each end of a range says its own minutes (and seconds): none dropped, none handed to the other end.
TEST(ItalianReaders, TimeRangesSayEachEndsOwnMinutes) {
  LangBench b;
  b.languageId = kLanguageItalian;
  italianKeys(&b);
  // These keys are used by this test alone, so they are added here and not in the shared list.
  for (const char* k : {"P#TI#MIN15", "P#TI#MIN45"}) b.word(k, 41, "m i");
  b.word("P#TI#HOUR17", 0, "t a");
  ASSERT_TRUE(b.open()) << b.why();
  // Ends at the second hour, so it is the whole reading of "10:15-12" and the beginning of the one
  // for "10:15-12:30", which goes on with the minutes of its own end.
  const std::string tenFifteen = "P#TI#HOUR10/0 P#HR#HM/0 P#TI#MIN15/41 P#HR#MINUTES/0 P#HR#HYPHEN/0 P#TI#HOUR12/0";
  // Minutes of 00 are silent at either end, so "9.00-17.00" is just two hours around the hyphen.
  // In "10:30-12:30", where both ends have the same minutes, they are spoken once, after the
  // second hour. With seconds at the start alone, the first end uses P#HR#MS and the second keeps
  // the form for hours and minutes.
  readAll(&b, SAYS_TIME,
          {
              {"10:15-12:30",
               {{0, "10"}, {2, "15"}, {0, "12", 0, true}, {2, "30", 0, true}},
               tenFifteen + " P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0"},
              {"10:15-12", {{0, "10"}, {2, "15"}, {0, "12", 0, true}}, tenFifteen},
              // A start on the full hour: the end's minutes all the same.
              {"10:00-12:30",
               {{0, "10"}, {2, "00"}, {0, "12", 0, true}, {2, "30", 0, true}},
               "P#TI#HOUR10/0 P#HR#HYPHEN/0 P#TI#HOUR12/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0"},
              {"9.00-17.00",
               {{0, "9"}, {2, "00"}, {0, "17", 0, true}, {2, "00", 5, true}},
               "P#TI#HOUR09/0 P#HR#HYPHEN/0 P#TI#HOUR17/0"},
              {"10:30-12:30",
               {{0, "10"}, {2, "30"}, {0, "12", 0, true}, {2, "30", 6, true}},
               "P#TI#HOUR10/0 P#HR#HYPHEN/0 P#TI#HOUR12/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0"},
              {"10:15:30-12:45",
               {{0, "10"}, {2, "15"}, {4, "30"}, {0, "12", 0, true}, {2, "45", 0, true}},
               "P#TI#HOUR10/0 P#TI#MIN15/41 P#HR#MS/0 P#NU#CHIFF2PL#30/41 P#HR#SECONDS/0 P#HR#HYPHEN/0 "
               "P#TI#HOUR12/0 P#HR#HM/0 P#TI#MIN45/41 P#HR#MINUTES/0"},
          });
}

TEST(ItalianReaders, GenderAndOrdinalMode) {
  // Pound and lira forms are feminine in either letter case; other text, an empty string and a
  // null pointer give "m". The number cases show the same split, with P#NU#CHIFF2PS#01 for one
  // pound and P#NU#CHIFF2PL#01 for one euro.
  for (const char* f : {"\xA3", "l.", "L", "lire", "LIRA"}) EXPECT_STREQ(getGenderITI(f), "f") << f;
  for (const char* m : {"\x80", "", "dollari"}) EXPECT_STREQ(getGenderITI(m), "m") << m;
  EXPECT_STREQ(getGenderITI(nullptr), "m");
  // Zero means no ordinal ending. The singulars o and a give 1 and 2 and their forms with s give 3
  // and 4; the raised signs count as the matching singular, and a point before the sign makes no
  // difference.
  const std::vector<std::pair<const char*, int>> modes = {{"", 0},   {"o", 1},    {"os", 3},    {"a", 2},
                                                          {"as", 4}, {"\xAA", 2}, {".\xAA", 2}, {"\xB0", 1}};
  for (const auto& [suffix, mode] : modes) EXPECT_EQ(ordinalModeITI(suffix), mode) << suffix;
}

}  // namespace KELVO_FILE_NS
