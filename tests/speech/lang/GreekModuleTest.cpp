// The Greek module (0x4156) reached through the slots the engine fills when a Greek voice loads: the hook
// table, the pause before an emphasised word, the boundary rules, and the plain and emphasis tones.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_grg/nlpe_grg.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Tones.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchPhoneme;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Goes in the third field of a BenchPhoneme. Here n, b, m, z, l, d and r carry it; the vowels and
// the other consonants have 0. The boundary cases below follow the same division: a final s
// becomes z before d, which has the flag, and stays s before t, which has not.
constexpr int kVoiced = 0x04;

// The voice's whole sound inventory. Each sound in the transcriptions of these tests needs an
// entry here; the digit in "o1" or "a2" is the stress and no part of the symbol, so the table
// holds plain "o" and "a". The second field is 1 for the vowels, 6 for the consonants and 5 for
// the pause "_".
std::vector<BenchPhoneme> greekPhonemes() {
  return {{"#", 0, 0},       {"a", 1, 0},       {"i", 1, 0},       {"o", 1, 0}, {"e", 1, 0},
          {"u", 1, 0},       {"_", 5, 0},       {"k", 6, 0},       {"s", 6, 0}, {"n", 6, kVoiced},
          {"b", 6, kVoiced}, {"m", 6, kVoiced}, {"z", 6, kVoiced}, {"S", 6, 0}, {"t", 6, 0},
          {"l", 6, kVoiced}, {"d", 6, kVoiced}, {"r", 6, kVoiced}, {"p", 6, 0}};
}

// Replaces the bench's phonemes with the Greek table, leaving out the one whose symbol equals
// `without`, and only then opens the voice. Callers must assert the result, since the later steps
// need an open voice, and print why() when it fails.
bool openGreek(LangBench* b, const std::string& without = "") {
  b->languageId = kLanguageGreek;
  b->codePage = 1253;
  b->phonemes.clear();
  for (const BenchPhoneme& p : greekPhonemes()) {
    if (p.symbol != without) b->phonemes.push_back(p);
  }
  return b->open();
}

// One word of a test sentence. `kind` goes to token(), while `text` serves both as a piece of the
// chunk and as the word's key. In `phonemes` a " . " parts syllables and a digit after a vowel
// gives its stress. `mark` is the emphasis, cut to a signed byte in build().
struct TokenWord {
  std::uint8_t kind;
  std::string text;
  int nature;
  int mark;
  std::string phonemes;
};

// Each word its own token, unless its kind is 0: then it joins the token before.
void build(LangBench* b, const std::vector<TokenWord>& words) {
  // Clears the previous sentence, so one bench can build several in turn. The chunk is then made
  // from all the texts, also those of kind 0, before the first token is added.
  b->reset();
  std::string chunk;
  for (const TokenWord& w : words) chunk += w.text + " ";
  b->chunk(chunk);
  for (const TokenWord& w : words) {
    // The token has to exist before its word is layered in, because a word of kind 0 joins
    // whichever token came last. For that reason the first word of a list needs a non-zero kind.
    if (w.kind != 0) b->token(w.kind, w.text);
    b->layers({{w.text, w.nature, w.phonemes}});
    // The word just layered is the last of the list, so the walk runs to the tail to reach it.
    NLPE_Word* made = b->wordAt(0);
    while (made->next) made = made->next;
    // The cast turns 0xFF into -1, which is non-zero yet differs from 1. The tests use this to
    // tell hook 13, which accepts any non-zero mark, from hook 23, which acts on 1 alone.
    made->signed2 = static_cast<std::int8_t>(w.mark);
  }
}

// Takes one number per syllable, counted across the whole sentence, and a pause word such as "."
// counts as a syllable too. Numbers beyond the last syllable fail the assertion; syllables beyond
// the last number keep the tone they had. A failed ASSERT leaves only this helper, so the calling
// test still runs on.
void setTones(LangBench* b, const std::string& tones) {
  std::istringstream in(tones);
  int tone = 0;
  for (int i = 0; in >> tone; ++i) {
    NLPE_Syllable* y = b->syllableAt(i);
    ASSERT_NE(y, nullptr) << i;
    setSylTone(y, tone);
  }
}

// Its hook and reader slots are in ModuleSetUpTest; the generic says slots are filled too, and every
// symbol of the post-phonetization table is in this voice.
TEST(GreekModule, SetUpFillsTheGenericSaysSlotsAndThePostPhonetizationTable) {
  LangBench b;
  ASSERT_TRUE(openGreek(&b)) << b.why();
  for (int slot : {2, 3, 4, 5, 9, 11, 12}) EXPECT_NE(b.ctx->says->slots[slot], nullptr) << slot;
  // Asserted rather than expected, because the loop below indexes the codes up to GRG_CODES. The
  // value 0xFFFF is what a symbol missing from the voice gets, as the next test shows.
  ASSERT_EQ(b.ctx->postPhoCount, GRG_CODES);
  for (int i = 0; i < GRG_CODES; ++i) EXPECT_NE(b.ctx->postPhoCodes[i], 0xFFFF) << i;
}

TEST(GreekModule, AVoiceWithoutASymbolLoadsAndItsRuleNeverFires) {
  LangBench b;
  ASSERT_TRUE(openGreek(&b, "z")) << b.why();
  // The missing symbol shows up as this code and not as a failed open. With "z" in the table the
  // same two words give "t u z | d o1 r a", so the unchanged result below comes from the missing
  // sound alone.
  EXPECT_EQ(postPhoCode_gen(b.ctx, GRG_Z), 0xFFFF);
  // "s" before a voiced sound would become "z": without "z" it stays.
  build(&b, {{1, "tus", 28, 0, "t u s"}, {1, "dora", 13, 0, "d o1 r a"}});
  EXPECT_EQ(b.hook(18), 1);
  EXPECT_EQ(b.phonemeString(), "t u s | d o1 r a");
}

// Hook 13 inserts a word ",/46" before a marked word of nature 12, 80 or 97. The last cases each
// take away one condition: no mark, nature 13, a sentence end (nature 29) just before, or no word
// before at all. Keys are written as text/nature.
TEST(GreekHooks, EmphasisPause) {
  struct Case {
    std::vector<TokenWord> words;
    const char* keys;
  };
  const Case cases[] = {
      {{{1, "ta", 13, 0, "t a"}, {1, "ma", 12, 1, "m a"}}, "ta/13 ,/46 ma/12"},
      {{{1, "ta", 13, 0, "t a"}, {1, "ma", 80, 1, "m a"}}, "ta/13 ,/46 ma/80"},
      {{{1, "ta", 13, 0, "t a"}, {1, "ma", 97, 1, "m a"}}, "ta/13 ,/46 ma/97"},
      // Any non-zero emphasis byte counts here.
      {{{1, "ta", 13, 0, "t a"}, {1, "ma", 12, 0xFF, "m a"}}, "ta/13 ,/46 ma/12"},
      {{{1, "ta", 13, 0, "t a"}, {1, "ma", 12, 0, "m a"}}, "ta/13 ma/12"},
      {{{1, "ta", 13, 0, "t a"}, {1, "ma", 13, 1, "m a"}}, "ta/13 ma/13"},
      {{{1, ".", 29, 0, "_"}, {1, "ma", 12, 1, "m a"}}, "./29 ma/12"},
      {{{1, "ma", 12, 1, "m a"}, {1, "ta", 13, 0, "t a"}}, "ma/12 ta/13"},
  };
  for (const Case& c : cases) {
    LangBench b;
    ASSERT_TRUE(openGreek(&b)) << b.why();
    build(&b, c.words);
    EXPECT_EQ(b.hook(13), 1);
    EXPECT_EQ(b.keys(), c.keys) << c.keys;
  }
  // The pause word belongs to the emphasised word's token, which carries the tag.
  LangBench b;
  ASSERT_TRUE(openGreek(&b)) << b.why();
  build(&b, {{1, "ta", 13, 0, "t a"}, {1, "ma", 12, 1, "m a"}});
  b.hook(13);
  NLPE_Word* pause = b.wordAt(1);
  NLPE_Word* ma = b.wordAt(2);
  // The sentence has two words until the pause is inserted, so a third word proves the insertion
  // before the pointers are followed. After it the token must start at the pause and count 2
  // words; changing the word list without firstWord and wordCount would fail here.
  ASSERT_NE(ma, nullptr);
  EXPECT_EQ(pause->wordIn, ma->wordIn);
  EXPECT_EQ(ma->wordIn->firstWord, pause);
  EXPECT_EQ(ma->wordIn->wordCount, 2);
  ASSERT_NE(ma->wordIn->tags, nullptr);
  EXPECT_STREQ(ma->wordIn->tags->text, "PAU=60");
  EXPECT_EQ(b.symbols(pause->transcription), "_");
}

// Hook 18 changes only the end of the first word. Equal sounds that meet lose the first one, and s
// is also dropped before z and S. Otherwise s turns into z before d. A final n becomes m before b
// only when its word has nature 92 or 80: "t o n" before "b a1 r" gives "t o m" with 92 and stays
// "t o n" with 28.
TEST(GreekPostPhonetize, SoundsFuseAndVoiceAcrossWords) {
  struct Case {
    TokenWord previous, word;
    const char* expected;
  };
  const Case cases[] = {
      {{1, "tus", 28, 0, "t u s"}, {1, "skilus", 13, 0, "s k i1 l u s"}, "t u | s k i1 l u s"},
      {{1, "tis", 28, 0, "t i s"}, {1, "zones", 13, 0, "z o1 n e s"}, "t i | z o1 n e s"},
      {{1, "tis", 28, 0, "t i s"}, {1, "Sal", 13, 0, "S a1 l"}, "t i | S a1 l"},
      {{1, "ton", 28, 0, "t o n"}, {1, "neo", 13, 0, "n e1 o"}, "t o | n e1 o"},
      {{1, "ek", 24, 0, "e k"}, {1, "kalo", 13, 0, "k a l o1"}, "e | k a l o1"},
      {{1, "ab", 13, 0, "a b"}, {1, "bar", 13, 0, "b a1 r"}, "a | b a1 r"},
      {{1, "tus", 28, 0, "t u s"}, {1, "dora", 13, 0, "d o1 r a"}, "t u z | d o1 r a"},
      {{1, "tus", 28, 0, "t u s"}, {1, "topus", 13, 0, "t o1 p u s"}, "t u s | t o1 p u s"},
      {{1, "ton", 92, 0, "t o n"}, {1, "bar", 13, 0, "b a1 r"}, "t o m | b a1 r"},
      {{1, "ton", 80, 0, "t o n"}, {1, "bar", 13, 0, "b a1 r"}, "t o m | b a1 r"},
      {{1, "ton", 28, 0, "t o n"}, {1, "bar", 13, 0, "b a1 r"}, "t o n | b a1 r"},
      // A word of one sound before is left alone.
      {{1, "s", 28, 0, "s"}, {1, "sal", 13, 0, "s a1 l"}, "s | s a1 l"},
  };
  for (const Case& c : cases) {
    LangBench b;
    ASSERT_TRUE(openGreek(&b)) << b.why();
    build(&b, {c.previous, c.word});
    EXPECT_EQ(b.hook(18), 1);
    EXPECT_EQ(b.phonemeString(), c.expected) << c.previous.text << " " << c.word.text;
  }
}

// In the first case both parts are stressed, and i1 in "i1 k o s t o" becomes i while o1 in the
// last part stays. Each other case breaks one condition: a stressed last part, both words in one
// token, and a token of kind 10.
TEST(GreekPostPhonetize, ACompoundOrdinalKeepsOnlyItsLastStress) {
  struct Case {
    std::vector<TokenWord> words;
    const char* expected;
  };
  const Case cases[] = {
      {{{1, "ta", 13, 0, "t a"},
        {10, "P#NU#CHIFFORDIPART#20", 41, 0, "i1 k o s t o"},
        {0, "P#NU#CHIFF#1", 41, 0, "p r o1 t o"}},
       "t a | i k o s t o | p r o1 t o"},
      // The last part unstressed: nothing to keep, nothing taken.
      {{{1, "ta", 13, 0, "t a"},
        {10, "P#NU#CHIFFORDIPART#20", 41, 0, "i1 k o s t o"},
        {0, "P#NU#CHIFF#1", 41, 0, "p r o t o"}},
       "t a | i1 k o s t o | p r o t o"},
      // The next word in another token.
      {{{1, "ta", 13, 0, "t a"}, {10, "P#NU#CHIFFORDIPART#20", 41, 0, "i1 k o s t o"}, {1, "pali", 13, 0, "p a1 l i"}},
       "t a | i1 k o s t o | p a1 l i"},
      // Not a number token.
      {{{1, "ta", 13, 0, "t a"},
        {1, "P#NU#CHIFFORDIPART#20", 41, 0, "i1 k o s t o"},
        {0, "P#NU#CHIFF#1", 41, 0, "p r o1 t o"}},
       "t a | i1 k o s t o | p r o1 t o"},
  };
  for (const Case& c : cases) {
    LangBench b;
    ASSERT_TRUE(openGreek(&b)) << b.why();
    build(&b, c.words);
    b.hook(18);
    EXPECT_EQ(b.phonemeString(), c.expected) << c.expected;
  }
}

// Hook 22 sets a word's last syllable by its stress and by what follows. Before "." stress 1 gives
// 36, stress 2 gives 45 and none gives 5. The Greek question mark is ";", so it shares 42 and 14
// with "?". A comma gives 38 or 17, a following word of nature 12 gives 35 or 4, but 20 if that
// word is marked. The pause words themselves take 10 or 11.
TEST(GreekTones, StressTonesAndPhraseAccents) {
  struct Case {
    std::vector<TokenWord> words;
    const char* tones;
  };
  const Case cases[] = {
      {{{1, "ma", 13, 0, "m a1"}, {1, ".", 29, 0, "_"}}, "36 10"},
      {{{1, "ma", 13, 0, "m a1"}, {1, ";", 29, 0, "_"}}, "42 10"},
      {{{1, "ma", 13, 0, "m a1"}, {1, "?", 29, 0, "_"}}, "42 10"},
      {{{1, "ma", 13, 0, "m a2"}, {1, ".", 29, 0, "_"}}, "45 10"},
      {{{1, "ma", 13, 0, "m a1"}, {1, ",", 44, 0, "_"}}, "38 11"},
      {{{1, "ma", 13, 0, "m a1"}, {1, "to", 12, 0, "t o"}}, "35 2"},
      {{{1, "ma", 13, 0, "m a1"}, {1, "to", 12, 0xFF, "t o"}}, "20 2"},
      {{{1, "ma", 13, 0, "m a1"}, {1, "x", 54, 0, "_"}}, "20 10"},
      {{{1, "ma", 13, 0, "m a"}, {1, ".", 29, 0, "_"}}, "5 10"},
      {{{1, "ma", 13, 0, "m a"}, {1, ";", 29, 0, "_"}}, "14 10"},
      {{{1, "ma", 13, 0, "m a"}, {1, ",", 33, 0, "_"}}, "17 11"},
      {{{1, "ma", 13, 0, "m a"}, {1, "to", 12, 0, "t o"}}, "4 2"},
      // A function word, or a word of nature 28, keeps its tone before another function word.
      {{{1, "ta", 12, 0, "t a"}, {1, "to", 12, 0, "t o"}}, "2 2"},
      {{{1, "ta", 28, 0, "t a"}, {1, "to", 12, 0, "t o"}}, "2 2"},
      // Inside a word, every syllable by its stress alone.
      {{{1, "mami", 13, 0, "m a1 . m i"}, {1, ".", 29, 0, "_"}}, "20 5 10"},
  };
  for (const Case& c : cases) {
    LangBench b;
    ASSERT_TRUE(openGreek(&b)) << b.why();
    build(&b, c.words);
    EXPECT_EQ(b.hook(22), 1);
    EXPECT_EQ(b.tones(), c.tones) << c.tones;
  }
}

// Words of n syllables ("ma . ma . ..."), each syllable stressed so every one is a syllable of its own.
std::string syllables(int n) {
  std::string out;
  // The separator goes before each syllable but the first, so syllables(3) is "m a1 . m a1 . m a1"
  // and no empty syllable arises at either end.
  for (int i = 0; i < n; ++i) out += i == 0 ? "m a1" : " . m a1";
  return out;
}

TokenWord stop() { return {1, ".", 29, 0, "_"}; }
TokenWord plain(int n = 1) { return {1, "ta", 13, 0, syllables(n)}; }
TokenWord marked(int n) { return {1, "ma", 13, 1, syllables(n)}; }

// Tones are set by hand, so hook 23 is tested apart from hook 22. L1, L2 and L3 count syllables
// from the end of the marked word. In "d n=7" its tones 2 2 2 2 20 2 2 become 2 2 2 4 35 2 4: the
// 20 at L3 rises to 35, and L4 and L1 go to 4. In "c n=1 36" the word before changes as well, from
// 20 to 35.
TEST(GreekTones, EmphasisTonesByCaseAndLength) {
  struct Case {
    const char* what;
    std::vector<TokenWord> words;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      // (a) between two sentence ends.
      {"a n=1", {stop(), marked(1), stop()}, "10 2 10", "10 20 10"},
      {"a n=2", {stop(), marked(2), stop()}, "10 20 2 10", "10 38 20 10"},
      {"a n=3", {stop(), marked(3), stop()}, "10 20 2 36 10", "10 38 4 36 10"},
      {"a n=5", {stop(), marked(5), stop()}, "10 2 2 20 2 2 10", "10 2 2 38 2 2 10"},
      // (b) after a sentence end only.
      {"b n=1 2", {stop(), marked(1), plain()}, "10 2 2", "10 20 2"},
      {"b n=1 4", {stop(), marked(1), plain()}, "10 4 2", "10 38 2"},
      {"b n=1 last", {stop(), marked(1)}, "10 2", "10 20"},
      {"b n=2 L1", {stop(), marked(2), plain()}, "10 2 20 2", "10 2 38 2"},
      {"b n=2 L2", {stop(), marked(2), plain()}, "10 20 2 2", "10 38 4 2"},
      {"b n=3", {stop(), marked(3), plain()}, "10 20 2 20 2", "10 35 2 35 2"},
      {"b n=5 L2", {stop(), marked(5), plain()}, "10 2 2 2 20 20 2", "10 2 2 2 38 38 2"},
      {"b n=5 L3", {stop(), marked(5), plain()}, "10 2 2 20 2 20 2", "10 2 2 38 2 38 2"},
      {"b n=6 L2", {stop(), marked(6), plain()}, "10 2 2 2 20 20 2 2", "10 2 2 2 4 35 4 2"},
      {"b n=6 L3", {stop(), marked(6), plain()}, "10 2 2 20 20 2 2 2", "10 2 2 20 35 4 2 2"},
      // (c) before a sentence end only; for one syllable L2 is the word before's.
      {"c n=1 36", {plain(), marked(1), stop()}, "20 36 10", "35 20 10"},
      {"c n=1 5", {plain(), marked(1), stop()}, "2 5 10", "2 35 10"},
      {"c n=2", {plain(), marked(2), stop()}, "2 20 36 10", "2 4 36 10"},
      {"c n=3", {plain(), marked(3), stop()}, "2 20 20 2 10", "2 38 38 2 10"},
      {"c n=5", {plain(), marked(5), stop()}, "2 2 2 20 2 2 10", "2 2 2 35 2 2 10"},
      // (d) no sentence end beside it.
      {"d n=1 2", {plain(), marked(1), plain()}, "2 2 2", "2 20 2"},
      {"d n=1 38", {plain(), marked(1), plain()}, "2 38 2", "2 20 2"},
      {"d n=1 20", {plain(), marked(1), plain()}, "2 20 2", "2 35 2"},
      {"d n=1 17", {plain(), marked(1), plain()}, "2 17 2", "2 38 2"},
      {"d n=2", {plain(), marked(2), plain()}, "2 20 38 2", "2 4 20 2"},
      {"d n=3", {plain(), marked(3), plain()}, "2 2 20 20 2", "2 2 35 4 2"},
      {"d n=3 17", {plain(), marked(3), plain()}, "2 20 2 17 2", "2 38 2 17 2"},
      {"d n=4", {plain(), marked(4), plain()}, "2 2 20 2 35 2", "2 2 38 4 38 2"},
      {"d n=7", {plain(), marked(7), plain()}, "2 2 2 2 2 20 2 2 2", "2 2 2 2 4 35 2 4 2"},
  };
  for (const Case& c : cases) {
    LangBench b;
    ASSERT_TRUE(openGreek(&b)) << b.why();
    build(&b, c.words);
    setTones(&b, c.before);
    // The tones must be in place before this call, as the hook picks its case from those already
    // there.
    EXPECT_EQ(b.hook(23), 1);
    EXPECT_EQ(b.tones(), c.after) << c.what;
  }
}

TEST(GreekTones, EmphasisOnASentenceEndPassesToTheNextWord) {
  LangBench b;
  ASSERT_TRUE(openGreek(&b)) << b.why();
  build(&b, {plain(), {1, ".", 29, 1, "_"}, {1, "ma", 13, 0, "m a1"}, plain()});
  setTones(&b, "2 10 2 2");
  b.hook(23);
  EXPECT_EQ(b.tones(), "2 10 20 2");
  // The mark itself has moved to the word after the stop. That word then follows the "b n=1 2"
  // pattern above, 2 becoming 20, while the stop keeps its 10.
  EXPECT_EQ(emphasisOf(b.wordAt(2)), 1);
  // Any mark but 1 leaves the tones alone.
  build(&b, {plain(), {1, "ma", 13, 0xFF, "m a1"}, plain()});
  setTones(&b, "2 2 2");
  b.hook(23);
  EXPECT_EQ(b.tones(), "2 2 2");
}
}  // namespace KELVO_FILE_NS
