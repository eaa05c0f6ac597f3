// The Arabic module through its hook slots: set-up and resources, the article and pause passes, and the
// phoneme rules after phonetisation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/nlpe_arm/arm_diacritizer.h"
#include "lang/nlpe_arm/nlpe_arm.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/NLPE.h"
#include "speech/lang/ArabicKit.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchPhoneme;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Checks the Arabic language module one pass at a time on small hand-built sentences. Each test
// opens a LangBench voice through openArabic, and any resource image it needs is pushed onto the
// bench before that call, because opening is what loads it. The sentence tests then lay out words
// with their class and phonemes directly, call one pass or one numbered hook, and read the outcome
// back from the linked words, syllables and phonemes. Since a hook runs here without the passes
// before it, the tone and syllable tests write the accent levels, and where needed the marks, into
// the syllables by hand.
constexpr std::uint16_t kArabic = 0x3356;

// The position in the list gives the phoneme its code: "a" is 1, "m" is 3, "t" is 6. The rewrite
// test uses these numbers directly, so a new symbol belongs at the end. "bb" is appended last for
// that reason, and leaving it out moves no other code.
std::vector<BenchPhoneme> arabicPhonemes(bool geminates = true) {
  std::vector<BenchPhoneme> set = {
      {"#", 0, 0},  {"a", 1, 0},   {"i", 1, 0},   {"m", 7, 0},  {"s", 7, 0},  {"_", 5, 0},   {"t", 8, 0}, {"?", 8, 0},
      {"a.", 1, 0}, {"aa", 2, 0},  {"aa.", 2, 0}, {"i.", 1, 0}, {"ii", 2, 0}, {"ii.", 2, 0}, {"u", 1, 0}, {"u.", 1, 0},
      {"uu", 2, 0}, {"uu.", 2, 0}, {"j", 7, 0},   {"w", 7, 0},  {"b", 8, 0},  {"l", 7, 0},   {"d", 8, 0}};
  if (geminates) set.push_back({"bb", 8, 0});
  return set;
}

// Language, code page and phoneme set have to be in place before open(). Code page 1256 is why the
// Arabic words below are written as single bytes, such as \xC7\xE1 for the article.
bool openArabic(LangBench* b, bool geminates = true) {
  b->languageId = kArabic;
  b->codePage = 1256;
  b->phonemes = arabicPhonemes(geminates);
  return b->open();
}

// Its slots are in ModuleSetUpTest.
TEST(ArabicModule, SetUpFillsItsTablesAndLoadsItsResources) {
  // The array starts with nines so that a word arm_alloc leaves unwritten shows up; the three
  // expected zeros must really have been stored.
  std::uint32_t words[5] = {9, 9, 9, 9, 9};
  EXPECT_EQ(arm_alloc(nullptr, 0, words), 0);
  EXPECT_EQ(std::vector<std::uint32_t>(words, words + 5), (std::vector<std::uint32_t>{44, 50000, 0, 0, 0}));

  LangBench b;
  b.resources.push_back({"ARQ", "bench.arq", "RAM", armtest::arqImage({{"abcd", {{1, 0x1111}}}})});
  b.resources.push_back({"ART", "bench.art", "RAM", armtest::artTree()});
  ASSERT_TRUE(openArabic(&b)) << b.why();
  EXPECT_EQ(InitPostPhonetize_ARM(b.ctx), 0);
  // The arguments 1 and 15 are slots of the module's own code table, not positions in the phoneme
  // list, where "?" stands at 7 and "w" at 19.
  EXPECT_EQ(postPhoCode_gen(b.ctx, 1), b.code("?"));
  EXPECT_EQ(postPhoCode_gen(b.ctx, 15), b.code("w"));
  auto* record = static_cast<ArmDiacritizer*>(b.ctx->moduleWorkspace);
  ASSERT_NE(record, nullptr);
  EXPECT_NE(record->tree, nullptr);
  ASSERT_NE(record->arq, nullptr);
  EXPECT_EQ(record->arq->entryCount, 1u);
  // The checks through record come before this call, which must leave neither the workspace
  // pointer nor the grammar hook, slot 13, behind.
  EXPECT_EQ(arm_free(b.ctx), 0);
  EXPECT_EQ(b.ctx->moduleWorkspace, nullptr);
  EXPECT_EQ(b.ctx->hooks->hooks[13], nullptr);
}

TEST(ArabicModule, BrokenResourcesFailTheVoice) {
  const std::vector<std::uint8_t> garbage = {'R', 'A', 'L', 'P', 1, 2, 3};
  for (const char* tag : {"ART"}) {
    LangBench b;
    b.resources.push_back({tag, "bench.bad", "RAM", garbage});
    // A tree that cannot be read makes open() itself fail. An absent tree is different: most tests
    // here open without an ART resource and succeed.
    EXPECT_FALSE(openArabic(&b)) << tag;
  }
}

TEST(ArabicModule, ArticlePrefixesByLength) {
  LangBench b;
  ASSERT_TRUE(openArabic(&b)) << b.why();
  // Every word goes in with class 13, so 66 means the pass recognised an article and 13 means it
  // left the word alone. The article may be the whole word or be followed by more letters, and may
  // stand behind one or two prefix letters: \xE6\xC8\xC7\xE1 is accepted at four bytes, while
  // \xE6\xC8\xC7 lacks the closing \xE1 and stays 13.
  const std::vector<std::pair<std::string, int>> cases = {
      {"\xC7\xE1", 66},         {"\xE1\xE1\xC8", 66}, {"\xDF\xC7\xE1\xC8", 66}, {"\xDF\xC7\xE1", 66},
      {"\xE6\xE1\xE1", 66},     {"\xE6\xC7\xE1", 66}, {"\xC8\xC7\xE1", 66},     {"\xDD\xC7\xE1", 66},
      {"\xE6\xC8\xC7\xE1", 66}, {"\xC7", 13},         {"\xC8\xC7\xE1", 66},     {"\xE6\xC8\xC7", 13},
      {"\xC8\xC7\xC7\xE1", 13}, {"\xE1\xC7\xC8", 13},
  };
  b.chunk("x y");
  b.token(1, "x");
  for (const auto& [text, nature] : cases) {
    b.reset();
    b.chunk("x y");
    b.token(1, "x");
    b.token(1, "y");
    b.layers({{text, 13, "a"}, {"y", 13, "a"}});
    ArticlePass_arm(b.ctx, b.s);
    EXPECT_EQ(b.wordAt(0)->type, nature) << text.size();
  }
  // Only unclassified words take it.
  b.reset();
  b.chunk("x y");
  b.token(1, "x");
  b.token(1, "y");
  // This text begins with \xC7\xE1, which is enough for class 66 in the table above; class 11
  // alone keeps it unchanged.
  b.layers({{"\xC7\xE1\xC8", 11, "a"}, {"y", 13, "a"}});
  ArticlePass_arm(b.ctx, b.s);
  EXPECT_EQ(b.wordAt(0)->type, 11);
}

TEST(ArabicModule, PausesAfterTheTwelfthWordOfARun) {
  LangBench b;
  ASSERT_TRUE(openArabic(&b)) << b.why();
  struct Case {
    std::vector<int> natures;
    std::string keys;  // the natures after the pass, "P" for an inserted pause
  };
  // Builds one word per class number, runs the pass and prints the resulting classes. An inserted
  // pause is recognised by its text "," together with class 44. The words stay in the bench after
  // the call, so a test can still inspect them.
  auto run = [&](const std::vector<int>& natures) {
    b.reset();
    b.chunk("x");
    b.token(1, "x");
    std::vector<kit::BenchWord> words;
    for (int n : natures) words.push_back({"w", n, "a"});
    b.layers(words);
    InsertPauseEx_Arabic(b.ctx, b.s);
    std::string out;
    for (NLPE_Word* w = b.wordAt(0); w; w = w->next) {
      if (!out.empty()) out += ' ';
      out += std::string(w->text) == "," && w->type == 44 ? "P" : std::to_string(w->type);
    }
    return out;
  };
  std::vector<int> run11(11, 13);
  // The 12th word counts to 12 only after eleven others; a class-25 word there gets the pause after it
  // (after a run of up to three such words).
  std::vector<int> a = run11;
  // Here the class-25 word is itself the twelfth, so it gets no pause. With one more plain word in
  // front, as in the next case, it is the thirteenth and does.
  a.insert(a.end(), {25, 13});
  EXPECT_EQ(run(a), "13 13 13 13 13 13 13 13 13 13 13 25 13");
  a = run11;
  a.insert(a.end(), {13, 25, 13});
  EXPECT_EQ(run(a), "13 13 13 13 13 13 13 13 13 13 13 13 25 P 13");
  a = run11;
  // Four class-25 words stand at places 13 to 16. The pause falls after the third of them, at
  // place 15, and splits the run.
  a.insert(a.end(), {13, 25, 25, 25, 25, 13});
  EXPECT_EQ(run(a), "13 13 13 13 13 13 13 13 13 13 13 13 25 25 25 P 25 13");
  // Punctuation starts the count again.
  a = run11;
  a.insert(a.end(), {29, 13, 25});
  EXPECT_EQ(run(a), "13 13 13 13 13 13 13 13 13 13 13 29 13 25");
  NLPE_Word* pause = nullptr;
  a = run11;
  // The class-25 word now ends the sentence, and the pause is still expected after it with no word
  // following. The result string is dropped because the pause word itself is examined.
  a.insert(a.end(), {13, 25});
  run(a);
  for (NLPE_Word* w = b.wordAt(0); w; w = w->next)
    if (w->type == 44) pause = w;
  ASSERT_NE(pause, nullptr);
  EXPECT_EQ(pause->breakStrength, 1);
  ASSERT_NE(pause->transcription, nullptr);
  // The first code is tested for bit 0x0800 only, so its other bits may change without failing
  // here.
  EXPECT_EQ(pause->transcription[0] & 0x0800, 0x0800);
}

TEST(ArabicPostPhonetize, Rules) {
  struct Case {
    const char* what;
    std::vector<kit::BenchWord> words;
    std::string phonemes;
    bool geminates = true;
  };
  // Pairs of cases share phonemes and differ in one condition. The taa marbuta rule looks at the
  // last letter of the text, so "m a t" loses its t under m\xC9 but not under "ma". The article
  // rule also reads the text, and it drops the vowel along with the glottal stop: "? a l m"
  // becomes "l m". "d d" stays because no voice here has a "dd" symbol. A stop inserted between
  // two words belongs to the first one.
  const std::vector<Case> cases = {
      {"a glottal stop between vowels", {{"w", 13, "m a i s"}}, "m a ? i s"},
      {"and across words", {{"w", 13, "m a"}, {"v", 13, "i s"}}, "m a ? | i s"},
      {"two like phonemes become the geminate", {{"w", 13, "a b b a"}}, "a bb a"},
      {"without the doubled symbol they stay", {{"w", 13, "a d d a"}}, "a d d a"},
      {"without the doubled symbol in the voice", {{"w", 13, "a b b a"}}, "a b b a", false},
      {"a final taa marbuta loses its t", {{"m\xC9", 13, "m a t"}}, "m a"},
      {"only after that letter", {{"ma", 13, "m a t"}}, "m a t"},
      {"the article after a vowel loses its glottal stop",
       {{"w", 13, "m a"}, {"\xC7\xE1m", 13, "? a l m"}},
       "m a | l m"},
      {"and the vowelled article", {{"w", 13, "m a"}, {"\xC7\xF3\xE1m", 13, "? a l m"}}, "m a | l m"},
      {"not after a consonant", {{"w", 13, "m a s"}, {"\xC7\xE1m", 13, "? a l m"}}, "m a s | ? a l m"},
      {"not a word without the article", {{"w", 13, "m a"}, {"\xC8\xE1m", 13, "? a l m"}}, "m a | ? a l m"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openArabic(&b, k.geminates)) << b.why();
    b.chunk("x");
    b.token(1, "x");
    b.layers(k.words);
    EXPECT_EQ(b.hook(18), 0) << k.what;
    EXPECT_EQ(b.phonemeString(), k.phonemes) << k.what;
    // The rules add and remove phonemes, so each word's phonemeCount must be kept in step with the
    // linked list. When "a b b a" becomes "a bb a", both totals have to drop from 4 to 3. The walk
    // starts after the header node, which is no phoneme.
    int counted = 0, linked = 0;
    for (NLPE_Word* w = b.wordAt(0); w; w = w->next) counted += w->phonemeCount;
    for (NLPE_Phoneme* p = b.s->phonemeHeader->next; p; p = p->next) ++linked;
    EXPECT_EQ(counted, linked) << k.what;
  }
}

TEST(ArabicRewrite, RulesByAccentLevelAcrossWords) {
  // Symbols by code in the Arabic set: "m" 3, "s" 4, "a" 1, "i" 2, "t" 6.
  const std::uint16_t a = 1, i = 2, m = 3, s = 4, t = 6;
  struct Case {
    const char* what;
    // Each rule reads as target code, stress byte, a flag, left context, right context and
    // replacement. In {a, 3, 0, {m}, {i}, i} the "a" must stand between "m" and "i", so "m a s" is
    // untouched while "m a i" becomes "m i i".
    std::vector<kit::PstRule> rules;
    std::vector<kit::BenchWord> words;
    std::string phonemes;
  };
  // The bench's syllables carry accent level 1: a rule needs stress byte 3.
  const std::vector<Case> cases = {
      {"a rule of the syllable's level", {{m, 3, 0, {}, {}, s}}, {{"ma", 13, "m a"}}, "s a"},
      {"another level does nothing", {{m, 2, 0, {}, {}, s}, {m, 0, 0, {}, {}, s}}, {{"ma", 13, "m a"}}, "m a"},
      {"the first applying rule wins", {{m, 3, 0, {i}, {}, t}, {m, 3, 0, {}, {}, s}}, {{"ma", 13, "m a"}}, "s a"},
      {"contexts still count", {{a, 3, 0, {m}, {i}, i}}, {{"mas", 13, "m a s"}, {"mai", 13, "m a i"}}, "m a s | m i i"},
      {"no word condition: a word end is like any place",
       {{m, 3, 1, {a}, {}, t}},
       {{"am", 13, "a m"}, {"ma", 13, "m a"}},
       "a t | m a"},
  };
  for (const Case& k : cases) {
    LangBench b;
    b.resources.push_back({"PST", "bench.pst", "RAM", kit::pstRules(k.rules, {})});
    ASSERT_TRUE(openArabic(&b)) << b.why();
    b.layers(k.words);
    EXPECT_EQ(b.hook(29), 0);
    EXPECT_EQ(b.phonemeString(), k.phonemes) << k.what;
  }
}

// Words of one syllable each (phoneme "a") with the given classes, texts, accent levels and marks.
struct ToneWord {
  int nature;
  std::string text;
  // Goes into byte1 of the word's syllable.
  int level;
  // Goes into byte2, the field in which the syllable pass, hook 21, leaves its marks.
  int mark;
};

TEST(ArabicTones, ByAccentMarkNextWordAndQuestion) {
  struct Case {
    const char* what;
    std::vector<ToneWord> words;
    std::string tones;
  };
  // The same mark gives different tones by what follows. Mark 1 at level 1 is 20 before a plain
  // word but 39 before a class-45 pause. Mark 3 on a class-13 word is 17 before a class-44 pause
  // and 14 before the question mark. Without a question word, the first word after the last pause
  // is raised to 24.
  const std::vector<Case> cases = {
      {"a statement", {{13, "w", 1, 1}, {13, "w", 1, 2}, {29, ".", 1, 3}}, "20 45 10"},
      {"marks before pauses and own class 39",
       {{13, "w", 1, 1}, {45, ",", 1, 3}, {39, "w", 1, 2}, {13, "w", 1, 3}},
       "39 2 21 2"},
      {"accent level 5 and an exclamation",
       {{13, "w", 5, 1}, {44, ",", 5, 1}, {39, "w", 1, 1}, {29, "!", 1, 3}},
       "10 11 5 10"},
      {"a question raises its question word", {{20, "w", 1, 3}, {13, "w", 1, 3}, {29, "?", 1, 3}}, "24 14 10"},
      {"else the word after the last pause",
       {{13, "w", 1, 3}, {44, ",", 1, 3}, {13, "w", 1, 3}, {13, "w", 1, 3}, {29, "?", 1, 3}},
       "17 2 24 14 10"},
      {"a class-62 question word keeps its tone", {{62, "w", 1, 3}, {13, "w", 1, 3}, {29, "?", 1, 3}}, "2 14 10"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openArabic(&b)) << b.why();
    b.chunk("x");
    b.token(1, "x");
    std::vector<kit::BenchWord> words;
    for (const ToneWord& w : k.words) words.push_back({w.text, w.nature, "a"});
    b.layers(words);
    // Word i and syllable i coincide because every word, punctuation included, is given the single
    // phoneme "a". The syllables exist only after layers(), so the values are written here.
    for (std::size_t i = 0; i < k.words.size(); ++i) {
      b.syllableAt(static_cast<int>(i))->byte1 = static_cast<std::uint8_t>(k.words[i].level);
      b.syllableAt(static_cast<int>(i))->byte2 = static_cast<std::uint8_t>(k.words[i].mark);
    }
    EXPECT_EQ(b.hook(22), 0);
    EXPECT_EQ(b.tones(), k.tones) << k.what;
  }
}

TEST(ArabicPostSyllaber, LevelsClustersAndMarks) {
  struct Case {
    const char* what;
    std::vector<kit::BenchWord> words;
    // Indexed over the syllables of the whole sentence, not word by word.
    std::vector<int> levelsBefore;
    std::string levels;  // after, blank-separated
    std::string marks;
  };
  // With long vowels, levels 1 and 2 become 7 and 6. Before a syllable opening with the plosive
  // "t", 1 becomes 2 and 4 becomes 3, and the last case shows this reaching across a word
  // boundary. The third and fourth cases differ only in the second syllable's level: 2 earns it
  // mark 2, 1 leaves it at 3.
  const std::vector<Case> cases = {
      {"long vowels take the long levels", {{"w", 13, "m aa . m aa"}}, {1, 2}, "7 6", "3 3"},
      {"a plosive onset lowers the syllable before", {{"w", 13, "m a . t a . t a"}}, {1, 4, 1}, "2 3 1", "3 3 3"},
      {"marks: the syllable before the last, and the second one",
       {{"w", 13, "m a . m a . m a . m a"}, {"v", 13, "m a"}},
       {1, 2, 2, 1, 1},
       "1 2 2 1 1",
       "3 2 1 3 3"},
      {"a second syllable of level 1 stays unmarked",
       {{"w", 13, "m a . m a . m a . m a"}, {"v", 13, "m a"}},
       {1, 1, 2, 1, 1},
       "1 1 2 1 1",
       "3 3 1 3 3"},
      {"a last syllable of level 6", {{"w", 13, "m a . m a"}, {"v", 13, "m a"}}, {1, 6, 1}, "1 6 1", "3 1 3"},
      {"the search leaves the word",
       {{"w", 13, "m a . m a . m a"}, {"v", 13, "m a"}},
       {1, 1, 1, 1},
       "1 1 1 1",
       "1 3 3 3"},
      {"before a plosive", {{"w", 13, "m a . m a"}, {"v", 13, "t a"}}, {2, 1, 1}, "2 2 1", "1 2 3"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openArabic(&b)) << b.why();
    b.chunk("x");
    b.token(1, "x");
    b.layers(k.words);
    for (std::size_t i = 0; i < k.levelsBefore.size(); ++i)
      b.syllableAt(static_cast<int>(i))->byte1 = static_cast<std::uint8_t>(k.levelsBefore[i]);
    EXPECT_EQ(b.hook(21), 0);
    std::string levels, marks;
    for (NLPE_Syllable* y = b.syllableAt(0); y; y = y->next) {
      levels += (levels.empty() ? "" : " ") + std::to_string(y->byte1);
      marks += (marks.empty() ? "" : " ") + std::to_string(y->byte2);
    }
    EXPECT_EQ(levels, k.levels) << k.what;
    EXPECT_EQ(marks, k.marks) << k.what;
  }
}

TEST(ArabicPostSyllaber, AWordInitialClusterGivesItsFirstConsonantBack) {
  LangBench b;
  ASSERT_TRUE(openArabic(&b)) << b.why();
  b.chunk("x");
  b.token(1, "x");
  b.layers({{"w", 13, "m a"}, {"v", 13, "s l a"}});
  // The "s" of "s l a" joins the syllable of the word before: the counts go from 2 and 3 to 3 and
  // 2, and the receiving syllable's level rises to 2.
  EXPECT_EQ(b.hook(21), 0);
  NLPE_Syllable* p = b.syllableAt(0);
  NLPE_Syllable* q = b.syllableAt(1);
  EXPECT_EQ(p->byte1, 2);
  EXPECT_EQ(p->phonemeCount, 3);
  EXPECT_EQ(q->phonemeCount, 2);
  EXPECT_EQ(std::string(p->string), " s");
  ASSERT_NE(q->firstPhoneme, nullptr);
  // Only the low byte is compared, so bits carried above the symbol code do not matter.
  EXPECT_EQ(q->firstPhoneme->code & 0xFF, b.code("l") & 0xFF);
  // The third phoneme from the start of p is the moved "s"; its back pointer must follow it to the
  // new syllable.
  EXPECT_EQ(p->firstPhoneme->next->next->syllable, p);
}

TEST(ArabicModule, GrammarHookRestoresVowelsOfArticleWords) {
  LangBench b;
  // No ARQ dictionary is supplied, so the endings expected below rest on the tree.
  b.resources.push_back({"ART", "bench.art", "RAM", armtest::artTree()});
  ASSERT_TRUE(openArabic(&b)) << b.why();
  b.chunk("x y");
  b.token(1, "x");
  b.layers({{"\xC7\xE1\xC8", 13, "a"}});
  b.token(1, "y");
  b.layers({{"\xC8", 13, "a"}});
  b.wordAt(0)->flags = b.wordAt(1)->flags = NLPE_WORD_BY_RULE;
  EXPECT_EQ(b.hook(13), 0);
  // The article word is "D", for which (and after which) the tree answers damma.
  EXPECT_EQ(b.wordAt(0)->type, 66);
  // The tree's answer 44 less 40 is vowel code 4, which is written as one byte, \xF5, at the end
  // of the text.
  EXPECT_EQ(std::string(b.wordAt(0)->text), "\xC7\xE1\xC8\xF5");
  EXPECT_EQ(std::string(b.wordAt(1)->text), "\xC8\xF5");
}

}  // namespace KELVO_FILE_NS
