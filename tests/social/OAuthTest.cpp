// Request signing: the published vectors through the helpers and through the
// whole request, the encoding of awkward values, where parameters travel, and
// the replies the delegate hears of.

#include <memory>
#include <string>
#include <vector>

#include "SocialTestSupport.h"
#include "foundation/Helpers.h"
#include "social/OAuth.h"
#include "support/OAuthVerifier.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Counts callbacks instead of setting a flag, so a reply reported twice shows as 2. The other
// fields hold what the latest callback brought.
struct Heard : OAuthDelegate {
  int successes = 0, failures = 0;
  std::optional<std::string> text, type;
  std::optional<ns::Error> error;
  void oAuthSucceeded_response(OAuth*, const std::optional<std::string>& response) override {
    ++successes;
    text = response;
  }
  void oAuthFailed_error_textResponse_textContentType(OAuth*, const std::optional<ns::Error>& e,
                                                      const std::optional<std::string>& t,
                                                      const std::optional<std::string>& ct) override {
    ++failures;
    error = e;
    text = t;
    type = ct;
  }
  // True from the first callback of either kind, so a wait ends on failure too and the checks
  // after it can say what went wrong.
  bool ended() const { return successes + failures > 0; }
};

// Nonce and time fixed to a published example's.
struct FixedOAuth : OAuth {
  // The signature covers nonce and time, so a published signature can be reproduced only when both
  // are fixed. The overrides replace just these two; the rest of the request runs as usual.
  std::string n, t;
  FixedOAuth(std::string nonce, std::string time) : n(std::move(nonce)), t(std::move(time)) {}
  std::string nonce() override { return n; }
  std::string timestamp() override { return t; }
};

using OAuthTest = SocialTest;

TEST_F(OAuthTest, PublishedExampleThroughTheHelpers) {
  // The example request of RFC 5849 section 1.2 (no version parameter).
  OAuth oauth;
  // The values must be encoded already, since the helper takes them as they are. They are listed
  // out of order on purpose: the expected base string has file first, then the oauth_ names by
  // alphabet, then size.
  OAuth::Params encoded = {{"file", "vacation.jpg"},
                           {"size", "original"},
                           {"oauth_consumer_key", "dpx95u4j0o4d8s18"},
                           {"oauth_token", "nnpp935s01sl7vtp"},
                           {"oauth_signature_method", "HMAC-SHA1"},
                           {"oauth_timestamp", "137131202"},
                           {"oauth_nonce", "chapoH"}};
  // Method, address and parameter list are joined by plain & signs, and the last two are encoded
  // as a whole. Hence file=vacation.jpg appears as file%3Dvacation.jpg, and the & between two
  // parameters as %26.
  const std::string base =
      oauth.signatureBaseStringWithEncodedParams_method_url(encoded, "GET", "http://photos.example.net/photos");
  EXPECT_EQ(base,
            "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%3Ddpx95u4j0o4d8s18%"
            "26oauth_nonce%3DchapoH%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131202%26oauth_token%"
            "3Dnnpp935s01sl7vtp%26size%3Doriginal");
  // The key is the consumer secret, an &, and the token secret; the HMAC-SHA1 digest is returned
  // in Base64.
  EXPECT_EQ(oauth.signString_consumerSecret_tokenSecret(base, "kd24iq12o263ja94", std::string("pfsferu6ol9j7j98")),
            "MdpQcU8iPSUjWoN/UDMsK2sui9I=");
  // The verifier written from the RFC agrees on both.
  EXPECT_EQ(OAuthVerifier::hmacSHA1(base, "kd24iq12o263ja94", "pfsferu6ol9j7j98"), "MdpQcU8iPSUjWoN/UDMsK2sui9I=");

  // Without a token secret the key ends in "&".
  EXPECT_EQ(oauth.signString_consumerSecret_tokenSecret(base, "kd24iq12o263ja94", std::nullopt),
            OAuthVerifier::hmacSHA1(base, "kd24iq12o263ja94", ""));
  // An encoded value goes into the header unchanged. A second encoding would turn a%20b into
  // a%2520b.
  EXPECT_EQ(oauth.authorizationHeaderWithEncodedOAuthParams_url({{"oauth_nonce", "a%20b"}}, "http://h/p"),
            "OAuth realm=\"http://h/p\", oauth_nonce=\"a%20b\"");
  EXPECT_EQ(oauth.stringFromParams_sortKeys({}, true), "");
}

TEST_F(OAuthTest, NonceAndTimestamp) {
  OAuth oauth;
  EXPECT_EQ(oauth.timestamp(), "1304236800");  // the fake clock's start
  const std::string a = oauth.nonce(), b = oauth.nonce();
  // Forty lowercase hexadecimal digits stand for 20 bytes.
  EXPECT_EQ(a.size(), 40u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);  // same microsecond, different random part
}

TEST_F(OAuthTest, AwkwardValuesAreEncodedAlikeInBodyAndSignature) {
  struct Case {
    const char* value;
    const char* encoded;
  };
  // Only letters, digits and - . _ ~ stay as they are, so * is encoded although many URL encoders
  // leave it. Text outside ASCII is encoded byte by byte from its UTF-8 form: the two bytes C3 A9
  // become %C3%A9.
  const std::vector<Case> cases = {
      {"a b", "a%20b"}, {"a+b", "a%2Bb"}, {"a&b", "a%26b"},       {"a=b", "a%3Db"},
      {"a~b", "a~b"},   {"a*b", "a%2Ab"}, {"\xC3\xA9", "%C3%A9"}, {"\xF0\x9F\x9A\xB2", "%F0%9F%9A%B2"},
      {"-._", "-._"},
  };
  signIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The application's encoder and the verifier's are checked against the same column, so an
    // error common to both would still show.
    EXPECT_EQ(RFC3986encode(c.value), c.encoded);
    EXPECT_EQ(OAuthVerifier::encode(c.value), c.encoded);
    Heard heard;
    Twitter client;
    // Passes the Twitter client's outcome on to Heard, whose ended() can then serve for the wait
    // here too. h must be set before the client gets its delegate.
    struct Relay : TwitterApiDelegate {
      Heard* h;
      void twitterApiSucceeded_response_isDuplicateUpdate(Twitter*, const ns::Value&, bool) override { ++h->successes; }
      void twitterApiFailed_error_textResponse_textContentType(Twitter*, const std::optional<ns::Error>&,
                                                               const std::optional<std::string>& t,
                                                               const std::optional<std::string>&) override {
        ++h->failures;
        h->text = t;
      }
    } relay;
    relay.h = &heard;
    client.setDelegate(&relay);
    client.apiStatusesUpdateWithStatus_inReplyToStatusID(std::string("x") + c.value, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return heard.ended(); }));
    EXPECT_EQ(heard.successes, 1) << heard.text.value_or("");
    auto update = twitter.calls("/1/statuses/update.json");
    ASSERT_FALSE(update.empty());
    // The decoded parameter must equal the original text, and the raw body the exact encoding. The
    // first check alone couldn't tell %20 from another spelling that decodes to a space.
    EXPECT_EQ(update.back()["status"], std::string("x") + c.value);
    EXPECT_EQ(twitter.recorded().back().body, std::string("status=x") + c.encoded);
  }
  EXPECT_TRUE(twitter.refused().empty());
}

// The OAuth Core 1.0 Appendix A request, sent whole with its nonce and time.
TEST_F(OAuthTest, PublishedExampleThroughTheWholeRequest) {
  // Sends requests for this host to the local server, so the published address can be used
  // unchanged.
  fake.route("photos.example.net");
  std::vector<HttpTestServer::Request> seen;
  fake.server().on("/photos", HttpTestServer::text(200, "ok", "text/plain"));
  FixedOAuth oauth("kllo9940pd9333jh", "1191242096");
  Heard heard;
  oauth.setDelegate(&heard);
  // Method and host are given in mixed spelling on purpose. The signature is computed over GET and
  // photos.example.net, so "get" and "Photos.Example.NET" must be normalised before signing.
  oauth.connectWithRequestParams_oAuthParams_consumerSecret_tokenSecret_method_url(
      OAuth::Params{{"file", "vacation.jpg"}, {"size", "original"}},
      {{"oauth_consumer_key", "dpx95u4j0o4d8s18"}, {"oauth_token", "nnpp935s01sl7vtp"}}, "kd24iq12o263ja94",
      std::string("pfsferu6ol9j7j98"), "get", "http://Photos.Example.NET/photos");
  ASSERT_TRUE(waitFor([&] { return heard.ended(); }));
  EXPECT_EQ(heard.successes, 1);
  EXPECT_EQ(heard.text, "ok");
  auto requests = fake.server().requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.method, "GET");
  // A GET carries the request's own parameters in the query; the oauth_ ones travel in the
  // Authorization header and must not show up here.
  EXPECT_EQ(r.query, "file=vacation.jpg&size=original");
  EXPECT_EQ(r.body, "");
  auto header = OAuthVerifier::headerParameters(r.header("Authorization"));
  ASSERT_TRUE(header);
  // This value comes out only if the sorting, the encoding, the address and the added parameters
  // are all right, because each of them enters the signed text.
  EXPECT_EQ((*header)["oauth_signature"], "tR3+Ty81lMeYAr/Fid0kMTYa/WM=");
  EXPECT_EQ((*header)["realm"], "http://photos.example.net/photos");
  // Not among the parameters passed above: the request adds the version itself.
  EXPECT_EQ((*header)["oauth_version"], "1.0");
  // Recomputes the signature from what the server received, which shows that the parameters sent
  // are the ones signed.
  OAuthVerifier::Result check = OAuthVerifier::verify({r.method, "http://photos.example.net/photos", r.query,
                                                       r.header("Content-Type"), r.body, r.header("Authorization")},
                                                      "kd24iq12o263ja94", "pfsferu6ol9j7j98");
  EXPECT_TRUE(check.ok) << check.why;
}

TEST_F(OAuthTest, PostWithoutParametersAndRepliesOfOtherKinds) {
  fake.route("photos.example.net");
  struct Case {
    int status;
    const char* type;
    const char* body;
    bool success;
    std::optional<std::string> text;
  };
  // The text reaches the delegate only when there is some and its type is readable: the image
  // reply and the empty one both give no text, not an empty string. A form-encoded reply counts as
  // text.
  const std::vector<Case> cases = {
      {200, "application/x-www-form-urlencoded", "a=1", true, std::string("a=1")},
      {401, "text/html", "<p>no</p>", false, std::string("<p>no</p>")},
      {401, "image/png", "\x89PNG", false, std::nullopt},
      {200, "text/plain", "", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    fake.server().on("/post", HttpTestServer::text(c.status, c.body, c.type));
    Heard heard;
    OAuth oauth;
    oauth.setDelegate(&heard);
    // Neither parameters nor a token secret: the signing key is then "s&", which the verifier
    // below forms from "s" and an empty secret.
    oauth.connectWithRequestParams_oAuthParams_consumerSecret_tokenSecret_method_url(
        std::nullopt, {{"oauth_consumer_key", "k"}}, "s", std::nullopt, "POST", "http://photos.example.net/post");
    ASSERT_TRUE(waitFor([&] { return heard.ended(); }));
    EXPECT_EQ(heard.successes == 1, c.success);
    EXPECT_EQ(heard.text, c.text);
    if (!c.success) {
      // A refusal by status is a complete reply, so there is no connection error; the content type
      // and the text have to describe it.
      EXPECT_FALSE(heard.error);
      EXPECT_EQ(heard.type, c.type);
    }
    const auto r = fake.server().requests().back();
    // The form type is sent even though the body is empty.
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.query, "");
    EXPECT_TRUE(OAuthVerifier::verify({r.method, "http://photos.example.net/post", r.query, r.header("Content-Type"),
                                       r.body, r.header("Authorization")},
                                      "s", "")
                    .ok);
  }
}

TEST_F(OAuthTest, ASecondCallCancelsTheFirst) {
  fake.route("photos.example.net");
  // Holds the reply back, which keeps the first request open for as long as the test needs.
  fake.server().on("/slow", [](const HttpTestServer::Request&) {
    HttpTestServer::Response r = HttpTestServer::text(200, "first");
    r.stall = true;
    return r;
  });
  fake.server().on("/fast", HttpTestServer::text(200, "second"));
  Heard heard;
  OAuth oauth;
  oauth.setDelegate(&heard);
  oauth.connectWithRequestParams_oAuthParams_consumerSecret_tokenSecret_method_url(
      std::nullopt, {{"oauth_consumer_key", "k"}}, "s", std::nullopt, "GET", "http://photos.example.net/slow");
  // The first request must have reached the server before the second call. Otherwise the test
  // might cancel a request that was never under way.
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return fake.server().stalledCount() >= 1; }, 10));
  oauth.connectWithRequestParams_oAuthParams_consumerSecret_tokenSecret_method_url(
      std::nullopt, {{"oauth_consumer_key", "k"}}, "s", std::nullopt, "GET", "http://photos.example.net/fast");
  ASSERT_TRUE(waitFor([&] { return heard.ended(); }));
  // Lets the held reply go and gives it a second to arrive. If the first request were still alive,
  // successes would become 2 or the text "first".
  fake.server().releaseStalled();
  ns::RunLoop::main().runFor(1.0);
  EXPECT_EQ(heard.successes, 1);
  EXPECT_EQ(heard.text, "second");

  // Offline nothing is sent and nothing is heard.
  gAppOffline = true;
  Heard none;
  OAuth offline;
  offline.setDelegate(&none);
  // Taken just before the offline call, because the two requests above are already counted.
  const std::size_t before = fake.server().requestCount();
  offline.connectWithRequestParams_oAuthParams_consumerSecret_tokenSecret_method_url(
      std::nullopt, {{"oauth_consumer_key", "k"}}, "s", std::nullopt, "GET", "http://photos.example.net/fast");
  EXPECT_FALSE(offline.connection());
  // That nothing happens can be shown only by giving it time: a request sent by mistake would
  // arrive within this second.
  ns::RunLoop::main().runFor(1.0);
  EXPECT_FALSE(none.ended());
  EXPECT_EQ(fake.server().requestCount(), before);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
