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

// The two forms read in UTC without a formatter: exactly four digits of year,
// two of each other field and three of milliseconds; any other text, and any
// date the formatters' calendar lacks, gives nothing. The same dates as the
// strict en_US formatters give for these texts, at a fraction of the cost.
std::optional<ns::Date> utcDateOfTheTwoForms(std::string_view text) {
  // Fixed places: "yyyy-MM-ddTHH:mm:ssZ" (20) or with ".SSS" before the Z (24).
  if (text.size() != 20 && text.size() != 24) return std::nullopt;
  const bool millis = text.size() == 24;
  const char* c = text.data();
  auto digits = [c](std::size_t at, std::size_t n, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (c[i] < '0' || c[i] > '9') return false;
      out = out * 10 + (c[i] - '0');
    }
    return true;
  };
  int year, month, day, hour, minute, second, milli = 0;
  if (!digits(0, 4, year) || c[4] != '-' || !digits(5, 2, month) || c[7] != '-' || !digits(8, 2, day) || c[10] != 'T' ||
      !digits(11, 2, hour) || c[13] != ':' || !digits(14, 2, minute) || c[16] != ':' || !digits(17, 2, second) ||
      text.back() != 'Z') {
    return std::nullopt;
  }
  if (millis && (c[19] != '.' || !digits(20, 3, milli))) return std::nullopt;
  // The formatters' calendar is Julian before 15 October 1582 and Gregorian from then on.
  const bool julian = year < 1582 || (year == 1582 && (month < 10 || (month == 10 && day < 15)));
  const bool leap = julian ? year % 4 == 0 : (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0) ||
      hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  // Julian day number (Fliegel and Van Flandern), then days since 1970-01-01.
  const std::int64_t a = (14 - month) / 12;
  const std::int64_t y = year + 4800 - a;
  const std::int64_t m = month + 12 * a - 3;
  std::int64_t jdn = day + (153 * m + 2) / 5 + 365 * y + y / 4;
  jdn += julian ? -32083 : -y / 100 + y / 400 - 32045;
  const std::int64_t ms = (jdn - 2440588) * 86400000 + hour * 3600000LL + minute * 60000LL + second * 1000LL + milli;
  // As the formatters give it: whole milliseconds, then seconds.
  return ns::Date::dateWithTimeIntervalSince1970(static_cast<double>(ms) / 1000.0);
}

}  // namespace

std::string ISO8601StringFromDate(ns::Date date) {
  static const ns::DateFormatter utc = makeFormatter(kISO, false);
  return utc.stringFromDate(date);
}

std::optional<ns::Date> ISO8601DateFromString(const std::string& text, bool local) {
  if (!local) return utcDateOfTheTwoForms(text);
  // The device's zone needs its daylight-saving rules. The local formatters
  // follow the zone at first use, as the fixed formatters always did.
  static const ns::DateFormatter loc = makeFormatter(kISO, true);
  static const ns::DateFormatter locMillis = makeFormatter(kISOMillis, true);
  if (auto d = loc.dateFromString(text)) return d;
  return locMillis.dateFromString(text);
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
  std::string dir = ns::FileManager::temporaryDirectory();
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
