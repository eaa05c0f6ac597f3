/*
 * Drives URL connections against a local HTTP server and checks what their delegate hears, in
 * which order and with which error code. A test registers replies by path, builds a request, and
 * runs the main run loop until the recording delegate has seen a finish or a failure; the server's
 * own list of requests then shows what was really sent. Clock, run loop, environment and network
 * conditions are shared by the whole process, so each test starts by resetting them, and tests
 * that change the conditions further rely on this. Several cases are repeated with the blocking
 * call, which must agree with the delegate's result.
 */
#include "net/URLConnection.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Environment.h"
#include "net/CookieStore.h"
#include "net/NetworkConditions.h"
#include "net/Reachability.h"
#include "ns/Clock.h"
#include "ns/RunLoop.h"
#include "support/HttpTestServer.h"

namespace KELVO_FILE_NS {

using kelvo::test::HttpTestServer;

// The fake clock starts here in each test, so times in a test are differences from a fixed point.
constexpr ns::Date kStart = ns::Date::dateWithTimeIntervalSince1970(1304236800.0);

// Records every event as one line, in order.
struct Recorder : net::URLConnectionDelegate {
  std::vector<std::string> events;
  std::vector<net::URLResponse> responses;
  std::string body;
  std::optional<ns::Error> error;
  // Set by a finish as well as by a failure; load() runs the loop until it is true.
  bool ended = false;

  void connection_didReceiveResponse(net::URLConnection*, const net::URLResponse& r) override {
    events.push_back("response " + std::to_string(r.statusCode));
    responses.push_back(r);
    // A new response starts a new body, so the text holds the bytes of the latest response alone.
    body.clear();
  }
  void connection_didReceiveData(net::URLConnection*, const ns::Data& d) override {
    // One line per delivery, however the bytes were split, so tests with large bodies look at the
    // first and last event instead of the whole list.
    events.push_back("data");
    body.append(d.begin(), d.end());
  }
  void connectionDidFinishLoading(net::URLConnection*) override {
    events.push_back("finish");
    ended = true;
  }
  void connection_didFailWithError(net::URLConnection*, const ns::Error& e) override {
    // The code is part of the line, as in "fail -1009", so one comparison checks both the kind of
    // end and its reason.
    events.push_back("fail " + std::to_string(e.code));
    error = e;
    ended = true;
  }
};

class URLConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ns::RunLoop::resetMainForTesting();
    platform::Environment::reset();
    // In this mode the test server can be reached while other hosts are refused, so a test cannot
    // depend on an outside network.
    net::NetworkConditions::setMode("loopback");
    ns::Clock::setFake(kStart);
  }
  // The real clock comes back last, so later tests in the same process do not inherit a clock that
  // stands still.
  void TearDown() override {
    platform::Environment::reset();
    ns::RunLoop::resetMainForTesting();
    ns::Clock::setReal();
  }

  // Starts a request and runs the loop until it has ended.
  std::shared_ptr<Recorder> load(net::URLRequest request, double realTimeout = 10) {
    auto rec = std::make_shared<Recorder>();
    auto conn = net::URLConnection::connectionWithRequest_delegate_startImmediately(std::move(request), rec, true);
    EXPECT_TRUE(conn);
    // Events are delivered by the run loop, which has not run yet; a caller can therefore finish
    // its own setup after starting a connection.
    EXPECT_TRUE(rec->events.empty()) << "no event inside start()";
    // The limit only keeps a hanging transfer from blocking the test run. Missing it is recorded
    // as a failure, but the recorder is still returned.
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return rec->ended; }, realTimeout));
    return rec;
  }
  // The parsed URL is dereferenced unchecked, so the text must be a valid URL.
  static net::URLRequest request(const std::string& url) { return net::URLRequest(*ns::URL::URLWithString(url), 30); }

  // A fresh fixture is made for each test, so request counts start at zero and no path is left
  // over from another test.
  HttpTestServer server;
};

TEST_F(URLConnectionTest, GetReportsResponseDataAndFinishInOrder) {
  HttpTestServer::Response r = HttpTestServer::text(200, std::string(100000, 'k'), "text/plain; charset=utf-8");
  // The two names differ only in case and must end up as one field under the usual spelling, with
  // the values joined in the order they came.
  r.headers.push_back({"x-custom-FIELD", "a"});
  r.headers.push_back({"X-Custom-Field", "b"});
  // The body goes out as fourteen chunks of 7000 bytes and one of 2000, so it has to be put
  // together from several pieces.
  r.chunkSize = 7000;
  server.on("/get", r);
  auto req = request(server.url("/get?q=1"));
  req.setValue_forHTTPHeaderField("kelvo-test", "X-Test");
  auto rec = load(req);

  ASSERT_FALSE(rec->events.empty());
  EXPECT_EQ(rec->events.front(), "response 200");
  EXPECT_EQ(rec->events.back(), "finish");
  EXPECT_EQ(rec->body, std::string(100000, 'k'));
  const net::URLResponse& resp = rec->responses.at(0);
  // The type is given without its charset parameter, while the header field keeps the full value.
  EXPECT_EQ(resp.mimeType, "text/plain");
  EXPECT_EQ(resp.allHeaderFields.at("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(resp.allHeaderFields.at("X-Custom-Field"), "a, b");
  EXPECT_EQ(resp.expectedContentLength, -1);  // chunked

  ASSERT_EQ(server.requestCount(), 1u);
  auto sent = server.requests()[0];
  EXPECT_EQ(sent.method, "GET");
  EXPECT_EQ(sent.target, "/get?q=1");
  EXPECT_EQ(sent.header("X-Test"), "kelvo-test");
}

TEST_F(URLConnectionTest, BodiesFromMemoryAndStreamsAndOtherMethods) {
  // The answer joins method, body, Content-Length and Transfer-Encoding with colons, so one string
  // shows how the request was framed. A header that was not sent leaves its part empty.
  server.on("/echo", [](const HttpTestServer::Request& q) {
    return HttpTestServer::text(
        201, q.method + ":" + q.body + ":" + q.header("Content-Length") + ":" + q.header("Transfer-Encoding"));
  });
  const std::string big(70000, 'b');
  struct Case {
    const char* method;
    bool stream;
    const char* contentLength;  // set by the caller; "" none
    std::string body;
    std::string expected;
  };
  // A body from memory is sent with its length, "0" for an empty POST. A stream has no known
  // length and goes out chunked, unless the caller sets Content-Length, which then replaces the
  // chunking.
  const Case cases[] = {
      {"POST", false, "", "a=1&b=2", "POST:a=1&b=2:7:"},       {"POST", false, "", "", "POST::0:"},
      {"PUT", false, "", "<gpx/>", "PUT:<gpx/>:6:"},           {"POST", true, "", big, "POST:" + big + "::chunked"},
      {"POST", true, "70000", big, "POST:" + big + ":70000:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + (c.stream ? " stream " : " memory ") + c.contentLength);
    auto req = request(server.url("/echo"));
    req.httpMethod = c.method;
    if (c.stream)
      req.httpBodyStream = ns::InputStream::inputStreamWithData(ns::Data(c.body.begin(), c.body.end()));
    else
      req.httpBody = ns::Data(c.body.begin(), c.body.end());
    // This tests the first character: an empty string means the caller sets no length.
    if (*c.contentLength) req.setValue_forHTTPHeaderField(c.contentLength, "Content-Length");
    auto rec = load(req);
    ASSERT_EQ(rec->events.back(), "finish");
    EXPECT_EQ(rec->responses.at(0).statusCode, 201);
    EXPECT_EQ(rec->body, c.expected);
  }
}

TEST_F(URLConnectionTest, RedirectsReportOnlyTheFinalResponseAndItsBody) {
  server.on("/a", HttpTestServer::redirect(302, "/b"));  // relative
  server.on("/b", HttpTestServer::redirect(307, server.url("/c")));
  // Echoing method and body lets the checks below see what was left of the request after the
  // redirects.
  server.on("/c", [](const HttpTestServer::Request& q) { return HttpTestServer::text(200, q.method + ":" + q.body); });
  server.on("/see", HttpTestServer::redirect(303, "/c"));

  auto rec = load(request(server.url("/a")));
  // The 302 from /a and the 307 from /b leave no event: the delegate hears of /c alone.
  EXPECT_EQ(rec->events, (std::vector<std::string>{"response 200", "data", "finish"}));
  EXPECT_EQ(rec->body, "GET:");
  // The response carries the address it finally came from, not the one asked for.
  EXPECT_EQ(rec->responses[0].url.absoluteString(), server.url("/c"));

  // A POST becomes a GET after 302 and 303, and stays a POST with its body after 307.
  for (auto [path, expected] : {std::pair{"/a", "GET:"}, std::pair{"/see", "GET:"}}) {
    auto req = request(server.url(path));
    req.httpMethod = "POST";
    req.httpBody = {'x', 'y'};
    // From /a the 302 has already made it a GET, so the 307 that follows keeps a GET without a
    // body.
    EXPECT_EQ(load(req)->body, expected) << path;
  }
  auto req = request(server.url("/b"));
  req.httpMethod = "POST";
  req.httpBody = {'x', 'y'};
  EXPECT_EQ(load(req)->body, "POST:xy");

  // Blocking requests follow the same way.
  std::optional<net::URLResponse> response;
  ns::Error error;
  // The blocking call returns the body itself and fills in the response through the pointer.
  auto data =
      net::URLConnection::sendSynchronousRequest_returningResponse_error(request(server.url("/a")), &response, &error);
  ASSERT_TRUE(data);
  EXPECT_EQ(std::string(data->begin(), data->end()), "GET:");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->statusCode, 200);
}

TEST_F(URLConnectionTest, RedirectsAreCheckedAndBounded) {
  // The target is not a loopback host, so it must be refused as if it had been asked for directly.
  server.on("/away", HttpTestServer::redirect(302, "http://192.0.2.1/x"));
  server.on("/loop", HttpTestServer::redirect(302, "/loop"));
  auto rec = load(request(server.url("/away")));
  EXPECT_EQ(rec->events, (std::vector<std::string>{"fail -1009"}));

  rec = load(request(server.url("/loop")));
  EXPECT_EQ(rec->events, (std::vector<std::string>{"fail -1007"}));
  // One request for /away and seventeen for /loop: the first one and sixteen followed redirects.
  // The redirect after those ends the load.
  EXPECT_EQ(server.requests().size(), 1u + 17u);
}

// A request that carries a credential follows only a redirect to its own origin that keeps it whole: one to
// another host or port, or one that would send it as another request (a POST as a GET without its body), ends
// it as a failure, and nothing of it reaches the other host. A request that follows every redirect still keeps
// its credential fields for its own origin.
TEST_F(URLConnectionTest, ARedirectNeverCarriesACredentialElsewhere) {
  // A second server on its own port counts as another origin even though the host is the same.
  HttpTestServer other;
  other.on("/x",
           [](const HttpTestServer::Request& q) { return HttpTestServer::text(200, "OK " + q.method + ":" + q.body); });
  server.on("/x", [](const HttpTestServer::Request& q) {
    return HttpTestServer::text(200, "OK " + q.method + ":" + q.body);
  });
  const std::string elsewhere = other.url("/x");
  const std::string byName = "http://localhost:" + std::to_string(server.port()) + "/x";  // same port, another host
  struct Case {
    int status;
    const char* method;
    std::string location;
    const char* expected;  // the body answered, or the failure
  };
  // The first five leave the origin by port or by host name. The next three stay, but would turn a
  // POST or PUT into a GET. The last four stay and keep the request as it was, a GET being
  // unchanged by 301 and 302.
  const std::vector<Case> cases = {
      {302, "POST", elsewhere, "fail -1010"}, {307, "POST", elsewhere, "fail -1010"},
      {308, "PUT", elsewhere, "fail -1010"},  {301, "GET", elsewhere, "fail -1010"},
      {303, "GET", byName, "fail -1010"},     {302, "POST", "/x", "fail -1010"},
      {303, "POST", "/x", "fail -1010"},      {301, "PUT", "/x", "fail -1010"},
      {307, "POST", "/x", "OK POST:body"},    {308, "PUT", server.url("/x"), "OK PUT:body"},
      {302, "GET", "/x", "OK GET:"},          {301, "GET", server.url("/x"), "OK GET:"},
  };
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.status) + " " + c.method + " to " + c.location;
    SCOPED_TRACE(where);
    // Registering the path again replaces the previous case's redirect.
    server.on("/moved", HttpTestServer::redirect(c.status, c.location));
    // The other server lives through all cases, so its count is compared with the one before this
    // case, not with zero.
    const std::size_t elsewhereBefore = other.requestCount();
    auto req = request(server.url("/moved"));
    // This rule is what makes a redirect that changes origin or method a failure; the request
    // after the table leaves it at its default.
    req.redirects = net::RedirectRule::SameRequest;
    req.httpMethod = c.method;
    if (std::string(c.method) != "GET" && std::string(c.method) != "HEAD") req.httpBody = {'b', 'o', 'd', 'y'};
    req.setValue_forHTTPHeaderField("OAuth oauth_token=\"tok\"", "Authorization");
    auto rec = load(req);
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // text begins with "fail".
    if (std::string(c.expected).rfind("fail", 0) == 0) {
      // The failure is the only event: the redirect answer itself is not handed to the delegate as
      // a response.
      EXPECT_EQ(rec->events, (std::vector<std::string>{c.expected}));
      ASSERT_TRUE(rec->error);
      EXPECT_FALSE(rec->error->localizedDescription.empty());
    } else {
      EXPECT_EQ(rec->events.back(), "finish");
      EXPECT_EQ(rec->body, c.expected);
      // The last request the server saw is the redirected one, so the field was sent a second
      // time.
      EXPECT_EQ(server.requests().back().header("Authorization"), "OAuth oauth_token=\"tok\"") << "its own origin";
    }
    EXPECT_EQ(other.requestCount(), elsewhereBefore) << "nothing goes to the other host";
  }

  // Following every redirect, the credential fields stay with their origin; the cookie store sends its own.
  server.on("/moved", HttpTestServer::redirect(307, elsewhere));
  auto req = request(server.url("/moved"));
  req.httpMethod = "POST";
  req.httpBody = {'b'};
  for (const char* field : {"Authorization", "Proxy-Authorization", "Cookie"})
    req.setValue_forHTTPHeaderField("tok", field);
  req.setValue_forHTTPHeaderField("kept", "X-Kept");
  EXPECT_EQ(load(req)->body, "OK POST:b");
  const HttpTestServer::Request there = other.requests().back();
  for (const char* field : {"Authorization", "Proxy-Authorization", "Cookie"})
    EXPECT_EQ(there.header(field), "") << field;
  // An ordinary field still crosses over, which shows that the credential fields are dropped by
  // name and not along with all the others.
  EXPECT_EQ(there.header("X-Kept"), "kept");
}

// A redirect to its own origin that keeps the request (307, 308) sends its body again whole, a streamed one
// too (from memory, from a file), however the redirect names the place: another
// path, a relative one, the scheme in capitals, a chain of five.
TEST_F(URLConnectionTest, ASameRequestRedirectSendsAStreamedBodyAgainWhole) {
  server.on("/x", [](const HttpTestServer::Request& q) {
    return HttpTestServer::text(200, q.method + ":" + q.header("Content-Length") + ":" + q.body);
  });
  const std::string upper = "HTTP://127.0.0.1:" + std::to_string(server.port()) + "/x";
  // This links hop1 to hop2 and so on up to hop4 to hop5. The first link is replaced for each
  // redirect below, while the others serve the chain.
  for (int i = 1; i < 5; ++i)
    server.on("/hop" + std::to_string(i), HttpTestServer::redirect(307, "/hop" + std::to_string(i + 1)));
  server.on("/hop5", HttpTestServer::redirect(308, "/x"));
  struct Redirect {
    const char* name;
    int status;
    std::string location;
  };
  // The relative "x" is resolved against /hop1 and so means /x. The chain runs from hop1 through
  // hop5 to /x, which makes five redirects.
  const Redirect redirects[] = {{"307 another path", 307, server.url("/x")},
                                {"308 relative", 308, "x"},
                                {"307 upper-case scheme", 307, upper},
                                {"a chain of five", 307, "/hop2"}};
  const std::string body(150000, 'u');
  const std::string path = ::testing::TempDir() + "/redirected-body";
  { std::ofstream(path, std::ios::binary) << body; }
  const char* kinds[] = {"memory", "data stream", "file stream"};
  for (const Redirect& r : redirects) {
    server.on("/hop1", HttpTestServer::redirect(r.status, r.location));
    // Copying each name into a string makes the comparisons below compare text, not pointers.
    for (const std::string kind : kinds) {
      SCOPED_TRACE(std::string(r.name) + ", " + kind);
      auto req = request(server.url("/hop1"));
      req.redirects = net::RedirectRule::SameRequest;
      req.httpMethod = "POST";
      // With the length set here, streams are sent with it instead of chunked, so all three kinds
      // expect the same echoed answer.
      req.setValue_forHTTPHeaderField(std::to_string(body.size()), "Content-Length");
      if (kind == "memory") {
        req.httpBody = ns::Data(body.begin(), body.end());
      } else if (kind == "data stream") {
        req.httpBodyStream = ns::InputStream::inputStreamWithData(ns::Data(body.begin(), body.end()));
      } else {
        // A file stream that has been read once must start again at its first byte for the next
        // hop, or the second request would carry an empty or partial body.
        req.httpBodyStream = ns::InputStream::inputStreamWithFileAtPath(path);
      }
      const std::size_t before = server.requestCount();
      auto rec = load(req);
      ASSERT_EQ(rec->events.back(), "finish") << (rec->error ? rec->error->localizedDescription : "");
      EXPECT_EQ(rec->body, "POST:150000:" + body);
      const std::vector<HttpTestServer::Request> seen = server.requests();
      // The check covers the redirecting hops as well as the final path: two requests for a single
      // redirect, six for the chain.
      for (std::size_t i = before; i < seen.size(); ++i) EXPECT_EQ(seen[i].body, body) << seen[i].target;
    }
  }
}

// Every answer is bounded, whatever kind of request takes it: one that sets no bound of its own gets 16 MB;
// an answer that never ends is cut there, and one announced a megabyte past it fails before its body comes
// (a blocking request too), both with -1103.
TEST_F(URLConnectionTest, AnAnswerWithoutABoundOfItsOwnStopsAt16MB) {
  EXPECT_EQ(request(server.url("/")).maximumBodyLength, net::kDefaultMaximumBodyLength);
  HttpTestServer::Response endless = HttpTestServer::text(200, "");
  endless.endless = true;
  server.on("/endless", endless);
  // One megabyte above the bound, sent with its length announced, so it can be refused from the
  // header alone.
  server.on("/17mb", HttpTestServer::text(200, std::string(17 * 1024 * 1024, 's')));
  for (const char* path : {"/endless", "/17mb"}) {
    SCOPED_TRACE(path);
    // The endless answer has to deliver 16 MB before it is cut, hence the longer limit.
    auto rec = load(request(server.url(path)), 60);
    EXPECT_EQ(rec->events.back(), "fail -1103");
    ASSERT_TRUE(rec->error);
    EXPECT_EQ(rec->error->localizedDescription, "The resource exceeds the maximum size.");
  }
  std::optional<net::URLResponse> response;
  ns::Error error;
  // The blocking call must return no data here, not the part that fits within the bound.
  EXPECT_FALSE(net::URLConnection::sendSynchronousRequest_returningResponse_error(request(server.url("/17mb")),
                                                                                  &response, &error));
  EXPECT_EQ(error.code, net::kURLErrorDataLengthExceedsMaximum);
}

// On the fake clock an answer dated on it comes at its date, whole; one past the request's time is a time-out
// at that time. It is no longer on its way on the network meanwhile. The real clock takes it as it comes.
TEST_F(URLConnectionTest, AnAnswerDatedOnTheFakeClockComesAtItsDate) {
  HttpTestServer::Response slow = HttpTestServer::text(200, "late");
  slow.headers.push_back({net::kFakeClockDelayField, "5"});
  server.on("/slow", slow);
  HttpTestServer::Response silent = HttpTestServer::text(200, "never");
  // This date never comes, so the request's own time has to end it.
  silent.headers.push_back({net::kFakeClockDelayField, std::to_string(HttpTestServer::kNever)});
  server.on("/silent", silent);
  struct Case {
    const char* path;
    double limit;  // the request's own time
    double lands;  // fake seconds after the request when the delegate hears
    std::vector<std::string> events;
  };
  // The answer lands at the earlier of its date and the request's limit: 5 of 20 seconds gives the
  // answer, while a limit of 3 ends the request before the 5 are over.
  for (const Case& c : {Case{"/slow", 20, 5, {"response 200", "data", "finish"}},
                        Case{"/silent", 20, 20, {"fail -1001"}}, Case{"/slow", 3, 3, {"fail -1001"}}}) {
    SCOPED_TRACE(std::string(c.path) + " within " + std::to_string(c.limit));
    auto rec = std::make_shared<Recorder>();
    auto req = request(server.url(c.path));
    req.overallTimeout = c.limit;
    const ns::Date sent = ns::Clock::now();
    auto conn = net::URLConnection::connectionWithRequest_delegate_startImmediately(req, rec, true);
    // The transfer finishes in real time while the fake clock stands still, so from here only
    // moving that clock can bring an event.
    ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return net::URLConnection::transfersUnderWay() == 0; }, 10));
    EXPECT_TRUE(rec->events.empty()) << "the answer waits for its date";
    // The clock stops 0.01 s short of the moment and then moves 0.02 s: for 5 seconds it is
    // checked at 4.99 and at 5.01.
    ns::RunLoop::main().runFor(c.lands - 0.01);
    EXPECT_TRUE(rec->events.empty());
    ns::RunLoop::main().runFor(0.02);
    EXPECT_EQ(rec->events, c.events);
    // Waiting for the transfer must not have moved the fake clock, or the sum would be off.
    EXPECT_NEAR(ns::Clock::now().timeIntervalSinceDate(sent), c.lands + 0.01, 1e-6);
    if (rec->error) {
      EXPECT_EQ(rec->error->code, ns::kURLErrorTimedOut);
    }
  }
  // Cancelled while it waits: nothing comes.
  auto rec = std::make_shared<Recorder>();
  auto conn =
      net::URLConnection::connectionWithRequest_delegate_startImmediately(request(server.url("/slow")), rec, true);
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return net::URLConnection::transfersUnderWay() == 0; }, 10));
  conn->cancel();
  // Ten seconds go well past the answer's date at 5, so it would have arrived had the cancel not
  // dropped it.
  ns::RunLoop::main().runFor(10);
  EXPECT_TRUE(rec->events.empty());
  // On the real clock the date means nothing.
  ns::Clock::setReal();
  EXPECT_EQ(load(request(server.url("/slow")))->body, "late");
}

TEST_F(URLConnectionTest, NonLoopbackHostsFailAtOnceWithoutTraffic) {
  // Among these, one has a loopback address as user info before the @ and one has a name that
  // merely begins with localhost. Both would pass a check on the start of the text, so the real
  // host must be compared as a whole.
  for (const char* url :
       {"http://192.0.2.1/", "https://example.invalid/x", "http://10.0.0.1:8080/", "http://[2001:db8::1]/",
        "http://127.0.0.1@192.0.2.1/", "http://localhost.example.invalid/"}) {
    SCOPED_TRACE(url);
    const double t0 = ns::Clock::monotonicSeconds();
    auto rec = load(request(url));
    EXPECT_LT(ns::Clock::monotonicSeconds() - t0, 1.0);  // a connect or lookup would take far longer
    EXPECT_EQ(rec->events, (std::vector<std::string>{"fail -1009"}));
    EXPECT_EQ(rec->error->domain, ns::kURLErrorDomain);
    // The error names the address exactly as the caller wrote it.
    EXPECT_EQ(*rec->error->userInfo.asDict()->at("NSErrorFailingURLStringKey").asString(), url);
  }
  ns::Error error;
  // The blocking call accepts a null response pointer from a caller who wants the error alone.
  EXPECT_FALSE(net::URLConnection::sendSynchronousRequest_returningResponse_error(request("http://192.0.2.1/"), nullptr,
                                                                                  &error));
  EXPECT_EQ(error.code, ns::kURLErrorNotConnectedToInternet);

  // Offline, loopback is refused as well.
  server.on("/x", HttpTestServer::text(200, "x"));
  net::NetworkConditions::setOnline(false);
  EXPECT_EQ(load(request(server.url("/x")))->events, (std::vector<std::string>{"fail -1009"}));
  // The request was refused before a connection was opened: the server has not seen one in this
  // whole test.
  EXPECT_EQ(server.connectionCount(), 0u);
  // A value that is neither expected result, so the check fails if the call leaves the flags
  // untouched.
  std::uint32_t flags = 99;
  EXPECT_TRUE(net::Reachability::reachabilityWithAddress("0.0.0.0")->getFlags(&flags));
  EXPECT_EQ(flags, 0u);
  net::NetworkConditions::setOnline(true);
  EXPECT_TRUE(net::Reachability::reachabilityWithAddress("0.0.0.0")->getFlags(&flags));
  EXPECT_EQ(flags, net::kReachabilityFlagsReachable);
}

TEST_F(URLConnectionTest, LoopbackHostsAndModes) {
  struct Case {
    const char* host;
    bool loopback;
  };
  // The whole 127 block counts, names match in any case, and the IPv6 form works with or without
  // brackets. The shortened "127.1" and the empty host do not count as loopback.
  for (const Case& c : {Case{"127.0.0.1", true}, Case{"127.255.1.2", true}, Case{"LocalHost", true}, Case{"::1", true},
                        Case{"[::1]", true}, Case{"128.0.0.1", false}, Case{"127.1", false},
                        Case{"localhost.evil.example", false}, Case{"::2", false}, Case{"", false}})
    EXPECT_EQ(net::NetworkConditions::isLoopbackHost(c.host), c.loopback) << c.host;
  EXPECT_TRUE(net::NetworkConditions::setMode("all"));
  EXPECT_TRUE(net::NetworkConditions::mayConnectToHost("example.invalid"));
  EXPECT_TRUE(net::NetworkConditions::setMode("none"));
  // This mode refuses even loopback, which the other two allow.
  EXPECT_FALSE(net::NetworkConditions::mayConnectToHost("127.0.0.1"));
  // An unknown mode is reported by the return value.
  EXPECT_FALSE(net::NetworkConditions::setMode("everything"));
}

TEST_F(URLConnectionTest, HostOverrideRoutesAConfiguredNameToTheLoopbackServer) {
  server.on("/q", [](const HttpTestServer::Request& q) { return HttpTestServer::text(200, q.header("Host")); });
  // Connections to this name go to the server's port on loopback, so the URL needs no port and the
  // name is not looked up.
  net::NetworkConditions::setHostOverride("device.kelvo.invalid", server.port());
  auto rec = load(request("http://device.kelvo.invalid/q"));
  EXPECT_EQ(rec->events.back(), "finish");
  // The server still sees the configured name, so the override changes where the connection goes
  // and not what the request says.
  EXPECT_EQ(rec->body, "device.kelvo.invalid");
}

TEST_F(URLConnectionTest, IdleTimeoutFailsWithTimedOut) {
  HttpTestServer::Response slow = HttpTestServer::text(200, "late");
  // Far longer than the one-second limit set below, so the request can only end by its time-out.
  slow.delayBeforeHeaders = 30;
  server.on("/slow", slow);
  net::NetworkConditions::setTimeoutForTesting(1);
  const double t0 = ns::Clock::monotonicSeconds();
  auto rec = load(request(server.url("/slow")), 20);
  EXPECT_EQ(rec->events, (std::vector<std::string>{"fail -1001"}));
  EXPECT_LT(ns::Clock::monotonicSeconds() - t0, 10.0);

  // A body that keeps moving is not cut off, however long it takes in all.
  HttpTestServer::Response trickle = HttpTestServer::text(200, "abcd");
  // Each pause of 0.4 s is under the one-second limit, which starts anew whenever data arrives.
  trickle.delayBetweenChunks = 0.4;
  server.on("/trickle", trickle);
  rec = load(request(server.url("/trickle")), 20);
  EXPECT_EQ(rec->events.back(), "finish");
  EXPECT_EQ(rec->body, "abcd");
}

// A request's own bounds: its whole time, however steadily the body moves, and
// its body's length, whether announced or only counted as it arrives.
TEST_F(URLConnectionTest, OverallTimeoutAndBodyLengthBoundTheRequest) {
  HttpTestServer::Response trickle = HttpTestServer::text(200, "abcdefghij");
  trickle.delayBetweenChunks = 0.3;
  server.on("/trickle", trickle);
  net::URLRequest timed = request(server.url("/trickle"));
  // Pauses of 0.3 s would not trip a limit on silence; this one counts from the start of the
  // request and is not extended by data.
  timed.overallTimeout = 1;
  auto rec = load(timed, 20);
  EXPECT_EQ(rec->events.back(), "fail -1001");
  // One without a bound of its own ends at the default bound, a blocking request too: its timeout bounds only
  // silence, which a trickle never lets pass.
  const double defaultBound = net::NetworkConditions::defaultOverallTimeout();
  EXPECT_GT(defaultBound, 0);
  net::NetworkConditions::setDefaultOverallTimeout(1);
  rec = load(request(server.url("/trickle")), 20);
  EXPECT_EQ(rec->events.back(), "fail -1001");
  std::optional<net::URLResponse> response;
  ns::Error error;
  EXPECT_FALSE(net::URLConnection::sendSynchronousRequest_returningResponse_error(request(server.url("/trickle")),
                                                                                  &response, &error));
  EXPECT_EQ(error.code, ns::kURLErrorTimedOut);
  // The default holds for the whole process, so the saved value is put back before the body-length
  // cases run.
  net::NetworkConditions::setDefaultOverallTimeout(defaultBound);

  HttpTestServer::Response announced = HttpTestServer::text(200, std::string(1000, 'b'));
  HttpTestServer::Response chunked = announced;
  // Chunked, the same 1000 bytes come without an announced length, so the bound can only be found
  // exceeded by counting.
  chunked.chunkSize = 100;
  server.on("/announced", announced);
  server.on("/chunked", chunked);
  struct Case {
    const char* path;
    std::int64_t maximum;
    const char* last;
  } cases[] = {
      {"/announced", 1000, "finish"},
      {"/announced", 999, "fail -1103"},
      {"/chunked", 1000, "finish"},
      {"/chunked", 999, "fail -1103"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.maximum));
    net::URLRequest bounded = request(server.url(c.path));
    bounded.maximumBodyLength = c.maximum;
    rec = load(bounded);
    EXPECT_EQ(rec->events.back(), c.last);
  }
}

TEST_F(URLConnectionTest, CancelStopsEveryLaterEvent) {
  HttpTestServer::Response slow = HttpTestServer::text(200, std::string(50, 's'));
  slow.chunkSize = 5;
  slow.delayBetweenChunks = 0.05;
  server.on("/slow", slow);
  auto rec = std::make_shared<Recorder>();
  std::shared_ptr<net::URLConnection> conn;
  struct Canceller : Recorder {
    // Points to the test's own variable and not to a copy, so that the reset in the callback
    // really drops the test's reference.
    std::shared_ptr<net::URLConnection>* conn;
    void connection_didReceiveData(net::URLConnection* c, const ns::Data& d) override {
      // The event is recorded before the cancel, so the list ends with the delivery that caused
      // it.
      Recorder::connection_didReceiveData(c, d);
      (*conn)->cancel();
      conn->reset();  // dropping the last reference inside the callback is allowed
    }
  };
  auto canceller = std::make_shared<Canceller>();
  canceller->conn = &conn;
  std::weak_ptr<Recorder> weakDelegate = canceller;
  conn = net::URLConnection::connectionWithRequest_delegate_startImmediately(request(server.url("/slow")), canceller,
                                                                             true);
  // The emptied pointer is the signal that the callback has run; the recorder's end flag stays
  // false after a cancel.
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !conn; }, 10));
  // The condition is never true, so the loop runs its full half second. Ten chunks of 5 bytes with
  // pauses of 0.05 s fit into that, so later data would have shown up.
  ns::RunLoop::main().runUntil([] { return false; }, 0.5);
  EXPECT_EQ(canceller->events, (std::vector<std::string>{"response 200", "data"}));

  // Cancel before any event; the connection no longer keeps its delegate.
  conn = net::URLConnection::connectionWithRequest_delegate_startImmediately(request(server.url("/slow")), rec, true);
  conn->cancel();
  ns::RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_TRUE(rec->events.empty());
  canceller.reset();
  // The test has just given up its own reference, so an expired pointer means that the cancelled
  // connection gave up its one too.
  EXPECT_TRUE(weakDelegate.expired());
}

TEST_F(URLConnectionTest, ConnectionKeepsItsDelegateUntilTheEnd) {
  server.on("/x", HttpTestServer::text(200, "x"));
  // Only the finish is of interest here. It writes to a list outside the delegate, which can still
  // be read after the delegate is gone.
  struct Outside : net::URLConnectionDelegate {
    std::vector<std::string>* log;
    void connectionDidFinishLoading(net::URLConnection*) override { log->push_back("finish"); }
  };
  std::vector<std::string> log;
  auto delegate = std::make_shared<Outside>();
  delegate->log = &log;
  std::weak_ptr<Outside> weak = delegate;
  // Neither the connection nor its delegate is held by the caller.
  net::URLConnection::connectionWithRequest_delegate_startImmediately(request(server.url("/x")), std::move(delegate),
                                                                      true);
  // The delegate's end is itself the condition: it must be released after the load, and the log
  // shows that it was not released before the finish.
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return weak.expired(); }, 10));
  EXPECT_EQ(log, (std::vector<std::string>{"finish"}));
}

TEST_F(URLConnectionTest, BrokenRepliesFailCleanly) {
  struct Case {
    const char* raw;
    int code;
  };
  // A connection that closes with no final reply, or with less body than announced, counts as
  // lost. A head that is unreadable or cut off counts as a bad server response.
  for (const Case& c :
       {Case{"", ns::kURLErrorNetworkConnectionLost}, Case{"garbage\r\n\r\n", ns::kURLErrorBadServerResponse},
        Case{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", ns::kURLErrorNetworkConnectionLost},
        // A length past 64 bits: the body that ends with the connection is still short of it.
        Case{"HTTP/1.1 200 OK\r\nContent-Length: 100000000000000000000\r\n\r\nshort",
             ns::kURLErrorNetworkConnectionLost},
        // The connection closes inside the head, or after an interim answer: there is no reply to take.
        Case{"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4\r\xf6one",
             ns::kURLErrorBadServerResponse},
        Case{"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n", ns::kURLErrorBadServerResponse},
        Case{"HTTP/1.1 100 Continue\r\n\r\n", ns::kURLErrorNetworkConnectionLost}}) {
    SCOPED_TRACE(c.raw);
    HttpTestServer::Response r;
    // The bytes are sent as they stand, so the reply can break rules that the server's normal
    // answers keep.
    r.useRaw = true;
    r.raw = c.raw;
    server.on("/broken", r);
    // Without a bound on the body (a download into a file), so that a length past any bound is still read.
    net::URLRequest unbounded = request(server.url("/broken"));
    unbounded.maximumBodyLength = -1;
    auto rec = load(unbounded);
    ASSERT_TRUE(rec->error);
    EXPECT_EQ(rec->error->code, c.code);
    std::optional<net::URLResponse> response;
    ns::Error error;
    // The blocking call must fail with the same code as the delegate did for the same bytes.
    EXPECT_FALSE(net::URLConnection::sendSynchronousRequest_returningResponse_error(unbounded, &response, &error));
    EXPECT_EQ(error.code, c.code);
  }
  // Nobody listening.
  HttpTestServer::Response r;
  // The host is loopback and therefore allowed, so the failure comes from the refused connection
  // and has a code of its own, not the -1009 of a blocked host.
  auto rec = load(request("http://127.0.0.1:1/"));
  EXPECT_EQ(rec->events, (std::vector<std::string>{"fail -1004"}));
}

TEST_F(URLConnectionTest, CookiesAreSharedByConnectionsAndCanBeDeleted) {
  net::CookieStore& store = net::CookieStore::sharedCookieStore();
  // The store is shared by the whole process and may hold cookies from earlier tests.
  store.deleteAllCookies();
  server.on("/set", [](const HttpTestServer::Request&) {
    HttpTestServer::Response r = HttpTestServer::text(200, "set");
    r.headers.push_back({"Set-Cookie", "session=abc; Path=/"});
    // The path limits this cookie to addresses under /only/here, so /show must not receive it.
    r.headers.push_back({"Set-Cookie", "deep=1; Path=/only/here"});
    return r;
  });
  server.on("/show", [](const HttpTestServer::Request& q) { return HttpTestServer::text(200, q.header("Cookie")); });
  load(request(server.url("/set")));
  // The second connection sends a cookie that the first one received: they share nothing but the
  // store.
  EXPECT_EQ(load(request(server.url("/show")))->body, "session=abc");

  auto cookies = store.cookiesForURL(*ns::URL::URLWithString(server.url("/show")));
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0].name, "session");
  // The cookie came without a domain, so it takes the host of the request that set it.
  EXPECT_EQ(cookies[0].domain, "127.0.0.1");
  // An address below the longer path matches both cookies.
  EXPECT_EQ(store.cookiesForURL(*ns::URL::URLWithString(server.url("/only/here/x"))).size(), 2u);
  // The name localhost is a different host from the numeric address, although both lead to the
  // same machine.
  EXPECT_TRUE(store.cookiesForURL(*ns::URL::URLWithString("http://localhost/show")).empty());

  store.deleteCookie(cookies[0]);
  // The deeper cookie is left in the store, yet /show below gets no cookie, because its path does
  // not match.
  EXPECT_EQ(store.cookies().size(), 1u);
  EXPECT_EQ(load(request(server.url("/show")))->body, "");
  store.deleteAllCookies();
  EXPECT_TRUE(store.cookies().empty());
}

}  // namespace KELVO_FILE_NS
