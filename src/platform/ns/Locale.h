#pragma once
// ns::Locale: a locale identifier ("en_US", "de_DE") and what the system reads of
// it. A plain value; ICU answers the questions inside Locale.cpp.

#include <string>
#include <utility>
#include <vector>

namespace ns {

class Locale {
 public:
  Locale() = default;  // en_US
  // From Environment::current().localeIdentifier.
  static Locale currentLocale();
  static Locale localeWithLocaleIdentifier(const std::string& identifier);
  // The user's languages in order of preference ("en", "de"), from the Environment.
  static std::vector<std::string> preferredLanguages();
  // "en_US_POSIX"-style fixed locale for machine formats is simply en_US here.

  std::string localeIdentifier() const { return identifier_; }
  // The same locale on the Gregorian calendar, whatever calendar it names or its country keeps
  // ("ar_SA@calendar=gregorian"): a month of this system's calendars named in the locale's language.
  Locale gregorian() const;
  // Whether the system has the locale's language, and knows its country when it names one.
  bool isKnown() const;
  std::string languageCode() const;  // "en"
  std::string countryCode() const;   // "US"; "" when the identifier has none
  std::string decimalSeparator() const;
  std::string groupingSeparator() const;
  bool usesMetricSystem() const;  // false for US, Liberia and Myanmar
  // Weekday and month names, Sunday / January first.
  std::vector<std::string> weekdaySymbols() const;
  std::vector<std::string> shortWeekdaySymbols() const;
  std::vector<std::string> monthSymbols() const;
  // Whether the locale's short time format uses a 24-hour clock.
  bool uses24HourTime() const;
  // First day of the week, 1 = Sunday .. 7 = Saturday.
  int firstWeekday() const;
  // The name of a language ("de": "German") or of a locale ("fr_CA": "French (Canada)") in
  // this locale's language; the code itself when the data has no name for it.
  std::string displayNameForLanguageCode(const std::string& code) const;
  std::string displayNameForLocaleIdentifier(const std::string& identifier) const;

  friend bool operator==(const Locale& a, const Locale& b) { return a.identifier_ == b.identifier_; }

 private:
  explicit Locale(std::string identifier) : identifier_(std::move(identifier)) {}
  std::string identifier_ = "en_US";
};

}  // namespace ns
