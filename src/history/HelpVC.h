#pragma once
// The Help tab: HelpVC in its container HelpNC. The page is the shipped
// resource "help.html" with the application's name filled in; its "appTab…"
// links switch tabs and its web links open outside the application.

#include <optional>
#include <string>

#include "ns/PerformQueue.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"
#include "ui/WebView.h"

namespace kelvo {

class HelpVC : public ui::ViewController, public ui::WebViewDelegate {
  KELVO_CLASS(HelpVC, ui::ViewController)
 public:
  HelpVC();
  ~HelpVC() override;

  // Keeps the anchor ("#gps-required"); the page jumps to it 1.5 s after the
  // screen next comes on screen, or 1.5 s from now when it is on screen already.
  void jumpToAnchor(const std::string& anchor);
  const std::optional<std::string>& anchorForJump() const { return anchorForJump_; }
  void scrollToTop();
  void delayedJumpToAnchor();

  // The tab a link's URL switches to: its text from the first "appTab" on must be one
  // of the link names exactly; nothing for any other URL.
  static std::optional<std::int32_t> tabNumberForLink(const std::string& absoluteURL);

  ui::WebView* webView() const { return webView_.get(); }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  bool webView_shouldStartLoadWithRequest_navigationType(ui::WebView*, const ui::URLRequest&,
                                                         ui::WebViewNavigationType) override;

 private:
  std::optional<std::string> anchorForJump_;
  std::shared_ptr<ui::WebView> webView_;
  ns::PerformQueue perform_;
};

class HelpNC : public ui::NavigationController {
  KELVO_CLASS(HelpNC, ui::NavigationController)
 public:
  HelpNC();
};

}  // namespace kelvo
