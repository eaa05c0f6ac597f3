// Dates, time zones, calendars, numbers and text through the ICU-backed classes.

#include <gtest/gtest.h>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <vector>

#include "Environment.h"
#include "ns/Calendar.h"
#include "ns/DateFormatter.h"
#include "ns/Log.h"
#include "ns/NumberFormatter.h"
#include "ns/StringEncoding.h"
#include "support/TestHost.h"

namespace KELVO_FILE_NS {

using kelvo::test::TestHost;

// 2011-05-01 08:00:00.250 UTC, a Sunday.
const ns::Date kSunday = ns::Date::dateWithTimeIntervalSince1970(1304236800.25);

// Fixes the locale to en_US and the zone to UTC unless told otherwise, so expected texts such as
// "Sun" don't depend on what a test writes into the environment. The formatter is returned by
// value, so a caller may change its own without touching another.
ns::DateFormatter patternFormatter(const std::string& pattern, const std::string& zone = "UTC") {
  ns::DateFormatter f;
  f.setLocale(ns::Locale::localeWithLocaleIdentifier("en_US"));
  f.setTimeZone(ns::TimeZone::timeZoneWithName(zone));
  f.setDateFormat(pattern);
  return f;
}

TEST(DateFormatterTest, PatternsFormatAndParseBack) {
  TestHost host;
  struct Case {
    const char* pattern;
    const char* zone;
    const char* text;
  } cases[] = {
      {"yyyy-MM-dd HH:mm:ss.SSS", "UTC", "2011-05-01 08:00:00.250"},
      {"yyyy-MM-dd HH:mm:ss.SSS", "Europe/Berlin", "2011-05-01 10:00:00.250"},  // summer time
      {"yyyyMMdd-HHmm", "America/New_York", "20110501-0400"},
      {"EEE", "UTC", "Sun"},
      {"EEE", "Pacific/Auckland", "Sun"},
      {"yyyy", "UTC", "2011"},
      {"yyyy-MM-dd'T'HH:mm:ss'Z'", "UTC", "2011-05-01T08:00:00Z"},
  };
  // The instant is 08:00 UTC, so New York in May (four hours behind) shows 04:00. Auckland, twelve
  // hours ahead, shows 20:00 and is still on Sunday.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " in " + c.zone);
    EXPECT_EQ(patternFormatter(c.pattern, c.zone).stringFromDate(kSunday), c.text);
  }
  // Parsing gives back the instant the text names, in the formatter's zone.
  auto parsed = patternFormatter("yyyy-MM-dd HH:mm:ss.SSS", "Europe/Berlin").dateFromString("2011-05-01 10:00:00.250");
  ASSERT_TRUE(parsed);
  EXPECT_DOUBLE_EQ(parsed->timeIntervalSince1970(), kSunday.timeIntervalSince1970());
  // The quoted 'Z' is a literal letter, not a zone field, so the zone comes from the formatter,
  // here the helper's default UTC. The pattern has no fraction either, so the result is the whole
  // second 1304236800.0 and not kSunday's .25.
  auto iso = patternFormatter("yyyy-MM-dd'T'HH:mm:ss'Z'").dateFromString("2011-05-01T08:00:00Z");
  ASSERT_TRUE(iso);
  EXPECT_DOUBLE_EQ(iso->timeIntervalSince1970(), 1304236800.0);
}

TEST(DateFormatterTest, RejectsTextThatDoesNotMatchWhole) {
  TestHost host;
  auto f = patternFormatter("yyyy-MM-dd'T'HH:mm:ss'Z'");
  // The pattern is the one that accepts "2011-05-01T08:00:00Z" in the test above. The list covers
  // empty text, a matching start that stops too soon, a full match with text left over, fields out
  // of range (month 13, hour 99) and bytes that are not UTF-8.
  for (const char* bad :
       {"", "2011-05-01", "2011-05-01T08:00:00Z trailing", "garbage", "2011-13-45T99:99:99Z", "\xff\xfe"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(f.dateFromString(bad));
  }
}

TEST(DateFormatterTest, StylesFollowTheLocale) {
  TestHost host;
  ns::DateFormatter f;
  f.setLocale(ns::Locale::localeWithLocaleIdentifier("en_US"));
  f.setTimeZone(ns::TimeZone::UTC());
  f.setDateStyle(ns::DateFormatterStyle::Medium);
  f.setTimeStyle(ns::DateFormatterStyle::None);
  EXPECT_EQ(f.stringFromDate(kSunday), "May 1, 2011");
  f.setDateStyle(ns::DateFormatterStyle::None);
  f.setTimeStyle(ns::DateFormatterStyle::Short);
  // A plain space before AM/PM, as stored texts have it.
  EXPECT_EQ(f.stringFromDate(kSunday), "8:00 AM");
  // The time style is still Short from the step before, so date and time now appear together,
  // joined by a comma and a space.
  f.setDateStyle(ns::DateFormatterStyle::Short);
  EXPECT_EQ(f.stringFromDate(kSunday), "5/1/11, 8:00 AM");
  // The short style carries neither seconds nor a fraction, so parsing gives the whole minute. The
  // two-digit year 11 must be read as 2011.
  auto back = f.dateFromString("5/1/11, 8:00 AM");
  ASSERT_TRUE(back);
  EXPECT_DOUBLE_EQ(back->timeIntervalSince1970(), 1304236800.0);

  // The same formatter has already formatted and parsed in en_US, so this checks that a later
  // change of locale reaches the next text.
  f.setLocale(ns::Locale::localeWithLocaleIdentifier("de_DE"));
  f.setDateStyle(ns::DateFormatterStyle::Medium);
  f.setTimeStyle(ns::DateFormatterStyle::Short);
  EXPECT_EQ(f.stringFromDate(kSunday), "01.05.2011, 08:00");

  // Neither style nor pattern: nothing to show.
  ns::DateFormatter empty;
  EXPECT_EQ(empty.stringFromDate(kSunday), "");
}

TEST(DateFormatterTest, CopiesAreIndependent) {
  TestHost host;
  auto a = patternFormatter("yyyy");
  // The copy is made before either object has formatted anything, then only the copy gets a new
  // pattern. Formatting a first, then b, shows that neither sees the other's pattern.
  ns::DateFormatter b = a;
  b.setDateFormat("MM");
  EXPECT_EQ(a.stringFromDate(kSunday), "2011");
  EXPECT_EQ(b.stringFromDate(kSunday), "05");
}

TEST(DateFormatterTest, DefaultsComeFromTheEnvironment) {
  TestHost host;
  // Both fields are set before the formatter is built, and the formatter is given no zone or
  // locale of its own. Tokyo is nine hours ahead, so 08:00 UTC becomes 17:00, and the weekday name
  // is French.
  platform::Environment::current().timeZoneName = "Asia/Tokyo";
  platform::Environment::current().localeIdentifier = "fr_FR";
  ns::DateFormatter f;
  f.setDateFormat("HH:mm EEEE");
  EXPECT_EQ(f.stringFromDate(kSunday), "17:00 dimanche");
  // An explicit default zone takes precedence over the environment, which still names Tokyo. Los
  // Angeles is seven hours behind UTC in May, hence 01:00. A new formatter is built afterwards, so
  // nothing is claimed here about formatters that already exist.
  ns::TimeZone::setDefaultTimeZone(ns::TimeZone::timeZoneWithName("America/Los_Angeles"));
  ns::DateFormatter g;
  g.setDateFormat("HH:mm");
  EXPECT_EQ(g.stringFromDate(kSunday), "01:00");
}

TEST(TimeZoneTest, NamesOffsetsAndAbbreviations) {
  TestHost host;
  const ns::Date winter = ns::Date::dateWithTimeIntervalSince1970(1293876000.0);  // 2011-01-01 10:00 UTC
  struct Case {
    const char* name;
    // Offsets in seconds east of GMT, for the May date and the January date. Sydney has its
    // daylight saving in January, so its larger value, 39600 (11 hours), is under winter.
    // Kolkata's 19800 is five and a half hours in both.
    int summer, winter;
  } cases[] = {{"UTC", 0, 0},
               {"Europe/Berlin", 7200, 3600},
               {"America/Los_Angeles", -25200, -28800},
               {"Asia/Kolkata", 19800, 19800},
               {"Australia/Sydney", 36000, 39600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto zone = ns::TimeZone::timeZoneWithName(c.name);
    EXPECT_TRUE(zone.isValid());
    EXPECT_EQ(zone.name(), c.name);
    EXPECT_EQ(zone.secondsFromGMTForDate(kSunday), c.summer);
    EXPECT_EQ(zone.secondsFromGMTForDate(winter), c.winter);
  }
  EXPECT_EQ(ns::TimeZone::timeZoneWithName("America/Los_Angeles").abbreviationForDate(kSunday), "PDT");
  EXPECT_EQ(ns::TimeZone::timeZoneWithName("America/Los_Angeles").abbreviationForDate(winter), "PST");
  EXPECT_EQ(ns::TimeZone::UTC().abbreviationForDate(kSunday), "UTC");
  EXPECT_TRUE(ns::TimeZone::timeZoneWithName("Europe/Berlin").isDaylightSavingTimeForDate(kSunday));

  // There are two ways to look up a name. timeZoneWithName gives back a zone object even for an
  // unknown name, marked invalid and with offset 0, while knownTimeZoneWithName gives no result,
  // so a caller can tell the difference at once.
  auto unknown = ns::TimeZone::timeZoneWithName("Mars/Olympus_Mons");
  EXPECT_FALSE(unknown.isValid());
  EXPECT_EQ(unknown.secondsFromGMTForDate(kSunday), 0);
  EXPECT_FALSE(ns::TimeZone::knownTimeZoneWithName("Mars/Olympus_Mons"));
  EXPECT_FALSE(ns::TimeZone::knownTimeZoneWithName(""));

  // 3 * 3600 + 30 * 60 is 12600 seconds, negated for a zone west of GMT. The name is built from
  // the offset as sign, two-digit hours and two-digit minutes.
  auto fixed = ns::TimeZone::timeZoneForSecondsFromGMT(-(3 * 3600 + 30 * 60));
  EXPECT_EQ(fixed.name(), "GMT-0330");
  EXPECT_EQ(fixed.secondsFromGMTForDate(kSunday), -12600);
  ASSERT_TRUE(ns::TimeZone::timeZoneWithAbbreviation("UTC"));
  EXPECT_EQ(ns::TimeZone::timeZoneWithAbbreviation("UTC")->secondsFromGMTForDate(kSunday), 0);

  // With no explicit default set, the default zone follows the system zone, which is read from the
  // environment. A default left in force, like the Los Angeles one set in
  // DefaultsComeFromTheEnvironment, would make the second check fail.
  platform::Environment::current().timeZoneName = "Europe/London";
  EXPECT_EQ(ns::TimeZone::systemTimeZone().name(), "Europe/London");
  EXPECT_EQ(ns::TimeZone::defaultTimeZone().name(), "Europe/London");
}

// An unknown zone named by the environment is asked for by every calendar and formatter: the log says
// so once for each name, not at each asking.
TEST(TimeZoneTest, AnUnknownZoneIsReportedOnce) {
  TestHost host;
  std::vector<std::string> lines;
  // The sink holds a reference to the local vector, so it must not outlive this test.
  ns::setLogSink([&](const std::string& line) { lines.push_back(line); });
  platform::Environment::current().timeZoneName = "Nowhere/Bogus";
  // Four rounds with two lookups each ask for the same name eight times, through the environment
  // and directly, and together may add only one line. No other test here uses these two names,
  // since one reported earlier might add no line at all.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ns::TimeZone::systemTimeZone().secondsFromGMTForDate(kSunday), 0);
    EXPECT_FALSE(ns::TimeZone::timeZoneWithName("Nowhere/Bogus").isValid());
  }
  ns::TimeZone::timeZoneWithName("Nowhere/Other");
  // The sink is removed before the first ASSERT, because a failing ASSERT returns at once and
  // would leave the sink pointing at a destroyed vector.
  ns::setLogSink(nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("unknown time zone \"Nowhere/Bogus\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("unknown time zone \"Nowhere/Other\""), std::string::npos) << lines[1];
}

TEST(CalendarTest, ComponentsInAZoneAndBack) {
  TestHost host;
  ns::Calendar cal;
  cal.setTimeZone(ns::TimeZone::timeZoneWithName("Pacific/Auckland"));  // already Sunday 20:00 there
  auto c = cal.components(kSunday);
  EXPECT_EQ(c.year, 2011);
  EXPECT_EQ(c.month, 5);
  EXPECT_EQ(c.day, 1);
  EXPECT_EQ(c.hour, 20);
  EXPECT_EQ(c.minute, 0);
  // Weekdays count from 1 for Sunday to 7 for Saturday, whichever day the calendar treats as the
  // first of the week.
  EXPECT_EQ(c.weekday, 1);
  cal.setTimeZone(ns::TimeZone::timeZoneWithName("America/Los_Angeles"));  // still Sunday 01:00
  // Only the units asked for are filled in. The rest keep kUndefinedDateComponent, so a caller can
  // tell a missing year from a real number.
  c = cal.components_fromDate(ns::kCalendarUnitDay | ns::kCalendarUnitHour, kSunday);
  EXPECT_EQ(c.day, 1);
  EXPECT_EQ(c.hour, 1);
  EXPECT_EQ(c.year, ns::kUndefinedDateComponent);

  // Minute and second stay undefined and count as zero. 01:00 in Los Angeles, seven hours behind,
  // is 08:00 UTC, so the result is kSunday without its quarter second.
  ns::DateComponents want;
  want.year = 2011;
  want.month = 5;
  want.day = 1;
  want.hour = 1;
  auto d = cal.dateFromComponents(want);
  ASSERT_TRUE(d);
  EXPECT_DOUBLE_EQ(d->timeIntervalSince1970(), 1304236800.0);
  // Month 13 rolls over, as the platform's lenient calendar does.
  want.month = 13;
  d = cal.dateFromComponents(want);
  ASSERT_TRUE(d);
  EXPECT_EQ(cal.components(*d).year, 2012);
  EXPECT_EQ(cal.components(*d).month, 1);
}

TEST(CalendarTest, WeekdayNamesOfYear2000Week2) {
  // The month calendar builds its day names from year 2000, week 2, weekdays 1..7.
  TestHost host;
  // This calendar is given no zone, while the formatter is fixed to UTC. The names line up only if
  // the start of a day in the calendar's zone falls on the same date in UTC, so keep the two zones
  // in step when changing either.
  ns::Calendar cal;
  auto f = patternFormatter("EEEE");
  std::vector<std::string> names;
  for (int weekday = 1; weekday <= 7; ++weekday) {
    // New components for each weekday, with month and day left undefined so that only week and
    // weekday pick the date. 1 January 2000 was a Saturday, so if one day is enough for week 1,
    // week 2 runs from Sunday the 2nd to Saturday the 8th.
    ns::DateComponents c;
    c.year = 2000;
    c.week = 2;
    c.weekday = weekday;
    auto d = cal.dateFromComponents(c);
    ASSERT_TRUE(d);
    names.push_back(f.stringFromDate(*d));
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}));
}

TEST(CalendarTest, DaysAcrossDaylightSavingAndMonthArithmetic) {
  TestHost host;
  ns::Calendar cal;
  cal.setTimeZone(ns::TimeZone::timeZoneWithName("Europe/Berlin"));
  // 2011-03-26 12:00 local; one calendar day later is 23 hours later (clocks go forward).
  auto start = cal.dateFromComponents({.year = 2011, .month = 3, .day = 26, .hour = 12});
  ASSERT_TRUE(start);
  // Adding a day keeps the clock time, not the elapsed time: noon stays noon although only 23
  // hours pass.
  auto next = cal.dateByAddingDays(*start, 1);
  EXPECT_DOUBLE_EQ(next.timeIntervalSinceDate(*start), 23 * 3600.0);
  EXPECT_EQ(cal.components(next).hour, 12);
  // The count is of calendar days. Dividing the 23 elapsed hours by 24 and dropping the remainder
  // would give 0.
  EXPECT_EQ(cal.daysBetween(*start, next), 1);
  // Jan 31 + 1 month is the end of February.
  auto jan31 = cal.dateFromComponents({.year = 2011, .month = 1, .day = 31});
  ASSERT_TRUE(jan31);
  // The day is pinned to the last one the target month has, 28 in 2011, and does not spill over
  // into March.
  auto feb = cal.components(cal.dateByAddingMonths(*jan31, 1));
  EXPECT_EQ(feb.month, 2);
  EXPECT_EQ(feb.day, 28);
  // Midnight on the 27th comes before the clocks change that night, so it lies 11 elapsed hours
  // before noon, not 12. Subtracting the clock time as seconds would land on the 26th.
  auto midnight = cal.startOfDay(next);
  EXPECT_EQ(cal.components(midnight).hour, 0);
  EXPECT_EQ(cal.components(midnight).day, 27);
}

TEST(CalendarTest, WeeksAndWeekdayOrdinals) {
  TestHost host;
  ns::Calendar cal;
  // February 2009 starts on a Sunday and has 28 days: exactly 4 rows with Sunday first.
  auto feb2009 = cal.dateFromComponents({.year = 2009, .month = 2, .day = 10});
  ASSERT_TRUE(feb2009);
  EXPECT_EQ(cal.numberOfDaysInMonth(*feb2009), 28);
  EXPECT_EQ(cal.numberOfWeeksInMonth(*feb2009), 4);
  // The 1st now stands alone in the seventh column: six empty cells plus 28 days make 34, which
  // needs 5 rows of seven. For May it is 6 + 31 = 37, hence 6 rows.
  cal.setFirstWeekday(2);  // Monday first: the 1st falls on the last weekday
  EXPECT_EQ(cal.numberOfWeeksInMonth(*feb2009), 5);
  // May 2011: 31 days, the 1st a Sunday; Monday first puts it on the last weekday: 6 rows.
  EXPECT_EQ(cal.numberOfWeeksInMonth(kSunday), 6);
  // This is the column the day falls in, counted from the calendar's first weekday: Sunday is 7
  // when weeks start on Monday and 1 when they start on Sunday. It differs from the fixed weekday
  // number in the components.
  EXPECT_EQ(cal.ordinalityOfWeekdayInWeek(kSunday), 7);
  cal.setFirstWeekday(1);
  EXPECT_EQ(cal.ordinalityOfWeekdayInWeek(kSunday), 1);
  EXPECT_EQ(ns::Locale::localeWithLocaleIdentifier("de_DE").firstWeekday(), 2);
  EXPECT_EQ(ns::Locale::localeWithLocaleIdentifier("en_US").firstWeekday(), 1);
}

// Calendars are copied from ones built before; every answer must be a freshly built calendar's,
// whatever zones and week rules were asked for in between (more of them than are kept).
TEST(CalendarTest, KeptCalendarsAnswerAsFreshOnes) {
  TestHost host;
  struct Rules {
    const char* zone;
    int firstWeekday, minDays;
  };
  // Five zones, two first weekdays and two minimum lengths for week 1 give 20 sets of rules, which
  // must stay more than the number of calendars kept for reuse.
  std::vector<Rules> all;
  for (const char* zone : {"UTC", "Europe/Berlin", "America/Los_Angeles", "Pacific/Auckland", "Asia/Kolkata"})
    for (int firstWeekday : {1, 2})
      for (int minDays : {1, 4}) all.push_back({zone, firstWeekday, minDays});
  // 1 January 2011 is a Saturday, so its week number depends on the rules. In UTC it is week 1 if
  // one day is enough, but week 52 of the year before if four are needed, so a kept calendar with
  // the wrong rules shows up.
  const ns::Date when = ns::Date::dateWithTimeIntervalSince1970(1293883200.0);  // 2011-01-01 12:00 UTC
  auto check = [&](const Rules& r) {
    SCOPED_TRACE(std::string(r.zone) + " " + std::to_string(r.firstWeekday) + " " + std::to_string(r.minDays));
    ns::Calendar cal;
    cal.setTimeZone(ns::TimeZone::timeZoneWithName(r.zone));
    cal.setFirstWeekday(r.firstWeekday);
    cal.setMinimumDaysInFirstWeek(r.minDays);
    UErrorCode status = U_ZERO_ERROR;
    // The reference is built directly with ICU for every check, so it shares nothing with the
    // calendars that ns::Calendar keeps. The ICU calendar takes ownership of the time zone passed
    // to it, so it must not be deleted here.
    icu::GregorianCalendar fresh(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(r.zone)),
                                 icu::Locale("en_US"), status);
    fresh.setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(r.firstWeekday));
    fresh.setMinimalDaysInFirstWeek(static_cast<uint8_t>(r.minDays));
    // ICU counts time in milliseconds since 1970, while ns::Date gives seconds, hence the factor
    // of 1000 here and in the comparison below.
    fresh.setTime(when.timeIntervalSince1970() * 1000.0, status);
    auto c = cal.components(when);
    EXPECT_EQ(c.week, fresh.get(UCAL_WEEK_OF_YEAR, status));
    EXPECT_EQ(c.hour, fresh.get(UCAL_HOUR_OF_DAY, status));
    EXPECT_EQ(c.day, fresh.get(UCAL_DATE, status));
    EXPECT_EQ(cal.numberOfDaysInMonth(when), fresh.getActualMaximum(UCAL_DATE, status));
    // Clears the fields left from setTime. Otherwise the old month, day and hour could compete
    // with the week fields set next, or leave a time of day other than midnight.
    fresh.clear();
    fresh.set(UCAL_YEAR, 2011);
    fresh.set(UCAL_WEEK_OF_YEAR, 1);
    fresh.set(UCAL_DAY_OF_WEEK, 2);
    auto monday = cal.dateFromComponents({.year = 2011, .week = 1, .weekday = 2});
    ASSERT_TRUE(monday);
    EXPECT_DOUBLE_EQ(monday->timeIntervalSince1970() * 1000.0, fresh.getTime(status));
    // ICU calls return early once the status holds an error, so one check at the end covers the
    // calls above that were given it. A failed ASSERT leaves only this lambda, and the loop goes
    // on to the next rules.
    ASSERT_TRUE(U_SUCCESS(status));
  };
  // Going forwards and then backwards mixes the cases: at each turn the rules just used are asked
  // for again at once, while those at the far end come back only after all the others.
  for (int round = 0; round < 3; ++round) {
    for (const auto& r : all) check(r);
    for (auto it = all.rbegin(); it != all.rend(); ++it) check(*it);
  }
}

TEST(NumberFormatterTest, PatternsRoundHalfEven) {
  TestHost host;
  struct Case {
    const char* pattern;
    double value;
    const char* text;
  } cases[] = {
      {"0.00", 1.0, "1.00"},
      {"0.00", 0.125, "0.12"},
      {"0.00", 0.375, "0.38"},
      {"0.00", -3.5, "-3.50"},
      {"0.00", 1234.5, "1234.50"},
      {"0.0", 0.25, "0.2"},
      {"0.0", 0.35, "0.4"},
      {"0.0", 0.75, "0.8"},
      {"0", 0.5, "0"},
      {"0", 1.5, "2"},
      {"0", 2.5, "2"},
      {"0", -2.5, "-2"},
      {"0", 0.0, "0"},
      {"0", 123456789.0, "123456789"},
  };
  // Ties go to the even digit: 0.125 gives 0.12, 0.375 gives 0.38, and 2.5 gives 2. The tie is
  // judged on the shortest decimal: the double nearest 0.35 lies slightly below it, yet the text
  // must be 0.4.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.value));
    ns::NumberFormatter f;
    f.setLocale(ns::Locale::localeWithLocaleIdentifier("en_US"));
    // Only the positive pattern is set, and negative values must follow it too, with a minus sign
    // in front. Without a grouping mark in the pattern, 123456789 is written without separators.
    f.setPositiveFormat(c.pattern);
    EXPECT_EQ(f.stringFromNumber(c.value), c.text);
  }
}

TEST(NumberFormatterTest, LocaleSeparatorsAndFractionDigits) {
  TestHost host;
  ns::NumberFormatter f;
  f.setLocale(ns::Locale::localeWithLocaleIdentifier("de_DE"));
  f.setPositiveFormat("0.00");
  // The dot in the pattern stands for the locale's decimal separator, so German output has a
  // comma. Parsing follows the same locale and reads "2,5" as two and a half.
  EXPECT_EQ(f.stringFromNumber(3.14159), "3,14");
  EXPECT_EQ(f.decimalSeparator(), ",");
  ASSERT_TRUE(f.numberFromString("2,5"));
  EXPECT_DOUBLE_EQ(*f.numberFromString("2,5"), 2.5);
  EXPECT_FALSE(f.numberFromString("abc"));
  EXPECT_FALSE(f.numberFromString(""));

  ns::NumberFormatter g;
  g.setLocale(ns::Locale::localeWithLocaleIdentifier("en_US"));
  EXPECT_EQ(g.stringFromNumber(2.7), "3");  // no style: whole numbers
  g.setMinimumFractionDigits(1);
  g.setMaximumFractionDigits(3);
  EXPECT_EQ(g.stringFromNumber(2.0), "2.0");
  EXPECT_EQ(g.stringFromNumber(2.12345), "2.123");
  // The copy is taken after the original has formatted, so state built up by formatting must not
  // tie the two together.
  ns::NumberFormatter copy = g;
  copy.setMaximumFractionDigits(1);
  EXPECT_EQ(g.stringFromNumber(2.12345), "2.123");
  EXPECT_EQ(copy.stringFromNumber(2.12345), "2.1");
}

// The fixed patterns the screens use are written without ICU; every value and
// locale must give ICU's own text, byte for byte: ties (half to even on the
// shortest decimal: 0.35 -> 0.4), carries (9.995), negative zero and values
// that round to zero, tiny and huge magnitudes, locales with other separators,
// minus signs with direction marks, and non-ASCII digits (left to ICU).
TEST(NumberFormatterTest, FixedPatternsMatchIcuInEveryLocale) {
  TestHost host;
  const char* locales[] = {"en_US", "en_GB", "de_DE", "de_CH", "fr_FR", "fr_CH", "it_IT", "es_ES", "pt_BR", "nl_NL",
                           "da_DK", "sv_SE", "fi_FI", "nb_NO", "pl_PL", "ru_RU", "cs_CZ", "ca_ES", "tr_TR", "el_GR",
                           "ar_SA", "ar_EG", "he_IL", "fa_IR", "ja_JP", "zh_CN", "ko_KR", "hi_IN", "th_TH", "bn_BD"};
  // Results are compared as text, so NaN can be in the list although it does not equal itself as a
  // number. The smallest and largest entries test the limits of the path that works without ICU.
  std::vector<double> values = {0.0,    -0.0,    0.005, 0.015, 0.025,    0.125,     0.35,         2.675,      9.995,
                                99.995, 999.995, 0.5,   1.5,   2.5,      -2.5,      -0.001,       -0.004,     -0.005,
                                -0.006, 0.9999,  1e-9,  -1e-9, 1e-300,   4.9e-324,  999999.5,     1e14 + 0.5, 9.99e14,
                                1e15,   -1e15,   1e20,  NAN,   INFINITY, -INFINITY, 123456789.125};
  for (int i = -3000; i <= 3000; ++i) values.push_back(i / 1000.0);
  for (int i = 0; i < 2000; ++i) values.push_back(i * 0.05 + 0.005);  // ties at two places
  // A fixed seed gives the same values on every run, so a failure can be repeated. The
  // multiplication wraps modulo 2^64, which is well defined for unsigned integers.
  std::uint64_t seed = 12345;
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift leaves the top 53 bits, as many as a double holds exactly, and dividing by 2^53
    // gives a value from 0 up to but not including 1.
    const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
    // Subtracting 0.3 makes about three values in ten negative, and the exponent runs from -4 to
    // 14. The remainder is cast to int before 4 is subtracted, because an unsigned result would
    // wrap round for small remainders.
    values.push_back((unit - 0.3) * std::pow(10.0, static_cast<int>(seed % 19) - 4));
  }
  // What the screens pass: values already rounded to the places shown (a
  // speed, a distance), near halves by a hair, and the largest magnitudes
  // written without the digits of the shortest decimal.
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const double x = static_cast<double>(seed >> 11) / 9007199254740992.0 * std::pow(10.0, static_cast<int>(seed % 9));
    // Rounds to 0, 1 and 2 places: 12.3456 gives 12, 12.3 and 12.35. Each result is the double
    // nearest a short decimal, so no stray digits may appear in its text.
    for (double scale : {1.0, 10.0, 100.0}) values.push_back(std::round(x * scale) / scale);
    values.push_back(-std::round(x * 100.0) / 100.0);
    // The doubles just below and just above a half. With the pattern "0" they must go down and up,
    // and must not be taken for ties: next to 7.5 they give 7 and 8.
    values.push_back(std::nextafter(std::floor(x) + 0.5, 0.0));
    values.push_back(std::nextafter(std::floor(x) + 0.5, 1e300));
    values.push_back(std::floor(x) + 0.4);
    values.push_back(std::floor(x) + 0.6);
  }
  // Pairs on either side of a carry that adds a digit, with one pair for each number of places.
  // 999999999999.6 becomes 1000000000000 with "0", while 999999999999.4 does not. 99999999999.96
  // does the same with one place and 9999999999.996 with two.
  for (double v : {999999999999.4, 999999999999.6, 99999999999.95, 99999999999.96, 9999999999.994, 9999999999.996, 1e12,
                   1e12 - 0.5, 1e11 + 0.04, 1e10 + 0.006})
    values.push_back(v);
  for (const char* id : locales) {
    for (const char* pattern : {"0", "0.0", "0.00"}) {
      SCOPED_TRACE(std::string(id) + " " + pattern);
      ns::NumberFormatter f;
      f.setLocale(ns::Locale::localeWithLocaleIdentifier(id));
      f.setPositiveFormat(pattern);
      UErrorCode status = U_ZERO_ERROR;
      // The format built on the next line takes ownership of the symbols, so they are not deleted
      // here.
      auto* symbols = new icu::DecimalFormatSymbols(icu::Locale::createFromName(id), status);
      icu::DecimalFormat icuFormat(icu::UnicodeString::fromUTF8(pattern), symbols, status);
      ASSERT_TRUE(U_SUCCESS(status));
      icuFormat.setRoundingMode(icu::DecimalFormat::kRoundHalfEven);
      int failures = 0;
      for (double v : values) {
        // Both format and toUTF8String append to their target, so a new string is needed for every
        // value.
        icu::UnicodeString u;
        icuFormat.format(v, u);
        std::string want;
        u.toUTF8String(want);
        const std::string got = f.stringFromNumber(v);
        // Only a mismatch raises the counter, and only the first five are printed for a locale and
        // pattern, which keeps one fault from filling the log with thousands of lines. Seventeen
        // digits are enough to identify the exact double.
        if (got != want && ++failures <= 5)
          ADD_FAILURE() << std::setprecision(17) << v << ": " << got << " != " << want;
      }
    }
  }
}

TEST(LocaleTest, WhatTheApplicationReads) {
  TestHost host;
  struct Case {
    const char* id;
    const char* language;
    const char* country;
    const char* decimal;
    bool metric;
    bool h24;
  } cases[] = {{"en_US", "en", "US", ".", false, false},
               {"en_GB", "en", "GB", ".", true, true},
               {"de_DE", "de", "DE", ",", true, true},
               {"fr_FR", "fr", "FR", ",", true, true},
               {"ja_JP", "ja", "JP", ".", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto l = ns::Locale::localeWithLocaleIdentifier(c.id);
    EXPECT_EQ(l.localeIdentifier(), c.id);
    EXPECT_EQ(l.languageCode(), c.language);
    EXPECT_EQ(l.countryCode(), c.country);
    EXPECT_EQ(l.decimalSeparator(), c.decimal);
    EXPECT_EQ(l.usesMetricSystem(), c.metric);
    EXPECT_EQ(l.uses24HourTime(), c.h24);
  }
  auto us = ns::Locale::localeWithLocaleIdentifier("en_US");
  EXPECT_EQ(us.weekdaySymbols().front(), "Sunday");
  EXPECT_EQ(us.weekdaySymbols().size(), 7u);
  // Symbol lists are indexed from 0 and the weekdays start with Sunday, so 1 is Monday, one less
  // than the weekday number in the date components. Likewise, month 11 is December.
  EXPECT_EQ(us.shortWeekdaySymbols()[1], "Mon");
  EXPECT_EQ(us.monthSymbols().size(), 12u);
  EXPECT_EQ(us.monthSymbols()[11], "December");
  platform::Environment::current().localeIdentifier = "de_DE";
  EXPECT_EQ(ns::Locale::currentLocale().decimalSeparator(), ",");
}

TEST(StringEncodingTest, CodePagesBothWaysWithQuestionMarks) {
  struct Case {
    ns::StringEncoding encoding;
    // Some literals in the table are split before a "d", because d is a hex digit and would
    // otherwise be read as part of the escape in front of it.
    const char* utf8;
    const char* bytes;
  } cases[] = {
      {ns::StringEncoding::ASCII, "caf\xC3\xA9 ok", "caf? ok"},
      {ns::StringEncoding::WindowsCP1252, "caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80"},
      {ns::StringEncoding::WindowsCP1252, "\xD0\x96", "?"},                 // Cyrillic not in 1252
      {ns::StringEncoding::WindowsCP1251, "\xD0\x96\xD0\xB0", "\xC6\xE0"},  // "Жа"
      {ns::StringEncoding::WindowsCP1250,
       "\xC5\x82\xC3\xB3"
       "d\xC5\xBA",
       "\xB3\xF3"
       "d\x9F"},                                                                   // "łódź"
      {ns::StringEncoding::WindowsCP1253, "\xCE\xB1\xCE\xB2", "\xE1\xE2"},         // "αβ"
      {ns::StringEncoding::WindowsCP1254, "\xC4\x9F", "\xF0"},                     // "ğ"
      {ns::StringEncoding::WindowsCP1255, "\xD7\x90", "\xE0"},                     // "א"
      {ns::StringEncoding::WindowsCP1256, "\xD8\xA8", "\xC8"},                     // "ب"
      {ns::StringEncoding::WindowsCP1252, "smile \xF0\x9F\x98\x80!", "smile ?!"},  // outside the BMP
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    auto out = ns::convertFromUTF8(c.utf8, c.encoding);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, c.bytes);
    // A character the code page lacks becomes one question mark, even the emoji with its four
    // UTF-8 bytes. The original is then lost, so only cases without a question mark are converted
    // back.
    if (std::string(c.bytes).find('?') == std::string::npos) {
      auto back = ns::convertToUTF8(c.bytes, c.encoding);
      ASSERT_TRUE(back);
      EXPECT_EQ(*back, c.utf8);
    }
  }
  // Malformed input gives no result at all, unlike a valid character that has no place in the code
  // page. The three checks use a cut-off sequence, a byte above 7F in ASCII, and an overlong form
  // of NUL.
  EXPECT_FALSE(ns::convertFromUTF8("bad \xC3", ns::StringEncoding::WindowsCP1252));
  EXPECT_FALSE(ns::convertToUTF8("\x80", ns::StringEncoding::ASCII));
  EXPECT_FALSE(ns::convertToUTF8("\xC0\x80", ns::StringEncoding::UTF8));
  // Empty input is a success with an empty string, not a failure.
  EXPECT_EQ(ns::convertFromUTF8("", ns::StringEncoding::ASCII), std::string());
}

TEST(StringEncodingTest, Utf8Validation) {
  // The last entry is U+10FFFF, the highest code point there is.
  for (const char* good : {"", "plain", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"})
    EXPECT_TRUE(ns::isValidUTF8(good)) << good;
  // In order: a lone continuation byte, overlong forms in two and three bytes, a surrogate, a code
  // point above U+10FFFF, a sequence cut short, and a byte that UTF-8 does not use.
  for (const char* bad : {"\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "\xFF"})
    EXPECT_FALSE(ns::isValidUTF8(bad));
  // Long ASCII text is checked a word at a time: a sequence anywhere in it, on either side of a word's
  // edge or at the very end, is still judged.
  for (std::size_t at = 0; at <= 17; ++at) {
    for (const char* good : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
      std::string text(24, 'a');
      text.insert(at, good);
      EXPECT_TRUE(ns::isValidUTF8(text)) << at;
    }
    for (const char* bad : {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xFF", "\xE2\x82"}) {
      std::string text(24, 'a');
      text.insert(at, bad);
      EXPECT_FALSE(ns::isValidUTF8(text)) << at;
      // Here the bad bytes end the text. For the cut-off "\xE2\x82" this is a separate case:
      // above, the next byte is an "a" where a continuation is due, while here the text simply
      // runs out.
      EXPECT_FALSE(ns::isValidUTF8(std::string(at, 'a') + bad)) << at;
    }
  }
}

TEST(StringCompareTest, CollatorAndCaseFolding) {
  TestHost host;
  EXPECT_LT(ns::localizedCompare("avocado", "Banana"), 0);  // not byte order
  // Accents count only after the base letters: "ete" against "ete2" is settled by the extra
  // character. By bytes the result would be the reverse, since C3 is greater than "e".
  EXPECT_LT(ns::localizedCompare("\xC3\xA9t\xC3\xA9", "ete2"), 0);
  EXPECT_GT(ns::localizedCompare("b", "a"), 0);
  EXPECT_EQ(ns::localizedCompare("same", "same"), 0);
  // Comparisons have already been made under the earlier locale, so the new one must take effect
  // on the next call.
  platform::Environment::current().localeIdentifier = "sv_SE";
  EXPECT_GT(ns::localizedCompare("\xC3\xB6", "z"), 0);  // Swedish sorts ö after z
  EXPECT_EQ(ns::caseInsensitiveCompare("StraSSe", "strasse"), 0);
  // Folding must reach beyond ASCII: the two strings differ in case in every letter, including the
  // first, which takes two bytes in UTF-8.
  EXPECT_EQ(ns::caseInsensitiveCompare("\xC3\x84pfel", "\xC3\xA4PFEL"), 0);
  EXPECT_LT(ns::caseInsensitiveCompare("abc", "ABD"), 0);
  EXPECT_GT(ns::caseInsensitiveCompare("b", "A"), 0);
}

}  // namespace KELVO_FILE_NS
