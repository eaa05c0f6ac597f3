// The English modules (0x3756, and 0x4D56 with lakh and crore grouping) through the bench: their set-up,
// the junction rules across words under both ids, full hours, the three date orders, the lakh integer
// reader and the fractions it reads.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "lang/nlpe_dad/nlpe_dad.h"
#include "lang/nlpe_eng/nlpe_eng.h"
#include "lang/nlpe_eni/nlpe_eni.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/NLPE.h"
#include "speech/lang/NumberKeyLexicon.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchWord;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

constexpr std::uint16_t kEnglish = 0x3756;
constexpr std::uint16_t kLakh = 0x4D56;

// Entry, text, where to look for it; an entry from kSecond on is the second piece of entry - kSecond.
using Piece = std::tuple<int, std::string, std::size_t>;
constexpr int kSecond = 100;

bool openNumbers(LangBench* b, std::uint16_t id, const char* drop = nullptr) {
  b->languageId = id;
  kit::addNumberKeys(b);
  if (drop) b->drop(drop);
  kit::addCharacterLists(b);
  for (const char* key : {"P#HR#early", "P#HR#late", "P#DA#monday", "P#NU#BILLION#LAKH", "P#NU#BILLORDI#LAKH",
                          "P#NU#HUNDRED#ONE", "P#HR#MS", "P#NU#CHIFFMP#21"})
    b->word(key, 41, "m a");
  return b->open();
}

// The token's text in a chunk after the words before it (each its own token).
std::string sayItem(LangBench* b, int slot, const std::string& text, const std::vector<Piece>& pieces,
                    const std::string& before = "") {
  b->reset();
  b->chunk(before.empty() ? text : before + " " + text);
  if (!before.empty()) {
    b->token(13, before);
    b->token(13, " ");
  }
  NLPE_WordIn* t = b->token(1, text);
  for (const auto& [entry, piece, from] : pieces) {
    if (entry >= kSecond) {
      b->secondPiece(t, entry - kSecond, piece, from);
    } else {
      b->piece(t, entry, piece, from);
    }
  }
  b->say(slot, t);
  return b->keys();
}

std::string readLakh(LangBench* b, const std::string& digits, int mode, char next = '_') {
  b->reset();
  b->chunk(digits);
  b->token(1, digits);
  sayNumtoPho_eni(b->s, b->ctx, digits.c_str(), next, mode);
  return b->keys();
}

// Vowels (class 1), the pause, consonants; "z" a sibilant (0x04), "k" voiceless (0x08).
void englishPhonemes(LangBench* b, bool full = true) {
  b->phonemes = {{"#", 0, 0}, {"a", 1, 0}, {"u", 1, 0}, {"_", 5, 0}, {"t", 6, 0}, {"k", 6, 8}, {"z", 6, 4},
                 {"d", 6, 0}, {"D", 6, 0}, {"n", 6, 0}, {"m", 6, 0}, {"r", 6, 0}, {"w", 6, 0}, {"j", 6, 0}};
  if (full) {
    for (const char* v : {"i", "I", "@"}) b->phonemes.push_back({v, 1, 0});
    for (const char* k : {"s", "?"}) b->phonemes.push_back({k, 6, 0});
  }
}

// The phonemes without the vowels' stress digits, words separated by " | ".
std::string plainPhonemes(const LangBench& b) {
  std::string out;
  for (char ch : b.phonemeString()) {
    if (ch < '0' || ch > '9') out += ch;
  }
  return out;
}

// The slots of both ids are in ModuleSetUpTest.
TEST(EngSetUp, BothIdsFillTheEnglishCodeTable) {
  for (std::uint16_t id : {kEnglish, kLakh}) {
    LangBench b;
    englishPhonemes(&b);
    b.languageId = id;
    ASSERT_TRUE(b.open()) << b.why();
    // All eight symbols are in this voice.
    for (int i = 0; i < ENG_CODES; ++i) EXPECT_NE(postPhoCode_gen(b.ctx, i), 0xFFFF) << i;
    EXPECT_EQ(postPhoCode_gen(b.ctx, ENG_GLOTTAL), b.code("?"));
  }
}

TEST(EngPostPhonetize, JunctionRowsUnderBothIds) {
  struct Case {
    const char* what;
    std::vector<BenchWord> words;
    const char* english;
    const char* lakh;
  };
  const std::vector<Case> cases = {
      {"the before a vowel", {{"The", 15, "D @"}, {"apple", 13, "a1 m"}}, "D i | a m", "D i | a m"},
      {"the before a consonant", {{"the", 15, "D @"}, {"man", 13, "m a1 n"}}, "D @ | m a n", "D @ | m a n"},
      {"the date article", {{"P#DA#1STEXTRA", 39, "D @"}, {"eighth", 13, "a1 t"}}, "D i | a t", "D i | a t"},
      {"to before j", {{"to", 16, "t u"}, {"you", 13, "j u1"}}, "t I | j u", "t u | j u"},
      {"to before a consonant", {{"TO", 16, "t u"}, {"man", 13, "m a1 n"}}, "t @ | m a n", "t u | m a n"},
      {"to before w", {{"to", 16, "t u"}, {"win", 13, "w a1 n"}}, "t u | w a n", "t u | w a n"},
      {"to before a vowel", {{"to", 16, "t u"}, {"Ann", 13, "a1 n"}}, "t u | a n", "t u | a n"},
      {"and before a consonant", {{"and", 16, "a n d"}, {"man", 13, "m a1 n"}}, "a n | m a n", "a n | m a n"},
      {"and before a vowel", {{"and", 16, "a n d"}, {"Ann", 13, "a1 n"}}, "a n d | a n", "a n d | a n"},
      {"and before a pause", {{"and", 16, "a n d"}, {",", 44, "_"}}, "a n d | _", "a n d | _"},
      {"'s after a sibilant", {{"rose", 13, "r a1 z"}, {"'s", 13, "z"}}, "r a z @ | z", "r a z @ | z"},
      {"'s after a voiceless", {{"back", 13, "m a1 k"}, {"'s", 13, "z"}}, "m a k | s", "m a k | s"},
      {"linking r before a vowel", {{"far", 13, "m a1 r"}, {"out", 13, "a1 t"}}, "m a r | a t", "m a r | a t"},
      {"linking r before a consonant", {{"far", 13, "m a1 r"}, {"man", 13, "m a1 n"}}, "m a | m a n", "m a | m a n"},
      {"a lone r stays", {{"r", 13, "r"}, {"man", 13, "m a1 n"}}, "r | m a n", "r | m a n"},
  };
  for (std::uint16_t id : {kEnglish, kLakh}) {
    LangBench b;
    englishPhonemes(&b);
    b.languageId = id;
    ASSERT_TRUE(b.open()) << b.why();
    for (const Case& k : cases) {
      b.reset();
      std::vector<BenchWord> words = {{"so", 13, "m a1"}};
      words.insert(words.end(), k.words.begin(), k.words.end());
      b.layers(words);
      EXPECT_EQ(b.hook(LNG_SLOT_PHN2_PRE), 1) << k.what;
      std::string out = plainPhonemes(b);
      out = out.substr(out.find(" | ") + 3);
      EXPECT_EQ(out, id == kEnglish ? k.english : k.lakh) << std::hex << id << " " << k.what;
    }
  }
}

TEST(EngPostPhonetize, AnEmphasisedVowelOnsetTakesAGlottalStop) {
  LangBench b;
  englishPhonemes(&b);
  b.languageId = kEnglish;
  ASSERT_TRUE(b.open()) << b.why();
  b.layers({{"so", 13, "m a1"}, {"apple", 13, "a1 m"}, {"man", 13, "m a1 n"}});
  emphasisOf(b.wordAt(1)) = 1;
  emphasisOf(b.wordAt(2)) = 1;
  b.hook(LNG_SLOT_PHN2_PRE);
  EXPECT_EQ(plainPhonemes(b), "m a | ? a m | m a n");
  EXPECT_EQ(b.wordAt(1)->firstPhoneme->code & 0xFF, b.code("?"));
  EXPECT_EQ(b.wordAt(1)->phonemeCount, 3);
}

TEST(EngPostPhonetize, ASymbolTheVoiceLacksMakesItsRuleDoNothing) {
  // No "@", "s", "i", "I" or "?": the rows that would write them leave the phonemes alone, and nothing
  // reads past the phoneme table.
  LangBench b;
  englishPhonemes(&b, false);
  b.languageId = kEnglish;
  ASSERT_TRUE(b.open()) << b.why();
  EXPECT_EQ(InitPostPhonetize_ENG(b.ctx), -1);
  for (int i : {ENG_S, ENG_I, ENG_SCHWA, ENG_I_SHORT, ENG_GLOTTAL}) EXPECT_EQ(postPhoCode_gen(b.ctx, i), 0xFFFF) << i;
  const std::vector<std::tuple<std::vector<BenchWord>, int, std::string>> cases = {
      {{{"the", 15, "D u"}, {"apple", 13, "a1 m"}}, 0, "D u | a m"},
      {{{"to", 16, "t u"}, {"you", 13, "j u1"}}, 0, "t u | j u"},
      {{{"to", 16, "t u"}, {"man", 13, "m a1 n"}}, 0, "t u | m a n"},
      {{{"rose", 13, "r a1 z"}, {"'s", 13, "z"}}, 0, "r a z | z"},
      {{{"back", 13, "m a1 k"}, {"'s", 13, "z"}}, 0, "m a k | z"},
      {{{"far", 13, "m a1"}, {"apple", 13, "a1 m"}}, 1, "m a | a m"},
  };
  for (const auto& [words, mark, expected] : cases) {
    b.reset();
    std::vector<BenchWord> all = {{"so", 13, "m a1"}};
    all.insert(all.end(), words.begin(), words.end());
    b.layers(all);
    emphasisOf(b.wordAt(2)) = static_cast<std::uint8_t>(mark);
    b.hook(LNG_SLOT_PHN2_PRE);
    std::string out = plainPhonemes(b);
    EXPECT_EQ(out.substr(out.find(" | ") + 3), expected);
  }
}

TEST(EngTimes, FullHoursEndEarlyOrLate) {
  LangBench b;
  ASSERT_TRUE(openNumbers(&b, kEnglish)) << b.why();
  struct Case {
    std::string text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  const Case cases[] = {
      {"1:00", {{0, "1", 0}, {2, "00", 0}}, "P#TI#HOUR01/41 P#HR#early/41"},
      {"12:00 h", {{0, "12", 0}, {2, "00", 0}, {5, "h", 0}}, "P#TI#HOUR12/41 P#HR#late/41"},
      {"13:00", {{0, "13", 0}, {2, "00", 0}}, "P#TI#HOUR13/41 P#HR#late/41"},
      {"23:00", {{0, "23", 0}, {2, "00", 0}}, "P#TI#HOUR23/41 P#HR#late/41"},
      {"9:00 pm", {{0, "9", 0}, {2, "00", 0}, {7, "pm", 0}}, "P#TI#HOUR09/41 P#HR#pm/41"},
      {"12:00", {{0, "12", 0}, {2, "00", 0}}, "P#HR#NOON/41"},
      {"0:00", {{0, "0", 0}, {2, "00", 0}}, "P#HR#MIDNIGHT/41"},
      {"14:30", {{0, "14", 0}, {2, "30", 0}}, "P#TI#HOUR14/41 P#HR#HM0/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {"10-12", {{0, "10", 0}, {1, "12", 0}}, "P#TI#HOUR10/41 P#HR#HYPHEN/41 P#TI#HOUR12/41"},
      {"9 am", {{0, "9", 0}, {6, "am", 0}}, "P#TI#HOUR09/41 P#HR#am/41"},
      // Noon and midnight stand only for a lone time: a range from either keeps its end.
      {"12-14", {{0, "12", 0}, {1, "14", 0}}, "P#TI#HOUR12/41 P#HR#HYPHEN/41 P#TI#HOUR14/41"},
      {"0-2", {{0, "0", 0}, {1, "2", 0}}, "P#TI#HOUR00/41 P#HR#HYPHEN/41 P#TI#HOUR02/41"},
  };
  for (const Case& c : cases) EXPECT_EQ(sayItem(&b, SAYS_TIME, c.text, c.pieces), c.keys) << c.text;
  // Without the noon word the hour is read and ends early.
  LangBench plain;
  ASSERT_TRUE(openNumbers(&plain, kEnglish, "P#HR#NOON")) << plain.why();
  EXPECT_EQ(sayItem(&plain, SAYS_TIME, "12:00", {{0, "12", 0}, {2, "00", 0}}), "P#TI#HOUR12/41 P#HR#early/41");
}

// Each end of a range says its own minutes: none dropped, none handed to the other end. Minutes both ends
// share stay one reading after the end.
TEST(EngTimes, RangesSayEachEndsOwnMinutes) {
  LangBench b;
  ASSERT_TRUE(openNumbers(&b, kEnglish)) << b.why();
  struct Case {
    std::string text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  const std::string tenFifteen = "P#TI#HOUR10/41 P#HR#HM0/41 P#TI#MIN15/41 P#HR#MINUTES/41 P#HR#HYPHEN/41 ";
  const Case cases[] = {
      {"10:15-12:30",
       {{0, "10", 0}, {2, "15", 0}, {1, "12", 5}, {3, "30", 5}},
       tenFifteen + "P#TI#HOUR12/41 P#HR#HM0/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {"10:15-12", {{0, "10", 0}, {2, "15", 0}, {1, "12", 5}}, tenFifteen + "P#TI#HOUR12/41"},
      {"10-12:30",
       {{0, "10", 0}, {1, "12", 2}, {3, "30", 2}},
       "P#TI#HOUR10/41 P#HR#HYPHEN/41 P#TI#HOUR12/41 P#HR#HM0/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {"10-12:30",
       {{0, "10", 0}, {1, "12", 2}, {2, "30", 2}},
       "P#TI#HOUR10/41 P#HR#HYPHEN/41 P#TI#HOUR12/41 P#HR#HM0/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {"9.00-17.00",
       {{0, "9", 0}, {2, "00", 0}, {1, "17", 4}, {3, "00", 4}},
       "P#TI#HOUR09/41 P#HR#HYPHEN/41 P#TI#HOUR17/41 P#HR#late/41"},
      {"10:30-12:30",
       {{0, "10", 0}, {2, "30", 0}, {1, "12", 5}, {3, "30", 5}},
       "P#TI#HOUR10/41 P#HR#HYPHEN/41 P#TI#HOUR12/41 P#HR#HM0/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
  };
  for (const Case& c : cases) EXPECT_EQ(sayItem(&b, SAYS_TIME, c.text, c.pieces), c.keys) << c.text;
}

TEST(EngDates, TheThreeOrdersWithAndWithoutThe) {
  LangBench b;
  ASSERT_TRUE(openNumbers(&b, kEnglish)) << b.why();
  struct Case {
    std::string before;
    std::string text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  const std::string year = " P#DA#YEAR#20/41 P#NU#CHIFF2PS#24/13";
  const Case cases[] = {
      // Day before the month name: weekday, article, day, "of", month.
      {"",
       "monday 24 december 2024",
       {{2, "monday", 0}, {0, "24", 0}, {6, "december", 0}, {8, "2024", 0}},
       "P#DA#monday/41 P#DA#1STEXTRA/39 P#DA#DAY#24/41 P#DA#2NDEXTRA/39 P#DA#december/41" + year},
      {"the",
       "24 december 2024",
       {{0, "24", 0}, {6, "december", 0}, {8, "2024", 0}},
       "P#DA#DAY#24/41 P#DA#2NDEXTRA/39 P#DA#december/41" + year},
      // Month name first: month, its article word, the day's article, day.
      {"",
       "december 24 2024",
       {{6, "december", 0}, {0, "24", 0}, {8, "2024", 0}},
       "P#DA#december/41 P#DA#3RDEXTRA/39 P#DA#1STEXTRA/39 P#DA#DAY#24/41" + year},
      {"The", "december 24", {{6, "december", 0}, {0, "24", 0}}, "P#DA#december/41 P#DA#3RDEXTRA/39 P#DA#DAY#24/41"},
      // Month name before the weekday.
      {"",
       "december monday 24",
       {{6, "december", 0}, {2, "monday", 0}, {0, "24", 0}},
       "P#DA#december/41 P#DA#monday/41 P#DA#1STEXTRA/39 P#DA#DAY#24/41"},
      {"the",
       "december monday 24",
       {{6, "december", 0}, {2, "monday", 0}, {0, "24", 0}},
       "P#DA#december/41 P#DA#monday/41 P#DA#DAY#24/41"},
      // A two-digit year takes its century by its first digit.
      {"",
       "december 98",
       {{6, "december", 0}, {8, "98", 0}},
       "P#DA#december/41 P#DA#3RDEXTRA/39 P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13"},
      // A day range: both days after the article, then the month number.
      {"",
       "3-5.12.2024",
       {{0, "3", 0}, {kSecond + 0, "5", 2}, {4, "12", 4}, {8, "2024", 0}},
       "P#DA#1STEXTRA/39 P#DA#DAY#03/41 P#DA#HYPHENDAY/41 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#12/41" + year},
      // A range across two months: each day with its own month.
      {"",
       "30.6.-2.7.",
       {{0, "30", 0}, {4, "6", 3}, {kSecond + 0, "2", 6}, {kSecond + 4, "7", 8}},
       "P#DA#1STEXTRA/39 P#DA#DAY#30/41 P#DA#2NDEXTRA/39 P#DA#MONTH#06/41 P#DA#HYPHENDAY/41 P#DA#DAY#02/41 "
       "P#DA#2NDEXTRA/39 P#DA#MONTH#07/41"},
      {"the",
       "december 3-5",
       {{6, "december", 0}, {0, "3", 0}, {kSecond + 0, "5", 10}},
       "P#DA#december/41 P#DA#3RDEXTRA/39 P#DA#DAY#03/41 P#DA#HYPHENDAY/41 P#DA#DAY#05/41"},
      // Numbers only: the default reading.
      {"",
       "24-12-2024",
       {{0, "24", 0}, {4, "12", 3}, {8, "2024", 0}},
       "P#DA#1STEXTRA/39 P#DA#DAY#24/41 P#DA#2NDEXTRA/39 P#DA#MONTH#12/13 P#DA#3RDEXTRA/39" + year},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sayItem(&b, SAYS_DATE, c.text, c.pieces, c.before), c.keys) << c.before << " " << c.text;
  }
}

TEST(EngNumbers, ItemsFractionsAndTelephonesReadWithTheUsIntegers) {
  LangBench b;
  ASSERT_TRUE(openNumbers(&b, kEnglish)) << b.why();
  const std::string digit = "P#NU#CHIFF2PL#0";
  struct Case {
    int slot;
    std::string text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  const Case cases[] = {
      {SAYS_NUMBER, "012", {{3, "012", 0}}, "0/54 P#NU#CHIFF2PL#12/41"},
      // Plain decimals digit by digit; an amount's decimals as a number.
      {SAYS_NUMBER,
       "3.25",
       {{3, "3.", 0}, {5, "25", 0}},
       "P#NU#CHIFF2PL#03/41 P#NU#POINT/41 " + digit + "2/41 " + digit + "5/41"},
      {SAYS_NUMBER, "kr 1", {{1, "kr", 0}, {3, "1", 0}}, "P#NU#CHIFF2PL#01/41 P#CU#krsing/41"},
      {SAYS_FRACTION, "1/4", {{0, "1", 0}, {1, "4", 2}}, "P#NU#CHIFF2PL#01/41 P#NU#CHIFFORDI#04/41"},
      {SAYS_TELEPHONE, "123", {{1, "123", 0}}, "~/44 " + digit + "1/41 " + digit + "2/41 " + digit + "3/41"},
  };
  for (const Case& c : cases) EXPECT_EQ(sayItem(&b, c.slot, c.text, c.pieces), c.keys) << c.text;
}

TEST(EngNumbers, MoneyWordingUnderBothIds) {
  struct Case {
    std::string text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  const std::string pair = "P#NU#CHIFF2PL#0";
  const Case cases[] = {
      // An amount of no whole units says no zero; its sub-unit follows the comma word.
      {"kr 0,50",
       {{1, "kr", 0}, {3, "0,", 0}, {5, "50", 0}},
       "P#CU#kr/41 P#CU#COMA/39 P#NU#CHIFF2PL#50/41 P#CU#kr#C/41"},
      {"kr 0", {{1, "kr", 0}, {3, "0", 0}}, "P#CU#kr/41"},
      {"kr 0,01",
       {{1, "kr", 0}, {3, "0,", 0}, {5, "01", 0}},
       "P#CU#kr/41 P#CU#COMA/39 P#NU#CHIFF2PL#01/41 P#CU#kr#Csing/41"},
      // Without a currency a zero is still spelled.
      {"0", {{3, "0", 0}}, "0/54"},
      {"kr 12,5",
       {{1, "kr", 0}, {3, "12,", 0}, {5, "5", 0}},
       "P#NU#CHIFF2PL#12/41 P#CU#kr/41 P#CU#COMA/39 P#NU#CHIFF2PL#50/41 P#CU#kr#C/41"},
      // Plain decimals one by one: a leading zero spelled, a later zero a pair word like the other digits.
      {"3.050",
       {{3, "3.", 0}, {5, "050", 0}},
       "P#NU#CHIFF2PL#03/41 P#NU#POINT/41 0/54 " + pair + "5/41 " + pair + "0/41"},
      // A unit word: its decimals a number, then the unit and the currency.
      {"kr 2,5 mio.",
       {{1, "kr", 0}, {3, "2,", 0}, {5, "5", 0}, {4, "mio.", 0}},
       "P#NU#CHIFF2PL#02/41 P#NU#COMA/41 P#NU#CHIFF2PL#05/41 P#CU#mio./41 P#CU#kr/41"},
      {"2,5 mio.",
       {{3, "2,", 0}, {5, "5", 0}, {4, "mio.", 0}},
       "P#NU#CHIFF2PL#02/41 P#NU#COMA/41 P#NU#CHIFF2PL#05/41 P#CU#mio./41"},
      // A currency part said at once is no currency: the decimals stay one by one.
      {"# 3.14",
       {{1, "#", 0}, {3, "3.", 0}, {5, "14", 0}},
       "P#CU##/41 P#NU#CHIFF2PL#03/41 P#NU#POINT/41 " + pair + "1/41 " + pair + "4/41"},
  };
  for (std::uint16_t id : {kEnglish, kLakh}) {
    LangBench b;
    b.languageId = id;
    kit::addNumberKeys(&b);
    kit::addCharacterLists(&b);
    // The comma before a sub-unit is a separator word.
    b.drop("P#CU#COMA");
    b.word("P#CU#COMA", 39, "m a");
    ASSERT_TRUE(b.open()) << b.why();
    for (const Case& c : cases) EXPECT_EQ(sayItem(&b, SAYS_NUMBER, c.text, c.pieces), c.keys) << id << " " << c.text;
  }
}

TEST(EniNumbers, LakhsAndCrores) {
  LangBench b;
  ASSERT_TRUE(openNumbers(&b, kLakh)) << b.why();
  struct Case {
    const char* digits;
    int mode;
    char next;
    const char* keys;
  };
  const Case cases[] = {
      {"100000", 0, '_', "P#NU#THOUSANDS1/41 P#NU#BILLION#LAKH/41"},
      {"12345678", 0, '_',
       "P#NU#CHIFF2PL#01/41 P#NU#MILLIONS/41 P#NU#CHIFF2PL#23/41 P#NU#BILLION#LAKH/41 P#NU#CHIFF2PL#45/41 "
       "P#NU#BILLION#THOUSAND/41 P#NU#HUNDRED#6/41 P#NU#CHIFF2PS#78/41"},
      {"50000000", 0, '_', "P#NU#CHIFF2PL#05/41 P#NU#MILLIONP/41"},
      // Fifteen thousand crore: the crore word follows the thousand word.
      {"150000000000", 0, '_', "P#NU#CHIFF2PL#15/41 P#NU#BILLION#THOUSAND/41 P#NU#BILLION#MILLION/41"},
      {"153000000000", 0, '_',
       "P#NU#CHIFF2PL#15/41 P#NU#BILLION#THOUSAND/41 P#NU#HUNDRED#3/41 P#NU#BILLION#MILLION/41"},
      // Hundreds of crores name the crore even when lower groups follow.
      {"1000100000", 0, '_', "P#NU#HUNDRED#1/41 P#NU#BILLION#MILLION/41 P#NU#THOUSANDS1/41 P#NU#BILLION#LAKH/41"},
      {"1020000000", 0, '_', "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#02/41 P#NU#MILLIONP/41"},
      {"200", 1, '_', "P#NU#HUNORDI#2/41"},
      {"300000", 1, '_', "P#NU#CHIFF2PL#03/41 P#NU#BILLORDI#LAKH/41"},
      {"10000000", 1, '_', "P#NU#CHIFF2PL#01/41 P#NU#BILLORDI#MILLION/41"},
      {"3000", 2, '_', "P#NU#CHIFF2PL#03/41 P#NU#THOUSANDORDI/41"},
      {"121", 1, '_', "P#NU#HUNDRED#1/41 P#HR#MS/41 P#NU#CHIFFORDI#21/41"},
      {"21", 3, '_', "P#NU#CHIFFMP#21/41"},
      {"22", 3, '_', "P#NU#CHIFFORDI#22/41"},
      // Cardinal pairs by what follows: a vowel, a consonant, the end or punctuation.
      {"121", 0, 'a', "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#21/41"},
      {"121", 0, 'x', "P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#21/41"},
      {"121", 0, '.', "P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#21/41"},
      {"21", 0, '.', "P#NU#CHIFF2PL#21/41"},
      {"000", 0, '_', ""},
  };
  for (const Case& c : cases) EXPECT_EQ(readLakh(&b, c.digits, c.mode, c.next), c.keys) << c.digits << " " << c.mode;
}

TEST(EniNumbers, ItemsAndFractionsUseTheLakhReader) {
  LangBench b;
  ASSERT_TRUE(openNumbers(&b, kLakh)) << b.why();
  struct Case {
    int slot;
    std::string text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  const Case cases[] = {
      {SAYS_NUMBER, "1,00,000", {{3, "1,00,000", 0}}, "P#NU#THOUSANDS1/41 P#NU#BILLION#LAKH/41"},
      {SAYS_FRACTION, "2/3", {{0, "2", 0}, {1, "3", 2}}, "P#NU#CHIFF2PL#02/41 P#NU#CHIFFORDI#03/41"},
      {SAYS_FRACTION, "1/3", {{0, "1", 0}, {1, "3", 2}}, "P#NU#CHIFF2PL#01/41 P#NU#CHIFFORDI#03/41"},
  };
  for (const Case& c : cases) EXPECT_EQ(sayItem(&b, c.slot, c.text, c.pieces), c.keys) << c.text;
  // With its own denominator word two thirds reads it; one third still reads the ordinal.
  LangBench fr;
  fr.word("P#NU#CHIFFFR#03", 41, "m a");
  ASSERT_TRUE(openNumbers(&fr, kLakh)) << fr.why();
  EXPECT_EQ(sayItem(&fr, SAYS_FRACTION, "2/3", {{0, "2", 0}, {1, "3", 2}}), "P#NU#CHIFF2PL#02/41 P#NU#CHIFFFR#03/41");
  EXPECT_EQ(sayItem(&fr, SAYS_FRACTION, "1/3", {{0, "1", 0}, {1, "3", 2}}), "P#NU#CHIFF2PL#01/41 P#NU#CHIFFORDI#03/41");
}
}  // namespace KELVO_FILE_NS
