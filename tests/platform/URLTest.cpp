/*
 * Checks URL parsing, relative resolution, file URLs and percent escaping by comparing exact
 * strings. Parsing and resolving return a result that tests false on failure, so the table loops
 * assert it before reading any part; the file and append calls hand back a URL directly. The parts
 * come in two forms: path() is decoded, while rawPath(), query() and absoluteString() keep the
 * escapes as written. The tests share no state, but the file cases depend on the process's
 * temporary and current directories.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ns/Format.h"
#include "ns/URL.h"

namespace KELVO_FILE_NS {

TEST(URLTest, Components) {
  auto u = ns::URL::URLWithString("http://user:pw@Example.com:8080/a%20b/c/?x=1&y=%41#frag");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->scheme(), "http");
  EXPECT_EQ(u->user(), "user");
  EXPECT_EQ(u->password(), "pw");
  EXPECT_EQ(u->host(), "Example.com");
  EXPECT_EQ(u->port(), 8080);
  // path() decodes %20 and drops the trailing slash; rawPath() below keeps both, so the two can't
  // be swapped when a URL is rebuilt.
  EXPECT_EQ(u->path(), "/a b/c");
  EXPECT_EQ(u->rawPath(), "/a%20b/c/");
  // The query stays escaped: %41 is not turned into A. Decoding it here would make an escaped & or
  // = look like a separator.
  EXPECT_EQ(u->query(), "x=1&y=%41");
  EXPECT_EQ(u->fragment(), "frag");
  // This is everything after "http:", including the credentials, query and fragment.
  EXPECT_EQ(u->resourceSpecifier(), "//user:pw@Example.com:8080/a%20b/c/?x=1&y=%41#frag");
  EXPECT_EQ(u->absoluteString(), "http://user:pw@Example.com:8080/a%20b/c/?x=1&y=%41#frag");
  EXPECT_EQ(u->lastPathComponent(), "c");
  EXPECT_FALSE(u->isFileURL());
  EXPECT_EQ(ns::format("<%@>", *u), "<http://user:pw@Example.com:8080/a%20b/c/?x=1&y=%41#frag>");

  struct Case {
    const char* text;
    const char* scheme;
    const char* host;
    int port;  // -1: none
    const char* path;
    const char* query;
    const char* fragment;
    const char* resourceSpecifier;
  };
  const Case cases[] = {
      {"http://127.0.0.1", "http", "127.0.0.1", -1, "", "", "", "//127.0.0.1"},
      {"https://h/", "https", "h", -1, "/", "", "", "//h/"},
      {"http://h:/p?", "http", "h", -1, "/p", "", "", "//h:/p?"},
      {"http://[::1]:99/x", "http", "::1", 99, "/x", "", "", "//[::1]:99/x"},
      {"mailto:someone@example.com", "mailto", "", -1, "someone@example.com", "", "", "someone@example.com"},
      {"fb123://authorize#access_token=a&b=c", "fb123", "authorize", -1, "", "", "access_token=a&b=c",
       "//authorize#access_token=a&b=c"},
      {"pedaltrace://import?url=http%3A%2F%2Fx%2Fa.gpx", "pedaltrace", "import", -1, "", "url=http%3A%2F%2Fx%2Fa.gpx",
       "", "//import?url=http%3A%2F%2Fx%2Fa.gpx"},
      {"/relative/only", "", "", -1, "/relative/only", "", "", "/relative/only"},
      {"file:///tmp/a.gpx", "file", "", -1, "/tmp/a.gpx", "", "", "///tmp/a.gpx"},
  };
  for (const Case& c : cases) {
    auto v = ns::URL::URLWithString(c.text);
    // Stops the test on failure, because the lines below dereference v.
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->scheme(), c.scheme) << c.text;
    EXPECT_EQ(v->host(), c.host) << c.text;
    EXPECT_EQ(v->port().value_or(-1), c.port) << c.text;
    EXPECT_EQ(v->path(), c.path) << c.text;
    EXPECT_EQ(v->query(), c.query) << c.text;
    EXPECT_EQ(v->fragment(), c.fragment) << c.text;
    EXPECT_EQ(v->resourceSpecifier(), c.resourceSpecifier) << c.text;
    EXPECT_EQ(v->absoluteString(), c.text);
  }
  // query() is empty for both of these URLs, so hasQuery() is the way to tell a bare "?" from no
  // query.
  EXPECT_TRUE(ns::URL::URLWithString("http://h/p?")->hasQuery());
  EXPECT_FALSE(ns::URL::URLWithString("http://h/p")->hasQuery());
  // The scheme is matched without regard to case.
  EXPECT_TRUE(ns::URL::URLWithString("FILE:///x")->isFileURL());
}

TEST(URLTest, RejectsWhatDoesNotParse) {
  // Each entry breaks one rule: raw blanks or non-ASCII bytes, an escape without two hex digits, a
  // port that isn't a number or exceeds 65535, a second "#", an unclosed bracket, or a character
  // that must be escaped.
  const char* bad[] = {"",
                       "http://a b/",
                       "http://h/a b",
                       "http://h/\xC3\xA9",
                       "http://h/%zz",
                       "http://h/%4",
                       "http://h:80a/",
                       "http://h:70000/",
                       "http://h/p#a#b",
                       "http://h/<x>",
                       "http://h/a\"b",
                       "http://[::1/",
                       "http://h/p|q",
                       "http://h/{x}",
                       "http://h/\\"};
  for (const char* text : bad) EXPECT_FALSE(ns::URL::URLWithString(text)) << text;
}

TEST(URLTest, ResolvesRelativeReferences) {
  // The last segment "d;p" and the query are dropped before a relative path is merged. For "../g",
  // /b/c/ remains, ".." removes c, and the result is /b/g. Surplus ".." steps stop at the root.
  auto base = ns::URL::URLWithString("http://a/b/c/d;p?q");
  ASSERT_TRUE(base);
  // The normal and abnormal examples of RFC 3986 §5.4.
  const std::pair<const char*, const char*> cases[] = {
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {";x", "http://a/b/c/;x"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"https://x/y/../z", "https://x/z"},
  };
  for (const auto& [ref, expected] : cases) {
    auto r = ns::URL::URLWithString_relativeToURL(ref, *base);
    ASSERT_TRUE(r) << ref;
    EXPECT_EQ(r->absoluteString(), expected) << ref;
  }
  auto root = ns::URL::URLWithString("http://h");
  EXPECT_EQ(ns::URL::URLWithString_relativeToURL("x", *root)->absoluteString(), "http://h/x");
  EXPECT_FALSE(ns::URL::URLWithString_relativeToURL("a b", *root));
}

TEST(URLTest, FileURLs) {
  // The argument is a plain path, not URL text, so "#" becomes %23 instead of starting a fragment,
  // and each é becomes its two UTF-8 bytes, %C3%A9.
  auto f = ns::URL::fileURLWithPath_isDirectory("/tmp/a b/r\xC3\xA9sum\xC3\xA9#1.gpx", false);
  EXPECT_EQ(f.absoluteString(), "file:///tmp/a%20b/r%C3%A9sum%C3%A9%231.gpx");
  EXPECT_TRUE(f.isFileURL());
  EXPECT_EQ(f.path(), "/tmp/a b/r\xC3\xA9sum\xC3\xA9#1.gpx");
  EXPECT_EQ(f.lastPathComponent(), "r\xC3\xA9sum\xC3\xA9#1.gpx");
  EXPECT_EQ(f.pathExtension(), "gpx");
  EXPECT_EQ(f.host(), "");

  auto dir = std::filesystem::temp_directory_path().string();
  auto d = ns::URL::fileURLWithPath(dir);
  // Without the flag, an existing directory gets a trailing slash. path() takes it off again, so
  // the next comparison relies on dir not ending in one.
  EXPECT_EQ(d.absoluteString().back(), '/');
  EXPECT_EQ(d.path(), dir);
  EXPECT_EQ(d.URLByAppendingPathComponent("x y.txt").path(), dir + "/x y.txt");

  // A relative path is made absolute against the current directory.
  auto rel = ns::URL::fileURLWithPath_isDirectory("some/file.txt", false);
  EXPECT_EQ(rel.path(), std::filesystem::current_path().string() + "/some/file.txt");

  auto web = ns::URL::URLWithString("http://h/a?q=1#f");
  // The argument is one component, so its slash is escaped to %2F. It goes in after the path,
  // ahead of the query and fragment.
  EXPECT_EQ(web->URLByAppendingPathComponent("b/c").absoluteString(), "http://h/a/b%2Fc?q=1#f");
  EXPECT_EQ(ns::URL::URLWithString("http://h")->URLByAppendingPathComponent("x").absoluteString(), "http://h/x");
}

TEST(URLTest, PercentEscapes) {
  // Escaping a whole URL leaves its delimiters alone, so only the blank, quotes, é and the stray %
  // change. The component form below also escapes &, = and /, which makes it the one to use for a
  // single query value.
  EXPECT_EQ(ns::stringByAddingPercentEscapes("http://h/a b?x=\"1\"&y=\xC3\xA9#f%"),
            "http://h/a%20b?x=%221%22&y=%C3%A9#f%25");
  EXPECT_EQ(ns::percentEscapeComponent("a b&c=d/e~"), "a%20b%26c%3Dd%2Fe~");
  EXPECT_EQ(ns::stringByReplacingPercentEscapes("a%20b%C3%A9"), "a b\xC3\xA9");
  EXPECT_FALSE(ns::stringByReplacingPercentEscapes("a%2"));
  // The escape is well formed, but the byte FF can't occur in UTF-8, so decoding fails as a whole.
  EXPECT_FALSE(ns::stringByReplacingPercentEscapes("%FF"));
  EXPECT_EQ(*ns::stringByReplacingPercentEscapes(ns::percentEscapeComponent("x/y z\xC3\xA9")), "x/y z\xC3\xA9");
}

}  // namespace KELVO_FILE_NS
