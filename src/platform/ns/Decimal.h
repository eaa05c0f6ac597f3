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
  static Decimal fromDouble(double v);
  // Parses "-12.5e3" style text (JSON number grammar, also "+", ".5" and "5.");
  // nullopt when the text is not a number or does not fit.
  static std::optional<Decimal> fromString(std::string_view text);
  static Decimal notANumber();

  bool isNaN() const { return nan_; }
  bool isZero() const { return !nan_ && mantissa_ == 0; }
  bool isNegative() const { return negative_ && mantissa_ != 0; }
  double doubleValue() const;
  std::int64_t longLongValue() const;  // truncated toward zero, saturating
  // Shortest plain text ("1.5", "100", "-0.001", "1e+40" only when very large), locale-independent.
  std::string stringValue() const;
  std::string description() const { return stringValue(); }

  Decimal add(const Decimal& o, RoundingMode mode = RoundingMode::Plain) const;
  Decimal subtract(const Decimal& o, RoundingMode mode = RoundingMode::Plain) const;
  Decimal multiply(const Decimal& o, RoundingMode mode = RoundingMode::Plain) const;
  Decimal divide(const Decimal& o, RoundingMode mode = RoundingMode::Plain) const;
  // Rounds to `scale` digits after the point.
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
