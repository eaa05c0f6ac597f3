// The Turkish module's set-up and hooks through the bench: the cross-word rules, the stress and vowel
// harmony of an ending after an apostrophe, and tones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_tut/nlpe_tut.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchWord;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

constexpr std::uint16_t kTurkish = 0x4856;

// Every symbol the rules name; the voiceless stops carry attribute bits 0x01 and 0x04.
void turkishPhonemes(LangBench* b) {
  b->phonemes = {{"#", 0, 0},  {"a", 1, 0}, {"e", 1, 0}, {"i", 1, 0}, {"1", 1, 0},  {"o", 1, 0}, {"u", 1, 0},
                 {"y", 1, 0},  {"2", 1, 0}, {"_", 5, 0}, {"p", 6, 5}, {"tS", 6, 5}, {"t", 6, 5}, {"b", 6, 0},
                 {"dZ", 6, 0}, {"d", 6, 0}, {"?", 6, 0}, {"R", 6, 0}, {"r", 6, 0},  {"k", 6, 5}, {"l", 6, 0},
                 {"n", 6, 0},  {"s", 6, 1}, {"m", 6, 0}, {"v", 6, 0}, {"z", 6, 0},  {"h", 6, 0}, {"g", 6, 0}};
  b->languageId = kTurkish;
  b->codePage = 1254;
}

struct Case {
  std::vector<BenchWord> words;
  const char* expected;
};

void runTable(LangBench* b, int slot, const std::vector<Case>& cases, bool tones) {
  for (const Case& k : cases) {
    b->reset();
    b->chunk("x");
    b->token(1, "x");
    b->layers(k.words);
    EXPECT_EQ(b->hook(slot), 1);
    std::string label;
    for (const BenchWord& w : k.words) label += w.text + " ";
    EXPECT_EQ(tones ? b->tones() : b->phonemeString(), k.expected) << label;
  }
}

// Its slots are in ModuleSetUpTest; every symbol of the post-phonetization table is in this voice.
TEST(TurkishModule, ThePostPhonetizationTableTakesTheVoiceCodes) {
  LangBench b;
  turkishPhonemes(&b);
  ASSERT_TRUE(b.open()) << b.why();
  EXPECT_EQ(InitPostPhonetize_TUT(b.ctx), 0);
  EXPECT_EQ(postPhoCode_gen(b.ctx, TUT_GLOTTAL), b.code("?"));
  EXPECT_EQ(postPhoCode_gen(b.ctx, TUT_OE), b.code("2"));
}

TEST(TurkishModule, AVoiceWithoutTheGlottalStopInsertsNone) {
  LangBench b;
  turkishPhonemes(&b);
  b.phonemes[16].symbol = "x";  // no "?"
  ASSERT_TRUE(b.open()) << b.why();
  EXPECT_EQ(InitPostPhonetize_TUT(b.ctx), -1);
  runTable(&b, 18,
           {{{{"bu", 13, "b u"}, {"ev", 13, "e1 v"}}, "b u | e1 v"},
            {{{"kitap", 13, "k i t a1 p"}, {"al", 13, "a l"}}, "k i t a1 b | a l"}},
           false);
}

TEST(TurkishPostPho, CrossWordRules) {
  LangBench b;
  turkishPhonemes(&b);
  ASSERT_TRUE(b.open()) << b.why();
  runTable(&b, 18,
           {
               // A final voiceless stop voiced before a vowel after a word of two vowels or more.
               {{{"kitap", 13, "k i t a1 p"}, {"al", 13, "a l"}}, "k i t a1 b | a l"},
               {{{"agac", 13, "a g a1 tS"}, {"on", 13, "o n"}}, "a g a1 dZ | o n"},
               {{{"kanat", 13, "k a n a1 t"}, {"al", 13, "a l"}}, "k a n a1 d | a l"},
               {{{"at", 13, "a1 t"}, {"al", 13, "a l"}}, "a1 t | a l"},
               {{{"kitap", 13, "k i t a1 p"}, {"'a", 13, "a"}, {"k", 13, "k a"}}, "k i t a p | a1 | k a"},
               {{{"kitap", 13, "k i t a1 p"}, {"ver", 13, "v e R"}}, "k i t a1 p | v e R"},
               // "da"/"de" after a voiceless consonant.
               {{{"kitap", 13, "k i t a1 p"}, {"da", 26, "d a"}}, "k i t a1 p | t a"},
               {{{"kedi", 13, "k e d i1"}, {"de", 26, "d e"}}, "k e d i1 | d e"},
               {{{"kitap", 13, "k i t a1 p"}, {"dal", 13, "d a l"}}, "k i t a1 p | d a l"},
               // Two vowels meeting: a glottal stop in the second word.
               {{{"bu", 13, "b u"}, {"ev", 13, "e1 v"}}, "b u | ? e1 v"},
               // The flap before a vowel and before a consonant; kept before a pause.
               {{{"bir", 13, "b i R"}, {"ev", 13, "e1 v"}}, "b i r | e1 v"},
               {{{"bir", 13, "b i R"}, {"kez", 13, "k e1 z"}}, "b i r | k e1 z"},
               {{{"bir", 13, "b i R"}, {".", 29, "_"}}, "b i R | _"},
           },
           false);
}

TEST(TurkishPostPho, TheStressOfAnEndingAfterAnApostrophe) {
  LangBench b;
  turkishPhonemes(&b);
  ASSERT_TRUE(b.open()) << b.why();
  runTable(
      &b, 18,
      {
          // An end-stressed stem gives its stress to the ending's last vowel.
          {{{"Paris", 13, "p a R i1 s"}, {"'te", 13, "t e"}, {"oldu", 13, "o l d u1"}},
           "p a R i s | t e1 | ? o l d u1"},
          {{{"Berlin", 13, "b e1 R l i1 n"}, {"'ler", 13, "l e1 R"}, {"k", 13, "k a"}}, "b e R l i n | l e1 r | k a"},
          // A stem stressed inside keeps it and the ending loses its own.
          {{{"Ankara", 13, "a1 n k a R a"}, {"'da", 13, "d a1"}, {"k", 13, "k a"}}, "a1 n k a R a | d a | k a"},
          // No ending: nothing moves.
          {{{"Paris", 13, "p a R i1 s"}, {"te", 13, "t e"}}, "p a R i1 s | t e"},
      },
      false);
}

TEST(TurkishPostPho, VowelHarmonyOfAnEndingAfterAnAbbreviation) {
  LangBench b;
  turkishPhonemes(&b);
  ASSERT_TRUE(b.open()) << b.why();
  runTable(&b, 18,
           {
               {{{"THY", 49, "t e h a"}, {"'e", 13, "e"}}, "t e h a | ? a"},
               {{{"TRT", 49, "t e R e t e"}, {"'a", 13, "a"}}, "t e R e t e | ? e"},
               {{{"KKT", 49, "k a k a t e"}, {"'den", 13, "d e n"}}, "k a k a t e | d e n"},
               // Each changed vowel leads the next one.
               {{{"THY", 49, "t e h a"}, {"'lerin", 13, "l e R i n"}}, "t e h a | l a R 1 n"},
               {{{"TRT", 49, "t e R e t e"}, {"'dun", 13, "d u n"}}, "t e R e t e | d i n"},
               {{{"ODT", 49, "o d e t e o"}, {"'i", 13, "i"}}, "o d e t e o | ? u"},
               {{{"AKU", 49, "a k u"}, {"'y", 13, "y"}}, "a k u | ? u"},
               {{{"BOO", 49, "b 2"}, {"'in", 13, "i n"}}, "b 2 | ? y n"},
               {{{"BUY", 49, "b y"}, {"'un", 13, "u n"}}, "b y | ? y n"},
               {{{"AAA", 49, "a a 1"}, {"'yu", 13, "y u"}}, "a a 1 | ? 1 1"},
               // A stressed vowel keeps its mark; the stem's stressed last vowel leads too.
               {{{"THY", 49, "t e h a"}, {"'de", 13, "d e1"}}, "t e h a | d a1"},
               {{{"BOO", 49, "b 21"}, {"'i", 13, "i"}, {"k", 13, "k a"}}, "b 2 | ? y1 | k a"},
               // Not an abbreviation: the ending stays.
               {{{"kar", 13, "k a R"}, {"'e", 13, "e"}}, "k a r | e"},
               // Behind another word as well as at the start.
               {{{"bu", 13, "b u"}, {"THY", 49, "t e h a"}, {"'e", 13, "e"}}, "b u | t e h a | ? a"},
           },
           false);
}

TEST(TurkishTone, PhraseTonesAndLowFunctionWords) {
  LangBench b;
  turkishPhonemes(&b);
  ASSERT_TRUE(b.open()) << b.why();
  runTable(&b, 22,
           {
               {{{"ev", 13, "e1 v"}, {"ve", 43, "v e"}, {"bahce", 13, "b a h . tS e1"}, {".", 29, "_"}}, "20 4 2 5 10"},
               {{{"kitap", 13, "k i . t a1 p"}, {"okudum", 13, "o . k u1 . d u m"}, {".", 29, "_"}}, "2 20 2 20 5 10"},
               {{{"evet", 13, "e . v e1 t"}, {",", 44, "_"}, {"su", 13, "s u1"}, {"?", 29, "_"}}, "2 17 10 4 10"},
               {{{"gel", 13, "g e1 l"}, {"!", 29, "_"}}, "17 10"},
               {{{"ama", 25, "a . m a1"}, {"gel", 13, "g e1 l"}}, "2 20 2"},
           },
           true);
}

}  // namespace KELVO_FILE_NS
