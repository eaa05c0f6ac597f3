/*
 * Gives the calendar a plain day value that can be compared, and a movable cursor over the user's
 * current calendar. KLDate checks its month and day once, on construction, and then compares by a
 * single number. THCalendarInfo holds one absolute time; its getters break that time into fields
 * on each call, and its stepping methods replace it with the time the calendar works out. The
 * static current... methods read the clock instead and leave cursors alone. The rounding rule, the
 * hour format and the cached today are shared by the whole program.
 */
#include "history/KLDate.h"

#include "foundation/Applog.h"
#include "foundation/Exception.h"
#include "ns/Clock.h"
#include "ns/DateFormatter.h"
#include "ns/Locale.h"

namespace kelvo {

namespace {

const char kInconsistency[] = "NSInternalInconsistencyException";

// 64-bit: components left unset are the largest int and must not overflow.
std::int64_t key(std::int64_t year, std::int64_t month, std::int64_t day) { return year * 10000 + month * 100 + day; }

// Gives exactly -1, 0 or 1, which isEarlierThan and isLaterThan rely on, since they test for
// equality with -1 and 1.
int sign(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a == b ? 0 : 1); }

// 2012 and 2000 are leap years; 1900 is not, being divisible by 100 but not by 400.
bool isLeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Empty until the first call of today(), which fills it.
std::shared_ptr<KLDate>& sharedToday() {
  static std::shared_ptr<KLDate> today;
  return today;
}
std::int32_t gTodayDay = 0;
std::int32_t gRoundingRule = 2;
std::int32_t gHourFormat = 4;

// Breaks the present moment into fields with the user's current calendar, fetched anew on each
// call.
ns::DateComponents nowFields() { return ns::Calendar::currentCalendar().components(ns::Clock::now()); }

// The dates of year 2000, week 2, weekdays 1..7, formatted with the pattern.
std::vector<std::string> formattedWeekdays(const std::string& pattern) {
  ns::Calendar cal = ns::Calendar::currentCalendar();
  ns::DateFormatter f;
  f.setLocale(ns::Locale::currentLocale());
  f.setTimeZone(cal.timeZone());
  f.setDateFormat(pattern);
  // Sunday 9 January 2000 begins the second Sunday-first week of the year.
  ns::DateComponents c;
  // Noon leaves hours on either side, so a clock change in the zone cannot push a date onto the
  // neighbouring day and give the wrong name.
  c.year = 2000;
  c.month = 1;
  c.day = 9;
  c.hour = 12;
  auto sunday = cal.dateFromComponents(c).value_or(ns::Date());
  std::vector<std::string> names;
  // Steps in calendar days from the same start, so the index is the distance from Sunday: 0 is
  // Sunday, 6 is Saturday.
  for (int i = 0; i < 7; ++i) names.push_back(f.stringFromDate(cal.dateByAddingDays(sunday, i)));
  return names;
}

}  // namespace

std::vector<std::string> CalendarWeekdayNames(const std::string& pattern) { return formattedWeekdays(pattern); }

// Every way of making a KLDate comes through these two checks, so the other methods can count on a
// month of 1..12. The year is not checked.
KLDate::KLDate(std::int32_t year, std::int32_t month, std::int32_t day) : year_(year), month_(month), day_(day) {
  if (!(1 <= month && month <= 12)) throw Exception(kInconsistency, "1 <= month && month <= 12");
  if (!(1 <= day && day <= 31)) throw Exception(kInconsistency, "1 <= day && day <= 31");
}

std::shared_ptr<KLDate> KLDate::initWithYear_month_day(std::int32_t year, std::int32_t month, std::int32_t day) {
  return std::make_shared<KLDate>(year, month, day);
}

// The order must match encode(): year, month, day. The constructor's checks apply here too, so an
// archive holding month 0 throws.
std::shared_ptr<KLDate> KLDate::initWithCoder(const std::array<std::int32_t, 3>& coded) {
  return std::make_shared<KLDate>(coded[0], coded[1], coded[2]);
}

// 9 March 2011 becomes 20110309 and 31 December 2010 becomes 20101231, so plain number order is
// date order.
int KLDate::compare(const KLDate& other) const {
  return sign(key(year_, month_, day_), key(other.year_, other.month_, other.day_));
}

// Only year, month and day take part; a time of day in the components makes no difference.
int KLDate::compareToNSDateComponents(const ns::DateComponents& c) const {
  return sign(key(year_, month_, day_), key(c.year, c.month, c.day));
}

bool KLDate::isToday() const { return compare(*today()) == 0; }

// Narrows the case step by step: later at all, then year, then month, then day. Past the year
// checks both dates share a year, and past the month checks the other date is in the very next
// month, so it must be that month's 1st and this one the last day of its own month. For 28
// February and 1 March the answer is true in 2011 and false in 2012.
bool KLDate::isTheDayBefore(const KLDate& other) const {
  if (!isEarlierThan(other)) return false;
  if (other.year_ - year_ >= 2) return false;
  if (other.year_ != year_) return isTheLastDayOfTheYear() && other.isTheFirstDayOfTheYear();
  if (other.month_ - month_ >= 2) return false;
  if (other.month_ == month_) return other.day_ == day_ + 1;
  if (other.day_ != 1) return false;
  switch (month_) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12: return day_ == 31;
    case 4:
    case 6:
    case 9:
    case 11: return day_ == 30;
    case 2: return day_ == (isLeapYear(year_) ? 29 : 28);
    // The constructor allows no month outside 1..12, so this branch is only a guard.
    default: applogLine(kInconsistency, "Fell through switch statement in [KLDate isTheDayBefore:]"); return false;
  }
}

// The time fields stay unset; a caller that needs a certain hour must set it.
ns::DateComponents KLDate::dateComponentsFromKLDate() const {
  ns::DateComponents c;
  c.year = year_;
  c.month = month_;
  c.day = day_;
  return c;
}

std::string KLDate::description() const {
  return std::to_string(month_) + "/" + std::to_string(day_) + "/" + std::to_string(year_);
}

std::shared_ptr<KLDate> KLDate::today() {
  auto now = nowFields();
  auto& shared = sharedToday();
  if (!shared || now.day != gTodayDay) {
    // A new object replaces the old one rather than being changed in place, so a caller still
    // holding the earlier pointer keeps the day it was given.
    shared = std::make_shared<KLDate>(now.year, now.month, now.day);
    gTodayDay = now.day;
  }
  return shared;
}

// The time zone is taken from calendar_, which works because calendar_ is declared before
// timeZone_ and so is initialized first. Day and month names are formatted once here, so an
// existing object keeps them if the locale changes later.
THCalendarInfo::THCalendarInfo()
    : absoluteTime_(ns::Clock::now().timeIntervalSinceReferenceDate()),
      calendar_(ns::Calendar::currentCalendar()),
      timeZone_(calendar_.timeZone()),
      dayNames_(formattedWeekdays("EEEE")) {
  // The months the grid counts are Gregorian: a locale of another calendar (ar_SA, "@calendar=islamic")
  // names them in its language, not its own calendar's months.
  ns::DateFormatter f;
  f.setLocale(ns::Locale::currentLocale().gregorian());
  f.setTimeZone(calendar_.timeZone());
  f.setDateFormat("MMMM");
  // Names are stored January first, so month m is at index m - 1, as monthName() reads them.
  for (int m = 1; m <= 12; ++m) {
    ns::DateComponents c;
    c.year = 2000;
    c.month = m;
    c.day = 1;
    c.hour = 12;
    monthNames_.push_back(f.stringFromDate(calendar_.dateFromComponents(c).value_or(ns::Date())));
  }
}

// An empty date leaves the cursor where it was.
void THCalendarInfo::setDate(const std::optional<ns::Date>& date) {
  if (date) absoluteTime_ = date->timeIntervalSinceReferenceDate();
}

ns::DateComponents THCalendarInfo::fields() const { return calendar_.components(date()); }

std::int32_t THCalendarInfo::year() const { return fields().year; }
std::int32_t THCalendarInfo::month() const { return fields().month; }
std::int32_t THCalendarInfo::dayOfMonth() const { return fields().day; }
std::int32_t THCalendarInfo::dayOfWeek() const { return calendar_.ordinalityOfWeekdayInWeek(date()); }
std::int32_t THCalendarInfo::hour() const { return fields().hour; }
std::int32_t THCalendarInfo::minute() const { return fields().minute; }
std::int32_t THCalendarInfo::second() const { return fields().second; }

// Midnight (0) and noon (12) both give 12; 13 gives 1 and 23 gives 11.
std::int32_t THCalendarInfo::hourIn12HourFormat() const {
  std::int32_t h = hour();
  if (h == 0) return 12;
  return h >= 13 ? h - 12 : h;
}

// The offset is the number of weekday places before the 1st in its week. If the 1st falls on the
// third weekday the offset is 2, so five days later (5 + 2) / 7 + 1 gives week 2, while four days
// later is still week 1.
std::int32_t THCalendarInfo::weekOfMonth() const {
  // Week 1 holds the 1st, whatever weekday it falls on.
  auto c = fields();
  ns::DateComponents first;
  first.year = c.year;
  first.month = c.month;
  first.day = 1;
  first.hour = 12;
  auto firstDate = calendar_.dateFromComponents(first);
  if (!firstDate) return 1;
  std::int32_t offset = calendar_.ordinalityOfWeekdayInWeek(*firstDate) - 1;
  // Days since the 1st rather than the day number: the month of the change to Gregorian rules skips ten.
  return (calendar_.daysBetween(*firstDate, date()) + offset) / 7 + 1;
}

std::int32_t THCalendarInfo::daysInMonth() const { return calendar_.numberOfDaysInMonth(date()); }

std::int32_t THCalendarInfo::weeksInMonth() {
  // The steps below move the cursor itself, so its time is kept here and put back before
  // returning; this is also why the method is not const.
  double saved = absoluteTime_;
  moveToFirstDayOfMonth();
  std::int32_t firstWeek = weekOfMonth();
  moveToNextMonth();
  moveToFirstDayOfMonth();
  moveToPreviousDay();
  std::int32_t lastWeek = weekOfMonth();
  absoluteTime_ = saved;
  return lastWeek + (firstWeek == 0 ? 1 : 0);
}

std::string THCalendarInfo::monthName() const {
  std::int32_t m = month();
  return m >= 1 && m <= 12 ? monthNames_[static_cast<std::size_t>(m - 1)] : std::string();
}

std::string THCalendarInfo::dayName() const {
  std::int32_t d = dayOfWeek();
  return d >= 1 && d <= 7 ? dayNames_[static_cast<std::size_t>(d - 1)] : std::string();
}

// Under rule 4 a month counts as 30 days, so one step from 31 January 2011 lands on 2 March. Under
// any other rule the calendar adds real months.
void THCalendarInfo::adjustMonths(std::int32_t n) {
  if (gRoundingRule == 4) {
    adjustDays(30 * n);
    return;
  }
  absoluteTime_ = calendar_.dateByAddingMonths(date(), n).timeIntervalSinceReferenceDate();
}

void THCalendarInfo::adjustDays(std::int32_t n) {
  absoluteTime_ = calendar_.dateByAddingDays(date(), n).timeIntervalSinceReferenceDate();
}

void THCalendarInfo::adjustYears(std::int32_t n) {
  ns::DateComponents c;
  c.year = n;
  absoluteTime_ = calendar_.dateByAddingComponents_toDate(c, date()).timeIntervalSinceReferenceDate();
}

// Lands on midnight of the 1st. If the calendar cannot make that date the cursor stays where it
// is.
void THCalendarInfo::moveToFirstDayOfMonth() {
  auto c = fields();
  ns::DateComponents first;
  first.year = c.year;
  first.month = c.month;
  first.day = 1;
  first.hour = 0;
  first.minute = 0;
  first.second = 0;
  if (auto d = calendar_.dateFromComponents(first)) absoluteTime_ = d->timeIntervalSinceReferenceDate();
}

void THCalendarInfo::moveToBeginningOfDay() {
  absoluteTime_ = calendar_.startOfDay(date()).timeIntervalSinceReferenceDate();
}

void THCalendarInfo::resetDateAndTimeToCurrent() { absoluteTime_ = ns::Clock::now().timeIntervalSinceReferenceDate(); }

ns::Date THCalendarInfo::currentDate() { return ns::Clock::now(); }
double THCalendarInfo::currentAbsoluteTime() { return ns::Clock::now().timeIntervalSinceReferenceDate(); }
std::int32_t THCalendarInfo::currentYear() { return nowFields().year; }
std::int32_t THCalendarInfo::currentMonth() { return nowFields().month; }
std::int32_t THCalendarInfo::currentDayOfMonth() { return nowFields().day; }
std::int32_t THCalendarInfo::currentDayOfWeek() {
  return ns::Calendar::currentCalendar().ordinalityOfWeekdayInWeek(ns::Clock::now());
}
std::int32_t THCalendarInfo::currentHour() { return nowFields().hour; }
std::int32_t THCalendarInfo::currentHourIn12HourFormat() {
  std::int32_t h = currentHour();
  if (h == 0) return 12;
  return h >= 13 ? h - 12 : h;
}
std::int32_t THCalendarInfo::currentMinute() { return nowFields().minute; }
std::int32_t THCalendarInfo::currentSecond() { return nowFields().second; }
std::int32_t THCalendarInfo::daysInCurrentMonth() {
  return ns::Calendar::currentCalendar().numberOfDaysInMonth(ns::Clock::now());
}
std::int32_t THCalendarInfo::defaultRoundingRule() { return gRoundingRule; }
// Takes effect at once for existing cursors as well, because adjustMonths reads the rule on each
// call.
void THCalendarInfo::setDefaultRoundingRule(std::int32_t rule) { gRoundingRule = rule; }
std::int32_t THCalendarInfo::defaultHourFormat() { return gHourFormat; }
void THCalendarInfo::setDefaultHourFormat(std::int32_t format) { gHourFormat = format; }

}  // namespace kelvo
