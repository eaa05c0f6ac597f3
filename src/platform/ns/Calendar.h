#pragma once
// ns::Calendar: the Gregorian calendar in a time zone (date components, adding
// days and months, week arithmetic). A plain value; ICU's GregorianCalendar works
// inside Calendar.cpp.

#include <cstdint>
#include <optional>

#include "ns/Date.h"
#include "ns/Locale.h"
#include "ns/TimeZone.h"

namespace ns {

inline constexpr std::int32_t kUndefinedDateComponent = 0x7fffffff;

// Unit flags for components_fromDate and ranges.
enum CalendarUnit : unsigned {
  kCalendarUnitEra = 1u << 1,
  kCalendarUnitYear = 1u << 2,
  kCalendarUnitMonth = 1u << 3,
  kCalendarUnitDay = 1u << 4,
  kCalendarUnitHour = 1u << 5,
  kCalendarUnitMinute = 1u << 6,
  kCalendarUnitSecond = 1u << 7,
  kCalendarUnitWeek = 1u << 8,
  kCalendarUnitWeekday = 1u << 9,
  kCalendarUnitWeekdayOrdinal = 1u << 10,
  kCalendarUnitAll = 0x7fe,
};

// Fields not asked for (or not set) hold kUndefinedDateComponent.
struct DateComponents {
  std::int32_t era = kUndefinedDateComponent;
  std::int32_t year = kUndefinedDateComponent;
  std::int32_t month = kUndefinedDateComponent;  // 1..12
  std::int32_t day = kUndefinedDateComponent;    // 1..31
  std::int32_t hour = kUndefinedDateComponent;
  std::int32_t minute = kUndefinedDateComponent;
  std::int32_t second = kUndefinedDateComponent;
  std::int32_t week = kUndefinedDateComponent;            // week of the year
  std::int32_t weekday = kUndefinedDateComponent;         // 1 = Sunday .. 7 = Saturday
  std::int32_t weekdayOrdinal = kUndefinedDateComponent;  // nth such weekday in the month
};

class Calendar {
 public:
  Calendar() = default;  // Gregorian, UTC, Sunday first
  // Gregorian in the default time zone with the current locale's first weekday.
  static Calendar currentCalendar();
  static Calendar gregorian();  // in UTC, Sunday first

  void setTimeZone(const TimeZone& zone) { timeZone_ = zone; }
  TimeZone timeZone() const { return timeZone_; }
  void setFirstWeekday(int weekday) { firstWeekday_ = weekday; }  // 1 = Sunday
  int firstWeekday() const { return firstWeekday_; }
  void setMinimumDaysInFirstWeek(int days) { minimumDaysInFirstWeek_ = days; }
  int minimumDaysInFirstWeek() const { return minimumDaysInFirstWeek_; }

  DateComponents components_fromDate(unsigned units, ns::Date date) const;
  DateComponents components(ns::Date date) const { return components_fromDate(kCalendarUnitAll, date); }
  // Undefined fields take their smallest value (year 1, month 1, day 1, 00:00:00);
  // weekday with week (year and week) is honoured when day is undefined.
  std::optional<ns::Date> dateFromComponents(const DateComponents& components) const;
  // Adds every defined field (undefined ones count as 0), larger units first.
  ns::Date dateByAddingComponents_toDate(const DateComponents& components, ns::Date date) const;
  ns::Date dateByAddingDays(ns::Date date, int days) const;
  ns::Date dateByAddingMonths(ns::Date date, int months) const;
  // Midnight of the date's local day.
  ns::Date startOfDay(ns::Date date) const;
  // Day number 1..7 of the date within its week, counted from firstWeekday.
  int ordinalityOfWeekdayInWeek(ns::Date date) const;
  int numberOfDaysInMonth(ns::Date date) const;
  // Rows a month needs when weeks start on firstWeekday (4..6).
  int numberOfWeeksInMonth(ns::Date date) const;
  // Whole local days from a to b (calendar days, not 24-hour periods).
  int daysBetween(ns::Date a, ns::Date b) const;

 private:
  TimeZone timeZone_;
  int firstWeekday_ = 1;
  int minimumDaysInFirstWeek_ = 1;
};

}  // namespace ns
