// The URL shortener client against the fake service: the hash of a success in
// either letter case, the failures with and without alerts, and cancel.

#include <string>
#include <vector>

#include "SocialTestSupport.h"
#include "foundation/net/ShortenURL.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Writes both callbacks into one list, so a single comparison shows which came, with what hash,
// and that it came once.
struct Outcome : ShortenURLDelegate {
  std::vector<std::string> heard;
  void shortenURLSucceeded_userHash(ShortenURL*, const std::string& hash) override { heard.push_back("hash " + hash); }
  void shortenURLFailed(ShortenURL*) override { heard.push_back("failed"); }
};

using ShortenURLTest = SocialTest;

TEST_F(ShortenURLTest, RepliesAndTheirAlerts) {
  struct Case {
    const char* name;
    int status;
    const char* type;
    const char* body;  // nullptr: the fake's own success
    const char* heard;
    const char* alertHolds;  // nullptr: no alert
  };
  // A success needs an OK status in either case and a hash that is plain text of the right form.
  // Spaces, path characters, a number or a missing hash all end in failure, even with HTTP status
  // 200.
  const std::vector<Case> cases = {
      {"OK", 200, nullptr, nullptr, "hash abc", nullptr},
      {"ok", 200, "application/json", R"({"statusCode":"ok","results":{"u":{"userHash":"abc"}}})", "hash abc", nullptr},
      {"service error", 200, "application/json", R"({"statusCode":"ERROR","errorMessage":"RATE_LIMIT"})", "failed",
       "RATE_LIMIT"},
      {"no hash", 200, "application/json", R"({"statusCode":"OK","results":{}})", "failed", ""},
      {"hash with text", 200, "application/json",
       R"({"statusCode":"OK","results":{"u":{"userHash":"abc Win a prize at http://x.invalid"}}})", "failed", ""},
      {"hash with a path", 200, "application/json", R"({"statusCode":"OK","results":{"u":{"userHash":"../a?b"}}})",
       "failed", ""},
      {"hash not text", 200, "application/json", R"({"statusCode":"OK","results":{"u":{"userHash":7}}})", "failed", ""},
      {"not JSON", 200, "text/plain", "OK", "failed", ""},
      {"server error", 500, "text/html", "<b>boom</b>", "failed", "500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's reply, so that a case without a body gets the fake's own success.
    fake.server().clearFault("/shorten");
    if (c.body) fake.server().setFault("/shorten", {.status = c.status, .contentType = c.type, .body = c.body});
    Outcome outcome;
    ShortenURL request;
    request.setDelegate(&outcome);
    request.setShowAlertOnError(true);
    // The long URL has a "?" and "&" of its own, which must be escaped to survive as one
    // parameter.
    request.shortenURL("http://maps.kelvo.invalid/?q=http://share.kelvo.invalid/a/b.kml&x=1");
    ASSERT_TRUE(waitFor([&] { return !outcome.heard.empty(); }));
    EXPECT_EQ(outcome.heard, (std::vector<std::string>{c.heard}));
    ui::AlertView* alert = topAlert();
    if (c.alertHolds) {
      ASSERT_NE(alert, nullptr);
      // The text may stand anywhere in the message, so "500" matches within a longer sentence.
      EXPECT_NE(alert->message().find(c.alertHolds), std::string::npos) << alert->message();
      // For an HTTP error the alert carries the reply's body as well as the status.
      if (std::string(c.name) == "server error") {
        EXPECT_NE(alert->message().find("<b>boom</b>"), std::string::npos);
      }
      // Dismisses the alert and lets the loop finish closing it; otherwise topAlert() could find
      // it again in the next case.
      alert->userClickedButtonAtIndex(0);
      ns::RunLoop::main().runFor(1.0);
    } else {
      EXPECT_EQ(alert, nullptr);
    }
  }
  // The whole long URL reached the service, its "&" included.
  ASSERT_FALSE(twitter.shortened().empty());
  // Unescaped, the "&" would end the parameter and the service would see the URL stop at "b.kml".
  EXPECT_EQ(twitter.shortened().front(), "http://maps.kelvo.invalid/?q=http://share.kelvo.invalid/a/b.kml&x=1");
  const auto request = fake.server().requests().front();
  EXPECT_TRUE(request.tls);
  EXPECT_EQ(request.header("Host"), "api.k.kelvo.invalid");
}

TEST_F(ShortenURLTest, CancelAndOfflineHearNothing) {
  // The server holds its reply back, so the cancel falls while the request is under way.
  fake.server().setFault("/shorten", {.stall = true});
  Outcome outcome;
  ShortenURL request;
  request.setDelegate(&outcome);
  request.shortenURL("http://a.invalid/");
  // Cancelling before the server has the request would not test a late reply.
  ASSERT_TRUE(waitFor([&] { return fake.server().stalledCount() >= 1; }));
  request.cancel();
  fake.server().releaseStalled();
  ns::RunLoop::main().runFor(1.0);
  // The condition is never true, so this just keeps the loop running a little longer for a late
  // reply to show itself.
  waitFor([] { return false; }, 0.3);
  EXPECT_TRUE(outcome.heard.empty());
  EXPECT_FALSE(request.pending());

  gAppOffline = true;
  ShortenURL offline;
  offline.setDelegate(&outcome);
  // Offline, the request is dropped at once: nothing is pending, and the delegate does not even
  // hear a failure.
  offline.shortenURL("http://a.invalid/");
  EXPECT_FALSE(offline.pending());
  waitFor([] { return false; }, 0.3);
  EXPECT_TRUE(outcome.heard.empty());
  // The one request is the cancelled one; the offline call never reached the server.
  EXPECT_EQ(fake.server().requestCount(), 1u);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
