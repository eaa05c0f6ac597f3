#pragma once
// Decimal number: a 128-bit mantissa with a base-10 exponent. JSON numbers are
// made from their exact text, so integers above 2^53 survive a round trip.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ns {

__extension__ typedef unsigned __int128 uint128_t;

enum class RoundingMode { Plain, Down, Up, Bankers };

class Decimal {
 public:
  constexpr Decimal() = default;
  Decimal(std::int64_t v);  // NOLINT: numbers convert freely
  // mantissa × 10^exponent, as decimalNumberWithMantissa:exponent:isNegative:.
  static Decimal decimalNumberWithMantissa_exponent_isNegative(std::uint64_t mantissa, std::int16_t exponent,
                                                               bool isNegative);
  // The shortest decimal text that reads back as v (0.1 stays 0.1); NaN for NaN and infinities.
  static Decimal fromDouble(double v);
  // Parses "-12.5e3" style text (JSON number grammar, also "+", ".5", "5." and leading
  // zeros), the whole text and nothing else. Keeps every digit up to 38 significant
  // ones and rounds half-even beyond; nullopt when the text is not a number or its
  // exponent is absurd (beyond about 10^±32768).
  static std::optional<Decimal> fromString(std::string_view text);
  static Decimal notANumber();

  bool isNaN() const { return nan_; }
  bool isZero() const { return !nan_ && mantissa_ == 0; }
  bool isNegative() const { return negative_ && mantissa_ != 0; }
  double doubleValue() const;
  std::int64_t longLongValue() const;  // truncated toward zero, saturating
  // Plain text without exponent ("1.5", "100", "-0.001"; no trailing zeros after the
  // point) while that needs at most 128 padding zeros, as the platform prints its whole
  // range; beyond that "1.5e+200" / "1e-300". "NaN" for NaN. Locale-independent.
  std::string stringValue() const;
  std::string description() const { return stringValue(); }

  // Arithmetic results round to 38 significant digits in the given mode; an exponent
  // overflow or a division by zero gives NaN.
  Decimal add(const Decimal& o, RoundingMode mode = RoundingMode::Plain) const;
  Decimal subtract(const Decimal& o, RoundingMode mode = RoundingMode::Plain) const;
  Decimal multiply(const Decimal& o, RoundingMode mode = RoundingMode::Plain) const;
  Decimal divide(const Decimal& o, RoundingMode mode = RoundingMode::Plain) const;
  // Rounds to `scale` digits after the point (a negative scale rounds to tens, hundreds…).
  Decimal rounded(int scale, RoundingMode mode) const;

  std::partial_ordering compare(const Decimal& o) const;
  friend bool operator==(const Decimal& a, const Decimal& b) { return a.compare(b) == 0; }
  friend std::partial_ordering operator<=>(const Decimal& a, const Decimal& b) { return a.compare(b); }

 private:
  uint128_t mantissa_ = 0;
  std::int32_t exponent_ = 0;
  bool negative_ = false;
  bool nan_ = false;
  friend struct DecimalAccess;
};

}  // namespace ns
