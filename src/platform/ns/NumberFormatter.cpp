#include "ns/NumberFormatter.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>

#include <charconv>
#include <cmath>
#include <cstdint>

#include "ns/IcuSupport.h"
#include "ns/Log.h"

namespace ns {

using icu_support::toIcuLocale;
using icu_support::toUnicode;
using icu_support::toUTF8;

struct NumberFormatter::Impl {
  std::unique_ptr<icu::DecimalFormat> format;
  // Plain fixed patterns ("0", "0.0", "0.00") in a locale with ASCII digits are
  // written here without ICU: the run screen formats a dozen numbers a second.
  int fixedFractionDigits = -1;  // -1: always through ICU
  std::string decimalSeparator;
  std::string minusSign;
};

namespace {

// The fraction digits of a pattern "0" or "0.0…0"; -1 for anything else.
int plainFixedFractionDigits(const std::string& pattern) {
  if (pattern.empty() || pattern[0] != '0') return -1;
  if (pattern.size() == 1) return 0;
  if (pattern[1] != '.' || pattern.size() == 2) return -1;
  for (std::size_t i = 2; i < pattern.size(); ++i)
    if (pattern[i] != '0') return -1;
  return static_cast<int>(pattern.size() - 2);
}

// ICU rounds the shortest decimal that reads back as the double (so 0.35 is
// 0.35, not 0.34999…), half to even; this does the same on that decimal's digits.
// False when the value is not one this path writes.
bool writeFixed(double value, int fractionDigits, const std::string& decimalSeparator, const std::string& minusSign,
                std::string& out) {
  if (!std::isfinite(value) || std::fabs(value) >= 1e15) return false;
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  if (ec != std::errc()) return false;
  // buf holds "d[.ddd]e±XX".
  char digits[24];
  int count = 0;
  const char* p = buf;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits[count++] = *p;
  if (p == end) return false;
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
  // value = 0.digits × 10^point: the digit at index i has the place point - 1 - i.
  const int point = exponent + 1;
  // Digits of the result, from the highest place down to 10^-fractionDigits.
  const int intDigits = point > 0 ? point : 0;
  const int total = intDigits + fractionDigits;
  char result[48];
  if (total > static_cast<int>(sizeof result) - 1) return false;
  auto digitAtPlace = [&](int place) -> char {  // place 0 is the units
    const int i = point - 1 - place;
    return i >= 0 && i < count ? digits[i] : '0';
  };
  for (int k = 0; k < total; ++k) result[k] = digitAtPlace(intDigits - 1 - k);
  // The first dropped digit and whether anything non-zero follows it.
  const int firstDropped = point + fractionDigits;  // index into digits
  bool up = false;
  if (firstDropped < count) {
    const char first = firstDropped >= 0 ? digits[firstDropped] : '0';
    bool rest = false;
    for (int i = firstDropped < 0 ? 0 : firstDropped + 1; i < count; ++i) rest = rest || digits[i] != '0';
    if (firstDropped < 0) {
      // Every digit lies below the first dropped place: the value is under half a unit.
      up = false;
    } else {
      const int last = total > 0 ? result[total - 1] - '0' : 0;
      up = first > '5' || (first == '5' && (rest || (last & 1)));
    }
  }
  int start = 0;
  char carryDigit = 0;
  if (up) {
    int k = total - 1;
    while (k >= 0 && result[k] == '9') result[k--] = '0';
    if (k >= 0)
      ++result[k];
    else
      carryDigit = '1';
  }
  if (std::signbit(value)) out += minusSign;
  if (carryDigit) out += carryDigit;
  if (intDigits == 0) {
    if (!carryDigit) out += '0';
  } else {
    // No leading zeros but the units digit.
    while (start < intDigits - 1 && result[start] == '0' && !carryDigit) ++start;
    out.append(result + start, static_cast<std::size_t>(intDigits - start));
  }
  if (fractionDigits > 0) {
    out += decimalSeparator;
    out.append(result + intDigits, static_cast<std::size_t>(fractionDigits));
  }
  return true;
}

// Most values the screens format were already rounded to the places shown:
// scaled by 10^places they lie next to a whole number, which is the answer
// unless the scaled value lies near a half (there the decimal digits decide,
// in writeFixed). Below 10^12 the scaled double is within 0.001 of the
// shortest decimal scaled, so a fraction under 0.4 or over 0.6 rounds the
// same for both. False when the value is not one this path writes.
bool writeFixedNearWhole(double value, int fractionDigits, const std::string& decimalSeparator,
                         const std::string& minusSign, std::string& out) {
  static constexpr double kScales[] = {1, 10, 100, 1000, 10000};
  static constexpr std::uint64_t kUnits[] = {1, 10, 100, 1000, 10000};
  if (fractionDigits > 4) return false;
  const double scaled = std::fabs(value) * kScales[fractionDigits];
  if (!(scaled < 1e12)) return false;  // NaN too
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  std::uint64_t n = static_cast<std::uint64_t>(whole);
  if (fraction > 0.6)
    ++n;
  else if (fraction >= 0.4)
    return false;
  char buf[32];
  char* end = buf + sizeof buf;
  char* p = end;
  const std::uint64_t unit = kUnits[fractionDigits];
  std::uint64_t fractionPart = n % unit, intPart = n / unit;
  for (int k = 0; k < fractionDigits; ++k) {
    *--p = static_cast<char>('0' + fractionPart % 10);
    fractionPart /= 10;
  }
  const char* fractionStart = p;
  do {
    *--p = static_cast<char>('0' + intPart % 10);
    intPart /= 10;
  } while (intPart > 0);
  if (std::signbit(value)) out += minusSign;
  out.append(p, static_cast<std::size_t>(fractionStart - p));
  if (fractionDigits > 0) {
    out += decimalSeparator;
    out.append(fractionStart, static_cast<std::size_t>(end - fractionStart));
  }
  return true;
}

}  // namespace

NumberFormatter::NumberFormatter() : locale_(Locale::currentLocale()) {}

NumberFormatter::NumberFormatter(const NumberFormatter& o)
    : pattern_(o.pattern_),
      locale_(o.locale_),
      minFraction_(o.minFraction_),
      maxFraction_(o.maxFraction_),
      grouping_(o.grouping_),
      groupingSet_(o.groupingSet_),
      rounding_(o.rounding_) {}

NumberFormatter& NumberFormatter::operator=(const NumberFormatter& o) {
  if (this != &o) {
    pattern_ = o.pattern_;
    locale_ = o.locale_;
    minFraction_ = o.minFraction_;
    maxFraction_ = o.maxFraction_;
    grouping_ = o.grouping_;
    groupingSet_ = o.groupingSet_;
    rounding_ = o.rounding_;
    impl_.reset();
  }
  return *this;
}

NumberFormatter::NumberFormatter(NumberFormatter&&) noexcept = default;
NumberFormatter& NumberFormatter::operator=(NumberFormatter&&) noexcept = default;
NumberFormatter::~NumberFormatter() = default;

void NumberFormatter::setPositiveFormat(const std::string& pattern) {
  // The pattern decides the digits from now on, as on the platform.
  pattern_ = pattern;
  minFraction_ = maxFraction_ = -1;
  groupingSet_ = false;
  impl_.reset();
}

void NumberFormatter::setLocale(const Locale& locale) {
  locale_ = locale;
  impl_.reset();
}

void NumberFormatter::setMinimumFractionDigits(int digits) {
  minFraction_ = digits < 0 ? 0 : digits;
  if (maxFraction_ >= 0 && maxFraction_ < minFraction_) maxFraction_ = minFraction_;
  impl_.reset();
}

void NumberFormatter::setMaximumFractionDigits(int digits) {
  maxFraction_ = digits < 0 ? 0 : digits;
  if (minFraction_ > maxFraction_) minFraction_ = maxFraction_;
  impl_.reset();
}

void NumberFormatter::setUsesGroupingSeparator(bool uses) {
  grouping_ = uses;
  groupingSet_ = true;
  impl_.reset();
}

void NumberFormatter::setRoundingMode(NumberFormatterRoundingMode mode) {
  rounding_ = mode;
  impl_.reset();
}

std::string NumberFormatter::decimalSeparator() const { return locale_.decimalSeparator(); }

NumberFormatter::Impl* NumberFormatter::impl() const {
  if (impl_) return impl_.get();
  impl_ = std::make_unique<Impl>();
  UErrorCode status = U_ZERO_ERROR;
  auto* symbols = new icu::DecimalFormatSymbols(toIcuLocale(locale_.localeIdentifier()), status);
  if (U_FAILURE(status)) {
    delete symbols;
    Log("NumberFormatter: no number symbols for %@", locale_.localeIdentifier());
    return impl_.get();
  }
  auto format = std::make_unique<icu::DecimalFormat>(toUnicode(pattern_), symbols, status);  // adopts symbols
  if (U_FAILURE(status)) {
    Log("NumberFormatter: bad number format \"%@\" (%s)", pattern_, u_errorName(status));
    return impl_.get();
  }
  if (minFraction_ >= 0) format->setMinimumFractionDigits(minFraction_);
  if (maxFraction_ >= 0) format->setMaximumFractionDigits(maxFraction_);
  if (groupingSet_) format->setGroupingUsed(grouping_);
  static constexpr icu::DecimalFormat::ERoundingMode kModes[] = {
      icu::DecimalFormat::kRoundCeiling, icu::DecimalFormat::kRoundFloor,    icu::DecimalFormat::kRoundDown,
      icu::DecimalFormat::kRoundUp,      icu::DecimalFormat::kRoundHalfEven, icu::DecimalFormat::kRoundHalfDown,
      icu::DecimalFormat::kRoundHalfUp};
  format->setRoundingMode(kModes[static_cast<int>(rounding_)]);
  const int fixed = plainFixedFractionDigits(pattern_);
  const auto* kept = format->getDecimalFormatSymbols();
  bool asciiDigits = kept != nullptr;
  for (int d = 0; asciiDigits && d <= 9; ++d) {
    const auto symbol = d == 0 ? icu::DecimalFormatSymbols::kZeroDigitSymbol
                               : static_cast<icu::DecimalFormatSymbols::ENumberFormatSymbol>(
                                     icu::DecimalFormatSymbols::kOneDigitSymbol + d - 1);
    const icu::UnicodeString& text = kept->getConstSymbol(symbol);
    asciiDigits = text.length() == 1 && text.charAt(0) == static_cast<char16_t>(u'0' + d);
  }
  if (fixed >= 0 && asciiDigits && minFraction_ < 0 && maxFraction_ < 0 && !(groupingSet_ && grouping_) &&
      rounding_ == NumberFormatterRoundingMode::HalfEven) {
    impl_->fixedFractionDigits = fixed;
    impl_->decimalSeparator = toUTF8(kept->getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    impl_->minusSign = toUTF8(kept->getConstSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol));
  }
  impl_->format = std::move(format);
  return impl_.get();
}

std::string NumberFormatter::stringFromNumber(double value) const {
  Impl* impl = this->impl();
  if (impl->fixedFractionDigits >= 0) {
    std::string out;
    if (writeFixedNearWhole(value, impl->fixedFractionDigits, impl->decimalSeparator, impl->minusSign, out)) return out;
    if (writeFixed(value, impl->fixedFractionDigits, impl->decimalSeparator, impl->minusSign, out)) return out;
  }
  auto* format = impl->format.get();
  if (!format) return "";
  icu::UnicodeString text;
  format->format(value, text);
  return toUTF8(text);
}

std::optional<double> NumberFormatter::numberFromString(const std::string& text) const {
  auto* format = impl()->format.get();
  if (!format) return std::nullopt;
  icu::UnicodeString u = toUnicode(text);
  icu::Formattable result;
  icu::ParsePosition position(0);
  format->parse(u, result, position);
  if (position.getErrorIndex() >= 0 || position.getIndex() != u.length() || u.isEmpty()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  double value = result.getDouble(status);
  if (U_FAILURE(status)) return std::nullopt;
  return value;
}

}  // namespace ns
