// The Russian module through its slots on the language bench: set-up, the consonant and vowel rules
// after the lexical transcription, the tones and the emphasis contour. Texts are Windows-1251 bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_rur/nlpe_rur.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchPhoneme;
using speech::kit::BenchWord;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Attribute bits: 0x01 voiceless, 0x02 voiced, 0x04 hardens a following "i", 0x08 takes voicing, 0x10
// takes devoicing.
std::vector<BenchPhoneme> russianPhonemes() {
  // Each row is name, class, attribute bits. "p" has 0x09, voiceless and takes voicing, and "b"
  // has 0x12, voiced and takes devoicing, so the two can turn into each other. "ts" has 0x0D,
  // which adds the hardening bit 0x04. "S'" and "tS'" hold 0x01 alone: they count as voiceless but
  // do not take voicing. Vowels and nasals hold 0, so they count neither as voiced nor as
  // voiceless obstruents.
  return {
      {"#", 0, 0},      {"A", 1, 0},     {"o", 1, 0},     {"i", 1, 0},     {"1", 1, 0},      {"e", 1, 0},
      {"u", 1, 0},      {"$", 1, 0},     {"I", 1, 0},     {"U", 1, 0},     {"V", 1, 0},      {"@", 1, 0},
      {"$=", 1, 0},     {"_", 5, 0},     {"p", 7, 0x09},  {"b", 7, 0x12},  {"t", 7, 0x09},   {"d", 7, 0x12},
      {"s", 11, 0x09},  {"z", 11, 0x12}, {"S", 11, 0x09}, {"Z", 11, 0x12}, {"S'", 11, 0x01}, {"tS'", 8, 0x01},
      {"ts", 11, 0x0D}, {"f", 8, 0x09},  {"m", 9, 0},     {"n", 10, 0},    {"l", 12, 0},     {"?", 6, 0},
  };
}

// The fields are set before open(). A false result leaves its reason in why(), which the callers
// print.
bool openRussian(LangBench* b) {
  b->phonemes = russianPhonemes();
  b->codePage = 1251;
  b->languageId = 0x3F56;
  return b->open();
}

// One word of a test sentence. Phonemes are parted by spaces, and a digit after a vowel is its
// stress level, so "A1" is a primary. Most cases leave out the last two fields and get token kind
// 1 without emphasis.
struct Word {
  std::string text;
  int nature;
  std::string phonemes;
  int kind = 1;
  std::uint8_t emphasis = 0;
};

// Puts the words between two pauses, so that the first and last have a neighbour on both sides.
// Token kind and emphasis have no place in the BenchWord rows built here, so they are set on the
// laid words afterwards.
void layWords(LangBench* b, const std::vector<Word>& words) {
  std::vector<BenchWord> bench = {{".", 28, "_"}};
  for (const Word& w : words) bench.push_back({w.text, w.nature, w.phonemes});
  bench.push_back({".", 29, "_"});
  b->layers(bench);
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The opening pause is word 0, so words[0] is bench word 1.
    NLPE_Word* w = b->wordAt(static_cast<int>(i) + 1);
    w->wordIn = b->token(static_cast<std::uint8_t>(words[i].kind), words[i].text);
    emphasisOf(w) = words[i].emphasis;
  }
}

// Runs the pre-phonetization hook on a fresh bench and returns the phonemes without the framing
// pauses. These take "_ | " in front and " | _" behind, four characters each: "_ | A1 p | _" has
// 12 characters, of which 4 are kept from offset 4, giving "A1 p".
std::string pass(LangBench* b, const std::vector<Word>& words) {
  b->reset();
  layWords(b, words);
  EXPECT_EQ(b->hook(LNG_SLOT_PHN2_PRE), 1);
  const std::string out = b->phonemeString();
  return out.substr(4, out.size() - 8);
}

// The two constants differ in case as well as in words: the capital \xC8 lies 0x20 below the small
// \xE8. The "f" cases in VowelRules rely on this.
const char* const kIzZa = "\xE8\xE7-\xE7\xE0";       // из-за
const char* const kIzPod = "\xC8\xC7-\xEF\xEE\xE4";  // ИЗ-под: only ASCII letters fold

// Its slots are in ModuleSetUpTest; every says slot is filled, and reduced vowels that share a code
// share the entry's code.
TEST(RussianModule, ThePostPhonetizationTableTakesTheVoiceCodes) {
  LangBench b;
  ASSERT_TRUE(openRussian(&b)) << b.why();
  for (LngSay say : b.ctx->says->slots) EXPECT_NE(say, nullptr);
  // An assertion rather than an expectation, because the lookups below use indices up to 56, the
  // last entry of a table of 57.
  ASSERT_EQ(b.ctx->postPhoCount, 57);
  for (int k : {44, 46, 48, 50}) EXPECT_EQ(postPhoCode_gen(b.ctx, k), b.code("$")) << k;
  EXPECT_EQ(postPhoCode_gen(b.ctx, 51), b.code("I"));
  EXPECT_EQ(postPhoCode_gen(b.ctx, 53), b.code("V"));
  EXPECT_EQ(postPhoCode_gen(b.ctx, 56), b.code("?"));
  EXPECT_EQ(InitPostPhonetize_RUR(b.ctx), -1);  // the bench voice lacks most consonants
}

// The what text names the rule and is printed on failure. The expected phonemes have words parted
// by " | " and come without the framing pauses.
struct Case {
  const char* what;
  std::vector<Word> words;
  const char* phonemes;
};

TEST(RussianPostPhonetize, ConsonantsAtTheWordBoundary) {
  // In the first case "b" is voiced and both "s" and "t" take voicing, so the whole cluster
  // becomes "z d". The same phonemes can end differently by nature: "b" before a vowel stays after
  // a word of nature 24 but becomes "p" after one of nature 13. The vowel rules run in the same
  // pass, which is why the preposition's "A" comes out as "V" here.
  const Case cases[] = {
      {"voicing of a cluster before a voiced obstruent", {{"ast", 13, "A1 s t"}, {"ba", 13, "b A1"}}, "A1 z d | b A1"},
      {"no voicing before a voiceless one", {{"ast", 13, "A1 s t"}, {"pa", 13, "p A1"}}, "A1 s t | p A1"},
      {"final devoicing before a vowel", {{"azd", 13, "A1 z d"}, {"a", 13, "A1"}}, "A1 s t | A1"},
      {"final devoicing before a pause", {{"ab", 13, "A1 b"}}, "A1 p"},
      {"no devoicing before a voiced obstruent", {{"ab", 13, "A1 b"}, {"da", 13, "d A1"}}, "A1 b | d A1"},
      {"a preposition keeps its voiced end before a vowel", {{"ab", 24, "A b"}, {"a", 13, "A1"}}, "V b | A1"},
      {"a preposition devoices before a voiceless fricative", {{"ab", 24, "A b"}, {"sa", 13, "s A1"}}, "V p | s A1"},
      {"s before S after a preposition", {{"s", 24, "s"}, {"Sa", 13, "S A1"}}, "S | S A1"},
      {"s before tS' after a preposition", {{"s", 24, "s"}, {"tSa", 13, "tS' A1"}}, "S' | tS' A1"},
      {"z before Z after a clitic", {{"iz", 39, "i z"}, {"Za", 13, "Z A1"}}, "i Z | Z A1"},
      {"no sibilant rule after another word", {{"s", 13, "s"}, {"Sa", 13, "S A1"}}, "s | S A1"},
  };
  LangBench b;
  ASSERT_TRUE(openRussian(&b)) << b.why();
  // pass() resets the bench, so one opened bench serves the whole table.
  for (const Case& k : cases) EXPECT_EQ(pass(&b, k.words), k.phonemes) << k.what;
  // The preposition's last phoneme ends marked voiceless.
  pass(&b, {{"ab", 24, "A b"}, {"sa", 13, "s A1"}});
  // Word 2 is "sa", so the phoneme before its first one is the end of the preposition. The table
  // gives "p" 0x09; the expected 0x01 shows that the attribute is written separately from the
  // phoneme code.
  EXPECT_EQ(attributeOf(b.wordAt(2)->firstPhoneme->previous), 0x01);
}

TEST(RussianPostPhonetize, VowelRules) {
  // The letter before the colon groups the cases by rule, and most groups pair a case that fires
  // with one that must not. Expected "11 m" is the phoneme "1" with stress 1, not a number. In the
  // first "g" case the "@" just before the stressed "o1" becomes "V", while the "o" after it
  // stays. A fourth value in a word is its token kind, a fifth its emphasis.
  const Case cases[] = {
      {"a: a long schwa shortens", {{"m$m", 13, "m $= m A1"}}, "m $ m A1"},
      {"a: not before a pause", {{"m$", 13, "m A1 m $="}}, "m A1 m $="},
      {"b: the conjunction after a vowel takes a glottal stop",
       {{"ma", 13, "m A1"}, {"i", 91, "i"}, {"ma", 13, "m A1"}},
       "m A1 | ? i | m A1"},
      {"b: not after an obstruent", {{"map", 13, "m A1 p"}, {"i", 91, "i"}, {"ma", 13, "m A1"}}, "m A1 p | i | m A1"},
      {"c: an emphasised vowel-initial word", {{"ma", 13, "m A1"}, {"am", 13, "A1 m", 1, 1}}, "m A1 | ? A1 m"},
      {"c: not after a pause", {{"am", 13, "A1 m", 1, 1}}, "A1 m"},
      {"d: a stressed initial i after a hardening consonant", {{"ts", 13, "ts"}, {"im", 13, "i1 m"}}, "ts | 11 m"},
      {"d: an unstressed one", {{"ts", 13, "ts"}, {"im", 13, "i m"}}, "ts | I m"},
      {"e: a stressed clitic, first vowel", {{"ma", 13, "m A1"}, {"ot", 24, "o1 t"}}, "m A1 | V t"},
      {"e: a stressed clitic, later vowel", {{"ne", 39, "n e1"}}, "n $"},
      {"e: \"A\" only reduces first", {{"na", 24, "n A1"}}, "n A"},
      {"e: another token kind keeps its stress", {{"ot", 24, "o1 t", 2}}, "o1 t"},
      {"f: a clitic before a stressed first vowel", {{"na", 24, "n A"}, {"dom", 13, "d o1 m"}}, "n V | d o1 m"},
      {"f: before an unstressed one", {{"na", 24, "n A"}, {"doma", 13, "d o m A1"}}, "n @ | d o m A1"},
      {"f: after a double preposition", {{kIzZa, 13, "i z z A", 2}, {"dom", 13, "d o1 m"}}, "i z z V | d o1 m"},
      {"f: an upper-case double preposition is another word",
       {{kIzPod, 13, "o", 2}, {"dom", 13, "d o1 m"}},
       "o | d o1 m"},
      {"g: the vowel before the stress", {{"m@lo", 13, "m @ l o1 t o"}}, "m V l o1 t o"},
      {"g: V after the stress", {{"malV", 13, "m A1 l V"}}, "m A1 l @"},
      {"g: a second primary reduces", {{"male", 13, "m A1 l e1"}}, "m A1 l $"},
      {"g: a second primary A or o becomes a schwa", {{"malo", 13, "m A1 l o1"}}, "m A1 l @"},
      {"g: not in a number", {{"malV", 41, "m A1 l V"}}, "m A1 l V"},
      {"g: not for token kind 4", {{"malV", 13, "m A1 l V", 4}}, "m A1 l V"},
      {"h: a reduced vowel loses its stress", {{"mU", 13, "m U1"}}, "m U"},
      {"h: also in a number", {{"mV", 41, "m V1"}}, "m V"},
  };
  LangBench b;
  ASSERT_TRUE(openRussian(&b)) << b.why();
  for (const Case& k : cases) EXPECT_EQ(pass(&b, k.words), k.phonemes) << k.what;
}

TEST(RussianPostPhonetize, TheWalkEndsWithTheWordsOwnPhonemes) {
  // The conjunction's glottal stop lengthens it by one phoneme; the stressed vowel of the word after it
  // is not taken for the conjunction's own.
  LangBench b;
  ASSERT_TRUE(openRussian(&b)) << b.why();
  EXPECT_EQ(pass(&b, {{"ma", 13, "m A1"}, {"i", 91, "i"}, {"am", 13, "A1 m"}}), "m A1 | ? i | A1 m");
  // Word 2 is the conjunction, after the opening pause and "ma". It had one phoneme and now counts
  // the glottal stop too.
  EXPECT_EQ(b.wordAt(2)->phonemeCount, 2);
  // Word 3 is "am"; its vowel must still carry the stress it was laid with.
  EXPECT_EQ(b.wordAt(3)->firstPhoneme->stress, 1);
}

// Returns the rate in the last tag of a syllable, or an empty string when there is no tag or no
// text. The prefix is skipped by length and not compared, so the last tag has to be a speed tag:
// "ssy=rspd 75" gives "75".
std::string lastSpeed(const NLPE_Syllable* y) {
  const NLPE_Tag* t = static_cast<const NLPE_Tag*>(y->list);
  while (t && t->next) t = t->next;
  return t && t->text ? std::string(t->text + std::strlen("ssy=rspd ")) : "";
}

TEST(RussianTone, TonesFromStressAndTheNextWord) {
  // The words are laid without the framing pauses of layWords, so emphasis[0] belongs to word 0.
  // An emphasis list shorter than the words leaves the rest as they were laid.
  struct ToneCase {
    const char* what;
    std::vector<BenchWord> words;
    std::vector<std::uint8_t> emphasis;
    const char* tones;
  };
  // A "." inside the phonemes parts syllables, and the expected string has one tone per syllable,
  // pauses included. For "mama" before a question mark, 20 is the stressed syllable, 14 the
  // unstressed end and 10 the pause. Before a full stop that end is 5 instead, and before a comma
  // 17, so the word that follows decides the last syllable's tone.
  const ToneCase cases[] = {
      {"pause syllables", {{",", 28, "_"}, {".", 54, "_"}, {".", 29, "_"}}, {}, "11 10 10"},
      {"stressed end before a question mark", {{"ma", 13, "m A1"}, {"?", 29, "_"}}, {}, "42 10"},
      {"unstressed end before a question mark", {{"mama", 13, "m A1 . m A"}, {"?", 29, "_"}}, {}, "20 14 10"},
      {"stressed end before a full stop", {{"ma", 13, "m A1"}, {".", 29, "_"}}, {}, "36 10"},
      {"unstressed end before a full stop", {{"mama", 13, "m A1 . m A"}, {".", 29, "_"}}, {}, "20 5 10"},
      {"before a comma", {{"ma", 13, "m A1"}, {",", 28, "_"}}, {}, "38 11"},
      {"unstressed before a comma", {{"mama", 13, "m A1 . m A"}, {",", 28, "_"}}, {}, "20 17 11"},
      {"before a preposition", {{"ma", 13, "m A1"}, {"na", 24, "n A1"}, {"mi", 13, "m i1"}}, {}, "35 2 20"},
      {"unstressed before a preposition",
       {{"mama", 13, "m A1 . m A"}, {"na", 24, "n A"}, {"mi", 13, "m i1"}},
       {},
       "20 4 2 20"},
      {"a preposition before a full stop", {{"ma", 13, "m A1"}, {"na", 24, "n A1"}, {".", 29, "_"}}, {}, "35 5 10"},
      {"a preposition before a preposition keeps 2",
       {{"na", 24, "n A1"}, {"ot", 24, "o t"}, {"ma", 13, "m A1"}},
       {},
       "2 2 20"},
      {"before a content word: kept", {{"ma", 13, "m A1"}, {"mi", 13, "m i1"}}, {}, "20 20"},
      {"a second level keeps its tone", {{"ma", 13, "m A2"}, {".", 29, "_"}}, {}, "21 10"},
      {"an emphasised preposition is a content word", {{"na", 24, "n A1"}, {".", 29, "_"}}, {1, 0}, "36 10"},
  };
  LangBench b;
  ASSERT_TRUE(openRussian(&b)) << b.why();
  for (const ToneCase& k : cases) {
    b.reset();
    b.layers(k.words);
    // Emphasis goes on after the words are laid and before the hook runs, since it can make a
    // preposition count as a content word.
    for (std::size_t i = 0; i < k.emphasis.size(); ++i) emphasisOf(b.wordAt(static_cast<int>(i))) = k.emphasis[i];
    EXPECT_EQ(b.hook(LNG_SLOT_TON_PRE), 1) << k.what;
    EXPECT_EQ(b.tones(), k.tones) << k.what;
  }
}

TEST(RussianTone, EmphasisContour) {
  LangBench b;
  ASSERT_TRUE(openRussian(&b)) << b.why();
  // One syllable: tone 36 and a slower syllable, the next back to normal.
  b.layers({{"ma", 13, "m A1"}, {"mi", 13, "m i1"}});
  // The emphasis is set before either tone hook runs; the second hook then works on the tones the
  // first has left.
  emphasisOf(b.wordAt(0)) = 1;
  b.hook(LNG_SLOT_TON_PRE);
  EXPECT_EQ(b.hook(LNG_SLOT_TON_POST), 1);
  EXPECT_EQ(b.tones(), "36 20");
  EXPECT_EQ(lastSpeed(b.syllableAt(0)), "75");
  // The explicit 100 keeps the slower rate from carrying on into the next word.
  EXPECT_EQ(lastSpeed(b.syllableAt(1)), "100");
  // One syllable already at 36 or 45 keeps it and its speed.
  for (std::uint8_t tone : {36, 45}) {
    b.reset();
    b.layers({{"ma", 13, "m A1"}, {"mi", 13, "m i1"}});
    emphasisOf(b.wordAt(0)) = 1;
    // The tone is set by hand and the first hook is left out, so the contour meets exactly this
    // value.
    b.syllableAt(0)->tone = tone;
    b.hook(LNG_SLOT_TON_POST);
    EXPECT_EQ(b.syllableAt(0)->tone, tone);
    // An empty list means that no speed tag was added, not even one for the normal rate.
    EXPECT_EQ(b.syllableAt(0)->list, nullptr) << int(tone);
  }
  // Several syllables: 17 falls to 5, 38 to 36, every one slower.
  b.reset();
  // The syllables are numbered through the sentence: 0 and 1 are the first word, 2 its comma, 3
  // and 4 the second word, 5 the last comma. The second word is stressed on its end, so it reaches
  // 38 where the first reaches 17.
  b.layers({{"mama", 13, "m A1 . m A"}, {",", 28, "_"}, {"mama", 13, "m A . m A1"}, {",", 28, "_"}});
  emphasisOf(b.wordAt(0)) = 1;
  emphasisOf(b.wordAt(2)) = 1;
  b.hook(LNG_SLOT_TON_PRE);
  EXPECT_EQ(b.tones(), "20 17 11 2 38 11");
  b.hook(LNG_SLOT_TON_POST);
  // The contour changes one tone in each word, 17 to 5 and 38 to 36. The other syllables, 20 and
  // 2, keep their tones but are slowed as well.
  EXPECT_EQ(b.tones(), "20 5 11 2 36 11");
  for (int i : {0, 1, 3, 4}) EXPECT_EQ(lastSpeed(b.syllableAt(i)), "75") << i;
  // The comma after each emphasised word brings the rate back to normal.
  EXPECT_EQ(lastSpeed(b.syllableAt(2)), "100");
  EXPECT_EQ(lastSpeed(b.syllableAt(5)), "100");
}

}  // namespace KELVO_FILE_NS
