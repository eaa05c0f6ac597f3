// The Swedish readers through the bench: numbers, amounts, fractions, telephone numbers, years, times
// and dates. Each case gives the token's pieces and the words expected; the voice has exactly the keys
// the expected words name (plus any a case adds), so a fallback shows when a key is left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "lang/nlpe_sws/nlpe_sws.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// An entry from kSecond on gives the second piece of entry - kSecond (the end of a range).
constexpr int kSecond = 100;

struct SayCase {
  const char* chunk;
  const char* token;
  std::map<int, std::string> pieces;      // sub-match entry -> text inside the token
  const char* expected;                   // "key/nature ..."
  std::vector<std::string> extra = {};    // keys the voice has besides those expected ("key/nature")
  std::vector<std::string> dropped = {};  // expected keys the voice lacks after all
};

// Opens a Swedish bench whose lexicon holds every "key/nature" of the lists.
bool openWith(LangBench* b, const std::vector<std::string>& words, const std::vector<std::string>& dropped) {
  b->languageId = 0x4756;
  b->readerKeys("#aeiouy", words, dropped);
  return b->open();
}

// Runs the case: the token of the slot's kind among its neighbours in the chunk.
void run(int slot, const SayCase& k) {
  LangBench b;
  std::vector<std::string> words = speech::kit::blankWords(k.expected);
  words.insert(words.end(), k.extra.begin(), k.extra.end());
  ASSERT_TRUE(openWith(&b, words, k.dropped)) << b.why();
  b.chunk(k.chunk);
  NLPE_WordIn* t = b.token(1, k.token);
  ASSERT_NE(t, nullptr);
  for (const auto& [entry, text] : k.pieces) {
    if (entry >= kSecond) {
      b.secondPiece(t, entry - kSecond, text);
    } else {
      b.piece(t, entry, text);
    }
  }
  // The rest of the chunk after the token, as one neighbour.
  const std::string chunk = k.chunk;
  const std::size_t after = chunk.find(k.token) + std::string(k.token).size();
  if (after < chunk.size() && chunk.substr(after).find_first_not_of(' ') != std::string::npos) {
    b.token(0, chunk.substr(chunk.find_first_not_of(' ', after)));
  }
  b.s->wordInCurrent = t;
  EXPECT_EQ(b.say(slot, t), 0) << k.chunk;
  EXPECT_EQ(b.keys(), k.expected) << k.chunk;
}

// Number pieces: 0 ordinal suffix, 1 currency before, 2 currency after, 3 integer, 4 scale, 5 decimals.
TEST(SwedishSays, CardinalsByGroup) {
  const SayCase cases[] = {
      {"1000", "1000", {{3, "1000"}}, "P#NU#THOUSANDS1/41 P#NU#BILLION#THOUSAND/41"},
      {"2000", "2000", {{3, "2000"}}, "P#NU#CHIFF2PL#02/41 P#NU#BILLION#THOUSAND/41"},
      {"1000000", "1000000", {{3, "1000000"}}, "P#NU#CHIFF2PL#01/41 P#NU#MILLIONS/41"},
      {"3000000", "3000000", {{3, "3000000"}}, "P#NU#CHIFF2PL#03/41 P#NU#MILLIONP/41"},
      {"3000000", "3000000", {{3, "3000000"}}, "P#NU#CHIFF2PL#03/41 P#NU#BILLION#MILLION/41"},
      {"2000000000",
       "2000000000",
       {{3, "2000000000"}},
       "P#NU#CHIFF2PL#02/41 P#NU#BILLION#BILLION/41",
       {"P#NU#BILLIONP/41"}},
      {"2003000000",
       "2003000000",
       {{3, "2003000000"}},
       "P#NU#CHIFF2PL#02/41 P#NU#BILLIONP/41 P#NU#CHIFF2PL#03/41 P#NU#MILLIONP/41"},
      {"101000", "101000", {{3, "101000"}}, "P#NU#HUNDRED#1/41 P#NU#THOUSANDS1/41 P#NU#BILLION#THOUSAND/41"},
      // The form of the last two digits follows the next word: the end, punctuation, a consonant.
      {"125", "125", {{3, "125"}}, "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#25/41"},
      {"25 ,", "25", {{3, "25"}}, "P#NU#CHIFF2P#25/41"},
      {"25 hus", "25", {{3, "25"}}, "P#NU#CHIFF2PL#25/41"},
      {"0007", "0007", {{3, "0007"}}, "0/54 0/54 0/54 7/54"},
  };
  for (const SayCase& k : cases) run(SAYS_NUMBER, k);
}

TEST(SwedishSays, OrdinalsLeadingZerosAndAmounts) {
  const SayCase cases[] = {
      {"2:a", "2:a", {{0, ":a"}, {3, "2"}}, "P#NU#CHIFFORDI#02/41"},
      {"2:a", "2:a", {{0, ":a"}, {3, "2"}}, "P#NU#CHIFF#02/41", {"P#NU#CHIFFORDI#02/41"}},
      {"1000:e", "1000:e", {{0, ":e"}, {3, "1000"}}, "P#NU#THOUSANDS1/41 P#NU#BILLORDI#THOUSAND/41"},
      {"1000:a", "1000:a", {{0, ":a"}, {3, "1000"}}, "P#NU#THOUSANDS1/41 P#NU#THOUSANDORDI/41"},
      {"300:e", "300:e", {{0, ":e"}, {3, "300"}}, "P#NU#HUNORDI#3/41"},
      // "070" and a leading zero of any length but 3 are spelled; "012" is "0" and twelve.
      {"070", "070", {{3, "070"}}, "0/54 7/54 0/54"},
      {"0123", "0123", {{3, "0123"}}, "0/54 1/54 2/54 3/54"},
      {"012", "012", {{3, "012"}}, "0/54 P#NU#CHIFF2PL#12/41"},
      // 12,5 after a currency sign: the cents are read as 50.
      {"$12,5",
       "$12,5",
       {{1, "$"}, {3, "12"}, {5, "5"}},
       "P#NU#CHIFF2PL#12/41 P#CU#$/0 P#CU#COMA/39 P#NU#CHIFF2PL#50/41 P#CU#$#C/0"},
      {"$1", "$1", {{1, "$"}, {3, "1"}}, "P#NU#CHIFF2PL#01/41 P#CU#$sing/0", {"P#CU#$/0"}},
      {"$3000000", "$3000000", {{1, "$"}, {3, "3000000"}}, "P#NU#CHIFF2PL#03/41 P#NU#MILLIONP/41 P#CU#de/0 P#CU#$/0"},
      {"12 kr", "12 kr", {{2, "kr"}, {3, "12"}}, "P#NU#CHIFF2PL#12/41 P#CU#kr/0"},
      {"-12 kr", "-12 kr", {{2, "kr"}, {3, "12"}}, "P#CU#MINUS/41 P#NU#CHIFF2PL#12/41 P#CU#kr/0"},
      // Decimals: a separator word and the digits as a number, or one by one past three.
      {"3,25", "3,25", {{3, "3"}, {5, "25"}}, "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 P#NU#CHIFF2P#25/41"},
      {"3.05", "3.05", {{3, "3"}, {5, "05"}}, "P#NU#CHIFF2PL#03/41 P#DECIMAL/39 0/54 P#NU#CHIFF2P#05/41"},
      {"3,1405",
       "3,1405",
       {{3, "3"}, {5, "1405"}},
       "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 P#NU#CHIFF2PS#01/41 P#NU#CHIFF2PS#04/41 P#NU#ZERO/41 P#NU#CHIFF2PS#05/41"},
  };
  for (const SayCase& k : cases) run(SAYS_NUMBER, k);
}

TEST(SwedishSays, FractionsCutTheSingularFromTheDenominatorsWordOnly) {
  const SayCase cases[] = {
      {"1/4", "1/4", {{0, "1"}, {1, "4"}}, "P#FR#1/4/0"},
      {"1/4", "1/4", {{0, "1"}, {1, "4"}}, "P#NU#CHIFF2PL#01/41 P#NU#CHIFFFR#04/41"},
      {"3/4", "3/4", {{0, "3"}, {1, "4"}}, "P#NU#CHIFF2PL#03/41 P#NU#CHIFFORDI#04/41"},
  };
  for (const SayCase& k : cases) run(SAYS_FRACTION, k);

  // One quarter: the fraction word loses its plural ending; three quarters keeps it.
  for (const char* numerator : {"1", "3"}) {
    LangBench b;
    ASSERT_TRUE(openWith(&b, {"P#NU#CHIFF2PL#01/41", "P#NU#CHIFF2PL#03/41", "P#NU#CHIFFFR#04/41"}, {}));
    const std::string text = std::string(numerator) + "/4";
    b.chunk(text);
    NLPE_WordIn* t = b.token(1, text);
    b.piece(t, 0, numerator);
    b.piece(t, 1, "4");
    b.say(SAYS_FRACTION, t);
    EXPECT_EQ(b.symbols(b.wordAt(0)->transcription), "a m a s") << numerator;
    EXPECT_EQ(b.symbols(b.wordAt(1)->transcription), numerator == std::string("1") ? "a m" : "a m a s");
  }
  // Without a word for the denominator, the numerator's word is never cut.
  LangBench b;
  ASSERT_TRUE(openWith(&b, {"P#NU#CHIFF2PL#01/41"}, {}));
  b.chunk("1/4");
  NLPE_WordIn* t = b.token(1, "1/4");
  b.piece(t, 0, "1");
  b.piece(t, 1, "4");
  b.say(SAYS_FRACTION, t);
  EXPECT_EQ(b.keys(), "P#NU#CHIFF2PL#01/41");
  EXPECT_EQ(b.symbols(b.wordAt(0)->transcription), "a m a s");
}

// Telephone pieces: 0 prefix, 1 digits, 2 suffix, 3 extension.
TEST(SwedishSays, TelephoneGroups) {
  const SayCase cases[] = {
      {"070-12345",
       "070-12345",
       {{1, "070-12345"}},
       "~/54 P#TEL#0/0 7/54 0/54 ~/54 P#NU#CHIFF2PL#12/41 P#NU#BILLION#THOUSAND/41 P#NU#HUNDRED#3/41 "
       "P#NU#CHIFF2PL#45/41"},
      {"073", "073", {{1, "073"}}, "~/54 P#TEL#0/0 7/54 3/54"},
      {"012", "012", {{1, "012"}}, "~/54 P#TEL#0/0 P#NU#CHIFF2PL#12/41"},
      {"tel +46 8",
       "tel +46 8",
       {{0, "tel"}, {1, "+46 8"}},
       "P#TEL#tel/0 ~/54 P#TEL#+/0 ~/54 P#NU#CHIFF2PL#46/41 ~/54 P#NU#CHIFF2PL#08/41"},
      {"12 ank 305",
       "12 ank 305",
       {{1, "12"}, {3, "305"}},
       "~/54 P#NU#CHIFF2PL#12/41 ~/54 P#NU#CHIFF2PL#03/41 P#NU#ZERO/41 P#NU#CHIFF2PL#05/41"},
  };
  for (const SayCase& k : cases) run(SAYS_TELEPHONE, k);
}

TEST(SwedishSays, YearsAsTwoPairsOrANumber) {
  struct Case {
    const char* year;
    int flags;
    const char* expected;
  };
  const Case cases[] = {
      {"1984", 0, "P#DA#YEAR#19/41 P#NU#CHIFF2P#84/13"},
      {"85", 0, "P#NU#CHIFF2PL#85/41"},
      {"985", 0x02, "P#DA#YEAR#09/41 P#NU#CHIFF2P#85/13 P#DA#S/0"},
      {"2010", 0x08, "P#DA#YEAR#20/41 P#NU#CHIFF2P#10/13 P#DA#S2/0"},
      {"2010", 0x10, "P#DA#YEAR#20/41 P#NU#CHIFF2P#10/13 P#DA#S3/0"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openWith(&b, speech::kit::blankWords(k.expected), {}));
    b.chunk(k.year);
    b.token(1, k.year);
    sayYear_sws(b.s, b.ctx, k.year, k.flags);
    EXPECT_EQ(b.keys(), k.expected) << k.year;
  }
  // Without the year key the whole year is a number.
  LangBench b;
  ASSERT_TRUE(openWith(&b,
                       {"P#NU#CHIFF2PL#19/41", "P#NU#HUNDRED#9/41", "P#NU#BILLION#THOUSAND/41", "P#NU#THOUSANDS1/41",
                        "P#NU#CHIFF2PL#84/41"},
                       {}));
  b.chunk("1984");
  b.token(1, "1984");
  sayYear_sws(b.s, b.ctx, "1984", 0);
  EXPECT_EQ(b.keys(), "P#NU#THOUSANDS1/41 P#NU#BILLION#THOUSAND/41 P#NU#HUNDRED#9/41 P#NU#CHIFF2PL#84/41");
}

// Time pieces: 0 hours, 1 minutes, 2 second minutes, 3 seconds, 4 a leading time word.
TEST(SwedishSays, TimesOfDay) {
  const SayCase cases[] = {
      {"12.00", "12.00", {{0, "12"}, {1, "00"}}, "P#HR#NOON/0"},
      {"0.00", "0.00", {{0, "0"}, {1, "00"}}, "P#HR#MIDNIGHT/0"},
      {"kl 12.00", "kl 12.00", {{4, "kl"}, {0, "12"}, {1, "00"}}, "P#HR#kl/0 P#TI#HOUR12/0 P#HR#HM0/0 P#TI#MIN00/41"},
      {"12.00", "12.00", {{0, "12"}, {1, "00"}}, "P#TI#HOUR12/0 P#HR#HM0/0 P#TI#MIN00/41", {}, {"P#HR#NOON"}},
      {"09.30", "09.30", {{0, "09"}, {1, "30"}}, "P#TI#MIN09/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0"},
      {"10.05.30",
       "10.05.30",
       {{0, "10"}, {1, "05"}, {3, "30"}},
       "P#TI#HOUR10/0 P#HR#HMS/0 P#TI#MIN05/41 P#HR#MS/0 P#NU#CHIFF2PL#30/41 P#HR#SECONDS/0"},
      {"10.01.01",
       "10.01.01",
       {{0, "10"}, {1, "01"}, {3, "01"}},
       "P#TI#HOUR10/0 P#HR#HMS/0 P#TI#MIN01/41 P#HR#MS1/0 P#NU#CHIFF2PL#01/41 P#HR#SECOND/0"},
      {"0.00.30",
       "0.00.30",
       {{0, "0"}, {1, "00"}, {3, "30"}},
       "P#TI#HOUR00/0 P#HR#HMS0/0 P#HR#MS0/0 P#NU#CHIFF2PL#30/41 P#HR#SECONDS/0"},
      // A range: the end's minutes above 0 make "P#HR#HM", then the minutes reader says them.
      {"10.15-12.30",
       "10.15-12.30",
       {{0, "10"}, {1, "15"}, {2, "30"}},
       "P#TI#HOUR10/0 P#HR#HM/0 P#TI#MIN15/41 P#HR#HYPHEN/0 P#TI#HOUR12/0 P#HR#HM/0 P#HR#HM0/0 P#TI#MIN30/41 "
       "P#HR#MINUTES/0"},
      // Minutes only after the second hour are the end's, in the minutes part or the second minutes part.
      {"10-12.30",
       "10-12.30",
       {{0, "10"}, {1, "30"}},
       "P#TI#HOUR10/0 P#HR#HYPHEN/0 P#TI#HOUR12/0 P#HR#HM/0 P#HR#HM0/0 P#TI#MIN30/41",
       {"P#HR#MINUTES/0"}},
      {"10-12.30",
       "10-12.30",
       {{0, "10"}, {2, "30"}},
       "P#TI#HOUR10/0 P#HR#HYPHEN/0 P#TI#HOUR12/0 P#HR#HM/0 P#HR#HM0/0 P#TI#MIN30/41",
       {"P#HR#MINUTES/0"}},
      // A start's seconds come before the hyphen; seconds after the end hour go with the end's minutes.
      {"10.15.30-12",
       "10.15.30-12",
       {{0, "10"}, {1, "15"}, {3, "30"}},
       "P#TI#HOUR10/0 P#HR#HMS/0 P#TI#MIN15/41 P#HR#MS/0 P#NU#CHIFF2PL#30/41 P#HR#SECONDS/0 P#HR#HYPHEN/0 "
       "P#TI#HOUR12/0"},
      {"10-12.30.15",
       "10-12.30.15",
       {{0, "10"}, {1, "30"}, {3, "15"}},
       "P#TI#HOUR10/0 P#HR#HYPHEN/0 P#TI#HOUR12/0 P#HR#HM/0 P#HR#HMS/0 P#TI#MIN30/41 P#HR#MS/0 P#NU#CHIFF2PL#15/41 "
       "P#HR#SECONDS/0"},
      // Noon and midnight stand only for a lone time: a range from either keeps its end.
      {"12.00-14.00",
       "12.00-14.00",
       {{0, "12"}, {1, "00"}, {2, "00"}},
       "P#TI#HOUR12/0 P#TI#MIN00/41 P#HR#HYPHEN/0 P#TI#HOUR14/0 P#TI#MIN00/41 P#HR#HM0/0",
       {"P#HR#NOON/0"}},
      {"0.00-2.00",
       "0.00-2.00",
       {{0, "0"}, {1, "00"}, {2, "00"}},
       "P#TI#HOUR00/0 P#TI#MIN00/41 P#HR#HYPHEN/0 P#TI#HOUR02/0 P#TI#MIN00/41 P#HR#HM0/0",
       {"P#HR#MIDNIGHT/0"}},
      // The end's hours as the hours' second piece, written after a word rather than a "-".
      {"10.15 till 12.30",
       "10.15 till 12.30",
       {{0, "10"}, {kSecond + 0, "12"}, {1, "15"}, {2, "30"}},
       "P#TI#HOUR10/0 P#HR#HM/0 P#TI#MIN15/41 P#HR#HYPHEN/0 P#TI#HOUR12/0 P#HR#HM/0 P#HR#HM0/0 P#TI#MIN30/41 "
       "P#HR#MINUTES/0"},
  };
  for (const SayCase& k : cases) run(SAYS_TIME, k);
}

// Date pieces by entry: 0 day, 2 weekday, 4 month number, 6 month name, 8 year (10 without it), 12 and
// 14 a year range, 18 a second name field, 24 a name field; kSecond + entry the entry's second piece.
TEST(SwedishSays, NumericDates) {
  const SayCase cases[] = {
      {"5.3.2010",
       "5.3.2010",
       {{0, "5"}, {4, "3"}, {8, "2010"}},
       "P#NU#CHIFF2P#05/41 P#NU#CHIFF2P#03/41 P#DA#YEAR#20/41 P#NU#CHIFF2P#10/13"},
      {"05.03.2010",
       "05.03.2010",
       {{0, "05"}, {4, "03"}, {8, "2010"}},
       "P#TI#MIN05/41 P#TI#MIN03/41 P#DA#YEAR#20/41 P#NU#CHIFF2P#10/13"},
      {"2010-03-25",
       "2010-03-25",
       {{8, "2010"}, {4, "03"}, {0, "25"}},
       "P#DA#YEAR#20/41 P#NU#CHIFF2P#10/13 P#TI#MIN03/41 P#TI#MIN25/41"},
      {"2010-12-25",
       "2010-12-25",
       {{8, "2010"}, {4, "12"}, {0, "25"}},
       "P#DA#YEAR#20/41 P#NU#CHIFF2P#10/13 P#NU#CHIFF2P#12/41 P#TI#MIN25/41"},
      {"5.3.85",
       "5.3.85",
       {{0, "5"}, {4, "3"}, {8, "85"}},
       "P#NU#CHIFF2P#05/41 P#NU#CHIFF2P#03/41 P#DA#YEAR#19/41 P#NU#CHIFF2P#85/13"},
      {"5.3.10",
       "5.3.10",
       {{0, "5"}, {4, "3"}, {8, "10"}},
       "P#NU#CHIFF2P#05/41 P#NU#CHIFF2P#03/41 P#DA#YEAR#20/41 P#NU#CHIFF2P#10/13"},
      {"5.3", "5.3", {{0, "5"}, {4, "3"}}, "P#NU#CHIFF2P#05/41 P#NU#CHIFF2P#03/41"},
      // The year of the fallback entry, and the first entry before it.
      {"5.3.2010",
       "5.3.2010",
       {{0, "5"}, {4, "3"}, {10, "2010"}},
       "P#NU#CHIFF2P#05/41 P#NU#CHIFF2P#03/41 P#DA#YEAR#20/41 P#NU#CHIFF2P#10/13"},
      {"5.3.85 2010",
       "5.3.85 2010",
       {{0, "5"}, {4, "3"}, {8, "85"}, {10, "2010"}},
       "P#NU#CHIFF2P#05/41 P#NU#CHIFF2P#03/41 P#DA#YEAR#19/41 P#NU#CHIFF2P#85/13",
       {"P#DA#YEAR#20/41", "P#NU#CHIFF2P#10/13"}},
      // A name field alone does not keep the numeric reading away, nor is it said there.
      {"5.3 lordagen",
       "5.3 lordagen",
       {{0, "5"}, {4, "3"}, {24, "lordagen"}},
       "P#NU#CHIFF2P#05/41 P#NU#CHIFF2P#03/41",
       {"P#DA#lordagen/0"}},
      // A second month number is never said.
      {"5.3-4",
       "5.3-4",
       {{0, "5"}, {4, "3"}, {kSecond + 4, "4"}},
       "P#NU#CHIFF2P#05/41 P#NU#CHIFF2P#03/41",
       {"P#NU#CHIFF2P#04/41"}},
  };
  for (const SayCase& k : cases) run(SAYS_DATE, k);

  // Day "/" month, a blank and the year, with "/" marked: the linked reading.
  LangBench b;
  const char* expected = "P#DA#DAY#05/41 P#DA#LINK/0 P#DA#DAY#03/13 P#DA#YEAR#20/41 P#NU#CHIFF2P#10/13";
  ASSERT_TRUE(openWith(&b, speech::kit::blankWords(expected), {}));
  b.ctx->charVectors[512 + '/'] |= 0x20;
  b.chunk("5/3 2010");
  NLPE_WordIn* t = b.token(1, "5/3 2010");
  b.piece(t, 0, "5");
  b.piece(t, 4, "3");
  b.piece(t, 8, "2010");
  b.say(SAYS_DATE, t);
  EXPECT_EQ(b.keys(), expected);
  // Without the mark on "/" the same date is read as numbers.
  b.ctx->charVectors[512 + '/'] &= static_cast<std::uint8_t>(~0x20);
  b.reset();
  b.chunk("5/3 2010");
  t = b.token(1, "5/3 2010");
  b.piece(t, 0, "5");
  b.piece(t, 4, "3");
  b.piece(t, 8, "2010");
  b.say(SAYS_DATE, t);
  EXPECT_EQ(b.keys(), "P#DA#YEAR#20/41 P#NU#CHIFF2P#10/13");
}

TEST(SwedishSays, DatesWithNamesAndRanges) {
  const SayCase cases[] = {
      // Weekday, day, month name: order "1302".
      {"fredag 5 mars",
       "fredag 5 mars",
       {{2, "fredag"}, {0, "5"}, {6, "mars"}},
       "P#DA#fredag/41 P#DA#DAY#05/41 P#DA#2NDEXTRA/0 P#DA#mars/0 P#DA#3RDEXTRA/0"},
      // Month name, then the day: order "1402".
      {"mars 5", "mars 5", {{6, "mars"}, {0, "5"}}, "P#DA#mars/0 P#DA#DAY#05/41"},
      // A month name, a day and a weekday after them: order "4102".
      {"mars 5 fredag",
       "mars 5 fredag",
       {{6, "mars"}, {0, "5"}, {2, "fredag"}},
       "P#DA#mars/0 P#DA#fredag/41 P#DA#DAY#05/41"},
      // A day range with a month number.
      {"5-7/3",
       "5-7/3",
       {{0, "5"}, {kSecond + 0, "7"}, {4, "3"}},
       "P#DA#DAY#05/41 P#DA#HYPHENDAY/0 P#DA#DAY#07/41 P#DA#2NDEXTRA/0 P#DA#MONTH#03/41"},
      // A name field is said after the weekday in order "1302", and not at all in "1402".
      {"fredag lordagen den 5 mars",
       "fredag lordagen den 5 mars",
       {{2, "fredag"}, {24, "lordagen"}, {0, "5"}, {6, "mars"}},
       "P#DA#fredag/41 P#DA#lordagen/0 P#DA#DAY#05/41 P#DA#2NDEXTRA/0 P#DA#mars/0 P#DA#3RDEXTRA/0"},
      {"mars 5 lordagen",
       "mars 5 lordagen",
       {{6, "mars"}, {0, "5"}, {24, "lordagen"}},
       "P#DA#mars/0 P#DA#DAY#05/41",
       {"P#DA#lordagen/0"}},
      // The year of the fallback entry after the words of an order.
      {"5 mars 2010",
       "5 mars 2010",
       {{0, "5"}, {6, "mars"}, {10, "2010"}},
       "P#DA#DAY#05/41 P#DA#2NDEXTRA/0 P#DA#mars/0 P#DA#3RDEXTRA/0 P#DA#YEAR#20/41 P#NU#CHIFF2P#10/13"},
      // A day range across two months: each day with its own month.
      {"30/6-2/7",
       "30/6-2/7",
       {{0, "30"}, {4, "6"}, {kSecond + 0, "2"}, {kSecond + 4, "7"}},
       "P#DA#DAY#30/41 P#DA#2NDEXTRA/0 P#DA#MONTH#06/41 P#DA#HYPHENDAY/0 P#DA#DAY#02/41 P#DA#2NDEXTRA/0 "
       "P#DA#MONTH#07/41"},
      // A year range after the other words.
      {"5 mars 1990-1995",
       "5 mars 1990-1995",
       {{0, "5"}, {6, "mars"}, {12, "1990"}, {14, "1995"}},
       "P#DA#DAY#05/41 P#DA#2NDEXTRA/0 P#DA#mars/0 P#DA#3RDEXTRA/0 P#DA#YEAR#19/41 P#NU#CHIFF2P#90/13 "
       "P#DA#HYPHENYEAR/0 P#DA#YEAR#19/41 P#NU#CHIFF2P#95/13"},
      // A year with a month name is read as written.
      {"5 mars 85",
       "5 mars 85",
       {{0, "5"}, {6, "mars"}, {8, "85"}},
       "P#DA#DAY#05/41 P#DA#2NDEXTRA/0 P#DA#mars/0 P#DA#3RDEXTRA/0 P#NU#CHIFF2PL#85/41"},
  };
  for (const SayCase& k : cases) run(SAYS_DATE, k);
}

TEST(SwedishSays, MissingPiecesMakeNothing) {
  LangBench b;
  ASSERT_TRUE(openWith(&b, {}, {}));
  for (int slot : {SAYS_NUMBER, SAYS_TELEPHONE, SAYS_DATE, SAYS_TIME, SAYS_FRACTION}) {
    EXPECT_EQ(b.ctx->says->slots[slot](b.s, b.ctx, nullptr), 1) << slot;
  }
  EXPECT_EQ(sayNumtoPho_sws(b.ctx->layerArena, b.ctx, b.s, nullptr, 0, 0), 0);
  EXPECT_EQ(sayNumtoPho_sws(b.ctx->layerArena, b.ctx, b.s, "000", 0, 0), 1);
  EXPECT_EQ(b.keys(), "");
}

}  // namespace KELVO_FILE_NS
