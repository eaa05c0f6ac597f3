/*
 * Checks the text that ns::format returns, and how often it reports an argument that does not fit
 * its conversion. The fixture zeroes a global counter and installs a hook that bumps it before
 * each test, then unhooks it afterwards. Tests compare exact strings first and, where it matters,
 * read the counter last, so it covers the calls made before it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ns/Format.h"

namespace KELVO_FILE_NS {

int gMismatches = 0;
void countMismatch(const char*) { ++gMismatches; }

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gMismatches = 0;
    ns::setFormatMismatchHook(countMismatch);
  }
  void TearDown() override { ns::setFormatMismatchHook(nullptr); }
};

struct Named : ns::Object {
  std::string description() const override { return "named"; }
};

TEST_F(FormatTest, ConversionsByType) {
  EXPECT_EQ(ns::format("%d %ld %5.2f %@ %s", 7, 8L, 3.14159, std::string("x"), "y"), "7 8  3.14 x y");
  EXPECT_EQ(ns::format("%02d:%02d", 5, 9), "05:09");
  EXPECT_EQ(ns::format("%x %X %o %u", 255, 255, 8, 3u), "ff FF 10 3");
  EXPECT_EQ(ns::format("%@ %@ %@", 12, 1.5, std::make_shared<Named>()), "12 1.5 named");
  EXPECT_EQ(ns::format("%-4s|%4s|", "ab", "cd"), "ab  |  cd|");
  EXPECT_EQ(ns::format("%.2s", "abcdef"), "ab");
  EXPECT_EQ(ns::format("%*d", 4, 7), "   7");
  EXPECT_EQ(ns::format("%2$@ %1$@", "a", "b"), "b a");
  EXPECT_EQ(ns::format("100%%"), "100%");
  EXPECT_EQ(ns::format("%c", 'A'), "A");
  EXPECT_EQ(ns::format(nullptr), "");
  EXPECT_EQ(gMismatches, 0);
}

// Bare %d and %u skip printf; their text must stay printf's, extremes included.
TEST_F(FormatTest, BareIntegersAsPrintfWritesThem) {
  EXPECT_EQ(ns::format("%d|%i|%u", INT64_MIN, INT64_MAX, UINT64_MAX),
            "-9223372036854775808|9223372036854775807|18446744073709551615");
  // The value is converted, not reported: -1 wraps to the largest 64-bit unsigned number, and -0.9
  // drops its fraction to give 0.
  EXPECT_EQ(ns::format("%u %u %d", -1, 0, -0.9), "18446744073709551615 0 0");
  EXPECT_EQ(ns::format("%d %u", 2.9, 3.7), "2 3");
  EXPECT_EQ(ns::format("%.2u:%.2d %3u %-3d|", 5, 7, 4, 2), "05:07   4 2  |");
  EXPECT_EQ(gMismatches, 0);
}

TEST_F(FormatTest, MismatchesNeverCrashAndAreReportedOnce) {
  struct Case {
    std::string got;
    std::string want;
  } cases[] = {
      {ns::format("a %d b", "text"), "a text b"},
      {ns::format("%@ and %@", "one"), "one and "},
      {ns::format("%s", 42), "42"},
      {ns::format("end %"), "end %"},
      {ns::format("%k", 1), "%k"},
      {ns::format("%f", std::string("x")), "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // The six format calls ran while the array was being filled, one mismatch each, so the count is
  // complete before the loop.
  EXPECT_EQ(gMismatches, 6);
}

TEST_F(FormatTest, DoublesAreLocaleIndependentAndShortest) {
  EXPECT_EQ(ns::format("%@", 0.1), "0.1");
  // 2.25 is exact in binary, so this is a true tie and goes to the even digit, 2.2.
  EXPECT_EQ(ns::format("%.1f", 2.25), "2.2");
  EXPECT_EQ(ns::format("%g", 1e21), "1e+21");
}

}  // namespace KELVO_FILE_NS
