#include "ns/Redact.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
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

bool isSpace(char c) { return isBlank(c) || c == '\r' || c == '\n'; }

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

// Where the secret's byte c, written in one of the encodings a request, a log line or a mail uses, ends when
// it starts at i: the ends of each way it can be read there, 0 for none.
std::array<std::size_t, 8> byteEndsAt(std::string_view text, std::size_t i, char c) {
  std::array<std::size_t, 8> ends{};
  std::size_t count = 0;
  const std::size_t n = text.size();
  if (i >= n) return ends;
  const auto byte = static_cast<unsigned char>(c);
  // As it is; a blank as a form's "+" or as the "_" of a mail header's Q encoding.
  if (text[i] == c || (c == ' ' && (text[i] == '+' || text[i] == '_'))) ends[count++] = i + 1;
  const int escaped = percentByteAt(text, i);
  // A blank of a form body ("+") percent-encoded once more.
  if (escaped == byte || (c == ' ' && escaped == '+')) ends[count++] = i + 3;
  // Encoded twice: "%25" and the two digits.
  if (escaped == '%' && i + 4 < text.size()) {
    const char pair[] = {'%', text[i + 3], text[i + 4]};
    if (percentByteAt(std::string_view(pair, 3), 0) == byte) ends[count++] = i + 5;
  }
  // Quoted-printable, in a mail's body or a header's Q encoding: "=" and two hex digits.
  if (text[i] == '=' && i + 2 < n && isHex(text[i + 1]) && isHex(text[i + 2]) &&
      hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]) == byte)
    ends[count++] = i + 3;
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

// A quoted-printable soft line break at i ("=" at a line's end, which the decoding drops): its length, or 0.
std::size_t softBreakAt(std::string_view text, std::size_t i) {
  if (i >= text.size() || text[i] != '=') return 0;
  if (text.substr(i, 3) == "=\r\n") return 3;
  if (text.substr(i, 2) == "=\n") return 2;
  return 0;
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

// A piece of a secret found in a text: how many of the secret's bytes, and where they end in the text.
struct Run {
  std::size_t bytes = 0;
  std::size_t end = 0;
};

// The longest piece of the secret from its byte `from` on that the text holds from i on, in whatever mix of
// encodings. A byte that can be read two ways ("%" as itself or as the start of its own escape) tries both; a
// character outside ASCII may also stand as JSON's escape of the whole character. `budget` bounds the ways
// tried, so that no text makes the search long.
Run longestRunAt(std::string_view text, std::size_t i, std::string_view secret, std::size_t from, int& budget) {
  Run best{0, i};
  if (from >= secret.size() || --budget < 0) return best;
  const auto consider = [&](std::size_t end, std::size_t length) {
    const Run rest = longestRunAt(text, end, secret, from + length, budget);
    if (length + rest.bytes > best.bytes) best = {length + rest.bytes, rest.end};
  };
  for (const std::size_t end : byteEndsAt(text, i, secret[from])) {
    if (end == 0) break;
    consider(end, 1);
  }
  char32_t cp = 0;
  if (static_cast<unsigned char>(secret[from]) >= 0x80) {
    if (const std::size_t length = decodeUTF8(secret, from, &cp); length != 0) {
      if (const std::size_t end = jsonCharacterEndAt(text, i, cp); end != 0) consider(end, length);
    }
  }
  // Inside a piece, a quoted-printable line break goes with it.
  if (from > 0) {
    if (const std::size_t soft = softBreakAt(text, i); soft != 0) {
      const Run rest = longestRunAt(text, i + soft, secret, from, budget);
      if (rest.bytes > best.bytes) best = rest;
    }
  }
  return best;
}

// The bytes a secret's byte may stand for when read at i: the byte itself, what its escape stands for, a
// blank's stand-ins and the lead byte of a character JSON escapes whole; each once.
struct BytesRead {
  std::array<unsigned char, 8> bytes{};
  std::size_t count = 0;
  void add(unsigned char byte) {
    for (std::size_t k = 0; k < count; ++k)
      if (bytes[k] == byte) return;
    if (count < bytes.size()) bytes[count++] = byte;
  }
};

BytesRead bytesReadAt(std::string_view text, std::size_t i) {
  BytesRead read;
  read.add(static_cast<unsigned char>(text[i]));
  if (text[i] == '+' || text[i] == '_') read.add(' ');
  if (const int escaped = percentByteAt(text, i); escaped >= 0) {
    read.add(static_cast<unsigned char>(escaped));
    if (escaped == '%' && i + 4 < text.size()) {
      const char pair[] = {'%', text[i + 3], text[i + 4]};
      if (const int twice = percentByteAt(std::string_view(pair, 3), 0); twice >= 0)
        read.add(static_cast<unsigned char>(twice));
    }
  }
  if (text[i] == '=' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2]))
    read.add(static_cast<unsigned char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
  if (text[i] == '\\' && i + 1 < text.size()) {
    read.add(static_cast<unsigned char>(text[i + 1]));
    if (const long unit = jsonUnitAt(text, i); unit >= 0) {
      char32_t cp = static_cast<char32_t>(unit);
      if (unit >= 0xD800 && unit <= 0xDBFF) cp = 0x10000;  // a pair: a character of four bytes
      read.add(static_cast<unsigned char>(cp < 0x80      ? cp
                                          : cp < 0x800   ? 0xC0 | (cp >> 6)
                                          : cp < 0x10000 ? 0xE0 | (cp >> 12)
                                                         : 0xF0 | (cp >> 18)));
    }
  }
  return read;
}

// ---- a secret in base64 ----

constexpr std::string_view kBase64Digits[] = {
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",  // standard
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_",  // URL and file names
};

// The base64 digits made of a piece's bits alone, when the piece starts `offset` bytes (0-2) into a group of
// three: found in a longer encoded text, they tell it is there. The digits next to them also carry bits of
// what stands around it.
struct Base64Core {
  std::size_t alphabet;  // in kBase64Digits
  bool sharedFirst;      // the digit before the core holds the piece's first bits
  bool sharedLast;       // the digit after it holds its last bits
};

std::string base64CoreDigits(std::string_view piece, std::size_t offset, std::string_view alphabet) {
  const std::size_t bits = (offset + piece.size()) * 8;
  const std::size_t first = (offset * 8 + 5) / 6, last = bits / 6;
  std::string digits;
  for (std::size_t d = first; d < last; ++d) {
    unsigned value = 0;
    for (std::size_t bit = d * 6; bit < d * 6 + 6; ++bit) {
      const auto byte = static_cast<unsigned char>(piece[bit / 8 - offset]);
      value = value << 1 | ((byte >> (7 - bit % 8)) & 1);
    }
    digits += alphabet[value];
  }
  return digits;
}

// What the process knows of its secrets, made again at each new one and read by every line whole.
struct Known {
  struct Secret {
    std::string value;
    // Where each byte value stands in it.
    std::array<std::vector<std::uint16_t>, 256> at;
  };
  std::vector<Secret> secrets;  // the longest first
  // The base64 cores of every piece of kSecretRunMinLength bytes of every secret, by their digits.
  std::unordered_map<std::string, Base64Core> cores;
  std::set<std::size_t> coreLengths;
};

Known makeKnown(const std::vector<std::string>& values) {
  Known known;
  for (const std::string& value : values) {
    Known::Secret secret;
    secret.value = value;
    for (std::size_t k = 0; k < value.size() && k <= 0xFFFF; ++k)
      secret.at[static_cast<unsigned char>(value[k])].push_back(static_cast<std::uint16_t>(k));
    const std::size_t piece = std::min(value.size(), kSecretRunMinLength);
    for (std::size_t from = 0; from + piece <= value.size(); ++from) {
      for (std::size_t a = 0; a < 2; ++a) {
        for (std::size_t offset = 0; offset < 3; ++offset) {
          std::string digits = base64CoreDigits(std::string_view(value).substr(from, piece), offset, kBase64Digits[a]);
          known.coreLengths.insert(digits.size());
          known.cores.emplace(std::move(digits), Base64Core{a, offset != 0, (offset + piece) * 8 % 6 != 0});
        }
      }
    }
    known.secrets.push_back(std::move(secret));
  }
  return known;
}

std::mutex& secretsMutex() {
  static std::mutex mutex;
  return mutex;
}

// The values as added, the longest first, and what is known of them.
std::vector<std::string>& secretValues() {
  static std::vector<std::string> values;
  return values;
}
std::shared_ptr<const Known>& knownSecrets() {
  static std::shared_ptr<const Known> known;
  return known;
}

// Marks every base64 form of a piece of a secret, its padding and the digits it shares with its neighbours
// included.
void markBase64(std::string_view text, const Known& known, std::vector<bool>& hidden) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    for (const std::size_t length : known.coreLengths) {
      if (at + length > text.size()) break;
      const auto core = known.cores.find(std::string(text.substr(at, length)));
      if (core == known.cores.end()) continue;
      const std::string_view alphabet = kBase64Digits[core->second.alphabet];
      const auto digit = [&](std::size_t k) {
        return k < text.size() && alphabet.find(text[k]) != std::string_view::npos;
      };
      std::size_t start = core->second.sharedFirst && at > 0 && digit(at - 1) ? at - 1 : at;
      std::size_t end = at + length;
      if (core->second.sharedLast && digit(end)) ++end;
      if (end == text.size() || !digit(end))
        for (int pad = 0; pad < 2 && end < text.size() && text[end] == '='; ++pad) ++end;
      for (std::size_t k = start; k < end; ++k) hidden[k] = true;
    }
  }
}

// The text with every piece of a known secret of kSecretRunMinLength bytes or more (the whole of a shorter
// one) replaced by the marker, a run of hidden characters by one marker.
std::string hideSecretValues(std::string_view text) {
  std::shared_ptr<const Known> known;
  {
    std::lock_guard<std::mutex> lock(secretsMutex());
    known = knownSecrets();
  }
  if (!known || known->secrets.empty() || text.empty()) return std::string(text);
  std::vector<bool> hidden(text.size(), false);
  markBase64(text, *known, hidden);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const BytesRead read = bytesReadAt(text, i);
    for (std::size_t b = 0; b < read.count; ++b) {
      const unsigned char byte = read.bytes[b];
      for (const Known::Secret& secret : known->secrets) {
        const std::size_t enough = std::min(secret.value.size(), kSecretRunMinLength);
        for (const std::uint16_t from : secret.at[byte]) {
          if (secret.value.size() - from < enough) continue;
          int budget = 64 * static_cast<int>(secret.value.size());
          const Run run = longestRunAt(text, i, secret.value, from, budget);
          // A blank at either end of a piece is the line's own as much as the secret's: it stays.
          std::size_t start = i, end = run.end, bytes = run.bytes;
          for (; start < end && isSpace(text[start]); ++start) --bytes;
          for (; end > start && isSpace(text[end - 1]); --end) --bytes;
          if (bytes < enough || start >= end) continue;
          for (std::size_t k = start; k < end; ++k) hidden[k] = true;
        }
      }
    }
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!hidden[i]) {
      out += text[i];
      continue;
    }
    if (i == 0 || !hidden[i - 1]) out.append(kRedactedMarker);
  }
  return out;
}

// What a stored value stands for once its escapes are read: percent-decoded, and read as a form's ("+" a
// blank); none when it holds no escape.
std::vector<std::string> decodedForms(const std::string& value) {
  std::vector<std::string> forms;
  for (const bool form : {false, true}) {
    std::string text = value;
    // Stored encoded twice, it is read again.
    for (int round = 0; round < 3; ++round) {
      std::string out;
      bool changed = false;
      for (std::size_t i = 0; i < text.size(); ++i) {
        if (const int byte = percentByteAt(text, i); byte >= 0) {
          out += static_cast<char>(byte);
          i += 2;
          changed = true;
        } else if (form && text[i] == '+') {
          out += ' ';
          changed = true;
        } else {
          out += text[i];
        }
      }
      if (!changed) break;
      text = std::move(out);
      forms.push_back(text);
    }
  }
  return forms;
}

}  // namespace

void addSecretValue(std::string_view value) {
  if (value.size() < kSecretValueMinLength) return;
  std::lock_guard<std::mutex> lock(secretsMutex());
  std::vector<std::string>& values = secretValues();
  if (std::find(values.begin(), values.end(), value) != values.end()) return;
  // A token is often stored as its issuer wrote it into a form or a URL; a server may echo what it stands for.
  std::vector<std::string> forms{std::string(value)};
  for (std::string& form : decodedForms(std::string(value))) forms.push_back(std::move(form));
  for (std::string& form : forms) {
    if (form.size() < kSecretValueMinLength || std::find(values.begin(), values.end(), form) != values.end()) continue;
    values.push_back(std::move(form));
  }
  std::stable_sort(values.begin(), values.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  knownSecrets() = std::make_shared<const Known>(makeKnown(values));
}

void clearSecretValues() {
  std::lock_guard<std::mutex> lock(secretsMutex());
  secretValues().clear();
  knownSecrets().reset();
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
