// Arabic vowel restoration: the mark coding, the quad-gram votes and the diacritizer over a unit's words,
// with a small "ARQ" dictionary and "ART" tree written by the test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lang/nlpe_arm/arm_diacritizer.h"
#include "lang/nlpe_arm/arm_vowels.h"
#include "lang/nlpe_arm/nlpe_arm.h"
#include "nlp/dict/DICTM.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "speech/lang/ArabicKit.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::armtest::Gram;
using speech::armtest::quad;
using speech::armtest::QuadEntry;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

constexpr std::uint16_t kArabic = 0x3356;

// Letters and marks of code page 1256.
const std::string K = "\xDF", T = "\xCA", B = "\xC8", D = "\xCF", ALEF = "\xC7";
const std::string FATHA = "\xF3", KASRA = "\xF6", DAMMA = "\xF5", SHADDA = "\xF8", SUKUN = "\xFA";
const std::string FATHATAN = "\xF0", DAMMATAN = "\xF1", KASRATAN = "\xF2";

// A loaded "ARQ" dictionary over bytes that live with it.
struct Arq {
  std::vector<std::uint8_t> bytes;
  BB_DbIdTag desc{};
  DICTM_DICO* dict = nullptr;
  explicit Arq(const std::vector<QuadEntry>& entries) : bytes(armtest::arqImage(entries)) {
    desc.source = bytes.data();
    desc.flags = BB_DB_MEMORY;
    desc.size = static_cast<std::uint32_t>(bytes.size());
    EXPECT_EQ(DICTM_loadDictExEx(nullptr, nullptr, nullptr, &dict, &desc, nullptr, kArqFeatures, kArqFeatureCount), 0);
  }
  ~Arq() {
    while (DICTM_unloadDict(&dict) == 0) {
    }
  }
  std::int32_t entry(const std::string& key) {
    const char* cursor = key.c_str();
    return FindInDictionaryBuff(dict, &cursor, nullptr, nullptr);
  }
};

TEST(ArabicVowelCode, MarksToCode) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"0", 1},
      {FATHA, 2},
      {FATHA + "0", 2},
      {KASRA, 3},
      {DAMMA, 4},
      {FATHATAN, 5},
      {KASRATAN, 6},
      {DAMMATAN, 7},
      {SHADDA, 8},
      {SHADDA + "0", 8},
      {SHADDA + FATHA, 9},
      {SHADDA + KASRA, 10},
      {SHADDA + DAMMA, 11},
      {SHADDA + FATHATAN, 12},
      {SHADDA + KASRATAN, 13},
      {SHADDA + DAMMATAN, 14},
      {SUKUN, 15},
      {SHADDA + SUKUN, 22},
      // Errors: nothing, two vowels, a doubled shadda, a letter, a second "0".
      {"", 24},
      {FATHA + KASRA, 24},
      {SHADDA + SHADDA, 24},
      {K, 24},
      {FATHA + "00", 24},
  };
  for (const auto& [marks, code] : cases) EXPECT_EQ(vowel2code(marks.c_str()), code) << marks.size();

  testing::internal::CaptureStderr();
  vowel2code("");
  vowel2code((FATHA + KASRA).c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Strange vowels:\nStrange vowels:" + FATHA + KASRA + "\n");
}

TEST(ArabicVowelCode, CodeToMarks) {
  const std::vector<std::tuple<int, int, std::string>> cases = {
      {1, 0, ""},
      {1, 1, "00"},
      {2, 0, FATHA},
      {2, 1, FATHA + "0"},
      {7, 0, DAMMATAN},
      {8, 0, SHADDA},
      {8, 1, SHADDA + "0"},
      {9, 0, SHADDA + FATHA},
      {9, 1, SHADDA + FATHA},
      {14, 0, SHADDA + DAMMATAN},
      {15, 1, SUKUN + "0"},
      {0x109, 0, SHADDA + FATHA},  // the low byte counts
      {22, 0, ""},
      {200, 0, ""},
  };
  for (const auto& [code, flag, marks] : cases) {
    char out[8] = {};
    const int n = code2vowel(code, out, flag);
    EXPECT_EQ(std::string(out), marks) << code << " " << flag;
    EXPECT_EQ(n, static_cast<int>(marks.size())) << code;
  }
  // Every code of a single mark sequence comes back to itself.
  for (int code = 1; code <= 15; ++code) {
    char out[8] = {};
    code2vowel(code, out, 1);
    EXPECT_EQ(vowel2code(out), code) << code;
  }
}

TEST(ArabicQuadFilter, VotesByPattern) {
  Arq arq({{"abcd", {{10, quad(2, 3, 4, 2)}, {20, quad(9, 3, 11, 15)}, {40, quad(1, 1, 1, 1)}}},
           {"none", {}},
           {"zero", {{7, quad(2, 2, 2, 2)}}, 0}});
  ASSERT_NE(arq.dict, nullptr);
  const std::int32_t e = arq.entry("abcd");
  ASSERT_GE(e, 0);
  struct Case {
    const char* what;
    std::uint8_t pattern[4];
    // Expected {row, code, score}; the other scores stay 0.
    std::vector<std::tuple<int, int, int>> scores;
  };
  const std::vector<Case> cases = {
      {"nothing fixed: every gram, no bonus",
       {1, 1, 1, 1},
       {{0, 2, 10},
        {1, 3, 30},
        {2, 4, 10},
        {3, 2, 10},
        {0, 9, 20},
        {2, 11, 20},
        {3, 15, 20},
        {0, 1, 40},
        {1, 1, 40},
        {2, 1, 40},
        {3, 1, 40}}},
      {"an exact code picks its grams and gains 1000",
       {1, 1, 4, 1},
       {{0, 2, 10}, {1, 3, 10}, {2, 4, 1010}, {3, 2, 10}}},
      {"shadda alone accepts shadda with a vowel; the bonus goes to code 8",
       {8, 1, 1, 1},
       {{0, 9, 20}, {1, 3, 20}, {2, 11, 20}, {3, 15, 20}, {0, 8, 1000}}},
      {"no gram fits: all of them vote, and the bonus still counts",
       {1, 7, 1, 1},
       {{0, 2, 10},
        {1, 3, 30},
        {2, 4, 10},
        {3, 2, 10},
        {0, 9, 20},
        {2, 11, 20},
        {3, 15, 20},
        {0, 1, 40},
        {1, 1, 40},
        {2, 1, 40},
        {3, 1, 40},
        {1, 7, 1000}}},
  };
  for (const Case& c : cases) {
    std::int32_t rows[4][16] = {};
    QuadEntry_filter(rows, arq.dict, e, c.pattern);
    std::int32_t want[4][16] = {};
    for (const auto& [row, code, score] : c.scores) want[row][code] += score;
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 16; ++k) EXPECT_EQ(rows[r][k], want[r][k]) << c.what << " row " << r << " code " << k;
  }
  // Entries without grams (or claiming none) vote nothing but keep the bonus of fixed codes.
  for (const char* key : {"none", "zero"}) {
    std::int32_t rows[4][16] = {};
    const std::uint8_t pattern[4] = {2, 1, 1, 1};
    QuadEntry_filter(rows, arq.dict, arq.entry(key), pattern);
    EXPECT_EQ(rows[0][2], 1000) << key;
    EXPECT_EQ(rows[1][2] + rows[2][2] + rows[3][2], 0) << key;
  }
}

TEST(ArabicQuadFilter, EntriesThatCannotBeReadVoteNothing) {
  Arq arq({{"over", {{5, quad(2, 2, 2, 2)}}, 3}, {"many", {{5, quad(2, 2, 2, 2)}}, 200}});
  ASSERT_NE(arq.dict, nullptr);
  for (const char* key : {"over", "many"}) {
    std::int32_t rows[4][16] = {};
    const std::uint8_t pattern[4] = {1, 1, 1, 1};
    QuadEntry_filter(rows, arq.dict, arq.entry(key), pattern);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 16; ++k) EXPECT_EQ(rows[r][k], 0) << key;
  }
  // A missing dictionary or entry changes nothing either.
  std::int32_t rows[4][16] = {};
  const std::uint8_t pattern[4] = {1, 1, 1, 1};
  QuadEntry_filter(rows, nullptr, 0, pattern);
  QuadEntry_filter(rows, arq.dict, 99, pattern);
  EXPECT_EQ(rows[0][1], 0);
}

// ---- The diacritizer ----

struct Unit {
  LangBench b;
  explicit Unit(const std::vector<QuadEntry>& arq, bool tree = false) {
    b.languageId = kArabic;
    b.codePage = 1256;
    b.resources.push_back({"ARQ", "bench.arq", "RAM", armtest::arqImage(arq)});
    if (tree) b.resources.push_back({"ART", "bench.art", "RAM", armtest::artTree()});
  }
  // The unit's words (texts with their classes), all plain tokens spelled by rule.
  bool words(const std::vector<std::pair<std::string, int>>& texts) {
    if (!b.ctx && !b.open()) return false;
    b.reset();
    std::string chunk;
    for (const auto& t : texts) chunk += t.first + " ";
    b.chunk(chunk);
    int index = 0;
    for (const auto& [text, nature] : texts) {
      b.token(1, text);
      b.layers({{text, nature, "a"}});
      b.wordAt(index++)->flags = NLPE_WORD_BY_RULE;
    }
    return true;
  }
  std::string run() {
    EXPECT_EQ(ArmDiacritizer_run(b.ctx, b.s), 0);
    std::string out;
    for (NLPE_Word* w = b.s->wordHeader->next; w; w = w->next) out += std::string(w->text) + "|";
    return out;
  }
};

TEST(ArabicDiacritizer, WordFinalVowelNeedsMoreThan154) {
  // "*ktb*ktb*": the first word's b is voted on by the window starting at it.
  for (const int weight : {154, 155}) {
    Unit u({{B + "*" + K + T, {{weight, quad(2, 0, 1, 1)}}}});
    ASSERT_TRUE(u.words({{K + T + B, 13}, {K + T + B, 13}})) << u.b.why();
    EXPECT_EQ(u.run(), K + T + B + (weight > 154 ? FATHA : "") + "|" + K + T + B + "|") << weight;
  }
}

TEST(ArabicDiacritizer, SixByteKeysComeFirstAtAWordEnd) {
  // The window ending at the first word's end ("ktb*") is looked up first with the class letters of the
  // word before (none: "N") and of the word itself ("V").
  const std::vector<QuadEntry> entries = {{K + T + B + "*", {{200, quad(3, 3, 3, 0)}}},
                                          {K + T + B + "*NV", {{200, quad(4, 4, 4, 0)}}}};
  {
    Unit u(entries);
    ASSERT_TRUE(u.words({{K + T + B, 11}, {D + D + D, 13}})) << u.b.why();
    EXPECT_EQ(u.run(), K + DAMMA + T + DAMMA + B + DAMMA + "|" + D + D + D + "|");
  }
  {
    Unit u(entries);  // a noun finds no six-byte key and takes the plain window
    ASSERT_TRUE(u.words({{K + T + B, 13}, {D + D + D, 13}})) << u.b.why();
    EXPECT_EQ(u.run(), K + KASRA + T + KASRA + B + KASRA + "|" + D + D + D + "|");
  }
}

TEST(ArabicDiacritizer, WrittenMarksDominate) {
  // Every window votes for fatha everywhere; the tree would answer damma or fathatan.
  std::vector<QuadEntry> entries;
  const std::string s = "*" + K + T + B + "*" + K + T + B + "*";
  for (std::size_t i = 0; i + 4 <= s.size(); ++i) {
    const std::string key = s.substr(i, 4);
    bool seen = false;
    for (const QuadEntry& e : entries) seen = seen || e.key == key;
    if (!seen) entries.push_back({key, {{250, quad(2, 2, 2, 2)}}});
  }
  const std::string vowelled = K + DAMMA + T + SHADDA + KASRA + B + SUKUN;
  for (const bool tree : {false, true}) {
    Unit u(entries, tree);
    ASSERT_TRUE(u.words({{vowelled, 13}, {vowelled, 13}})) << u.b.why();
    EXPECT_EQ(u.run(), vowelled + "|" + vowelled + "|") << tree;
  }
  // Unvowelled, the same windows give fatha to the scored consonants; the unit's last three keep none.
  Unit u(entries);
  ASSERT_TRUE(u.words({{K + T + B, 13}, {K + T + B, 13}})) << u.b.why();
  EXPECT_EQ(u.run(), K + FATHA + T + FATHA + B + FATHA + "|" + K + T + B + "|");
}

TEST(ArabicDiacritizer, ShaddaAloneIsCompletedFromShaddaPatterns) {
  Unit u({{"*" + K + T + B, {{160, quad(1, 2, 11, 3)}, {90, quad(1, 2, 4, 3)}}}});
  ASSERT_TRUE(u.words({{K + T + SHADDA + B, 13}, {D + D + D, 13}})) << u.b.why();
  // The damma-only gram does not fit the written shadda and does not vote.
  EXPECT_EQ(u.run(), K + FATHA + T + SHADDA + DAMMA + B + KASRA + "|" + D + D + D + "|");
}

TEST(ArabicDiacritizer, TheTreeDecidesCaseEndings) {
  Unit u({}, true);
  // A verb ends in fatha, a noun after it in kasra, a one-consonant noun after a noun in fathatan.
  ASSERT_TRUE(u.words({{K + T + B, 11}, {D + K + T, 13}, {B, 13}, {K + T, 13}})) << u.b.why();
  EXPECT_EQ(u.run(), K + T + B + FATHA + "|" + D + K + T + KASRA + "|" + B + FATHATAN + "|" + K + T + DAMMA + "|");
  // Without the tree the last consonants keep what the text wrote.
  Unit plain({});
  ASSERT_TRUE(plain.words({{K + T + B, 11}, {D + K + T + DAMMATAN, 13}})) << plain.b.why();
  EXPECT_EQ(plain.run(), K + T + B + "|" + D + K + T + DAMMATAN + "|");
}

TEST(ArabicDiacritizer, OnlyPlainWordsSpelledByRuleAreRewritten) {
  Unit u({}, true);
  ASSERT_TRUE(u.words({{K + T + B, 11}, {D + K + T, 13}})) << u.b.why();
  u.b.wordAt(0)->flags = 0;
  u.b.wordAt(1)->wordIn->type = 10;
  EXPECT_EQ(u.run(), K + T + B + "|" + D + K + T + "|");
}

TEST(ArabicDiacritizer, ReadingConsonants) {
  LangBench b;
  b.languageId = kArabic;
  b.codePage = 1256;
  ASSERT_TRUE(b.open()) << b.why();
  b.chunk("x");
  b.token(1, "x");
  // A leading mark is skipped; an alef keeps no marks, a mark on an alef after a consonant is that
  // consonant's; "*" stands as "§"; two vowels are strange: fatha, and class 102.
  const std::string text = FATHA + K + SHADDA + ALEF + FATHA + ALEF + DAMMA + "*" + B + FATHA + KASRA;
  b.layers({{text, 13, "a"}, {"", 13, "a"}});
  NLPE_Word* w = b.wordAt(0);
  int position = 0;
  std::vector<std::pair<int, int>> got;
  for (int i = 0; i < 6 && w == b.wordAt(0); ++i) {
    std::uint8_t c = 0;
    int code = 0;
    get_next_consonant(&w, &position, &c, &code);
    got.push_back({c, code});
  }
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0xDF, 9}, {0xC7, 1}, {0xC7, 1}, {0xA7, 1}, {0xC8, 2}, {'*', 1}}));
  EXPECT_EQ(b.wordAt(0)->type, 102);
  EXPECT_EQ(w, b.wordAt(1));
  EXPECT_EQ(position, 0);
}

}  // namespace KELVO_FILE_NS
