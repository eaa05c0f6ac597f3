#include "ns/Redact.h"

#include <cstddef>

namespace ns {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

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

// Where an unquoted value ends: what closes a field in a query, a form body or
// a log line (", " separates the log's own fields), also percent-encoded.
bool endsValue(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c <= ' ' || c == 0x7f || c == '&' || c == '#' || c == ';' || c == '"' || c == '\'' || c == '<' || c == '>')
    return true;
  if (c == ',') return i + 1 == text.size() || static_cast<unsigned char>(text[i + 1]) <= ' ';
  return c == '%' && (startsWithNoCase(text, i, "%26") || startsWithNoCase(text, i, "%23"));
}

std::size_t skipBlanks(std::string_view text, std::size_t i) {
  while (i < text.size() && isBlank(text[i])) ++i;
  return i;
}

// A quoted value from just after its opening quote: the marker for its content
// (up to the closing quote, a backslash escaping the next character, or the
// line's end). Returns where the closing quote is.
std::size_t redactQuoted(std::string_view text, std::size_t start, std::string& out) {
  std::size_t i = start;
  while (i < text.size() && text[i] != '"' && text[i] != '\n' && text[i] != '\r') i += text[i] == '\\' ? 2 : 1;
  if (i > text.size()) i = text.size();
  if (i > start) out.append(kRedactedMarker);
  return i;
}

}  // namespace

bool isSecretFieldName(std::string_view name) {
  for (std::string_view part : {"token", "secret", "password", "passwd", "verifier", "signature", "cookie"})
    if (containsNoCase(name, part)) return true;
  for (std::string_view whole : {"sig", "api_sig", "pwd", "session_key", "authorization", "proxy-authorization"})
    if (equalsNoCase(name, whole)) return true;
  return false;
}

std::string redactSecrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (isKeyChar(text[i]) && (i == 0 || !isKeyChar(text[i - 1]))) {
      std::size_t end = i;
      while (end < n && isKeyChar(text[end])) ++end;
      const std::string_view name = text.substr(i, end - i);
      out.append(name);
      i = end;
      if (isCredentialHeader(name)) {
        std::size_t colon = skipBlanks(text, end);
        if (colon < n && text[colon] == ':' && text.substr(colon, 3) != "://") {
          std::size_t value = skipBlanks(text, colon + 1);
          std::size_t eol = value;
          while (eol < n && text[eol] != '\n' && text[eol] != '\r') ++eol;
          out.append(text.substr(end, value - end));
          if (eol > value) out.append(kRedactedMarker);
          i = eol;
          continue;
        }
      }
      if (!isSecretFieldName(name)) continue;
      const bool quotedName = end > name.size() && text[end - name.size() - 1] == '"' && end < n && text[end] == '"';
      std::size_t j = skipBlanks(text, quotedName ? end + 1 : end);
      std::size_t separator = 0;
      if (j < n && (text[j] == '=' || (quotedName && text[j] == ':')))
        separator = 1;
      else if (!quotedName && j == end && startsWithNoCase(text, j, "%3D"))
        separator = 3;
      if (separator == 0) continue;
      std::size_t value = j + separator;
      if (separator == 1) value = skipBlanks(text, value);
      out.append(text.substr(end, value - end));
      if (value < n && text[value] == '"') {
        out += '"';
        i = redactQuoted(text, value + 1, out);
        continue;
      }
      // A bare JSON value (a number) ends at the next member.
      auto ends = [&](std::size_t k) {
        return k >= n || endsValue(text, k) || (quotedName && (text[k] == ',' || text[k] == '}' || text[k] == ']'));
      };
      std::size_t stop = value;
      // The marker itself (a line redacted before) is kept as it is.
      if (text.substr(value, kRedactedMarker.size()) == kRedactedMarker && ends(value + kRedactedMarker.size()))
        stop = value + kRedactedMarker.size();
      while (!ends(stop)) ++stop;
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
    out += text[i];
    ++i;
  }
  return out;
}

}  // namespace ns
