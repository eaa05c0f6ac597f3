#pragma once
// FBDialog: a floating web-view panel over the key window that loads a page of
// Facebook's dialog site and ends when the page navigates to an "fbconnect:" URL.
// FBLoginDialog is the login variant: it reads the access token and its lifetime
// from the success URL and reports to its login delegate (the session). Both
// delegates are not retained. The window keeps a shown panel until it is dismissed.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ns/Error.h"
#include "ns/URL.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"
#include "ui/WebView.h"

namespace kelvo {

class FBDialog;
struct FBLoginDialogDelegate;

// Every operation is optional.
struct FBDialogDelegate {
  virtual ~FBDialogDelegate() = default;
  virtual void dialogDidComplete(FBDialog*) {}
  virtual void dialogCompleteWithUrl(const ns::URL&) {}
  virtual void dialogDidNotCompleteWithUrl(const std::optional<ns::URL>&) {}
  virtual void dialogDidNotComplete(FBDialog*) {}
  virtual void dialog_didFailWithError(FBDialog*, const ns::Error&) {}
  // False keeps a tapped link from opening outside the application.
  virtual bool dialog_shouldOpenURLInExternalBrowser(FBDialog*, const ns::URL&) { return true; }
};

// True on a tablet.
bool FBIsDeviceTablet();

class FBDialog : public ui::View, public ui::WebViewDelegate {
  KELVO_CLASS(FBDialog, ui::View)
 public:
  FBDialog(const std::string& serverURL, std::map<std::string, std::string> params, FBDialogDelegate* delegate);
  ~FBDialog() override;

  FBDialogDelegate* delegate() const { return delegate_; }
  void setDelegate(FBDialogDelegate* d) { delegate_ = d; }
  const std::map<std::string, std::string>& params() const { return params_; }
  const std::string& serverURL() const { return serverURL_; }
  const std::optional<ns::URL>& loadingURL() const { return loadingURL_; }
  ui::WebView* webView() const { return webView_.get(); }
  ui::Label* titleLabel() const { return titleLabel_.get(); }
  ui::ImageView* iconView() const { return iconView_.get(); }
  ui::Button* closeButton() const { return closeButton_.get(); }
  ui::ActivityIndicatorView* spinner() const { return spinner_.get(); }
  // The plain view behind the panel while it is shown (the window holds it); null otherwise.
  ui::View* modalBackgroundView() const { return modalBackgroundView_.lock().get(); }
  int orientation() const { return orientation_; }
  bool showingKeyboard() const { return showingKeyboard_; }
  std::string title() const;
  void setTitle(const std::string& title);

  // Loads, lays out and puts the panel over the key window (the first window without one).
  void show();
  void load();
  void loadURL_get(const std::string& url, const std::map<std::string, std::string>& getParams);
  // Base alone without arguments; else base + "?" + the escaped pairs.
  static std::string generateURL_params(const std::string& baseURL, const std::map<std::string, std::string>& params);
  // The text after the needle up to the next "&", unescaped; none when the needle is absent.
  static std::optional<std::string> getStringFromUrl_needle(const std::string& url, const std::string& needle);

  void dismissWithSuccess_animated(bool success, bool animated);
  void dismissWithError_animated(const ns::Error& error, bool animated);
  virtual void dialogDidSucceed(const ns::URL& url);
  virtual void dialogDidCancel(const std::optional<ns::URL>& url);
  // The close button.
  void cancel();
  virtual void dialogWillAppear() {}
  virtual void dialogWillDisappear() {}

  bool webView_shouldStartLoadWithRequest_navigationType(ui::WebView*, const ui::URLRequest& request,
                                                         ui::WebViewNavigationType type) override;
  void webViewDidFinishLoad(ui::WebView*) override;
  void webView_didFailLoadWithError(ui::WebView*, const ns::Error& error) override;

  // Lays the panel out for the orientation (size, centre and transform).
  void sizeToFitOrientation(bool transform);
  void layoutSubviews() override;
  // The panel's frame: a grey rounded border, the blue title bar and the lines around it and the page.
  void drawRect(gfx::Context& context) override;

 protected:
  // The panel's frame once dismissed (animated or not).
  void dismiss(bool animated);
  bool shouldIgnoreLoadError(const ns::Error& error) const;
  virtual bool ignoresLoadError(const ns::Error& error) const;
  virtual void didFailLoad(const ns::Error& error);

 private:
  void postDismissCleanup();
  void updateWebOrientation();
  void addObservers();
  void removeObservers();
  void deviceOrientationDidChange();
  void keyboardWillShow();
  void keyboardWillHide();
  float titleBarHeight() const;

  FBDialogDelegate* delegate_ = nullptr;
  std::map<std::string, std::string> params_;
  std::string serverURL_;
  std::optional<ns::URL> loadingURL_;
  std::shared_ptr<ui::WebView> webView_;
  std::shared_ptr<ui::ActivityIndicatorView> spinner_;
  std::shared_ptr<ui::ImageView> iconView_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::Button> closeButton_;
  int orientation_ = 0;
  bool showingKeyboard_ = false;
  // Weak: the background view holds the panel, and the window holds the background view.
  std::weak_ptr<ui::View> modalBackgroundView_;
  bool observing_ = false;
};

class FBLoginDialog : public FBDialog {
  KELVO_CLASS(FBLoginDialog, FBDialog)
 public:
  FBLoginDialog(const std::string& loginURL, std::map<std::string, std::string> loginParams,
                FBLoginDialogDelegate* loginDelegate);
  FBLoginDialogDelegate* loginDelegate() const { return loginDelegate_; }
  void setLoginDelegate(FBLoginDialogDelegate* d) { loginDelegate_ = d; }

  void dialogDidSucceed(const ns::URL& url) override;
  void dialogDidCancel(const std::optional<ns::URL>& url) override;

 protected:
  bool ignoresLoadError(const ns::Error& error) const override;
  void didFailLoad(const ns::Error& error) override;

 private:
  FBLoginDialogDelegate* loginDelegate_ = nullptr;
};

}  // namespace kelvo
