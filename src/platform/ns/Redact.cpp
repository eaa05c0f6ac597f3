#include "ns/Redact.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <mutex>
#include <set>
#include <vector>

#include "ns/Text.h"

namespace ns {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (lower(c) >= 'a' && lower(c) <= 'f'); }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
  return at <= text.size() && text.size() - at >= word.size() && equalsNoCase(text.substr(at, word.size()), word);
}

bool containsNoCase(std::string_view text, std::string_view word) {
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
    if (startsWithNoCase(text, i, word)) return true;
  return false;
}

bool isCredentialHeader(std::string_view name) {
  for (std::string_view header : {"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie"})
    if (equalsNoCase(name, header)) return true;
  return false;
}

// The length of an escape standing for one character at i: "%XX" of a URL or form body, "\x" or "\uXXXX" of a
// JSON string; 0 when none starts there.
std::size_t escapeAt(std::string_view text, std::size_t i) {
  const std::size_t n = text.size();
  if (text[i] == '%' && i + 2 < n && isHex(text[i + 1]) && isHex(text[i + 2])) return 3;
  if (text[i] != '\\' || i + 1 >= n) return 0;
  if (text[i + 1] == 'u' && i + 5 < n && isHex(text[i + 2]) && isHex(text[i + 3]) && isHex(text[i + 4]) &&
      isHex(text[i + 5]))
    return 6;
  return 2;
}

// The length of a line end at i: a real one, or one escaped in a JSON string or a URL; 0 when none starts
// there. *feed tells a line feed from a carriage return.
std::size_t lineEndAt(std::string_view text, std::size_t i, bool* feed = nullptr) {
  bool lf = false;
  std::size_t length = 0;
  if (text[i] == '\n' || text[i] == '\r') {
    lf = text[i] == '\n';
    length = 1;
  } else if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 'r')) {
    lf = text[i + 1] == 'n';
    length = 2;
  } else if (startsWithNoCase(text, i, "\\u000a") || startsWithNoCase(text, i, "\\u000d")) {
    lf = lower(text[i + 5]) == 'a';
    length = 6;
  } else if (startsWithNoCase(text, i, "%0a") || startsWithNoCase(text, i, "%0d")) {
    lf = lower(text[i + 2]) == 'a';
    length = 3;
  }
  if (feed) *feed = lf;
  return length;
}

// Where a line ends from i on (escapes skipped whole).
std::size_t lineEndFrom(std::string_view text, std::size_t i) {
  while (i < text.size() && lineEndAt(text, i) == 0) {
    const std::size_t e = escapeAt(text, i);
    i += e == 0 ? 1 : e;
  }
  return i < text.size() ? i : text.size();
}

// What lies between a name's end and its value kept, then the marker for the value, which runs to the line's
// end. Returns that end.
std::size_t redactRestOfLine(std::string_view text, std::size_t nameEnd, std::size_t value, std::string& out) {
  const std::size_t eol = lineEndFrom(text, value);
  out.append(text.substr(nameEnd, value - nameEnd));
  if (eol > value) out.append(kRedactedMarker);
  return eol;
}

// Where an unquoted value ends: what closes a field in a query, a form body or
// a log line (", " separates the log's own fields), and the closing quote or
// line end of a JSON string the value stands in. An encoded "&" or "#" closes
// only a field that is itself encoded (inside another URL's query): in a field
// of its own it is part of the value.
bool endsValue(std::string_view text, std::size_t i, bool encodedField = true) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c <= ' ' || c == 0x7f || c == '&' || c == '#' || c == ';' || c == '"' || c == '\'' || c == '<' || c == '>')
    return true;
  if (c == ',') return i + 1 == text.size() || static_cast<unsigned char>(text[i + 1]) <= ' ';
  if (c == '\\')
    return i + 1 < text.size() &&
           (text[i + 1] == '"' || text[i + 1] == 'n' || text[i + 1] == 'r' || text[i + 1] == 't' || text[i + 1] == 'u');
  return encodedField && c == '%' && (startsWithNoCase(text, i, "%26") || startsWithNoCase(text, i, "%23"));
}

std::size_t skipBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && isBlank(text[i])) ++i;
  return i;
}

// A quoted value from just after its opening quote `quote` ("\"", "'", the
// escaped "\\\"" of a JSON string or the percent-encoded "%22"): the marker for
// its content, up to the closing quote or the line's end. Returns where the
// closing quote is.
std::size_t redactQuoted(std::string_view text, std::size_t start, std::string_view quote, std::string& out) {
  const std::size_t n = text.size();
  std::size_t i = start;
  while (i < n && !startsWithNoCase(text, i, quote)) {
    if (quote == "%22") {
      if (endsValue(text, i)) break;
      ++i;
      continue;
    }
    if (text[i] == '\n' || text[i] == '\r') break;
    // Inside a JSON string the string's own end or an escaped line end closes the value too.
    if (quote == "\\\"" && (text[i] == '"' || lineEndAt(text, i) != 0)) break;
    i += text[i] == '\\' ? 2 : 1;
  }
  if (i > n) i = n;
  if (i > start) out.append(kRedactedMarker);
  return i;
}

// The opening quote of a value at i, as one of redactQuoted's quotes; empty for a bare value.
std::string_view quoteAt(std::string_view text, std::size_t i) {
  if (i >= text.size()) return {};
  if (text[i] == '"') return "\"";
  if (text[i] == '\'') return "'";
  if (text.substr(i, 2) == "\\\"") return "\\\"";
  if (startsWithNoCase(text, i, "%22")) return "%22";
  return {};
}

// After a form field's quoted name in a multipart body, the blank line before its value: where the value
// starts, or 0 when no blank line follows.
std::size_t multipartValue(std::string_view text, std::size_t i) {
  int feeds = 0;
  bool feed = false;
  while (i < text.size()) {
    const std::size_t e = lineEndAt(text, i, &feed);
    if (e == 0) break;
    feeds += feed;
    i += e;
  }
  return feeds >= 2 ? i : 0;
}

int hexValue(char c) { return c <= '9' ? c - '0' : lower(c) - 'a' + 10; }

// The byte of a "%XX" at i, or -1.
int percentByteAt(std::string_view text, std::size_t i) {
  if (i + 2 >= text.size() || text[i] != '%' || !isHex(text[i + 1]) || !isHex(text[i + 2])) return -1;
  return hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]);
}

// Where the secret's byte c, written in one of the encodings a request or a log line uses, ends when it starts
// at i: the ends of each way it can be read there (at most four), 0 for none.
std::array<std::size_t, 4> byteEndsAt(std::string_view text, std::size_t i, char c) {
  std::array<std::size_t, 4> ends{};
  std::size_t count = 0;
  const std::size_t n = text.size();
  if (i >= n) return ends;
  const auto byte = static_cast<unsigned char>(c);
  if (text[i] == c || (c == ' ' && text[i] == '+')) ends[count++] = i + 1;
  const int escaped = percentByteAt(text, i);
  // A blank of a form body ("+") percent-encoded once more.
  if (escaped == byte || (c == ' ' && escaped == '+')) ends[count++] = i + 3;
  // Encoded twice: "%25" and the two digits.
  if (escaped == '%' && i + 4 < text.size()) {
    const char pair[] = {'%', text[i + 3], text[i + 4]};
    if (percentByteAt(std::string_view(pair, 3), 0) == byte) ends[count++] = i + 5;
  }
  if (text[i] == '\\' && i + 1 < n) {
    if (text[i + 1] == c && (c == '/' || c == '"' || c == '\\')) {
      ends[count++] = i + 2;
    } else if (byte < 0x80 && text[i + 1] == 'u' && i + 5 < n && text[i + 2] == '0' && text[i + 3] == '0') {
      const char pair[] = {'%', text[i + 4], text[i + 5]};
      if (percentByteAt(std::string_view(pair, 3), 0) == byte) ends[count++] = i + 6;
    }
  }
  return ends;
}

// The UTF-16 unit of a JSON "\uXXXX" at i (hex digits of either case), or -1.
long jsonUnitAt(std::string_view text, std::size_t i) {
  if (i + 5 >= text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    if (!isHex(text[k])) return -1;
    unit = unit * 16 + hexValue(text[k]);
  }
  return unit;
}

// Where a JSON escape of the character cp ends when it starts at i ("\u00e9", or a surrogate pair above
// U+FFFF); 0 when none stands there.
std::size_t jsonCharacterEndAt(std::string_view text, std::size_t i, char32_t cp) {
  const long unit = jsonUnitAt(text, i);
  if (unit < 0) return 0;
  if (cp <= 0xFFFF) return static_cast<char32_t>(unit) == cp ? i + 6 : 0;
  const char32_t high = 0xD800 + ((cp - 0x10000) >> 10), low = 0xDC00 + ((cp - 0x10000) & 0x3FF);
  return static_cast<char32_t>(unit) == high && jsonUnitAt(text, i + 6) == static_cast<long>(low) ? i + 12 : 0;
}

// Where the secret ends when it starts at i, in whatever mix of encodings; 0 when it does not start there.
// A byte that can be read two ways ("%" as itself or as the start of its own escape) tries both; a character
// outside ASCII may also stand as JSON's escape of the whole character.
std::size_t secretEndAt(std::string_view text, std::size_t i, std::string_view secret) {
  if (secret.empty()) return i;
  for (const std::size_t end : byteEndsAt(text, i, secret.front())) {
    if (end == 0) break;
    if (const std::size_t whole = secretEndAt(text, end, secret.substr(1)); whole != 0) return whole;
  }
  char32_t cp = 0;
  if (static_cast<unsigned char>(secret.front()) >= 0x80) {
    if (const std::size_t length = decodeUTF8(secret, 0, &cp); length != 0) {
      if (const std::size_t end = jsonCharacterEndAt(text, i, cp); end != 0)
        return secretEndAt(text, end, secret.substr(length));
    }
  }
  return 0;
}

// ---- a secret in base64 ----

constexpr std::string_view kBase64Digits[] = {
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",  // standard
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_",  // URL and file names
};

// The base64 digits made of the secret's bits alone, when the secret starts `offset` bytes (0-2) into a group
// of three: found in a longer encoded text, they tell it is there. The digits next to them also carry bits of
// what stands around it.
struct Base64Core {
  std::string digits;
  std::string_view alphabet;
  bool sharedFirst;  // the digit before the core holds the secret's first bits
  bool sharedLast;   // the digit after it holds its last bits
};

std::vector<Base64Core> base64Cores(std::string_view secret) {
  std::vector<Base64Core> cores;
  for (const std::string_view alphabet : kBase64Digits) {
    for (std::size_t offset = 0; offset < 3; ++offset) {
      const std::size_t bits = (offset + secret.size()) * 8;
      const std::size_t first = (offset * 8 + 5) / 6, last = bits / 6;
      std::string digits;
      for (std::size_t d = first; d < last; ++d) {
        unsigned value = 0;
        for (std::size_t bit = d * 6; bit < d * 6 + 6; ++bit) {
          const auto byte = static_cast<unsigned char>(secret[bit / 8 - offset]);
          value = value << 1 | ((byte >> (7 - bit % 8)) & 1);
        }
        digits += alphabet[value];
      }
      cores.push_back({std::move(digits), alphabet, offset != 0, bits % 6 != 0});
    }
  }
  return cores;
}

// The text with every base64 form of the secret replaced by the marker, its padding and the digits it shares
// with its neighbours included.
std::string hideBase64(std::string_view text, std::string_view secret) {
  std::string out;
  std::size_t copied = 0;
  const std::vector<Base64Core> cores = base64Cores(secret);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t start = 0, end = 0;
    for (const Base64Core& core : cores) {
      if (text.compare(at, core.digits.size(), core.digits) != 0) continue;
      const auto digit = [&](std::size_t k) {
        return k < text.size() && core.alphabet.find(text[k]) != std::string_view::npos;
      };
      start = core.sharedFirst && at > copied && digit(at - 1) ? at - 1 : at;
      end = at + core.digits.size();
      if (core.sharedLast && digit(end)) {
        ++end;
        for (int pad = 0; pad < 2 && end < text.size() && text[end] == '='; ++pad) ++end;
      }
      break;
    }
    if (end == 0) {
      ++at;
      continue;
    }
    out.append(text.substr(copied, start - copied));
    out.append(kRedactedMarker);
    copied = at = end;
  }
  out.append(text.substr(copied));
  return out;
}

std::mutex& secretsMutex() {
  static std::mutex mutex;
  return mutex;
}

// The longest first, so that a value holding another is hidden whole.
std::vector<std::string>& secretValues() {
  static std::vector<std::string> values;
  return values;
}

// The text with every known secret value replaced by the marker.
std::string hideSecretValues(std::string_view text) {
  std::vector<std::string> secrets;
  {
    std::lock_guard<std::mutex> lock(secretsMutex());
    if (secretValues().empty()) return std::string(text);
    secrets = secretValues();
  }
  std::string base64Hidden(text);
  for (const std::string& secret : secrets) base64Hidden = hideBase64(base64Hidden, secret);
  text = base64Hidden;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = 0;
    for (const std::string& secret : secrets)
      if ((end = secretEndAt(text, i, secret)) != 0) break;
    if (end != 0) {
      out.append(kRedactedMarker);
      i = end;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace

void addSecretValue(std::string_view value) {
  if (value.size() < kSecretValueMinLength) return;
  std::lock_guard<std::mutex> lock(secretsMutex());
  std::vector<std::string>& values = secretValues();
  if (std::find(values.begin(), values.end(), value) != values.end()) return;
  values.emplace_back(value);
  std::stable_sort(values.begin(), values.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

void clearSecretValues() {
  std::lock_guard<std::mutex> lock(secretsMutex());
  secretValues().clear();
}

bool isSecretFieldName(std::string_view name) {
  for (std::string_view part : {"token", "secret", "password", "passwd", "verifier", "signature", "cookie"})
    if (containsNoCase(name, part)) return true;
  for (std::string_view whole :
       {"sig", "api_sig", "pwd", "session_key", "authorization", "proxy-authorization", "apikey", "api_key"})
    if (equalsNoCase(name, whole)) return true;
  return false;
}

std::string redactSecrets(std::string_view raw) {
  const std::string hidden = hideSecretValues(raw);
  const std::string_view text = hidden;
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  // Just after an escape a name may start, though the escape ends in a letter or digit ("\nAuthorization").
  std::size_t afterEscape = 0;
  while (i < n) {
    if (isKeyChar(text[i]) && (i == 0 || !isKeyChar(text[i - 1]) || i == afterEscape)) {
      const std::size_t start = i;
      std::size_t end = i;
      while (end < n && isKeyChar(text[end])) ++end;
      const std::string_view name = text.substr(i, end - i);
      out.append(name);
      i = end;
      if (isCredentialHeader(name)) {
        std::size_t colon = skipBlanks(text, end);
        if (colon < n && text[colon] == ':' && text.substr(colon, 3) != "://") {
          i = redactRestOfLine(text, end, skipBlanks(text, colon + 1), out);
          continue;
        }
      }
      if (!isSecretFieldName(name)) continue;
      // The name's quotes: "name" of JSON or a multipart header, \"name\" of either inside a JSON string.
      std::string_view quote;
      if (start >= 1 && text[start - 1] == '"') quote = start >= 2 && text[start - 2] == '\\' ? "\\\"" : "\"";
      const bool quotedName = !quote.empty() && text.substr(end, quote.size()) == quote;
      const std::size_t afterName = quotedName ? end + quote.size() : end;
      if (quotedName) {
        if (const std::size_t value = multipartValue(text, afterName); value != 0) {
          i = redactRestOfLine(text, end, value, out);
          continue;
        }
      }
      std::size_t j = skipBlanks(text, afterName);
      std::size_t separator = 0;
      if (j < n && (text[j] == '=' || (quotedName && text[j] == ':')))
        separator = 1;
      else if (!quotedName && j == end && startsWithNoCase(text, j, "%3D"))
        separator = 3;
      if (separator == 0) continue;
      std::size_t value = j + separator;
      if (separator == 1) value = skipBlanks(text, value);
      out.append(text.substr(end, value - end));
      if (const std::string_view open = quoteAt(text, value); !open.empty()) {
        out.append(text.substr(value, open.size()));
        i = redactQuoted(text, value + open.size(), open, out);
        continue;
      }
      // A bare JSON value (a number) ends at the next member.
      auto ends = [&](std::size_t k) {
        return k >= n || endsValue(text, k, separator == 3) ||
               (quotedName && (text[k] == ',' || text[k] == '}' || text[k] == ']'));
      };
      std::size_t stop = value;
      // The marker itself (a line redacted before) is kept as it is.
      if (text.substr(value, kRedactedMarker.size()) == kRedactedMarker && ends(value + kRedactedMarker.size()))
        stop = value + kRedactedMarker.size();
      while (!ends(stop)) stop += text[stop] == '\\' ? 2 : 1;
      if (stop > n) stop = n;
      if (stop > value) out.append(kRedactedMarker);
      i = stop;
      continue;
    }
    if (text.substr(i, 3) == "://") {
      // A URL's user information runs to an "@" before its host's end.
      out.append("://");
      std::size_t start = i + 3, k = start;
      while (k < n && text[k] != '@' && text[k] != '/' && text[k] != '?' && text[k] != '#' && !endsValue(text, k)) ++k;
      if (k < n && text[k] == '@' && k > start) {
        out.append(kRedactedMarker);
        i = k;
      } else {
        i = start;
      }
      continue;
    }
    if (const std::size_t e = escapeAt(text, i); e != 0) {
      out.append(text.substr(i, e));
      i += e;
      afterEscape = i;
      continue;
    }
    out += text[i];
    ++i;
  }
  return out;
}

}  // namespace ns
