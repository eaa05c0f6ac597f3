#pragma once
// Character counting as the platform counts it: in UTF-16 code units, on our
// UTF-8 strings, without ICU. Where the design counts characters (message
// limits, "the last 4 characters", speech word ranges) use these, never size().
//
// Bytes that are not well-formed UTF-8 count one unit each and are copied through
// unchanged. A character outside the Basic Multilingual Plane is two units; a
// range that cuts such a pair in half gives U+FFFD for the half it keeps, so
// utf16Length(utf16Substr(t, loc, len)) == len whenever the range lies inside t.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace ns {

struct Range {
  std::size_t location = 0;
  std::size_t length = 0;

  std::size_t end() const { return location + length; }  // NSMaxRange
  friend bool operator==(const Range&, const Range&) = default;
};

// NSNotFound, the location of a range that was not found.
inline constexpr std::size_t kNotFound = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());

// Decodes one well-formed UTF-8 character at text[i]; returns its byte length and
// sets *cp, or 0 when the bytes there are not a well-formed character.
std::size_t decodeUTF8(std::string_view text, std::size_t i, char32_t* cp);
void appendUTF8(std::string& out, char32_t cp);

std::size_t utf16Length(std::string_view text);

// The text with A-Z lowered and every other byte kept: names of headers, hosts, keys and tags.
std::string asciiLower(std::string_view text);
// The units [location, location + length), clamped to the text (the platform raises
// on a range outside the string; we clamp instead).
std::string utf16Substr(std::string_view text, std::size_t location, std::size_t length);
inline std::string utf16Substr(std::string_view text, Range range) {
  return utf16Substr(text, range.location, range.length);
}
// The first occurrence of `find` (byte-exact), in units; {kNotFound, 0} when absent or empty.
Range rangeOfString(std::string_view text, std::string_view find);
// Byte offset in `text` of the UTF-16 unit `location` (text.size() at or past the end;
// inside a surrogate pair, the start of that character).
std::size_t utf8OffsetOfUTF16(std::string_view text, std::size_t location);

// Conversions. Invalid UTF-8 bytes become U+FFFD; lone surrogates become U+FFFD.
std::u16string toUTF16(std::string_view text);
std::string fromUTF16(std::u16string_view units);

}  // namespace ns
