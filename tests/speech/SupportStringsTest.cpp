// The engine's byte-string routines and its formatted reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/support/BBANSI.h"

namespace speech {
namespace KELVO_FILE_NS {

// Pins down the results of the BBANSI_ and BB_ byte-string routines where they could differ from
// the C library's: null arguments, bytes above 127, exact buffer sizes and refused input. The
// tests share no state, each working on local buffers and literals, so they run in any order.
// Buffers are often prefilled with a marker, which shows both what a call wrote and where it
// stopped. The scanf tests also check the result, which counts stored fields and leaves out %n.
TEST(SupportStrings, CopiesAlwaysTerminateWithinTheirBound) {
  char d[8];
  std::memset(d, 'z', sizeof d);
  EXPECT_EQ(BBANSI_strncpy(d, "abcdef", 3), d);
  EXPECT_STREQ(d, "abc");
  EXPECT_EQ(d[4], 'z');  // exactly n + 1 bytes written
  BBANSI_strncpy(d, "abc", 0);
  EXPECT_STREQ(d, "");
  BBANSI_strncpy(d, "", 5);
  EXPECT_STREQ(d, "");
  EXPECT_EQ(BBANSI_strncpy(nullptr, "a", 1), nullptr);
  std::strcpy(d, "keep");
  EXPECT_EQ(BBANSI_strncpy(d, nullptr, 2), d);
  EXPECT_STREQ(d, "keep");

  // chain starts uninitialised: BB_strappend writes at the pointer it is given and returns the new
  // terminator, so calls can be linked without searching for the end. BBANSI_strcat is given the
  // start and finds the end itself.
  char chain[16];
  char* end = BB_strappend(chain, "ab");
  end = BB_strappend(end, "cd");
  EXPECT_STREQ(chain, "abcd");
  EXPECT_EQ(end, chain + 4);
  BBANSI_strcat(chain, "ef");
  EXPECT_STREQ(chain, "abcdef");
  EXPECT_EQ(BBANSI_strlen(nullptr), 0);
  EXPECT_EQ(BBANSI_strlen(chain), 6);
}

TEST(SupportStrings, ComparisonsAndSearches) {
  // A null argument compares as 0, so 0 alone does not prove that two strings are equal.
  EXPECT_EQ(BBANSI_strcmp(nullptr, "a"), 0);
  EXPECT_LT(BBANSI_strcmp("a", "b"), 0);
  EXPECT_GT(BBANSI_strcmp("\xE9", "e"), 0);  // bytes compare unsigned
  EXPECT_EQ(BBANSI_strncmp("abcx", "abcy", 3), 0);
  EXPECT_EQ(BBANSI_stricmp("HeLLo", "hello"), 0);
  EXPECT_NE(BBANSI_stricmp("\xC9", "\xE9"), 0);  // only A..Z fold
  EXPECT_GT(BBANSI_stricmp("\xC9", "z"), 0);
  EXPECT_EQ(BBANSI_strnicmp("ABx", "aby", 2), 0);

  std::uint8_t lower[256];
  for (int i = 0; i < 256; ++i) lower[i] = static_cast<std::uint8_t>(i >= 'A' && i <= 'Z' ? i + 32 : i);
  EXPECT_EQ(customStricmp("ABC", "abc", lower), 0);
  // Without a table no case is folded, so the same pair differs.
  EXPECT_NE(customStricmp("ABC", "abc", nullptr), 0);
  char text[] = "MiXed";
  BB_convertZstring(lower, text);
  EXPECT_STREQ(text, "mixed");

  const char* h = "one two one";
  EXPECT_EQ(BBANSI_strchr(h, 'o'), h);
  EXPECT_EQ(BBANSI_strrchr(h, 'o'), h + 8);
  // Unlike the C strchr, a search for 0 does not find the terminator.
  EXPECT_EQ(BBANSI_strchr(h, 0), nullptr);
  EXPECT_EQ(BBANSI_strstr(h, "two"), h + 4);
  EXPECT_EQ(BBANSI_strstr(h, ""), h);
  EXPECT_EQ(BBANSI_strstr("ab", "abc"), nullptr);
  EXPECT_EQ(BB_stristr(h, "TWO"), h + 4);
  const char bytes[] = "ab\0c";
  // The count sets the limit, not the zero byte at index 2: 'c' at index 3 is found within 4 bytes
  // but not within 3.
  EXPECT_EQ(BBANSI_memchr(bytes, 'c', 4), bytes + 3);
  EXPECT_EQ(BBANSI_memchr(bytes, 'c', 3), nullptr);
  EXPECT_LT(BBANSI_memcmp("\x01", "\xFF", 1), 0);

  std::uint8_t attributes[256] = {};
  attributes[std::uint8_t{'7'}] = 8;
  EXPECT_NE(BB_isAttribute(8, attributes, '7'), 0);
  EXPECT_EQ(BB_isAttribute(8, attributes, 'x'), 0);
  EXPECT_EQ(BB_isAttribute(8, nullptr, '7'), 0);

  std::int32_t len = -1;
  const char* line = ",, ab,cd";
  // Leading delimiters are skipped, so the token starts at index 3. Its length comes back through
  // len because the text is not cut with a terminator.
  EXPECT_EQ(BB_strtoklen(line, ", ", &len), line + 3);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(BB_strtoklen(",,", ",", &len), nullptr);
  const char* single = "x";
  EXPECT_EQ(BB_strtoklen(single, ",", nullptr), single);
}

TEST(SupportStrings, NumbersToAndFromText) {
  EXPECT_EQ(BBANSI_atoi(" \t-42x"), -42);
  EXPECT_EQ(BBANSI_atoi("+5"), 0);  // no '+'
  EXPECT_EQ(BBANSI_atoi(nullptr), 0);

  struct Case {
    std::int32_t v;
    // Counts the sign and the terminator: 12345 needs 6 bytes, -7 needs 3.
    std::int32_t size;
    int radix;
    const char* text;  // null: refused
  };
  // Radix 10 writes a sign, while radix 16 shows -1 as its 32-bit pattern. Radixes 1 and 37 are
  // refused.
  const Case cases[] = {
      {255, 6, 16, "FF"},      {12345, 5, 10, nullptr}, {12345, 6, 10, "12345"}, {-7, 3, 10, "-7"},
      {-7, 2, 10, nullptr},    {0, 2, 10, "0"},         {5, 8, 2, "101"},        {35, 2, 36, "Z"},
      {-1, 9, 16, "FFFFFFFF"}, {1, 4, 1, nullptr},      {1, 4, 37, nullptr},     {INT32_MIN, 12, 10, "-2147483648"},
  };
  for (const Case& c : cases) {
    char buf[16];
    std::memset(buf, 'z', sizeof buf);
    char* r = BBANSI_itoa(c.v, buf, c.size, c.radix);
    SCOPED_TRACE(std::to_string(c.v) + " radix " + std::to_string(c.radix));
    if (c.text) {
      ASSERT_EQ(r, buf);
      EXPECT_STREQ(buf, c.text);
    } else {
      EXPECT_EQ(r, nullptr);
      // The 'z' fill proves that a refusal itself leaves an empty string.
      EXPECT_EQ(buf[0], 0);
    }
  }
  EXPECT_EQ(BBANSI_itoa(1, nullptr, 4, 10), nullptr);
}

TEST(SupportStrings, ScanfReadsTheFieldsCallersAskFor) {
  char a[16] = "", b[16] = "";
  std::int16_t h = 0;
  std::int32_t n = 0;
  EXPECT_EQ(BB_sscanf("x\t12\tab", "%15[^\t]\t%hi\t%15[^\t]%n", a, &h, b, &n), 3);
  EXPECT_STREQ(a, "x");
  EXPECT_EQ(h, 12);
  EXPECT_STREQ(b, "ab");
  EXPECT_EQ(n, 7);

  std::int32_t i = 0;
  std::uint16_t u = 0;
  // The blank before %n takes the two trailing spaces, so n is 15, the full length of the text.
  EXPECT_EQ(BB_sscanf(" 7 left-right  ", " %i %15[^-]-%15s %n", &i, a, b, &n), 3);
  EXPECT_EQ(i, 7);
  EXPECT_STREQ(a, "left");
  EXPECT_STREQ(b, "right");
  EXPECT_EQ(n, 15);
  EXPECT_EQ(BB_sscanf("* pre-post", " * %15[^-]-%15s %n", a, b, &n), 2);
  EXPECT_STREQ(a, "pre");
  EXPECT_STREQ(b, "post");
  EXPECT_EQ(BB_sscanf("#513#:", "#%hu#:", &u), 1);
  EXPECT_EQ(u, 513);

  struct Case {
    const char* s;
    const char* fmt;
    int result;
  };
  // Only a null or empty argument gives -1. A mismatch ends the scan but keeps the count so far:
  // "1-2" against "%i,%i" stores 1, then fails on the comma.
  const Case cases[] = {
      {nullptr, "%i", -1}, {"1", nullptr, -1},  {"", "%i", -1},
      {"1", "", -1},       {"   ", "%i", 0},                      // the text ends before the first conversion
      {"x", "%i", 0},      {"-", "%i", 0},      {"12", "%d", 0},  // not conversions here
      {"12", "%x", 0},     {"1 2", "%i %i", 2}, {"1-2", "%i,%i", 1},
  };
  for (const Case& c : cases) {
    std::int32_t x = 0, y = 0;
    EXPECT_EQ(BB_sscanf(c.s, c.fmt, &x, &y), c.result) << (c.s ? c.s : "null") << " / " << (c.fmt ? c.fmt : "null");
  }
}

TEST(SupportStrings, ScanfHonoursWidthsAndSizes) {
  // A width bounds what is stored: the buffer of width + 1 bytes is never overrun.
  char small[4];
  std::memset(small, 'z', sizeof small);
  char rest[16];
  EXPECT_EQ(BB_sscanf("abcdefgh", "%3s%15s", small, rest), 2);
  EXPECT_STREQ(small, "abc");
  EXPECT_STREQ(rest, "defgh");
  EXPECT_EQ(BB_sscanf("abcdef-x", "%3[^-]", small), 1);
  EXPECT_STREQ(small, "abc");

  std::int32_t a = 0, b = 0;
  // Widths alone split the digits: two go to a, the next three to b.
  EXPECT_EQ(BB_sscanf("12345", "%2i%3i", &a, &b), 2);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 345);

  // Size letters store exactly their width and cut what overflows it.
  std::uint8_t bytes[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  // 300 is 0x12C, so the byte keeps 0x2C, which is 44, and its neighbour stays 0xAA.
  EXPECT_EQ(BB_sscanf("300", "%bu", bytes), 1);
  EXPECT_EQ(bytes[0], 300 & 0xFF);
  EXPECT_EQ(bytes[1], 0xAA);
  std::int16_t shorts[2] = {0x5555, 0x5555};
  EXPECT_EQ(BB_sscanf("-2", "%hi", shorts), 1);
  EXPECT_EQ(shorts[0], -2);
  EXPECT_EQ(shorts[1], 0x5555);
  char c = 0;
  EXPECT_EQ(BB_sscanf("  q", " %c", &c), 1);
  EXPECT_EQ(c, 'q');
  // An escaped byte in a scan set.
  EXPECT_EQ(BB_sscanf("a]b", "%15[^\\]]", rest), 1);
  // The escaped bracket belongs to the excluded set and the next one closes it, so the field stops
  // before the text's "]".
  EXPECT_STREQ(rest, "a");
}

}  // namespace KELVO_FILE_NS
}  // namespace speech
