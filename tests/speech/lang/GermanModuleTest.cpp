// The German module through its hook slots: pauses between tokens and letters, glottal stops, one main
// stress per word or compound, aspiration and final devoicing, and the tones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/nlpe_ged/nlpe_ged.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchPhoneme;
using speech::kit::BenchWord;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Runs the German module's post-phonetize, pause and tone hooks on small hand-built layers and
// compares the text dump of the result. Each test opens a LangBench with the phoneme table below,
// adds words as key, nature and phoneme string, fires one slot through hook() and reads back
// phonemes, keys or tones. Phonemes and language id must be set before open(). Where a rule looks
// at the token as well, the chunk text comes first, then the token, then its words.
constexpr std::uint16_t kGerman = 0x4056;

// The bench's symbols plus the twelve the module looks up; "r" is transparent to aspiration, "@" never
// takes default stress, the voiced plosives devoice at a syllable's end.
std::vector<BenchPhoneme> germanPhonemes() {
  // A row is symbol, kind and flag bits: 0x04 marks the voiced plosives, 0x08 the transparent "r",
  // 0x10 the "@" that is passed over for default stress. Row order matters, because a test below
  // replaces "?" by its index, 15; insert new phonemes at the end.
  return {{"#", 0, 0},   {"a", 1, 0}, {"i", 1, 0},    {"m", 7, 0},    {"s", 7, 0},    {"_", 5, 0},   {"p", 8, 0},
          {"t", 8, 0},   {"k", 8, 0}, {"b", 7, 0x04}, {"d", 7, 0x04}, {"g", 7, 0x04}, {"p_h", 6, 0}, {"t_h", 6, 0},
          {"k_h", 6, 0}, {"?", 7, 0}, {"S", 7, 0},    {"@", 1, 0x10}, {"r", 7, 0x08}, {"n", 7, 0},   {"e", 1, 0}};
}

// Returns what open() returns, so callers assert on it and print why(). A test that needs a
// changed phoneme table has to fill the bench itself, since the table must be final before open().
bool openGerman(LangBench* b) {
  b->languageId = kGerman;
  b->phonemes = germanPhonemes();
  return b->open();
}

// Its slots are in ModuleSetUpTest.
TEST(GermanModule, SetUpFillsItsCodeTable) {
  LangBench b;
  ASSERT_TRUE(openGerman(&b)) << b.why();
  // 0xFFFF is the code a lookup leaves when the voice lacks the symbol, as the next test shows for
  // index 9, so none of the twelve entries may hold it here.
  for (int i = 0; i < 12; ++i) EXPECT_NE(postPhoCode_gen(b.ctx, i), 0xFFFF) << i;
  EXPECT_EQ(postPhoCode_gen(b.ctx, 7), b.code("t_h"));
  EXPECT_EQ(postPhoCode_gen(b.ctx, 9), b.code("?"));
  // The call repeats the lookup on a voice that is already open; 0 means that every symbol was
  // found.
  EXPECT_EQ(InitPostPhonetize_GED(b.ctx), 0);
}

TEST(GermanModule, AVoiceWithoutTheGlottalStopStillLoadsAndSkipsOnlyThatRule) {
  LangBench b;
  b.languageId = kGerman;
  b.phonemes = germanPhonemes();
  // The row is renamed, not erased, so the phonemes after it keep their places in the table.
  b.phonemes[15].symbol = "x";  // no "?"
  ASSERT_TRUE(b.open()) << b.why();
  // The lookup reports the gap with -1, yet ged_init still answers 0, so a missing symbol does not
  // stop the voice from loading. In the result "am" stays without "?", while "tama" still gets its
  // default stress and its aspirated t_h.
  EXPECT_EQ(InitPostPhonetize_GED(b.ctx), -1);
  EXPECT_EQ(postPhoCode_gen(b.ctx, 9), 0xFFFF);
  EXPECT_EQ(ged_init(b.ctx), 0);
  b.layers({{"am", 13, "a1 m"}, {"tama", 13, "t a . m a"}});
  EXPECT_EQ(b.hook(LNG_SLOT_PHN2_PRE), 1);
  EXPECT_EQ(b.phonemeString(), "a1 m | t_h a1 m a");
}

TEST(GermanPostPhonetize, GlottalStopsAndBoundaryPhonemes) {
  struct Case {
    const char* what;
    std::vector<BenchWord> words;
    int inactive;  // index of a phoneme made a boundary phoneme (kind 3), -1 none
    const char* phonemes;
  };
  // Natures decide some of these rows: 13 is used for content words and 24 for prepositions. The
  // last two rows have the same phonemes and the same boundary "n" and differ only in the nature
  // of "in", which decides whether that "n" survives.
  const Case cases[] = {
      {"a vowel-initial word of any nature", {{"am", 13, "a1 m"}, {"in", 24, "i n"}}, -1, "? a1 m | ? i n"},
      {"a glottal stop among the first consonants goes", {{"sta", 13, "s ? t a1"}}, -1, "s t a1"},
      {"one after the first vowel stays", {{"a?a", 13, "m a1 ? a"}}, -1, "m a1 ? a"},
      {"a boundary phoneme before a preposition is kept",
       {{"man", 13, "m a1 n"}, {"in", 24, "i1 n"}},
       2,
       "m a1 n | ? i1 n"},
      {"and dropped before a noun", {{"man", 13, "m a1 n"}, {"in", 13, "i1 n"}}, 2, "m a1 | ? i1 n"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openGerman(&b)) << b.why();
    b.layers(k.words);
    if (k.inactive >= 0) {
      // The list starts with a header node, so index 0 is the phoneme after it. In "m a1 n" index
      // 2 is the "n".
      NLPE_Phoneme* p = b.s->phonemeHeader->next;
      for (int i = 0; i < k.inactive; ++i) p = p->next;
      // Only bits above the low byte are set, so the phoneme still prints as "n" in the row that
      // keeps it.
      p->code |= 0x300;
    }
    EXPECT_EQ(b.hook(LNG_SLOT_PHN2_PRE), 1);
    EXPECT_EQ(b.phonemeString(), k.phonemes) << k.what;
    // Every phoneme still in the layer is counted in its word.
    int counted = 0, linked = 0;
    // Guards the bookkeeping when the hook inserts or unlinks a phoneme: a forgotten phonemeCount
    // would not show in the string above. For "? a1 m | ? i n" both sums must be 6, with the two
    // new glottal stops included.
    for (NLPE_Word* w = b.wordAt(0); w; w = w->next) counted += w->phonemeCount;
    for (NLPE_Phoneme* p = b.s->phonemeHeader->next; p; p = p->next) ++linked;
    EXPECT_EQ(counted, linked) << k.what;
  }
}

TEST(GermanPostPhonetize, OneMainStressPerWordOrCompound) {
  struct Case {
    const char* what;
    std::uint8_t kind;  // of the token
    const char* token;
    std::vector<BenchWord> words;
    std::vector<int> offsets;
    const char* phonemes;
  };
  // An offset is the index in the token text of the hyphen after the word, and 0 for the last
  // word: in "ma-ti-sa" the hyphens stand at 2 and 5. With token kind 1 the three words count as
  // one compound, so "ti" loses its stress and its t_h falls back to t, and "sa" drops from a1 to
  // a2. With kind 0 the same words and offsets stay as they were.
  const Case cases[] = {
      {"a compound keeps its first stress primary, its last secondary",
       1,
       "ma-ti-sa",
       {{"ma", 13, "m a1"}, {"ti", 13, "t_h i1"}, {"sa", 13, "s a1"}},
       {2, 5, 0},
       "m a1 | t i | s a2"},
      {"the same words outside a hyphenated token keep theirs",
       0,
       "ma-ti-sa",
       {{"ma", 13, "m a1"}, {"ti", 13, "t_h i1"}, {"sa", 13, "s a1"}},
       {2, 5, 0},
       "m a1 | t_h i1 | s a1"},
      {"a primary and a secondary already",
       1,
       "ma-sa",
       {{"ma", 13, "m a2"}, {"sa", 13, "s a1"}},
       {2, 0},
       "m a2 | s a1"},
      {"one primary and one secondary are left alone",
       0,
       "masima",
       {{"masima", 13, "m a1 . s i2 . m a"}},
       {},
       "m a1 s i2 m a"},
      {"secondaries only: the first becomes primary, the middle ones go",
       0,
       "masita",
       {{"masita", 13, "m a2 . s i2 . t_h a2"}},
       {},
       "m a1 s i t_h a2"},
      {"no stress: the first vowel, aspirating a plain plosive",
       0,
       "tama",
       {{"tama", 13, "t a . m a"}},
       {},
       "t_h a1 m a"},
      {"but not after S or s",
       0,
       "Stama",
       {{"Stama", 13, "S t a . m a"}, {"sta", 13, "s t a"}},
       {},
       "S t a1 m a | s t a1"},
      {"over a transparent consonant", 0, "tra", {{"tra", 13, "t r a"}}, {}, "t_h r a1"},
      {"a vowel that never takes default stress is passed", 0, "t@ma", {{"t@ma", 13, "t @ . m a"}}, {}, "t @ m a1"},
      {"function words are left alone", 0, "ta", {{"ta", 15, "t a"}, {"ti", 24, "t i"}}, {}, "t a | t i"},
      {"a spelled run keeps its last primary", 0, "ams", {{"ams", 53, "a1 . m i1 . s a1"}}, {}, "? a m i s a1"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openGerman(&b)) << b.why();
    b.chunk(k.token);
    b.token(k.kind, k.token);
    b.layers(k.words);
    // Must follow layers(), which creates the words. Rows without offsets leave the values as the
    // bench set them.
    for (std::size_t i = 0; i < k.offsets.size(); ++i) b.wordAt(static_cast<int>(i))->value = k.offsets[i];
    EXPECT_EQ(b.hook(LNG_SLOT_PHN2_PRE), 1);
    EXPECT_EQ(b.phonemeString(), k.phonemes) << k.what;
  }
}

TEST(GermanPostPhonetize, VoicedPlosivesDevoiceAtTheEndOfASyllable) {
  LangBench b;
  ASSERT_TRUE(openGerman(&b)) << b.why();
  // The same "d" closes a syllable in "madma" and becomes t, but opens one in "mada" and stays.
  // "be" follows "sag" so that the final "g" has a next phoneme to be compared with, and its own
  // "b" shows that an onset keeps its voice.
  b.layers({{"madma", 13, "m a1 d . m a"}, {"mada", 13, "m a1 . d a"}, {"sag", 13, "s a1 g"}, {"be", 13, "b e1"}});
  EXPECT_EQ(b.hook(LNG_SLOT_PHN2_PRE), 1);
  // The chunk's last phoneme has no next one to compare with.
  EXPECT_EQ(b.phonemeString(), "m a1 t m a | m a1 d a | s a1 k | b e1");
}

TEST(GermanPauses, NumberTokensAndSpelledLettersArePausedApart) {
  struct Token {
    std::uint8_t kind;
    std::string text;
    std::vector<BenchWord> words;
  };
  struct Case {
    const char* what;
    std::vector<Token> tokens;
    const char* keys;
  };
  // An inserted pause shows up as ",/44". It goes between neighbours only, so three spelled
  // letters get two pauses. The rows with a word token or an existing pause in first place show
  // when nothing is added.
  const Case cases[] = {
      {"two number tokens", {{10, "12", {{"12", 41, "m a"}}}, {10, "13", {{"13", 41, "m i"}}}}, "12/41 ,/44 13/41"},
      {"kinds 5 and 10", {{5, "12", {{"12", 41, "m a"}}}, {10, "13", {{"13", 41, "m i"}}}}, "12/41 ,/44 13/41"},
      {"not after a pause", {{10, "12", {{",", 44, "_"}}}, {10, "13", {{"13", 41, "m i"}}}}, ",/44 13/41"},
      {"not after a word token", {{0, "ma", {{"ma", 13, "m a"}}}, {10, "13", {{"13", 41, "m i"}}}}, "ma/13 13/41"},
      {"two determiners of one kind-5 token",
       {{5, "12", {{"der", 15, "t e"}, {"die", 15, "t i"}}}},
       "der/15 ,/44 die/15"},
      {"but not of a word token", {{0, "ma", {{"der", 15, "t e"}, {"die", 15, "t i"}}}}, "der/15 die/15"},
      {"spelled letters", {{0, "ams", {{"a", 53, "a"}, {"m", 53, "m"}, {"s", 53, "s"}}}}, "a/53 ,/44 m/53 ,/44 s/53"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openGerman(&b)) << b.why();
    std::string text;
    for (const Token& t : k.tokens) text += t.text + " ";
    b.chunk(text);
    // Tokens and words alternate so that a token's words are added while it is the latest one;
    // adding all tokens first would lose that pairing.
    for (const Token& t : k.tokens) {
      b.token(t.kind, t.text);
      b.layers(t.words);
    }
    EXPECT_EQ(b.hook(LNG_SLOT_GRA_POST), 1) << k.what;
    EXPECT_EQ(b.keys(), k.keys) << k.what;
  }
}

TEST(GermanTones, TonesFromStressAndTheNextWord) {
  struct Case {
    const char* what;
    std::vector<BenchWord> words;
    const char* tones;
  };
  // There is one tone per syllable, and a pause word counts as a syllable: "m a1 . m a" plus a
  // comma gives three. The same "m a1" ends on 42 before "?" and on 36 before ".", so the
  // following word's key matters and not just its nature, which is 29 in both rows.
  const Case cases[] = {
      {"inside a word, then before a comma", {{"mama", 13, "m a1 . m a"}, {",", 44, "_"}}, "20 17 11"},
      {"before a question", {{"ma", 13, "m a1"}, {"?", 29, "_"}}, "42 10"},
      {"before a full stop", {{"ma", 13, "m a1"}, {".", 29, "_"}}, "36 10"},
      {"a phrase break before a function word", {{"ma", 13, "m a2"}, {"der", 15, "t e"}}, "44 0"},
      {"no break between content words", {{"ma", 13, "m a3"}, {"mi", 13, "m i"}}, "22 0"},
      {"a pause syllable before a sentence end", {{"ma", 13, "m a"}, {",", 44, "_"}, {".", 54, "_"}}, "17 11 10"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openGerman(&b)) << b.why();
    b.layers(k.words);
    EXPECT_EQ(b.hook(LNG_SLOT_TON_PRE), 1) << k.what;
    EXPECT_EQ(b.tones(), k.tones) << k.what;
  }
}

}  // namespace KELVO_FILE_NS
