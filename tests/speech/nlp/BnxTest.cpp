// The pre-processing rules: a kit "XBNF" resource read back, its categories translated, and texts marked
// and cut into tokens.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nlp/bnx/AO.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

namespace KELVO_FILE_NS {

// Checks how rule data decides which marks land on a text, by building the data in memory and
// comparing the marks position by position. A Resource holds the built bytes, a handle opened on
// them and an arena; a Layer holds the text with its class and marker arrays. The parse helper
// joins the two, running the header, language and vector reads in that order on one handle before
// the parser. The tests then look at the arrays directly or cut them into tokens with the AO_POST
// calls.
struct Resource {
  std::vector<std::uint8_t> bytes;
  BB_DbIdTag desc{};
  BB_DbHndlTag* h = nullptr;
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(64 * 1024);
  // Members are initialised in declaration order, so block must stand before arenaDesc, and
  // arenaDesc before arena.
  X_FIFO_Desc arenaDesc{static_cast<std::uint32_t>(block.size()), 0, block.data()};
  X_FIFO* arena = createFIFO(&arenaDesc);

  explicit Resource(const kit::BnxSpec& spec) : bytes(kit::bnxResource(spec)) {
    desc.source = bytes.data();
    desc.flags = BB_DB_MEMORY;
    desc.size = static_cast<std::uint32_t>(bytes.size());
    h = BB_dbOpen(&desc, 1);
  }
  // The destructor body runs before the members are destroyed, so bytes is still there while the
  // handle is closed.
  ~Resource() { BB_dbClose(h); }
};

// A text layer over " " + text, with n marker arrays.
struct Layer {
  std::vector<std::uint8_t> text, range, special;
  std::vector<std::vector<std::uint8_t>> markerData;
  std::vector<std::uint8_t*> markers;
  AO_TextLayer layer{};
  // Counts the blank in front but not the two closing zeros: "abc 12" gives 7, and its characters
  // sit at positions 1 to 6.
  std::int32_t length;

  Layer(const std::string& t, int n) : length(static_cast<std::int32_t>(t.size() + 1)) {
    text.push_back(' ');
    text.insert(text.end(), t.begin(), t.end());
    text.push_back(0);
    text.push_back(0);
    range.assign(text.size(), 0xE0);
    special.assign(text.size(), 0xC0);
    markerData.assign(static_cast<std::size_t>(n), std::vector<std::uint8_t>(text.size(), 0));
    // These pointers, like those put in layer below, lead into the vectors' own storage, so the
    // vectors must not grow afterwards.
    for (auto& m : markerData) markers.push_back(m.data());
    markers.push_back(nullptr);
    layer = {nullptr, text.data(), range.data(), special.data(), markers.data(), 0};
  }
  // Leaves out the blank at position 0, so entry i of the result belongs to character i of the
  // string given to the constructor.
  std::vector<int> marks(int a) const {
    return std::vector<int>(markerData[static_cast<std::size_t>(a)].begin() + 1,
                            markerData[static_cast<std::size_t>(a)].begin() + length);
  }
};

// The reads move the handle forward and the parser goes on from where they stop, so their order is
// fixed. The codes from 1000 up show which preparation step failed; other values come from
// AO_parser.
int parse(Resource& r, Layer& l) {
  if (!AO_readBinFile(r.h)) return 1000;
  std::int16_t id = 0;
  if (!LID_read(r.arena, r.h, &id)) return 1001;
  if (!ISL_creatIslVectors(r.arena, r.h)) return 1002;
  return AO_parser(r.arena, &l.layer, r.h, l.length);
}

TEST(Bnx, HeaderIdentificationAndVectors) {
  Resource r(kit::kitBnxSpec());
  ASSERT_EQ(AO_readBinFile(r.h), r.h);
  std::int16_t id = 0;
  std::uint8_t* lid = LID_read(r.arena, r.h, &id);
  ASSERT_NE(lid, nullptr);
  EXPECT_EQ(static_cast<std::uint16_t>(id), kit::kKitLanguageId);
  EXPECT_EQ(std::vector<int>(lid, lid + 8), (std::vector<int>{0, 4, 4, 4, 0, 5, 5, 5}));
  std::uint8_t* v = ISL_creatIslVectors(r.arena, r.h);
  ASSERT_NE(v, nullptr);
  // The vectors lie one after another, 256 entries each, so a character is looked up at table *
  // 256 + code. 'Q' becomes 'q' in the first two, has no entry in the third and stays itself in
  // the fourth.
  EXPECT_EQ(v[std::size_t{'Q'}], 'q');
  EXPECT_EQ(v[256 + 'Q'], 'q');
  EXPECT_EQ(v[512 + 'Q'], 0);
  EXPECT_EQ(v[768 + 'Q'], 'Q');
  std::uint32_t pos = 0;
  // Where the three reads leave the handle. The category test seeks straight to this offset
  // instead of repeating them.
  BB_dbTell(r.h, &pos);
  EXPECT_EQ(pos, 1312u);
  ISL_destroyIslVectors(r.arena, v);
  LID_destroy(r.arena, lid);

  kit::BnxSpec bad = kit::kitBnxSpec();
  // The header read still accepts this resource; the wrong length shows up when the identification
  // is read.
  bad.idLength = 10;
  Resource b(bad);
  ASSERT_NE(AO_readBinFile(b.h), nullptr);
  EXPECT_EQ(LID_read(b.arena, b.h, &id), nullptr);
  std::vector<std::uint8_t> notBnx(2000, 0);
  BB_DbIdTag d{notBnx.data(), {}, BB_DB_MEMORY, 0, 2000};
  BB_DbHndlTag* h = BB_dbOpen(&d, 1);
  EXPECT_EQ(AO_readBinFile(h), nullptr);
  BB_dbClose(h);
}

TEST(Bnx, CategoriesTranslateByName) {
  Resource r(kit::kitBnxSpec());
  BB_dbSeekSet(r.h, 1312);
  std::int32_t slots = 0;
  // Entry 0 maps the resource's main categories to the engine's. The tables after it map
  // sub-categories: number becomes 10 and its table is found at 11, punct becomes 12 and its table
  // is at 13. A name without a counterpart gives -1, as "ord" does.
  std::int16_t** t = AONLPE_mkTranslationValues(r.h, r.arena, nullptr, &slots);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(slots, 15);
  // Resource mains "", word, number, punct: the empty name is the engine's number list.
  EXPECT_EQ(std::vector<int>(t[0], t[0] + 4), (std::vector<int>{9, 1, 10, 12}));
  EXPECT_EQ(std::vector<int>(t[11], t[11] + 3), (std::vector<int>{1, 0, -1}));  // integer decimal ord
  EXPECT_EQ(std::vector<int>(t[13], t[13] + 8), (std::vector<int>{-1, -1, -1, -1, -1, -1, 1, 0}));
  EXPECT_EQ(t[4][0], 0);  // no "time" in the resource
  std::uint32_t pos = 0;
  // The translation puts the handle back where it found it, so a later reader can start from the
  // same place.
  BB_dbTell(r.h, &pos);
  EXPECT_EQ(pos, 1312u);
  AONLPE_destroyTranslationValues(t, r.arena);

  kit::BnxSpec bad = kit::kitBnxSpec();
  bad.symbols.clear();
  Resource b(bad);
  BB_dbSeekSet(b.h, 1312);
  EXPECT_EQ(AONLPE_mkTranslationValues(b.h, b.arena, nullptr), nullptr);
}

TEST(Bnx, CharactersAreClassedByRangeAndSpecialIndex) {
  Resource r(kit::kitBnxSpec());
  Layer l("aZ5.?#", 1);
  ASSERT_EQ(parse(r, l), 0);
  // The low five bits hold the range class: 1 for 'a', 2 for 'Z', 3 for '5', and 30 where no class
  // applies. The special array works alike with six bits and 62 for none. Both cover the leading
  // blank and the closing zeros too, hence nine entries for six characters.
  EXPECT_EQ(std::vector<int>(l.range.begin(), l.range.end()),
            (std::vector<int>{0xE0 | 30, 0xE1, 0xE2, 0xE3, 0xE0 | 30, 0xE0 | 30, 0xE0 | 30, 0xE0 | 30, 0xE0 | 30}));
  EXPECT_EQ(
      std::vector<int>(l.special.begin(), l.special.end()),
      (std::vector<int>{0xC0 | 62, 0xC0 | 62, 0xC0 | 62, 0xC0 | 62, 0xC1, 0xC4, 0xC0 | 62, 0xC0 | 62, 0xC0 | 62}));
}

TEST(Bnx, AMixedTextIsCutIntoWordNumberAndPunctuationTokens) {
  Resource r(kit::kitBnxSpec());
  Layer l("abc 12, 3.14 Xy!", 2);
  ASSERT_EQ(parse(r, l), 0);
  // A stretch starts with its group's number and goes on with 255; 254 stands where no rule
  // applied. "abc" is 1, 255, 255 and the blank after it 254.
  EXPECT_EQ(l.marks(0), (std::vector<int>{1, 255, 255, 254, 2, 255, 3, 254, 2, 255, 255, 255, 254, 1, 255, 3}));
  // The decimal's digits carry the sub-rule in the second array.
  EXPECT_EQ(l.marks(1), (std::vector<int>{1, 255, 255, 254, 4, 255, 3, 254, 4, 255, 4, 255, 254, 1, 255, 3}));
  std::vector<std::pair<int, std::string>> tokens;
  const std::uint8_t* m = l.markerData[0].data();
  std::int32_t at = 1;
  for (;;) {
    std::uint8_t value = 0;
    std::int32_t pos = 0, len = 0;
    // The position comes back relative to the pointer passed in, and the return value is how far
    // to move on. Started on the blank before "12", it gives pos 1 and len 2. Zero means that no
    // token is left.
    const std::int32_t next = AO_POST_strTokMain(m + at, l.length - at, &value, &pos, &len);
    if (!next) {
      EXPECT_EQ(value, 254);
      break;
    }
    tokens.push_back({value, std::string(l.text.begin() + at + pos, l.text.begin() + at + pos + len)});
    at += next;
  }
  EXPECT_EQ(tokens, (std::vector<std::pair<int, std::string>>{
                        {1, "abc"}, {2, "12"}, {3, ","}, {2, "3.14"}, {1, "Xy"}, {3, "!"}}));
  std::int32_t pos = 0, len = 0;
  // Here positions are absolute, and the last two numbers are the size of the window and the value
  // sought. In "3.14" the 4 at position 9 is continued by the 255 under the point, so the stretch
  // is two long and the search resumes at 11.
  EXPECT_EQ(AO_POST_strTokSubs(9, l.markers.data(), 4, 4, &pos, &len), 11);
  EXPECT_EQ(pos, 9);
  EXPECT_EQ(len, 2);
  // Starting inside a stretch skips the rest of it: the 255 at 10 is passed over and "14" is found
  // at 11.
  EXPECT_EQ(AO_POST_strTokSubs(10, l.markers.data(), 3, 4, &pos, &len), 13);
  EXPECT_EQ(pos, 11);
  EXPECT_EQ(AO_POST_strTokSubs(9, l.markers.data(), 4, 7, &pos, &len), 0);
}

TEST(Bnx, WithoutApplicableRulesEveryPositionHolds254) {
  kit::BnxSpec s = kit::kitBnxSpec();
  Resource r(s);
  Layer l("#$% &", 2);
  ASSERT_EQ(parse(r, l), 0);
  EXPECT_EQ(l.marks(0), std::vector<int>(5, 254));
  EXPECT_EQ(l.marks(1), std::vector<int>(5, 254));

  s.rules = false;
  Resource none(s);
  Layer n("abc 12", 1);
  ASSERT_EQ(parse(none, n), 0);
  // The zeros are the ones Layer filled in, which tells this case from rules that exist but do not
  // apply; those leave 254.
  EXPECT_EQ(n.marks(0), std::vector<int>(6, 0));  // nothing marked
  std::uint32_t pos = 0;
  BB_dbTell(none.h, &pos);
  // The 3 is added to pos, not taken from the size, so the unsigned arithmetic cannot wrap below
  // zero.
  EXPECT_GE(pos + 3, none.bytes.size());  // after the symbol section, before its padding
  EXPECT_LE(pos, none.bytes.size());
}

TEST(Bnx, BrokenRulesAndShortArenasFail) {
  kit::BnxSpec s = kit::kitBnxSpec();
  s.groups[0].zeroFirstWord = true;
  Resource r(s);
  Layer l("abc", 1);
  EXPECT_EQ(parse(r, l), AO_BAD_INPUT);

  Resource ok(kit::kitBnxSpec());
  std::vector<std::uint8_t> small(2048);
  X_FIFO_Desc d{2048, 0, small.data()};
  X_FIFO* tiny = createFIFO(&d);
  ASSERT_NE(AO_readBinFile(ok.h), nullptr);
  std::int16_t id = 0;
  // The preparation uses the roomy arena, so the failure below comes from the parser's own needs
  // and not from an earlier read.
  ASSERT_NE(LID_read(ok.arena, ok.h, &id), nullptr);
  ASSERT_NE(ISL_creatIslVectors(ok.arena, ok.h), nullptr);
  EXPECT_EQ(AO_parser(tiny, &l.layer, ok.h, l.length), AO_NO_MEMORY);
  EXPECT_EQ(AO_parser(ok.arena, nullptr, ok.h, l.length), AO_BAD_INPUT);
}

TEST(Bnx, RightToLeftRunsMarkTheirStretchesFromTheLowestPosition) {
  Resource r(kit::kitBnxSpec());
  Layer ltr("aBc 12", 1);
  ASSERT_EQ(parse(r, ltr), 0);
  // Left to right the first word takes "aB" and leaves "c" as a second one.
  EXPECT_EQ(ltr.marks(0), (std::vector<int>{1, 255, 1, 254, 2, 255}));
  Resource r2(kit::kitBnxSpec());
  Layer rtl("aBc 12", 1);
  rtl.layer.direction = 0x80;
  ASSERT_EQ(parse(r2, rtl), 0);
  // From the right "Bc" is one word and "a" another; "12" still starts with the group's number.
  EXPECT_EQ(rtl.marks(0), (std::vector<int>{1, 1, 255, 254, 2, 255}));
}

TEST(Bnx, LeadingUnmarkedElementsAreContextLookedAtInTheOppositeDirection) {
  kit::BnxSpec s = kit::kitBnxSpec();
  // The group lists range class 3, that of the digits it marks, although its part begins with '$'.
  kit::BnxRuleGroup money{5, true, {{}, {3}, {}, {}}, {}};
  std::vector<std::uint8_t> part = kit::bnxElement('$', -1, AO_NO_MARK);
  const auto digits = kit::bnxElement(kit::bnxRangeClass(3), -1, AO_ONE_OR_MORE);
  part.insert(part.end(), digits.begin(), digits.end());
  money.parts = {part};
  // Marks follow the order of the groups, counted from 1, so putting one in front raises the
  // numbers of the kit's own groups by one.
  s.groups.insert(s.groups.begin(), money);
  Resource r(s);
  Layer l("$12 12", 1);
  ASSERT_EQ(parse(r, l), 0);
  // Only the digits after "$" are money (group 1); the others fall to the digits group, now 5.
  EXPECT_EQ(l.marks(0), (std::vector<int>{254, 1, 255, 254, 5, 255}));
}

TEST(Bnx, APartSharingAFailedStartIsSkippedButNotOneThatFailedLater) {
  kit::BnxSpec s = kit::kitBnxSpec();
  kit::BnxRuleGroup g{5, false, {}, {}};
  auto seq = [](std::initializer_list<char> chars) {
    std::vector<std::uint8_t> p;
    for (char c : chars) {
      const auto e = kit::bnxElement(static_cast<std::uint8_t>(c));
      p.insert(p.end(), e.begin(), e.end());
    }
    return p;
  };
  // At "xz" the first part fails on its second element, so the second part must still be tried. At
  // "w" the first part fails on 'x' itself, which rules out the second as well, and the third must
  // still be reached.
  g.parts = {seq({'x', 'y'}), seq({'x', 'z'}), seq({'w'})};
  s.groups.insert(s.groups.begin(), g);
  Resource r(s);
  Layer l("w xz xy", 1);
  ASSERT_EQ(parse(r, l), 0);
  EXPECT_EQ(l.marks(0), (std::vector<int>{1, 254, 1, 255, 254, 1, 255}));
}

TEST(Bnx, ARightToLeftRunEndsAtTheFirstPositionAsALeftToRightOneAtTheLast) {
  // A lower-case word followed by "!" or the end of the text, the "!" not marked; and one that takes an
  // optional blank after it. Right to left, "after" is the position below, and the end of the text lies
  // before position 1: the blank held in front of the text is no part of it.
  const std::vector<std::uint8_t> bangOrEnd = [] {
    auto p = kit::bnxElement(kit::bnxRangeClass(1), -1, AO_ONE_OR_MORE);
    const auto bang = kit::bnxElement('!', -1, AO_NO_MARK_AT_END);
    p.insert(p.end(), bang.begin(), bang.end());
    return p;
  }();
  const std::vector<std::uint8_t> blankAfter = [] {
    auto p = kit::bnxElement(kit::bnxRangeClass(1), -1, AO_ONE_OR_MORE);
    const auto blank = kit::bnxElement(' ', -1, AO_OPTIONAL);
    p.insert(p.end(), blank.begin(), blank.end());
    return p;
  }();
  struct Case {
    const std::vector<std::uint8_t>* part;
    std::uint8_t direction;
    const char* text;
    std::vector<int> marks;
  };
  // The new group is 1; the kit's word group 2, its punctuation group 4.
  for (const Case& k :
       {Case{&bangOrEnd, 0, "ab!cd", {1, 255, 4, 1, 255}}, Case{&bangOrEnd, 0x80, "ab!cd", {1, 255, 4, 1, 255}},
        Case{&blankAfter, 0, "ab", {1, 255}}, Case{&blankAfter, 0x80, "ab", {1, 255}},
        Case{&blankAfter, 0x80, "ab cd", {1, 255, 1, 255, 255}}}) {
    kit::BnxSpec s = kit::kitBnxSpec();
    kit::BnxRuleGroup g{5, true, {{}, {1}, {}, {}}, {*k.part}};
    s.groups.insert(s.groups.begin(), g);
    Resource r(s);
    Layer l(k.text, 1);
    l.layer.direction = k.direction;
    ASSERT_EQ(parse(r, l), 0);
    // In "ab cd" read from the right, "cd" also takes the blank below it, so its stretch covers
    // positions 3 to 5 and the 1 lands on the blank. "ab" then ends at position 1 and takes
    // nothing more.
    EXPECT_EQ(l.marks(0), k.marks) << k.text << " direction " << int{k.direction};
    // Nothing is written in front of the text.
    EXPECT_EQ(l.markerData[0][0], 0) << k.text << " direction " << int{k.direction};
  }
}

// A sub-rule marked one-or-more or zero-or-more runs again for as long as it applies: digit groups after
// a lead make one number however many there are.
TEST(Bnx, RepeatedSubRulesRunWhileTheyApply) {
  kit::BnxSpec s = kit::kitBnxSpec();
  std::string error;
  ASSERT_TRUE(
      kit::bnxRulesFromText("rule number = @lead @grp+ | digit+\n"
                            "rule code = 'x' @grp*\n"
                            "rule punct = ','\n"
                            "sub lead = digit digit? digit?\n"
                            "sub grp = ',' digit digit digit\n",
                            &s, &error))
      << error;
  // A group needs a comma and three digits, so in "1,234,56" the repetition stops before ",56",
  // which falls to punct and number. "12,5" has no full group, so the first form of number fails
  // and digit+ takes "12". The last "x" stands alone because @grp* also accepts none.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"1,234,567", {"1,234,567"}}, {"12,345,678,901 7", {"12,345,678,901", "7"}}, {"1,234,56", {"1,234", ",", "56"}},
      {"12,5", {"12", ",", "5"}},   {"x,123,456 x", {"x,123,456", "x"}},
  };
  for (const auto& [text, expected] : cases) {
    Resource r(s);
    Layer l(text, 1);
    ASSERT_EQ(parse(r, l), 0) << text;
    std::vector<std::string> tokens;
    for (std::int32_t at = 1;;) {
      std::uint8_t value = 0;
      std::int32_t pos = 0, len = 0;
      const std::int32_t next = AO_POST_strTokMain(l.markerData[0].data() + at, l.length - at, &value, &pos, &len);
      if (!next) break;
      tokens.emplace_back(l.text.begin() + at + pos, l.text.begin() + at + pos + len);
      at += next;
    }
    EXPECT_EQ(tokens, expected) << text;
  }
}
}  // namespace KELVO_FILE_NS
