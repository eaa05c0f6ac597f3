/*
 * Checks the helpers that measure, cut, search and convert UTF-8 strings by UTF-16 units. Most
 * cases use one mixed string whose characters take one to four bytes and one or two units, so that
 * byte, character and unit positions differ. Malformed bytes count one unit each and survive
 * cutting, but become U+FFFD on conversion to UTF-16.
 */
#include <gtest/gtest.h>

#include <string>

#include "ns/Text.h"

namespace KELVO_FILE_NS {

// "aé€😀b": 1 + 2 + 3 + 4 + 1 bytes; 1 + 1 + 1 + 2 + 1 UTF-16 units.
const std::string kMixed =
    "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
    "b";

TEST(TextTest, CountsUTF16Units) {
  struct Case {
    std::string text;
    std::size_t units;
  };
  const Case cases[] = {
      {"", 0},
      {"hello", 5},
      {kMixed, 6},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 4},
      {"\xFF", 1},   // a byte that never starts a character
      {"a\xC3", 2},  // a cut-off character: one unit per byte
      {"\xE2\x82", 2},
      {"\xC0\xAF", 2},          // overlong "/"
      {"\xED\xA0\x80", 3},      // an encoded surrogate is not UTF-8
      {"\xF4\x90\x80\x80", 4},  // beyond U+10FFFF
      {"x\x80y", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(ns::utf16Length(c.text), c.units) << c.text;
}

TEST(TextTest, SubstringsByUnits) {
  EXPECT_EQ(ns::utf16Substr(kMixed, 0, 1), "a");
  EXPECT_EQ(ns::utf16Substr(kMixed, 1, 2), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(ns::utf16Substr(kMixed, 3, 2), "\xF0\x9F\x98\x80");
  EXPECT_EQ(ns::utf16Substr(kMixed, ns::Range{5, 1}), "b");
  // "The last 4 characters".
  EXPECT_EQ(ns::utf16Substr(kMixed, ns::utf16Length(kMixed) - 4, 4),
            "\xE2\x82\xAC\xF0\x9F\x98\x80"
            "b");
  // Half a surrogate pair keeps its unit as U+FFFD.
  EXPECT_EQ(ns::utf16Substr(kMixed, 3, 1), "\xEF\xBF\xBD");
  EXPECT_EQ(ns::utf16Substr(kMixed, 4, 2),
            "\xEF\xBF\xBD"
            "b");
  // Each range within the six units must give back exactly its length, even one that splits the
  // pair, since U+FFFD is one unit like the half it replaces.
  for (std::size_t loc = 0; loc <= 6; ++loc)
    for (std::size_t len = 0; loc + len <= 6; ++len)
      EXPECT_EQ(ns::utf16Length(ns::utf16Substr(kMixed, loc, len)), len) << loc << "," << len;
  // Clamped to the text.
  EXPECT_EQ(ns::utf16Substr(kMixed, 5, 100), "b");
  EXPECT_EQ(ns::utf16Substr(kMixed, 9, 2), "");
  // The largest length would wrap to 0 when added to the location 1, so clamping must not rely on
  // that sum.
  EXPECT_EQ(ns::utf16Substr("abc", 1, static_cast<std::size_t>(-1)), "bc");
  // Bad bytes travel through unchanged.
  EXPECT_EQ(ns::utf16Substr("x\x80y", 1, 2), "\x80y");
}

TEST(TextTest, RangesAndOffsets) {
  // The letter is at unit 5 although its byte offset is 10.
  EXPECT_EQ(ns::rangeOfString(kMixed, "b"), (ns::Range{5, 1}));
  EXPECT_EQ(ns::rangeOfString(kMixed, "\xE2\x82\xAC"), (ns::Range{2, 1}));
  EXPECT_EQ(ns::rangeOfString(kMixed, "z").location, ns::kNotFound);
  EXPECT_EQ(ns::rangeOfString(kMixed, "").location, ns::kNotFound);
  EXPECT_EQ((ns::Range{2, 3}).end(), 5u);
  EXPECT_EQ(ns::utf8OffsetOfUTF16(kMixed, 0), 0u);
  EXPECT_EQ(ns::utf8OffsetOfUTF16(kMixed, 2), 3u);
  EXPECT_EQ(ns::utf8OffsetOfUTF16(kMixed, 3), 6u);
  // An offset inside the pair falls back to the first byte of its character.
  EXPECT_EQ(ns::utf8OffsetOfUTF16(kMixed, 4), 6u);  // inside the pair
  EXPECT_EQ(ns::utf8OffsetOfUTF16(kMixed, 5), 10u);
  EXPECT_EQ(ns::utf8OffsetOfUTF16(kMixed, 6), kMixed.size());
  EXPECT_EQ(ns::utf8OffsetOfUTF16(kMixed, 60), kMixed.size());
}

TEST(TextTest, ConvertsToAndFromUTF16) {
  std::u16string u = ns::toUTF16(kMixed);
  ASSERT_EQ(u.size(), 6u);
  // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
  // 0x200, give 0xDE00.
  EXPECT_EQ(u[3], 0xD83D);
  EXPECT_EQ(u[4], 0xDE00);
  EXPECT_EQ(ns::fromUTF16(u), kMixed);
  EXPECT_EQ(ns::toUTF16("a\xFF"), std::u16string(u"a\uFFFD"));
  EXPECT_EQ(ns::fromUTF16(std::u16string(1, static_cast<char16_t>(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace KELVO_FILE_NS
