// Pauses for breath over words and phonemes made from the kit voice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NlpeVoice.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/PauseModel.h"

using namespace speech;
using namespace speech::nlpetest;

namespace KELVO_FILE_NS {

// Words of the given vowel counts ("ma" repeated) and break strengths; the words after the pause model.
std::vector<std::string> paused(const char* name, std::vector<std::pair<int, int>> words,
                                bool pauseAfterFirst = false) {
  Voice v;
  kit::TextDictSpec dict;
  dict.entries = {{"_", 1, "_"}};
  for (int n = 1; n <= 8; ++n) {
    std::string text, trans;
    for (int k = 0; k < n; ++k) {
      text += "ma";
      trans += k ? " m a" : "m a";
    }
    dict.entries.push_back({text, 1, trans});
  }
  v.replace("DIC", bytesOf(kit::textDictionary(dict)));
  EXPECT_EQ(v.init(name), 0);
  NLPE_Context* c = v.ctx;
  DLSTTS* s = NLPE_creatDLSTTS(c, "BBNLP");
  X_FIFO* a = c->layerArena;
  NLPE_WordIn* wi = Creat_NewWordinEx(a, nullptr, s->wordInHeader, nullptr, 0, 0, 1, "x");
  NLPE_Word* after = s->wordHeader;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto [vowels, strength] = words[i];
    std::string text;
    for (int k = 0; k < vowels; ++k) text += "ma";
    after = Insert_NewWordEx(c, a, after, nullptr, nullptr, wi, 0, 0, 3, static_cast<std::uint8_t>(strength), nullptr,
                             text.c_str());
    if (i == 0 && pauseAfterFirst)
      after = Insert_NewWordEx(c, a, after, nullptr, nullptr, wi, 0, 0, 3, 0, nullptr, "_");
  }
  EXPECT_EQ(Creat_PhonemesEx(a, c, s), 1);
  EXPECT_EQ(PauseModel(c, s), 0);
  std::vector<std::string> out;
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    out.push_back(w->text);
    EXPECT_EQ(w->breakStrength, 0);
  }
  // Every "~" word carries the pause phoneme.
  for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
    if (std::string(w->text) != "~") continue;
    EXPECT_EQ(w->type, 45);
    EXPECT_EQ(w->phonemeCount, 1);
    EXPECT_EQ(w->firstPhoneme->code, 5 + 0x800);
    EXPECT_EQ(w->firstPhoneme->next, w->next->firstPhoneme);
  }
  return out;
}

using Words = std::vector<std::string>;
const std::string ma2 = "mama", ma3 = "mamama", ma6 = ma3 + ma3;

TEST(PauseModel, ManyVowelsOnBothSidesOfTheStrongestBreakGetAPause) {
  EXPECT_EQ(paused("pause-6", {{3, 0}, {3, 2}, {6, 3}}), (Words{ma3, ma3, "~", ma6}));
  EXPECT_EQ(paused("pause-5", {{3, 0}, {2, 2}, {6, 3}}), (Words{ma3, ma2, ma6}));
  // Strength 1 is cleared, never paused.
  EXPECT_EQ(paused("pause-1", {{6, 0}, {6, 1}}), (Words{ma6, ma6}));
  // The first word's strength is cleared first.
  EXPECT_EQ(paused("pause-first", {{6, 4}, {6, 0}}), (Words{ma6, ma6}));
  // An existing pause phoneme bounds the count.
  EXPECT_EQ(paused("pause-near", {{3, 0}, {3, 0}, {6, 3}}, true), (Words{ma3, "_", ma3, ma6}));
  // After a pause, the next strongest break counts up to it.
  EXPECT_EQ(paused("pause-two", {{6, 0}, {6, 3}, {6, 2}}), (Words{ma6, "~", ma6, "~", ma6}));
}
}  // namespace KELVO_FILE_NS
