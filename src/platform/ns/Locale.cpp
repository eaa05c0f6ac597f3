/*
 * Answers questions about a locale by asking ICU, keeping nothing between calls but the identifier
 * string. Most queries build their ICU object afresh from that string, so an answer costs a new
 * lookup. Where ICU reports a failure, the caller gets a plain fallback or an empty list rather
 * than an error. The current locale and the preferred languages come from the Environment instead.
 */
#include "ns/Locale.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/smpdtfmt.h>
#include <unicode/ulocdata.h>

#include <memory>

#include "Environment.h"
#include "ns/IcuSupport.h"

namespace ns {

using icu_support::toIcuLocale;
using icu_support::toUTF8;

Locale Locale::currentLocale() { return Locale(platform::Environment::current().localeIdentifier); }

Locale Locale::localeWithLocaleIdentifier(const std::string& identifier) { return Locale(identifier); }

std::vector<std::string> Locale::preferredLanguages() { return platform::Environment::current().preferredLanguages; }

Locale Locale::gregorian() const {
  icu::Locale locale = toIcuLocale(identifier_);
  UErrorCode status = U_ZERO_ERROR;
  locale.setKeywordValue("calendar", "gregorian", status);
  if (U_FAILURE(status) || locale.isBogus()) return *this;
  // getName() carries the keywords, so "en_US" comes back as "en_US@calendar=gregorian". Equality
  // compares identifiers, so that result is not equal to plain "en_US".
  return Locale(locale.getName());
}

// ICU builds a Locale even for codes it has no data for, so language and country are each looked
// up in ICU's lists. "xx_US" fails on the language, "de_ZZ" on the country, and "de" alone passes.
// The pair itself is not checked: "de_JP" counts as known.
bool Locale::isKnown() const {
  const icu::Locale locale = toIcuLocale(identifier_);
  const std::string language = locale.getLanguage(), country = locale.getCountry();
  if (locale.isBogus() || language.empty()) return false;
  bool languageKnown = false;
  std::int32_t count = 0;
  const icu::Locale* available = icu::Locale::getAvailableLocales(count);
  for (std::int32_t i = 0; i < count && !languageKnown; ++i) languageKnown = language == available[i].getLanguage();
  if (!languageKnown) return false;
  if (country.empty()) return true;
  // The country list has no count; a null pointer ends it.
  for (const char* const* code = icu::Locale::getISOCountries(); *code; ++code)
    if (country == *code) return true;
  return false;
}

std::string Locale::languageCode() const { return toIcuLocale(identifier_).getLanguage(); }

std::string Locale::countryCode() const { return toIcuLocale(identifier_).getCountry(); }

std::string Locale::displayNameForLanguageCode(const std::string& code) const {
  icu::UnicodeString name;
  icu::Locale(code.c_str()).getDisplayLanguage(toIcuLocale(identifier_), name);
  return name.isEmpty() ? code : toUTF8(name);
}

std::string Locale::displayNameForLocaleIdentifier(const std::string& identifier) const {
  icu::UnicodeString name;
  toIcuLocale(identifier).getDisplayName(toIcuLocale(identifier_), name);
  return name.isEmpty() ? identifier : toUTF8(name);
}

std::string Locale::decimalSeparator() const {
  UErrorCode status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols symbols(toIcuLocale(identifier_), status);
  if (U_FAILURE(status)) return ".";
  return toUTF8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
}

std::string Locale::groupingSeparator() const {
  UErrorCode status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols symbols(toIcuLocale(identifier_), status);
  if (U_FAILURE(status)) return ",";
  return toUTF8(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
}

bool Locale::usesMetricSystem() const {
  UErrorCode status = U_ZERO_ERROR;
  UMeasurementSystem system = ulocdata_getMeasurementSystem(identifier_.c_str(), &status);
  if (U_FAILURE(status)) return true;
  // ICU has a separate value for the British mix of units, so "en_GB" counts as metric here.
  return system != UMS_US;
}

namespace {
// An empty list means ICU could not load the symbols, so callers must check the size before
// indexing.
std::vector<std::string> symbolList(const std::string& identifier, bool weekdays, bool abbreviated) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(toIcuLocale(identifier), status);
  std::vector<std::string> out;
  if (U_FAILURE(status)) return out;
  int32_t count = 0;
  // Points into arrays owned by `symbols`, so the names are copied out before it goes out of
  // scope.
  const icu::UnicodeString* list = nullptr;
  if (weekdays) {
    list = abbreviated ? symbols.getShortWeekdays(count) : symbols.getWeekdays(count);
    // ICU's weekday lists start at index 1 (Sunday).
    for (int32_t i = 1; i < count; ++i) out.push_back(toUTF8(list[i]));
  } else {
    list = abbreviated ? symbols.getShortMonths(count) : symbols.getMonths(count);
    // Stops at twelve even if ICU's list is longer, so a caller gets no thirteenth month.
    for (int32_t i = 0; i < count && i < 12; ++i) out.push_back(toUTF8(list[i]));
  }
  return out;
}
}  // namespace

std::vector<std::string> Locale::weekdaySymbols() const { return symbolList(identifier_, true, false); }
std::vector<std::string> Locale::shortWeekdaySymbols() const { return symbolList(identifier_, true, true); }
std::vector<std::string> Locale::monthSymbols() const { return symbolList(identifier_, false, false); }

// Decided from the short time pattern: "h:mm a" holds the AM/PM letter and gives false, "HH:mm"
// does not and gives true.
bool Locale::uses24HourTime() const {
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, toIcuLocale(identifier_)));
  // A null format also casts to null, so one test covers both a failed creation and a format with
  // no pattern to read.
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
  if (!simple) return false;
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  return pattern.indexOf(u'a') < 0;
}

int Locale::firstWeekday() const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(toIcuLocale(identifier_), status));
  if (U_FAILURE(status) || !calendar) return 1;
  // ICU numbers the days from Sunday = 1 as well, so the value needs no shift: "de_DE" gives 2,
  // Monday.
  return static_cast<int>(calendar->getFirstDayOfWeek(status));
}

}  // namespace ns
