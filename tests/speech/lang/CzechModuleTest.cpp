// The Czech module through its slots on the language bench: set-up, the genders of counters, the word
// joints, the tones. The voice's phonemes carry the classes and attribute bits the rules test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/nlpe_czc/nlpe_czc.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Tones.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchPhoneme;
using speech::kit::BenchWord;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Attribute bits: 0x01 voiceless, 0x02 voiced. Obstruents are class 7, the nasals 10, "j" 14.
std::vector<BenchPhoneme> czechPhonemes(bool glottal = true) {
  std::vector<BenchPhoneme> p = {{"#", 0, 0}, {"a", 1, 0},  {"a:", 1, 0}, {"e", 1, 0}, {"e:", 1, 0},
                                 {"i", 1, 0}, {"i:", 1, 0}, {"o", 1, 0},  {"u", 1, 0}, {"_", 5, 0}};
  for (const char* voiced : {"b", "g", "v", "d", "z", "H", "d'", "Z", "dz", "dZ", "R"}) p.push_back({voiced, 7, 0x02});
  for (const char* voiceless : {"p", "k", "f", "t", "s", "x", "t'", "S", "ts", "tS", "r'"})
    p.push_back({voiceless, 7, 0x01});
  for (const BenchPhoneme& other :
       std::vector<BenchPhoneme>{{"m", 10, 0x02}, {"n", 10, 0x02}, {"j", 14, 0x02}, {"l", 6, 0}, {"r", 6, 0}})
    p.push_back(other);
  if (glottal) p.push_back({"?", 6, 0});
  return p;
}

bool openCzech(LangBench* b, bool glottal = true) {
  b->phonemes = czechPhonemes(glottal);
  b->codePage = 1250;
  b->languageId = 0x3456;
  return b->open();
}

// The words between a leading and a trailing pause word; the joints' phonemes without the pauses.
std::string joints(LangBench* b, const std::vector<BenchWord>& words, bool trailingPause = true) {
  b->reset();
  std::vector<BenchWord> all = {{".", 28, "_"}};
  all.insert(all.end(), words.begin(), words.end());
  if (trailingPause) all.push_back({".", 29, "_"});
  b->layers(all);
  EXPECT_EQ(b->hook(LNG_SLOT_PHN2_PRE), 1);
  std::string out = b->phonemeString();
  out = out.substr(4);
  return trailingPause ? out.substr(0, out.size() - 4) : out;
}

// Its slots are in ModuleSetUpTest; every symbol of the post-phonetization table is in this voice.
TEST(CzechModule, ThePostPhonetizationTableTakesTheVoiceCodes) {
  LangBench b;
  ASSERT_TRUE(openCzech(&b)) << b.why();
  EXPECT_EQ(InitPostPhonetize_CZC(b.ctx), 0);
  EXPECT_EQ(postPhoCode_gen(b.ctx, CZC_GLOTTAL), b.code("?"));
  EXPECT_EQ(postPhoCode_gen(b.ctx, CZC_ee), b.code("e:"));
}

TEST(CzechModule, CountersTakeTheirGender) {
  const std::vector<std::pair<const char*, char>> cases = {
      {"km", 'm'},
      {"KM", 'm'},
      {"Kwh", 'm'},
      {"mil.", 'm'},
      {"mili\xF3n\xF9", 'm'},
      {"MILI\xD3N", 'm'},
      {"$", 'm'},
      {"zlot\xFD", 'm'},
      {"jen\xF9", 'm'},
      {"m\xB2", 'm'},
      {"km\xB3", 'm'},
      {"\xB0"
       "C",
       'm'},
      {"\xB0k", 'm'},
      {"ccm", 'm'},
      {"K\xE8", 'f'},
      {"korun", 'f'},
      {"mld.", 'f'},
      {"kmh", 'f'},
      {"\xB0X", 'f'},
      {"s\xB2", 'f'},
      {"", 'f'},
  };
  for (const auto& [text, gender] : cases) EXPECT_EQ(getGenderCZC(text), gender) << text;
  EXPECT_EQ(getGenderCZC(nullptr), 'f');
}

TEST(CzechModule, OneLetterPrepositionsTakeTheVoicingOfTheNextWord) {
  LangBench b;
  ASSERT_TRUE(openCzech(&b)) << b.why();
  struct Case {
    const char* preposition;
    int nature;
    const char* next;
    const char* out;
  };
  const Case cases[] = {
      {"k", 24, "d u m", "g | d u m"},          // before a voiced obstruent
      {"k", 79, "b a b e", "g | b a b e"},      // the other preposition class
      {"k", 24, "m a m e", "k | m a m e"},      // a nasal is voiced but doesn't voice
      {"k", 24, "j a m e", "k | j a m e"},      // nor does "j"
      {"k", 24, "t a t e", "k | t a t e"},      // a voiceless one leaves it
      {"s", 24, "b r a t", "z | b r a t"},      //
      {"v", 24, "p r a z e", "f | p r a z e"},  //
      {"z", 24, "p r a H i", "s | p r a H i"},  //
      {"v", 24, "d o m e", "v | d o m e"},      // "v" devoices only
      {"k", 13, "d u m", "k | d u m"},          // not a preposition
  };
  for (const Case& k : cases)
    EXPECT_EQ(joints(&b, {{k.preposition, k.nature, k.preposition}, {"x", 13, k.next}}), k.out)
        << k.preposition << " " << k.next;
}

TEST(CzechModule, GlottalStopBeforeAnInitialVowel) {
  LangBench b;
  ASSERT_TRUE(openCzech(&b)) << b.why();
  EXPECT_EQ(joints(&b, {{"k", 24, "k"}, {"oknu", 13, "o k n u"}}), "k | ? o k n u");
  EXPECT_EQ(joints(&b, {{"je", 13, "j e"}, {"auto", 13, "a u t o"}}), "j e | ? a u t o");
  // The first word after the pause gets one too: it is not the first word of the chunk.
  EXPECT_EQ(joints(&b, {{"auto", 13, "a u t o"}}), "? a u t o");
  // Without the symbol nothing is inserted.
  LangBench n;
  ASSERT_TRUE(openCzech(&n, false)) << n.why();
  EXPECT_EQ(joints(&n, {{"je", 13, "j e"}, {"auto", 13, "a u t o"}}), "j e | a u t o");
}

TEST(CzechModule, AVoicedFinalClusterIsDevoicedBeforeAPause) {
  LangBench b;
  ASSERT_TRUE(openCzech(&b)) << b.why();
  EXPECT_EQ(joints(&b, {{"jezd", 13, "j e z d"}}), "j e s t");
  EXPECT_EQ(joints(&b, {{"mozg", 13, "m o z g"}}), "m o s k");
  // The walk goes through consonants without a partner and stops at the vowel.
  EXPECT_EQ(joints(&b, {{"dubnd", 13, "d u b n d"}}), "d u p n t");
  // A voiceless end, or no pause after it, leaves the word.
  EXPECT_EQ(joints(&b, {{"pes", 13, "p e s"}}), "p e s");
  EXPECT_EQ(joints(&b, {{"jezd", 13, "j e z d"}, {"dal", 13, "d a l"}}), "j e z d | d a l");
}

TEST(CzechModule, LiaisonPhonemesSoundOnlyAfterAVowel) {
  LangBench b;
  ASSERT_TRUE(openCzech(&b)) << b.why();
  const auto run = [&](const char* before) {
    b.reset();
    b.layers({{".", 28, "_"}, {"x", 13, before}, {"nic", 13, "n i ts"}, {".", 29, "_"}});
    b.wordAt(2)->firstPhoneme->code |= 0x200;
    b.hook(LNG_SLOT_PHN2_PRE);
    const NLPE_Word* w = b.wordAt(2);
    return b.phonemeString() + (w->firstPhoneme && (w->firstPhoneme->code & 0x700) ? " (inactive)" : "");
  };
  EXPECT_EQ(run("t a"), "_ | t a | n i ts | _");
  // Deleted, it leaves the word beginning with a vowel.
  EXPECT_EQ(run("t a k"), "_ | t a k | ? i ts | _");
}

// Syllables as the bench lays them: a digit after a vowel is its stress.
std::string tones(LangBench* b, const std::vector<BenchWord>& words, bool emphasis = false) {
  b->reset();
  b->layers(words);
  if (emphasis) emphasisOf(b->wordAt(0)) = 1;
  b->hook(LNG_SLOT_TON_PRE);
  b->hook(LNG_SLOT_TON_POST);
  return b->tones();
}

TEST(CzechModule, TonesFromStressWordClassAndTheNextWord) {
  LangBench b;
  ASSERT_TRUE(openCzech(&b)) << b.why();
  // A content word's last syllable takes the table; before the phrase end the low shapes come.
  EXPECT_EQ(tones(&b, {{"mama", 13, "m a1 . m a"}, {".", 29, "_"}}), "20 5 10");
  EXPECT_EQ(tones(&b, {{"mama", 13, "m a1 . m a"}, {"?", 29, "_"}}), "20 14 10");
  // Before a function word of kind 1: tone 2 rises to 4, a stressed syllable takes the high-high shape at
  // its level.
  EXPECT_EQ(tones(&b, {{"ma", 13, "m a2"}, {"a", 25, "a"}, {".", 29, "_"}}), "4 5 10");
  EXPECT_EQ(tones(&b, {{"mama", 13, "m a . m a2"}, {"a", 25, "a"}, {".", 29, "_"}}), "2 44 5 10");
  // A function word before another keeps its tone.
  EXPECT_EQ(tones(&b, {{"a", 25, "a"}, {"i", 25, "i"}, {".", 29, "_"}}), "2 5 10");
  // Before the phrase end a stressed last syllable falls, or rises in a question.
  EXPECT_EQ(tones(&b, {{"mama", 13, "m a . m a1"}, {".", 29, "_"}}), "2 36 10");
  EXPECT_EQ(tones(&b, {{"mama", 13, "m a . m a1"}, {"?", 29, "_"}}), "2 42 10");
  // Another class: tone 2 and the accent mark; a pause word of class 28 gets 11, 54 gets 10.
  b.reset();
  b.layers({{"jde", 11, "j d e"}, {"pak", 12, "p a k"}, {",", 28, "_"}, {"x", 54, "_"}});
  b.hook(LNG_SLOT_TON_PRE);
  EXPECT_EQ(b.tones(), "4 17 11 10");
  EXPECT_EQ(phraseOf(b.syllableAt(1)), 3);
  // Before a kind-3 pause a stressed syllable takes the high-plateau shape, before kind 4 the other one.
  EXPECT_EQ(tones(&b, {{"mama", 13, "m a1 . m a"}, {",", 28, "_"}}), "20 17 11");
  EXPECT_EQ(tones(&b, {{"mama", 13, "m a . m a1"}, {",", 28, "_"}}), "2 39 11");
  EXPECT_EQ(tones(&b, {{"mama", 13, "m a . m a1"}, {"-", 46, "_"}}), "2 38 11");
}

TEST(CzechModule, EmphasisSlowsTheWordAndDropsItsHighToneBeforeAFinalDash) {
  LangBench b;
  ASSERT_TRUE(openCzech(&b)) << b.why();
  const auto speeds = [&](int syllable) {
    std::string out;
    for (const NLPE_Tag* t = static_cast<const NLPE_Tag*>(b.syllableAt(syllable)->list); t; t = t->next)
      out += std::string(out.empty() ? "" : ",") + t->text;
    return out;
  };
  EXPECT_EQ(tones(&b, {{"mama", 13, "m a . m a1"}, {"-", 46, "_"}, {".", 29, "_"}}, true), "2 38 11 10");
  EXPECT_EQ(speeds(0), "ssy=rspd 80");
  EXPECT_EQ(tones(&b, {{"ma", 12, "m a"}, {"-", 46, "_"}, {".", 29, "_"}}, true), "4 11 10");
  EXPECT_EQ(speeds(0), "ssy=rspd 70");
  EXPECT_EQ(speeds(1), "ssy=rspd 100");
  // Without the phrase end after the dash the tone stays.
  EXPECT_EQ(tones(&b, {{"ma", 12, "m a"}, {"-", 46, "_"}, {"x", 13, "m a"}}, true), "17 11 2");
}

}  // namespace KELVO_FILE_NS
