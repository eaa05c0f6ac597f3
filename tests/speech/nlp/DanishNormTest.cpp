// The compound normaliser's machinery on a tiny grammar and morph lexicon of the test's own (the shipped
// tables are empty).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nlp/redezi/DanishNorm.h"

using namespace speech;

namespace KELVO_FILE_NS {

constexpr std::int16_t STEM = NORM_CLASS_BASE + 9;     // "bs00"
constexpr std::int16_t ENDING = NORM_CLASS_BASE + 19;  // "ends"

struct Norm {
  std::unique_ptr<NormWorkspace> ws = std::make_unique<NormWorkspace>();
  std::string run(const NormTables* t, const char* word) { return DanishNorm_run(ws.get(), t, word); }
};

TEST(DanishNormTest, ATwoMorphCompoundIsRewrittenAndAnythingElseUpperCased) {
  ASSERT_STREQ(listp[9], "bs00");
  const NormMorph morphs[] = {{"hus", "HUUS", STEM, '+', "", 1},
                              {"e", "E", ENDING, 0, "", 1},
                              {"b}d", "BOD", STEM, '+', "", 1},
                              {"kat", "KAT", STEM, '+', "", 1}};
  const NormRule rules[] = {{0, STEM, 1, ENDING, 4, 0, 0}};
  const NormTables t{morphs, 4, rules, 1};
  Norm n;
  EXPECT_EQ(n.run(&t, "  HUSE"), "HUUS+E");
  EXPECT_EQ(n.run(&t, "BAADE"), "BOD+E");  // "aa" is the lexicon's "}"
  EXPECT_EQ(n.run(&t, "KATTE"), "KAT+E");  // a doubled final consonant before "e"
  EXPECT_EQ(n.run(&t, "hus"), "HUS");      // no ending: no analysis
  EXPECT_EQ(n.run(&t, "husx"), "HUSX");
  EXPECT_EQ(n.run(&t, "h-u5s"), "H\x7FU~S");  // the copy's own spelling, raised back
  // The shipped tables are empty: every word comes back upper-cased.
  EXPECT_EQ(n.run(nullptr, "huse"), "HUSE");
  EXPECT_EQ(n.run(DanishNorm_builtin(), "b{r"), "B[R");
}

TEST(DanishNormTest, EdgeLimitsEndTheAnalysis) {
  constexpr std::int16_t DEAD = NORM_CLASS_BASE + 0;    // "plac": no morphs
  constexpr std::int16_t SINGLE = NORM_CLASS_BASE + 8;  // "bsin"
  // Dead-end rules first, the one that works last: past 270 active edges it is never reached.
  std::vector<NormRule> rules(300, NormRule{0, STEM, 0, DEAD, 4, 0, 0});
  rules.back() = {0, STEM, 0, ENDING, 4, 0, 0};
  const NormMorph morphs[] = {{"hus", "HUS", STEM, '+', "", 1}, {"e", "E", ENDING, 0, "", 1}};
  NormTables t{morphs, 2, rules.data(), 300};
  Norm n;
  EXPECT_EQ(n.run(&t, "huse"), "HUSE");
  EXPECT_TRUE(n.ws->overflow);
  t.rules = rules.data() + 200;
  t.ruleCount = 100;
  EXPECT_EQ(n.run(&t, "huse"), "HUS+E");
  EXPECT_FALSE(n.ws->overflow);

  // Many readings of one stem under a dead-end rule: past 120 complete edges, no analysis.
  const NormRule two[] = {{0, SINGLE, 0, DEAD, 4, 0, 0}, {0, STEM, 0, ENDING, 4, 0, 0}};
  for (int readings : {130, 100}) {
    std::vector<NormMorph> lex(static_cast<std::size_t>(readings), NormMorph{"hus", "HUS", SINGLE, 0, "", 1});
    lex.push_back({"hus", "HUS", STEM, '+', "", 1});
    lex.push_back({"e", "E", ENDING, 0, "", 1});
    const NormTables wide{lex.data(), static_cast<int>(lex.size()), two, 2};
    EXPECT_EQ(n.run(&wide, "huse"), readings > 118 ? "HUSE" : "HUS+E") << readings;
  }
}

}  // namespace KELVO_FILE_NS
