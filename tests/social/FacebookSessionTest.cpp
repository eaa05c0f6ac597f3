// The Facebook session: the three ways to log in, the redirect's token and
// errors, the request's URL and multipart body, and the reply's reading.

#include <string>
#include <vector>

#include "FacebookTestSupport.h"
#include "gfx/Image.h"
#include "net/CookieStore.h"
#include "platform/Environment.h"
#include "social/facebook/FBDialog.h"
#include "social/facebook/FBRequest.h"
#include "ui/Device.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// The redirect cases spell this number out after "fb" in their URLs, so it can't be changed here
// alone.
constexpr const char* kAppID = "123456789012";

// Keeps callbacks in arrival order, so comparing the whole events vector shows a missing, doubled
// or misplaced call. Session callbacks become words in events; a request's outcome is stored by
// value in results or errors and can be read after the callback has returned.
struct SessionLog : FBSessionDelegate, FBRequestDelegate {
  std::vector<std::string> events;
  std::vector<ns::Value> results;
  std::vector<ns::Error> errors;
  void fbDidLogin() override { events.push_back("login"); }
  void fbDidNotLogin(bool cancelled) override { events.push_back(cancelled ? "cancelled" : "failed"); }
  void fbDidLogout() override { events.push_back("logout"); }
  void request_didLoad(FBRequest*, const ns::Value& result) override { results.push_back(result); }
  void request_didFailWithError(FBRequest*, const ns::Error& error) override { errors.push_back(error); }
};

// Built from the iterator range, so the length comes from the data and a zero byte doesn't cut the
// text short.
std::string text(const ns::Data& d) { return std::string(d.begin(), d.end()); }
ns::Data data(const std::string& s) { return ns::Data(s.begin(), s.end()); }

class FacebookSessionTest : public FacebookTest {
 protected:
  // The environment outlives a test, so a scheme or flag changed by one would reach the next. Both
  // are put back here rather than at the end of the test, because TearDown also runs when an
  // ASSERT leaves the body early.
  void TearDown() override {
    platform::Environment::current().installedURLSchemes.clear();
    platform::Environment::current().backgroundSupported = true;
    FacebookTest::TearDown();
  }
  // The text must be one that URLWithString can parse, since its result is dereferenced here.
  bool handle(Facebook& fb, const std::string& url) { return fb.handleOpenURL(*ns::URL::URLWithString(url)); }
};

TEST_F(FacebookSessionTest, TheRedirectGivesTheTokenItsExpiryOrTheReason) {
  // Read once for all rows. The exact comparison with now + expiresAfter holds only because the
  // tests' clock stands still until the redirect is handled.
  const double now = ns::Date::date().timeIntervalSinceReferenceDate();
  struct Case {
    const char* url;
    const char* event;
    double expiresAfter;  // seconds from now; -1 for the distant future
  };
  // A missing expires_in and a zero one both mean the distant future. Among the refusals,
  // access_denied or user_denied alone is a cancel, but an error_code turns it into a failure: the
  // same access_denied gives "cancelled" without error_code=200 and "failed" with it. A token key
  // without a value follows the same rule.
  const std::vector<Case> cases = {
      {"fb123456789012://authorize#access_token=a%2Bb&expires_in=3600", "login", 3600},
      {"fb123456789012://authorize#access_token=ab&expires_in=0", "login", -1},
      {"fb123456789012://authorize#access_token=ab", "login", -1},
      {"fb123456789012://authorize?access_token=ab&expires_in=60&flag", "login", 60},  // query; a piece without "="
      {"fb123456789012://authorize#error=access_denied", "cancelled", 0},
      {"fb123456789012://authorize#error=access_denied&error_code=200", "failed", 0},
      {"fb123456789012://authorize#error_reason=user_denied", "cancelled", 0},
      {"fb123456789012://authorize#error=server_error", "failed", 0},
      // An empty token is no login, as in the login dialog.
      {"fb123456789012://authorize#access_token=&expires_in=0", "cancelled", 0},
      {"fb123456789012://authorize#access_token&error_code=1", "failed", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // A new session for each row, so a token taken by an earlier row can't make a later one look
    // logged in.
    Facebook fb(kAppID);
    SessionLog log;
    fb.setSessionDelegate(&log);
    // True for the error rows as well: the return value says that the redirect was meant for this
    // application, not that the login worked.
    EXPECT_TRUE(handle(fb, c.url));
    ASSERT_EQ(log.events, std::vector<std::string>{c.event});
    if (std::string(c.event) != "login") {
      EXPECT_FALSE(fb.accessToken());
      continue;
    }
    // The token must be percent-decoded: a%2Bb in the URL is a+b in the session. value_or turns a
    // missing token into a plain mismatch instead of an exception.
    EXPECT_EQ(fb.accessToken().value_or(""), std::string(c.url).find("a%2Bb") != std::string::npos ? "a+b" : "ab");
    ASSERT_TRUE(fb.expirationDate());
    if (c.expiresAfter < 0)
      EXPECT_EQ(fb.expirationDate()->timeIntervalSinceReferenceDate(),
                ns::Date::distantFuture().timeIntervalSinceReferenceDate());
    else
      EXPECT_DOUBLE_EQ(fb.expirationDate()->timeIntervalSinceReferenceDate(), now + c.expiresAfter);
    EXPECT_TRUE(fb.isSessionValid());
  }

  // Another application's redirect, or another scheme: refused, nothing changes.
  Facebook fb(kAppID);
  SessionLog log;
  fb.setSessionDelegate(&log);
  EXPECT_FALSE(handle(fb, "fb999999999999://authorize#access_token=ab"));
  EXPECT_FALSE(handle(fb, "pedaltrace://authorize#access_token=ab"));
  // A refused URL is silent. It must not be reported as a failed login, since it says nothing
  // about this session.
  EXPECT_TRUE(log.events.empty());
  EXPECT_FALSE(fb.isSessionValid());
}

TEST_F(FacebookSessionTest, AuthorisationTriesTheOtherAppThenTheBrowserThenTheDialog) {
  // A reference to the application's own list, which keeps growing through the blocks below. The
  // sizes and indices therefore run on: 2 after the first block, 3 after the second, 4 after the
  // third and still 4 after the last. A new block that opens a URL shifts those after it.
  auto& opened = ui::Application::sharedApplication().openedURLs();
  {
    // No other application installed: its URL is refused and the browser takes the login.
    Facebook fb(kAppID);
    fb.authorize_delegate({"read_stream", "publish_stream"}, nullptr);
    ASSERT_EQ(opened.size(), 2u);
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with this prefix.
    EXPECT_EQ(opened[0].rfind("fbauth://authorize?", 0), 0u) << opened[0];
    auto browser = FakeServices::parseQuery(ns::URL::URLWithString(opened[1])->query());
    EXPECT_EQ(opened[1].rfind(Facebook::kDialogBaseURL() + "oauth?", 0), 0u) << opened[1];
    EXPECT_EQ(browser["redirect_uri"], "fb123456789012://authorize");
    EXPECT_EQ(browser["scope"], "read_stream,publish_stream");
    EXPECT_EQ(browser["client_id"], kAppID);
    EXPECT_EQ(browser["type"], "user_agent");
    EXPECT_FALSE(fb.loginDialog());
  }
  {
    // Installed: the other application alone.
    platform::Environment::current().installedURLSchemes = {"fbauth"};
    Facebook fb(kAppID);
    fb.authorize_delegate({}, nullptr);
    // One URL more, not two: once the other application accepts its URL, the browser isn't tried.
    EXPECT_EQ(opened.size(), 3u);
    EXPECT_EQ(FakeServices::parseQuery(ns::URL::URLWithString(opened[2])->query())["redirect_uri"],
              "fbconnect://success");
    platform::Environment::current().installedURLSchemes.clear();
  }
  {
    // The service asks for the browser, then for the in-app dialog.
    Facebook fb(kAppID);
    // No authorize call comes first in this block, so the new attempt must work from the redirect
    // alone. Handling it returns true although the login is still open.
    EXPECT_TRUE(handle(fb, "fb123456789012://authorize#error=service_disabled_use_browser"));
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[3].rfind(Facebook::kDialogBaseURL() + "oauth?", 0), 0u);
    EXPECT_TRUE(handle(fb, "fb123456789012://authorize#error=service_disabled"));
    EXPECT_EQ(opened.size(), 4u);
    ASSERT_TRUE(fb.loginDialog());
    EXPECT_EQ(fb.loginDialog()->params().at("redirect_uri"), "fbconnect://success");
  }
  {
    // Without background support the dialog shows at once.
    platform::Environment::current().backgroundSupported = false;
    Facebook fb(kAppID);
    fb.authorize_delegate({"offline_access"}, nullptr);
    EXPECT_EQ(opened.size(), 4u);
    ASSERT_TRUE(fb.loginDialog());
    EXPECT_EQ(fb.loginDialog()->params().at("scope"), "offline_access");
  }
}

TEST_F(FacebookSessionTest, TheURLCarriesTheTextArgumentsOnly) {
  // The arguments are given as b, a and come out as a, b. The value of b holds a space and
  // reserved characters, each of which must be percent-encoded: an unescaped & or = would split
  // the argument, and the space becomes %20, not a plus sign.
  const FBParams params = {{"b", std::string("x y&z=!*'();:@+$,/?%#[]")},
                           {"a", std::string("1")},
                           {"file", data("raw")},
                           {"pic", gfx::Image::imageWithData(data(""))}};
  EXPECT_EQ(FBRequest::serializeURL_params_httpMethod("https://h/method/x", params, "POST"),
            "https://h/method/x?a=1&b=x%20y%26z%3D%21%2A%27%28%29%3B%3A%40%2B%24%2C%2F%3F%25%23%5B%5D");
  // With POST, leaving the file and the image out of the URL is normal and isn't logged. This must
  // be checked before the next call, which writes that very message to the same log.
  EXPECT_EQ(applogText(100000).find("can not use GET to upload a file"), std::string::npos);
  // The base already has a query, so a=2 is joined with & instead of a second question mark. The
  // form without a method acts as a GET, for which the dropped file is worth a log line.
  EXPECT_EQ(FBRequest::serializeURL_params("https://h/m?q=1", {{"a", std::string("2")}, {"f", data("r")}}),
            "https://h/m?q=1&a=2");
  EXPECT_NE(applogText(100000).find("can not use GET to upload a file"), std::string::npos);
}

TEST_F(FacebookSessionTest, TheBodyIsAWholeMultipartForm) {
  auto request = FBRequest::getRequestWithParams_httpMethod_delegate_requestURL(
      {{"message", std::string("hello")}, {"data", data("\x01\x02")}, {"caption", std::string("c")}}, "POST", nullptr,
      "https://h/method/x");
  // Written out here instead of being read from the request, so a changed boundary fails the test.
  const std::string b = "3i2ndDfv2rTHiSisAbouNdArYfORhtTPEefj3q2f";
  // Text fields come first in key order, then the files: "data" sorts before "message" but still
  // follows it. A file part names its key in filename and has a content type of its own. Two
  // hyphens and the boundary open each part; two more hyphens after the last boundary end the
  // form.
  EXPECT_EQ(text(request->generatePostBody()),
            "--" + b + "\r\nContent-Disposition: form-data; name=\"caption\"\r\n\r\nc\r\n--" + b +
                "\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\nhello\r\n--" + b +
                "\r\nContent-Disposition: form-data; filename=\"data\"\r\nContent-Type: content/unknown\r\n\r\n\x01\x02"
                "\r\n--" +
                b + "--\r\n");
}

TEST_F(FacebookSessionTest, RepliesBecomeResultsOrErrors) {
  struct Case {
    const char* reply;
    int errorCode;  // 0: a result
    const char* result;
  };
  // A bare true is wrapped in a dictionary, while a bare false is an error. The code 10000 stands
  // in wherever the reply has no error_code of its own, as with the nested "error" dictionary; 190
  // is passed on as received.
  const std::vector<Case> cases = {
      {"true", 0, "{result = true;}"},
      {"false", 10000, nullptr},
      {"[1,2]", 0, "(1, 2)"},
      {R"({"id":"7"})", 0, "{id = 7;}"},
      {R"({"error_code":190,"error_msg":"Session has expired"})", 190, nullptr},
      {R"({"error":{"type":"OAuthException","message":"bad"}})", 10000, nullptr},
      {R"({"error_msg":"no"})", 10000, nullptr},
      {R"({"error_reason":"no"})", 10000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    FBRequest::Reply reply = FBRequest::parseResponseData(data(c.reply));
    if (c.errorCode) {
      ASSERT_TRUE(reply.error);
      EXPECT_EQ(reply.error->code, c.errorCode);
      EXPECT_EQ(reply.error->domain, "facebookErrDomain");
      EXPECT_FALSE(reply.error->userInfo.isNull());
    } else {
      ASSERT_TRUE(reply.result);
      EXPECT_FALSE(reply.error);
      EXPECT_TRUE(reply.result->asDict() || reply.result->asArray()) << reply.result->description();
    }
  }
  // The reply "false" has no text to show, so the parser must supply the message.
  EXPECT_EQ(FBRequest::parseResponseData(data("false")).error->userInfo["error_msg"].stringValue(),
            "This operation can not be completed");
  // A bare JSON string (a new post's ID) and other text reach the delegate as the raw data.
  for (const char* raw : {"\"100001_42\"", "<html>busy</html>", ""}) {
    FBRequest::Reply reply = FBRequest::parseResponseData(data(raw));
    // The empty reply counts too: its result is present and holds no bytes, so success is told by
    // presence and not by length.
    ASSERT_TRUE(reply.result && reply.result->asData()) << raw;
    // The quotes of the JSON string are still there, because the delegate gets the bytes as
    // received and not the parsed string.
    EXPECT_EQ(text(*reply.result->asData()), raw);
  }
}

TEST_F(FacebookSessionTest, AnHTTPErrorStatusIsNeverAResult) {
  struct Case {
    const char* reply;
    int status;
    int errorCode;  // 0: a result
  };
  // Some bodies appear twice to show that the status decides: the quoted ID is an error with 502
  // and a result with 200, and the id dictionary fails with 404 and passes with 201.
  const std::vector<Case> cases = {
      {"<html>Internal Server Error</html>", 500, 10000},
      {"", 503, 10000},
      {R"({"id":"7"})", 404, 10000},
      {"\"100001_42\"", 502, 10000},
      {"true", 500, 10000},
      // The service's own error dictionary wins over the status.
      {R"({"error_code":190,"error_msg":"Session has expired"})", 400, 190},
      {"\"100001_42\"", 200, 0},
      {R"({"id":"7"})", 201, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.reply);
    FBRequest::Reply reply = FBRequest::parseResponseData_status(data(c.reply), c.status);
    if (c.errorCode) {
      ASSERT_TRUE(reply.error);
      // The body must not come along as a result, or a caller that looks at the result first would
      // take an error page for an answer.
      EXPECT_FALSE(reply.result);
      EXPECT_EQ(reply.error->code, c.errorCode);
      EXPECT_EQ(reply.error->domain, "facebookErrDomain");
      // A generic error's message begins with the status, so the empty 503 reply still gives a
      // text starting with "503". The service's own error, 190, keeps its own message and is left
      // out.
      if (c.errorCode == 10000) {
        EXPECT_EQ(reply.error->userInfo["error_msg"].stringValue().rfind(std::to_string(c.status), 0), 0u);
      }
    } else {
      EXPECT_FALSE(reply.error);
      EXPECT_TRUE(reply.result);
    }
  }
}

TEST_F(FacebookSessionTest, APostWithAnImageReachesTheServiceWhole) {
  connect();
  auto png = gfx::Image::imageNamed("iconSettings.png");
  ASSERT_TRUE(png);
  // The request reports to this object, so it must live until loading has ended.
  SessionLog log;
  auto request = TXFacebook::facebook()->requestWithMethodName_andParams_andHttpMethod_andDelegate(
      "stream.publish", {{"message", std::string("with a picture")}, {"picture", png}}, "POST", &log);
  ASSERT_TRUE(waitFor([&] { return !request->loading(); }));
  // The text after << is evaluated only when the check fails, so front() isn't called on an empty
  // list.
  EXPECT_TRUE(facebook.refused().empty()) << facebook.refused().front();
  auto calls = facebook.callsTo("/method/stream.publish");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].params["message"], "with a picture");
  EXPECT_EQ(calls[0].params.count("picture"), 0u) << "the image travels in the body only";
  ASSERT_EQ(calls[0].files.count("picture"), 1u);
  EXPECT_EQ(calls[0].files["picture"].first, "image/png");
  // A PNG file starts with the byte 0x89 followed by the letters PNG, so characters 1 to 3 show
  // that the part holds the encoded image from its first byte.
  EXPECT_EQ(calls[0].files["picture"].second.substr(1, 3), "PNG");
  ASSERT_EQ(log.results.size(), 1u);
  EXPECT_TRUE(log.results[0].asData()) << "the new post's ID is a bare JSON string";
}

TEST_F(FacebookSessionTest, LogoutExpiresTheSessionAndDropsTheLoginCookies) {
  connect();
  net::Cookie cookie;
  // Takes the host from the same URL that the check below asks about; a cookie for another host
  // would make that check pass without a deletion.
  cookie.domain = ns::URL::URLWithString(Facebook::loginSiteURL())->host();
  cookie.name = "c_user";
  cookie.value = "1";
  net::CookieStore::sharedCookieStore().setCookie(cookie);
  SessionLog log;
  // Fetched after connect(), which releases and rebuilds the client; an earlier pointer would be
  // stale.
  Facebook* fb = TXFacebook::facebook();
  fb->logout(&log);
  // Checked without running the loop: the local logout doesn't wait for the service, whose call is
  // awaited further down.
  EXPECT_EQ(log.events, std::vector<std::string>{"logout"});
  EXPECT_FALSE(fb->isSessionValid());
  EXPECT_TRUE(
      net::CookieStore::sharedCookieStore().cookiesForURL(*ns::URL::URLWithString(Facebook::loginSiteURL())).empty());
  ASSERT_TRUE(waitFor([&] { return facebook.callsTo("/method/auth.expireSession").size() == 1; }));
  EXPECT_EQ(facebook.callsTo("/method/auth.expireSession")[0].params["access_token"], facebook.token())
      << "built before the token was dropped";
  EXPECT_TRUE(facebook.refused().empty());
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
