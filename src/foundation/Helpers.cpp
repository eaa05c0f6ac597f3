/*
 * Small independent helpers for dates, URLs and paths, lists, query strings and UTF-8 text.
 * Several rest on split, which returns at least one piece, so they take the first or last piece
 * without checking. The temporary file counter and the random engine last as long as the process
 * and are used without a lock.
 */
#include "foundation/Helpers.h"

#include <cstdlib>
#include <random>
#include <string_view>

#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "ns/DateFormatter.h"
#include "ns/DateTimeText.h"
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
  // A fixed locale keeps the output from following the user's language and region.
  f.setLocale(ns::Locale::localeWithLocaleIdentifier("en_US"));
  f.setTimeZone(local ? ns::TimeZone::defaultTimeZone() : ns::TimeZone::UTC());
  f.setDateFormat(pattern);
  return f;
}

// The quoted 'Z' is literal text, printed whatever the formatter's zone, so this pattern is true
// only with a UTC formatter.
constexpr const char* kISO = "yyyy-MM-dd'T'HH:mm:ss'Z'";

// Empty pieces are kept: "a,,b" gives "a", "" and "b", a trailing separator adds a last "", and an
// empty text gives one "".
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

}  // namespace

std::string ISO8601StringFromDate(ns::Date date) {
  static const ns::DateFormatter utc = makeFormatter(kISO, false);
  return utc.stringFromDate(date);
}

std::optional<ns::Date> ISO8601DateFromString(const std::string& text, bool local) {
  return ns::dateFromISO8601Text(text, local);
}

std::optional<ns::Date> XMLSchemaDateFromString(std::string_view text, bool local) {
  return ns::dateFromXMLSchemaText(text, local);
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
  // The last dot counts, so "a.tar.gz" gives "gz"; "a." gives an empty extension, and a name with
  // no dot gives nullopt.
  auto dot = base->rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  return base->substr(dot + 1);
}

std::string FileNameFromFilePath(const std::string& path) { return split(path, '/').back(); }

// With no dot in the path the whole path comes back, where FileExtensionFromURL would give
// nullopt.
std::string FileTypeFromFilePath(const std::string& path) { return split(path, '.').back(); }

std::string FilePathForNumberTmpFileWithFormat(const char* format) {
  // The format must have a place for one int. Names differ within a run because the counter moves
  // on each call, but it starts at 1 again in the next process.
  std::string name = ns::format(format, gTmpFileCounter++);
  // The home's tmp/ as it was opened, once a command holds it.
  std::string dir = ns::FileManager::scratchDirectory();
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + name;
}

bool StringBeginsWithString(const std::string& text, const std::string& prefix) {
  // An empty prefix is no match, contrary to the usual convention.
  return !prefix.empty() && text.find(prefix) == 0;
}

std::int32_t KelvoRandom() {
  static std::mt19937 engine{ns::Process::randomSeed()};
  // Clearing the top bit keeps the result in 0 to 2147483647, so it is never negative.
  return static_cast<std::int32_t>(engine() & 0x7fffffffu);
}

std::map<std::string, std::string> DictionaryFromQueryString(const std::string& text) {
  std::map<std::string, std::string> result;
  if (text.empty()) return result;
  for (const std::string& piece : split(text, '&')) {
    std::vector<std::string> kv = split(piece, '=');
    // A key without "=" maps to "", and a repeated key keeps its last value: "a=1&b&a=2" gives a
    // as "2" and b as "". Nothing is percent-decoded.
    result[kv[0]] = kv.size() > 1 ? kv[1] : std::string();
  }
  return result;
}

std::string RFC3986encode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Bytes are read as unsigned so that those above 0x7F give table indexes of 0 to 15: "é", the
  // bytes C3 A9, becomes "%C3%A9".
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
  // Equality lets a last piece that is empty have its turn; start then becomes size + 1 and the
  // loop ends.
  while (start <= commas.size()) {
    std::size_t end = commas.find(',', start);
    if (end == std::string::npos) end = commas.size();
    const std::string piece = commas.substr(start, end - start);
    // An empty piece is dropped, but one made only of blanks still counts and adds its joiner.
    // With " " as blanks and "; " as joiner, "a ,, ,b" becomes "a; ; b". This is why the flag, not
    // an empty result, tells the first piece.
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
  // At least 1, or the loops in CharacterCount and FirstCharacters would stand still on malformed
  // bytes.
  return n == 0 ? 1 : n;
}

}  // namespace

std::size_t CharacterCount(std::string_view text) {
  // Counts code points, not what a reader sees as characters: "e" followed by a combining accent
  // counts as 2.
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += characterLength(text, i)) ++count;
  return count;
}

std::string FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (; end < text.size() && count > 0; --count) end += characterLength(text, end);
  // Steps back so a visible character is not split, which can return fewer than count. For "xe"
  // plus a combining accent and a count of 2, the cut after "e" moves back to 1 and gives "x".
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
  // Without this, split's single empty piece would turn an empty list into one item, 0.
  if (list.empty()) return items;
  for (const std::string& piece : split(list, ',')) {
    // strtol stops at the first character that is no digit, so "12a" gives 12, and an empty or
    // non-numeric piece gives 0 rather than being skipped.
    items.push_back(static_cast<std::int32_t>(std::strtol(piece.c_str(), nullptr, 10)));
  }
  return items;
}

std::optional<std::string> GetServerDataDirectoryURL(const std::string& scheme) {
  if (gAppInstanceID.empty()) return std::nullopt;
  // The installation ID is 16 characters; a shorter one still yields a path, never a bad read.
  auto piece = [](std::size_t from) { return from < gAppInstanceID.size() ? gAppInstanceID.substr(from, 4) : ""; };
  // The ID is spread over four folder levels: "abcdefghijklmnop" gives "/abcd/efgh/ijkl/mnop"
  // after the host.
  return ns::format("%@://", scheme) + EditionConfig::sharingServerHost() +
         ns::format("/%@/%@/%@/%@", piece(0), piece(4), piece(8), piece(12));
}

}  // namespace kelvo
