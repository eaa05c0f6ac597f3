// The headless web view: what its scanner reads from a page, the delegate's say
// over every navigation, and the scripts it answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Environment.h"
#include "net/NetworkConditions.h"
#include "ns/NotificationCenter.h"
#include "ns/RunLoop.h"
#include "support/HttpTestServer.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/WebView.h"

namespace KELVO_FILE_NS {

// Exercises ui::WebView with no screen: first the page scanner alone, then loads from strings and
// from a local HTTP server, and last the opening of foreign URLs and device orientation notices. A
// Recorder set as delegate answers each navigation question and logs it along with finishes and
// errors, and the tests compare these logs in order. Loads from a string finish inside the call,
// while HTTP loads finish only as the main run loop turns, so the HTTP test waits in runUntil
// before it checks a page.
TEST(WebViewTest, ScannerReadsTitleLinksAndAnchorsOfUntidyPages) {
  // Each row pins one leniency of the scanner. In the entity row, &#x41; is hex 41, or 65, giving
  // A, &#66; gives B, and the unknown &bogus; stays as written. An anchor left open ends where the
  // next one begins, an unclosed title runs to the end of the text, and a tag cut off inside its
  // href yields no link.
  const struct {
    const char* html;
    const char* title;
    std::vector<std::pair<std::string, std::string>> links;  // text, href
    // Filled both from id attributes and from the name of an a element; an a that has a name but
    // no href counts here and not among the links.
    std::vector<std::string> anchors;
  } cases[] = {
      {"<title> A &amp; B </title><a href=\"#x\">Go <b>there</b></a>", "A & B", {{"Go there", "#x"}}, {}},
      {"<A HREF='appTabGraphs'>Graphs</A><h2 id=\"gps\">GPS</h2>", "", {{"Graphs", "appTabGraphs"}}, {"gps"}},
      {"<a href=one>1<a href=two>2</a>", "", {{"1", "one"}, {"2", "two"}}, {}},
      {"<!-- <a href=\"hidden\">no</a> --><a name=top>Top", "", {}, {"top"}},
      {"<script>x = '<a href=\"s\">';</script><a href=\"h\">&#x41;&#66;&bogus;</a>", "", {{"AB&bogus;", "h"}}, {}},
      {"<a href=\"unterminated", "", {}, {}},
      {"<title>never closed", "never closed", {}, {}},
  };
  for (const auto& c : cases) {
    const ui::WebPageScan page = ui::scanWebPage(c.html);
    EXPECT_EQ(page.title, c.title) << c.html;
    std::vector<std::pair<std::string, std::string>> links;
    // Copied into pairs so the whole list is compared at once: a missing, extra or reordered link
    // fails, not just a wrong one.
    for (const auto& l : page.links) links.emplace_back(l.text, l.href);
    EXPECT_EQ(links, c.links) << c.html;
    EXPECT_EQ(page.anchors, c.anchors) << c.html;
  }
}

struct Recorder : ui::WebViewDelegate {
  std::vector<std::string> asked;
  bool allow = true;
  int finished = 0;
  bool webView_shouldStartLoadWithRequest_navigationType(ui::WebView*, const ui::URLRequest& request,
                                                         ui::WebViewNavigationType type) override {
    // Logged before the answer is given, so refused navigations appear too. A tapped link reads "0
    // <url>" and a load asked for by code "5 <url>".
    asked.push_back(std::to_string(type) + " " + request.url.absoluteString());
    return allow;
  }
  std::vector<ns::Error> failures;
  void webViewDidFinishLoad(ui::WebView*) override { ++finished; }
  void webView_didFailLoadWithError(ui::WebView*, const ns::Error& error) override { failures.push_back(error); }
};

TEST(WebViewTest, EveryNavigationAsksFirstAndScriptsAreAnsweredAndRecorded) {
  ui::WebView web(gfx::RectMake(0, 0, 320, 100));
  Recorder delegate;
  web.setDelegate(&delegate);
  ASSERT_FALSE(web.subviews().empty());
  // The scroll view must itself be the first subview, not merely reachable through scrollView().
  EXPECT_NE(dynamic_cast<ui::ScrollView*>(web.subviews().front().get()), nullptr);

  std::string html = "<title>Help</title><a href=\"appTabMap\">Map</a><a href=\"#end\">End</a>\n";
  // Forty lines push the End heading below a view only 100 points high; on a short page the offset
  // could stay 0 and the scrolling checks would mean nothing.
  for (int i = 0; i < 40; ++i) html += "line\n";
  html += "<h2 id=\"end\">End</h2>\n";
  const ns::URL base = ns::URL::fileURLWithPath("/nowhere/help.html");
  // The same page is loaded twice, refused and then admitted. Both attempts ask the delegate,
  // hence the two identical "5" entries that open the expected list.
  delegate.allow = false;
  web.loadHTMLString_baseURL(html, base);
  EXPECT_EQ(web.loadCount(), 0u);  // refused
  delegate.allow = true;
  web.loadHTMLString_baseURL(html, base);
  EXPECT_EQ(delegate.finished, 1);
  EXPECT_EQ(web.stringByEvaluatingJavaScriptFromString("document.title"), "Help");

  // Links are picked by their text. The relative href replaces the last part of the base, so
  // appTabMap under /nowhere/help.html is asked about as /nowhere/appTabMap.
  ASSERT_TRUE(web.clickLinkWithText("Map"));
  // A text that no link carries asks the delegate nothing, so the list below holds no entry for
  // it.
  EXPECT_FALSE(web.clickLinkWithText("Nowhere"));
  ASSERT_TRUE(web.clickLinkWithText("End"));
  EXPECT_EQ(web.locationHash(), "end");
  EXPECT_GT(web.scrollView()->contentOffset().y, 0);
  EXPECT_EQ(delegate.asked,
            (std::vector<std::string>{"5 file:///nowhere/help.html", "5 file:///nowhere/help.html",
                                      "0 file:///nowhere/appTabMap", "0 file:///nowhere/help.html#end"}));

  // Back to the top first: the tap on End has already scrolled the page, and without this the next
  // offset check would pass even if the script did nothing.
  web.scrollView()->setContentOffset(gfx::Point{0, 0});
  EXPECT_EQ(web.stringByEvaluatingJavaScriptFromString("location.hash = '#end'"), "");
  EXPECT_GT(web.scrollView()->contentOffset().y, 0);
  EXPECT_EQ(web.stringByEvaluatingJavaScriptFromString("alert(1)"), "");
  // Scripts are recorded whether or not they have an answer; alert(1) gives an empty string and is
  // still listed.
  EXPECT_EQ(web.evaluatedScripts(), (std::vector<std::string>{"document.title", "location.hash = '#end'", "alert(1)"}));
}

// Pages over http: fetched through the network layer, a load cut short by a new
// one fails as cancelled (-999), an interrupted one as WebKit's 102, and tapped
// links are asked about as clicked.
TEST(WebViewTest, PagesOverHttpAndTheLoadsCutShort) {
  ns::RunLoop::resetMainForTesting();
  platform::Environment::reset();
  net::NetworkConditions::setMode("loopback");
  kelvo::test::HttpTestServer server;
  server.on("/page",
            kelvo::test::HttpTestServer::text(
                200, "<title>Dialog</title><a href=\"/next\">Next</a><a href=\"fbconnect://x\">X</a>", "text/html"));
  server.on("/next", kelvo::test::HttpTestServer::text(200, "<title>Next</title>", "text/html"));
  // A stalled response is held by the server, which leaves a load reliably in flight for as long
  // as the test needs one.
  server.on("/slow", [](const kelvo::test::HttpTestServer::Request&) {
    kelvo::test::HttpTestServer::Response r = kelvo::test::HttpTestServer::text(200, "<title>Slow</title>");
    r.stall = true;
    return r;
  });
  ui::WebView web(gfx::RectMake(0, 0, 320, 100));
  Recorder delegate;
  web.setDelegate(&delegate);
  web.loadRequest(ui::URLRequest{*ns::URL::URLWithString(server.url("/page"))});
  // The fetch is still pending when loadRequest returns, so both the view's own flag and the count
  // shared by all web views show it before the loop has turned.
  EXPECT_TRUE(web.isLoading());
  EXPECT_EQ(ui::WebView::loadingCount(), 1);
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return delegate.finished == 1; }, 10));
  EXPECT_FALSE(web.isLoading());
  EXPECT_EQ(web.stringByEvaluatingJavaScriptFromString("document.title"), "Dialog");
  ASSERT_TRUE(web.clickLinkWithText("Next"));
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return delegate.finished == 2; }, 10));
  EXPECT_EQ(web.pageTitle(), "Next");
  EXPECT_EQ(delegate.asked.back(), "0 " + server.url("/next"));

  // A new load cuts the stalled one short; interrupting the next one is reported as such.
  web.loadRequest(ui::URLRequest{*ns::URL::URLWithString(server.url("/slow"))});
  // Waits until the server holds the request, so that the second load cuts short one that is truly
  // under way.
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return server.stalledCount() == 1; }, 10));
  web.loadRequest(ui::URLRequest{*ns::URL::URLWithString(server.url("/slow"))});
  // The cancellation is reported inside the second loadRequest, with no turn of the run loop in
  // between.
  ASSERT_EQ(delegate.failures.size(), 1u);
  EXPECT_EQ(delegate.failures[0].code, -999);
  EXPECT_EQ(delegate.failures[0].domain, "NSURLErrorDomain");
  web.interruptFrameLoad();
  ASSERT_EQ(delegate.failures.size(), 2u);
  EXPECT_EQ(delegate.failures[1].code, 102);
  EXPECT_EQ(delegate.failures[1].domain, "WebKitErrorDomain");
  // Both cut loads must have given back their share of the count, the cancelled one as well as the
  // interrupted one.
  EXPECT_EQ(ui::WebView::loadingCount(), 0);
  // Lets the held responses go and turns the loop briefly, giving a late answer its chance to
  // arrive wrongly.
  server.releaseStalled();
  ns::RunLoop::main().runFor(0.1);
  EXPECT_EQ(delegate.finished, 2) << "no word from a load cut short";

  // Another scheme is never fetched.
  web.loadRequest(ui::URLRequest{*ns::URL::URLWithString("fbconnect://success")});
  // The delegate still allows everything here, so it is the scheme and not a refusal that keeps
  // the view from loading.
  EXPECT_FALSE(web.isLoading());
  ns::RunLoop::resetMainForTesting();
}

TEST(WebViewTest, OtherApplicationsAndTheDeviceTurning) {
  ui::Application& app = ui::Application::sharedApplication();
  const ns::URL other = *ns::URL::URLWithString("otherapp://authorize?x=1");
  EXPECT_FALSE(app.openURL(other)) << "none installed by default";
  platform::Environment::current().installedURLSchemes = {"otherapp"};
  EXPECT_TRUE(app.openURL(other));
  platform::Environment::reset();

  int turned = 0;
  // The address of turned is the key under which the observer is registered, and the block writes
  // to it by reference, so it must be removed before this function returns.
  ns::NotificationCenter::defaultCenter().addObserver(&turned, "UIDeviceOrientationDidChangeNotification",
                                                      [&](const ns::Notification&) { ++turned; });
  ui::Device& device = ui::Device::currentDevice();
  device.setOrientation(ui::kDeviceOrientationLandscapeLeft);
  device.setOrientation(ui::kDeviceOrientationLandscapeLeft);
  device.setOrientation(ui::kDeviceOrientationPortrait);
  EXPECT_EQ(turned, 2) << "only changes are posted";
  ns::NotificationCenter::defaultCenter().removeObserver(&turned);
}

}  // namespace KELVO_FILE_NS
