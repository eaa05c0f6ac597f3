// The Arabic readers through the says slots: the keys a token says and in which order.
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

// One piece of a token's text, filed under the entry number its reader looks in. What an entry
// means depends on the slot: in the time cases 0, 1 and 2 hold hours, minutes and seconds, while a
// fraction keeps its numerator in 0 and its denominator in 1, and an amount keeps its currency in
// 4.
struct Pieces {
  int entry;
  std::string text;
  bool second = false;  // the entry's second piece, a range's end
};

// Registers a fixed set of keys and turns a token into the string of keys said for it. Opening the
// bench is left to each test, so a test can still add words of its own first.
class ArabicReaders : public ::testing::Test {
 protected:
  void SetUp() override {
    b.languageId = 0x3356;
    b.codePage = 1256;
    std::vector<std::string> keys = {"P#NU#ZERO",  "P#NU#WA",       "P#CU#dinar",  "P#CU#dinarsing", "P#CU#riyal",
                                     "P#HR#NOON",  "P#HR#MIDNIGHT", "P#TI#HOUR09", "P#HR#sabahan",   "P#HR#HM",
                                     "P#TI#MIN30", "P#HR#MINUTES",  "P#TEL#+",     "P#DA#YEAR#19",   "P#NU#CHIFF2P#75"};
    // A time range's words.
    for (const char* key : {"P#TI#HOUR00", "P#TI#HOUR02", "P#TI#HOUR12", "P#TI#HOUR14", "P#HR#masaan", "P#HR#badazawal",
                            "P#HR#HYPHEN", "P#HR#HM0", "P#TI#MIN00"})
      keys.push_back(key);
    // These keys serve the fraction and ordinal tests. P#FR#1/4 is the one whole fraction
    // registered, so any other fraction has to be built from its parts.
    for (const char* key :
         {"P#NU#CHIFF2PL#01", "P#NU#CHIFF2PL#02", "P#NU#CHIFF2PL#03", "P#NU#CHIFFORDI#02", "P#NU#CHIFFFR#04",
          "P#FR#1/4", "P#NU#BILLION#MILLION", "P#NU#THOUSANDORDI", "P#NU#BILLION#THOUSAND", "P#NU#HUNDRED#3"})
      keys.push_back(key);
    for (char d = '0'; d <= '9'; ++d) {
      // The digit after the stem is the number's own digit and the last one its form. In the cases
      // below form 2 stands before a thousands word and form 1 elsewhere: 3000 says P#NU#AHAAD#32,
      // but 302 ends in P#NU#AHAAD#21.
      for (const char* stem : {"P#NU#AHAAD#", "P#NU#MURAKABA#", "P#NU#XUQUUD#"}) {
        keys.push_back(std::string(stem) + d + "1");
        keys.push_back(std::string(stem) + d + "2");
      }
      keys.push_back(std::string("P#NU#ALFAAD_MIEIINA#") + d + "1");
      keys.push_back(std::string("P#NU#CHIFF2PS#0") + d);
      // Here the first digit is the scale, 1 for thousand and 2 for million, and the second the
      // form the count before it calls for. 1000 takes 11, eleven thousand 12, a round hundred
      // thousand 13, two thousand 14 and three thousand 15.
      for (char f = '1'; f <= '5'; ++f) keys.push_back(std::string("P#NU#BILLION#") + d + f);
    }
    // Each key with the nature its reader asks for: number words 41, the connective 24, year halves 13.
    for (const std::string& key : keys) {
      int nature = 13;
      if (key.rfind("P#NU#", 0) == 0 || key.rfind("P#TI#MIN", 0) == 0 || key.rfind("P#DA#YEAR#", 0) == 0) nature = 41;
      // P#NU#WA also starts with P#NU#, so this must come after the general test or the connective
      // would keep 41.
      if (key == "P#NU#WA") nature = 24;
      // The closing # in the prefix matters: P#NU#CHIFF2P#75 drops back to 13, while
      // P#NU#CHIFF2PL#01 and P#NU#CHIFF2PS#07 stay at 41.
      if (key.rfind("P#NU#CHIFF2P#", 0) == 0) nature = 13;
      b.word(key, nature, "m a");
    }
  }

  // Returns the keys said, separated by spaces, each followed by a slash and its nature. The bench
  // is reset first, so one opened bench can serve a whole table of cases without keys carrying
  // over.
  std::string read(int slot, const std::string& text, const std::vector<Pieces>& pieces) {
    b.reset();
    b.chunk(text);
    NLPE_WordIn* t = b.token(5, text);
    for (const Pieces& p : pieces) {
      if (p.second) {
        // Every second piece gets the offset of the first hyphen, so a case may set the flag only
        // when its text contains one.
        b.secondPiece(t, p.entry, p.text, text.find('-'));
      } else {
        b.piece(t, p.entry, p.text);
      }
    }
    b.s->wordInCurrent = t;
    b.say(slot, t);
    return b.keys();
  }

  // GoogleTest builds a new fixture for each test, so words added in one test are not there in the
  // next.
  LangBench b;
};

TEST_F(ArabicReaders, CardinalNumbers) {
  ASSERT_TRUE(b.open()) << b.why();
  // Units come before tens, joined by the connective: 21 is one, P#NU#WA, twenty. Two thousand is
  // a single word even after a hundred, so 102000 says hundred, connective, P#NU#BILLION#14 and no
  // separate two. Leading zeros are said one by one, as in 007.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1000", "P#NU#BILLION#11/41"},
      {"2000", "P#NU#BILLION#14/41"},
      {"3000", "P#NU#AHAAD#32/41 P#NU#BILLION#15/41"},
      {"11000", "P#NU#MURAKABA#12/41 P#NU#BILLION#12/41"},
      {"101000", "P#NU#ALFAAD_MIEIINA#11/41 P#NU#WA/24 P#NU#BILLION#13/41"},
      {"102000", "P#NU#ALFAAD_MIEIINA#11/41 P#NU#WA/24 P#NU#BILLION#14/41"},
      {"300000", "P#NU#ALFAAD_MIEIINA#31/41 P#NU#BILLION#13/41"},
      {"300", "P#NU#ALFAAD_MIEIINA#31/41"},
      {"302", "P#NU#ALFAAD_MIEIINA#31/41 P#NU#WA/24 P#NU#AHAAD#21/41"},
      {"21", "P#NU#AHAAD#11/41 P#NU#WA/24 P#NU#XUQUUD#21/41"},
      {"10", "P#NU#AHAAD#01/41"},
      {"15", "P#NU#MURAKABA#51/41"},
      {"40", "P#NU#XUQUUD#41/41"},
      {"007", "P#NU#ZERO/41 P#NU#ZERO/41 P#NU#CHIFF2PS#07/41"},
      {"0", "P#NU#ZERO/41"},
      {"2001", "P#NU#BILLION#14/41 P#NU#WA/24 P#NU#AHAAD#11/41"},
      {"1000000", "P#NU#BILLION#21/41"},
  };
  for (const auto& [digits, keys] : cases) EXPECT_EQ(read(SAYS_NUMBER, digits, {}), keys) << digits;
}

// SetUp registers a singular key for dinar but none for riyal, and this difference is what shows
// the fallback.
TEST_F(ArabicReaders, MoneyTriesTheSingularForOne) {
  ASSERT_TRUE(b.open()) << b.why();
  EXPECT_EQ(read(SAYS_NUMBER, "1dinar", {{0, "1"}, {4, "dinar"}}), "P#NU#CHIFF2PS#01/41 P#CU#dinarsing/13");
  EXPECT_EQ(read(SAYS_NUMBER, "3dinar", {{0, "3"}, {4, "dinar"}}), "P#NU#CHIFF2PS#03/41 P#CU#dinar/13");
  // A currency without a singular key says the plain one.
  EXPECT_EQ(read(SAYS_NUMBER, "1riyal", {{0, "1"}, {4, "riyal"}}), "P#NU#CHIFF2PS#01/41 P#CU#riyal/13");
}

TEST_F(ArabicReaders, NoonMidnightAndHours) {
  ASSERT_TRUE(b.open()) << b.why();
  EXPECT_EQ(read(SAYS_TIME, "12:00", {{0, "12"}, {1, "00"}}), "P#HR#NOON/13");
  EXPECT_EQ(read(SAYS_TIME, "0:00", {{0, "0"}, {1, "00"}}), "P#HR#MIDNIGHT/13");
  EXPECT_EQ(read(SAYS_TIME, "9:30", {{0, "9"}, {1, "30"}}),
            "P#TI#HOUR09/13 P#HR#sabahan/13 P#HR#HM/13 P#TI#MIN30/41 P#HR#MINUTES/13");
}

TEST_F(ArabicReaders, NoonAndMidnightStandOnlyForALoneTime) {
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    std::string text;
    std::vector<Pieces> pieces;
    std::string keys;
  };
  // The same hours said alone would give P#HR#NOON or P#HR#MIDNIGHT. In a range the start keeps
  // its hour key plus a day-part word: badazawal for 12, masaan for 0.
  const Case cases[] = {
      {"12-14", {{0, "12"}, {0, "14", true}}, "P#TI#HOUR12/13 P#HR#badazawal/13 P#HR#HYPHEN/13 P#TI#HOUR14/13"},
      {"0-2", {{0, "0"}, {0, "2", true}}, "P#TI#HOUR00/13 P#HR#masaan/13 P#HR#HYPHEN/13 P#TI#HOUR02/13"},
      {"12:00-14:00",
       {{0, "12"}, {1, "00"}, {0, "14", true}, {1, "00", true}},
       "P#TI#HOUR12/13 P#HR#badazawal/13 P#HR#HYPHEN/13 P#TI#HOUR14/13 P#HR#HM0/13 P#TI#MIN00/41"},
      {"0:00-2:00",
       {{0, "0"}, {1, "00"}, {0, "2", true}, {1, "00", true}},
       "P#TI#HOUR00/13 P#HR#masaan/13 P#HR#HYPHEN/13 P#TI#HOUR02/13 P#HR#HM0/13 P#TI#MIN00/41"},
  };
  for (const Case& k : cases) EXPECT_EQ(read(SAYS_TIME, k.text, k.pieces), k.keys) << k.text;
}

// Each end of a range says its own minutes (and seconds): none dropped, none handed to the other end.
// Minutes both ends share, or a start on the full hour, stay one reading after the end.
TEST_F(ArabicReaders, TimeRangesSayEachEndsOwnMinutes) {
  // These words are needed by this test alone and are added before the bench opens. Their natures
  // follow SetUp's rule: 41 for minute numbers, 13 for the rest.
  for (const char* key : {"P#TI#HOUR10", "P#TI#HOUR17", "P#HR#HMS", "P#HR#MS", "P#HR#SECONDS"}) b.word(key, 13, "m a");
  for (const char* key : {"P#TI#MIN15", "P#TI#MIN45"}) b.word(key, 41, "m a");
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    std::string text;
    std::vector<Pieces> pieces;
    std::string keys;
  };
  // The start's full reading, the hyphen and the end's hour. The first two cases share it and
  // differ only in whether minutes follow.
  const std::string tenFifteen =
      "P#TI#HOUR10/13 P#HR#sabahan/13 P#HR#HM/13 P#TI#MIN15/41 P#HR#MINUTES/13 P#HR#HYPHEN/13 P#TI#HOUR12/13";
  const Case cases[] = {
      {"10:15-12:30",
       {{0, "10"}, {1, "15"}, {0, "12", true}, {1, "30", true}},
       tenFifteen + " P#HR#HM/13 P#TI#MIN30/41 P#HR#MINUTES/13"},
      {"10:15-12", {{0, "10"}, {1, "15"}, {0, "12", true}}, tenFifteen},
      // The only minutes, matched after the second hour, are the end's.
      {"10-12:30",
       {{0, "10"}, {0, "12", true}, {1, "30"}},
       "P#TI#HOUR10/13 P#HR#sabahan/13 P#HR#HYPHEN/13 P#TI#HOUR12/13 P#HR#HM/13 P#TI#MIN30/41 P#HR#MINUTES/13"},
      {"9.00-17.00",
       {{0, "9"}, {1, "00"}, {0, "17", true}, {1, "00", true}},
       "P#TI#HOUR09/13 P#HR#sabahan/13 P#HR#HYPHEN/13 P#TI#HOUR17/13 P#HR#HM0/13 P#TI#MIN00/41"},
      {"10:15:30-12:45",
       {{0, "10"}, {1, "15"}, {2, "30"}, {0, "12", true}, {1, "45", true}},
       "P#TI#HOUR10/13 P#HR#sabahan/13 P#HR#HMS/13 P#TI#MIN15/41 P#HR#MS/13 P#TI#MIN30/41 P#HR#SECONDS/13 "
       "P#HR#HYPHEN/13 P#TI#HOUR12/13 P#HR#HM/13 P#TI#MIN45/41 P#HR#MINUTES/13"},
  };
  for (const Case& k : cases) EXPECT_EQ(read(SAYS_TIME, k.text, k.pieces), k.keys) << k.text;
}

TEST_F(ArabicReaders, TwoDigitYearsAndTheirCentury) {
  // The flag selects the calendar and with it the century: 45 becomes 1445 or 2045, 75 becomes
  // 1375 or 1975. A single digit is only padded with zeros, and four digits pass unchanged even
  // with the flag set.
  const std::vector<std::tuple<std::string, bool, std::string>> cases = {
      {"45", true, "1445"}, {"45", false, "2045"}, {"75", false, "1975"},
      {"75", true, "1375"}, {"5", false, "0005"},  {"1998", true, "1998"},
  };
  for (const auto& [year, hegira, full] : cases) EXPECT_EQ(armYear(year, hegira), full) << year << hegira;
  ASSERT_TRUE(b.open()) << b.why();
  b.reset();
  // The year goes to the reader as an argument, so the token's text is only a placeholder.
  b.chunk("x");
  b.s->wordInCurrent = b.token(5, "x");
  // 75 is first widened to 1975, then said as a century key and a two-digit key.
  sayYear_arm(b.ctx, b.s, armYear("75", false));
  EXPECT_EQ(b.keys(), "P#DA#YEAR#19/41 P#NU#CHIFF2P#75/13");
}

// In the expected P#FR#1/4/13 only the last slash starts the nature; the one before it belongs to
// the key.
TEST_F(ArabicReaders, FractionsByKeyOrByTheirParts) {
  ASSERT_TRUE(b.open()) << b.why();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1/4", "P#FR#1/4/13"},
      // A numerator of one takes the plain ordinal, others the plural denominator.
      {"1/2", "P#NU#CHIFF2PL#01/41 P#NU#CHIFFORDI#02/41"},
      {"3/4", "P#NU#CHIFF2PL#03/41 P#NU#CHIFFFR#04/41"},
  };
  for (const auto& [text, keys] : cases) {
    // The text is cut around the slash, 3/4 into 3 and 4, so every case must contain one.
    const std::size_t slash = text.find('/');
    EXPECT_EQ(read(SAYS_FRACTION, text, {{0, text.substr(0, slash)}, {1, text.substr(slash + 1)}}), keys) << text;
  }
}

TEST_F(ArabicReaders, OrdinalsAndScaleWordsByGroup) {
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    const char* digits;
    int mode;
    const char* keys;
  };
  // The mode changes the ending, not the grouping: 2000 closes with P#NU#THOUSANDORDI in mode 2
  // and with the plain thousand in mode 0. In 0302 the leading zero is silent, and mode 1 makes
  // the final 02 an ordinal.
  const Case cases[] = {
      {"2000", 2, "P#NU#CHIFF2PL#02/41 P#NU#THOUSANDORDI/41"},
      {"2000", 0, "P#NU#CHIFF2PL#02/41 P#NU#BILLION#THOUSAND/41"},
      {"1000000", 0, "P#NU#CHIFF2PL#01/41 P#NU#BILLION#MILLION/41"},
      {"0302", 1, "P#NU#HUNDRED#3/41 P#NU#CHIFFORDI#02/41"},
  };
  for (const Case& k : cases) {
    b.reset();
    b.chunk("x");
    b.s->wordInCurrent = b.token(5, "x");
    sayNumtoPho_arm(b.ctx, b.s, k.digits, '_', k.mode);
    EXPECT_EQ(b.keys(), k.keys) << k.digits << " " << k.mode;
  }
}

// The whole number is one piece under entry 1, so the reader splits it into groups itself. In the
// expected keys ~/44 is the pause, 12 is one number word, and the zero inside 305 is said with
// P#NU#ZERO although P#NU#CHIFF2PS#00 is registered too.
TEST_F(ArabicReaders, TelephoneGroups) {
  ASSERT_TRUE(b.open()) << b.why();
  // Two digits are a number after a pause, three or more digit by digit after one.
  EXPECT_EQ(read(SAYS_TELEPHONE, "+12 305", {{1, "+12 305"}}),
            "P#TEL#+/13 ~/44 P#NU#MURAKABA#21/41 ~/44 P#NU#CHIFF2PS#03/41 P#NU#ZERO/41 P#NU#CHIFF2PS#05/41");
}

}  // namespace KELVO_FILE_NS
