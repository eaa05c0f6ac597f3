#pragma once
// The calendar's two date types: KLDate, a day without a time of day, and
// THCalendarInfo, a cursor over the user's current calendar that steps by days,
// months and years. Both read the device's zone and the locale's first weekday.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ns/Calendar.h"
#include "ns/Date.h"
#include "ns/TimeZone.h"

namespace kelvo {

class KLDate {
 public:
  // Raises an internal-consistency failure for a month outside 1..12 or a day
  // outside 1..31 (31 February is accepted).
  static std::shared_ptr<KLDate> initWithYear_month_day(std::int32_t year, std::int32_t month, std::int32_t day);
  KLDate(std::int32_t year, std::int32_t month, std::int32_t day);

  std::int32_t yearOfCommonEra() const { return year_; }
  std::int32_t monthOfYear() const { return month_; }
  std::int32_t dayOfMonth() const { return day_; }

  // -1, 0 or 1 on the key year * 10000 + month * 100 + day.
  int compare(const KLDate& other) const;
  int compareToNSDateComponents(const ns::DateComponents& components) const;
  bool isEarlierThan(const KLDate& other) const { return compare(other) == -1; }
  bool isLaterThan(const KLDate& other) const { return compare(other) == 1; }
  bool isEqual(const KLDate& other) const { return compare(other) == 0; }
  std::uint32_t hash() const { return static_cast<std::uint32_t>(month_); }
  bool isToday() const;
  bool isTheFirstDayOfTheYear() const { return month_ == 1 && day_ == 1; }
  bool isTheLastDayOfTheYear() const { return month_ == 12 && day_ == 31; }
  bool isTheDayBefore(const KLDate& other) const;

  ns::DateComponents dateComponentsFromKLDate() const;
  std::string description() const;  // month/day/year
  std::shared_ptr<KLDate> copy() const { return std::make_shared<KLDate>(year_, month_, day_); }
  // The archive: year, month and day as three 32-bit integers.
  std::array<std::int32_t, 3> encode() const { return {year_, month_, day_}; }
  static std::shared_ptr<KLDate> initWithCoder(const std::array<std::int32_t, 3>& coded);

  // One shared value, remade when the day of the month has changed.
  static std::shared_ptr<KLDate> today();

 private:
  std::int32_t year_;
  std::int32_t month_;
  std::int32_t day_;
};

class THCalendarInfo {
 public:
  THCalendarInfo();  // the cursor at now

  static std::shared_ptr<THCalendarInfo> calendarInfo() { return std::make_shared<THCalendarInfo>(); }

  void setDate(const std::optional<ns::Date>& date);
  ns::Date date() const { return ns::Date(absoluteTime_); }
  double absoluteTime() const { return absoluteTime_; }
  void setAbsoluteTime(double t) { absoluteTime_ = t; }
  const ns::Calendar& calendar() const { return calendar_; }
  void setCalendar(const ns::Calendar& calendar) { calendar_ = calendar; }
  const ns::TimeZone& timeZone() const { return timeZone_; }
  void setTimeZone(const ns::TimeZone& zone) { timeZone_ = zone; }

  std::int32_t year() const;
  std::int32_t month() const;
  std::int32_t dayOfMonth() const;
  std::int32_t dayOfWeek() const;  // 1..7 from the calendar's first weekday
  std::int32_t weekOfMonth() const;
  std::int32_t daysInMonth() const;
  std::int32_t weeksInMonth();
  std::string monthName() const;
  std::string dayName() const;
  std::int32_t hour() const;
  std::int32_t hourIn24HourFormat() const { return hour(); }
  std::int32_t hourIn12HourFormat() const;
  std::int32_t minute() const;
  std::int32_t second() const;

  void moveToNextMonth() { adjustMonths(1); }
  void moveToPreviousMonth() { adjustMonths(-1); }
  void adjustMonths(std::int32_t n);
  void moveToNextDay() { adjustDays(1); }
  void moveToPreviousDay() { adjustDays(-1); }
  void adjustDays(std::int32_t n);
  void moveToNextYear() { adjustYears(1); }
  void moveToPreviousYear() { adjustYears(-1); }
  void adjustYears(std::int32_t n);
  void moveToFirstDayOfMonth();
  void moveToBeginningOfDay();
  void resetDateAndTimeToCurrent();

  static ns::Date currentDate();
  static double currentAbsoluteTime();
  static std::int32_t currentYear();
  static std::int32_t currentMonth();
  static std::int32_t currentDayOfMonth();
  static std::int32_t currentDayOfWeek();
  static std::int32_t currentHour();
  static std::int32_t currentHourIn24HourFormat() { return currentHour(); }
  static std::int32_t currentHourIn12HourFormat();
  static std::int32_t currentMinute();
  static std::int32_t currentSecond();
  static std::int32_t daysInCurrentMonth();
  static std::string currentDayName() { return "Undefined"; }
  static std::string currentMonthName() { return "Undefined"; }
  static std::int32_t defaultRoundingRule();
  static void setDefaultRoundingRule(std::int32_t rule);
  static std::int32_t defaultHourFormat();
  static void setDefaultHourFormat(std::int32_t format);

 private:
  ns::DateComponents fields() const;

  double absoluteTime_;
  ns::Calendar calendar_;
  ns::TimeZone timeZone_;
  std::vector<std::string> dayNames_;
  std::vector<std::string> monthNames_;
};

// Weekday names of year 2000, week 2 (Sunday first) in the device's locale,
// formatted with the pattern ("EEEE" full, "E" abbreviated).
std::vector<std::string> CalendarWeekdayNames(const std::string& pattern);

}  // namespace kelvo
