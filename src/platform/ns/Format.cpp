/*
 * Expands a format string against arguments that already carry their own type, so a conversion
 * letter chooses how a value is written, not how it is read. vformat walks the string once: it
 * copies literal runs, parses a directive, takes an argument by index and renders it by its kind.
 * printf sees a directive rebuilt from the parsed parts, with a length modifier that fits the
 * value passed. A mismatch is reported without ending the call. The hook is the one mutable state
 * that calls share.
 */
#include "ns/Format.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "ns/Error.h"
#include "ns/Text.h"

namespace ns {
namespace {

std::atomic<void (*)(const char*)> gMismatchHook{nullptr};

// The flag belongs to one vformat call, so a format with several bad arguments is reported once,
// at the first.
void reportMismatch(const char* fmt, bool& reported) {
  if (reported) return;
  reported = true;
  if (auto hook = gMismatchHook.load()) {
    hook(fmt);
    return;
  }
  std::fprintf(stderr, "format: arguments do not match \"%s\"\n", fmt ? fmt : "(null)");
}

// The value goes through varargs unchecked, so the directive's letter and length modifier must fit
// its type. snprintf returns the full length even when it truncates: "%.200f" of 1.0 returns 202,
// so it is formatted again into 203 bytes, and the NUL is trimmed off.
std::string printfOne(const std::string& directive, auto value) {
  char small[128];
  int n = std::snprintf(small, sizeof small, directive.c_str(), value);
  if (n < 0) return {};
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), directive.c_str(), value);
  big.resize(static_cast<std::size_t>(n));
  return big;
}

// Pads a finished text to the width, as printf does for %s.
std::string pad(std::string text, int width, bool left) {
  // Width counts bytes, not characters. The test for a positive width also keeps -1 (no width)
  // from becoming a huge size in the cast.
  if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
    std::string fill(static_cast<std::size_t>(width) - text.size(), ' ');
    text = left ? text + fill : fill + text;
  }
  return text;
}

}  // namespace

void setFormatMismatchHook(void (*hook)(const char*)) { gMismatchHook.store(hook); }

std::string describe(const std::string& s) { return s; }
std::string describe(std::string_view s) { return std::string(s); }
std::string describe(const char* s) { return s ? s : "(null)"; }
std::string describe(const Value& v) { return v.description(); }
std::string describe(const Object& o) { return o.description(); }
std::string describe(const Date& d) { return d.description(); }
std::string describe(const Decimal& d) { return d.stringValue(); }
std::string describe(const Error& e) { return e.description(); }
std::string describe(long long i) { return std::to_string(i); }
std::string describe(unsigned long long i) { return std::to_string(i); }
// NaN must be caught first, as it equals nothing and would fail the round trip below. 0.1 comes
// back at 15 digits and prints as "0.1"; 0.1 + 0.2 needs 17 and prints as "0.30000000000000004".
std::string describe(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  // Shortest text that reads back as the same double.
  for (int prec = 15; prec <= 17; ++prec) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", prec, d);
    if (std::strtod(buf, nullptr) == d) return buf;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  return buf;
}

std::string Date::description() const {
  double secs = wholeSecondsSince1970();
  std::time_t t = static_cast<std::time_t>(secs);
  // gmtime_r gives UTC whatever the process's time zone, which makes the fixed +0000 true.
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
  return buf;
}

std::string Error::description() const {
  return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + localizedDescription + "\"";
}

std::string vformat(const char* fmt, const FormatArg* args, std::size_t count) {
  std::string out;
  if (!fmt) return out;
  bool reported = false;
  std::size_t next = 0;
  // Static because take returns a reference to it.
  static const FormatArg kMissing{};

  // An index past the end yields an empty Missing argument, so "%d %d" with only 5 gives "5 ".
  auto take = [&](std::size_t index) -> const FormatArg& {
    if (index < count) return args[index];
    reportMismatch(fmt, reported);
    return kMissing;
  };

  for (const char* p = fmt; *p;) {
    if (*p != '%') {
      const char* q = std::strchr(p, '%');
      if (!q) {
        out.append(p);
        break;
      }
      out.append(p, static_cast<std::size_t>(q - p));
      p = q;
      continue;
    }
    // Kept so that a directive that is cut short or unknown can be written out as it stood.
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    // Positional argument "n$".
    std::size_t position = 0;
    {
      // Looks ahead without moving p, since the digits may be a width. In "%2$s" the '$' makes 2 a
      // position; in "%08d" there is none, so p stays and 08 is read again as flag and width.
      const char* q = p;
      std::size_t n = 0;
      while (*q >= '0' && *q <= '9') n = n * 10 + static_cast<std::size_t>(*q++ - '0');
      if (*q == '$' && q != p && n > 0) {
        position = n;
        p = q + 1;
      }
    }
    std::string flags;
    while (*p && std::strchr("-+ #0'", *p)) {
      // The grouping flag is accepted but dropped, so no thousands separators are written.
      if (*p != '\'') flags += *p;
      ++p;
    }
    int width = -1;
    if (*p == '*') {
      // A '*' takes its argument before the value does: "%*d" with 5 and 42 gives "   42". A width
      // of -5 means left-aligned in 5.
      const FormatArg& w = take(next++);
      width = static_cast<int>(w.kind == FormatArg::Kind::UInt ? static_cast<std::int64_t>(w.u) : w.i);
      if (width < 0) {
        flags += '-';
        width = -width;
      }
      ++p;
    } else if (*p >= '0' && *p <= '9') {
      width = 0;
      while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    }
    int precision = -1;
    if (*p == '.') {
      ++p;
      // A '.' without digits means precision 0. A negative precision from '*' stays negative and
      // counts as none.
      precision = 0;
      if (*p == '*') {
        const FormatArg& pr = take(next++);
        precision = static_cast<int>(pr.kind == FormatArg::Kind::UInt ? static_cast<std::int64_t>(pr.u) : pr.i);
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
      }
    }
    while (*p && std::strchr("hlqzjtL", *p)) ++p;
    // Length modifiers were skipped because the argument knows its own size: "%d" and "%lld" act
    // alike.
    char conv = *p;
    if (!conv) {
      reportMismatch(fmt, reported);
      out.append(start);
      break;
    }
    ++p;
    if (width > 100000 || precision > 100000) {  // hostile widths from string tables
      reportMismatch(fmt, reported);
      // Too large a value is dropped, not clamped: "%200000d" of 7 gives "7".
      width = width > 100000 ? -1 : width;
      precision = precision > 100000 ? -1 : precision;
    }

    const FormatArg& a = take(position ? position - 1 : next++);
    // Unnumbered directives go on after the highest position used so far: in "%2$s %s" the second
    // directive takes the third argument.
    if (position > next) next = position;
    // Only numbers go through printf; a bare %d or %u is written directly.
    const bool bare = flags.empty() && width < 0 && precision < 0;
    // Leaves out the conversion, so each caller must append the modifier and letter for the type
    // it passes.
    auto directive = [&] {
      std::string text = "%" + flags;
      if (width >= 0) text += std::to_string(width);
      if (precision >= 0) text += "." + std::to_string(precision);
      return text;
    };
    bool left = flags.find('-') != std::string::npos;

    // Serves the text conversions and is the fallback when a numeric conversion gets something
    // else: "%d" given "abc" writes "abc".
    auto asText = [&]() -> std::string {
      switch (a.kind) {
        case FormatArg::Kind::CString: return a.cs ? a.cs : "(null)";
        case FormatArg::Kind::String: return a.s;
        case FormatArg::Kind::Int: return std::to_string(a.i);
        case FormatArg::Kind::UInt: return std::to_string(a.u);
        case FormatArg::Kind::Double: return describe(a.d);
        case FormatArg::Kind::Pointer: return printfOne("%p", a.p);
        case FormatArg::Kind::Missing: return {};
      }
      return {};
    };
    auto asInt = [&](bool& ok) -> std::int64_t {
      ok = true;
      switch (a.kind) {
        case FormatArg::Kind::Int: return a.i;
        case FormatArg::Kind::UInt: return static_cast<std::int64_t>(a.u);
        case FormatArg::Kind::Double:
          // Converting a double outside the int64 range is undefined, so NaN, infinities and
          // magnitudes from 9.2e18 (just under 2^63) become 0. Others are cut toward zero: 3.9
          // gives 3.
          if (std::isfinite(a.d) && std::fabs(a.d) < 9.2e18) return static_cast<std::int64_t>(a.d);
          return 0;
        default: ok = false; return 0;
      }
    };

    switch (conv) {
      case 'd':
      case 'i': {
        bool ok;
        std::int64_t v = asInt(ok);
        if (!ok) {
          // A missing argument was already reported by take.
          if (a.kind != FormatArg::Kind::Missing) reportMismatch(fmt, reported);
          out += pad(asText(), width, left);
        } else {
          out += bare ? std::to_string(v) : printfOne(directive() + "lld", static_cast<long long>(v));
        }
        break;
      }
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        bool ok;
        std::int64_t v = asInt(ok);
        if (!ok) {
          if (a.kind != FormatArg::Kind::Missing) reportMismatch(fmt, reported);
          out += pad(asText(), width, left);
        } else {
          // Unsigned values are read from u directly. Negative ones wrap at 64 bits, as the
          // original size is not kept: an int of -1 under "%x" gives sixteen f's, not eight.
          std::uint64_t u = a.kind == FormatArg::Kind::UInt ? a.u : static_cast<std::uint64_t>(v);
          out += bare && conv == 'u' ? std::to_string(u)
                                     : printfOne(directive() + "ll" + conv, static_cast<unsigned long long>(u));
        }
        break;
      }
      case 'c':
      case 'C': {
        bool ok;
        std::int64_t v = asInt(ok);
        std::string ch;
        if (ok) {
          // The value is a code point, written as UTF-8. One outside 0 to 0x10FFFF adds nothing,
          // but the padding is still written.
          if (v >= 0 && v < 0x110000) appendUTF8(ch, static_cast<char32_t>(v));
        } else {
          if (a.kind != FormatArg::Kind::Missing) reportMismatch(fmt, reported);
          ch = asText();
        }
        out += pad(ch, width, left);
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        double d = 0;
        if (a.kind == FormatArg::Kind::Double) {
          d = a.d;
        } else if (a.kind == FormatArg::Kind::Int) {
          // Integers are converted here because printf needs a real double for these letters: 3
          // under "%f" gives "3.000000".
          d = static_cast<double>(a.i);
        } else if (a.kind == FormatArg::Kind::UInt) {
          d = static_cast<double>(a.u);
        } else {
          if (a.kind != FormatArg::Kind::Missing) reportMismatch(fmt, reported);
          out += pad(asText(), width, left);
          break;
        }
        out += printfOne(directive() + conv, d);
        break;
      }
      case 's':
      case 'S':
      case '@': {
        std::string text = asText();
        // A number under %s is reported but still written; %@ takes any kind without a report.
        if (conv != '@' &&
            (a.kind == FormatArg::Kind::Int || a.kind == FormatArg::Kind::UInt || a.kind == FormatArg::Kind::Double)) {
          reportMismatch(fmt, reported);
        }
        // Precision limits bytes, and the cut moves back off UTF-8 continuation bytes. "%.2s" of
        // "aé" (three bytes) would split the é, so it gives "a".
        if (precision >= 0 && text.size() > static_cast<std::size_t>(precision)) {
          std::size_t cut = static_cast<std::size_t>(precision);
          while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
          text.resize(cut);
        }
        out += pad(text, width, left);
        break;
      }
      case 'p': out += a.kind == FormatArg::Kind::Pointer ? printfOne("%p", a.p) : asText(); break;
      default:
        // The argument has been taken by now, so the next directive uses the one after it.
        reportMismatch(fmt, reported);
        out.append(start, static_cast<std::size_t>(p - start));
        break;
    }
  }
  return out;
}

}  // namespace ns
