// Rule trees written by the voice kit in both forms, loaded, walked and run over words letter by letter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nlp/nlpe/RuleTree.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

namespace KELVO_FILE_NS {

// Builds small rule trees, loads them from memory and checks the codes they give for each letter
// of a word. Tree owns the bytes, the database handle and the arena, and its run and codes methods
// send a word through the loaded tree. Specs are mostly tried in both the indexed and the inline
// form, which must agree. A phoneme's code is its index in this null-terminated list, so "a" is 1
// and "m" is 3.
const char* const kVoice[] = {"#", "a", "i", "m", "s", "_", nullptr};
// The index of "_" above. A letter that yields it is silent: it adds nothing to the output and
// only shows in the per-letter bytes.
constexpr int kPause = 5;

// Members are initialised in declaration order, so block must stay before arenaDesc and arena,
// which point into it. The handle reads from bytes, and the destructor closes it, so a Tree is not
// to be copied. When loading is refused, tree and vector stay null, and run or codes may not be
// called.
struct Tree {
  std::vector<std::uint8_t> bytes;
  BB_DbIdTag desc{};
  BB_DbHndlTag* h = nullptr;
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(64 * 1024);
  X_FIFO_Desc arenaDesc{static_cast<std::uint32_t>(block.size()), 0, block.data()};
  X_FIFO* arena = createFIFO(&arenaDesc);
  RRomTree* tree = nullptr;
  PhonetVector* vector = nullptr;

  explicit Tree(const kit::RuleTreeSpec& spec, bool names = true) : Tree(kit::ruleTree(spec), names) {}
  Tree(std::vector<std::uint8_t> b, bool names) : bytes(std::move(b)) {
    desc.source = bytes.data();
    desc.flags = BB_DB_MEMORY;
    desc.size = static_cast<std::uint32_t>(bytes.size());
    h = BB_dbOpen(&desc, 1);
    tree = RRomTreeEx(arena, arena, names ? kVoice : nullptr, h);
    if (tree) vector = InitPhonetVectorEx(arena, tree, kPause);
  }
  ~Tree() { BB_dbClose(h); }

  // Output bytes and per-letter bytes of a word.
  std::pair<std::vector<int>, std::vector<int>> run(const char* word) {
    // One byte for each letter and one for the closing 0; the 0xEE filling makes a byte left
    // unwritten show up in the comparison.
    std::vector<std::uint8_t> per(std::strlen(word) + 1, 0xEE);
    std::uint8_t* out = nullptr;
    std::uint8_t* buf = TranscribeWordEx(arena, h, vector, tree, word, &out, per.data());
    if (!buf) return {{-1}, {}};
    // The output is copied out before buf goes back to the arena.
    std::vector<int> o(out, out + vector->length);
    EXPECT_EQ(out[vector->length], 0);
    X_FIFO_free(arena, buf);
    return {o, std::vector<int>(per.begin(), per.end())};
  }
  std::vector<int> codes(const char* word) {
    // The limit of 31 leaves the last element zero, so the loop below always finds an end.
    std::uint16_t c[32] = {};
    EXPECT_EQ(TranscribeEx(arena, h, word, c, tree, vector, kPause, 31), 1);
    std::vector<int> out;
    for (int i = 0; c[i]; ++i) out.push_back(c[i]);
    return out;
  }
};

// A node of -1 marks a branch that ends the walk with its result; child instead names the index of
// the node to go on with.
kit::TreeBranch leaf(std::uint8_t value, int result) { return {value, result, -1, false}; }
kit::TreeBranch child(std::uint8_t value, int node, bool far = false) { return {value, 0, node, far}; }

TEST(RuleTree, TheKitTreeReadsWordsInBothForms) {
  for (const bool indexed : {true, false}) {
    for (const bool page : {false, true}) {
      kit::RuleTreeSpec spec = kit::kitPhoTree();
      spec.indexed = indexed;
      spec.pageHeader = page;
      spec.ralp = page ? std::vector<std::uint8_t>{1, 2, 3} : std::vector<std::uint8_t>{};
      Tree t(spec);
      ASSERT_NE(t.tree, nullptr) << indexed << page;
      EXPECT_EQ(t.tree->leftSize, 1);
      EXPECT_EQ(t.tree->rightSize, 1);
      EXPECT_EQ(t.tree->direction, 0);
      EXPECT_EQ(t.tree->firstCode, 6);
      EXPECT_EQ(t.tree->historyFiller, 6);
      EXPECT_EQ(t.tree->isInline, !indexed);
      if (page) {
        ASSERT_NE(t.tree->block, nullptr);
      }
      // The second m of "mm" and the h are silent; "z" answers the root's default, the pause.
      EXPECT_EQ(t.run("mmash").first, (std::vector<int>{3, 1, 4}));
      EXPECT_EQ(t.run("mmash").second, (std::vector<int>{3, kPause, 1, 4, kPause, 0}));
      EXPECT_EQ(t.codes("sims"), (std::vector<int>{4, 2, 3, 4}));
      EXPECT_EQ(t.codes("zz"), std::vector<int>{});
      // A word of no letters: nothing, and just the terminating per-letter 0.
      EXPECT_EQ(t.run("").first, std::vector<int>{});
      EXPECT_EQ(t.run("").second, std::vector<int>{0});
      std::uint16_t codes[16];
      std::int32_t from[16];
      const std::uint32_t used = t.arena->used;
      ASSERT_EQ(TranscribeAlign(t.arena, t.h, "mmash", codes, t.tree, t.vector, kPause, from, 15), 3);
      // Each code comes with the index of its letter: m from 0, a from 2 and s from 3, as the
      // silent second m has no code.
      EXPECT_EQ(std::vector<int>(from, from + 3), (std::vector<int>{0, 2, 3}));
      EXPECT_EQ(t.arena->used, used);  // both buffers are given back
    }
  }
}

TEST(RuleTree, HighLettersCompareAsDigitsOnlyUnderLetterFeatures) {
  kit::RuleTreeSpec spec;
  spec.features = "Tm";
  for (const bool indexed : {true, false}) {
    // Inline value bytes stay below the markers 0xFD to 0xFF, so only the indexed form tests 255 itself.
    kit::TreeNode second{2, 3, {leaf(27, 2)}};
    if (indexed) second.branches.push_back(leaf(255, 1));
    // A node starts with the 1-based position of the feature it tests and its default result. Here
    // 255 passes the branch for 27 under T, but under m it stays 255, so the inline tree falls to
    // the default 3.
    spec.nodes = {{1, 4, {child(27, 1)}}, second};
    spec.indexed = indexed;
    Tree t(spec);
    ASSERT_NE(t.tree, nullptr);
    const std::uint8_t window[] = {255, 255};
    EXPECT_EQ(RunTree(t.h, t.tree, nullptr, nullptr, window, nullptr), indexed ? 1 : 3);
    const std::uint8_t low[] = {27, 27};
    EXPECT_EQ(RunTree(t.h, t.tree, nullptr, nullptr, low, nullptr), 2);
    const std::uint8_t other[] = {'q', 'q'};
    EXPECT_EQ(RunTree(t.h, t.tree, nullptr, nullptr, other, nullptr), 4);
  }
}

TEST(RuleTree, HistoriesSeeTheNearestSpokenOutput) {
  // Right to left: history[0] is the output of the nearest spoken letter to the right.
  kit::RuleTreeSpec rtl;
  rtl.features = "TP";
  // Both letters share node 1, which gives 2 after an output of 1 and otherwise 1. Read from the
  // right, the b of "axb" finds no earlier output and gives 1, x is silent and leaves the history
  // alone, and a then sees 1 and gives 2.
  rtl.nodes = {{1, kPause, {child('a', 1), child('b', 1), leaf('x', kPause)}}, {2, 1, {leaf(1, 2)}}};
  // Left to right with three outputs kept: history[2] is the nearest to the left.
  kit::RuleTreeSpec ltr;
  ltr.features = "123T";
  ltr.nodes = {{4, kPause, {child('a', 1), child('b', 1), leaf('x', kPause)}}, {3, 1, {leaf(1, 2)}}};
  for (const bool indexed : {true, false}) {
    rtl.indexed = ltr.indexed = indexed;
    Tree r(rtl);
    ASSERT_NE(r.tree, nullptr);
    EXPECT_EQ(r.tree->direction, 0);
    EXPECT_EQ(r.tree->historySize, 1);
    EXPECT_EQ(r.run("axb").first, (std::vector<int>{2, 1}));
    EXPECT_EQ(r.run("axb").second, (std::vector<int>{2, kPause, 1, 0}));
    Tree l(ltr);
    ASSERT_NE(l.tree, nullptr);
    EXPECT_EQ(l.tree->direction, 1);
    EXPECT_EQ(l.tree->historySize, 3);
    EXPECT_EQ(l.run("axb").first, (std::vector<int>{1, 2}));
    EXPECT_EQ(l.run("bxa").first, (std::vector<int>{1, 2}));
    EXPECT_EQ(l.run("xxa").first, (std::vector<int>{1}));
  }
}

TEST(RuleTree, AnEFillerPadsWithADash) {
  kit::RuleTreeSpec spec;
  spec.filler = 'E';
  spec.features = "LT";
  // The first m of "mm" has only the padding to its left and gives 1; the second sees an m there
  // and gives the default 3.
  spec.nodes = {{1, 3, {leaf('-', 1)}}};
  Tree t(spec);
  ASSERT_NE(t.tree, nullptr);
  EXPECT_EQ(t.tree->filler, '-');
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.vector->leftFill)), "-");
  EXPECT_EQ(t.run("mm").first, (std::vector<int>{1, 3}));
}

TEST(RuleTree, FarBranchesArePassedOverOrJumpedTo) {
  kit::RuleTreeSpec spec;
  spec.indexed = false;
  spec.features = "T";
  // The near branch stands between two far ones, so reaching i means passing over a far branch,
  // and reaching m means passing over both kinds. A node without branches answers with its
  // default.
  kit::TreeNode root{1, kPause, {child('a', 1, true), child('i', 3), child('m', 2, true)}};
  kit::TreeNode a{1, 1, {}};
  kit::TreeNode m{1, 3, {}};
  kit::TreeNode i{1, 2, {child('q', 4)}};
  kit::TreeNode deep{1, 4, {}};
  spec.nodes = {root, a, m, i, deep};
  Tree t(spec);
  ASSERT_NE(t.tree, nullptr);
  EXPECT_EQ(t.run("amiz").first, (std::vector<int>{1, 3, 2}));
}

TEST(RuleTree, BrokenTreesAreRefused) {
  auto refused = [](kit::RuleTreeSpec spec, bool names = true) { return Tree(spec, names).tree == nullptr; };
  kit::RuleTreeSpec both = kit::kitPhoTree();
  // P looks at outputs to the right and the digits at outputs to the left, and one tree can only
  // run in one direction.
  both.features = "P1T";
  EXPECT_TRUE(refused(both));
  kit::RuleTreeSpec twoCurrent = kit::kitPhoTree();
  twoCurrent.features = "LTTR";  // would read past the letter window
  EXPECT_TRUE(refused(twoCurrent));
  kit::RuleTreeSpec noZedl = kit::kitPhoTree();
  noZedl.zedl = false;
  EXPECT_TRUE(refused(noZedl));
  noZedl.pageHeader = true;  // the page header makes the end mark optional
  EXPECT_FALSE(refused(noZedl));
  kit::RuleTreeSpec noDash = kit::kitPhoTree();
  noDash.names.pop_back();
  EXPECT_TRUE(refused(noDash));
  EXPECT_TRUE(refused(noDash, false));
  kit::RuleTreeSpec version = kit::kitPhoTree();
  version.version = 0x32455254;  // "TRE2"
  EXPECT_TRUE(refused(version));
  kit::RuleTreeSpec foreign = kit::kitPhoTree();
  // Inserted before the last name, so that name stays in place and the unknown symbol is the only
  // difference.
  foreign.names.insert(foreign.names.end() - 1, "zh");  // a symbol the voice lacks
  EXPECT_TRUE(refused(foreign));
  EXPECT_FALSE(refused(kit::kitPhoTree(), false));  // grammar trees bring no phoneme names

  // A tree cut short loads only as far as it goes; a walk beyond the data fails and leaves codes alone.
  for (const bool indexed : {true, false}) {
    kit::RuleTreeSpec spec = kit::kitPhoTree();
    spec.indexed = indexed;
    std::vector<std::uint8_t> bytes = kit::ruleTree(spec);
    Tree whole(bytes, true);
    ASSERT_NE(whole.tree, nullptr);
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - (indexed ? 12 : 6));
    BB_DbIdTag d{cut.data(), {}, BB_DB_MEMORY, 0, static_cast<std::uint32_t>(cut.size())};
    BB_DbHndlTag* h = BB_dbOpen(&d, 1);
    // The copy shares the arena data of whole and differs only in its size, so the walk runs into
    // the shortened end. The call still returns 1, and the untouched 7 is the only sign that
    // nothing was written.
    RRomTree shortened = *whole.tree;
    shortened.size = static_cast<std::uint32_t>(cut.size());
    std::uint16_t codes[8] = {7, 7, 0};
    EXPECT_EQ(TranscribeEx(whole.arena, h, "hash", codes, &shortened, whole.vector, kPause, 7), 1);
    EXPECT_EQ(codes[0], 7);
    BB_dbClose(h);
  }
}

TEST(RuleTree, StressedVowelsEnterTheStressHistory) {
  kit::RuleTreeSpec spec;
  spec.features = "Ta";
  // An m gives 3 when the nearest spoken output to its right carries the stress '1', and 4
  // otherwise.
  spec.nodes = {{1, kPause, {leaf('a', 1), child('m', 1)}}, {2, 4, {leaf('1', 3)}}};
  Tree t(spec);
  ASSERT_NE(t.tree, nullptr);
  EXPECT_EQ(t.tree->stressSize, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.vector->stressFill)), "-");
  EXPECT_EQ(t.run("ma").first, (std::vector<int>{4, 1}));  // no stresses known: the filler
  // The table is indexed by output code, so entry 1 marks the vowel a, and 256 entries cover every
  // byte value.
  std::uint8_t stresses[256] = {};
  stresses[1] = '1';
  t.tree->stressVector = stresses;
  EXPECT_EQ(t.run("ma").first, (std::vector<int>{3, 1}));
  EXPECT_EQ(t.run("mza").first, (std::vector<int>{3, 1}));  // a silent letter changes nothing
}
}  // namespace KELVO_FILE_NS
