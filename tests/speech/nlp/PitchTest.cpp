// Pitch targets from the kit's "F0_" corpus over syllables made from the kit voice.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "NlpeVoice.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/Pitch.h"
#include "nlp/nlpe/Syllables.h"

using namespace speech;
using namespace speech::nlpetest;

namespace KELVO_FILE_NS {

struct Chunk {
  Voice voice;
  DLSTTS* s = nullptr;

  explicit Chunk(const char* name, std::vector<std::uint8_t> f0 = kit::f0Resource()) {
    kit::TextDictSpec dict;
    dict.entries = {{"ma", 1, "m a"}, {"mama", 1, "m a m a"}, {"mamama", 1, "m a m a m a"}};
    voice.replace("DIC", bytesOf(kit::textDictionary(dict)));
    if (!f0.empty()) voice.replace("F0_", std::move(f0));
    EXPECT_EQ(voice.init(name), 0);
    if (!voice.ctx) return;
    NLPE_setDefaultParams(voice.ctx);
    // Steps wide enough to follow the contours.
    NLPE_setSetting(voice.ctx, 30, 100);
    NLPE_setSetting(voice.ctx, 31, 100);
    s = NLPE_creatDLSTTS(voice.ctx, "BBNLP");
  }
  NLPE_Context* c() const { return voice.ctx; }
  std::vector<std::pair<int, int>> targets(std::vector<const char*> words, std::vector<std::uint8_t> tones = {}) {
    X_FIFO* a = c()->layerArena;
    NLPE_WordIn* wi = Creat_NewWordinEx(a, nullptr, s->wordInHeader, nullptr, 0, 0, 1, "x");
    NLPE_Word* after = s->wordHeader;
    for (const char* t : words) after = Insert_NewWordEx(c(), a, after, nullptr, nullptr, wi, 0, 0, 3, 0, nullptr, t);
    EXPECT_EQ(Creat_PhonemesEx(a, c(), s), 1);
    EXPECT_EQ(SyllaberEx(a, c(), s, 0), 1);
    NLPE_Syllable* y = s->syllableHeader->next;
    for (std::uint8_t t : tones) {
      if (y) y->tone = t;
      y = y ? y->next : nullptr;
    }
    return run();
  }
  std::vector<std::pair<int, int>> run() {
    EXPECT_EQ(GenereF0Ex(c(), s), 1);
    std::vector<std::pair<int, int>> out;
    for (NLPE_PitchTarget* t = s->pitchHeader->next; t; t = t->next) out.push_back({t->time, t->pitch});
    return out;
  }
};

using Targets = std::vector<std::pair<int, int>>;

TEST(Pitch, ContoursAreChosenScaledAndLaidOverTheVowels) {
  // One syllable, the chunk's last group: the falling contour from exactly the base (0) to the low side.
  Chunk one("pitch-one");
  EXPECT_EQ(one.targets({"ma"}), (Targets{{80, 120}, {120, 90}}));
  EXPECT_EQ(one.s->syllableHeader->next->firstPitchTarget, one.s->pitchHeader->next);
  // Two syllables: the rise-fall, 50 and 100 towards the high pitch, then 0 and -100.
  Chunk two("pitch-two");
  EXPECT_EQ(two.targets({"mama"}), (Targets{{80, 150}, {120, 180}, {240, 120}, {280, 90}}));
  // A group runs to the next syllable of another tone: here two groups, the first flat.
  Chunk split("pitch-split");
  EXPECT_EQ(split.targets({"mamama"}), (Targets{{80, 120}, {120, 120}, {240, 120}, {280, 120}, {400, 120}, {440, 90}}));
  // With two unaccented syllables ("l") one group of three takes the rise-fall's two syllables by
  // proportion: the first twice.
  Chunk three("pitch-three");
  EXPECT_EQ(three.targets({"mamama"}, {0, 2, 2}),
            (Targets{{80, 150}, {120, 180}, {240, 150}, {280, 180}, {400, 120}, {440, 90}}));
}

TEST(Pitch, StepsAreLimitedAndPointsOnOneMillisecondMerge) {
  Chunk k("pitch-steps");
  NLPE_setSetting(k.c(), 31, 10);  // inside a syllable
  NLPE_setSetting(k.c(), 30, 25);  // at a syllable's first point
  EXPECT_EQ(k.targets({"mama"}), (Targets{{80, 150}, {120, 160}, {240, 135}, {280, 125}}));
  // A vowel of one millisecond: both points fall on it, one target remains.
  Chunk shortVowel("pitch-short");
  X_FIFO* a = shortVowel.c()->layerArena;
  NLPE_WordIn* wi = Creat_NewWordinEx(a, nullptr, shortVowel.s->wordInHeader, nullptr, 0, 0, 1, "x");
  Insert_NewWordEx(shortVowel.c(), a, shortVowel.s->wordHeader, nullptr, nullptr, wi, 0, 0, 3, 0, nullptr, "ma");
  ASSERT_EQ(Creat_PhonemesEx(a, shortVowel.c(), shortVowel.s), 1);
  shortVowel.s->phonemeHeader->next->next->duration = 1;
  ASSERT_EQ(SyllaberEx(a, shortVowel.c(), shortVowel.s, 0), 1);
  EXPECT_EQ(shortVowel.run(), (Targets{{80, 120}}));
}

TEST(Pitch, WithoutAPitchModelThereAreNoTargets) {
  Chunk k("pitch-none", {});
  EXPECT_EQ(k.c()->prosody->f0, nullptr);
  EXPECT_EQ(k.targets({"mama"}), Targets{});
  EXPECT_EQ(k.s->pitchCount, 1);
}

TEST(Pitch, TheBaseMovesLowAndHighWithIt) {
  Chunk k("pitch-range", kit::f0Resource(100, 150, 80));
  EXPECT_EQ(k.voice.get(2), 100);
  ASSERT_EQ(NLPE_setSetting(k.c(), 2, 200), 0);
  EXPECT_EQ(k.c()->prosody->highPitch, 300);
  EXPECT_EQ(k.c()->prosody->lowPitch, 160);
}

TEST(Pitch, AVoiceLowBelowTheSettingsRangeStillBoundsTheContours) {
  // A low of 10 % of the base is more than setting 10 takes; the voice's low is kept rather than 0 Hz.
  Chunk k("pitch-deep", kit::f0Resource(100, 150, 10));
  EXPECT_EQ(k.c()->prosody->lowPitch, 10);
  EXPECT_EQ(k.targets({"ma"}), (Targets{{80, 100}, {120, 10}}));
}

TEST(Pitch, BrokenCorporaAreRefused) {
  kit::F0Spec noPoints = kit::kitF0Spec();
  noPoints.points = 0;
  kit::F0Spec odd = kit::kitF0Spec();
  odd.points = 3;  // the entries' points no longer fill whole syllables
  std::vector<std::uint8_t> cut = kit::f0Resource();
  cut.resize(cut.size() - 1);
  std::vector<std::uint8_t> beyond = kit::f0Resource();
  beyond[24] = 200;  // the first entry starts past the pool
  for (const auto& bytes : {kit::f0Resource(noPoints), cut, beyond}) {
    Voice v;
    v.replace("F0_", bytes);
    EXPECT_EQ(v.init("pitch-broken"), NLPE_ERR_F0);
  }
  Voice v;
  v.replace("F0_", kit::f0Resource(odd));
  EXPECT_EQ(v.init("pitch-odd"), 0);
}
}  // namespace KELVO_FILE_NS
