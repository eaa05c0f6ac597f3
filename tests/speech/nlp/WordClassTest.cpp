// Word classes over the kit voice: fixed classes for the token kinds, natures from the dictionary or the
// callback, and the grammar trees choosing by the neighbours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NlpeVoice.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/WordClass.h"

using namespace speech;
using namespace speech::nlpetest;

namespace KELVO_FILE_NS {

// GRI: after a word of class 21 a word becomes 20, else 21. GRO (for words without a sure class): 30.
std::vector<std::uint8_t> grammar(bool output) {
  kit::RuleTreeSpec g;
  g.names = {"#", "-"};
  g.features = "ltr";
  if (output) {
    g.nodes = {kit::TreeNode{2, 31, {{2, 30, -1, false}}}};
  } else {
    g.nodes = {kit::TreeNode{1, 21, {{21, 20, -1, false}}}};
  }
  return kit::ruleTree(g);
}

struct Words {
  Voice voice;
  DLSTTS* s = nullptr;
  NLPE_WordIn* wi = nullptr;

  Words(const char* name, bool trees) {
    kit::TextDictSpec dict;
    kit::TextDictEntry the{"the", 1, "m a"}, cat{"cat", 1, "s a"};
    the.pairs = {{9, 100}};
    cat.pairs = {{3, 100}};
    dict.entries = {the, cat};
    voice.replace("DIC", bytesOf(kit::textDictionary(dict)));
    if (trees) {
      voice.replace("GRI", grammar(false));
      voice.replace("GRO", grammar(true));
    }
    EXPECT_EQ(voice.init(name), 0);
    s = NLPE_creatDLSTTS(voice.ctx, "BBNLP");
  }
  NLPE_Word* add(const char* text, std::uint8_t type) {
    X_FIFO* a = voice.ctx->layerArena;
    if (!wi) {
      wi = Creat_NewWordinEx(a, nullptr, s->wordInHeader, nullptr, 0, 1, 1, text);
      ++s->wordInCount;
    }
    NLPE_Word* after = s->wordHeader;
    while (after->next) after = after->next;
    return Insert_NewWordEx(voice.ctx, a, after, nullptr, nullptr, wi, 0, 0, type, 0, nullptr, text);
  }
  std::vector<int> classes() const {
    std::vector<int> out;
    for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) out.push_back(w->type);
    return out;
  }
};

TEST(WordClass, TokenKindsGetFixedClassesAndWordsTheirNature) {
  Words w("classes", false);
  struct Case {
    const char* text;
    std::uint8_t type;
    int cls;
  } cases[] = {{"the", 3, 9}, {"cat", 0, 3}, {"zz", 8, 0}, {"the", 7, 29}, {"x", 1, 46}, {"y", 2, 47},
               {"12", 4, 45}, {"5", 5, 44},  {"q", 6, 28}, {"r", 41, 41},  {"s", 13, 13}};
  for (const Case& c : cases) w.add(c.text, c.type);
  EXPECT_EQ(MorphologicalAnalysis(w.s, w.voice.ctx), 0);
  std::vector<int> expected;
  for (const Case& c : cases) expected.push_back(c.cls);
  EXPECT_EQ(w.classes(), expected);
  EXPECT_EQ(w.s->wordHeader->type, 29);
  // Without grammar trees the classes stay.
  EXPECT_EQ(TreeDisambiguation(w.s, w.voice.ctx), 0);
  EXPECT_EQ(w.classes(), expected);

  // The application's callback: asked first with order 0, only for unknown words with order 1.
  Words cb("callback", false);
  ASSERT_EQ(NLPE_setSetting(
                cb.voice.ctx, 38,
                reinterpret_cast<std::intptr_t>(+[](std::uintptr_t, const char* text, std::uint8_t*, std::int32_t) {
                  return text[0] == 'z' || text[0] == 't' ? 77 : -1;
                })),
            0);
  cb.add("the", 3);
  cb.add("zz", 3);
  cb.add("cat", 3);
  MorphologicalAnalysis(cb.s, cb.voice.ctx);
  EXPECT_EQ(cb.classes(), (std::vector<int>{77, 77, 3}));
  for (NLPE_Word* x = cb.s->wordHeader->next; x; x = x->next) x->type = 3;
  ASSERT_EQ(NLPE_setSetting(cb.voice.ctx, 42, 1), 0);
  MorphologicalAnalysis(cb.s, cb.voice.ctx);
  EXPECT_EQ(cb.classes(), (std::vector<int>{9, 77, 3}));
}

// A reader makes no word for a key the voice lacks, so a text of one character can leave its token without
// a word: nothing to name, and nothing to say about it. A token that counts words it does not hold cannot
// come about, and is reported.
TEST(WordClass, ASingleCharacterWithoutAWordIsLeftAlone) {
  Words w("no-word", true);
  w.wi = Creat_NewWordinEx(w.voice.ctx->layerArena, nullptr, w.s->wordInHeader, nullptr, 0, 10, 1, "7");
  ++w.s->wordInCount;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(DisambiguationSingleLetter(w.s, w.voice.ctx), 10);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  w.wi->wordCount = 1;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(DisambiguationSingleLetter(w.s, w.voice.ctx), 10);
  EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
}

TEST(WordClass, GrammarTreesChooseByTheNeighbours) {
  Words w("grammar", true);
  w.add("the", 3);
  w.add("cat", 3);
  w.add("zz", 3);
  w.add("cat", 3);
  MorphologicalAnalysis(w.s, w.voice.ctx);
  EXPECT_EQ(w.classes(), (std::vector<int>{9, 3, 0, 3}));
  const std::uint32_t used = w.voice.ctx->workArena->used;
  EXPECT_EQ(TreeDisambiguation(w.s, w.voice.ctx), 0);
  // "the" has nothing before it (21); "cat" follows a 21 (20); "zz" has no sure class and goes to the
  // output tree (30); the last "cat" follows a 30 (21).
  EXPECT_EQ(w.classes(), (std::vector<int>{21, 20, 30, 21}));
  EXPECT_EQ(w.voice.ctx->workArena->used, used);
}

TEST(WordClass, ASingleLetterIsNamedAndSkipsTheGrammarTrees) {
  Words w("letter", true);
  NLPE_Word* a = w.add("a", 3);
  EXPECT_EQ(DisambiguationSingleLetter(w.s, w.voice.ctx), 10);
  EXPECT_EQ(a->type, 53);
  a->type = 28;
  EXPECT_EQ(DisambiguationSingleLetter(w.s, w.voice.ctx), 10);
  EXPECT_EQ(a->type, 28);
  Words two("letters", true);
  two.add("ab", 3);
  EXPECT_EQ(DisambiguationSingleLetter(two.s, two.voice.ctx), 0);
}
}  // namespace KELVO_FILE_NS
