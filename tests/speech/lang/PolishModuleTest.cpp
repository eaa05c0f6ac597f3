// The Polish module through its slots on the language bench: set-up, the stress and boundary pass, the
// tones. The voice's phonemes carry the classes and attribute bits the rules test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_pop/nlpe_pop.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchPhoneme;
using speech::kit::BenchWord;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Attribute bits: 0x01 can be voiced, 0x02 can be devoiced, 0x04 voices the consonant before it, 0x08
// palatalizes before "i".
std::vector<BenchPhoneme> polishPhonemes(bool glottal = true) {
  // Each row is symbol, class and attribute bits, and the boundary rules below choose by the last
  // two. The b, d, g and z rows carry 0x06, so each can be devoiced (0x02) and also voices a
  // consonant before it (0x04), while m and n are the only rows with 0x08. The results of a
  // rewrite, such as nn, ss, j~, n' and m', need rows of their own, because the expected strings
  // name them.
  std::vector<BenchPhoneme> p = {
      {"#", 0, 0},    {"a", 1, 0},    {"e", 1, 0},    {"i", 1, 0},    {"o", 1, 0},     {"_", 5, 0},    {"m", 6, 0x08},
      {"n", 6, 0x08}, {"n'", 6, 0},   {"j~", 6, 0},   {"nn", 6, 0},   {"l", 6, 0},     {"r", 6, 0},    {"s", 7, 0x01},
      {"z", 7, 0x06}, {"S", 7, 0x01}, {"p", 7, 0x01}, {"b", 7, 0x06}, {"t", 7, 0x01},  {"d", 7, 0x06}, {"k", 7, 0x01},
      {"g", 7, 0x06}, {"j", 12, 0},   {"m'", 6, 0},   {"s'", 7, 0},   {"ss", 7, 0x01}, {"kk", 7, 0},   {"tt", 7, 0},
  };
  // With "?" present the pass puts it before a word that starts with a vowel, which hides that
  // vowel from the palatalization rule, so that test opens a voice without it. Added last, it
  // leaves the position of every other row the same in both voices.
  if (glottal) p.push_back({"?", 6, 0});
  return p;
}

// The voice, code page and language are set before open(), and the tests assert its result before
// they use the context or lay any words.
bool openPolish(LangBench* b, bool glottal = true) {
  b->phonemes = polishPhonemes(glottal);
  b->codePage = 1250;
  b->languageId = 0x4B56;
  return b->open();
}

// The defaults are the values under which the stress rules apply: token type 1, flag 1, no
// junction. The fields are filled by position, so a case that changes only the flag must repeat
// the token type, as in "m a m a", 1, 0.
struct Word {
  std::string text;
  int nature;
  std::string phonemes;
  int tokenType = 1;
  int flag = 1;
  int junction = 0;
};

// The words between a leading and a trailing pause word, each with its own token.
void layWords(LangBench* b, const std::vector<Word>& words) {
  // The pauses give every tested word a neighbour on both sides. Without the leading one the first
  // tested word would sit at index 0, where the pass sets no stress; the trailing one is what a
  // final b is devoiced before.
  std::vector<BenchWord> bench = {{".", 28, "_"}};
  for (const Word& w : words) bench.push_back({w.text, w.nature, w.phonemes});
  bench.push_back({".", 29, "_"});
  b->layers(bench);
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The leading pause holds index 0, so words[i] is bench word i + 1. The token, flag and
    // junction are set only after layers() has made the words.
    NLPE_Word* w = b->wordAt(static_cast<int>(i) + 1);
    w->wordIn = b->token(static_cast<std::uint8_t>(words[i].tokenType), words[i].text);
    w->flags = static_cast<std::uint8_t>(words[i].flag);
    junctionOf(w) = static_cast<std::uint8_t>(words[i].junction);
  }
}

// Runs one case from a clean bench, so that a bench opened once can serve a whole table. The
// result is what the pass left in the phoneme layer, with " | " between words.
std::string pass(LangBench* b, const std::vector<Word>& words) {
  b->reset();
  layWords(b, words);
  EXPECT_EQ(b->hook(LNG_SLOT_PHN2_PRE), 1);
  // The pauses take four characters at each end: "_ | m a1 m a | _" has 16, and substr(4, 8)
  // leaves "m a1 m a". At least one word is needed, since with the pauses alone the unsigned
  // subtraction would wrap.
  std::string out = b->phonemeString();
  // Without the pause words around them.
  return out.substr(4, out.size() - 8);
}

// Its slots are in ModuleSetUpTest; every says slot is filled, and the voice lacks most of the 106
// symbols: the table is there, their entries match nothing.
TEST(PolishModule, ThePostPhonetizationTableTakesTheVoiceCodes) {
  LangBench b;
  ASSERT_TRUE(openPolish(&b)) << b.why();
  for (LngSay say : b.ctx->says->slots) EXPECT_NE(say, nullptr);
  ASSERT_NE(b.ctx->postPhoCodes, nullptr);
  EXPECT_EQ(b.ctx->postPhoCount, 106);
  // Entry 47 is a symbol this voice has and holds the voice's own code for it. Entry 0 has no
  // counterpart and reads 0xFFFF.
  EXPECT_EQ(postPhoCode_gen(b.ctx, 47), b.code("a"));
  EXPECT_EQ(postPhoCode_gen(b.ctx, 0), 0xFFFF);
  // The table was already checked above, so a result of -1 here does not mean that it is absent.
  EXPECT_EQ(InitPostPhonetize_POP(b.ctx), -1);
}

TEST(PolishModule, FunctionWordClassesFollowNatureAndEmphasis) {
  LangBench b;
  ASSERT_TRUE(openPolish(&b)) << b.why();
  struct Case {
    int nature;
    std::uint8_t emphasis;
    int expected;
  };
  // Emphasis of 1 or 0xFF takes nature 0x16 out of class 1, but 0x1D keeps class 2 with emphasis
  // 1. Natures 0x1B and 0x50 stand right beside 0x1C and 0x4F and must still give 0.
  const Case cases[] = {{0x16, 0, 1}, {0x16, 0xFF, 0}, {0x16, 1, 0}, {0x4F, 0, 1}, {0x1D, 1, 2}, {0x1C, 0, 3},
                        {0x2D, 0, 3}, {0x21, 0, 4},    {0x2E, 0, 4}, {0x0D, 0, 0}, {0x1B, 0, 0}, {0x50, 0, 0}};
  // One word is enough, because its nature and emphasis are overwritten in place for each case.
  b.layers({{"x", 13, "m a"}});
  NLPE_Word* w = b.wordAt(0);
  for (const Case& k : cases) {
    natureOf(w) = static_cast<std::uint8_t>(k.nature);
    emphasisOf(w) = k.emphasis;
    // The cast makes the emphasis print as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(FunctionWordPOP(w), k.expected) << k.nature << " " << int(k.emphasis);
  }
}

// In the cases of several words a leading "mama" with its own stress matters: a pair of
// monosyllables at the start has its first word stressed even when that is a function word, and
// after "mama" the same function word stays weak. "nie" takes the stress of a one-syllable verb,
// whose own mark is removed, but stays weak before a two-syllable one.
TEST(PolishStress, WordStressRules) {
  struct Case {
    const char* what;
    std::vector<Word> words;
    const char* phonemes;
  };
  // A 1 after a vowel is the primary stress and a 2 the secondary. Four syllables give "m a2 m a m
  // a1 m a", the primary on the third and the secondary on the first, while three get no
  // secondary. Token type 8, spelled letters, is stressed on the last syllable instead, with a
  // secondary on the first from three letters on. Token type 6 keeps even two primary marks, which
  // an ordinary token loses to the default.
  const Case cases[] = {
      {"penultimate by default", {{"mama", 13, "m a m a"}}, "m a1 m a"},
      {"three syllables", {{"mamama", 13, "m a m a m a"}}, "m a m a1 m a"},
      {"four syllables: a secondary on the first", {{"mamamama", 13, "m a m a m a m a"}}, "m a2 m a m a1 m a"},
      {"a lexical stress stays", {{"mamama", 13, "m a1 m a m a"}}, "m a1 m a m a"},
      {"two primary marks: the default", {{"mamama", 13, "m a1 m a m a1"}}, "m a m a1 m a"},
      {"two primary marks on a verbatim token stay", {{"mamama", 13, "m a1 m a m a1", 6}}, "m a1 m a m a1"},
      {"a secondary before a primary: the one after it drops", {{"mamama", 13, "m a2 m a1 m a"}}, "m a m a1 m a"},
      {"token type 0: no rule stress", {{"mama", 13, "m a m a", 0}}, "m a m a"},
      {"token type 13: no rule stress", {{"mama", 13, "m a m a", 13}}, "m a m a"},
      {"nature 0x35: no rule stress", {{"mama", 0x35, "m a m a"}}, "m a m a"},
      {"flag not 1: no rule stress", {{"mama", 13, "m a m a", 1, 0}}, "m a m a"},
      {"spelled, two letters", {{"ts", 13, "t e s e", 8}}, "t e s e1"},
      {"spelled, three letters", {{"tsr", 13, "t e s e r e", 8}}, "t e2 s e r e1"},
      {"preposition and pronoun, one syllable each", {{"na", 0x18, "n a"}, {"mi", 0x10, "m i"}}, "n a1 | m i"},
      {"preposition of two syllables ending in a vowel",
       {{"nada", 0x18, "n a d a"}, {"mi", 0x10, "m i"}},
       "n a d a1 | m i"},
      {"preposition of two syllables ending in a consonant",
       {{"nadam", 0x18, "n a d a m"}, {"mi", 0x10, "m i"}},
       "n a1 d a m | m i"},
      {"two monosyllables: the first stressed even as a function word",
       {{"ma", 0x0F, "m a"}, {"mi", 13, "m i"}},
       "m a1 | m i1"},
      {"two monosyllables after a lexical stress: the function word stays weak",
       {{"mama", 13, "m a1 m a"}, {"ma", 0x0F, "m a"}, {"mi", 13, "m i"}},
       "m a1 m a | m a | m i1"},
      {"\"nie\" before a one-syllable verb takes its stress",
       {{"mama", 13, "m a1 m a"}, {"nie", 0x27, "n' e"}, {"ma", 0x0B, "m a1"}},
       "m a1 m a | n' e1 | m a"},
      {"\"nie\" before a two-syllable verb: the ordinary rules",
       {{"mama", 13, "m a1 m a"}, {"nie", 0x27, "n' e"}, {"mama", 0x0B, "m a m a"}},
       "m a1 m a | n' e | m a1 m a"},
      {"a monosyllable after \"nie\" stays weak",
       {{"mama", 13, "m a1 m a"}, {"nie", 0x27, "n' e"}, {"ma", 13, "m a"}, {"mama", 13, "m a1 m a"}},
       "m a1 m a | n' e | m a | m a1 m a"},
      {"a content monosyllable is stressed",
       {{"mama", 13, "m a1 m a"}, {"ma", 13, "m a"}, {"lo", 13, "l o"}},
       "m a1 m a | m a1 | l o1"},
  };
  LangBench b;
  ASSERT_TRUE(openPolish(&b)) << b.why();
  for (const Case& k : cases) EXPECT_EQ(pass(&b, k.words), k.phonemes) << k.what;
}

// Flag 1 and token type 1 let the stress rules work elsewhere, so here only the position of a word
// can keep it unstressed. The last word, with nothing after it, comes out unstressed too.
TEST(PolishStress, TheFirstWordAndAWordBeforeOneWithoutPhonemesAreLeftAlone) {
  LangBench b;
  ASSERT_TRUE(openPolish(&b)) << b.why();
  b.layers({{"mama", 13, "m a m a"}, {"lama", 13, "l a m a"}, {"", 13, ""}, {"mama", 13, "m a m a"}});
  for (int i = 0; i < 4; ++i) b.wordAt(i)->flags = 1;
  b.wordAt(2)->text = nullptr;
  NLPE_WordIn* t = b.token(1, "x");
  for (int i = 0; i < 4; ++i) b.wordAt(i)->wordIn = t;
  EXPECT_EQ(b.hook(LNG_SLOT_PHN2_PRE), 1);
  EXPECT_EQ(b.phonemeString(), "m a m a | l a m a | m a m a");
}

TEST(PolishBoundary, RulesAtTheWordBoundary) {
  struct Case {
    const char* what;
    std::vector<Word> words;
    const char* phonemes;
  };
  // Every word brings its own stress mark, so a difference from the input comes from a boundary
  // rule. A geminate drops the first word's last consonant and doubles the next word's first: "k
  // o1 n" and "n o1 s" give "k o1 | nn o1 s". Order matters for "mab" before "o": the glottal stop
  // goes in first, and b then stands before a phoneme that does not devoice it. Before j the
  // nature decides, as preposition 0x18 turns k into g while nature 13 leaves it.
  const Case cases[] = {
      {"geminate n", {{"kon", 13, "k o1 n"}, {"nos", 13, "n o1 s"}}, "k o1 | nn o1 s"},
      {"geminate s", {{"kos", 13, "k o1 s"}, {"sok", 13, "s o1 k"}}, "k o1 | ss o1 k"},
      {"a junction byte blocks the geminate",
       {{"kon", 13, "k o1 n", 1, 1, 1}, {"nos", 13, "n o1 s"}},
       "k o1 n | n o1 s"},
      {"different codes make no geminate", {{"kon", 13, "k o1 n"}, {"mos", 13, "m o1 s"}}, "k o1 n | m o1 s"},
      {"a glottal stop before a vowel", {{"ma", 13, "m a1"}, {"ala", 13, "a1 l a"}}, "m a1 | ? a1 l a"},
      {"no glottal stop after a pause", {{"ala", 13, "a1 l a"}}, "a1 l a"},
      {"the palatal nasal before a sibilant", {{"kon'", 13, "k o1 n'"}, {"sam", 13, "s a1 m"}}, "k o1 j~ | s a1 m"},
      {"final devoicing before a voiceless consonant", {{"mab", 13, "m a1 b"}, {"ta", 13, "t a1"}}, "m a1 p | t a1"},
      {"the glottal stop that comes first is another consonant: no devoicing",
       {{"mab", 13, "m a1 b"}, {"o", 13, "o1"}},
       "m a1 b | ? o1"},
      {"final devoicing before a class-12 phoneme", {{"mab", 13, "m a1 b"}, {"ja", 13, "j a1"}}, "m a1 p | j a1"},
      {"no devoicing before a voiced consonant", {{"mab", 13, "m a1 b"}, {"da", 13, "d a1"}}, "m a1 b | d a1"},
      {"devoicing before a pause", {{"mab", 13, "m a1 b"}}, "m a1 p"},
      {"no final devoicing inside a cluster of three",
       {{"marsb", 13, "m a1 r s b"}, {"ta", 13, "t a1"}},
       "m a1 r s b | t a1"},
      {"a preposition voices before a class-12 phoneme",
       {{"mak", 0x18, "m a1 k"}, {"ja", 13, "j a1"}},
       "m a1 g | j a1"},
      {"another word does not", {{"mak", 13, "m a1 k"}, {"ja", 13, "j a1"}}, "m a1 k | j a1"},
      {"regressive voicing", {{"mak", 13, "m a1 k"}, {"da", 13, "d a1"}}, "m a1 g | d a1"},
      {"no regressive voicing inside a cluster of three",
       {{"marsk", 13, "m a1 r s k"}, {"da", 13, "d a1"}},
       "m a1 r s k | d a1"},
  };
  LangBench b;
  ASSERT_TRUE(openPolish(&b)) << b.why();
  for (const Case& k : cases) EXPECT_EQ(pass(&b, k.words), k.phonemes) << k.what;
}

TEST(PolishBoundary, PalatalizationBeforeIExceptTheConjunction) {
  struct Case {
    const char* what;
    std::vector<Word> words;
    const char* phonemes;
  };
  // The two exceptions are found in different ways: "I" has the ordinary nature 13 and is known by
  // its text, in spite of the capital, while "igla" is exempt through nature 0x19. The l shows
  // that class 6 alone is not enough without bit 0x08.
  const Case cases[] = {
      {"palatalized", {{"pan", 13, "p a1 n"}, {"igla", 13, "i1 g l a"}}, "p a1 n' | i1 g l a"},
      {"m palatalized", {{"dom", 13, "d o1 m"}, {"ile", 13, "i1 l e"}}, "d o1 m' | i1 l e"},
      {"the word \"i\"", {{"pan", 13, "p a1 n"}, {"I", 13, "i1"}}, "p a1 n | i1"},
      {"nature 0x19", {{"pan", 13, "p a1 n"}, {"igla", 0x19, "i1 g l a"}}, "p a1 n | i1 g l a"},
      {"no attribute 0x08", {{"pal", 13, "p a1 l"}, {"igla", 13, "i1 g l a"}}, "p a1 l | i1 g l a"},
  };
  // Without "?" in the voice no glottal stop comes between.
  LangBench b;
  ASSERT_TRUE(openPolish(&b, false)) << b.why();
  for (const Case& k : cases) EXPECT_EQ(pass(&b, k.words), k.phonemes) << k.what;
  // With it the rule sees the glottal stop, not the "i".
  LangBench g;
  ASSERT_TRUE(openPolish(&g)) << g.why();
  EXPECT_EQ(pass(&g, {{"pan", 13, "p a1 n"}, {"igla", 13, "i1 g l a"}}), "p a1 n | ? i1 g l a");
}

TEST(PolishTone, TonesFromStressAndTheNextWord) {
  struct Case {
    const char* what;
    std::vector<BenchWord> words;
    std::vector<std::uint8_t> emphasis;
    const char* tones;
  };
  // A dot in the phonemes splits syllables, and each syllable gives one tone, pauses included.
  // Full stop and question mark share nature 0x1D, so the pause's text must decide between 36 and
  // 42 after a stressed end, and between 5 and 14 after an unstressed one. In "na mi ma" both
  // function words are unstressed, but only "mi" stands before a content word and goes from 2 to
  // 29.
  const Case cases[] = {
      {"pause syllables", {{",", 28, "_"}, {"x", 0x36, "_"}, {".", 0x1D, "_"}}, {}, "11 10 10"},
      {"an unstressed end before a comma: 17", {{"mama", 13, "m a1 . m a"}, {",", 0x1C, "_"}}, {}, "20 17 11"},
      {"a stressed end before a comma: the rising row", {{"ma", 13, "m a1"}, {",", 0x1C, "_"}}, {}, "38 11"},
      {"a level-2 end before a comma", {{"ma", 13, "m a2"}, {",", 0x1C, "_"}}, {}, "47 11"},
      {"before a full stop: a fall", {{"ma", 13, "m a1"}, {".", 0x1D, "_"}}, {}, "36 10"},
      {"before a question mark", {{"ma", 13, "m a1"}, {"?", 0x1D, "_"}}, {}, "42 10"},
      {"an unstressed end before a question mark", {{"mama", 13, "m a1 . m a"}, {"?", 0x1D, "_"}}, {}, "20 14 10"},
      {"an unstressed end before a full stop", {{"mama", 13, "m a1 . m a"}, {".", 0x1D, "_"}}, {}, "20 5 10"},
      {"before a function word: held high",
       {{"ma", 13, "m a1"}, {"na", 0x18, "n a"}, {"mi", 13, "m i1"}},
       {},
       "35 29 20"},
      {"before a marked function word: kept",
       {{"ma", 13, "m a1"}, {"na", 0x18, "n a"}, {"mi", 13, "m i1"}},
       {0, 1, 0},
       "20 29 20"},
      {"a function word before a function word keeps tone 2",
       {{"na", 0x18, "n a"}, {"mi", 0x10, "m i"}, {"ma", 13, "m a1"}},
       {},
       "2 29 20"},
      {"a content word's unstressed end before a function word: 4",
       {{"mama", 13, "m a1 . m a"}, {"na", 0x18, "n a"}, {"mi", 13, "m i1"}},
       {},
       "20 4 29 20"},
      {"before a content word: 2 takes the rising row at level 0",
       {{"mama", 13, "m a1 . m a"}, {"mi", 13, "m i1"}},
       {},
       "20 29 20"},
      {"a stressed end before a content word stays", {{"ma", 13, "m a1"}, {"mi", 13, "m i1"}}, {}, "20 20"},
  };
  LangBench b;
  ASSERT_TRUE(openPolish(&b)) << b.why();
  for (const Case& k : cases) {
    b.reset();
    // The words are laid without layWords, because the pauses belong to the cases here: their text
    // and nature choose the tones.
    b.layers(k.words);
    // The list goes by word index and may be shorter than the words, as the empty ones are, but
    // never longer.
    for (std::size_t i = 0; i < k.emphasis.size(); ++i) emphasisOf(b.wordAt(static_cast<int>(i))) = k.emphasis[i];
    EXPECT_EQ(b.hook(LNG_SLOT_TON_PRE), 1) << k.what;
    EXPECT_EQ(b.tones(), k.tones) << k.what;
  }
}

TEST(PolishTone, AFunctionWordsLastSyllableEndsAPhrase) {
  LangBench b;
  ASSERT_TRUE(openPolish(&b)) << b.why();
  b.layers({{"nad", 0x18, "n a1 . d a"}, {"mi", 13, "m i1"}});
  EXPECT_EQ(b.hook(LNG_SLOT_TON_PRE), 1);
  // The phrase mark goes on the unstressed "d a" that ends the preposition, not on its stressed "n
  // a1", which keeps 0.
  EXPECT_EQ(phraseOf(b.syllableAt(1)), 3);
  EXPECT_EQ(phraseOf(b.syllableAt(0)), 0);
  EXPECT_EQ(b.tones(), "20 29 20");
}

}  // namespace KELVO_FILE_NS
