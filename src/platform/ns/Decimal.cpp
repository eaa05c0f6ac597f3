// Decimal arithmetic. Values are kept normalised: the mantissa has at most 38
// digits and no trailing zeros, zero is +0 with exponent 0. Arithmetic works on
// exact decimal digit strings (at most a few hundred digits) and rounds once at
// the end, so every result is the exact result rounded in the requested mode.
#include "ns/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace ns {
namespace {

// Any 38-digit number is below 2^128 (about 3.4 × 10^38), so it fits the mantissa; some 39-digit
// ones would not.
constexpr int kMaxDigits = 38;
// Normalised exponents stay inside this range. Arithmetic that overflows it
// gives NaN, results below it are rounded at 10^kMinExponent; text whose value
// lies outside is not a number we keep.
constexpr std::int64_t kMaxExponent = 32767;
constexpr std::int64_t kMinExponent = -32768;
// Plain text pads with at most this many zeros (the platform's whole exponent
// range); beyond that the text uses an exponent.
constexpr std::int64_t kMaxPlainZeros = 128;

std::string toDigits(uint128_t v) {
  if (v == 0) return "0";
  char buf[40];
  int n = 0;
  while (v) {
    buf[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
    v /= 10;
  }
  std::string s(buf, buf + n);
  std::reverse(s.begin(), s.end());
  return s;
}

// Zero comes out as the empty string, not "0"; the code below tests for it with empty().
void stripLeading(std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == '0') ++i;
  s.erase(0, i);
}

// Both without leading zeros.
int compareDigits(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string addDigits(const std::string& a, const std::string& b) {
  std::string r;
  r.reserve(std::max(a.size(), b.size()) + 1);
  int carry = 0;
  std::size_t i = a.size(), j = b.size();
  while (i > 0 || j > 0 || carry) {
    int s = carry;
    if (i > 0) s += a[--i] - '0';
    if (j > 0) s += b[--j] - '0';
    r.push_back(static_cast<char>('0' + s % 10));
    carry = s / 10;
  }
  std::reverse(r.begin(), r.end());
  stripLeading(r);
  return r;
}

// a >= b.
std::string subtractDigits(const std::string& a, const std::string& b) {
  std::string r;
  r.reserve(a.size());
  int borrow = 0;
  std::size_t i = a.size(), j = b.size();
  while (i > 0) {
    // The borrow runs on until a digit can pay it: 100 - 1 gives 9, 9, 0 from the right, then 99
    // once stripped. With a < b the last borrow would be lost.
    int s = (a[--i] - '0') - borrow - (j > 0 ? b[--j] - '0' : 0);
    borrow = s < 0;
    if (s < 0) s += 10;
    r.push_back(static_cast<char>('0' + s));
  }
  std::reverse(r.begin(), r.end());
  stripLeading(r);
  return r;
}

// Sums the digit products by column first and carries afterwards: 12 × 34 fills the columns with
// 0, 3, 10, 8, which carry to 0, 4, 0, 8, so 408. A product never needs more columns than its two
// factors have digits together, so the first column ends below 10.
std::string multiplyDigits(const std::string& a, const std::string& b) {
  std::vector<int> acc(a.size() + b.size(), 0);
  for (std::size_t i = a.size(); i-- > 0;)
    for (std::size_t j = b.size(); j-- > 0;) acc[i + j + 1] += (a[i] - '0') * (b[j] - '0');
  for (std::size_t k = acc.size(); k-- > 1;) {
    acc[k - 1] += acc[k] / 10;
    acc[k] %= 10;
  }
  std::string r;
  r.reserve(acc.size());
  for (int d : acc) r.push_back(static_cast<char>('0' + d));
  stripLeading(r);
  return r;
}

// Long division; `b` is non-zero and both have no leading zeros.
std::string divideDigits(const std::string& a, const std::string& b, std::string* remainder) {
  std::string q, rem;
  q.reserve(a.size());
  for (char c : a) {
    // rem is below b before a digit comes down, so it is below 10 × b after, and count stays at 9
    // or less. 17 / 5 gives digits 0 and 3 with remainder 2; an exact division leaves the
    // remainder empty.
    rem.push_back(c);
    stripLeading(rem);
    int count = 0;
    while (compareDigits(rem, b) >= 0) {
      rem = subtractDigits(rem, b);
      ++count;
    }
    q.push_back(static_cast<char>('0' + count));
  }
  stripLeading(q);
  *remainder = rem;
  return q;
}

}  // namespace

// Carries values between Decimal's private fields and digit strings: arithmetic reads a value with
// digits(), computes on the strings, and returns through roundAt, roundSignificant or make, which
// restore the normalised form.
struct DecimalAccess {
  // Digits (no leading zeros, at most 38 after trailing zeros are gone) times 10^exp.
  static Decimal make(std::string digits, std::int64_t exp, bool negative) {
    stripLeading(digits);
    if (digits.empty()) return Decimal();
    while (digits.back() == '0') {
      digits.pop_back();
      ++exp;
    }
    // Checked after the zeros are gone, since stripping them can bring a 39-digit string within 38
    // digits but also raise the exponent out of range.
    if (exp > kMaxExponent || exp < kMinExponent || digits.size() > kMaxDigits) return Decimal::notANumber();
    Decimal d;
    for (char c : digits) d.mantissa_ = d.mantissa_ * 10 + static_cast<unsigned>(c - '0');
    d.exponent_ = static_cast<std::int32_t>(exp);
    d.negative_ = negative;
    return d;
  }

  // Drops every digit below 10^cut, rounding the magnitude by `mode`. `sticky`
  // says that non-zero digits follow below the last one of `digits`.
  static Decimal roundAt(std::string digits, std::int64_t exp, bool negative, bool sticky, std::int64_t cut,
                         RoundingMode mode) {
    stripLeading(digits);
    if (digits.empty() && !sticky) return Decimal();
    // No digit lies below the cut, so the digits stand unless sticky is set; then zeros are added
    // down to one place below the cut, which gives the code below a digit to drop.
    if (cut <= exp) {
      if (!sticky) return make(std::move(digits), exp, negative);
      digits.append(static_cast<std::size_t>(exp - cut + 1), '0');
      exp = cut - 1;
    }
    const std::int64_t n = static_cast<std::int64_t>(digits.size());
    const std::int64_t dropped = cut - exp;
    std::string kept;
    int first = 0;
    bool rest = sticky;
    // 12.345 cut at 10^-2 keeps 1234 with first = 5 and no rest. For 5 cut at 10^2 nothing is
    // kept, first stays 0 and the digit counts only as rest.
    if (dropped <= n) {
      kept = digits.substr(0, static_cast<std::size_t>(n - dropped));
      first = digits[static_cast<std::size_t>(n - dropped)] - '0';
      for (std::size_t i = static_cast<std::size_t>(n - dropped) + 1; i < digits.size(); ++i)
        if (digits[i] != '0') rest = true;
    } else {
      rest = rest || !digits.empty();
    }
    const bool nonZero = first != 0 || rest;
    bool up = false;
    // The sign is kept apart, so up means away from zero. Plain takes 12.345 to 12.35 and Bankers
    // to 12.34, as the 4 is even. Down goes toward minus infinity and Up toward plus infinity:
    // -1.21 at one decimal gives -1.3 with Down and -1.2 with Up.
    switch (mode) {
      case RoundingMode::Plain: up = first >= 5; break;
      case RoundingMode::Bankers: {
        bool lastOdd = !kept.empty() && ((kept.back() - '0') & 1);
        up = first > 5 || (first == 5 && (rest || lastOdd));
        break;
      }
      case RoundingMode::Down: up = negative && nonZero; break;
      case RoundingMode::Up: up = !negative && nonZero; break;
    }
    // The carry may add a digit: 38 nines become 1 and 38 zeros, which make() strips again, so the
    // result still fits.
    if (up) kept = addDigits(kept.empty() ? "0" : kept, "1");
    return make(std::move(kept), cut, negative);
  }

  // Rounds an exact result to 38 significant digits.
  static Decimal roundSignificant(std::string digits, std::int64_t exp, bool negative, bool sticky, RoundingMode mode) {
    stripLeading(digits);
    if (digits.empty()) return Decimal();
    std::int64_t top = exp + static_cast<std::int64_t>(digits.size()) - 1;
    // The cut is the highest of three places: the last digit, the 38th from the top, and
    // 10^kMinExponent. 40 digits with exp 0 have top 39, so the cut is at 10^2.
    std::int64_t cut = std::max({exp, top - (kMaxDigits - 1), kMinExponent});
    return roundAt(std::move(digits), exp, negative, sticky, cut, mode);
  }

  static std::string digits(const Decimal& d) { return toDigits(d.mantissa_); }
  static std::int64_t exponent(const Decimal& d) { return d.exponent_; }
  static bool negative(const Decimal& d) { return d.negative_; }
};

using A = DecimalAccess;

Decimal::Decimal(std::int64_t v) {
  // Negating INT64_MIN directly would overflow, so v + 1 is negated and the 1 is added back in the
  // unsigned type.
  uint128_t m = v < 0 ? static_cast<uint128_t>(-(v + 1)) + 1 : static_cast<uint128_t>(v);
  *this = A::make(toDigits(m), 0, v < 0);
}

Decimal Decimal::decimalNumberWithMantissa_exponent_isNegative(std::uint64_t mantissa, std::int16_t exponent,
                                                               bool isNegative) {
  return A::make(toDigits(mantissa), exponent, isNegative);
}

Decimal Decimal::fromDouble(double v) {
  if (v != v || v == std::numeric_limits<double>::infinity() || v == -std::numeric_limits<double>::infinity())
    return notANumber();
  // The shortest text that reads back as v, so 0.1 becomes 0.1 and not 0.1000000000000000055511.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  auto d = fromString(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
  return d ? *d : notANumber();
}

std::optional<Decimal> Decimal::fromString(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string sig;  // significant digits, the first 39 of them
  bool sticky = false;
  std::int64_t droppedDigits = 0, fractionDigits = 0, digitCount = 0;
  auto takeDigit = [&](char c, bool fraction) {
    ++digitCount;
    // Counted before leading zeros are skipped: 0.05 keeps only the 5 in sig but has two fraction
    // digits, which puts it at 10^-2.
    if (fraction) ++fractionDigits;
    if (sig.empty() && c == '0') return;
    // The 39th digit decides the rounding; those after it are only counted, and set sticky when
    // non-zero, which tells a tie from a value just above one.
    if (sig.size() < kMaxDigits + 1) {
      sig.push_back(c);
    } else {
      ++droppedDigits;
      if (c != '0') sticky = true;
    }
  };
  while (i < n && text[i] >= '0' && text[i] <= '9') takeDigit(text[i++], false);
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') takeDigit(text[i++], true);
  }
  if (digitCount == 0) return std::nullopt;
  std::int64_t exp10 = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
    if (i >= n || text[i] < '0' || text[i] > '9') return std::nullopt;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
      // Stops growing past 10^12, so a long exponent cannot overflow; its remaining digits are
      // still read, and the range check below refuses the text unless its digits are all zero.
      if (exp10 < 1'000'000'000'000) exp10 = exp10 * 10 + (text[i] - '0');
      ++i;
    }
    if (expNegative) exp10 = -exp10;
  }
  if (i != n) return std::nullopt;
  if (sig.empty()) return Decimal();
  // 12.5e3 has sig 125, one fraction digit and none dropped, so exp is 3 - 1 = 2.
  std::int64_t exp = exp10 - fractionDigits + droppedDigits;
  std::int64_t top = exp + static_cast<std::int64_t>(sig.size()) - 1;
  // Too small a value has to stop here, as rounding would turn 1e-40000 into 0 instead of refusing
  // it. The upper bound is loose: make() gives NaN for what passes it, such as 1e32768.
  if (top > kMaxExponent + kMaxDigits || top < kMinExponent) return std::nullopt;
  Decimal d = A::roundSignificant(std::move(sig), exp, negative, sticky, RoundingMode::Bankers);
  if (d.isNaN()) return std::nullopt;
  return d;
}

Decimal Decimal::notANumber() {
  Decimal d;
  d.nan_ = true;
  return d;
}

double Decimal::doubleValue() const {
  if (nan_) return std::numeric_limits<double>::quiet_NaN();
  if (mantissa_ == 0) return 0.0;
  // Mantissa and exponent only: no decimal point, so the C library's locale plays no part.
  std::string text = (negative_ ? "-" : "") + toDigits(mantissa_) + "e" + std::to_string(exponent_);
  return std::strtod(text.c_str(), nullptr);
}

std::int64_t Decimal::longLongValue() const {
  if (nan_ || mantissa_ == 0) return 0;
  uint128_t m = mantissa_;
  constexpr uint128_t kLimit = static_cast<uint128_t>(1) << 63;  // |INT64_MIN|
  if (exponent_ >= 0) {
    // m is at most 2^63 at each multiplication, so the product stays far inside 128 bits, and a
    // huge exponent ends the loop after a few turns.
    for (int e = 0; e < exponent_; ++e) {
      if (m > kLimit) break;
      m *= 10;
    }
  } else {
    for (int e = 0; e < -exponent_ && m; ++e) m /= 10;
  }
  if (negative_) return m >= kLimit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(m);
  return m >= kLimit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(m);
}

std::string Decimal::stringValue() const {
  if (nan_) return "NaN";
  if (mantissa_ == 0) return "0";
  std::string digits = toDigits(mantissa_);
  const std::int64_t n = static_cast<std::int64_t>(digits.size());
  const std::int64_t e = exponent_;
  std::string out = negative_ ? "-" : "";
  if (e >= 0 && e <= kMaxPlainZeros) {
    out += digits;
    out.append(static_cast<std::size_t>(e), '0');
    return out;
  }
  if (e < 0) {
    // The number of digits before the point: 125 with exponent -2 gives 1, so 1.25; 5 with
    // exponent -3 gives -2, so two zeros follow the point, 0.005.
    std::int64_t intLength = n + e;
    if (intLength > 0) {
      out += digits.substr(0, static_cast<std::size_t>(intLength));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(intLength));
      return out;
    }
    if (-intLength <= kMaxPlainZeros) {
      out += "0.";
      out.append(static_cast<std::size_t>(-intLength), '0');
      out += digits;
      return out;
    }
  }
  // Very large or very small: "1.5e+200", "-2e-300" (still a JSON number).
  std::int64_t adjusted = e + n - 1;
  out += digits[0];
  if (n > 1) out += "." + digits.substr(1);
  out += adjusted < 0 ? "e-" : "e+";
  out += std::to_string(adjusted < 0 ? -adjusted : adjusted);
  return out;
}

Decimal Decimal::add(const Decimal& o, RoundingMode mode) const {
  if (nan_ || o.nan_) return notANumber();
  if (o.isZero()) return *this;
  if (isZero()) return o;
  std::string da = A::digits(*this), db = A::digits(o);
  std::int64_t ea = exponent_, eb = o.exponent_;
  bool na = negative_, nb = o.negative_;
  std::int64_t topA = ea + static_cast<std::int64_t>(da.size()) - 1;
  std::int64_t topB = eb + static_cast<std::int64_t>(db.size()) - 1;
  if (topA < topB) {
    std::swap(da, db);
    std::swap(ea, eb);
    std::swap(na, nb);
    std::swap(topA, topB);
  }
  // An operand far below the rounding digit only decides the rounding: a unit
  // well below every kept and guard digit stands in for it.
  if (topA - topB > 2 * kMaxDigits + 4) {
    // Without this, exponents 32767 and -32768 would need some 65,000 zeros of padding; with it
    // the strings stay under 120 digits.
    db = "1";
    eb = topA - (2 * kMaxDigits + 5);
  }
  const std::int64_t e = std::min(ea, eb);
  da.append(static_cast<std::size_t>(ea - e), '0');
  db.append(static_cast<std::size_t>(eb - e), '0');
  if (na == nb) return A::roundSignificant(addDigits(da, db), e, na, false, mode);
  // The swap above looks at leading positions only, so db can still be the larger: 1.2 - 1.5
  // compares 12 with 15, takes 3 and the sign of the second.
  int c = compareDigits(da, db);
  if (c == 0) return Decimal();
  if (c > 0) return A::roundSignificant(subtractDigits(da, db), e, na, false, mode);
  return A::roundSignificant(subtractDigits(db, da), e, nb, false, mode);
}

Decimal Decimal::subtract(const Decimal& o, RoundingMode mode) const {
  if (nan_ || o.nan_) return notANumber();
  Decimal negated = o;
  if (!negated.isZero()) negated.negative_ = !negated.negative_;
  return add(negated, mode);
}

Decimal Decimal::multiply(const Decimal& o, RoundingMode mode) const {
  if (nan_ || o.nan_) return notANumber();
  if (isZero() || o.isZero()) return Decimal();
  return A::roundSignificant(multiplyDigits(A::digits(*this), A::digits(o)),
                             static_cast<std::int64_t>(exponent_) + o.exponent_, negative_ != o.negative_, false, mode);
}

Decimal Decimal::divide(const Decimal& o, RoundingMode mode) const {
  if (nan_ || o.nan_ || o.isZero()) return notANumber();
  if (isZero()) return Decimal();
  std::string da = A::digits(*this), db = A::digits(o);
  // Enough quotient digits for 38 significant ones plus a guard digit.
  std::int64_t k = std::max<std::int64_t>(
      0, kMaxDigits + 3 + static_cast<std::int64_t>(db.size()) - static_cast<std::int64_t>(da.size()));
  // The quotient gets at least 41 digits, and what is left over goes on as sticky. 1 / 3 takes k =
  // 41: 41 threes at 10^-41, of which 38 are kept.
  da.append(static_cast<std::size_t>(k), '0');
  std::string remainder;
  std::string q = divideDigits(da, db, &remainder);
  return A::roundSignificant(std::move(q), static_cast<std::int64_t>(exponent_) - o.exponent_ - k,
                             negative_ != o.negative_, !remainder.empty(), mode);
}

Decimal Decimal::rounded(int scale, RoundingMode mode) const {
  if (nan_) return *this;
  // A scale of 2 cuts at 10^-2 and one of -2 at 10^2; a value with no digits below the cut comes
  // back unchanged.
  return A::roundAt(A::digits(*this), exponent_, negative_, false, -static_cast<std::int64_t>(scale), mode);
}

std::partial_ordering Decimal::compare(const Decimal& o) const {
  // NaN is unordered even against itself, so NaN == NaN is false.
  if (nan_ || o.nan_) return std::partial_ordering::unordered;
  const int sa = isZero() ? 0 : (negative_ ? -1 : 1);
  const int sb = o.isZero() ? 0 : (o.negative_ ? -1 : 1);
  if (sa != sb) return sa < sb ? std::partial_ordering::less : std::partial_ordering::greater;
  if (sa == 0) return std::partial_ordering::equivalent;
  std::string da = A::digits(*this), db = A::digits(o);
  std::int64_t topA = exponent_ + static_cast<std::int64_t>(da.size());
  std::int64_t topB = o.exponent_ + static_cast<std::int64_t>(db.size());
  int magnitude;
  if (topA != topB) {
    magnitude = topA < topB ? -1 : 1;
  } else {
    // Same leading position: compare digit by digit (a missing digit is 0).
    std::size_t len = std::max(da.size(), db.size());
    // 1.2 against 1.25: both have their leading digit at 10^0, so 120 is compared with 125.
    da.resize(len, '0');
    db.resize(len, '0');
    int c = da.compare(db);
    magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (sa < 0) magnitude = -magnitude;
  if (magnitude == 0) return std::partial_ordering::equivalent;
  return magnitude < 0 ? std::partial_ordering::less : std::partial_ordering::greater;
}

}  // namespace ns
