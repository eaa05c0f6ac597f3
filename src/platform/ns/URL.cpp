/*
 * Splits URL text into parts, checks the characters of each, and builds new URLs from old ones by
 * putting text together and parsing it again. The parts stay percent-escaped as written and the
 * whole text is kept beside them, so later code can cut it by the lengths of the parts. Decoding
 * happens when a path is asked for. Escaping goes through one routine that differs only in which
 * characters it keeps.
 */
#include "ns/URL.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "ns/Format.h"
#include "ns/Text.h"

namespace ns {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) {
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=': return true;
    default: return false;
  }
}
// A character of a path segment, query or fragment (besides %-escapes).
bool isPChar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@'; }

// The caller must have checked isHex first: anything else would fall through to the upper-case
// branch.
int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Every byte is allowed in `part` by `ok`, and every "%" starts an escape.
template <class F>
bool validPart(std::string_view part, F ok) {
  for (std::size_t i = 0; i < part.size(); ++i) {
    char c = part[i];
    if (c == '%') {
      // An escape needs two more bytes: "%4" fails here, while "%41" goes on to the digit check.
      if (i + 2 >= part.size()) return false;
      if (!isHex(part[i + 1]) || !isHex(part[i + 2])) return false;
      i += 2;
    } else if (!ok(c)) {
      return false;
    }
  }
  return true;
}

// None of the keep functions below keeps "%", so text that is already escaped is escaped again:
// "%20" becomes "%2520". Bytes outside ASCII are escaped one by one, "é" as "%C3%A9".
std::string escape(std::string_view text, bool (*keep)(char)) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (keep(c)) {
      out += c;
    } else {
      auto b = static_cast<unsigned char>(c);
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return out;
}

bool keepInPath(char c) { return isPChar(c) || c == '/'; }
// Without "/", so a slash inside a component becomes "%2F" and cannot split it into two segments.
bool keepInSegment(char c) { return isPChar(c); }
bool keepInURL(char c) {
  return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '/' || c == '?' || c == '@' || c == '#';
}
bool keepInComponent(char c) { return isUnreserved(c); }

// RFC 3986 §5.2.4.
std::string removeDotSegments(std::string in) {
  // Moves segments from in to out, dropping the last one of out at each "/..": "/a/b/../c" builds
  // "/a/b", goes back to "/a", and ends as "/a/c".
  std::string out;
  while (!in.empty()) {
    if (in.rfind("../", 0) == 0) {
      in.erase(0, 3);
    } else if (in.rfind("./", 0) == 0) {
      in.erase(0, 2);
    } else if (in.rfind("/./", 0) == 0) {
      // Takes off two of the three characters, so the slash stays to begin the next segment.
      in.erase(0, 2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.rfind("/../", 0) == 0 || in == "/..") {
      in = in.size() == 3 ? "/" : in.substr(3);
      auto slash = out.rfind('/');
      // With nothing left to drop, out stays empty, so "/../x" gives "/x" and does not climb above
      // the root.
      out.erase(slash == std::string::npos ? 0 : slash);
    } else if (in == "." || in == "..") {
      in.clear();
    } else {
      // Searching from 1 keeps a leading slash with its segment and makes sure at least one
      // character moves, so the loop ends.
      std::size_t next = in.find('/', 1);
      if (next == std::string::npos) next = in.size();
      out += in.substr(0, next);
      in.erase(0, next);
    }
  }
  return out;
}

}  // namespace

std::optional<URL> URL::parse(std::string text) {
  if (text.empty()) return std::nullopt;
  URL u;
  std::string_view rest = text;
  // Scheme: letters first, then letters, digits, "+-.", up to a ":" before any "/?#".
  std::size_t colon = rest.find_first_of(":/?#");
  if (colon != std::string_view::npos && rest[colon] == ':' && colon > 0 && isAlpha(rest[0])) {
    bool ok = true;
    for (std::size_t i = 1; i < colon; ++i) {
      char c = rest[i];
      if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') ok = false;
    }
    // A prefix that is not a proper scheme is no error; "1a:b" stays whole and is read as a path.
    if (ok) {
      u.scheme_ = std::string(rest.substr(0, colon));
      rest.remove_prefix(colon + 1);
    }
  }
  // The fragment is cut off before the query because it may hold a "?": "a#b?c" has the fragment
  // "b?c" and no query.
  if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    u.hasFragment_ = true;
    u.fragment_ = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
    if (!validPart(u.fragment_, [](char c) { return isPChar(c) || c == '/' || c == '?'; })) return std::nullopt;
  }
  if (std::size_t q = rest.find('?'); q != std::string_view::npos) {
    u.hasQuery_ = true;
    u.query_ = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
    if (!validPart(u.query_, [](char c) { return isPChar(c) || c == '/' || c == '?'; })) return std::nullopt;
  }
  if (rest.substr(0, 2) == "//") {
    u.hasAuthority_ = true;
    rest.remove_prefix(2);
    // The query and fragment are already gone, so the authority runs to the next slash or to the
    // end.
    std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // Splits at the last "@". An earlier one stays in the user info, where the check refuses it,
    // so "a@b@host" does not parse.
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
      std::string_view userinfo = authority.substr(0, at);
      authority.remove_prefix(at + 1);
      if (!validPart(userinfo, [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; }))
        return std::nullopt;
      // The first colon splits: "u:p:q" is user "u" with password "p:q".
      std::size_t c = userinfo.find(':');
      u.user_ = std::string(userinfo.substr(0, c));
      if (c != std::string_view::npos) u.password_ = std::string(userinfo.substr(c + 1));
    }
    std::string_view portText;
    bool hasPort = false;
    // A bracketed address holds colons, so it is handled before looking for a port. "[::1]:8080"
    // gives host "::1", without brackets, and port text "8080".
    if (!authority.empty() && authority[0] == '[') {
      std::size_t close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view literal = authority.substr(1, close - 1);
      for (char c : literal)
        if (!isHex(c) && c != ':' && c != '.' && !isUnreserved(c) && !isSubDelim(c)) return std::nullopt;
      u.host_ = std::string(literal);
      std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':') return std::nullopt;
        hasPort = true;
        portText = after.substr(1);
      }
    } else {
      std::size_t c = authority.find(':');
      std::string_view host = authority.substr(0, c);
      if (!validPart(host, [](char ch) { return isUnreserved(ch) || isSubDelim(ch); })) return std::nullopt;
      u.host_ = std::string(host);
      if (c != std::string_view::npos) {
        hasPort = true;
        portText = authority.substr(c + 1);
      }
    }
    // "host:" with no digits is accepted and leaves port_ as it was.
    if (hasPort && !portText.empty()) {
      long port = 0;
      for (char c : portText) {
        if (!isDigit(c)) return std::nullopt;
        port = port * 10 + (c - '0');
        // Checked after each digit, so port never passes 655359 and a long run of digits cannot
        // overflow it.
        if (port > 65535) return std::nullopt;
      }
      u.port_ = static_cast<int>(port);
    }
  }
  if (!validPart(rest, keepInPath)) return std::nullopt;
  u.rawPath_ = std::string(rest);
  // rest is a view into text, so the text is moved only after the path has been copied out.
  u.text_ = std::move(text);
  return u;
}

std::optional<URL> URL::URLWithString(std::string_view text) { return parse(std::string(text)); }

std::optional<URL> URL::URLWithString_relativeToURL(std::string_view text, const URL& base) {
  auto r = parse(std::string(text));
  if (!r) {
    // An empty reference is the base itself (less its fragment).
    if (!text.empty()) return std::nullopt;
    // With all parts empty, the code below takes scheme, authority, path and query from the base.
    r = URL();
  }
  if (!r->scheme_.empty()) {
    // A reference with a scheme whose path is empty or does not start with "/", such as
    // "mailto:x", is complete and has no dot segments to resolve.
    if (r->rawPath_.empty() || r->rawPath_[0] != '/') return r;
  }
  std::string scheme, authority, path, query;
  bool hasAuthority = false, hasQuery = false;
  // Cuts the authority from the stored text, so user info, port and brackets survive as written.
  // Call it only when hasAuthority_ is set, as it skips two characters for "//".
  auto authorityOf = [](const URL& u) {
    std::string s = u.text_.substr(u.scheme_.empty() ? 0 : u.scheme_.size() + 1);
    s = s.substr(2);  // after "//"
    return s.substr(0, s.find_first_of("/?#"));
  };
  if (!r->scheme_.empty()) {
    scheme = r->scheme_;
    hasAuthority = r->hasAuthority_;
    if (hasAuthority) authority = authorityOf(*r);
    path = removeDotSegments(r->rawPath_);
    hasQuery = r->hasQuery_;
    query = r->query_;
  } else {
    scheme = base.scheme_;
    if (r->hasAuthority_) {
      hasAuthority = true;
      authority = authorityOf(*r);
      path = removeDotSegments(r->rawPath_);
      hasQuery = r->hasQuery_;
      query = r->query_;
    } else {
      hasAuthority = base.hasAuthority_;
      if (hasAuthority) authority = authorityOf(base);
      if (r->rawPath_.empty()) {
        path = base.rawPath_;
        hasQuery = r->hasQuery_ || base.hasQuery_;
        query = r->hasQuery_ ? r->query_ : base.query_;
      } else {
        if (r->rawPath_[0] == '/') {
          path = removeDotSegments(r->rawPath_);
        } else {
          std::string merged;
          if (base.hasAuthority_ && base.rawPath_.empty()) {
            merged = "/" + r->rawPath_;
          } else {
            std::size_t slash = base.rawPath_.rfind('/');
            // The base's last segment is replaced: "c" on "/a/b" gives "/a/c", but on "/a/b/" it
            // gives "/a/b/c".
            merged = (slash == std::string::npos ? std::string() : base.rawPath_.substr(0, slash + 1)) + r->rawPath_;
          }
          path = removeDotSegments(merged);
        }
        hasQuery = r->hasQuery_;
        query = r->query_;
      }
    }
  }
  std::string out;
  if (!scheme.empty()) out += scheme + ":";
  if (hasAuthority) out += "//" + authority;
  out += path;
  if (hasQuery) out += "?" + query;
  // The fragment comes from the reference alone, never from the base.
  if (r->hasFragment_) out += "#" + r->fragment_;
  return parse(std::move(out));
}

URL URL::fileURLWithPath(const std::string& path) {
  std::error_code ec;
  // The error code form does not throw; a path that is missing or cannot be examined counts as no
  // directory.
  bool dir = !path.empty() && std::filesystem::is_directory(path, ec);
  return fileURLWithPath_isDirectory(path, dir);
}

URL URL::fileURLWithPath_isDirectory(const std::string& path, bool isDirectory) {
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    std::error_code ec;
    std::string cwd = std::filesystem::current_path(ec).string();
    absolute = cwd + (cwd.empty() || cwd.back() != '/' ? "/" : "") + absolute;
  }
  // absolute begins with "/" by now, so back() has a character to read. The final slash matters
  // when a relative reference is resolved, since it keeps the directory's own name in the path.
  if (isDirectory && absolute.back() != '/') absolute += '/';
  auto u = parse("file://" + escape(absolute, keepInPath));
  return *u;  // an escaped absolute path always parses
}

std::string URL::resourceSpecifier() const { return scheme_.empty() ? text_ : text_.substr(scheme_.size() + 1); }

std::string URL::path() const {
  // Falls back to the escaped form when the escapes do not decode to UTF-8, as with "%FF".
  std::string p = stringByReplacingPercentEscapes(rawPath_).value_or(rawPath_);
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string URL::lastPathComponent() const {
  std::string p = path();
  if (p.empty() || p == "/") return p;
  // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path is returned.
  return p.substr(p.rfind('/') + 1);
}

std::string URL::pathExtension() const {
  std::string last = lastPathComponent();
  std::size_t dot = last.rfind('.');
  // A leading dot marks no extension: ".profile" gives "", while "a.tar.gz" gives "gz".
  if (dot == std::string::npos || dot == 0) return {};
  return last.substr(dot + 1);
}

bool URL::isFileURL() const {
  if (scheme_.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(scheme_[i])) != "file"[i]) return false;
  return true;
}

URL URL::URLByAppendingPathComponent(const std::string& component) const {
  // The path ends where the query or fragment begins.
  std::size_t end = text_.size();
  if (hasFragment_) end -= fragment_.size() + 1;
  if (hasQuery_) end -= query_.size() + 1;
  std::string out = text_.substr(0, end);
  if (rawPath_.empty() || rawPath_.back() != '/') out += '/';
  out += escape(component, keepInSegment);
  out += text_.substr(end);
  auto u = parse(std::move(out));
  return u ? *u : *this;
}

std::string stringByAddingPercentEscapes(std::string_view text) { return escape(text, keepInURL); }

// Escapes the delimiters too, so a value can stand inside a query: "a&b=c" becomes "a%26b%3Dc".
std::string percentEscapeComponent(std::string_view text) { return escape(text, keepInComponent); }

std::optional<std::string> stringByReplacingPercentEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    if (!isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
    // Escapes give bytes, not characters, so a character may take several: "%C3%A9" is one "é". A
    // "+" stays a plus.
    out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
    i += 2;
  }
  // A bad byte comes back from the round trip as the three bytes of U+FFFD and so differs from
  // out; a U+FFFD that was really in the text comes back equal.
  if (fromUTF16(toUTF16(out)) != out) return std::nullopt;  // not UTF-8
  return out;
}

std::string describe(const URL& u) { return u.absoluteString(); }

}  // namespace ns
