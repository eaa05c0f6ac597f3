#pragma once
// Small helpers many subsystems share: ISO 8601 dates, file and URL name pieces,
// numbered temporary files, query strings and RFC 3986 escaping, item lists,
// the sharing server's per-installation folder, and random numbers.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ns/Date.h"

namespace kelvo {

std::string ISO8601StringFromDate(ns::Date date);
// Reads "yyyy-MM-dd'T'HH:mm:ss'Z'" or the same with milliseconds; in UTC, or in the
// local zone when `local` is set. nullopt when neither parses (a leap second
// too, as the formatters have it).
std::optional<ns::Date> ISO8601DateFromString(const std::string& text, bool local);
// Reads the dateTime forms of XML Schema that GPX files carry: "yyyy-MM-ddTHH:mm:ss", a fraction of any
// number of digits, and "Z", "+hh:mm", "-hh:mm" or no zone (24:00:00 is the next day's midnight; a leap
// second, :60 in the last minute of a UTC day, is the next second's start whatever its fraction). A time
// with an offset is read as written; one with "Z" or without a zone in UTC, or in the local zone when
// `local` is set (texts that carry a local time). Years of four digits; nullopt for any other text.
std::optional<ns::Date> XMLSchemaDateFromString(std::string_view text, bool local);
ns::Date DateByAddingTimeInterval(ns::Date date, double seconds);

// Take the URL's absolute text.
std::optional<std::string> FileBaseNameFromURL(const std::string& absoluteURL);
std::optional<std::string> FileExtensionFromURL(const std::string& absoluteURL);
std::string FileNameFromFilePath(const std::string& path);
std::string FileTypeFromFilePath(const std::string& path);
// A fresh path in the temporary folder: the format's "%d" takes a process-wide counter.
std::string FilePathForNumberTmpFileWithFormat(const char* format);
bool StringBeginsWithString(const std::string& text, const std::string& prefix);
std::int32_t KelvoRandom();

std::map<std::string, std::string> DictionaryFromQueryString(const std::string& text);
std::string RFC3986encode(const std::string& text);

// A typed list of names or addresses: newlines separate like commas, empty pieces go, the others lose
// the given blanks at their ends (a piece of blanks thus stays, empty), joined with the joiner.
std::string CleanedListPieces(const std::string& text, const char* blanks, const std::string& joiner);

// Texts shortened for display count characters (code points; a byte that is not well-formed UTF-8 counts as
// one), a bound on their size whatever they hold. A cut keeps whole user-perceived characters (a letter with
// its accents, a flag, an emoji with its skin tone): it ends at the last grapheme boundary within the count,
// so it may keep fewer characters than the count, never part of one.
std::size_t CharacterCount(std::string_view text);
std::string FirstCharacters(std::string_view text, std::size_t count);

std::string ItemListFromItemNumberArray(const std::vector<std::int32_t>& items);
std::vector<std::int32_t> ItemNumberArrayFromItemList(const std::string& list);

// "<scheme>://<sharing host>/abcd/efgh/ijkl/mnop" from the installation ID; nullopt without one.
std::optional<std::string> GetServerDataDirectoryURL(const std::string& scheme);

}  // namespace kelvo
