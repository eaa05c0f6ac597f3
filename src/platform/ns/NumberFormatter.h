#pragma once
// ns::NumberFormatter: decimal numbers as text with an ICU pattern ("0.00") or
// fraction-digit limits, in a locale, rounding half-even like the platform's
// formatter by default. Copyable; one thread at a time.

#include <memory>
#include <optional>
#include <string>

#include "ns/Locale.h"

namespace ns {

enum class NumberFormatterRoundingMode { Ceiling, Floor, Down, Up, HalfEven, HalfDown, HalfUp };

class NumberFormatter {
 public:
  NumberFormatter();
  NumberFormatter(const NumberFormatter& other);
  NumberFormatter& operator=(const NumberFormatter& other);
  NumberFormatter(NumberFormatter&&) noexcept;
  NumberFormatter& operator=(NumberFormatter&&) noexcept;
  ~NumberFormatter();

  // Only the positive format is set, so negative numbers show a leading minus.
  void setPositiveFormat(const std::string& pattern);
  void setLocale(const Locale& locale);
  Locale locale() const { return locale_; }
  void setMinimumFractionDigits(int digits);
  void setMaximumFractionDigits(int digits);
  void setUsesGroupingSeparator(bool uses);
  void setRoundingMode(NumberFormatterRoundingMode mode);
  std::string decimalSeparator() const;  // of the locale

  std::string stringFromNumber(double value) const;
  // nullopt when the text is not a number in this format.
  std::optional<double> numberFromString(const std::string& text) const;

 private:
  struct Impl;
  Impl* impl() const;

  std::string pattern_ = "0";  // like the platform formatter with no style: whole numbers
  Locale locale_;
  int minFraction_ = -1;
  int maxFraction_ = -1;
  bool grouping_ = false;
  bool groupingSet_ = false;
  NumberFormatterRoundingMode rounding_ = NumberFormatterRoundingMode::HalfEven;
  mutable std::unique_ptr<Impl> impl_;
};

}  // namespace ns
