// The Swedish module's set-up and hooks through the bench: stress, the cross-word rules, phrase stress
// from "STI" rules, pauses before conjunctions and tones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_sws/nlpe_sws.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Tones.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchWord;
using speech::kit::LangBench;
using speech::kit::TextDictEntry;
using speech::kit::TextDictSpec;

namespace KELVO_FILE_NS {

constexpr std::uint16_t kSwedish = 0x4756;

// A phoneme set with every symbol the rules name; the retroflexes carry attribute bit 0x04.
void swedishPhonemes(LangBench* b) {
  b->phonemes = {{"#", 0, 0},    {"a", 1, 0},   {"e", 1, 0},  {"i", 1, 0},  {"o", 1, 0}, {"_", 5, 0},  {"d", 6, 0},
                 {"t", 6, 0},    {"t_h", 6, 0}, {"l", 6, 0},  {"n", 6, 0},  {"s", 6, 0}, {"rd", 6, 4}, {"rt", 6, 4},
                 {"rt_h", 6, 4}, {"rl", 6, 4},  {"rn", 6, 4}, {"rs", 6, 4}, {"N", 6, 0}, {"r", 6, 0},  {"g", 6, 0},
                 {"k", 6, 0},    {"k_h", 6, 0}, {"m", 6, 0},  {"b", 6, 0},  {"h", 6, 0}, {"v", 6, 0}};
  b->languageId = kSwedish;
}

// "STI" rules as a text dictionary: the key is the natures (each as the character nature + 33, then a
// blank), the transcription one symbol per word, "0" for a word that loses its stress.
kit::Database stiRules(const std::vector<std::pair<std::string, std::string>>& rules) {
  TextDictSpec spec;
  for (const auto& [natures, string] : rules) spec.entries.push_back(TextDictEntry{natures, 1, string});
  const std::string text = kit::textDictionary(spec);
  return {"STI", "bench.sti", "RAM", std::vector<std::uint8_t>(text.begin(), text.end())};
}

std::string natureKey(std::initializer_list<int> natures) {
  std::string key;
  for (int n : natures) key += std::string(1, static_cast<char>(n + 33)) + " ";
  return key;
}

bool openSwedish(LangBench* b, const std::vector<std::pair<std::string, std::string>>& rules = {{"~ ", "0"}}) {
  swedishPhonemes(b);
  if (!rules.empty()) b->resources.push_back(stiRules(rules));
  return b->open();
}

// Its slots are in ModuleSetUpTest; every symbol is there and the rules' "0" has a code of its own set.
TEST(SwedishModule, ThePostPhonetizationTableTakesTheVoiceCodes) {
  LangBench b;
  ASSERT_TRUE(openSwedish(&b)) << b.why();
  EXPECT_EQ(InitPostPhonetize_SWS(b.ctx), 0);
  EXPECT_EQ(postPhoCode_gen(b.ctx, 12), b.code("N"));
  EXPECT_NE(postPhoCode_gen(b.ctx, 17), 0);
}

TEST(SwedishModule, WithoutRulesOrASymbolTheRulesStandStill) {
  LangBench b;
  swedishPhonemes(&b);
  b.phonemes.erase(b.phonemes.begin() + 20);  // no "g"
  ASSERT_TRUE(b.open()) << b.why();
  EXPECT_EQ(InitPostPhonetize_SWS(b.ctx), -1);
  EXPECT_EQ(postPhoCode_gen(b.ctx, 17), 0);
  b.chunk("bar tak");
  b.token(1, "bar");
  b.layers({{"bar", 13, "a1 r"}, {"tak", 13, "t a1 k"}});
  EXPECT_EQ(b.hook(18), 0);
  EXPECT_EQ(b.phonemeString(), "a1 r | t a1 k");
}

struct CrossCase {
  std::vector<BenchWord> words;
  const char* expected;
};

TEST(SwedishPostPho, RetroflexionAndVelarAssimilationAcrossWords) {
  const CrossCase cases[] = {
      // "r" + dental: the retroflex and the "r" goes.
      {{{"bar", 13, "b a4 r"}, {"tak", 13, "t a4 k"}}, "b a4 | rt a4 k"},
      {{{"bar", 13, "b a4 r"}, {"sal", 13, "s a4 l"}}, "b a4 | rs a4 l"},
      {{{"bar", 13, "b a4 r"}, {"kal", 13, "k a4 l"}}, "b a4 r | k a4 l"},
      // A retroflex spreads to the next dental.
      {{{"bord", 13, "b o4 rd"}, {"nu", 13, "n o4"}}, "b o4 rd | rn o4"},
      // "n" before a velar.
      {{{"han", 13, "h a4 n"}, {"kom", 13, "k_h o4 m"}}, "h a4 N | k_h o4 m"},
      {{{"han", 13, "h a4 n"}, {"gick", 13, "g i4 k"}}, "h a4 N | g i4 k"},
      {{{"han", 13, "h a4 n"}, {"tog", 13, "t o4 g"}}, "h a4 n | t o4 g"},
      // The "r" of a function word before a retroflex.
      {{{"var", 24, "v a r"}, {"rot", 13, "r o4 t"}}, "v a4 | r o4 t"},
      {{{"var", 24, "v a r"}, {"mat", 13, "m a4 t"}}, "v a4 r | m a4 t"},
      // A one-phoneme first word: the rules need a phoneme before the last one.
      {{{"r", 13, "r"}, {"tak", 13, "t a4 k"}}, "r | t a4 k"},
  };
  LangBench b;
  b.phonemes.clear();
  ASSERT_TRUE(openSwedish(&b)) << b.why();
  for (const CrossCase& k : cases) {
    b.reset();
    b.chunk("x");
    b.token(1, "x");
    b.layers(k.words);
    EXPECT_EQ(b.hook(18), 1);
    EXPECT_EQ(b.phonemeString(), k.expected) << k.words[0].text << " " << k.words[1].text;
  }
}

TEST(SwedishPostPho, AJunctionMarkStopsTheCrossWordRules) {
  LangBench b;
  ASSERT_TRUE(openSwedish(&b)) << b.why();
  b.chunk("bar tak");
  b.token(1, "bar");
  b.layers({{"bar", 13, "b a4 r"}, {"tak", 13, "t a4 k"}});
  junctionOf(b.wordAt(0)) = 1;
  b.hook(18);
  EXPECT_EQ(b.phonemeString(), "b a4 r | t a4 k");
}

struct StressCase {
  const char* token;
  int kind;
  std::vector<BenchWord> words;
  const char* expected;
};

TEST(SwedishPostPho, WordCompoundNumberAndHyphenStress) {
  const StressCase cases[] = {
      {"hus", 1, {{"hus", 13, "h o1 s"}}, "h o4 s"},                        // a monosyllable: stress 4
      {"hus", 1, {{"hus", 13, "h o s"}}, "h o4 s"},                         // even unstressed
      {"hus", 1, {{"hus", 13, "h o4 s a4"}}, "h o4 s a"},                   // two stresses, the first 4
      {"husbil", 1, {{"husbil", 13, "h o1 s . b i1 l"}}, "h o3 s b i1 l"},  // a 1/1 compound: 3/1
      {"tak", 1, {{"taket", 13, "t a1 k e t"}}, "t a4 k e t"},              // one stress 1: 4
      {"abc", 1, {{"abc", 13, "a1 . b e1 . s e1"}}, "a3 b e s e1"},         // 1/1/1: first 3, last 1
      {"abc", 1, {{"abc", 13, "a3 . b e3 . s e"}}, "a3 b e1 s e"},          // 3/3: the last 1
      {"abc", 1, {{"abc", 13, "a3 . b e"}}, "a3 b e"},                      // a lone 3: unchanged
      {"a", 4, {{"abc", 13, "a1 . b e1"}}, "a1 b e1"},                      // kind 4: no word stress
      {"a", 1, {{"abc", 53, "a1 . b e1"}}, "a1 b e1"},                      // a letter
      {"100", 5, {{"P#NU#HUNDRED#1", 41, "h o1 n"}}, "h o n"},              // hundreds lose their stress
      // A hyphenated token of three words: 3 on the first, none in the middle, 1 on the last.
      {"sol-och-vind",
       1,
       {{"sol", 13, "s o1 l"}, {"och", 13, "o1 k"}, {"vind", 13, "v i1 n d"}},
       "s o3 l | o k | v i1 n d"},
      {"sol-", 1, {{"sol", 13, "s o4 l"}}, "s o4 l"},  // ends in "-": nothing
  };
  LangBench b;
  ASSERT_TRUE(openSwedish(&b)) << b.why();
  for (const StressCase& k : cases) {
    b.reset();
    b.chunk(k.token);
    b.token(static_cast<std::uint8_t>(k.kind), k.token);
    b.layers(k.words);
    b.hook(18);
    EXPECT_EQ(b.phonemeString(), k.expected) << k.token << " " << k.words[0].phonemes;
  }
}

struct RuleCase {
  std::vector<std::pair<std::string, std::string>> rules;
  std::vector<int> natures;
  const char* expected;
};

TEST(SwedishPostPho, StiRulesTakeStressOffTheirZeroWords) {
  const RuleCase cases[] = {
      // No rule: everything keeps its stress.
      {{{natureKey({30}), "1"}}, {13, 13, 24}, "a4 | e4 | i4"},
      // A one-word rule.
      {{{natureKey({24}), "0"}}, {13, 24, 13}, "a4 | e | i4"},
      // A two-word rule: the window carries the second character to the next word.
      {{{natureKey({24, 13}), "0 0"}}, {24, 13, 13}, "a | e | i4"},
      {{{natureKey({24, 13}), "1 0"}}, {24, 13, 13}, "a4 | e | i4"},
      // A later rule while one is running merges its characters into the window.
      {{{natureKey({24, 13}), "0 0"}, {natureKey({13, 24}), "1 1"}}, {24, 13, 24}, "a | e4 | i4"},
      // Natures written as capital letters are found as written.
      {{{natureKey({37, 42}), "0 1"}, {natureKey({37}), "1"}}, {37, 42, 13}, "a | e4 | i4"},
      // A rule of four words at once.
      {{{natureKey({24, 13, 24, 13}), "0 1 0 1"}}, {24, 13, 24, 13}, "a | e4 | i | o4"},
      // A rule of no words is no rule.
      {{{natureKey({24}), ""}}, {13, 24, 13}, "a4 | e4 | i4"},
      // A rule longer than the words left covers only those.
      {{{natureKey({24, 13, 24}), "0 0 0 0 0"}}, {24, 13, 24}, "a | e | i"},
  };
  for (const RuleCase& k : cases) {
    LangBench b;
    ASSERT_TRUE(openSwedish(&b, k.rules)) << b.why();
    b.chunk("x");
    b.token(5, "x");  // kind 5 words keep their stress as it is
    const char* vowels[] = {"a4", "e4", "i4", "o4"};
    std::vector<BenchWord> words;
    for (std::size_t i = 0; i < k.natures.size(); ++i) words.push_back({"w", k.natures[i], vowels[i]});
    b.layers(words);
    EXPECT_EQ(b.hook(18), 1);
    EXPECT_EQ(b.phonemeString(), k.expected) << k.rules[0].first << " " << k.rules[0].second;
  }
}

TEST(SwedishHooks, APauseBeforeAConjunctionButNotAfterPunctuation) {
  LangBench b;
  ASSERT_TRUE(openSwedish(&b)) << b.why();
  b.chunk("sol och vind, och regn");
  b.token(1, "sol");
  b.layers({{"sol", 13, "s o4 l"},
            {"och", 43, "o k"},
            {"vind", 13, "v i4 n"},
            {",", 44, "_"},
            {"och", 43, "o k"},
            {"regn", 13, "r e4 n"}});
  EXPECT_EQ(InsertPauseEx_Swedish(b.ctx, b.s), 1);
  EXPECT_EQ(b.keys(), "sol/13 ~/45 och/43 vind/13 ,/44 och/43 regn/13");
  EXPECT_EQ(b.symbols(b.wordAt(1)->transcription), "_");
}

TEST(SwedishHooks, ACommaBetweenTwoTokensOfKindTen) {
  LangBench b;
  ASSERT_TRUE(openSwedish(&b)) << b.why();
  b.chunk("12 34");
  NLPE_WordIn* t = b.token(10, "12");
  b.layers({{"tolv", 41, "t o4 l v"}});
  t->firstWord = b.wordAt(0);
  NLPE_WordIn* u = b.token(10, "34");
  b.layers({{"trettio", 41, "t e4 t"}});
  u->firstWord = b.wordAt(1);
  InsertPauseEx_Swedish(b.ctx, b.s);
  EXPECT_EQ(b.keys(), "tolv/41 ,/44 trettio/41");
  EXPECT_EQ(b.wordAt(1)->wordIn, t);
}

TEST(SwedishHooks, FunctionClassesByNatureAndEmphasis) {
  struct Case {
    int nature;
    int emphasis;
    int expected;
  };
  const Case cases[] = {{24, 0, 1}, {24, 1, 0}, {24, 0xFF, 0}, {20, 1, 1}, {20, 0xFF, 0},
                        {62, 0, 1}, {29, 0, 2}, {54, 0, 2},    {28, 0, 3}, {45, 0, 3},
                        {33, 0, 4}, {46, 0, 4}, {13, 0, 0},    {23, 0, 0}, {55, 0, 0}};
  LangBench b;
  ASSERT_TRUE(openSwedish(&b)) << b.why();
  b.chunk("x");
  b.token(1, "x");
  b.layers({{"x", 13, "a"}});
  NLPE_Word* w = b.wordAt(0);
  for (const Case& k : cases) {
    natureOf(w) = static_cast<std::uint8_t>(k.nature);
    emphasisOf(w) = static_cast<std::uint8_t>(k.emphasis);
    EXPECT_EQ(FunctionWordSWS(b.ctx, w), k.expected) << k.nature << " " << k.emphasis;
  }
}

struct ToneCase {
  std::vector<BenchWord> words;
  const char* tones;
};

TEST(SwedishTones, FunctionWordsContentWordsAndTheNextWord) {
  const ToneCase cases[] = {
      // A content word before a function word: the high accent of its level.
      {{{"hus", 13, "h o4 s"}, {"i", 24, "i1"}, {"stan", 13, "s t a4 n"}, {".", 29, "_"}}, "62 2 63 10"},
      // A function word before a content word: plain, then rising before the end.
      {{{"i", 24, "i1"}, {"hus", 13, "h o3 s"}, {"?", 29, "_"}}, "2 60 10"},
      // A function word ending the sentence keeps an accent.
      {{{"hus", 13, "h o1 s"}, {"den", 16, "d e3 n"}, {".", 29, "_"}}, "35 22 10"},
      // Before a comma, and a pause.
      {{{"hus", 13, "h o2 s"}, {",", 44, "_"}, {"bil", 13, "b i4 l"}, {"_", 33, "_"}}, "48 11 66 11"},
      // Levels 5 and 6.
      {{{"hus", 13, "h o5 s"}, {"bil", 13, "b i6 l"}}, "16 16"},
  };
  LangBench b;
  ASSERT_TRUE(openSwedish(&b)) << b.why();
  for (const ToneCase& k : cases) {
    b.reset();
    b.chunk("x");
    b.token(1, "x");
    b.layers(k.words);
    EXPECT_EQ(b.hook(22), 1);
    EXPECT_EQ(b.tones(), k.tones) << k.words[0].text << " " << k.words[1].text;
  }
}

TEST(SwedishTones, AFunctionWordLosesTheStressItsToneDrops) {
  LangBench b;
  ASSERT_TRUE(openSwedish(&b)) << b.why();
  b.chunk("x");
  b.token(1, "x");
  b.layers({{"i", 24, "i3"}, {"hus", 13, "h o2 s"}, {"stan", 13, "s t a4 n"}});
  b.hook(22);
  // The stress values change; the marks in the codes stay.
  std::string stresses;
  for (NLPE_Phoneme* p = b.s->phonemeHeader->next; p; p = p->next) stresses += std::to_string(p->stress);
  EXPECT_EQ(stresses,
            "0"
            "010"
            "0040");
  EXPECT_EQ(b.phonemeString(), "i3 | h o2 s | s t a4 n");
}

TEST(SwedishTones, EmphasisAfterASentenceEndRaisesTheLastSyllable) {
  LangBench b;
  ASSERT_TRUE(openSwedish(&b)) << b.why();
  b.chunk("x");
  b.token(1, "x");
  b.layers({{".", 29, "_"}, {"huset", 13, "h o1 . s e3 . t a4"}, {"bil", 20, "b i1 l"}});
  emphasisOf(b.wordAt(1)) = 1;
  emphasisOf(b.wordAt(2)) = 1;
  setSylTone(b.syllableAt(1), 20);
  setSylTone(b.syllableAt(2), 22);
  setSylTone(b.syllableAt(3), 23);
  setSylTone(b.syllableAt(4), 36);
  EXPECT_EQ(b.hook(23), 1);
  // Only the last syllable of the emphasised word moves; the pronoun falls back to the plain accent.
  EXPECT_EQ(b.tones(), "0 20 22 66 20");
  auto marks = [](NLPE_Syllable* y) {
    std::string out;
    for (auto* t = static_cast<NLPE_Tag*>(y->list); t; t = t->next) out += std::string(t->text) + ";";
    return out;
  };
  EXPECT_EQ(marks(b.syllableAt(1)), "ssy=rspd 80;");
  EXPECT_EQ(marks(b.syllableAt(3)), "ssy=rspd 100;ssy=rspd 80;");
  EXPECT_EQ(marks(b.syllableAt(4)), "ssy=rspd 100;");
}

// The whole pipeline on a chunk: the module's hooks run where the engine calls them.
TEST(SwedishModule, ThePipelineRunsTheCrossWordRules) {
  LangBench b;
  swedishPhonemes(&b);
  b.word("bar", 13, "b a1 r");
  b.word("tak", 13, "t a1 k");
  b.resources.push_back(stiRules({{"~ ", "0"}}));
  ASSERT_TRUE(b.open()) << b.why();
  ASSERT_GT(NLPE_dlstts(b.ctx, b.s, "bar tak"), 0);
  const std::string all = b.phonemeString();
  EXPECT_NE(all.find("b a4 | rt a4 k"), std::string::npos) << all;
}

}  // namespace KELVO_FILE_NS
