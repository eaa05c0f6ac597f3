/*
 * Pins down the behaviour of ns::Decimal through its text form: what it parses and prints, how it
 * converts to and from machine numbers, how it rounds, and what arithmetic and comparison give.
 * Results are mostly checked with stringValue(), because comparing digits shows an error in the
 * last kept place that a double would hide. The tests share no state and can run in any order;
 * most build their operands with the D helper, while the parsing tests call Decimal::fromString
 * directly to see it succeed or fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "ns/Decimal.h"

namespace KELVO_FILE_NS {

using ns::Decimal;
using ns::RoundingMode;

// Text that does not parse is reported here, but the test goes on with NaN instead of reading an
// empty optional. The check is EXPECT because a fatal ASSERT works only in a function returning
// void.
Decimal D(const char* text) {
  auto d = Decimal::fromString(text);
  EXPECT_TRUE(d.has_value()) << text;
  return d.value_or(Decimal::notANumber());
}

TEST(DecimalTest, ParsePrintTable) {
  struct Case {
    const char* in;
    // An owning string, not a pointer as for the input, because some rows build their long runs of
    // zeros at run time.
    std::string out;
  };
  // The kept precision is 38 significant digits, wherever the point lies. With 38 digits ending in
  // 8, a dropped .5 is a tie and stays at the even 8; ending in 7 it goes up to 8; and
  // .50000000001 is more than a tie, so 8 becomes 9. Thirty-eight nines and a half carry into a 1
  // with 38 zeros.
  const Case cases[] = {
      {"0", "0"},
      {"-0", "0"},
      {"0.000", "0"},
      {"0e999999999999999", "0"},
      {"1", "1"},
      {"+2", "2"},
      {".5", "0.5"},
      {"5.", "5"},
      {"-.25", "-0.25"},
      {"00012", "12"},
      {"1.50", "1.5"},
      {"-1.5", "-1.5"},
      {"0.001", "0.001"},
      {"100", "100"},
      {"1E3", "1000"},
      {"1.2e-3", "0.0012"},
      {"12.5e+1", "125"},
      {"9007199254740993", "9007199254740993"},        // 2^53 + 1
      {"9223372036854775808", "9223372036854775808"},  // 2^63
      {"-9223372036854775809", "-9223372036854775809"},
      {"123456789012345678901", "123456789012345678901"},
      {"1e30", "1000000000000000000000000000000"},
      {"1e-30", "0.000000000000000000000000000001"},
      {"4.9e-30", "0.0000000000000000000000000000049"},
      {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
      // Beyond 38 significant digits: half-even.
      {"123456789012345678901234567890123456789", "123456789012345678901234567890123456790"},
      {"12345678901234567890123456789012345678.5", "12345678901234567890123456789012345678"},
      {"12345678901234567890123456789012345677.5", "12345678901234567890123456789012345678"},
      {"12345678901234567890123456789012345678.50000000001", "12345678901234567890123456789012345679"},
      {"99999999999999999999999999999999999999.5", "100000000000000000000000000000000000000"},
      {"0.000123456789012345678901234567890123456789", "0.00012345678901234567890123456789012345679"},
      // Plain text as far as the platform's range reaches, then an exponent.
      {"1e128", "1" + std::string(128, '0')},
      {"1e129", "1e+129"},
      {"-1.5e200", "-1.5e+200"},
      {"1e-129", "0." + std::string(128, '0') + "1"},
      {"1e-130", "1e-130"},
      {"2.25e-300", "2.25e-300"},
  };
  for (const Case& c : cases) {
    auto d = Decimal::fromString(c.in);
    // Fatal, since the next lines dereference the optional; the rows after a failing one are not
    // run.
    ASSERT_TRUE(d.has_value()) << c.in;
    const std::string& expected = c.out;
    EXPECT_EQ(d->stringValue(), expected) << c.in;
    // The printed text reads back as the same number.
    auto again = Decimal::fromString(d->stringValue());
    ASSERT_TRUE(again.has_value()) << c.in;
    EXPECT_EQ(*again, *d) << c.in;
    // Equality compares values, so it would miss a second print in another form; this checks that
    // printed text prints again unchanged.
    EXPECT_EQ(again->stringValue(), expected) << c.in;
  }
}

TEST(DecimalTest, RejectsWhatIsNotANumber) {
  // The whole text has to be a number: spaces, a comma or a second point refuse it. "NaN" is
  // refused too, although NaN prints so. An exponent out of range is refused in both directions,
  // not turned into infinity or zero, whereas a zero with a huge exponent, in the table above, is
  // simply 0.
  const char* bad[] = {"",
                       "-",
                       "+",
                       ".",
                       "e5",
                       "1e",
                       "1e+",
                       "abc",
                       "1.2.3",
                       "1 ",
                       " 1",
                       "0x10",
                       "NaN",
                       "--1",
                       "1e5.5",
                       "1,5",
                       "1e999999999999999999999",
                       "1e-99999",
                       "1e40000"};
  for (const char* text : bad) EXPECT_FALSE(Decimal::fromString(text).has_value()) << text;
}

TEST(DecimalTest, NumericViews) {
  // 2^53 + 1 lies halfway between two doubles and goes to the even one, 2^53. The integer view of
  // the same value below stays exact, so it cannot pass through a double.
  EXPECT_EQ(D("9007199254740993").doubleValue(), 9007199254740992.0);
  EXPECT_EQ(D("0.1").doubleValue(), 0.1);
  EXPECT_EQ(D("-2.5e-3").doubleValue(), -0.0025);
  EXPECT_EQ(D("1.7976931348623157e308").doubleValue(), std::numeric_limits<double>::max());
  EXPECT_TRUE(std::isinf(D("1e400").doubleValue()));
  EXPECT_EQ(D("9007199254740993").longLongValue(), 9007199254740993LL);
  EXPECT_EQ(D("9223372036854775807").longLongValue(), std::numeric_limits<std::int64_t>::max());
  // One past the largest 64-bit integer is held at the limit and does not wrap; -1e40 is likewise
  // held at the lowest.
  EXPECT_EQ(D("9223372036854775808").longLongValue(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(D("-9223372036854775808").longLongValue(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(D("-1e40").longLongValue(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(D("1.9").longLongValue(), 1);
  // The fraction is cut off towards zero; rounding down would give -2.
  EXPECT_EQ(D("-1.9").longLongValue(), -1);
  EXPECT_EQ(D("1e-50").longLongValue(), 0);
  EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::min()).stringValue(), "-9223372036854775808");
  EXPECT_EQ(Decimal(1200).stringValue(), "1200");
  EXPECT_EQ(Decimal(-7).stringValue(), "-7");
  // The digits are the short ones that identify the double, not its full binary expansion, which
  // begins 0.1000000000000000055.
  EXPECT_EQ(Decimal::fromDouble(0.1).stringValue(), "0.1");
  EXPECT_EQ(Decimal::fromDouble(-1e22).stringValue(), "-10000000000000000000000");
  EXPECT_EQ(Decimal::fromDouble(1.0 / 3).stringValue(), "0.3333333333333333");
  EXPECT_EQ(Decimal::decimalNumberWithMantissa_exponent_isNegative(15, -1, true).stringValue(), "-1.5");
  EXPECT_TRUE(Decimal::fromDouble(std::nan("")).isNaN());
  // NaN stands for infinity as well, so a value whose doubleValue() is infinite does not come back
  // through fromDouble.
  EXPECT_TRUE(Decimal::fromDouble(INFINITY).isNaN());
}

TEST(DecimalTest, RoundingTable) {
  struct Case {
    const char* value;
    // Digits kept after the point; a negative scale rounds to the left of it, so 123.456 at -1
    // goes to tens and gives 120.
    int scale;
    const char* plain;
    const char* down;
    const char* up;
    const char* bankers;
  };
  // Down goes towards minus infinity and Up towards plus infinity, not towards and away from zero:
  // -2.5 gives -3 down and -2 up. Plain takes a tie away from zero (-3), Bankers to the even
  // neighbour (-2). A negative value rounded to nothing prints as 0, without a sign.
  const Case cases[] = {
      {"2.5", 0, "3", "2", "3", "2"},
      {"3.5", 0, "4", "3", "4", "4"},
      {"-2.5", 0, "-3", "-3", "-2", "-2"},
      {"-3.5", 0, "-4", "-4", "-3", "-4"},
      {"2.4", 0, "2", "2", "3", "2"},
      {"2.6", 0, "3", "2", "3", "3"},
      {"-2.6", 0, "-3", "-3", "-2", "-3"},
      {"1.005", 2, "1.01", "1", "1.01", "1"},
      {"1.015", 2, "1.02", "1.01", "1.02", "1.02"},
      {"1.0051", 2, "1.01", "1", "1.01", "1.01"},
      {"123.456", -1, "120", "120", "130", "120"},
      {"150", -2, "200", "100", "200", "200"},
      {"250", -2, "300", "200", "300", "200"},
      {"0.004", 2, "0", "0", "0.01", "0"},
      {"-0.004", 2, "0", "-0.01", "0", "0"},
      {"0.005", 2, "0.01", "0", "0.01", "0"},
      {"0.0000001", 0, "0", "0", "1", "0"},
      {"-0.0000001", 0, "0", "-1", "0", "0"},
      {"9.99", 1, "10", "9.9", "10", "10"},
      {"1.25", 5, "1.25", "1.25", "1.25", "1.25"},
      {"0", 2, "0", "0", "0", "0"},
  };
  for (const Case& c : cases) {
    Decimal d = D(c.value);
    EXPECT_EQ(d.rounded(c.scale, RoundingMode::Plain).stringValue(), c.plain) << c.value << " plain";
    EXPECT_EQ(d.rounded(c.scale, RoundingMode::Down).stringValue(), c.down) << c.value << " down";
    EXPECT_EQ(d.rounded(c.scale, RoundingMode::Up).stringValue(), c.up) << c.value << " up";
    EXPECT_EQ(d.rounded(c.scale, RoundingMode::Bankers).stringValue(), c.bankers) << c.value << " bankers";
  }
}

TEST(DecimalTest, ArithmeticIsExactThenRounded) {
  EXPECT_EQ(D("0.1").add(D("0.2")).stringValue(), "0.3");
  EXPECT_EQ(D("9007199254740993").add(Decimal(1)).stringValue(), "9007199254740994");
  EXPECT_EQ(D("1.5").subtract(D("2.25")).stringValue(), "-0.75");
  EXPECT_EQ(D("1.5").subtract(D("1.50")).stringValue(), "0");
  EXPECT_EQ(D("-1.5").multiply(D("-4")).stringValue(), "6");
  EXPECT_EQ(D("1e30").multiply(D("1e30")).stringValue(), "1" + std::string(60, '0'));
  EXPECT_EQ(D("12345678901234567890").multiply(D("98765432109876543210")).stringValue(),
            "1219326311370217952237463801111263526900");

  // 99999999999999999999^2 = 9999999999999999999800000000000000000001: 40 digits.
  Decimal n = D("99999999999999999999");
  // Two of the 40 digits must go, and they are 01: dropped by default, while Up adds one to the
  // 38th digit, which is worth 100 here.
  EXPECT_EQ(n.multiply(n).stringValue(), "9999999999999999999800000000000000000000");
  EXPECT_EQ(n.multiply(n, RoundingMode::Up).stringValue(), "9999999999999999999800000000000000000100");
  EXPECT_EQ(n.multiply(n, RoundingMode::Down).stringValue(), "9999999999999999999800000000000000000000");

  const std::string thirds(38, '3'), sixes(37, '6');
  EXPECT_EQ(Decimal(1).divide(Decimal(3)).stringValue(), "0." + thirds);
  EXPECT_EQ(Decimal(1).divide(Decimal(3), RoundingMode::Up).stringValue(), "0." + thirds.substr(1) + "4");
  EXPECT_EQ(Decimal(2).divide(Decimal(3)).stringValue(), "0." + sixes + "7");
  EXPECT_EQ(Decimal(2).divide(Decimal(3), RoundingMode::Down).stringValue(), "0." + sixes + "6");
  // Down makes a negative quotient larger in magnitude, so the last 6 becomes 7; Up just cuts it.
  EXPECT_EQ(Decimal(-2).divide(Decimal(3), RoundingMode::Down).stringValue(), "-0." + sixes + "7");
  EXPECT_EQ(Decimal(-2).divide(Decimal(3), RoundingMode::Up).stringValue(), "-0." + sixes + "6");
  EXPECT_EQ(Decimal(22).divide(Decimal(7)).stringValue(), "3.1428571428571428571428571428571428571");
  EXPECT_EQ(D("1.234").divide(D("0.0001")).stringValue(), "12340");
  EXPECT_EQ(Decimal(1).divide(Decimal(8)).stringValue(), "0.125");

  // An operand far below the last kept digit only moves the rounding.
  Decimal tiny = D("1e-50");
  EXPECT_EQ(Decimal(1).add(tiny).stringValue(), "1");
  EXPECT_EQ(Decimal(1).add(tiny, RoundingMode::Up).stringValue(), "1.0000000000000000000000000000000000001");
  EXPECT_EQ(Decimal(1).subtract(tiny).stringValue(), "1");
  // Just below 1 the 38 kept digits all lie after the point, hence 38 nines, whereas 1 plus a
  // little keeps only 37 decimals.
  EXPECT_EQ(Decimal(1).subtract(tiny, RoundingMode::Down).stringValue(), "0." + std::string(38, '9'));
  EXPECT_EQ(tiny.subtract(Decimal(1), RoundingMode::Up).stringValue(), "-0." + std::string(38, '9'));
  // The exact sum would take 10,001 digits; the small operand is too far below the last kept one
  // to show.
  EXPECT_EQ(D("1e-5000").add(D("1e5000")).stringValue(), "1e+5000");
}

TEST(DecimalTest, CompareAndNaN) {
  EXPECT_TRUE(D("1.5") < Decimal(2));
  EXPECT_TRUE(D("-2") < D("-1.5"));
  EXPECT_TRUE(D("0.1") > D("0.099"));
  EXPECT_TRUE(D("-0") == Decimal(0));
  EXPECT_TRUE(D("1e2") == Decimal(100));
  EXPECT_TRUE(D("1e-40") > Decimal(0));
  EXPECT_TRUE(D("-1e-40") < Decimal(0));
  EXPECT_TRUE(D("123456789012345678901") > D("123456789012345678900"));
  // Ordered by value: as text, "99" would come after "100".
  EXPECT_TRUE(D("99") < D("100"));

  Decimal nan = Decimal::notANumber();
  EXPECT_TRUE(nan.isNaN());
  EXPECT_FALSE(nan.isZero());
  EXPECT_EQ(nan.stringValue(), "NaN");
  EXPECT_TRUE(std::isnan(nan.doubleValue()));
  EXPECT_EQ(nan.longLongValue(), 0);
  EXPECT_FALSE(nan == nan);
  // Unordered makes <, > and == all false, so only isNaN() can detect a NaN.
  EXPECT_EQ(nan.compare(Decimal(1)), std::partial_ordering::unordered);
  EXPECT_TRUE(nan.add(Decimal(1)).isNaN());
  EXPECT_TRUE(Decimal(1).multiply(nan).isNaN());
  EXPECT_TRUE(nan.rounded(2, RoundingMode::Plain).isNaN());
  EXPECT_TRUE(Decimal(1).divide(Decimal(0)).isNaN());
  // Each factor is in range but the product, 1e64000, is not: overflow gives NaN, as division by
  // zero does.
  EXPECT_TRUE(D("1e32000").multiply(D("1e32000")).isNaN());
}

}  // namespace KELVO_FILE_NS
