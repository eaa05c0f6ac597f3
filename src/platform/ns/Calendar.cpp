/*
 * Turns moments into calendar fields and back, and does day, month and week arithmetic, with ICU's
 * GregorianCalendar doing the field work. The methods that need ICU take their own calendar from
 * makeCalendar, set up with this object's zone and week settings, so a Calendar itself holds no
 * ICU state. The remaining date methods combine those, as startOfDay does by splitting a date and
 * rebuilding it. ICU failures don't throw: they come back as undefined fields, nullopt, the
 * unchanged date or a fixed number.
 */
#include "ns/Calendar.h"

#include <unicode/gregocal.h>

#include <memory>
#include <string>
#include <vector>

#include "ns/IcuSupport.h"
#include "ns/Log.h"

namespace ns {

using icu_support::fromUDate;
using icu_support::makeIcuZone;
using icu_support::toUDate;

namespace {

// Null when ICU cannot build the calendar. A firstWeekday or minDays outside 1..7 is skipped,
// which leaves the en_US week data in force for it. The ICU constructor adopts the zone, hence the
// release().
std::unique_ptr<icu::GregorianCalendar> buildCalendar(const TimeZone& zone, int firstWeekday, int minDays) {
  UErrorCode status = U_ZERO_ERROR;
  auto calendar =
      std::make_unique<icu::GregorianCalendar>(makeIcuZone(zone.name()).release(), icu::Locale("en_US"), status);
  if (U_FAILURE(status)) return nullptr;
  if (firstWeekday >= 1 && firstWeekday <= 7)
    calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(firstWeekday));
  if (minDays >= 1 && minDays <= 7) calendar->setMinimalDaysInFirstWeek(static_cast<uint8_t>(minDays));
  // Lenient, so out-of-range fields roll over instead of failing: month 13 becomes January of the
  // next year, and 32 January becomes 1 February.
  calendar->setLenient(true);
  return calendar;
}

// A calendar is built from the zone's rules and the week data of its locale (some 40 K
// instructions, and the launch builds sixty); a copy of one built before costs a few hundred.
// Every caller sets the copy's time or clears it first, so the moment it was built is never read.
std::unique_ptr<icu::GregorianCalendar> makeCalendar(const TimeZone& zone, int firstWeekday, int minDays) {
  struct Built {
    std::string zone;
    int firstWeekday, minDays;
    std::unique_ptr<icu::GregorianCalendar> calendar;
  };
  constexpr std::size_t kKept = 8;
  // One cache per thread: an ICU calendar changes its own state even while being read, so sharing
  // one would need a lock.
  thread_local std::vector<Built> built;
  thread_local std::size_t nextSlot = 0;
  for (const auto& b : built) {
    if (b.firstWeekday == firstWeekday && b.minDays == minDays && b.zone == zone.name())
      return std::unique_ptr<icu::GregorianCalendar>(b.calendar->clone());
  }
  auto calendar = buildCalendar(zone, firstWeekday, minDays);
  if (!calendar) return nullptr;
  // The cache keeps a clone and the caller gets the original, so nothing the caller sets reaches
  // the cached calendar.
  Built entry{zone.name(), firstWeekday, minDays, std::unique_ptr<icu::GregorianCalendar>(calendar->clone())};
  if (built.size() < kKept) {
    built.push_back(std::move(entry));
  } else {
    // With eight entries held, the slots are overwritten in turn: the ninth distinct setting
    // replaces slot 0, the tenth slot 1.
    built[nextSlot] = std::move(entry);
    nextSlot = (nextSlot + 1) % kKept;
  }
  return calendar;
}

bool defined(std::int32_t v) { return v != kUndefinedDateComponent; }

}  // namespace

// Takes the zone and first weekday as they are at this call; a later change of either does not
// reach the returned value.
Calendar Calendar::currentCalendar() {
  Calendar c;
  c.setTimeZone(TimeZone::defaultTimeZone());
  c.setFirstWeekday(Locale::currentLocale().firstWeekday());
  return c;
}

Calendar Calendar::gregorian() { return Calendar(); }

// Fields not asked for stay undefined, and so does every field when the calendar can't be built or
// set. The year is the year within its era, so a caller that means to rebuild the date needs the
// era too.
DateComponents Calendar::components_fromDate(unsigned units, ns::Date date) const {
  DateComponents out;
  auto cal = makeCalendar(timeZone_, firstWeekday_, minimumDaysInFirstWeek_);
  if (!cal) return out;
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(toUDate(date), status);
  if (U_FAILURE(status)) return out;
  auto get = [&](UCalendarDateFields field) {
    UErrorCode s = U_ZERO_ERROR;
    std::int32_t v = cal->get(field, s);
    return U_SUCCESS(s) ? v : kUndefinedDateComponent;
  };
  if (units & kCalendarUnitEra) out.era = get(UCAL_ERA);
  if (units & kCalendarUnitYear) out.year = get(UCAL_YEAR);
  if (units & kCalendarUnitMonth) {
    out.month = get(UCAL_MONTH);
    // ICU counts months from 0. The test keeps an undefined month as it is; adding 1 to 0x7fffffff
    // would overflow.
    if (defined(out.month)) out.month += 1;
  }
  if (units & kCalendarUnitDay) out.day = get(UCAL_DATE);
  if (units & kCalendarUnitHour) out.hour = get(UCAL_HOUR_OF_DAY);
  if (units & kCalendarUnitMinute) out.minute = get(UCAL_MINUTE);
  if (units & kCalendarUnitSecond) out.second = get(UCAL_SECOND);
  if (units & kCalendarUnitWeek) out.week = get(UCAL_WEEK_OF_YEAR);
  if (units & kCalendarUnitWeekday) out.weekday = get(UCAL_DAY_OF_WEEK);
  if (units & kCalendarUnitWeekdayOrdinal) out.weekdayOrdinal = get(UCAL_DAY_OF_WEEK_IN_MONTH);
  return out;
}

std::optional<ns::Date> Calendar::dateFromComponents(const DateComponents& c) const {
  auto cal = makeCalendar(timeZone_, firstWeekday_, minimumDaysInFirstWeek_);
  if (!cal) return std::nullopt;
  // Drops every field of the copied calendar, milliseconds included, so the result depends only on
  // what is set below and falls on a whole second.
  cal->clear();
  // Fields are set in ICU's resolution order: the last set combination wins.
  if (defined(c.era)) cal->set(UCAL_ERA, c.era);
  cal->set(UCAL_YEAR, defined(c.year) ? c.year : 1);
  // A defined day wins over any weekday. Without a day, weekday plus week picks a day of that week
  // of the year and ignores the month; weekday alone picks the nth such weekday of the month.
  // Month 5, weekday 1, ordinal 2 gives the second Sunday of May.
  if (defined(c.day) || !defined(c.weekday)) {
    cal->set(UCAL_MONTH, defined(c.month) ? c.month - 1 : 0);
    cal->set(UCAL_DATE, defined(c.day) ? c.day : 1);
  } else if (defined(c.week)) {
    cal->set(UCAL_WEEK_OF_YEAR, c.week);
    cal->set(UCAL_DAY_OF_WEEK, c.weekday);
  } else {
    cal->set(UCAL_MONTH, defined(c.month) ? c.month - 1 : 0);
    cal->set(UCAL_DAY_OF_WEEK, c.weekday);
    cal->set(UCAL_DAY_OF_WEEK_IN_MONTH, defined(c.weekdayOrdinal) ? c.weekdayOrdinal : 1);
  }
  cal->set(UCAL_HOUR_OF_DAY, defined(c.hour) ? c.hour : 0);
  cal->set(UCAL_MINUTE, defined(c.minute) ? c.minute : 0);
  cal->set(UCAL_SECOND, defined(c.second) ? c.second : 0);
  UErrorCode status = U_ZERO_ERROR;
  UDate when = cal->getTime(status);
  if (U_FAILURE(status)) {
    Log("Calendar: no date for these components (%s)", u_errorName(status));
    return std::nullopt;
  }
  return fromUDate(when);
}

ns::Date Calendar::dateByAddingComponents_toDate(const DateComponents& c, ns::Date date) const {
  auto cal = makeCalendar(timeZone_, firstWeekday_, minimumDaysInFirstWeek_);
  if (!cal) return date;
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(toUDate(date), status);
  // The order matters because ICU pins the day to the month's length. 30 January plus one month
  // and one day goes to 28 February, then 1 March in a common year; adding the day first would end
  // on 28 February. weekday and weekdayOrdinal are not added.
  const std::pair<std::int32_t, UCalendarDateFields> steps[] = {
      {c.era, UCAL_ERA},  {c.year, UCAL_YEAR},        {c.month, UCAL_MONTH},   {c.week, UCAL_WEEK_OF_YEAR},
      {c.day, UCAL_DATE}, {c.hour, UCAL_HOUR_OF_DAY}, {c.minute, UCAL_MINUTE}, {c.second, UCAL_SECOND}};
  for (const auto& [amount, field] : steps)
    if (defined(amount) && amount != 0) cal->add(field, amount, status);
  // ICU calls do nothing once status holds an error, so this one check covers setTime and all the
  // additions. On failure the caller gets its own date back and only the log tells.
  UDate when = cal->getTime(status);
  if (U_FAILURE(status)) {
    Log("Calendar: cannot add to %@ (%s)", date.description(), u_errorName(status));
    return date;
  }
  return fromUDate(when);
}

ns::Date Calendar::dateByAddingDays(ns::Date date, int days) const {
  DateComponents c;
  c.day = days;
  return dateByAddingComponents_toDate(c, date);
}

ns::Date Calendar::dateByAddingMonths(ns::Date date, int months) const {
  DateComponents c;
  c.month = months;
  return dateByAddingComponents_toDate(c, date);
}

ns::Date Calendar::startOfDay(ns::Date date) const {
  // The era is included because dateFromComponents would otherwise read a BC year as AD. The time
  // fields are left undefined and so become 0.
  auto c = components_fromDate(kCalendarUnitEra | kCalendarUnitYear | kCalendarUnitMonth | kCalendarUnitDay, date);
  auto start = dateFromComponents(c);
  return start ? *start : date;
}

int Calendar::ordinalityOfWeekdayInWeek(ns::Date date) const {
  int weekday = components_fromDate(kCalendarUnitWeekday, date).weekday;
  if (!defined(weekday)) return 1;
  // C++ remainders can be negative, hence the second % 7. Sunday (1) in a week starting on Monday
  // (2): -1 % 7 is -1, plus 7 is 6, and the result is 7.
  return ((weekday - firstWeekday_) % 7 + 7) % 7 + 1;
}

int Calendar::numberOfDaysInMonth(ns::Date date) const {
  auto cal = makeCalendar(timeZone_, firstWeekday_, minimumDaysInFirstWeek_);
  if (!cal) return 30;
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(toUDate(date), status);
  int days = cal->getActualMaximum(UCAL_DATE, status);
  return U_SUCCESS(status) ? days : 30;
}

int Calendar::numberOfWeeksInMonth(ns::Date date) const {
  auto c = components_fromDate(kCalendarUnitEra | kCalendarUnitYear | kCalendarUnitMonth, date);
  c.day = 1;
  auto first = dateFromComponents(c);
  if (!first) return 5;
  int lead = ordinalityOfWeekdayInWeek(*first) - 1;
  // Days of the first row before the 1st, plus the month's days, rounded up to whole weeks. Lead 5
  // with 31 days gives 42 / 7 = 6 rows; lead 0 with 28 days gives 34 / 7 = 4.
  return (lead + numberOfDaysInMonth(date) + 6) / 7;
}

// Subtracts ICU's local day numbers, so 23:00 to 01:00 the next day counts as 1 and a
// daylight-saving change doesn't matter. Negative when b falls on an earlier day than a.
int Calendar::daysBetween(ns::Date a, ns::Date b) const {
  auto cal = makeCalendar(timeZone_, firstWeekday_, minimumDaysInFirstWeek_);
  if (!cal) return 0;
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(toUDate(a), status);
  int32_t ja = cal->get(UCAL_JULIAN_DAY, status);
  cal->setTime(toUDate(b), status);
  int32_t jb = cal->get(UCAL_JULIAN_DAY, status);
  return U_SUCCESS(status) ? jb - ja : 0;
}

}  // namespace ns
