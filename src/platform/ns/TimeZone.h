#pragma once
// ns::TimeZone: a named time zone ("Europe/Berlin", "UTC", "GMT+0100"). A plain
// value holding the zone's name; the rules come from ICU's data inside TimeZone.cpp.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ns/Date.h"

namespace ns {

class TimeZone {
 public:
  TimeZone() = default;  // UTC
  // An unknown name gives an invalid zone (isValid() false) that behaves as UTC, and logs.
  static TimeZone timeZoneWithName(const std::string& name);
  // nullopt for an unknown name (the platform's nil).
  static std::optional<TimeZone> knownTimeZoneWithName(const std::string& name);
  // "UTC" and "GMT", and a few common abbreviations by their usual zone; nullopt otherwise.
  static std::optional<TimeZone> timeZoneWithAbbreviation(const std::string& abbreviation);
  static TimeZone timeZoneForSecondsFromGMT(std::int32_t seconds);
  static TimeZone UTC();
  // The process default: systemTimeZone() unless setDefaultTimeZone was called.
  static TimeZone defaultTimeZone();
  static void setDefaultTimeZone(const TimeZone& zone);
  static void resetDefaultTimeZone();
  // Environment::current().timeZoneName.
  static TimeZone systemTimeZone();
  static std::vector<std::string> knownTimeZoneNames();

  std::string name() const { return name_; }
  bool isValid() const { return valid_; }
  std::int32_t secondsFromGMT() const;  // now, from ns::Clock
  std::int32_t secondsFromGMTForDate(ns::Date date) const;
  // "CEST", "PDT", "GMT+2" as the en_US locale writes the short zone name for that date.
  std::string abbreviationForDate(ns::Date date) const;
  std::string abbreviation() const;
  bool isDaylightSavingTimeForDate(ns::Date date) const;

  friend bool operator==(const TimeZone& a, const TimeZone& b) { return a.name_ == b.name_; }

 private:
  TimeZone(std::string name, bool valid) : name_(std::move(name)), valid_(valid) {}
  std::string name_ = "UTC";
  bool valid_ = true;
};

}  // namespace ns
