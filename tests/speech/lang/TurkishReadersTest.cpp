// The Turkish readers through the bench: acronyms with a case ending after an apostrophe, numbers,
// amounts, years, fractions, telephone numbers, times and dates. Each case gives the token's pieces and
// the words expected; the voice has exactly the keys the expected words name (plus any a case adds), so a
// fallback shows when a key is left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "lang/nlpe_tut/nlpe_tut.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/phocode_dico.h"
#include "support/voicekit/LangBench.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;
using speech::kit::LangBench;
namespace kit = speech::kit;

namespace KELVO_FILE_NS {

struct SayCase {
  const char* chunk;
  const char* token;
  std::map<int, std::string> pieces;        // sub-match entry -> text inside the token
  const char* expected;                     // "key/nature ..."
  std::vector<std::string> extra = {};      // keys the voice has besides those expected ("key/nature")
  std::vector<std::string> dropped = {};    // expected keys the voice lacks after all
  std::map<int, std::string> seconds = {};  // entry -> its second piece (searched after the first)
};

// Opens a Turkish bench whose lexicon holds every "key/nature" of the lists.
bool openWith(LangBench* b, const std::vector<std::string>& words, const std::vector<std::string>& dropped = {}) {
  b->languageId = 0x4856;
  b->codePage = 1254;
  b->readerKeys("#aeiou", words, dropped);
  return b->open();
}

// Runs the case: the token among its neighbours in the chunk.
void run(int slot, const SayCase& k) {
  LangBench b;
  std::vector<std::string> words = kit::blankWords(k.expected);
  words.insert(words.end(), k.extra.begin(), k.extra.end());
  ASSERT_TRUE(openWith(&b, words, k.dropped)) << b.why();
  b.chunk(k.chunk);
  NLPE_WordIn* t = b.token(1, k.token);
  ASSERT_NE(t, nullptr);
  for (const auto& [entry, text] : k.pieces) b.piece(t, entry, text);
  for (const auto& [entry, text] : k.seconds) {
    const std::size_t first = std::string(k.token).find(k.pieces.at(entry));
    b.secondPiece(t, entry, text, first + k.pieces.at(entry).size());
  }
  // The rest of the chunk after the token, as one neighbour.
  const std::string chunk = k.chunk;
  const std::size_t after = chunk.find(k.token) + std::string(k.token).size();
  if (after < chunk.size() && chunk.substr(after).find_first_not_of(' ') != std::string::npos) {
    b.token(0, chunk.substr(chunk.find_first_not_of(' ', after)));
  }
  EXPECT_EQ(b.say(slot, t), 0) << k.chunk;
  EXPECT_EQ(b.keys(), k.expected) << k.chunk;
}

// ---- Acronyms ----

TEST(TurkishAcronyms, DictionaryWordsWithOrWithoutTheirDots) {
  for (const char* text : {"nato", "n.a.t.o.", "n. a. t. o."}) {
    LangBench b;
    ASSERT_TRUE(openWith(&b, {"nato/13"}));
    b.chunk(text);
    NLPE_WordIn* t = b.token(1, text);
    EXPECT_EQ(b.say(SAYS_ACRONYM, t), 0);
    EXPECT_EQ(b.keys(), "nato/3") << text;
    EXPECT_EQ(t->firstWord, b.wordAt(0));
    EXPECT_EQ(t->wordCount, 1);
  }
}

// The ending after the apostrophe is read by the letter-to-sound rules (the bench's rules read a, i, m, s)
// and joined to the stem's reading: one word of the whole token text.
TEST(TurkishAcronyms, AnEndingAfterAnApostropheJoinsTheStemsReading) {
  struct Case {
    const char* text;
    const char* sound;
  };
  const Case cases[] = {
      {"abd'si", "a m i s i"},     // the stem from the dictionary
      {"a.b.d.'ma", "a m i m a"},  // its dots dropped first
      {"xs'am", "i i s a m"},      // a stem the dictionary lacks is spelled
      // An ending the rules read as no pronounceable word is spelled.
      {"abd'ssss", "a m i i s i s i s i s"},
  };
  for (const Case& k : cases) {
    LangBench b;
    b.languageId = 0x4856;
    b.codePage = 1254;
    b.word("abd", 13, "a m i");
    b.word("x", 53, "i");
    b.word("s", 53, "i s");
    ASSERT_TRUE(b.open()) << b.why();
    b.chunk(k.text);
    NLPE_WordIn* t = b.token(1, k.text);
    EXPECT_EQ(b.say(SAYS_ACRONYM, t), 0);
    ASSERT_NE(b.wordAt(0), nullptr) << k.text;
    EXPECT_EQ(b.keys(), std::string(k.text) + "/41");
    EXPECT_EQ(b.wordAt(1), nullptr);
    EXPECT_EQ(t->firstWord, b.wordAt(0));
    EXPECT_EQ(t->wordCount, 1);
    EXPECT_EQ(b.symbols(b.wordAt(0)->transcription), k.sound) << k.text;
  }
}

// Rules that read every letter as "a" when told (their external byte 2) that they read an ending.
TEST(TurkishAcronyms, TheRulesReadAnEndingAsAnEndingAndTheNextWordAsAWord) {
  LangBench b;
  b.languageId = 0x4856;
  b.codePage = 1254;
  b.phonemes = {{"#", 0, 0}, {"a", 1, 2}, {"i", 1, 2}, {"m", 6, 2}, {"_", 5, 0}};
  kit::RuleTreeSpec tree;
  tree.names = {"#", "a", "i", "m", "_", "-"};
  tree.features = "ST";
  tree.nodes = {{1, 4, {{2, 1}, {0, 0, 1}}}, {2, 4, {{'a', 1}, {'i', 2}, {'m', 3}}}};
  b.resources.push_back({"PHO", "bench.pho", "RAM", kit::ruleTree(tree)});
  b.word("mi", 13, "m i");
  ASSERT_TRUE(b.open()) << b.why();
  ASSERT_NE(b.ctx->phoTree, nullptr);
  b.chunk("mi'mi");
  NLPE_WordIn* t = b.token(1, "mi'mi");
  EXPECT_EQ(b.say(SAYS_ACRONYM, t), 0);
  ASSERT_NE(b.wordAt(0), nullptr);
  EXPECT_EQ(b.symbols(b.wordAt(0)->transcription), "m i a a");
  std::uint16_t* codes = nullptr;
  std::uint8_t nature = 0;
  ASSERT_EQ(getCodedTransFromDicoOrRules(b.ctx->layerArena, b.ctx, "mim", &nature, &codes, nullptr), 0);
  EXPECT_EQ(b.symbols(codes), "m i m");
}

TEST(TurkishAcronyms, WithoutAnApostropheOrWithoutRulesTheStemIsRead) {
  // No dictionary word and no apostrophe: read or spelled by the engine's choice, the dots gone.
  {
    LangBench b;
    ASSERT_TRUE(openWith(&b, {"x/53", "s/53", "m/53"}));
    b.chunk("x.s.m.");
    NLPE_WordIn* t = b.token(1, "x.s.m.");
    EXPECT_EQ(b.say(SAYS_ACRONYM, t), 0);
    ASSERT_NE(b.wordAt(0), nullptr);
    EXPECT_EQ(std::string(b.wordAt(0)->text), "xsm");
    EXPECT_EQ(std::string(t->text), "x.s.m.");
  }
  // A voice without letter-to-sound rules cannot read the ending: the stem alone is the word.
  LangBench b;
  b.phonemes = {{"#", 0, 0}, {"a", 1, 2}, {"m", 6, 2}, {"s", 6, 0}, {"_", 5, 0}};
  ASSERT_TRUE(openWith(&b, {"abd/13"}));
  ASSERT_EQ(b.ctx->phoTree, nullptr);
  b.chunk("abd'si");
  NLPE_WordIn* t = b.token(1, "abd'si");
  EXPECT_EQ(b.say(SAYS_ACRONYM, t), 0);
  EXPECT_EQ(b.keys(), "abd/3");
}

// ---- Numbers ----

// Number pieces: 0 ordinal suffix, 1 currency before, 2 currency after, 3 integer, 4 scale, 5 decimals.
TEST(TurkishNumbers, CardinalsAndOrdinals) {
  const SayCase cases[] = {
      // One thousand is the scale word alone, also before hundreds; "one" is said after hundreds.
      {"1000", "1000", {{3, "1000"}}, "P#NU#BILLION#THOUSAND/41", {"P#NU#THOUSANDS1/41"}},
      {"1100", "1100", {{3, "1100"}}, "P#NU#BILLION#THOUSAND/41 P#NU#HUNDRED#1/41", {"P#NU#THOUSANDS1/41"}},
      {"101000", "101000", {{3, "101000"}}, "P#NU#HUNDRED#1/41 P#NU#THOUSANDS1/41 P#NU#BILLION#THOUSAND/41"},
      {"2000", "2000", {{3, "2000"}}, "P#NU#CHIFF2PL#02/41 P#NU#BILLION#THOUSAND/41"},
      {"3000000", "3000000", {{3, "3000000"}}, "P#NU#CHIFF2PL#03/41 P#NU#MILLIONP/41"},
      {"2000000000",
       "2000000000",
       {{3, "2000000000"}},
       "P#NU#CHIFF2PL#02/41 P#NU#BILLION#BILLION/41",
       {"P#NU#BILLIONP/41"}},
      // The last two digits by the next word: a vowel, punctuation, the end, or a consonant after hundreds.
      {"125 ev", "125", {{3, "125"}}, "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#25/41", {"P#NU#CHIFF2PS#25/41"}},
      {"125 ,", "125", {{3, "125"}}, "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#25/41", {"P#NU#CHIFF2PS#25/41"}},
      {"125", "125", {{3, "125"}}, "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#25/41", {"P#NU#CHIFF2PS#25/41"}},
      {"125 kitap", "125", {{3, "125"}}, "P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#25/41", {"P#NU#CHIFF2PL#25/41"}},
      {"25 kitap", "25", {{3, "25"}}, "P#NU#CHIFF2PL#25/41", {"P#NU#CHIFF2PS#25/41"}},
      // Any ordinal suffix is mode 1.
      {"5.", "5.", {{0, "."}, {3, "5"}}, "P#NU#CHIFFORDI#05/41"},
      {"1000.", "1000.", {{0, "."}, {3, "1000"}}, "P#NU#BILLORDI#THOUSAND/41", {"P#NU#THOUSANDORDI/41"}},
      // Leading zeros are spelled, except before an amount's currency.
      {"0012", "0012", {{3, "0012"}}, "0/54 0/54 P#NU#CHIFF2PL#12/41"},
      {"$0012", "$0012", {{1, "$"}, {3, "0012"}}, "P#NU#CHIFF2PL#12/41 P#CU#$/0", {"0/53"}},
  };
  for (const SayCase& k : cases) run(SAYS_NUMBER, k);
}

TEST(TurkishNumbers, AmountsAndDecimals) {
  const SayCase cases[] = {
      {"$12,5",
       "$12,5",
       {{1, "$"}, {3, "12"}, {5, "5"}},
       "P#NU#CHIFF2PL#12/41 P#CU#$/0 P#CU#COMA/39 P#NU#CHIFF2PL#50/41 P#CU#$#C/0"},
      {"$12,01",
       "$12,01",
       {{1, "$"}, {3, "12"}, {5, "01"}},
       "P#NU#CHIFF2PL#12/41 P#CU#$/0 P#CU#COMA/39 P#NU#CHIFF2PL#01/41 P#CU#$#Csing/0",
       {"0/53", "P#CU#$#C/0"}},
      {"$1", "$1", {{1, "$"}, {3, "1"}}, "P#NU#CHIFF2PL#01/41 P#CU#$sing/0", {"P#CU#$/0"}},
      {"$3000000", "$3000000", {{1, "$"}, {3, "3000000"}}, "P#NU#CHIFF2PL#03/41 P#NU#MILLIONP/41 P#CU#de/0 P#CU#$/0"},
      // With a scale word and decimals the amount's words come after the decimals.
      {"$3,5 milyon",
       "$3,5 milyon",
       {{1, "$"}, {3, "3"}, {5, "5"}, {4, "milyon"}},
       "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 P#NU#CHIFF2PL#05/41 P#CU#milyon/0 P#CU#$/0"},
      {"12 tl", "12 tl", {{2, "tl"}, {3, "12"}}, "P#NU#CHIFF2PL#12/41 P#CU#tl/0"},
      {"-12 tl", "-12 tl", {{2, "tl"}, {3, "12"}}, "P#CU#MINUS/41 P#NU#CHIFF2PL#12/41 P#CU#tl/0"},
      {"3,25", "3,25", {{3, "3"}, {5, "25"}}, "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 P#NU#CHIFF2PL#25/41"},
      {"3.05", "3.05", {{3, "3"}, {5, "05"}}, "P#NU#CHIFF2PL#03/41 P#DECIMAL/39 0/54 P#NU#CHIFF2PL#05/41"},
      // Four decimals and more: digit by digit.
      {"3,1405",
       "3,1405",
       {{3, "3"}, {5, "1405"}},
       "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#04/41 P#NU#ZERO/41 P#NU#CHIFF2PL#05/41"},
  };
  for (const SayCase& k : cases) run(SAYS_NUMBER, k);

  // The currency signs "DM", "L", "S" and "W" keep their case in the key; others pass the table.
  for (const char* currency : {"L", "DM", "TL"}) {
    LangBench b;
    const std::string key = std::string("P#CU#") + (currency == std::string("TL") ? "tl" : currency);
    ASSERT_TRUE(openWith(&b, {"P#NU#CHIFF2PL#12/41", key + "/0"}));
    b.chunk("12");
    b.token(1, "12");
    sayNum_tut(b.ctx->layerArena, b.ctx, b.s, "12", nullptr, nullptr, nullptr, nullptr, currency, 0, 0);
    EXPECT_EQ(b.keys(), "P#NU#CHIFF2PL#12/41 " + key + "/0") << currency;
  }
}

TEST(TurkishNumbers, YearsAsTwoPairsOrANumber) {
  struct Case {
    const char* year;
    int flags;
    const char* expected;
  };
  const Case cases[] = {
      {"1984", 0, "P#DA#YEAR#19/41 P#NU#CHIFF2P#84/13"},
      {"85", 0, "P#NU#CHIFF2PL#85/41"},
      {"0085", 0, "0/54 0/54 P#NU#CHIFF2PL#85/41"},
      {"985", 0x02, "P#DA#YEAR#09/41 P#NU#CHIFF2P#85/13 P#DA#S/0"},
      {"2010", 0x08, "P#DA#YEAR#20/41 P#NU#CHIFF2P#10/13 P#DA#S2/0"},
      {"2010", 0x18, "P#DA#YEAR#20/41 P#NU#CHIFF2P#10/13 P#DA#S2/0"},
      {"2010", 0x10, "P#DA#YEAR#20/41 P#NU#CHIFF2P#10/13 P#DA#S3/0"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openWith(&b, kit::blankWords(k.expected)));
    b.chunk(k.year);
    b.token(1, k.year);
    EXPECT_GT(sayYear_tut(b.s, b.ctx, k.year, k.flags), 0) << k.year;
    EXPECT_EQ(b.keys(), k.expected) << k.year;
  }
}

TEST(TurkishNumbers, Fractions) {
  const SayCase cases[] = {
      {"1/2", "1/2", {{0, "1"}, {1, "2"}}, "P#FR#1/2/0"},
      // Without the fraction's key: the numerator, then the denominator as an ordinal.
      {"3/4", "3/4", {{0, "3"}, {1, "4"}}, "P#NU#CHIFF2PL#03/41 P#NU#CHIFFORDI#04/41"},
  };
  for (const SayCase& k : cases) run(SAYS_FRACTION, k);

  // After a whole number: "tam" first.
  LangBench b;
  ASSERT_TRUE(openWith(&b, {"P#NU#CHIFF2PL#02/41", "P#CU#tam/41", "P#FR#3/4/0"}));
  b.chunk("2 3/4");
  NLPE_WordIn* whole = b.token(10, "2");
  b.say(SAYS_NUMBER, whole);
  NLPE_WordIn* t = b.token(1, "3/4");
  b.piece(t, 0, "3");
  b.piece(t, 1, "4");
  EXPECT_EQ(b.say(SAYS_FRACTION, t), 0);
  EXPECT_EQ(b.keys(), "P#NU#CHIFF2PL#02/41 P#CU#tam/41 P#FR#3/4/0");
}

// Telephone pieces: 0 prefix, 1 digits, 2 suffix, 3 extension.
TEST(TurkishNumbers, TelephoneRuns) {
  const SayCase cases[] = {
      // Four digits are a number, five are digit by digit.
      {"1234", "1234", {{1, "1234"}}, "~/54 P#NU#BILLION#THOUSAND/41 P#NU#HUNDRED#2/41 P#NU#CHIFF2PL#34/41"},
      {"12305",
       "12305",
       {{1, "12305"}},
       "~/54 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#02/41 P#NU#CHIFF2PL#03/41 P#NU#ZERO/41 P#NU#CHIFF2PL#05/41"},
      {"0212 55",
       "0212 55",
       {{1, "0212 55"}},
       "~/54 0/54 P#NU#HUNDRED#2/41 P#NU#CHIFF2PL#12/41 ~/54 P#NU#CHIFF2PL#55/41"},
      {"tel +90 12",
       "tel +90 12",
       {{0, "tel"}, {1, "+90 12"}},
       "P#TEL#tel/0 ~/54 P#TEL#+/0 ~/54 P#NU#CHIFF2PL#90/41 ~/54 P#NU#CHIFF2PL#12/41"},
      {"12 dahili 305",
       "12 dahili 305",
       {{1, "12"}, {2, "dahili"}, {3, "305"}},
       "~/54 P#NU#CHIFF2PL#12/41 P#TEL#dahili/0 ~/54 P#NU#CHIFF2PL#03/41 P#NU#ZERO/41 P#NU#CHIFF2PL#05/41"},
  };
  for (const SayCase& k : cases) run(SAYS_TELEPHONE, k);
}

// Time pieces: 0 hours (its second piece the end of a range), 1 minutes (its second piece the end's
// minutes), 3 seconds, 4 a leading time word, 5 "am", 6 "pm".
TEST(TurkishTimes, HoursMinutesAndSeconds) {
  const SayCase cases[] = {
      {"12:00", "12:00", {{0, "12"}, {1, "00"}}, "P#HR#NOON/0"},
      {"00:00", "00:00", {{0, "00"}, {1, "00"}}, "P#HR#MIDNIGHT/0"},
      {"12:00", "12:00", {{0, "12"}, {1, "00"}}, "P#TI#HOUR12/0 P#HR#HM0/0", {}, {"P#HR#NOON"}},
      {"saat 12:00", "saat 12:00", {{4, "saat"}, {0, "12"}, {1, "00"}}, "P#HR#saat/0 P#TI#HOUR12/0 P#HR#HM0/0"},
      {"09:30", "09:30", {{0, "09"}, {1, "30"}}, "P#TI#HOUR09/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0"},
      {"10:05:30",
       "10:05:30",
       {{0, "10"}, {1, "05"}, {3, "30"}},
       "P#TI#HOUR10/0 P#HR#HMS/0 P#TI#MIN05/41 P#HR#MS/0 P#TI#MIN30/41 P#HR#SECONDS/0"},
      {"10:01:01",
       "10:01:01",
       {{0, "10"}, {1, "01"}, {3, "01"}},
       "P#TI#HOUR10/0 P#HR#HMS/0 P#TI#MIN01/41 P#HR#MS1/0 P#TI#MIN01/41 P#HR#SECOND/0"},
      {"10:00:00", "10:00:00", {{0, "10"}, {1, "00"}, {3, "00"}}, "P#TI#HOUR10/0 P#HR#HMS0/0", {"P#TI#MIN00/41"}},
      {"00:00:30",
       "00:00:30",
       {{0, "00"}, {1, "00"}, {3, "30"}},
       "P#TI#HOUR00/0 P#HR#HMS0/0 P#HR#MS0/0 P#TI#MIN30/41 P#HR#SECONDS/0",
       {"P#HR#MIDNIGHT/0", "P#TI#MIN00/41"}},
      // Each end of a range says its own minutes (and seconds); minutes matched only after the second
      // hour are the end's, and a start on the full hour leaves the end's minutes alone after it.
      {"10:15-12:30",
       "10:15-12:30",
       {{0, "10"}, {1, "15"}},
       "P#TI#HOUR10/0 P#HR#HM/0 P#TI#MIN15/41 P#HR#MINUTES/0 P#HR#HYPHEN/0 P#TI#HOUR12/0 P#HR#HM/0 P#TI#MIN30/41 "
       "P#HR#MINUTES/0",
       {},
       {},
       {{0, "12"}, {1, "30"}}},
      {"10:15-12",
       "10:15-12",
       {{0, "10"}, {1, "15"}},
       "P#TI#HOUR10/0 P#HR#HM/0 P#TI#MIN15/41 P#HR#MINUTES/0 P#HR#HYPHEN/0 P#TI#HOUR12/0",
       {},
       {},
       {{0, "12"}}},
      {"10-12:30",
       "10-12:30",
       {{0, "10"}, {1, "30"}},
       "P#TI#HOUR10/0 P#HR#HYPHEN/0 P#TI#HOUR12/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0",
       {},
       {},
       {{0, "12"}}},
      {"9.00-17.00",
       "9.00-17.00",
       {{0, "9"}, {1, "00"}},
       "P#TI#HOUR09/0 P#HR#HYPHEN/0 P#TI#HOUR17/0 P#HR#HM0/0",
       {"P#TI#MIN00/41"},
       {},
       {{0, "17"}, {1, "00"}}},
      {"10:15:30-12:45",
       "10:15:30-12:45",
       {{0, "10"}, {1, "15"}, {3, "30"}},
       "P#TI#HOUR10/0 P#HR#HMS/0 P#TI#MIN15/41 P#HR#MS/0 P#TI#MIN30/41 P#HR#SECONDS/0 P#HR#HYPHEN/0 P#TI#HOUR12/0 "
       "P#HR#HM/0 P#TI#MIN45/41 P#HR#MINUTES/0",
       {},
       {},
       {{0, "12"}, {1, "45"}}},
      // Noon and midnight stand only for a lone time: a range from either keeps its end.
      {"12:00-14:00",
       "12:00-14:00",
       {{0, "12"}, {1, "00"}},
       "P#TI#HOUR12/0 P#HR#HYPHEN/0 P#TI#HOUR14/0 P#HR#HM0/0",
       {"P#HR#NOON/0"},
       {},
       {{0, "14"}, {1, "00"}}},
      {"00:00-02:00",
       "00:00-02:00",
       {{0, "00"}, {1, "00"}},
       "P#TI#HOUR00/0 P#HR#HYPHEN/0 P#TI#HOUR02/0 P#HR#HM0/0",
       {"P#HR#MIDNIGHT/0"},
       {},
       {{0, "02"}, {1, "00"}}},
      {"10:30 pm",
       "10:30 pm",
       {{0, "10"}, {1, "30"}, {6, "pm"}},
       "P#TI#HOUR10/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0 P#HR#pm/0"},
      // A marker is a time word: 12:00 with it is read as hours.
      {"12:00 am",
       "12:00 am",
       {{0, "12"}, {1, "00"}, {5, "am"}},
       "P#TI#HOUR12/0 P#HR#HM0/0 P#HR#am/0",
       {"P#HR#NOON/0"}},
  };
  for (const SayCase& k : cases) run(SAYS_TIME, k);
}

// ---- Dates ----

// Date pieces by entry: 0 day (a second piece the end of a day range), 2 weekday, 4 month number (a
// second piece a second month), 6 month name, 8 year, 12 and 14 a year range.
TEST(TurkishDates, NumericDatesAlwaysDayMonthYear) {
  const char* full =
      "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/41 "
      "P#NU#CHIFF2P#10/13";
  const SayCase cases[] = {
      {"5.3.2010", "5.3.2010", {{0, "5"}, {4, "3"}, {8, "2010"}}, full},
      {"2010-03-05", "2010-03-05", {{8, "2010"}, {4, "03"}, {0, "05"}}, full},
      {"5.3.10", "5.3.10", {{0, "5"}, {4, "3"}, {8, "10"}}, full},
      {"5.3.85",
       "5.3.85",
       {{0, "5"}, {4, "3"}, {8, "85"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/13 P#DA#3RDEXTRA/39 P#DA#YEAR#19/41 "
       "P#NU#CHIFF2P#85/13"},
      {"5.3",
       "5.3",
       {{0, "5"}, {4, "3"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/13 P#DA#3RDEXTRA/39"},
      // A second month number is never said.
      {"5.3-4",
       "5.3-4",
       {{0, "5"}, {4, "3"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/13 P#DA#3RDEXTRA/39",
       {"P#DA#MONTH#04/13"},
       {},
       {{4, "4"}}},
  };
  for (const SayCase& k : cases) run(SAYS_DATE, k);
}

TEST(TurkishDates, DatesWithNamesRangesAndTheWorkingYear) {
  const SayCase cases[] = {
      // A day and a month name: order "1302", the month name last and no third link word.
      {"5 mart", "5 mart", {{0, "5"}, {6, "mart"}}, "P#DA#DAY#05/41 P#DA#2NDEXTRA/0 P#DA#mart/0", {"P#DA#3RDEXTRA/0"}},
      // With a month name a two-digit year is a year of four digits ...
      {"5 mart 85",
       "5 mart 85",
       {{0, "5"}, {6, "mart"}, {8, "85"}},
       "P#DA#DAY#05/41 P#DA#2NDEXTRA/0 P#DA#mart/0 P#DA#YEAR#19/41 P#NU#CHIFF2P#85/13"},
      // ... without one it is the number it is.
      {"cuma 5.3.85",
       "cuma 5.3.85",
       {{2, "cuma"}, {0, "5"}, {4, "3"}, {8, "85"}},
       "P#DA#cuma/41 P#DA#DAY#05/41 P#DA#2NDEXTRA/0 P#DA#MONTH#03/41 P#NU#CHIFF2PL#85/41",
       {"P#DA#YEAR#19/41", "P#NU#CHIFF2P#85/13"}},
      // A second month number silences the month number and the year range.
      {"cuma 5.3-4 1990-1995",
       "cuma 5.3-4 1990-1995",
       {{2, "cuma"}, {0, "5"}, {4, "3"}, {12, "1990"}, {14, "1995"}},
       "P#DA#cuma/41 P#DA#DAY#05/41 P#DA#2NDEXTRA/0",
       {"P#DA#MONTH#03/41", "P#DA#YEAR#19/41", "P#DA#HYPHENYEAR/0"},
       {},
       {{4, "4"}}},
      {"5 mart 1990-1995",
       "5 mart 1990-1995",
       {{0, "5"}, {6, "mart"}, {12, "1990"}, {14, "1995"}},
       "P#DA#DAY#05/41 P#DA#2NDEXTRA/0 P#DA#mart/0 P#DA#YEAR#19/41 P#NU#CHIFF2P#90/13 P#DA#HYPHENYEAR/0 "
       "P#DA#YEAR#19/41 P#NU#CHIFF2P#95/13"},
      // A day range.
      {"5-7 mart",
       "5-7 mart",
       {{0, "5"}, {6, "mart"}},
       "P#DA#DAY#05/41 P#DA#HYPHENDAY/0 P#DA#DAY#07/41 P#DA#2NDEXTRA/0 P#DA#mart/0",
       {},
       {},
       {{0, "7"}}},
      // A day range across two months: each day with its own month.
      {"5.3-7.4",
       "5.3-7.4",
       {{0, "5"}, {4, "3"}},
       "P#DA#DAY#05/41 P#DA#2NDEXTRA/0 P#DA#MONTH#03/41 P#DA#HYPHENDAY/0 P#DA#DAY#07/41 P#DA#2NDEXTRA/0 "
       "P#DA#MONTH#04/41",
       {},
       {},
       {{0, "7"}, {4, "4"}}},
      // A month name first: order "1402"; a weekday after it: order "4102".
      {"mart 5", "mart 5", {{6, "mart"}, {0, "5"}}, "P#DA#mart/0 P#DA#DAY#05/41"},
      {"mart 5 cuma", "mart 5 cuma", {{6, "mart"}, {0, "5"}, {2, "cuma"}}, "P#DA#mart/0 P#DA#cuma/41 P#DA#DAY#05/41"},
  };
  for (const SayCase& k : cases) run(SAYS_DATE, k);
}

TEST(TurkishReaders, MissingInputsMakeNothing) {
  LangBench b;
  ASSERT_TRUE(openWith(&b, {}));
  for (int slot : {SAYS_NUMBER, SAYS_TELEPHONE, SAYS_DATE, SAYS_TIME, SAYS_FRACTION}) {
    EXPECT_EQ(b.ctx->says->slots[slot](b.s, b.ctx, nullptr), 1) << slot;
  }
  EXPECT_EQ(b.ctx->says->slots[SAYS_ACRONYM](b.s, b.ctx, nullptr), 0);
  EXPECT_EQ(sayNumtoPho_tut(b.ctx->layerArena, b.ctx, b.s, nullptr, 0, 0), 0);
  EXPECT_EQ(sayNumtoPho_tut(b.ctx->layerArena, b.ctx, b.s, "000", 0, 0), 1);
  EXPECT_EQ(sayTeleph_tut(b.ctx->layerArena, b.ctx, b.s, "1234", 4), 0);
  char plain[] = "abd";
  int made = 7;
  EXPECT_EQ(sayAcronym_tut(b.ctx->workArena, b.ctx, b.s, plain, "abd", &made), 0);
  EXPECT_EQ(made, 7);
  EXPECT_EQ(b.keys(), "");
}

}  // namespace KELVO_FILE_NS
