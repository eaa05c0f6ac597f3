#pragma once
// ns::URL: an RFC 3986 URL as NSURL parses it. A URL is made only from text that
// parses (URLWithString gives nullopt otherwise: spaces, non-ASCII or other
// characters a URL may not hold, a bad %-escape, a bad port), so every URL you hold
// is well formed. Components come back as they are written, except path(), which
// is %-decoded and loses a trailing "/", as the platform's path does.

#include <optional>
#include <string>
#include <string_view>

namespace ns {

class URL {
 public:
  static std::optional<URL> URLWithString(std::string_view text);
  // `text` resolved against `base` (RFC 3986 §5); absoluteString() is the result.
  static std::optional<URL> URLWithString_relativeToURL(std::string_view text, const URL& base);
  // "file://" + the %-escaped absolute path (a relative path is taken from the current
  // directory). A path naming an existing directory gets a trailing "/".
  static URL fileURLWithPath(const std::string& path);
  static URL fileURLWithPath_isDirectory(const std::string& path, bool isDirectory);

  const std::string& absoluteString() const { return text_; }
  // Everything after "scheme:" ("//host/path?q#f"); the whole text when there is no scheme.
  std::string resourceSpecifier() const;
  const std::string& scheme() const { return scheme_; }  // "" when none
  const std::string& host() const { return host_; }      // "" when none; IPv6 without brackets
  std::optional<int> port() const { return port_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  // %-decoded, no trailing "/" except for the root; "" when empty.
  std::string path() const;
  const std::string& query() const { return query_; }        // without "?"; "" when none
  const std::string& fragment() const { return fragment_; }  // without "#"; "" when none
  bool hasQuery() const { return hasQuery_; }
  bool hasFragment() const { return hasFragment_; }
  // The path as written (still %-escaped, trailing "/" kept).
  const std::string& rawPath() const { return rawPath_; }
  std::string lastPathComponent() const;
  std::string pathExtension() const;
  bool isFileURL() const;
  URL URLByAppendingPathComponent(const std::string& component) const;

  std::string description() const { return text_; }

  friend bool operator==(const URL& a, const URL& b) { return a.text_ == b.text_; }
  friend bool operator<(const URL& a, const URL& b) { return a.text_ < b.text_; }

 private:
  URL() = default;
  static std::optional<URL> parse(std::string text);

  std::string text_;
  std::string scheme_, user_, password_, host_, rawPath_, query_, fragment_;
  std::optional<int> port_;
  bool hasAuthority_ = false, hasQuery_ = false, hasFragment_ = false;
};

// stringByAddingPercentEscapesUsingEncoding: (UTF-8): escapes what may not stand in a
// URL (space, quotes, <>, non-ASCII, "%" itself…) and leaves the reserved characters
// (/?:@&=+$,;#) alone.
std::string stringByAddingPercentEscapes(std::string_view text);
// Escapes everything but letters, digits and "-._~" (a query value or a form field).
std::string percentEscapeComponent(std::string_view text);
// stringByReplacingPercentEscapesUsingEncoding: nullopt for a bad escape or when the
// result is not UTF-8.
std::optional<std::string> stringByReplacingPercentEscapes(std::string_view text);

}  // namespace ns
