/*
 * Answers questions about named time zones by building an ICU zone from the stored name when an
 * offset or abbreviation is wanted. Names are checked against ICU when a zone is looked up, and a
 * name that fails still gives a usable value, whose rules fall back to GMT. The process default,
 * the cache of known names and the set of names already warned about are shared, each behind a
 * mutex.
 */
#include "ns/TimeZone.h"

#include <unicode/smpdtfmt.h>
#include <unicode/strenum.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "Environment.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "ns/IcuSupport.h"
#include "ns/Log.h"

namespace ns {

namespace icu_support {
std::unique_ptr<icu::TimeZone> makeIcuZone(const std::string& name) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toUnicode(name)));
  // ICU answers an unrecognized name with its "unknown" zone, not with null. getGMT() returns an
  // object ICU owns, so a clone is handed out.
  if (!zone || *zone == icu::TimeZone::getUnknown()) zone.reset(icu::TimeZone::getGMT()->clone());
  return zone;
}
}  // namespace icu_support

using icu_support::makeIcuZone;
using icu_support::toUDate;
using icu_support::toUnicode;
using icu_support::toUTF8;

namespace {
std::mutex& defaultMutex() {
  static std::mutex m;
  return m;
}
// Touch this only with defaultMutex() held, also for reading, since the optional may be replaced
// by another thread.
std::optional<TimeZone>& defaultZone() {
  static std::optional<TimeZone> zone;
  return zone;
}

bool icuKnows(const std::string& name) {
  if (name.empty() || name.size() > 200) return false;
  // ICU's zone list does not change while the process runs, and every stored
  // run row read names its zone: answers are kept (for the first few dozen names).
  static std::mutex mutex;
  static std::map<std::string, bool> known;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = known.find(name); it != known.end()) return it->second;
  }
  // The lock is not held during the ICU lookup. Two threads may ask for the same name at once;
  // they get the same answer, and emplace keeps the first.
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toUnicode(name)));
  const bool answer = zone && !(*zone == icu::TimeZone::getUnknown());
  std::lock_guard<std::mutex> lock(mutex);
  // Once 64 names are stored, further ones are still answered correctly, but by asking ICU at each
  // call.
  if (known.size() < 64) known.emplace(name, answer);
  return answer;
}
}  // namespace

std::optional<TimeZone> TimeZone::knownTimeZoneWithName(const std::string& name) {
  if (!icuKnows(name)) return std::nullopt;
  return TimeZone(name, true);
}

TimeZone TimeZone::timeZoneWithName(const std::string& name) {
  if (auto zone = knownTimeZoneWithName(name)) return *zone;
  // The zone is asked for again and again (the default, each calendar, each formatter): said once a name.
  static std::mutex mutex;
  static std::set<std::string> warned;
  bool first;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // insert reports false for a name already there, so it is logged once. When 64 names are held,
    // new ones are neither stored nor logged.
    first = warned.size() < 64 && warned.insert(name).second;
  }
  if (first) Log("TimeZone: unknown time zone \"%@\", using UTC rules", name);
  // The unknown name is kept in the value, so name() returns it and comparison uses it, while
  // makeIcuZone supplies GMT rules.
  return TimeZone(name, false);
}

std::optional<TimeZone> TimeZone::timeZoneWithAbbreviation(const std::string& abbreviation) {
  if (abbreviation == "UTC" || abbreviation == "GMT") return TimeZone(abbreviation, true);
  // A few common abbreviations by their usual zone; others are unknown.
  static constexpr std::pair<const char*, const char*> kZones[] = {
      {"EST", "America/New_York"},    {"EDT", "America/New_York"},    {"CST", "America/Chicago"},
      {"CDT", "America/Chicago"},     {"MST", "America/Denver"},      {"MDT", "America/Denver"},
      {"PST", "America/Los_Angeles"}, {"PDT", "America/Los_Angeles"}, {"CET", "Europe/Paris"},
      {"CEST", "Europe/Paris"},       {"BST", "Europe/London"},       {"JST", "Asia/Tokyo"}};
  // The match is exact and case-sensitive. The result carries the zone's name, so "EST" and "EDT"
  // give equal zones, and the offset follows the date asked about, not the abbreviation.
  for (const auto& [abbr, zone] : kZones)
    if (abbreviation == abbr) return TimeZone(zone, true);
  return std::nullopt;
}

TimeZone TimeZone::timeZoneForSecondsFromGMT(std::int32_t seconds) {
  if (seconds == 0) return TimeZone("GMT", true);
  // The platform names fixed offsets "GMT+0130"; minutes only, within ±18 hours.
  if (seconds > 18 * 3600) seconds = 18 * 3600;
  // Clamping comes before std::abs, which has no valid result for the smallest 32-bit value.
  if (seconds < -18 * 3600) seconds = -18 * 3600;
  int minutes = std::abs(seconds) / 60;
  // 5400 seconds are 90 minutes, "GMT+0130"; -19800 are 330 minutes, "GMT-0530". Seconds beyond a
  // whole minute are dropped.
  return TimeZone(format("GMT%c%02d%02d", seconds < 0 ? '-' : '+', minutes / 60, minutes % 60), true);
}

TimeZone TimeZone::UTC() { return TimeZone("UTC", true); }

TimeZone TimeZone::defaultTimeZone() {
  {
    std::lock_guard<std::mutex> lock(defaultMutex());
    // Copied out under the lock. The fallback below runs after the lock is released, as it can
    // take other locks and log.
    if (defaultZone()) return *defaultZone();
  }
  return systemTimeZone();
}

void TimeZone::setDefaultTimeZone(const TimeZone& zone) {
  std::lock_guard<std::mutex> lock(defaultMutex());
  defaultZone() = zone;
}

void TimeZone::resetDefaultTimeZone() {
  std::lock_guard<std::mutex> lock(defaultMutex());
  defaultZone().reset();
}

TimeZone TimeZone::systemTimeZone() { return timeZoneWithName(platform::Environment::current().timeZoneName); }

std::vector<std::string> TimeZone::knownTimeZoneNames() {
  std::vector<std::string> names;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::StringEnumeration> ids(
      icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_CANONICAL_LOCATION, nullptr, nullptr, status));
  if (U_FAILURE(status) || !ids) return names;
  while (const icu::UnicodeString* id = ids->snext(status)) {
    if (U_FAILURE(status)) break;
    names.push_back(toUTF8(*id));
  }
  return names;
}

std::int32_t TimeZone::secondsFromGMT() const { return secondsFromGMTForDate(Clock::now()); }

std::int32_t TimeZone::secondsFromGMTForDate(ns::Date date) const {
  auto zone = makeIcuZone(name_);
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // false says the date is universal time, not local time. Both results are in milliseconds:
  // Berlin in summer gives 3600000 + 3600000, returned as 7200 seconds.
  zone->getOffset(toUDate(date), false, raw, dst, status);
  if (U_FAILURE(status)) return 0;
  return (raw + dst) / 1000;
}

std::string TimeZone::abbreviationForDate(ns::Date date) const {
  // Returned as named, without building a formatter.
  if (name_ == "UTC" || name_ == "GMT") return name_;
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(toUnicode("zzz"), icu::Locale("en_US"), status);
  if (U_FAILURE(status)) return name_;
  // The formatter takes ownership of the zone, hence release().
  format.adoptTimeZone(makeIcuZone(name_).release());
  icu::UnicodeString text;
  format.format(toUDate(date), text);
  return toUTF8(text);
}

std::string TimeZone::abbreviation() const { return abbreviationForDate(Clock::now()); }

bool TimeZone::isDaylightSavingTimeForDate(ns::Date date) const {
  auto zone = makeIcuZone(name_);
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  zone->getOffset(toUDate(date), false, raw, dst, status);
  return U_SUCCESS(status) && dst != 0;
}

}  // namespace ns
