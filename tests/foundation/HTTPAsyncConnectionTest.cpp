/*
 * Exercises the callback-based HTTP connection, and its blocking counterpart, against a test
 * server. Requests make progress while the main run loop runs, so each test starts a connection,
 * runs the loop until the logging delegate has seen an end, and then compares the log and the
 * connection's stored state. Where silence is expected, the loop runs for a fixed time instead.
 * The offline flag is a global that stops connections from being made, and the fixture clears it
 * around each test.
 */
#include "foundation/net/HTTPAsyncConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Environment.h"
#include "foundation/Globals.h"
#include "foundation/net/GTMProgressMonitorInputStream.h"
#include "foundation/net/HTTPConnection.h"
#include "net/NetworkConditions.h"
#include "ns/FileManager.h"
#include "ns/RunLoop.h"
#include "support/HttpTestServer.h"
#include "support/TestHost.h"

namespace kelvo {
namespace KELVO_FILE_NS {

using test::HttpTestServer;

// Logs every callback; may cancel or drop the connection from a callback.
struct Delegate : HTTPAsyncConnectionDelegate {
  std::vector<std::string> log;
  // Lets the delegate own the connection, so that dropOnFinish can release it from within the
  // finish callback.
  std::shared_ptr<HTTPAsyncConnection> held;
  bool cancelOnData = false, dropOnFinish = false;
  // Set by finish and by failure, the two ends a request can report. A cancelled request sets
  // neither, so tests that cancel must wait on something else.
  bool ended = false;

  void httpAsyncConnection_didReceiveStatusCode_responseHeaders(HTTPAsyncConnection* c, int status,
                                                                const std::map<std::string, std::string>&) override {
    EXPECT_EQ(c->statusCode(), status);  // stored before the callback
    log.push_back("status " + std::to_string(status));
  }
  void httpAsyncConnection_didReceiveDataWithLength(HTTPAsyncConnection* c, int length) override {
    log.push_back("data " + std::to_string(length));
    // Cancels from inside the connection's own callback, so the connection has to cope with losing
    // its delegate while it is still delivering data.
    if (cancelOnData) c->cancel();
  }
  void httpAsyncConnectionDidFinish(HTTPAsyncConnection*) override {
    log.push_back("finish");
    ended = true;
    if (dropOnFinish) held.reset();
  }
  void httpAsyncConnection_didFailWithError(HTTPAsyncConnection*, const ns::Error& e) override {
    log.push_back("fail " + std::to_string(e.code));
    ended = true;
  }
};

class HTTPAsyncConnectionTest : public ::testing::Test {
 protected:
  // Cleared both before and after, since a failed ASSERT leaves a test early and could otherwise
  // leave the flag set for the next one.
  void SetUp() override { gAppOffline = false; }
  void TearDown() override { gAppOffline = false; }
  // Returns whether the condition came true in time, so callers assert on it and a hang becomes a
  // failure after the limit.
  static bool runUntil(const std::function<bool()>& done, double seconds = 10) {
    return ns::RunLoop::main().runUntil(done, seconds);
  }
  // The condition is never true, so the loop runs for the full time. This gives unwanted late
  // callbacks a chance to show up in the log.
  static void settle(double seconds = 0.3) {
    ns::RunLoop::main().runUntil([] { return false; }, seconds);
  }

  // Members are destroyed in reverse order: the delegate goes first, with any connection it holds,
  // then the server, then the host.
  test::TestHost host;
  HttpTestServer server;
  Delegate delegate;
};

TEST_F(HTTPAsyncConnectionTest, GetKeepsStatusHeadersAndBody) {
  server.on("/feed", HttpTestServer::text(200, "{\"ok\":1}", "application/json"));
  auto conn = HTTPAsyncConnection::initWithURLString_delegate_start(server.url("/feed"), &delegate, true);
  ASSERT_TRUE(conn);
  EXPECT_FALSE(conn->finished());
  ASSERT_TRUE(runUntil([&] { return delegate.ended; }));
  // The body is 8 characters long and arrives in one piece, hence the single data entry between
  // status and finish.
  EXPECT_EQ(delegate.log, (std::vector<std::string>{"status 200", "data 8", "finish"}));
  EXPECT_TRUE(conn->finished());
  EXPECT_FALSE(conn->cancelled());
  EXPECT_EQ(conn->statusCode(), 200);
  EXPECT_EQ(conn->responseHeaders().at("Content-Type"), "application/json");
  ASSERT_TRUE(conn->data());
  EXPECT_EQ(std::string(conn->data()->begin(), conn->data()->end()), "{\"ok\":1}");
  EXPECT_EQ(conn->urlString(), server.url("/feed"));
  EXPECT_GE(conn->connectionTime(), 0.0);
  EXPECT_EQ(server.requests().at(0).method, "GET");

  // An HTTP error status is no failure: the request finishes and the status tells.
  delegate = Delegate();
  // The delegate was replaced just before this, because an ended flag left over from the first
  // request would let the wait return at once.
  conn = HTTPAsyncConnection::initWithURLString_delegate_start(server.url("/missing"), &delegate, true);
  ASSERT_TRUE(runUntil([&] { return delegate.ended; }));
  EXPECT_EQ(delegate.log.back(), "finish");
  EXPECT_EQ(conn->statusCode(), 404);
}

TEST_F(HTTPAsyncConnectionTest, NothingIsMadeOfflineOrForUnusableURLs) {
  // Refusal shows as a null pointer from the factory, with no callback. Running the loop and then
  // checking the server's connection count confirms that nothing was sent.
  EXPECT_FALSE(HTTPAsyncConnection::initWithURLString_delegate_start("", &delegate, true));
  EXPECT_FALSE(HTTPAsyncConnection::initWithURLString_delegate_start("http://a b/", &delegate, true));
  gAppOffline = true;
  EXPECT_FALSE(HTTPAsyncConnection::initWithURLString_delegate_start(server.url("/x"), &delegate, true));
  EXPECT_FALSE(HTTPConnection::initWithURLString(server.url("/x")));
  settle();
  EXPECT_EQ(server.connectionCount(), 0u);
  EXPECT_TRUE(delegate.log.empty());

  // A scheme the platform does not load: the connection exists but never starts, and no callback comes.
  gAppOffline = false;
  auto conn = HTTPAsyncConnection::initWithURLString_delegate_start("ftp://127.0.0.1/x", &delegate, true);
  // Unlike the cases above, the caller does get an object here, so a non-null connection does not
  // promise that a callback will follow.
  ASSERT_TRUE(conn);
  settle();
  EXPECT_TRUE(delegate.log.empty());
  EXPECT_FALSE(conn->data());
}

TEST_F(HTTPAsyncConnectionTest, PostsMemoryBodiesAndProgressStreams) {
  server.on("/up", [](const HttpTestServer::Request& q) {
    return HttpTestServer::text(
        200, "OK " + q.method + " " + q.header("Content-Type") + " " + std::to_string(q.body.size()));
  });
  // Passing false holds the request back, so the method, headers and body can be set before start
  // sends it.
  auto conn = HTTPAsyncConnection::initWithURLString_delegate_start(server.url("/up"), &delegate, false);
  ASSERT_TRUE(conn);
  conn->setMethod("POST");
  conn->setValue_forHeaderField("application/x-www-form-urlencoded", "Content-Type");
  conn->setBody(ns::Data{'a', '=', '1'});
  conn->start();
  ASSERT_TRUE(runUntil([&] { return delegate.ended; }));
  EXPECT_EQ(std::string(conn->data()->begin(), conn->data()->end()), "OK POST application/x-www-form-urlencoded 3");
  EXPECT_EQ(server.requests().at(0).body, "a=1");

  // A file body streamed through the progress monitor, as the upload queue sends it.
  const std::string path = host.documentsPath("body.bin");
  std::string content(200000, 'z');
  ASSERT_TRUE(
      ns::FileManager::defaultManager().createFileAtPath_contents(path, ns::Data(content.begin(), content.end())));
  auto stream = GTMProgressMonitorInputStream::inputStreamWithStream_length(
      ns::InputStream::inputStreamWithFileAtPath(path), content.size());
  std::uint64_t lastDelivered = 0, total = 0;
  int monitor = 0;
  stream->setMonitorDelegate_selector(&monitor,
                                      [&](GTMProgressMonitorInputStream*, std::uint64_t done, std::uint64_t all) {
                                        lastDelivered = done;
                                        total = all;
                                      });
  // The second request gets its own delegate, so its ended flag starts out false and the first log
  // stays out of the way.
  Delegate second;
  conn = HTTPAsyncConnection::initWithURLString_delegate_start(server.url("/up"), &second, false);
  conn->setMethod("POST");
  conn->setValue_forHeaderField("multipart/form-data; boundary=x", "Content-Type");
  // The body is handed over as a stream, so the caller states its size in the header itself.
  conn->setValue_forHeaderField(std::to_string(content.size()), "Content-Length");
  conn->setBodyInputStream(stream);
  conn->start();
  ASSERT_TRUE(runUntil([&] { return second.ended; }));
  EXPECT_EQ(std::string(conn->data()->begin(), conn->data()->end()), "OK POST multipart/form-data; boundary=x 200000");
  EXPECT_EQ(server.requests().at(1).body, content);
  EXPECT_EQ(lastDelivered, content.size());
  EXPECT_EQ(total, content.size());
}

TEST_F(HTTPAsyncConnectionTest, BodyToFileReplacesTheFileAndLeavesDataNil) {
  HttpTestServer::Response r = HttpTestServer::text(200, std::string(40000, 'f'), "application/zip");
  // 40000 bytes in chunks of 4096 take ten pieces, so the file comes out right only if each piece
  // is appended to the one before.
  r.chunkSize = 4096;
  server.on("/file", r);
  const std::string path = host.documentsPath("download.tmp");
  // The old file is longer than the new body, so bytes left over from it would show in the final
  // comparison.
  ASSERT_TRUE(ns::writeStringToFile(path, std::string(100000, 'o')));
  auto conn = HTTPAsyncConnection::initWithURLString_delegate_start(server.url("/file"), &delegate, false);
  conn->setDataOutputFilePath(path);
  // Setting the path already empties the file, before the request starts, so the old content is
  // lost even if the download later fails.
  EXPECT_EQ(ns::FileManager::defaultManager().fileSizeAtPath(path), 0);
  conn->start();
  ASSERT_TRUE(runUntil([&] { return delegate.ended; }));
  EXPECT_EQ(delegate.log.back(), "finish");
  EXPECT_FALSE(conn->data());
  EXPECT_EQ(ns::stringWithContentsOfFile(path), std::string(40000, 'f'));
  // The file's date matches the host's start time, so it follows the test clock and not the real
  // one.
  EXPECT_EQ(ns::FileManager::defaultManager().modificationDateAtPath(path), test::TestHost::kDefaultStart);
}

TEST_F(HTTPAsyncConnectionTest, AFileThatCannotBeWrittenFailsTheRequest) {
  server.on("/file", HttpTestServer::text(200, "payload", "application/octet-stream"));
  auto conn = HTTPAsyncConnection::initWithURLString_delegate_start(server.url("/file"), &delegate, false);
  // The folder does not exist, yet setting the path reports nothing. The error surfaces after
  // start, once body data has arrived.
  conn->setDataOutputFilePath(host.documentsPath("no/such/folder/f.tmp"));
  conn->start();
  ASSERT_TRUE(runUntil([&] { return delegate.ended; }));
  settle(0.2);
  // The code -3003 is kURLErrorCannotWriteToFile. The extra wait above makes sure that no finish
  // follows the failure: a request ends once.
  EXPECT_EQ(delegate.log, (std::vector<std::string>{"status 200", "data 7", "fail -3003"}));
  EXPECT_TRUE(conn->finished());
  ASSERT_TRUE(conn->error());
  EXPECT_EQ(conn->error()->code, ns::kURLErrorCannotWriteToFile);
}

TEST_F(HTTPAsyncConnectionTest, RedirectStartsANewBody) {
  server.on("/old", HttpTestServer::redirect(301, "/new"));
  server.on("/new", HttpTestServer::text(200, "fresh"));
  auto conn = HTTPAsyncConnection::initWithURLString_delegate_start(server.url("/old"), &delegate, true);
  ASSERT_TRUE(runUntil([&] { return delegate.ended; }));
  // Just the final response counts: the body and the status are those of the target, with nothing
  // kept from the 301.
  EXPECT_EQ(std::string(conn->data()->begin(), conn->data()->end()), "fresh");
  EXPECT_EQ(conn->statusCode(), 200);
}

TEST_F(HTTPAsyncConnectionTest, CancelSilencesTheDelegate) {
  HttpTestServer::Response slow = HttpTestServer::text(200, std::string(60, 's'));
  // Sixty bytes in pieces of 6 make ten chunks 0.05 seconds apart, about half a second in all, so
  // a cancel at the first chunk leaves nine still to come.
  slow.chunkSize = 6;
  slow.delayBetweenChunks = 0.05;
  server.on("/slow", slow);

  // From the delegate, while more data is under way.
  delegate.cancelOnData = true;
  auto conn = HTTPAsyncConnection::initWithURLString_delegate_start(server.url("/slow"), &delegate, true);
  // Waits on the connection's own flag, because the delegate's ended flag stays false after a
  // cancel.
  ASSERT_TRUE(runUntil([&] { return conn->cancelled(); }));
  settle(0.5);
  // The log stops at the first chunk although the wait above covers the time the others need.
  // Cancelling also marks the connection finished, discards the received data and clears the
  // delegate.
  EXPECT_EQ(delegate.log, (std::vector<std::string>{"status 200", "data 6"}));
  EXPECT_TRUE(conn->finished());
  EXPECT_FALSE(conn->data());
  EXPECT_FALSE(conn->delegate());

  // From outside, before anything arrived.
  Delegate other;
  conn = HTTPAsyncConnection::initWithURLString_delegate_start(server.url("/slow"), &other, true);
  // The loop has not run since start, so no callback has been delivered yet, and none may come
  // afterwards.
  conn->cancel();
  settle(0.5);
  EXPECT_TRUE(other.log.empty());
  EXPECT_TRUE(conn->cancelled());
}

TEST_F(HTTPAsyncConnectionTest, FailuresCarryThePlatformError) {
  // The times are staggered: the request gives up after 1 second, the wait below allows 15, and
  // the server holds its headers back for 20. The timeout therefore has to come from the client.
  net::NetworkConditions::setTimeoutForTesting(1);
  HttpTestServer::Response late = HttpTestServer::text(200, "late");
  late.delayBeforeHeaders = 20;
  server.on("/late", late);
  struct Case {
    std::string url;
    int code;
  };
  for (const Case& c : {Case{"http://192.0.2.7/x", ns::kURLErrorNotConnectedToInternet},
                        Case{server.url("/late"), ns::kURLErrorTimedOut}}) {
    SCOPED_TRACE(c.url);
    Delegate d;
    auto conn = HTTPAsyncConnection::initWithURLString_delegate_start(c.url, &d, true);
    ASSERT_TRUE(runUntil([&] { return d.ended; }, 15));
    // A failure is the one entry in the log; no status callback comes first, because no response
    // headers arrived.
    EXPECT_EQ(d.log, (std::vector<std::string>{"fail " + std::to_string(c.code)}));
    ASSERT_TRUE(conn->error());
    EXPECT_EQ(conn->error()->code, c.code);
    EXPECT_EQ(conn->error()->domain, ns::kURLErrorDomain);
    EXPECT_FALSE(conn->data());
    EXPECT_TRUE(conn->finished());
  }
}

TEST_F(HTTPAsyncConnectionTest, TheDelegateMayDropTheConnectionWhenItFinishes) {
  server.on("/x", HttpTestServer::text(200, "x"));
  delegate.dropOnFinish = true;
  delegate.held = HTTPAsyncConnection::initWithURLString_delegate_start(server.url("/x"), &delegate, true);
  // The delegate holds the one strong reference this test keeps, so the weak pointer shows when
  // the connection is really gone.
  std::weak_ptr<HTTPAsyncConnection> weak = delegate.held;
  ASSERT_TRUE(runUntil([&] { return delegate.ended; }));
  // The connection is released in the middle of its own callback; this extra time lets the run
  // loop finish with it before the check.
  settle(0.1);
  EXPECT_TRUE(weak.expired());
}

TEST_F(HTTPAsyncConnectionTest, BlockingGetHoldsTheResult) {
  server.on("/sync", HttpTestServer::text(200, "body", "text/plain"));
  // The request is complete when the factory returns, so the results are read at once, without
  // running the loop or using a delegate.
  auto conn = HTTPConnection::initWithURLString(server.url("/sync"));
  ASSERT_TRUE(conn);
  EXPECT_EQ(conn->statusCode(), 200);
  EXPECT_EQ(conn->responseHeaders().at("Content-Type"), "text/plain");
  ASSERT_TRUE(conn->data());
  EXPECT_EQ(std::string(conn->data()->begin(), conn->data()->end()), "body");
  EXPECT_FALSE(conn->error());
  EXPECT_GE(conn->connectionTime(), 0.0);

  // A load that fails still gives an object, with the error set, no data and status 0. A null
  // pointer is what the offline case returned.
  conn = HTTPConnection::initWithURLString("http://192.0.2.9/");
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->error());
  EXPECT_EQ(conn->error()->code, ns::kURLErrorNotConnectedToInternet);
  EXPECT_FALSE(conn->data());
  EXPECT_EQ(conn->statusCode(), 0);
}

TEST_F(HTTPAsyncConnectionTest, StatusTextJoinsNumberLocalisedTextAndMessage) {
  const std::string resources = host.home() + "/res";
  std::filesystem::create_directories(resources + "/en.lproj");
  // The temporary stream is destroyed at the end of this statement, which closes the file, so the
  // text is on disk before the first lookup.
  std::ofstream(resources + "/en.lproj/Localizable.strings") << "\"HTTPStatus404\" = \"Not Found\";\n";
  platform::Environment::current().resourcesDir = resources;
  struct Case {
    int status;
    std::optional<std::string> message;
    const char* expected;
  };
  // Parts are joined by " - " and missing ones leave no separator behind. The strings file has an
  // entry for 404 and none for 503, so 503 with "busy" becomes "503 - busy", and an empty message
  // counts the same as none.
  for (const Case& c :
       {Case{404, std::nullopt, "404 - Not Found"}, Case{404, "no such voice", "404 - Not Found - no such voice"},
        Case{503, std::nullopt, "503"}, Case{503, "busy", "503 - busy"}, Case{503, "", "503"}})
    EXPECT_EQ(HTTPConnection::stringForHTTPStatus_message(c.status, c.message), c.expected);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
