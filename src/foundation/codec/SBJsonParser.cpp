/*
 * Recursive descent over a borrowed view of the text, with c_ as the one cursor.
 * fragmentWithString resets the state and calls scanValue, which consumes the first character of a
 * value and hands the rest to the matching scanRestOf method; arrays and objects call scanValue
 * again for their members. A method that fails adds an error and returns false, and its callers
 * may add their own on the way out, so the trace runs from the cause outward. A failed parse
 * leaves cursor and depth where they stopped, and the next call resets them.
 */
#include "foundation/codec/SBJsonParser.h"

#include <cstring>
#include <string>

#include "ns/Format.h"

namespace kelvo {
namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int hexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// cp must be a valid code point; scanUnicodeChar turns down lone surrogates and its largest result
// is U+10FFFF, so four bytes are enough. Example: U+20AC takes the three-byte branch and gives E2
// 82 AC.
void appendUTF8(std::string& s, std::uint32_t cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
bool validUTF8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // n counts the continuation bytes after the lead byte, and cp starts with the lead's payload
    // bits. C0 and C1 could only begin overlong forms, and 80 to BF cannot lead, so they fall to
    // the last branch.
    std::size_t n;
    std::uint32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    // The lead byte alone does not rule out everything: E0 80 80 passes the loop but decodes to 0,
    // below 0x800, and ED A0 80 decodes to the surrogate D800. Two-byte forms need no test, as C2
    // already starts at 0x80.
    if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

std::optional<ns::Value> SBJsonParser::objectWithString(std::optional<std::string_view> repr) {
  auto o = fragmentWithString(repr);
  if (!o) return std::nullopt;
  // fragmentWithString has cleared the trace, so a scalar such as 12 ends with error 4 as its
  // single entry.
  if (!o->asDict() && !o->asArray()) {
    addErrorWithCode_description(kSBJsonErrorFragment, "Valid fragment, but not JSON");
    return std::nullopt;
  }
  return o;
}

std::optional<ns::Value> SBJsonParser::fragmentWithString(std::optional<std::string_view> repr) {
  clearErrorTrace();
  if (!repr) {
    addErrorWithCode_description(kSBJsonErrorInput, "Input was 'nil'");
    return std::nullopt;
  }
  depth_ = 0;
  // The view is not a copy: the caller's text must stay alive until the call returns, and text_ is
  // emptied below so that no stale view remains.
  text_ = *repr;
  // A zero byte ends the input, as it would end a C string.
  if (auto nul = text_.find('\0'); nul != std::string_view::npos) text_ = text_.substr(0, nul);
  // With the cut made, text_ holds no zero byte, so a 0 from peek() means the end of input and
  // nothing else.
  c_ = 0;
  ns::Value o;
  bool ok = scanValue(o);
  if (ok) {
    skipWhitespace();
    if (c_ < text_.size()) {
      addErrorWithCode_description(kSBJsonErrorTrailingGarbage, "Garbage after JSON");
      ok = false;
    }
  }
  text_ = {};
  if (!ok) return std::nullopt;
  return o;
}

void SBJsonParser::skipWhitespace() {
  while (c_ < text_.size() && isSpace(static_cast<unsigned char>(text_[c_]))) ++c_;
}

bool SBJsonParser::scanValue(ns::Value& o) {
  skipWhitespace();
  if (c_ >= text_.size()) {
    addErrorWithCode_description(kSBJsonErrorEOF, "Unexpected end of string");
    return false;
  }
  const unsigned char ch = peek();
  ++c_;
  switch (ch) {
    case '[': return scanRestOfArray(o);
    case '{': return scanRestOfDictionary(o);
    case '"': {
      std::string s;
      if (!scanRestOfString(s)) return false;
      o = ns::Value(std::move(s));
      return true;
    }
    case 'n': return scanRestOfNull(o);
    case 't': return scanRestOfTrue(o);
    case 'f': return scanRestOfFalse(o);
    case '+': addErrorWithCode_description(kSBJsonErrorParseNumber, "Leading + disallowed in number"); return false;
    default:
      if (ch == '-' || isDigit(ch)) {
        // scanNumber needs the first character itself, the sign or digit, so the step past it is
        // undone.
        --c_;
        return scanNumber(o);
      }
      addErrorWithCode_description(kSBJsonErrorParse, "Unrecognised leading character");
      return false;
  }
}

bool SBJsonParser::scanRestOfNull(ns::Value& o) {
  // c_ is at most text_.size() here, so substr cannot throw; near the end it gives a shorter
  // piece, which fails the comparison.
  if (text_.substr(c_, 3) == "ull") {
    c_ += 3;
    o = ns::Value();
    return true;
  }
  addErrorWithCode_description(kSBJsonErrorParse, "Expected 'null'");
  return false;
}

bool SBJsonParser::scanRestOfTrue(ns::Value& o) {
  if (text_.substr(c_, 3) == "rue") {
    c_ += 3;
    o = ns::Value(true);
    return true;
  }
  addErrorWithCode_description(kSBJsonErrorParse, "Expected 'true'");
  return false;
}

bool SBJsonParser::scanRestOfFalse(ns::Value& o) {
  if (text_.substr(c_, 4) == "alse") {
    c_ += 4;
    o = ns::Value(false);
    return true;
  }
  addErrorWithCode_description(kSBJsonErrorParse, "Expected 'false'");
  return false;
}

bool SBJsonParser::scanRestOfArray(ns::Value& o) {
  // depth_ goes back down just on the success path; after a failure the whole parse is given up
  // and the next call starts again from 0. At the default limit of 512 the 513th open container
  // fails.
  if (!enterLevel()) return false;
  ns::Array a;
  a.reserve(8);
  while (c_ < text_.size()) {
    skipWhitespace();
    if (peek() == ']') {
      ++c_;
      --depth_;
      o = ns::Value(std::move(a));
      return true;
    }
    ns::Value v;
    if (!scanValue(v)) {
      addErrorWithCode_description(kSBJsonErrorParse, "Expected value while parsing array");
      return false;
    }
    a.push_back(std::move(v));
    skipWhitespace();
    // The comma is optional, so [1 2] reads as two values. After a comma a closing bracket is an
    // error, while [1,,2] fails in scanValue, which does not accept a comma as the start of a
    // value.
    if (peek() == ',') {
      ++c_;
      skipWhitespace();
      if (peek() == ']') {
        addErrorWithCode_description(kSBJsonErrorTrailingComma, "Trailing comma disallowed in array");
        return false;
      }
    }
  }
  addErrorWithCode_description(kSBJsonErrorEOF, "End of input while parsing array");
  return false;
}

bool SBJsonParser::scanRestOfDictionary(ns::Value& o) {
  if (!enterLevel()) return false;
  ns::Dict d;
  while (c_ < text_.size()) {
    skipWhitespace();
    if (peek() == '}') {
      ++c_;
      --depth_;
      o = ns::Value(std::move(d));
      return true;
    }
    std::string key;
    bool haveKey = false;
    if (peek() == '"') {
      ++c_;
      haveKey = scanRestOfString(key);
    }
    if (!haveKey) {
      addErrorWithCode_description(kSBJsonErrorParse, "Object key string expected");
      return false;
    }
    skipWhitespace();
    if (peek() != ':') {
      addErrorWithCode_description(kSBJsonErrorParse, "Expected ':' separating key and value");
      return false;
    }
    ++c_;
    ns::Value v;
    if (!scanValue(v)) {
      addErrorWithCode_description(kSBJsonErrorParse, ns::format("Object value expected for key: %@", key));
      return false;
    }
    d[key] = std::move(v);
    skipWhitespace();
    if (peek() == ',') {
      ++c_;
      skipWhitespace();
      if (peek() == '}') {
        addErrorWithCode_description(kSBJsonErrorTrailingComma, "Trailing comma disallowed in object");
        return false;
      }
    }
  }
  addErrorWithCode_description(kSBJsonErrorEOF, "End of input while parsing object");
  return false;
}

bool SBJsonParser::scanRestOfString(std::string& o) {
  o.clear();
  o.reserve(16);
  do {
    // Take the longest plain run in one piece.
    std::size_t len = 0;
    // A run stops at ASCII bytes, which never occur inside a multi-byte UTF-8 sequence, so
    // checking each run by itself cannot split a valid character.
    while (c_ + len < text_.size()) {
      const unsigned char b = static_cast<unsigned char>(text_[c_ + len]);
      if (b == '"' || b == '\\' || b < 0x20) break;
      ++len;
    }
    if (len) {
      const std::string_view run = text_.substr(c_, len);
      // Bytes that are not UTF-8 would make a string no caller can trust.
      if (!validUTF8(run)) {
        addErrorWithCode_description(kSBJsonErrorParse, "Invalid UTF-8 in string");
        return false;
      }
      o.append(run);
      c_ += len;
    }
    const unsigned char ch = peek();
    if (ch == '"') {
      ++c_;
      return true;
    }
    if (ch == '\\') {
      ++c_;
      const unsigned char esc = peek();
      // Quote, slash and backslash stand for themselves, so uc starts as the escape character; the
      // other cases replace it.
      std::uint32_t uc = esc;
      switch (esc) {
        case '\\':
        case '/':
        case '"': break;
        case 'b': uc = 0x08; break;
        case 'f': uc = 0x0C; break;
        case 'n': uc = 0x0A; break;
        case 'r': uc = 0x0D; break;
        case 't': uc = 0x09; break;
        case 'u':
          ++c_;
          if (!scanUnicodeChar(uc)) {
            addErrorWithCode_description(kSBJsonErrorUnicode, "Broken unicode character");
            return false;
          }
          --c_;  // the common step below moves past the escape's last digit
          break;
        default:
          addErrorWithCode_description(kSBJsonErrorEscape, ns::format("Illegal escape sequence '0x%x'", esc));
          return false;
      }
      appendUTF8(o, uc);
      ++c_;
    } else {
      // A control byte, or the end of input (reported as 0).
      addErrorWithCode_description(kSBJsonErrorControl, ns::format("Unescaped control character '0x%x'", ch));
      return false;
    }
  } while (c_ < text_.size());
  // Reached when the text ends right after a complete escape; if it ends after plain characters,
  // the peek() above gives 0 and the control error is reported.
  addErrorWithCode_description(kSBJsonErrorEOF, "Unexpected EOF while parsing string");
  return false;
}

bool SBJsonParser::scanHexQuad(std::uint32_t& x) {
  x = 0;
  for (int i = 0; i < 4; ++i) {
    const int d = hexDigit(peek());
    if (d < 0) {
      addErrorWithCode_description(kSBJsonErrorUnicode, "Missing hex digit in quad");
      return false;
    }
    ++c_;
    x = x * 16 + static_cast<std::uint32_t>(d);
  }
  return true;
}

bool SBJsonParser::scanUnicodeChar(std::uint32_t& x) {
  std::uint32_t hi = 0;
  if (!scanHexQuad(hi)) {
    addErrorWithCode_description(kSBJsonErrorUnicode, "Missing hex quad");
    return false;
  }
  if (hi >= 0xD800 && hi <= 0xDBFF) {
    std::uint32_t lo = 0;
    bool haveLow = false;
    if (peek() == '\\' && peek(1) == 'u') {
      c_ += 2;
      haveLow = scanHexQuad(lo);
    }
    if (!haveLow) {
      addErrorWithCode_description(kSBJsonErrorUnicode, "Missing low character in surrogate pair");
      return false;
    }
    if (lo < 0xDC00 || lo > 0xDFFF) {
      addErrorWithCode_description(kSBJsonErrorUnicode, "Invalid low surrogate char");
      return false;
    }
    // Each half carries ten bits: D83D DE00 gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
    hi = 0x10000 + (hi - 0xD800) * 0x400 + (lo - 0xDC00);
  } else if (hi >= 0xDC00 && hi <= 0xDFFF) {
    addErrorWithCode_description(kSBJsonErrorUnicode, "Invalid high character in surrogate pair");
    return false;
  }
  x = hi;
  return true;
}

bool SBJsonParser::scanNumber(ns::Value& o) {
  const std::size_t start = c_;
  if (peek() == '-') ++c_;
  // A zero must stand alone before the point or exponent: 0.5 and -0 pass, 01 does not.
  if (peek() == '0') {
    ++c_;
    if (isDigit(peek())) {
      addErrorWithCode_description(kSBJsonErrorParseNumber, "Leading 0 disallowed in number");
      return false;
    }
  } else if (!isDigit(peek()) && c_ != start) {
    // c_ has moved past start only if there was a minus; without one, scanValue has already seen a
    // digit here.
    addErrorWithCode_description(kSBJsonErrorParseNumber, "No digits after initial minus");
    return false;
  } else {
    while (isDigit(peek())) ++c_;
  }
  if (peek() == '.') {
    ++c_;
    if (!isDigit(peek())) {
      addErrorWithCode_description(kSBJsonErrorParseNumber, "No digits after decimal point");
      return false;
    }
    while (isDigit(peek())) ++c_;
  }
  if (peek() == 'e' || peek() == 'E') {
    ++c_;
    if (peek() == '-' || peek() == '+') ++c_;
    if (!isDigit(peek())) {
      addErrorWithCode_description(kSBJsonErrorParseNumber, "No digits after exponent");
      return false;
    }
    while (isDigit(peek())) ++c_;
  }
  // -12.5e3 reaches this as those seven characters; the scan stops at the first character that
  // does not fit and leaves it to the caller.
  auto number = ns::Decimal::fromString(text_.substr(start, c_ - start));
  if (!number || number->isNaN()) {
    addErrorWithCode_description(kSBJsonErrorParseNumber, "Failed creating decimal instance");
    return false;
  }
  o = ns::Value(*number);
  return true;
}

}  // namespace kelvo
