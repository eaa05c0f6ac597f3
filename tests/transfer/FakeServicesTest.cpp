// The fake services themselves: TLS with the throw-away CA, the routing of the
// configured names, and the browser played for a sign-in.

#include <memory>
#include <string>
#include <vector>

#include "TransferTestSupport.h"
#include "foundation/net/HTTPAsyncConnection.h"
#include "net/NetworkConditions.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

struct Outcome : HTTPAsyncConnectionDelegate {
  bool ended = false;
  int errorCode = 0;
  void httpAsyncConnectionDidFinish(HTTPAsyncConnection*) override { ended = true; }
  void httpAsyncConnection_didFailWithError(HTTPAsyncConnection*, const ns::Error& e) override {
    ended = true;
    errorCode = e.code;
  }
};

using FakeServicesTest = TransferTest;

TEST_F(FakeServicesTest, QueueSpeaksTLSToTheConfiguredName) {
  EditionConfig::setHostOverride("device-request", "https://device.kelvo.invalid");
  ASSERT_TRUE(UploadFile::createStatsUploadFile(std::string("over=tls")));
  UploadFile::uploadFiles();
  ASSERT_TRUE(drive());
  ASSERT_EQ(fake.accepted().size(), 1u);
  auto requests = fake.server().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].tls);
  EXPECT_EQ(requests[0].header("Host"), "device.kelvo.invalid");
  EXPECT_TRUE(queue().empty());
}

// An https request needs the harness CA and a certificate for the name.
TEST_F(FakeServicesTest, TLSFailsWithoutTheCAOrForAnotherName) {
  struct Case {
    const char* name;
    FakeServices::Options options;
    bool succeeds;
  };
  std::vector<Case> cases;
  cases.push_back({"trusted", {}, true});
  cases.push_back({"CA not trusted", {.trustCA = false}, false});
  cases.push_back({"certificate of another name", {.certificateNames = {"elsewhere.invalid"}}, false});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices services(c.options);
    if (!c.options.trustCA) net::NetworkConditions::setExtraTrustedCA("");
    services.server().on("/ping", HttpTestServer::text(200, "pong"));
    Outcome outcome;
    auto connection =
        HTTPAsyncConnection::initWithURLString_delegate_start("https://share.kelvo.invalid/ping", &outcome, true);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return outcome.ended; }, 10));
    if (c.succeeds) {
      EXPECT_EQ(outcome.errorCode, 0);
      EXPECT_EQ(connection->statusCode(), 200);
    } else {
      EXPECT_TRUE(outcome.errorCode == -1202 || outcome.errorCode == -1200) << outcome.errorCode;
      EXPECT_EQ(services.server().requestCount(), 0u);
    }
  }
}

struct OpenedURLs : ui::ApplicationDelegate {
  std::vector<std::string> urls;
  std::optional<bool> application_handleOpenURL(ui::Application*, const ns::URL& url) override {
    urls.push_back(url.absoluteString());
    return true;
  }
};

TEST_F(FakeServicesTest, BrowserFollowsTheSignInToTheApplicationsScheme) {
  fake.server().on("/signin", HttpTestServer::redirect(302, "https://device.kelvo.invalid/callback?step=2"));
  fake.server().on("/callback", HttpTestServer::redirect(303, "pedaltrace-test://signed-in?token=abc"));
  OpenedURLs delegate;
  ui::Application::sharedApplication().setDelegate(&delegate);
  ASSERT_TRUE(
      ui::Application::sharedApplication().openURL(*ns::URL::URLWithString("http://share.kelvo.invalid/signin")));
  EXPECT_EQ(fake.playBrowserForLastOpenedURL(), "pedaltrace-test://signed-in?token=abc");
  EXPECT_EQ(delegate.urls, (std::vector<std::string>{"pedaltrace-test://signed-in?token=abc"}));
  auto requests = fake.server().requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/callback?step=2");
  EXPECT_TRUE(requests[1].tls);

  // A chain that ends on a page instead of the application: nothing is handed over.
  fake.server().on("/dead-end", HttpTestServer::text(200, "<html>sign in failed</html>", "text/html"));
  EXPECT_EQ(fake.playBrowser("http://share.kelvo.invalid/dead-end"), std::nullopt);
  EXPECT_EQ(delegate.urls.size(), 1u);
  ui::Application::sharedApplication().setDelegate(nullptr);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
