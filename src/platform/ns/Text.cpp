/*
 * Counts, cuts and converts UTF-8 text in UTF-16 units, walking it one decoded character or one
 * bad byte at a time. One strict decoder sits under the counting, slicing, offset and conversion
 * code, so they agree on where a character ends and which bytes are bad. Units are added up along
 * the walk, and nothing is kept between calls.
 */
#include "ns/Text.h"

#include <cstdint>

namespace ns {

// The caller must pass i < text.size(), since the lead byte is read unchecked. When the result is
// 0, *cp keeps its old value.
std::size_t decodeUTF8(std::string_view text, std::size_t i, char32_t* cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const std::size_t n = text.size();
  unsigned char c = b(i);
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  std::size_t len;
  char32_t v, min;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, v = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, v = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, v = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + len > n) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char cc = b(i + k);
    if ((cc & 0xC0) != 0x80) return 0;
    v = (v << 6) | (cc & 0x3F);
  }
  // Refuses encodings longer than needed, values past Unicode's end and surrogates. E0 80 80 gives
  // 0, below the minimum 0x800; E2 82 AC passes, as v goes 2, 0x82, 0x20AC.
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return len;
}

void appendUTF8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Walks the text one character (or one bad byte) at a time.
template <class F>
void forEachUnit(std::string_view text, F&& f) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    std::size_t len = decodeUTF8(text, i, &cp);
    if (len == 0) {
      f(i, std::size_t{1}, std::size_t{1});  // a bad byte: one unit
      // Stepping by one byte lets the walk pick up again at the next lead byte; a cut-off E2 82
      // gives two bad units.
      ++i;
    } else {
      f(i, len, std::size_t{cp >= 0x10000 ? 2u : 1u});
      i += len;
    }
  }
}

}  // namespace

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::size_t utf16Length(std::string_view text) {
  // Plain ASCII, most texts: one unit a byte.
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return text.size();
  std::size_t units = 0;
  forEachUnit(text, [&](std::size_t, std::size_t, std::size_t u) { units += u; });
  return units;
}

std::string utf16Substr(std::string_view text, std::size_t location, std::size_t length) {
  std::string out;
  // Needed for a location inside a pair: with an empty range there, the overlap test below would
  // still hold and add a U+FFFD.
  if (length == 0) return out;
  // A sum that wraps around is taken as "to the end of the text".
  const std::size_t end = location + length < location ? static_cast<std::size_t>(-1) : location + length;
  std::size_t pos = 0;  // units before the current character
  forEachUnit(text, [&](std::size_t at, std::size_t len, std::size_t u) {
    const std::size_t next = pos + u;
    // The character overlaps the range. For "a😀b" the pair covers units 1 to 3, so (0, 2) gives
    // "a" and U+FFFD, and (1, 2) gives the whole pair.
    if (next > location && pos < end) {
      if (pos >= location && next <= end) {
        out.append(text.substr(at, len));
      } else {
        out += kReplacement;  // half of a surrogate pair
      }
    }
    pos = next;
  });
  return out;
}

Range rangeOfString(std::string_view text, std::string_view find) {
  if (find.empty()) return {kNotFound, 0};
  std::size_t at = text.find(find);
  if (at == std::string_view::npos) return {kNotFound, 0};
  // The match is found in bytes, then the text before it is counted: "b" in "a😀b" is at byte 5,
  // which is unit 3.
  return {utf16Length(text.substr(0, at)), utf16Length(find)};
}

std::size_t utf8OffsetOfUTF16(std::string_view text, std::size_t location) {
  std::size_t pos = 0, result = text.size();
  bool found = false;
  forEachUnit(text, [&](std::size_t at, std::size_t, std::size_t u) {
    // The first character ending past the location holds it. Later ones pass this test too, so
    // found keeps the first.
    if (!found && pos + u > location) {
      result = at;
      found = true;
    }
    pos += u;
  });
  return result;
}

std::u16string toUTF16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    std::size_t len = decodeUTF8(text, i, &cp);
    if (len == 0) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600: the top ten bits 0x3D give D83D, the low ten 0x200 give DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

std::string fromUTF16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t u = units[i];
    // A high surrogate joins only with a low one right after it; the extra ++i skips that second
    // half.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      appendUTF8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out += kReplacement;
    } else {
      appendUTF8(out, u);
    }
  }
  return out;
}

}  // namespace ns
