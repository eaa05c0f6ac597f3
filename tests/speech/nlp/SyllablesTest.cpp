// Syllables and durations over phonemes the word builders made from the kit voice, decided by the kit's
// "PRO" trees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NlpeVoice.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/Syllables.h"

using namespace speech;
using namespace speech::nlpetest;

namespace KELVO_FILE_NS {

struct Chunk {
  Voice voice;
  DLSTTS* s = nullptr;

  explicit Chunk(const char* name, const kit::ProSpec& pro = {}) {
    kit::TextDictSpec dict;
    dict.entries = {{"mama", 1, "m a m a"}, {"a", 1, "a"}, {"mas", 1, "m a s"}, {"smasm", 1, "s m a s m"}};
    voice.replace("DIC", bytesOf(kit::textDictionary(dict)));
    voice.replace("PRO", kit::proResource(pro));
    EXPECT_EQ(voice.init(name), 0);
    s = NLPE_creatDLSTTS(voice.ctx, "BBNLP");
  }
  NLPE_Context* c() const { return voice.ctx; }
  // Words of the text, their phonemes from the dictionary, then syllables.
  void words(std::vector<const char*> texts) {
    X_FIFO* a = c()->layerArena;
    NLPE_WordIn* wi = Creat_NewWordinEx(a, nullptr, s->wordInHeader, nullptr, 0, 0, 1, "x");
    NLPE_Word* after = s->wordHeader;
    for (const char* t : texts) after = Insert_NewWordEx(c(), a, after, nullptr, nullptr, wi, 0, 0, 3, 0, nullptr, t);
    ASSERT_EQ(Creat_PhonemesEx(a, c(), s), 1);
    ASSERT_EQ(SyllaberEx(a, c(), s, 0), 1);
  }
  // Each syllable as its phoneme names, with the phonemes' roles.
  std::vector<std::string> syllables() const {
    std::vector<std::string> out;
    for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
      std::string text;
      NLPE_Phoneme* p = y->firstPhoneme;
      for (int i = 0; i < y->phonemeCount && p; ++i, p = p->next)
        text += std::string(p->name) + std::to_string(p->signed1);
      out.push_back(text);
    }
    return out;
  }
  std::vector<int> durations() const {
    std::vector<int> out;
    for (NLPE_Phoneme* p = s->phonemeHeader->next; p; p = p->next) out.push_back(p->duration);
    return out;
  }
};

TEST(Syllables, TreesAnswerByLeafEqualityAndLessThan) {
  kit::ProSpec pro;
  pro.syllables = {{42, 0, 255, 0}};
  // The same feature and value: equality holds and jumps, less-than does not.
  pro.durations = {{5, 0, 0, 3}, {6, 0, 1, 3}, {-1, 0, 255, 0}, {-2, 0, 255, 0}, {-3, 0, 255, 0}};
  Chunk k("cart", pro);
  NLPE_Context* c = k.c();
  const std::uint32_t syl = c->prosody->table2 + 4, dur = c->prosody->table3 + 4;
  std::int16_t f[CART_FEATURES] = {};
  for (std::int16_t v : {0, 5, 300}) {
    f[0] = v;
    EXPECT_EQ(GetCART(c->pro, syl, syl + 4, f), 42);
  }
  f[0] = 5;
  EXPECT_EQ(GetCART(c->pro, dur, dur + 20, f), -2);
  f[0] = 4;
  EXPECT_EQ(GetCART(c->pro, dur, dur + 20, f), -3);  // 4 < 6
  f[0] = 6;
  EXPECT_EQ(GetCART(c->pro, dur, dur + 20, f), -1);
  // A walk that leaves the resource answers 0.
  EXPECT_EQ(GetCART(c->pro, 1u << 30, 1u << 30, f), 0);
}

TEST(Syllables, PhonemesAreGroupedAroundTheirVowels) {
  Chunk k("syllables");
  k.words({"mama", "a", "mas", "smasm"});
  // Roles: 1 before the vowel, 2 the vowel, 3 after it.
  EXPECT_EQ(k.syllables(), (std::vector<std::string>{"m1a2", "m1a2", "a2", "m1a2s3", "s1m1a2s3m3"}));
  NLPE_Word* mama = k.s->wordHeader->next;
  EXPECT_EQ(mama->syllableCount, 2);
  EXPECT_EQ(mama->firstSyllable, k.s->syllableHeader->next);
  NLPE_Word* a = mama->next;
  EXPECT_EQ(a->syllableCount, 1);
  NLPE_Syllable* y = a->firstSyllable;
  EXPECT_EQ(y->word, a);
  EXPECT_EQ(y->phonemeCount, 1);
  EXPECT_EQ(y->byte1, 1);
  EXPECT_EQ(y->byte2, 3);
  EXPECT_EQ(y->value, 80);  // the phoneme's duration so far
  EXPECT_EQ(a->firstPhoneme->syllable, y);
}

TEST(Syllables, DurationsComeFromTheTreeWithinTheLimitsAndFollowTheSpeed) {
  kit::ProSpec pro;
  pro.limits[0] = 100;  // a vowel's 120 ms are capped
  Chunk k("durations", pro);
  k.words({"mama"});
  ASSERT_EQ(DurationEx(k.c(), k.s), 1);
  EXPECT_EQ(k.durations(), (std::vector<int>{70, 100, 70, 100}));
  EXPECT_EQ(k.s->syllableHeader->next->value, 170);
  // Twice as slow: durations and limits double.
  Chunk slow("slow", pro);
  ASSERT_EQ(NLPE_setSetting(slow.c(), 3, 50), 0);
  slow.words({"mama"});
  ASSERT_EQ(DurationEx(slow.c(), slow.s), 1);
  EXPECT_EQ(slow.durations(), (std::vector<int>{140, 200, 140, 200}));
  // A lower limit lifts short phonemes.
  pro.limits[1] = 90;
  Chunk floor("floor", pro);
  floor.words({"mama"});
  DurationEx(floor.c(), floor.s);
  EXPECT_EQ(floor.durations(), (std::vector<int>{90, 100, 90, 100}));
}
}  // namespace KELVO_FILE_NS
