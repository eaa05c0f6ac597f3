#include "foundation/Helpers.h"

#include <cstdlib>
#include <random>
#include <string_view>

#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "ns/DateFormatter.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/Graphemes.h"
#include "ns/Locale.h"
#include "ns/Process.h"
#include "ns/Text.h"
#include "ns/TimeZone.h"

namespace kelvo {
namespace {

ns::DateFormatter makeFormatter(const char* pattern, bool local) {
  ns::DateFormatter f;
  f.setLocale(ns::Locale::localeWithLocaleIdentifier("en_US"));
  f.setTimeZone(local ? ns::TimeZone::defaultTimeZone() : ns::TimeZone::UTC());
  f.setDateFormat(pattern);
  return f;
}

constexpr const char* kISO = "yyyy-MM-dd'T'HH:mm:ss'Z'";
constexpr const char* kISOMillis = "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'";

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

int gTmpFileCounter = 1;

// The fields of an XML Schema dateTime text: "yyyy-MM-ddTHH:mm:ss", a fraction
// of any length after a ".", and a zone ("Z", "+hh:mm" or "-hh:mm") or none.
// Four digits of year, two of each other field, every field in its range;
// 24:00:00 (with no fraction but zeros) is the next day's midnight.
// Where allowed, a leap second (:60 in the last minute of a UTC day) is read
// as the next second's start: a clock without it has no place for its
// fraction, and a fix stamped within it must not come after the next second's.
struct DateTimeFields {
  int year, month, day, hour, minute, second;
  int milli = 0;        // the fraction's first three digits
  int nanoInMilli = 0;  // its next six
  std::size_t fractionDigits = 0;
  enum class Zone { None, Z, Offset } zone = Zone::None;
  int offsetMinutes = 0;    // east of UTC
  bool leapSecond = false;  // kept as second 59 without a fraction; the date is one second on
};

// Days in the month as the formatters' calendar has them: Julian before 15
// October 1582 and Gregorian from then on.
bool isJulian(int year, int month, int day) {
  return year < 1582 || (year == 1582 && (month < 10 || (month == 10 && day < 15)));
}
int daysInMonth(int year, int month, bool julian) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = julian ? year % 4 == 0 : (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<DateTimeFields> dateTimeFields(std::string_view text, bool leapSecondAllowed) {
  // Fixed places up to the seconds: "yyyy-MM-ddTHH:mm:ss" (19).
  if (text.size() < 19) return std::nullopt;
  const char* c = text.data();
  auto digits = [c](std::size_t at, std::size_t n, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (c[i] < '0' || c[i] > '9') return false;
      out = out * 10 + (c[i] - '0');
    }
    return true;
  };
  DateTimeFields f{};
  if (!digits(0, 4, f.year) || c[4] != '-' || !digits(5, 2, f.month) || c[7] != '-' || !digits(8, 2, f.day) ||
      c[10] != 'T' || !digits(11, 2, f.hour) || c[13] != ':' || !digits(14, 2, f.minute) || c[16] != ':' ||
      !digits(17, 2, f.second)) {
    return std::nullopt;
  }
  std::size_t at = 19;
  bool fractionZero = true;
  if (at < text.size() && c[at] == '.') {
    for (++at; at < text.size() && c[at] >= '0' && c[at] <= '9'; ++at, ++f.fractionDigits) {
      const int digit = c[at] - '0';
      fractionZero = fractionZero && digit == 0;
      // Past nanoseconds a digit changes nothing a double holds of a date.
      if (f.fractionDigits < 3)
        f.milli = f.milli * 10 + digit;
      else if (f.fractionDigits < 9)
        f.nanoInMilli = f.nanoInMilli * 10 + digit;
    }
    if (f.fractionDigits == 0) return std::nullopt;
    for (std::size_t d = f.fractionDigits; d < 3; ++d) f.milli *= 10;
    for (std::size_t d = f.fractionDigits < 3 ? 3 : f.fractionDigits; d < 9; ++d) f.nanoInMilli *= 10;
  }
  if (at < text.size()) {
    int hours = 0, minutes = 0;
    if (c[at] == 'Z' && at + 1 == text.size()) {
      f.zone = DateTimeFields::Zone::Z;
    } else if ((c[at] == '+' || c[at] == '-') && at + 6 == text.size() && digits(at + 1, 2, hours) &&
               c[at + 3] == ':' && digits(at + 4, 2, minutes) && minutes <= 59 &&
               (hours < 14 || (hours == 14 && minutes == 0))) {
      f.zone = DateTimeFields::Zone::Offset;
      f.offsetMinutes = (hours * 60 + minutes) * (c[at] == '-' ? -1 : 1);
    } else {
      return std::nullopt;
    }
  }
  const bool endOfDay = f.hour == 24 && f.minute == 0 && f.second == 0 && fractionZero;
  const int utcMinuteOfDay = ((f.hour * 60 + f.minute - f.offsetMinutes) % 1440 + 1440) % 1440;
  const bool leapSecond = leapSecondAllowed && f.second == 60 && f.hour < 24 && f.minute < 60 && utcMinuteOfDay == 1439;
  if (f.year < 1 || f.month < 1 || f.month > 12 || f.day < 1 ||
      f.day > daysInMonth(f.year, f.month, isJulian(f.year, f.month, f.day)) || (f.hour > 23 && !endOfDay) ||
      f.minute > 59 || (f.second > 59 && !leapSecond)) {
    return std::nullopt;
  }
  if (leapSecond) {
    f.leapSecond = true;
    f.second = 59;
    f.milli = 0;
    f.nanoInMilli = 0;
  }
  return f;
}

// Milliseconds since 1970 of the fields read as UTC, their offset and sub-millisecond digits left out.
std::int64_t utcMillis(const DateTimeFields& f) {
  // Julian day number (Fliegel and Van Flandern), then days since 1970-01-01.
  const std::int64_t a = (14 - f.month) / 12;
  const std::int64_t y = f.year + 4800 - a;
  const std::int64_t m = f.month + 12 * a - 3;
  std::int64_t jdn = f.day + (153 * m + 2) / 5 + 365 * y + y / 4;
  jdn += isJulian(f.year, f.month, f.day) ? -32083 : -y / 100 + y / 400 - 32045;
  return (jdn - 2440588) * 86400000 + f.hour * 3600000LL + f.minute * 60000LL + f.second * 1000LL + f.milli +
         (f.leapSecond ? 1000 : 0);
}

// The fields' date: whole milliseconds (as the formatters give it), then what is finer.
ns::Date dateOfMillis(std::int64_t ms, const DateTimeFields& f) {
  const ns::Date date = ns::Date::dateWithMillisecondsSince1970(static_cast<double>(ms));
  return f.nanoInMilli ? date.dateByAddingTimeInterval(f.nanoInMilli / 1e9) : date;
}

// The fields as a time of the device's zone, as the local formatters read the two forms.
std::optional<ns::Date> localDate(DateTimeFields f) {
  // The device's zone needs its daylight-saving rules. The local formatters
  // follow the zone at first use, as the fixed formatters always did.
  static const ns::DateFormatter loc = makeFormatter(kISO, true);
  static const ns::DateFormatter locMillis = makeFormatter(kISOMillis, true);
  if (f.hour == 24) {
    f.hour = 0;
    const bool julian = isJulian(f.year, f.month, f.day);
    if (julian && f.year == 1582 && f.month == 10 && f.day == 4) {
      f.day = 15;
    } else if (++f.day > daysInMonth(f.year, f.month, julian)) {
      f.day = 1;
      if (++f.month > 12) f.month = 1, ++f.year;
    }
    if (f.year > 9999) return std::nullopt;
  }
  const std::string text =
      ns::format("%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
  const std::optional<ns::Date> d = f.fractionDigits ? locMillis.dateFromString(text + ns::format(".%03dZ", f.milli))
                                                     : loc.dateFromString(text + "Z");
  if (!d || (!f.nanoInMilli && !f.leapSecond)) return d;
  return d->dateByAddingTimeInterval(f.nanoInMilli / 1e9 + (f.leapSecond ? 1.0 : 0.0));
}

}  // namespace

std::string ISO8601StringFromDate(ns::Date date) {
  static const ns::DateFormatter utc = makeFormatter(kISO, false);
  return utc.stringFromDate(date);
}

std::optional<ns::Date> ISO8601DateFromString(const std::string& text, bool local) {
  // Only "yyyy-MM-ddTHH:mm:ssZ" and the same with three digits of milliseconds.
  const std::optional<DateTimeFields> f = dateTimeFields(text, false);
  if (!f || f->zone != DateTimeFields::Zone::Z || (f->fractionDigits != 0 && f->fractionDigits != 3) || f->hour == 24)
    return std::nullopt;
  return local ? localDate(*f) : dateOfMillis(utcMillis(*f), *f);
}

std::optional<ns::Date> XMLSchemaDateFromString(std::string_view text, bool local) {
  const std::optional<DateTimeFields> f = dateTimeFields(text, true);
  if (!f) return std::nullopt;
  if (local && f->zone != DateTimeFields::Zone::Offset) return localDate(*f);
  return dateOfMillis(utcMillis(*f) - f->offsetMinutes * 60000LL, *f);
}

ns::Date DateByAddingTimeInterval(ns::Date date, double seconds) { return date.dateByAddingTimeInterval(seconds); }

std::optional<std::string> FileBaseNameFromURL(const std::string& absoluteURL) {
  std::vector<std::string> pieces = split(absoluteURL, '/');
  if (pieces.empty()) return std::nullopt;
  std::string last = pieces.back();
  auto q = last.find('?');
  if (q != std::string::npos) last.resize(q);
  return last;
}

std::optional<std::string> FileExtensionFromURL(const std::string& absoluteURL) {
  auto base = FileBaseNameFromURL(absoluteURL);
  if (!base) return std::nullopt;
  auto dot = base->rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  return base->substr(dot + 1);
}

std::string FileNameFromFilePath(const std::string& path) { return split(path, '/').back(); }

std::string FileTypeFromFilePath(const std::string& path) { return split(path, '.').back(); }

std::string FilePathForNumberTmpFileWithFormat(const char* format) {
  std::string name = ns::format(format, gTmpFileCounter++);
  // The home's tmp/ as it was opened, once a command holds it.
  std::string dir = ns::FileManager::scratchDirectory();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + name;
}

bool StringBeginsWithString(const std::string& text, const std::string& prefix) {
  return !prefix.empty() && text.find(prefix) == 0;
}

std::int32_t KelvoRandom() {
  static std::mt19937 engine{ns::Process::randomSeed()};
  return static_cast<std::int32_t>(engine() & 0x7fffffffu);
}

std::map<std::string, std::string> DictionaryFromQueryString(const std::string& text) {
  std::map<std::string, std::string> result;
  if (text.empty()) return result;
  for (const std::string& piece : split(text, '&')) {
    std::vector<std::string> kv = split(piece, '=');
    result[kv[0]] = kv.size() > 1 ? kv[1] : std::string();
  }
  return result;
}

std::string RFC3986encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                 c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string CleanedListPieces(const std::string& text, const char* blanks, const std::string& joiner) {
  std::string commas;
  for (char c : text) commas += (c == '\n' || c == '\r') ? ',' : c;
  std::string joined;
  bool first = true;
  std::size_t start = 0;
  while (start <= commas.size()) {
    std::size_t end = commas.find(',', start);
    if (end == std::string::npos) end = commas.size();
    const std::string piece = commas.substr(start, end - start);
    if (!piece.empty()) {
      const std::size_t b = piece.find_first_not_of(blanks);
      joined += (first ? "" : joiner) +
                (b == std::string::npos ? "" : piece.substr(b, piece.find_last_not_of(blanks) - b + 1));
      first = false;
    }
    start = end + 1;
  }
  return joined;
}

namespace {

// The byte length of the character at text[i] (1 for a byte that starts none).
std::size_t characterLength(std::string_view text, std::size_t i) {
  char32_t cp;
  const std::size_t n = ns::decodeUTF8(text, i, &cp);
  return n == 0 ? 1 : n;
}

}  // namespace

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += characterLength(text, i)) ++count;
  return count;
}

std::string FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (; end < text.size() && count > 0; --count) end += characterLength(text, end);
  if (end < text.size()) end = ns::graphemeBoundaryAtOrBefore(text, end);
  return std::string(text.substr(0, end));
}

std::string ItemListFromItemNumberArray(const std::vector<std::int32_t>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(items[i]);
  }
  return out;
}

std::vector<std::int32_t> ItemNumberArrayFromItemList(const std::string& list) {
  std::vector<std::int32_t> items;
  if (list.empty()) return items;
  for (const std::string& piece : split(list, ',')) {
    items.push_back(static_cast<std::int32_t>(std::strtol(piece.c_str(), nullptr, 10)));
  }
  return items;
}

std::optional<std::string> GetServerDataDirectoryURL(const std::string& scheme) {
  if (gAppInstanceID.empty()) return std::nullopt;
  // The installation ID is 16 characters; a shorter one still yields a path, never a bad read.
  auto piece = [](std::size_t from) { return from < gAppInstanceID.size() ? gAppInstanceID.substr(from, 4) : ""; };
  return ns::format("%@://", scheme) + EditionConfig::sharingServerHost() +
         ns::format("/%@/%@/%@/%@", piece(0), piece(4), piece(8), piece(12));
}

}  // namespace kelvo
