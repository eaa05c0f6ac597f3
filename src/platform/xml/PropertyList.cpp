/*
 * Turns an ns::Value tree into property-list XML and parses such text back. For writing,
 * dataFromValue measures the nesting with depthOf, then Writer recurses through the tree,
 * appending to one string and raising flags that are logged at the end. For reading, Parser
 * reports tags and text to Builder, which keeps a stack with one frame per open element and moves
 * a finished value into the frame beneath, or into result at the top. The first error stops the
 * parse, and valueFromData logs it and returns nullopt.
 */
#include "xml/PropertyList.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ns/Format.h"
#include "ns/Log.h"
#include "ns/Text.h"
#include "xml/Parser.h"

namespace xml {
namespace {

// ---------------------------------------------------------------- writing

// Readers accept any document type line, so ours names only the format.
constexpr const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist SYSTEM \"PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// A character's position is its 6-bit value. base64 indexes this table and decodeBase64 searches
// it, so the order must stay as it is.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Length of a well-formed UTF-8 sequence at s[i] allowed in XML 1.0, or 0.
std::size_t xmlCharLength(std::string_view s, std::size_t i) {
  char32_t cp;
  std::size_t len = ns::decodeUTF8(s, i, &cp);
  // U+FFFE and U+FFFF can be encoded in UTF-8, but XML 1.0 excludes them, so they are reported
  // like a broken sequence.
  if (cp == 0xFFFE || cp == 0xFFFF) return 0;
  return len;
}

// Escapes markup characters. XML 1.0 cannot carry most control characters or
// broken UTF-8, and a file holding them could never be read back; they are
// replaced (U+FFFD) so the rest of the value survives. CR is kept as a
// character reference because readers turn a raw CR into LF.
void appendEscaped(std::string& out, std::string_view s, bool* replaced) {
  for (std::size_t i = 0; i < s.size();) {
    char c = s[i];
    switch (c) {
      case '&':
        out += "&amp;";
        ++i;
        continue;
      case '<':
        out += "&lt;";
        ++i;
        continue;
      case '>':
        out += "&gt;";
        ++i;
        continue;
      case '\r':
        out += "&#13;";
        ++i;
        continue;
      default: break;
    }
    auto uc = static_cast<unsigned char>(c);
    // CR was dealt with in the switch, so tab and LF are the only bytes below 0x20 that get past
    // this test.
    if (uc < 0x20 && c != '\t' && c != '\n') {
      out += "\xEF\xBF\xBD";
      *replaced = true;
      ++i;
      continue;
    }
    std::size_t len = xmlCharLength(s, i);
    // Skipping a single byte lets the scan pick up the next well-formed character after a broken
    // sequence. The three bytes of U+FFFE therefore become three U+FFFD.
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      *replaced = true;
      ++i;
      continue;
    }
    out.append(s.data() + i, len);
    i += len;
  }
}

std::string realText(double d) {
  // parseReal accepts these spellings again, after taking off the sign.
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "+infinity" : "-infinity";
  char buf[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // which fits easily in 64 bytes.
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from 1 March, which puts the leap day last. For 1970-01-01, y becomes 1969,
  // era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  // Integer division truncates toward zero, so a negative year is lowered by 399 first to round
  // down. Year -1 falls in era -1 with yoe 399, and yoe stays within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // With months numbered from March as 0, (153 * month + 2) / 5 is the number of days before the
  // month: 0 for March, 31 for April, 61 for May.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The leap days are taken out before dividing by 365, otherwise the last day of a leap cycle
  // would count as a further year. The era's last day, doe 146096, gives 145999 / 365 = 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2);
}

std::string dateText(ns::Date date) {
  double t = date.wholeSecondsSince1970();
  // A non-finite value cannot be converted to an integer, and the bound keeps the conversion in
  // range. Such dates are written as the start of 1970.
  if (!std::isfinite(t) || std::fabs(t) > 1e14) t = 0;
  auto secs = static_cast<std::int64_t>(t);
  // Days are rounded down for times before 1970, so rem stays within 0 to 86399. One second before
  // 1970 gives day -1 and rem 86399, which is 1969-12-31T23:59:59Z.
  std::int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  std::int64_t rem = secs - days * 86400;
  std::int64_t y;
  unsigned m, d;
  civilFromDays(days, &y, &m, &d);
  return ns::format("%04lld-%02u-%02uT%02d:%02d:%02dZ", static_cast<long long>(y), m, d, static_cast<int>(rem / 3600),
                    static_cast<int>(rem / 60 % 60), static_cast<int>(rem % 60));
}

std::string base64(const ns::Data& data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  // One or two bytes remain. Missing bits count as zero and '=' fills the group to four
  // characters: the byte 01 gives "AQ==", the bytes 01 02 give "AQI=".
  if (i < data.size()) {
    std::uint32_t v = data[i] << 16;
    if (i + 1 < data.size()) v |= data[i + 1] << 8;
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += i + 1 < data.size() ? kBase64[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The two flags are raised and never lowered while writing, so dataFromValue logs each kind of
// loss once, however often it happened.
struct Writer {
  std::string out;
  bool replaced = false;
  bool untyped = false;

  void indent(int depth) { out.append(static_cast<std::size_t>(depth), '\t'); }

  void leaf(int depth, const char* tag, const std::string& text) {
    indent(depth);
    out += ns::format("<%s>", tag);
    appendEscaped(out, text, &replaced);
    out += ns::format("</%s>\n", tag);
  }

  // Recurses once per nesting level and has no limit of its own, so the caller checks the depth
  // first. Each case dereferences the accessor that belongs to the type just tested.
  void write(const ns::Value& v, int depth) {
    using T = ns::Value::Type;
    switch (v.type()) {
      case T::Bool:
        indent(depth);
        out += *v.asBool() ? "<true/>\n" : "<false/>\n";
        break;
      case T::Int: leaf(depth, "integer", std::to_string(*v.asInt())); break;
      case T::Double: leaf(depth, "real", realText(*v.asDouble())); break;
      case T::Decimal: leaf(depth, "real", v.asDecimal()->stringValue()); break;
      case T::String: leaf(depth, "string", *v.asString()); break;
      case T::Date: leaf(depth, "date", dateText(*v.asDate())); break;
      case T::Data: leaf(depth, "data", base64(*v.asData())); break;
      case T::Array: {
        const auto& a = *v.asArray();
        indent(depth);
        if (a.empty()) {
          out += "<array/>\n";
          break;
        }
        out += "<array>\n";
        for (const auto& item : a) write(item, depth + 1);
        indent(depth);
        out += "</array>\n";
        break;
      }
      case T::Dict: {
        const auto& d = *v.asDict();
        indent(depth);
        if (d.empty()) {
          out += "<dict/>\n";
          break;
        }
        out += "<dict>\n";
        // Key and value are written as siblings in this order because Builder pairs a value with
        // the key that came before it.
        for (const auto& [key, item] : d) {
          leaf(depth + 1, "key", key);
          write(item, depth + 1);
        }
        indent(depth);
        out += "</dict>\n";
        break;
      }
      case T::Null:
      case T::Object:
        // Something must be written even here: a dictionary key with no value after it would make
        // Builder reject the whole document.
        untyped = true;
        leaf(depth, "string", "");
        break;
    }
  }
};

// ---------------------------------------------------------------- reading

constexpr int kMaxDepth = 256;

// Accepts an optional sign, then decimal digits or 0x and hexadecimal digits, with whitespace
// around them; "-0x10" gives -16. On failure *out is left unchanged.
bool parseInteger(std::string_view s, std::int64_t* out) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  std::uint64_t magnitude = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
  // The whole text must be used up, so "12a" fails, as does a magnitude that needs more than 64
  // bits.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  if (negative) {
    // The negative range reaches one further than the positive, so a magnitude of
    // 9223372036854775808 is allowed here. Subtracting in unsigned arithmetic avoids signed
    // overflow for it.
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) return false;
    *out = static_cast<std::int64_t>(0 - magnitude);
  } else {
    // Unsigned 64-bit values above the signed range keep their bits.
    *out = static_cast<std::int64_t>(magnitude);
  }
  return true;
}

bool parseReal(std::string_view s, double* out) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  bool negative = false;
  // from_chars does not accept a leading '+', so the sign is removed here and applied at the end.
  // This also lets "+infinity" and "-infinity" match below.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  double v = 0;
  if (s == "nan") {
    v = std::numeric_limits<double>::quiet_NaN();
  } else if (s == "inf" || s == "infinity") {
    v = std::numeric_limits<double>::infinity();
  } else {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars leaves v untouched when the number is out of range, so strtod supplies the
    // nearest limit, such as infinity for "1e999".
    if (r.ec == std::errc::result_out_of_range) {
      v = std::strtod(std::string(s).c_str(), nullptr);
    } else if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
      return false;
    }
  }
  *out = negative ? -v : v;
  return true;
}

bool parseDate(std::string_view s, ns::Date* out) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  // YYYY-MM-DDTHH:MM:SS[.fff]Z
  int y, mo, d, h, mi, sec;
  char z = 0;
  int consumed = 0;
  std::string text(s);
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &sec, &consumed) != 6) return false;
  // The widths in the format are maximums, so "2024-1-2T03:04:05" also yields six fields.
  // Requiring 19 characters insists on full-width fields.
  if (consumed != 19) return false;
  double fraction = 0;
  std::size_t pos = 19;
  if (pos < text.size() && text[pos] == '.') {
    // The slice starts at the dot, so ".25" is read as 0.25. A dot without digits is refused.
    std::size_t start = pos;
    ++pos;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos == start + 1) return false;
    fraction = std::strtod(text.substr(start, pos - start).c_str(), nullptr);
  }
  if (pos < text.size()) z = text[pos++];
  if (z != 'Z' || pos != text.size()) return false;
  // "%2d" also reads a sign, hence the tests for negative values. Second 60 is accepted and the
  // sum below carries it into the next minute.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60 || h < 0 || mi < 0 || sec < 0) return false;
  std::int64_t days = daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  double since1970 = static_cast<double>(days) * 86400.0 + h * 3600 + mi * 60 + sec + fraction;
  *out = ns::Date::dateWithTimeIntervalSince1970(since1970);
  return true;
}

// Shifts in 6 bits per character and takes out a byte once 8 are there. "AQI=" yields 01 and then
// 02, and the 2 bits left over are dropped. Bytes decoded before a failure remain in *out.
bool decodeBase64(std::string_view s, ns::Data* out) {
  std::uint32_t buffer = 0;
  int bits = 0;
  int padding = 0;
  for (char c : s) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    if (padding) return false;  // data after the padding
    const char* p = std::strchr(kBase64, c);
    // strchr also finds the table's terminating zero, so a zero character needs its own test.
    if (!p || c == '\0') return false;
    buffer = (buffer << 6) | static_cast<std::uint32_t>(p - kBase64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
    }
  }
  return padding <= 2;
}

class Builder : public ParserDelegate {
 public:
  std::optional<ns::Value> result;
  std::string error;

  void parser_didStartElement(Parser* p, const std::string& name, const std::map<std::string, std::string>&) override {
    if (static_cast<int>(stack_.size()) >= kMaxDepth) return fail(p, "nesting too deep");
    if (!stack_.empty() && stack_.back().kind == Kind::Leaf)
      return fail(p, ns::format("<%@> inside <%@>", name, stack_.back().tag));
    if (name == "plist") {
      if (!stack_.empty() || sawRoot_) return fail(p, "misplaced <plist>");
      sawRoot_ = true;
      stack_.push_back(Frame{Kind::Plist, name});
      return;
    }
    bool isKey = name == "key";
    if (!stack_.empty()) {
      Frame& parent = stack_.back();
      // Keys and values must alternate: a key is refused while another is pending, and a value is
      // refused while none is.
      if (parent.kind == Kind::Dict && isKey == parent.pendingKey.has_value())
        return fail(p, isKey ? "two keys in a row" : "value without a key");
      if (parent.kind != Kind::Dict && isKey) return fail(p, "<key> outside a dictionary");
      if (parent.kind == Kind::Plist && parent.value) return fail(p, "more than one top value");
    } else {
      // Reached when a value is itself the root element, without <plist> around it; that form is
      // accepted.
      if (sawRoot_ || result) return fail(p, "more than one top value");
      sawRoot_ = true;
    }
    if (name == "dict") {
      stack_.push_back(Frame{Kind::Dict, name, ns::Value(ns::Dict{})});
    } else if (name == "array") {
      stack_.push_back(Frame{Kind::Array, name, ns::Value(ns::Array{})});
    } else if (isKey || name == "string" || name == "integer" || name == "real" || name == "date" || name == "data" ||
               name == "true" || name == "false") {
      stack_.push_back(Frame{Kind::Leaf, name});
    } else {
      fail(p, ns::format("unknown element <%@>", name));
    }
  }

  void parser_foundCharacters(Parser* p, const std::string& text) override { addText(p, text); }
  void parser_foundCDATA(Parser* p, const std::string& text) override { addText(p, text); }

  void parser_didEndElement(Parser* p, const std::string&) override {
    if (stack_.empty()) return fail(p, "unbalanced end tag");
    // The frame is taken off before its value is built, so that stack_.back() below is the parent.
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    ns::Value value;
    bool isKey = false;
    switch (frame.kind) {
      case Kind::Plist:
        if (!frame.value) return fail(p, "empty <plist>");
        result = std::move(*frame.value);
        return;
      case Kind::Dict:
        if (frame.pendingKey) return fail(p, ns::format("key \"%@\" without a value", *frame.pendingKey));
        value = std::move(*frame.value);
        break;
      case Kind::Array: value = std::move(*frame.value); break;
      case Kind::Leaf:
        if (!leafValue(frame, &value, &isKey)) return fail(p, ns::format("bad <%@> value", frame.tag));
        break;
    }
    if (stack_.empty()) {
      result = std::move(value);
      return;
    }
    Frame& parent = stack_.back();
    if (parent.kind == Kind::Plist) {
      parent.value = std::move(value);
    } else if (parent.kind == Kind::Array) {
      parent.value->asArray()->push_back(std::move(value));
    } else if (isKey) {
      // The key waits in the parent until its value is complete. If a key occurs twice, the later
      // value replaces the earlier one.
      parent.pendingKey = *value.asString();
    } else {
      (*parent.value->asDict())[*parent.pendingKey] = std::move(value);
      parent.pendingKey.reset();
    }
  }

 private:
  enum class Kind { Plist, Dict, Array, Leaf };
  struct Frame {
    Frame(Kind k, std::string t, std::optional<ns::Value> v = std::nullopt)
        : kind(k), tag(std::move(t)), value(std::move(v)) {}
    Kind kind;
    std::string tag;
    // The growing container in a Dict or Array frame, the finished child in a Plist frame, and
    // empty in a Leaf frame.
    std::optional<ns::Value> value;
    // Set from the end of a <key> to the end of the value that follows it.
    std::optional<std::string> pendingKey;
    std::string text;
  };

  void fail(Parser* p, const std::string& message) {
    // The first message is kept, and valueFromData prefers it to the parser's own.
    if (error.empty()) error = message;
    p->abortParsing();
  }

  void addText(Parser* p, const std::string& text) {
    if (!stack_.empty() && stack_.back().kind == Kind::Leaf) {
      // Text can arrive in chunks that split a number or a word, so it is only collected here and
      // interpreted at the end tag.
      stack_.back().text += text;
      return;
    }
    // Whitespace between elements, such as the writer's own tabs and line ends, is let through.
    for (char c : text)
      if (!std::isspace(static_cast<unsigned char>(c))) return fail(p, "text outside a value");
  }

  static bool leafValue(Frame& f, ns::Value* out, bool* isKey) {
    if (f.tag == "key" || f.tag == "string") {
      *isKey = f.tag == "key";
      *out = ns::Value(std::move(f.text));
      return true;
    }
    auto blank = [&] {
      for (char c : f.text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
      return true;
    };
    if (f.tag == "true" || f.tag == "false") {
      if (!blank()) return false;
      *out = ns::Value(f.tag == "true");
      return true;
    }
    if (f.tag == "integer") {
      std::int64_t i = 0;
      if (!parseInteger(f.text, &i)) return false;
      *out = ns::Value(static_cast<long long>(i));
      return true;
    }
    if (f.tag == "real") {
      double d = 0;
      if (!parseReal(f.text, &d)) return false;
      *out = ns::Value(d);
      return true;
    }
    if (f.tag == "date") {
      ns::Date d;
      if (!parseDate(f.text, &d)) return false;
      *out = ns::Value(d);
      return true;
    }
    // parser_didStartElement admits no other leaf tags, so this one is "data".
    ns::Data data;
    if (!decodeBase64(f.text, &data)) return false;
    *out = ns::Value(std::move(data));
    return true;
  }

  std::vector<Frame> stack_;
  bool sawRoot_ = false;
};

// Values nested deeper than the reader accepts would not come back.
int depthOf(const ns::Value& v, int limit) {
  // A scalar or an empty container counts as 1. The limit also bounds this function's own
  // recursion on a very deep value.
  if (limit <= 0) return 0;
  int deepest = 0;
  if (auto a = v.asArray())
    for (const auto& item : *a) deepest = std::max(deepest, depthOf(item, limit - 1));
  if (auto d = v.asDict())
    for (const auto& [key, item] : *d) deepest = std::max(deepest, depthOf(item, limit - 1));
  return deepest + 1;
}

}  // namespace

std::string PropertyList::dataFromValue(const ns::Value& value) {
  Writer w;
  w.out = kHeader;
  // <plist> occupies one of Builder's frames. At most 254 levels of values pass this test, making
  // 255 frames with <plist>, within kMaxDepth.
  if (depthOf(value, kMaxDepth) >= kMaxDepth - 1) {
    ns::Log("PropertyList: value nested too deeply; writing an empty dictionary");
    w.out += "<dict/>\n";
  } else {
    w.write(value, 0);
  }
  w.out += "</plist>\n";
  if (w.replaced) ns::Log("PropertyList: characters XML cannot carry were replaced");
  if (w.untyped) ns::Log("PropertyList: a value without a property-list type was written as an empty string");
  return w.out;
}

std::optional<ns::Value> PropertyList::valueFromData(std::string_view data) {
  Builder builder;
  Parser parser;
  parser.setDelegate(&builder);
  bool ok = parser.parse(data);
  if (!ok || !builder.result) {
    // A refusal by Builder reaches the parser only as an abort, so Builder's message is the more
    // precise one.
    std::string why = !builder.error.empty() ? builder.error : parser.errorMessage();
    if (why.empty()) why = "no value";
    ns::Log("PropertyList: malformed property list (line %d, column %d): %@", parser.lineNumber(),
            parser.columnNumber(), why);
    return std::nullopt;
  }
  // A member is not moved implicitly on return, so without std::move the whole tree would be
  // copied.
  return std::move(builder.result);
}

}  // namespace xml
