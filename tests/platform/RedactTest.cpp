// Credentials in log lines and printed text: which values are replaced, and
// that the rest of each line stays as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ns/Log.h"
#include "ns/Redact.h"

namespace {

struct Case {
  const char* text;
  const char* expected;
};

TEST(RedactTest, CredentialValuesAreReplacedAndTheLineKept) {
  const std::vector<Case> cases = {
      // A client's request URL, and its failure line with the log's own fields after it.
      {"https://api.example.test/people/me.json?oauth_token=dm-tok-1",
       "https://api.example.test/people/me.json?oauth_token=[REDACTED]"},
      {"failed, status=500, url=http://127.0.0.1:80/people/a/entries.json?oauth_token=dm%2Btok, contentType=\"text/"
       "plain\", dataLength=5",
       "failed, status=500, url=http://127.0.0.1:80/people/a/entries.json?oauth_token=[REDACTED], "
       "contentType=\"text/plain\", dataLength=5"},
      // Sign-in returns: query and fragment, other fields untouched.
      {"url=kelvo://oauth/twitter?oauth_token=rt-1&oauth_verifier=vf-1",
       "url=kelvo://oauth/twitter?oauth_token=[REDACTED]&oauth_verifier=[REDACTED]"},
      {"url=fb123://authorize#access_token=AAA%7Cb.c-d&expires_in=3600",
       "url=fb123://authorize#access_token=[REDACTED]&expires_in=3600"},
      {"kelvo://oauth/dailymile#access_token=x;y", "kelvo://oauth/dailymile#access_token=[REDACTED];y"},
      // A form body and the other names that carry credentials, whatever their case.
      {"oauth_token=rt&oauth_token_secret=rts&oauth_callback_confirmed=true",
       "oauth_token=[REDACTED]&oauth_token_secret=[REDACTED]&oauth_callback_confirmed=true"},
      {"a?password=p&client_secret=s&Client_ID=42&oauth_signature=x%3D&sig=y&accessToken=z&pwd=q",
       "a?password=[REDACTED]&client_secret=[REDACTED]&Client_ID=42&oauth_signature=[REDACTED]&sig=[REDACTED]&"
       "accessToken=[REDACTED]&pwd=[REDACTED]"},
      // Inside another URL's query, percent-encoded.
      {"next=https%3A%2F%2Fh%2Fcb%3Faccess_token%3Dxyz%26a%3D1",
       "next=https%3A%2F%2Fh%2Fcb%3Faccess_token%3D[REDACTED]%26a%3D1"},
      // A URL's user information.
      {"url=https://rider:hunter2@h.test:8080/x?y=1", "url=https://[REDACTED]@h.test:8080/x?y=1"},
      {"ftp://anonymous@h.test/", "ftp://[REDACTED]@h.test/"},
      // Headers, quoted and JSON values.
      {"Authorization: OAuth oauth_consumer_key=\"ck\", oauth_token=\"at-1\"\nnext line",
       "Authorization: [REDACTED]\nnext line"},
      {"Cookie: sid=abc; lang=en", "Cookie: [REDACTED]"},
      {"OAuth oauth_consumer_key=\"ck\", oauth_signature=\"s%2F\", oauth_token=\"at-1\"",
       "OAuth oauth_consumer_key=\"ck\", oauth_signature=\"[REDACTED]\", oauth_token=\"[REDACTED]\""},
      {R"({"access_token": "x\"y", "expires": 5, "refresh_token":12,"id":3})",
       R"({"access_token": "[REDACTED]", "expires": 5, "refresh_token":[REDACTED],"id":3})"},
      // Nothing to hide: left exactly as it was.
      {"didFailWithError, code=-1009, domain=\"NSURLErrorDomain\", url=http://h/p?client_id=42&x=1#top",
       "didFailWithError, code=-1009, domain=\"NSURLErrorDomain\", url=http://h/p?client_id=42&x=1#top"},
      {"mail rider@example.test about https://h.test/a@b and oauth_token=&x=1",
       "mail rider@example.test about https://h.test/a@b and oauth_token=&x=1"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string once = ns::redactSecrets(c.text);
    EXPECT_EQ(once, c.expected) << c.text;
    EXPECT_EQ(ns::redactSecrets(once), once) << "applied twice: " << c.text;
  }
}

TEST(RedactTest, ThePlatformLogNeverCarriesACredential) {
  std::vector<std::string> lines;
  ns::setLogSink([&](const std::string& line) { lines.push_back(line); });
  ns::Log("URLConnection: %@ failed: %@", std::string("http://127.0.0.1:9/x?access_token=fb-1"),
          std::string("timeout"));
  ns::setLogSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "URLConnection: http://127.0.0.1:9/x?access_token=[REDACTED] failed: timeout");
}

}  // namespace
