// The headless web view: what its scanner reads from a page, the delegate's say
// over every navigation, and the scripts it answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/WebView.h"

namespace {

TEST(WebViewTest, ScannerReadsTitleLinksAndAnchorsOfUntidyPages) {
  const struct {
    const char* html;
    const char* title;
    std::vector<std::pair<std::string, std::string>> links;  // text, href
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
    asked.push_back(std::to_string(type) + " " + request.url.absoluteString());
    return allow;
  }
  void webViewDidFinishLoad(ui::WebView*) override { ++finished; }
};

TEST(WebViewTest, EveryNavigationAsksFirstAndScriptsAreAnsweredAndRecorded) {
  ui::WebView web(gfx::RectMake(0, 0, 320, 100));
  Recorder delegate;
  web.setDelegate(&delegate);
  ASSERT_FALSE(web.subviews().empty());
  EXPECT_NE(dynamic_cast<ui::ScrollView*>(web.subviews().front().get()), nullptr);

  std::string html = "<title>Help</title><a href=\"appTabMap\">Map</a><a href=\"#end\">End</a>\n";
  for (int i = 0; i < 40; ++i) html += "line\n";
  html += "<h2 id=\"end\">End</h2>\n";
  const ns::URL base = ns::URL::fileURLWithPath("/nowhere/help.html");
  delegate.allow = false;
  web.loadHTMLString_baseURL(html, base);
  EXPECT_EQ(web.loadCount(), 0u);  // refused
  delegate.allow = true;
  web.loadHTMLString_baseURL(html, base);
  EXPECT_EQ(delegate.finished, 1);
  EXPECT_EQ(web.stringByEvaluatingJavaScriptFromString("document.title"), "Help");

  ASSERT_TRUE(web.clickLinkWithText("Map"));
  EXPECT_FALSE(web.clickLinkWithText("Nowhere"));
  ASSERT_TRUE(web.clickLinkWithText("End"));
  EXPECT_EQ(web.locationHash(), "end");
  EXPECT_GT(web.scrollView()->contentOffset().y, 0);
  EXPECT_EQ(delegate.asked,
            (std::vector<std::string>{"5 file:///nowhere/help.html", "5 file:///nowhere/help.html",
                                      "0 file:///nowhere/appTabMap", "0 file:///nowhere/help.html#end"}));

  web.scrollView()->setContentOffset(gfx::Point{0, 0});
  EXPECT_EQ(web.stringByEvaluatingJavaScriptFromString("location.hash = '#end'"), "");
  EXPECT_GT(web.scrollView()->contentOffset().y, 0);
  EXPECT_EQ(web.stringByEvaluatingJavaScriptFromString("alert(1)"), "");
  EXPECT_EQ(web.evaluatedScripts(), (std::vector<std::string>{"document.title", "location.hash = '#end'", "alert(1)"}));
}

}  // namespace
