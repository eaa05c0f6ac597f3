/*
 * Shows a bundled HTML page in a web view and decides what each followed link does. loadView fills
 * the page and makes this object the web view's delegate, so load requests are then put to it: tab
 * links switch tabs, web links leave the application and the rest load in place. A jump to an
 * anchor is stored first and run later through the perform_ queue, started by jumpToAnchor or by
 * viewDidAppear, and is used up when it runs.
 */
#include "history/HelpVC.h"

#include "foundation/Analytics.h"
#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Identity.h"
#include "ns/Bundle.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ui/Application.h"
#include "ui/NavigationBar.h"

namespace kelvo {
namespace {

constexpr double kJumpDelay = 1.5;

constexpr std::pair<const char*, std::int32_t> kTabLinks[] = {
    {"appTabStopwatch", 0},    {"appTabMap", 1},        {"appTabCalendar", 2},       {"appTabRoutes", 3},
    {"appTabGraphs", 4},       {"appTabSettings", 5},   {"appTabRegister", 6},       {"appTabHelp", 7},
    {"appTabSupport", 8},      {"appTabAbout", 9},      {"appTabAnnouncements", 10}, {"appTabRemoteControl", 11},
    {"appTabMore", 12},        {"appTabTwitter", 13},   {"appTabFacebook", 14},      {"appTabEmailUpdates", 15},
    {"appTabCompetitors", 16}, {"appTabDailymile", 17},
};

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since it would match at every position.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

HelpVC::HelpVC() {
  navigationItem()->setRightBarButtonItem_animated(
      std::make_shared<ui::BarButtonItem>(LocStr("HelpTop"), ui::kBarButtonItemStyleBordered, this,
                                          [this](ns::Object*) { scrollToTop(); }),
      false);
}

HelpVC::~HelpVC() {
  // Queued jumps capture this object and the web view holds a plain pointer to it, so both ties
  // are cut before it goes.
  perform_.cancelAll();
  if (webView_) webView_->setDelegate(nullptr);
}

std::optional<std::int32_t> HelpVC::tabNumberForLink(const std::string& absoluteURL) {
  const std::size_t at = absoluteURL.find("appTab");
  if (at == std::string::npos) return std::nullopt;
  const std::string name = absoluteURL.substr(at);
  for (const auto& [link, tab] : kTabLinks)
    if (name == link) return tab;
  return std::nullopt;
}

void HelpVC::loadView() {
  webView_ = std::make_shared<ui::WebView>(gfx::RectMake(0, 0, 320, 367));
  webView_->setDelegate(this);
  webView_->setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth | ui::kViewAutoresizingFlexibleHeight);
  setView(webView_);
  std::optional<std::string> path = ns::Bundle::main().pathForResource_ofType("help", "html");
  std::optional<std::string> text = path ? ns::stringWithContentsOfFile(*path) : std::nullopt;
  if (!text) {
    applog("HelpVC loadView", "cannot read the help page");
  } else {
    // With the page's own file as base URL, relative links resolve beside it.
    webView_->loadHTMLString_baseURL(replaceAll(*text, "Generickelvo", GetAppName()), ns::URL::fileURLWithPath(*path));
  }
  setTitle(LocStr("Help"));
}

void HelpVC::jumpToAnchor(const std::string& anchor) {
  anchorForJump_ = anchor;
  // Selecting the tab may have shown the screen before the anchor arrived.
  if (isVisible()) perform_.after(kJumpDelay, "delayedJumpToAnchor", [this] { delayedJumpToAnchor(); });
}

void HelpVC::scrollToTop() {
  if (!isViewLoaded() || view()->subviews().empty()) return;
  // Relies on the first subview being the scroll view; with anything else there the page stays
  // put.
  if (auto* scroll = dynamic_cast<ui::ScrollView*>(view()->subviews().front().get()))
    scroll->setContentOffset_animated(gfx::Point{0, 0}, true);
}

void HelpVC::delayedJumpToAnchor() {
  if (!anchorForJump_ || !webView_) return;
  webView_->stringByEvaluatingJavaScriptFromString(ns::format("location.hash = '%@'", *anchorForJump_));
  // One jump per request: a second queued call finds nothing to do.
  anchorForJump_.reset();
}

void HelpVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
}

void HelpVC::viewDidAppear(bool) {
  Analytics::logEvent("vdaHelpVC");
  if (anchorForJump_) perform_.after(kJumpDelay, "delayedJumpToAnchor", [this] { delayedJumpToAnchor(); });
}

bool HelpVC::webView_shouldStartLoadWithRequest_navigationType(ui::WebView*, const ui::URLRequest& request,
                                                               ui::WebViewNavigationType) {
  const std::string& url = request.url.absoluteString();
  // Tested before the web prefix, so a tab name wins even inside an http address. An address with
  // an unknown tab name loads in the page.
  if (url.find("appTab") != std::string::npos) {
    if (std::optional<std::int32_t> tab = tabNumberForLink(url)) {
      AppShell::selectTabWithTabNumber(*tab);
      return false;
    }
    return true;
  }
  // Tests the start of the address only, so https matches too.
  if (url.rfind("http", 0) == 0) {
    ui::Application::sharedApplication().openURL(request.url);
    return false;
  }
  return true;
}

HelpNC::HelpNC() : ui::NavigationController(std::make_shared<HelpVC>()) {}

}  // namespace kelvo
