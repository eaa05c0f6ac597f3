// Tones, stress levels, speed marks and function words over syllables made from the kit voice.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "NlpeVoice.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/Syllables.h"
#include "nlp/nlpe/Tones.h"

using namespace speech;
using namespace speech::nlpetest;

TEST(Tones, LabelsOfTheInventory) {
  struct Case {
    int tone;
    // From 35 on the labels come in six levels of nine: 43 ends level 1, 44 opens level 2, and 88
    // gives (88 - 35) / 9 + 1 = 6. Number 89 is the last one with a label.
    const char* label;
  } cases[] = {{0, "??0"},  {1, "."},       {5, "L-L-"}, {20, "X1"},     {25, "X6"},          {34, "XH+H+"},
               {35, "X1H"}, {43, "X1H+H+"}, {44, "X2H"}, {88, "X6H+H+"}, {89, "SYL_BOUNDARY"}};
  for (const Case& c : cases) EXPECT_STREQ(toneLabel(c.tone), c.label) << c.tone;
  EXPECT_EQ(toneLabel(90), nullptr);
  NLPE_Syllable y{};
  setSylTone(&y, 89);
  EXPECT_EQ(y.tone, 89);
  EXPECT_STREQ(y.label, "SYL_BOU");  // cut to the field
  // A tone without a label is refused and the syllable keeps its earlier one.
  setSylTone(&y, 90);
  EXPECT_EQ(y.tone, 89);
}

// Several engines may build their chunks on threads of their own. Run alone in the thread sanitizer build
// (--gtest_filter=TonesOnThreads.*), where its threads are the first to ask for the levelled labels.
TEST(TonesOnThreads, EnginesOnSeveralThreadsReadTheLabelsAtOnce) {
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so the counters need no lock. They are read only after
  // the joins.
  std::vector<int> wrong(4, 0);
  for (std::size_t i = 0; i < wrong.size(); ++i) {
    // The index is captured by value because the loop goes on changing i while the thread runs.
    threads.emplace_back([&wrong, i] {
      for (int tone = 35; tone <= 88; ++tone) {
        const char* label = toneLabel(tone);
        const std::string expected = "X" + std::to_string((tone - 35) / 9 + 1);
        if (!label || std::string(label).compare(0, 2, expected) != 0) ++wrong[i];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(Tones, TranscriptionTonesStressLevelsAndSpeedMarks) {
  Voice v;
  kit::TextDictSpec dict;
  dict.entries = {{"mama", 1, "m a m a"}};
  v.replace("DIC", bytesOf(kit::textDictionary(dict)));
  ASSERT_EQ(v.init("tones"), 0);
  NLPE_Context* c = v.ctx;
  DLSTTS* s = NLPE_creatDLSTTS(c, "BBNLP");
  X_FIFO* a = c->layerArena;
  NLPE_WordIn* wi = Creat_NewWordinEx(a, nullptr, s->wordInHeader, nullptr, 0, 0, 1, "x");
  // Six syllables "ma": tone marks 7, 1, 89 and none; stresses 2 (1 + 1), 7 (too high) and 0.
  const std::uint16_t m = 3, am = 1;
  // A tone mark is the low byte of the third code, so 0xFF59 is 89. Stress sits in the top four
  // bits of the vowel's code, one higher than its level: 3 * 4096 reads as 2. Marks 1 and 89 leave
  // tone 0, as does a missing mark.
  std::vector<std::vector<std::uint16_t>> words = {{0xFFFE, 0xFF02, 0xFF07, m, am},
                                                   {0xFFFE, 0xFF02, 0xFF01, m, am},
                                                   {0xFFFE, 0xFF02, 0xFF59, m, am},
                                                   {m, static_cast<std::uint16_t>(am + 3 * 4096)},
                                                   {m, static_cast<std::uint16_t>(am + 8 * 4096)},
                                                   {m}};
  NLPE_Word* after = s->wordHeader;
  for (auto& w : words) {
    // Only a bare pointer is handed over, so the closing 0 is what marks the end of the
    // transcription.
    w.push_back(0);
    after = Insert_NewWordEx(c, a, after, nullptr, nullptr, wi, 0, 0, 3, 0, w.data(), "ma");
  }
  // The order matters: syllables are grouped from the phonemes, and tones and stresses are then
  // written to the syllables.
  ASSERT_EQ(Creat_PhonemesEx(a, c, s), 1);
  ASSERT_EQ(SyllaberEx(a, c, s, 0), 1);
  ASSERT_EQ(ToneDico(c, s), 1);
  ASSERT_EQ(RetrieveStressLevel(c, s), 1);
  std::vector<int> tones, stresses;
  for (NLPE_Syllable* y = s->syllableHeader->next; y; y = y->next) {
    tones.push_back(y->tone);
    stresses.push_back(y->stress);
  }
  EXPECT_EQ(tones, (std::vector<int>{7, 0, 0, 0, 0, 0}));
  EXPECT_EQ(stresses, (std::vector<int>{0, 0, 0, 2, 0, 0}));
  EXPECT_STREQ(s->syllableHeader->next->label, "hh");

  // Starting at the header is fine because six syllables follow it, so last ends on a real one
  // with a real predecessor.
  NLPE_Syllable* last = s->syllableHeader;
  while (last->next) last = last->next;
  ASSERT_EQ(setSpeedSyl(c, last->previous, 150), 0);
  ASSERT_EQ(setSpeedSyl(c, last, 80), 0);
  auto marks = [](NLPE_Syllable* y) {
    std::vector<std::string> out;
    for (auto* t = static_cast<NLPE_Tag*>(y->list); t; t = t->next) out.push_back(t->text);
    return out;
  };
  // The syllable set to 150 carries that mark alone, while the last one has a 100 ahead of its own
  // 80. The comparison therefore depends on list order.
  EXPECT_EQ(marks(last->previous), (std::vector<std::string>{"ssy=rspd 150"}));
  EXPECT_EQ(marks(last), (std::vector<std::string>{"ssy=rspd 100", "ssy=rspd 80"}));
}

TEST(Tones, FunctionWordClasses) {
  NLPE_Word w{};
  // The mark decides only for some types: 20 is class 1 with mark 0 and class 0 with 1 or -1,
  // whereas 29 is class 2 with either sign.
  struct Case {
    std::uint8_t type;
    std::int8_t mark;
    int cls;
  } cases[] = {{29, 1, 2}, {29, -1, 2}, {28, 0, 3}, {45, 0, 3},  {46, 0, 4}, {12, 0, 1},
               {20, 0, 1}, {57, 0, 1},  {20, 1, 0}, {20, -1, 0}, {38, 0, 0}, {3, 0, 0}};
  for (const Case& c : cases) {
    // One word serves all cases, so both fields are set anew each time and nothing carries over.
    w.type = c.type;
    w.signed2 = c.mark;
    EXPECT_EQ(FunctionWord(&w), c.cls) << int(c.type) << " " << int(c.mark);
  }
}
