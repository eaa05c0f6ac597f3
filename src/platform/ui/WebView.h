#pragma once
// ui::WebView: a headless page. It keeps the page's text, reads its title,
// links and anchors with a small tolerant scanner, asks its delegate before
// every navigation, answers the scripts the screens use ("location.hash = '…'",
// "document.title") and records every script it is given. Its first subview is
// the page's scroll view. A page comes from text, from a file, or from an http or
// https URL fetched through net (asynchronously, on the main run loop); URLs of
// other schemes are never fetched. A load cancelled by a new one fails with the
// URL-loading domain's -999; an interrupted frame load with the WebKit domain's 102.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ns/Error.h"
#include "ns/URL.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

namespace net {
class URLConnection;
}

namespace ui {

class WebView;

inline constexpr const char* kWebKitErrorDomain = "WebKitErrorDomain";
inline constexpr int kWebKitErrorFrameLoadInterrupted = 102;

enum WebViewNavigationType {
  kWebViewNavigationTypeLinkClicked = 0,
  kWebViewNavigationTypeFormSubmitted,
  kWebViewNavigationTypeBackForward,
  kWebViewNavigationTypeReload,
  kWebViewNavigationTypeFormResubmitted,
  kWebViewNavigationTypeOther,
};

// The request a navigation would make.
struct URLRequest {
  ns::URL url;
};

struct WebViewDelegate {
  virtual ~WebViewDelegate() = default;
  virtual bool webView_shouldStartLoadWithRequest_navigationType(WebView*, const URLRequest&, WebViewNavigationType) {
    return true;
  }
  virtual void webViewDidStartLoad(WebView*) {}
  virtual void webViewDidFinishLoad(WebView*) {}
  virtual void webView_didFailLoadWithError(WebView*, const ns::Error&) {}
};

// A link of the page: its text with tags dropped and blanks folded, and its href as written.
struct WebLink {
  std::string text;
  std::string href;
};

// What the scanner finds in a page: the <title> text, the <a href> links in order, and the
// names an in-page link can jump to (the id and name attributes).
struct WebPageScan {
  std::string title;
  std::vector<WebLink> links;
  std::vector<std::string> anchors;
};
// Reads any text: unclosed tags, comments, quotes and entities are taken as far as they go.
WebPageScan scanWebPage(std::string_view html);

class WebView : public View {
  KELVO_CLASS_NAMED("UIWebView", View)
 public:
  WebView() : WebView(gfx::RectZero) {}
  explicit WebView(const gfx::Rect& frame);
  ~WebView() override;

  WebViewDelegate* delegate() const { return delegate_; }
  void setDelegate(WebViewDelegate* d) { delegate_ = d; }
  ScrollView* scrollView() const { return scrollView_.get(); }

  // Asks the delegate (type "other") and, when allowed, shows the text.
  void loadHTMLString_baseURL(const std::string& html, const std::optional<ns::URL>& baseURL);
  // Asks the delegate (type "other"); a file: URL is read, an http or https URL fetched,
  // other schemes are not fetched.
  void loadRequest(const URLRequest& request);
  // Whether an http or https load is in flight; how many are, in the process.
  bool isLoading() const { return connection_ != nullptr; }
  static int loadingCount();
  // Stops the load in flight; the delegate hears of it as an interrupted frame load (102).
  void interruptFrameLoad();

  // "location.hash = 'name'" jumps to the anchor; "document.title" gives the title; any
  // other script gives "". Every script is recorded.
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
  const std::vector<std::string>& evaluatedScripts() const { return scripts_; }

  const std::vector<WebLink>& links() const { return page_.links; }
  // A user's tap on the link: asks the delegate (link-clicked) and follows it when allowed.
  // False when no link has that text.
  bool clickLinkWithText(const std::string& text);
  void clickLink(const WebLink& link);

  const std::string& pageTitle() const { return page_.title; }
  const std::string& html() const { return html_; }
  const std::optional<ns::URL>& baseURL() const { return base_; }
  const std::string& locationHash() const { return hash_; }
  std::size_t loadCount() const { return loads_; }

  void inspectProperties(std::vector<std::string>& out) const override;

 private:
  struct Loader;
  bool ask(const ns::URL& url, WebViewNavigationType type);
  void show(const std::string& html, const std::optional<ns::URL>& base);
  // Fetches an http or https page; a load in flight fails as cancelled first.
  void fetch(const ns::URL& url);
  void cancelLoad(const std::optional<ns::Error>& report);
  void jumpTo(const std::string& anchor);

  WebViewDelegate* delegate_ = nullptr;
  std::shared_ptr<ScrollView> scrollView_;
  std::string html_, hash_;
  std::optional<ns::URL> base_;
  WebPageScan page_;
  std::vector<std::string> scripts_;
  std::size_t loads_ = 0;
  std::shared_ptr<net::URLConnection> connection_;
  std::shared_ptr<Loader> loader_;
};

}  // namespace ui
