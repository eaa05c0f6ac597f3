#pragma once
// ns::DateFormatter: formats and parses dates with an ICU pattern
// ("yyyy-MM-dd HH:mm:ss.SSS") or with date/time styles, in a locale and a zone.
// Defaults: current locale, default time zone, no pattern and both styles None
// (which formats as ""). Copyable; a copy shares nothing. One thread at a time.

#include <memory>
#include <optional>
#include <string>

#include "ns/Date.h"
#include "ns/Locale.h"
#include "ns/TimeZone.h"

namespace ns {

enum class DateFormatterStyle { None, Short, Medium, Long, Full };

class DateFormatter {
 public:
  DateFormatter();
  DateFormatter(const DateFormatter& other);
  DateFormatter& operator=(const DateFormatter& other);
  DateFormatter(DateFormatter&&) noexcept;
  DateFormatter& operator=(DateFormatter&&) noexcept;
  ~DateFormatter();

  // A pattern wins over the styles until setDateStyle/setTimeStyle is called again.
  void setDateFormat(const std::string& icuPattern);
  std::string dateFormat() const;  // the pattern in use (the styles' pattern when styled)
  void setLocale(const Locale& locale);
  Locale locale() const { return locale_; }
  void setTimeZone(const TimeZone& zone);
  TimeZone timeZone() const { return timeZone_; }
  void setDateStyle(DateFormatterStyle style);
  void setTimeStyle(DateFormatterStyle style);

  std::string stringFromDate(ns::Date date) const;
  // nullopt when the whole text does not match.
  std::optional<ns::Date> dateFromString(const std::string& text) const;

 private:
  struct Impl;
  Impl* impl() const;  // built lazily from the settings below

  std::string pattern_;
  bool usePattern_ = false;
  DateFormatterStyle dateStyle_ = DateFormatterStyle::None;
  DateFormatterStyle timeStyle_ = DateFormatterStyle::None;
  Locale locale_;
  TimeZone timeZone_;
  mutable std::unique_ptr<Impl> impl_;
};

}  // namespace ns
