/*
 * Answers which edition is running, on what device, in which language, and whether the app is
 * offline. The executable's name decides the edition: GetAppName feeds GetAppKind, whose result
 * GetAppID uses to look up the store ID, and the lower-cased name also fills the product URL.
 * Localised text goes through LocStr to the main bundle, and the relative day names combine the
 * user's locale, the interface language and two time zones. Nothing is cached here, so each call
 * reads the bundle, device or locale again.
 */
#include "foundation/Identity.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "foundation/ui/AlertAppOffline.h"
#include "ns/Bundle.h"
#include "ns/Calendar.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "ns/Locale.h"
#include "ns/Text.h"
#include "ui/Device.h"

namespace kelvo {
namespace {

// The sizes must match first, since std::equal reads as many bytes of b as a has. The casts are
// needed because tolower is undefined for negative char values.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

struct Ymd {
  int y, m, d;
  bool operator==(const Ymd&) const = default;
};

// The zone decides the day: 23:30 UTC on 31 May is already 1 June at UTC+2.
Ymd ymd(ns::Date date, const ns::TimeZone& zone) {
  ns::Calendar cal = ns::Calendar::gregorian();
  cal.setTimeZone(zone);
  auto c = cal.components_fromDate(ns::kCalendarUnitYear | ns::kCalendarUnitMonth | ns::kCalendarUnitDay, date);
  return {c.year, c.month, c.day};
}

// The fixed words Spanish and Italian users always get, and German, French and
// Japanese users only when the interface runs in another language than their locale.
std::string relativeWord(const std::string& lang, bool interfaceDiffers, const char* es, const char* it, const char* de,
                         const char* fr, const char* ja, const char* key) {
  if (lang == "es") return es;
  if (lang == "it") return it;
  if (interfaceDiffers) {
    if (lang == "de") return de;
    if (lang == "fr") return fr;
    if (lang == "ja") return ja;
  }
  // Also reached by German, French and Japanese users whose interface language matches their
  // locale.
  return LocStr(key);
}

}  // namespace

std::string GetAppName() {
  std::string name = ns::Bundle::main().executableName();
  auto slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// A name that matches no edition gives -1, which GetAppID passes on as it is.
std::int32_t GetAppKind() {
  std::string name = GetAppName();
  if (equalsIgnoringCase(name, "Stridelo")) return 0;
  if (equalsIgnoringCase(name, "Amblewise")) return 1;
  if (equalsIgnoringCase(name, "Pedaltrace")) return 3;
  return -1;
}

std::string GetAppID() { return EditionConfig::storeID(GetAppKind()); }

std::string GetProductURL() {
  return ns::format(EditionConfig::productURLPattern().c_str(), ns::asciiLower(GetAppName()));
}

// A missing Info.plist key gives an empty string, as it does for the build number.
std::string GetAppVersion() {
  return ns::Bundle::main().objectForInfoDictionaryKey("CFBundleShortVersionString").value_or("");
}
std::string GetAppBuildNumber() {
  return ns::Bundle::main().objectForInfoDictionaryKey("CFBundleVersion").value_or("");
}

void TimeLogStart(ns::Date* out) {
  if (out) *out = ns::Clock::now();
}

// The multitasking flag is optional and is filled before the first return, so it is set even when
// the model is unknown. The machine name matters only for phones; one not listed gives 0.
std::uint8_t GetDeviceModel(bool* multitasking) {
  ui::Device& device = ui::Device::currentDevice();
  if (multitasking) *multitasking = device.isMultitaskingSupported();
  std::string model = device.model();
  if (model == "Phone Simulator") return 1;
  if (model == "Media Player") return 2;
  if (model == "Phone") {
    std::string machine = device.machine();
    if (machine == "Phone1,1") return 3;
    if (machine == "Phone1,2") return 4;
    if (machine == "Phone2,1") return 5;
    if (machine == "Phone3,1") return 7;
    return 0;
  }
  if (model == "Tablet") return 6;
  return 0;
}

// "4.3.1" is cut at its first dot to "4" and gives 4. Without a dot the whole text is parsed, and
// atoi gives 0 when it doesn't start with a number.
std::int32_t GetOSMajorVersionNumber() {
  std::string version = ui::Device::currentDevice().systemVersion();
  return static_cast<std::int32_t>(std::atoi(version.substr(0, version.find('.')).c_str()));
}

bool OSSupportsCalendar() { return ui::Device::currentDevice().systemMajorVersion() > 3; }

bool IsAppOffline(bool showAlert) {
  if (gAppOffline && showAlert) AlertAppOffline::showAlert();
  return gAppOffline;
}

std::string LocStr(const std::string& key) { return ns::Bundle::main().localizedStringForKey(key); }

std::string GetPreferredLanguage() {
  const std::vector<std::string> langs = ns::Locale::preferredLanguages();
  return langs.empty() ? "en" : langs.front();
}

// The user's order is the outer loop, so an earlier preference wins over the bundle's order:
// preferences "fr-CA", "de" against a bundle with "de", "fr" give "fr". Only the first two letters
// are compared, and the bundle's own spelling is returned.
std::string GetSupportedLanguage() {
  std::vector<std::string> bundleLangs = ns::Bundle::main().localizations();
  for (const std::string& preferred : ns::Locale::preferredLanguages()) {
    std::string two = preferred.substr(0, 2);
    for (const std::string& have : bundleLangs) {
      if (equalsIgnoringCase(have.substr(0, 2), two) && have.size() >= 2) return have;
    }
  }
  return "en";
}

// The date is read in the zone passed in, but today in the device's default zone. A date that
// reads 3 May in its own zone is thus "Today" while the device shows 3 May, even if that instant
// falls on 4 May locally.
std::optional<std::string> RelativeDayStringFromDate(ns::Date date, const ns::TimeZone& timeZone) {
  ns::TimeZone local = ns::TimeZone::defaultTimeZone();
  ns::Date now = ns::Clock::now();
  Ymd day = ymd(date, timeZone);
  std::string lang = ns::Locale::currentLocale().localeIdentifier().substr(0, 2);
  bool differs = lang != GetSupportedLanguage();

  if (day == ymd(now, local))
    return relativeWord(lang, differs, "hoy", "oggi", "Heute", "aujourd'hui", "今日", "Today");
  if (day == ymd(now.dateByAddingTimeInterval(86400), local)) {
    return relativeWord(lang, differs, "mañana", "domani", "Morgen", "demain", "明日", "Tomorrow");
  }
  if (day == ymd(now.dateByAddingTimeInterval(-86400), local)) {
    return relativeWord(lang, differs, "ayer", "ieri", "Gestern", "hier", "昨日", "Yesterday");
  }
  // Stops at six days back, because seven would give today's own weekday name again.
  for (int n = 2; n <= 6; ++n) {
    ns::Date then = now.dateByAddingTimeInterval(-86400.0 * n);
    // The whole calendar day is compared: a day number alone would also match a month earlier.
    if (day == ymd(then, local)) {
      // The weekday number starts at 1 and the names at index 0, hence the subtraction below; a
      // number outside the list gives nullopt.
      ns::Calendar cal = ns::Calendar::gregorian();
      cal.setTimeZone(local);
      int weekday = cal.components_fromDate(ns::kCalendarUnitWeekday, then).weekday;
      auto names = ns::Locale::currentLocale().weekdaySymbols();
      if (weekday >= 1 && weekday <= static_cast<int>(names.size()))
        return names[static_cast<std::size_t>(weekday - 1)];
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace kelvo
