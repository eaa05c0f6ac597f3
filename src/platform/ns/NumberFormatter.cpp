#include "ns/NumberFormatter.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>

#include "ns/IcuSupport.h"
#include "ns/Log.h"

namespace ns {

using icu_support::toIcuLocale;
using icu_support::toUnicode;
using icu_support::toUTF8;

struct NumberFormatter::Impl {
  std::unique_ptr<icu::DecimalFormat> format;
};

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
  impl_->format = std::move(format);
  return impl_.get();
}

std::string NumberFormatter::stringFromNumber(double value) const {
  auto* format = impl()->format.get();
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
