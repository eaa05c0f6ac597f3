#include "social/facebook/FBDialog.h"

#include <cmath>
#include <numbers>

#include "foundation/Applog.h"
#include "gfx/Image.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "social/facebook/FBRequest.h"
#include "social/facebook/Facebook.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/Drawing.h"
#include "ui/Screen.h"
#include "ui/Window.h"

namespace kelvo {

namespace {

constexpr gfx::Color kFacebookBlue{0.42578125f, 0.515625f, 0.703125f, 1.0f};
constexpr gfx::Color kBorderGray{0.3f, 0.3f, 0.3f, 0.8f};
constexpr gfx::Color kBorderBlue{0.23f, 0.35f, 0.6f, 1.0f};
constexpr gfx::Color kBorderBlack{0.3f, 0.3f, 0.3f, 1.0f};
constexpr float kTransitionDuration = 0.3f;
// Space between the panel and the edge of the area it may fill, taken off twice in each direction.
constexpr float kPadding = 10;
// Width of the grey frame and also the radius of its corners. Drawing and layout both start from
// it, so header, page and buttons move together when it changes.
constexpr float kBorderWidth = 10;
constexpr float kTitleMarginX = 8;
constexpr float kTitleMarginY = 4;
constexpr const char* kWebKitErrorDomain = "WebKitErrorDomain";
constexpr int kWebKitErrorFrameLoadInterrupted = 102;
constexpr double kStatusBarRotationDuration = 0.3;

bool isLandscape(int o) {
  return o == ui::kInterfaceOrientationLandscapeLeft || o == ui::kInterfaceOrientationLandscapeRight;
}

// Text that cannot be decoded is returned as it came, so a malformed escape does not lose the
// value.
std::string percentUnescaped(const std::string& text) {
  std::optional<std::string> out = ns::stringByReplacingPercentEscapes(text);
  return out ? *out : text;
}

}  // namespace

bool FBIsDeviceTablet() { return ui::Device::currentDevice().model().find("Tablet") != std::string::npos; }

// Builds the subviews with provisional frames; the panel itself has no size until show calls
// sizeToFitOrientation, and layoutSubviews then places the parts.
FBDialog::FBDialog(const std::string& serverURL, std::map<std::string, std::string> params, FBDialogDelegate* delegate)
    : View(gfx::RectZero), delegate_(delegate), params_(std::move(params)), serverURL_(serverURL) {
  setBackgroundColor(gfx::Color{0, 0, 0, 0});
  setAutoresizesSubviews(true);
  setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth | ui::kViewAutoresizingFlexibleHeight);
  // Redraws when the size changes; otherwise the frame and header drawn in drawRect would be
  // stretched by a rotation.
  setContentMode(ui::kViewContentModeRedraw);

  iconView_ = std::make_shared<ui::ImageView>(gfx::Image::imageNamed("FBDialog.bundle/images/fbicon.png"));
  addSubview(iconView_);

  closeButton_ = ui::Button::buttonWithType(ui::kButtonTypeCustom);
  closeButton_->setImage_forState(gfx::Image::imageNamed("FBDialog.bundle/images/close.png"), ui::kControlStateNormal);
  closeButton_->setTitleColor_forState(gfx::Color{167.0f / 255, 184.0f / 255, 216.0f / 255, 1},
                                       ui::kControlStateNormal);
  closeButton_->setTitleColor_forState(gfx::Color{1, 1, 1, 1}, ui::kControlStateHighlighted);
  closeButton_->setFont(gfx::Font::boldSystemFontOfSize(12));
  closeButton_->setShowsTouchWhenHighlighted(true);
  closeButton_->addTarget_action_forControlEvents(
      this, [this](ns::Object*) { cancel(); }, ui::kControlEventTouchUpInside);
  addSubview(closeButton_);

  titleLabel_ = std::make_shared<ui::Label>(gfx::RectZero);
  titleLabel_->setText("Connect to Facebook");
  titleLabel_->setBackgroundColor(gfx::Color{0, 0, 0, 0});
  titleLabel_->setTextColor(gfx::Color{1, 1, 1, 1});
  titleLabel_->setFont(gfx::Font::boldSystemFontOfSize(FBIsDeviceTablet() ? 18 : 14));
  addSubview(titleLabel_);

  webView_ = std::make_shared<ui::WebView>(gfx::RectMake(kBorderWidth + 1, kBorderWidth + 1, 480, 480));
  webView_->setDelegate(this);
  addSubview(webView_);

  spinner_ = std::make_shared<ui::ActivityIndicatorView>(ui::kActivityIndicatorViewStyleGray);
  addSubview(spinner_);
}

// The web view is shared and may outlive the panel, so it must not keep a pointer to it. The
// observers' callbacks capture this and have to go as well.
FBDialog::~FBDialog() {
  if (webView_) webView_->setDelegate(nullptr);
  removeObservers();
}

std::string FBDialog::title() const { return titleLabel_->text(); }
void FBDialog::setTitle(const std::string& title) { titleLabel_->setText(title); }

// The title's line plus 4 points above and below, but at least 30: a line of 17 gives 25 and so
// 30, a line of 24 gives 32. Drawing, layout and the keyboard's shifts all use this value.
float FBDialog::titleBarHeight() const {
  const float textHeight = titleLabel_->font().lineHeight();
  return std::max(textHeight + kTitleMarginY * 2, 30.0f);
}

void FBDialog::drawRect(gfx::Context& context) {
  const gfx::Rect b = bounds();
  context.saveGState();
  context.setFillColorWithColor(kBorderGray);
  context.beginPath();
  ui::addRoundedRect(context, b, kBorderWidth);
  context.fillPath();
  // Lines 1 point wide on half-point offsets fall on whole pixels.
  context.setLineWidth(1);
  const float bar = titleBarHeight();
  const gfx::Rect header = gfx::RectMake(kBorderWidth, kBorderWidth, b.size.width - kBorderWidth * 2, bar);
  context.setFillColorWithColor(kFacebookBlue);
  context.fillRect(header);
  context.setStrokeColorWithColor(kBorderBlue);
  context.strokeRect(
      gfx::RectMake(header.origin.x + 0.5f, header.origin.y + 0.5f, header.size.width - 1, header.size.height - 1));
  // The black line runs just outside the web view. In a panel of 300 x 440 with a bar of 30 it
  // goes from 10.5 to 289.5 across and from 39.5 to 429.5 down, around a page at 11 to 289 and 40
  // to 429.
  const float pageTop = kBorderWidth + bar;
  context.setStrokeColorWithColor(kBorderBlack);
  context.strokeRect(gfx::RectMake(kBorderWidth + 0.5f, pageTop - 0.5f, b.size.width - kBorderWidth * 2 - 1,
                                   b.size.height - pageTop - kBorderWidth));
  context.restoreGState();
}

// Joins the pairs in the map's key order. Values are escaped and keys go in as given, so a key
// must not hold characters special to a URL: a = "1 2" and b = "x" give "?a=1%202&b=x".
std::string FBDialog::generateURL_params(const std::string& baseURL, const std::map<std::string, std::string>& params) {
  if (params.empty()) return baseURL;
  std::string pairs;
  for (const auto& [key, value] : params) {
    if (!pairs.empty()) pairs += '&';
    pairs += ns::format("%@=%@", key, ns::percentEscapeComponent(value));
  }
  return baseURL + "?" + pairs;
}

std::optional<std::string> FBDialog::getStringFromUrl_needle(const std::string& url, const std::string& needle) {
  const std::size_t at = url.find(needle);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t start = at + needle.size();
  const std::size_t end = url.find('&', start);
  return percentUnescaped(url.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

void FBDialog::load() { loadURL_get(serverURL_, params_); }

void FBDialog::loadURL_get(const std::string& url, const std::map<std::string, std::string>& getParams) {
  // Stored before the request starts, because the navigation callback recognizes the dialog's own
  // page by comparing with it.
  loadingURL_ = ns::URL::URLWithString(generateURL_params(url, getParams));
  if (!loadingURL_) {
    applog("FBDialog loadURL", "not a URL: %@", applogExcerpt(url));
    return;
  }
  webView_->loadRequest(ui::URLRequest{*loadingURL_});
}

void FBDialog::show() {
  // Keeps the panel alive until the background view holds it.
  std::shared_ptr<ui::View> self = shared_from_this();
  load();
  // Sized without a rotation first, so that the web view has its frame when the spinner is centred
  // on it.
  sizeToFitOrientation(false);
  spinner_->sizeToFit();
  spinner_->startAnimating();
  spinner_->setCenter(webView_->center());

  ui::Application& app = ui::Application::sharedApplication();
  ui::Window* window = app.keyWindow();
  // Falls back to the first window when none is key. Without a window the method ends here, before
  // observers or a background exist.
  if (!window && !app.windows().empty()) window = app.windows().front();
  if (!window) {
    applog("FBDialog show", "no window to show the dialog in");
    return;
  }
  auto background = std::make_shared<ui::View>(window->frame());
  background->addSubview(self);
  window->addSubview(background);
  // Held weakly: the window owns the background and the background holds the panel, so a strong
  // pointer back would form a cycle.
  modalBackgroundView_ = background;

  dialogWillAppear();
  setTransform(gfx::AffineTransform::makeScale(0.001f, 0.001f));
  // The steps' completions hold the panel weakly: a panel gone meanwhile ends the animation.
  std::weak_ptr<ui::View> weak = self;
  // A pop in three steps: up to 1.1 in 0.3 / 1.5 = 0.2 s, down to 0.9 in 0.15 s, then to the
  // orientation's own transform in another 0.15 s.
  ui::View::animateWithDuration_animations_completion(
      kTransitionDuration / 1.5, [this] { setTransform(gfx::AffineTransform::makeScale(1.1f, 1.1f)); },
      [weak, this](bool) {
        if (weak.expired()) return;
        ui::View::animateWithDuration_animations_completion(
            kTransitionDuration / 2, [this] { setTransform(gfx::AffineTransform::makeScale(0.9f, 0.9f)); },
            [weak, this](bool) {
              if (weak.expired()) return;
              ui::View::animateWithDuration_animations(kTransitionDuration / 2, [this] { sizeToFitOrientation(true); });
            });
      });
  // The appear animation's steps end on the transform of the orientation at once.
  sizeToFitOrientation(true);
  addObservers();
}

void FBDialog::addObservers() {
  // The flag makes adding and removing repeatable: a second show does not register twice, and the
  // destructor can call removeObservers after a dismissal has done so.
  if (observing_) return;
  observing_ = true;
  ns::NotificationCenter& center = ns::NotificationCenter::defaultCenter();
  center.addObserver(this, "UIDeviceOrientationDidChangeNotification",
                     [this](const ns::Notification&) { deviceOrientationDidChange(); });
  center.addObserver(this, "UIKeyboardWillShowNotification", [this](const ns::Notification&) { keyboardWillShow(); });
  center.addObserver(this, "UIKeyboardWillHideNotification", [this](const ns::Notification&) { keyboardWillHide(); });
}

void FBDialog::removeObservers() {
  if (!observing_) return;
  observing_ = false;
  ns::NotificationCenter::defaultCenter().removeObserver(this);
}

// Fits the panel to the application frame and, if asked, turns it to the status bar's orientation.
// A frame of 320 x 460 at y = 20 gives 300 x 440 around the centre (160, 250). A tablet uses 60
// percent: 768 x 1004 becomes 460 - 20 = 440 by 602 - 20 = 582.
void FBDialog::sizeToFitOrientation(bool transform) {
  // Back to identity first, since a frame set under a scale or rotation would not give the bounds
  // intended.
  if (transform) setTransform(gfx::AffineTransform{});
  const gfx::Rect frame = ui::Screen::mainScreen().applicationFrame();
  const gfx::Point center{frame.origin.x + std::ceil(frame.size.width / 2),
                          frame.origin.y + std::ceil(frame.size.height / 2)};
  const float scale = FBIsDeviceTablet() ? 0.6f : 1.0f;
  const float width = std::floor(scale * frame.size.width) - kPadding * 2;
  const float height = std::floor(scale * frame.size.height) - kPadding * 2;
  // Remembered so that deviceOrientationDidChange can tell a real change from a repeated
  // notification.
  orientation_ = ui::Application::sharedApplication().statusBarOrientation();
  // Width and height are swapped in landscape because the rotation below turns the panel by a
  // quarter: 440 x 300 then covers the same 300 x 440 on the screen.
  if (isLandscape(orientation_))
    setFrame(gfx::RectMake(kPadding, kPadding, height, width));
  else
    setFrame(gfx::RectMake(kPadding, kPadding, width, height));
  setCenter(center);
  if (transform) {
    float angle = 0;
    if (orientation_ == ui::kInterfaceOrientationLandscapeLeft)
      angle = static_cast<float>(std::numbers::pi * 1.5);
    else if (orientation_ == ui::kInterfaceOrientationLandscapeRight)
      angle = static_cast<float>(std::numbers::pi / 2);
    else if (orientation_ == ui::kInterfaceOrientationPortraitUpsideDown)
      angle = static_cast<float>(-std::numbers::pi);
    setTransform(angle == 0 ? gfx::AffineTransform{} : gfx::AffineTransform::makeRotation(angle));
  }
  // Called directly, so the subviews have their new frames when this returns; inside an animation
  // block they move along with the panel.
  layoutSubviews();
}

// Places the parts from the bounds, with fallback sizes for missing images. The page keeps 1 point
// free beside and below it for the drawn line: in 300 x 440 with a bar of 30 it is 300 - 22 = 278
// wide and 440 - 51 = 389 high.
void FBDialog::layoutSubviews() {
  const gfx::Size size = bounds().size;
  const float innerWidth = size.width - (kBorderWidth + 1) * 2;
  const float barHeight = titleBarHeight();
  const gfx::Size icon = iconView_->image() ? iconView_->image()->size() : gfx::Size{16, 16};
  iconView_->setFrame(gfx::RectMake(kBorderWidth + 8, kBorderWidth + std::floor(barHeight / 2 - icon.height / 2),
                                    icon.width, icon.height));
  const float textHeight = titleLabel_->font().lineHeight();
  const float titleX = icon.width + kBorderWidth * 2 + 6;
  titleLabel_->setFrame(
      gfx::RectMake(titleX, kBorderWidth, innerWidth - (textHeight + icon.width + kTitleMarginX * 2), textHeight + 8));
  const gfx::Size close = closeButton_->currentImage() ? closeButton_->currentImage()->size() : gfx::Size{29, 29};
  closeButton_->setFrame(gfx::RectMake(size.width - close.width - kBorderWidth, kBorderWidth, close.width, barHeight));
  webView_->setFrame(gfx::RectMake(kBorderWidth + 1, kBorderWidth + barHeight, innerWidth,
                                   size.height - (barHeight + 1 + kBorderWidth * 2)));
  spinner_->setCenter(webView_->center());
}

// Marks the page's body with the orientation, so the page can adapt to it. Portrait removes the
// attribute instead of setting another value.
void FBDialog::updateWebOrientation() {
  if (isLandscape(ui::Application::sharedApplication().statusBarOrientation()))
    webView_->stringByEvaluatingJavaScriptFromString("document.body.setAttribute('orientation', 90);");
  else
    webView_->stringByEvaluatingJavaScriptFromString("document.body.removeAttribute('orientation');");
}

void FBDialog::deviceOrientationDidChange() {
  // While the keyboard is up the web view may be enlarged, and a new layout would reset its frame
  // before keyboardWillHide shrinks it again.
  if (showingKeyboard_) return;
  const int o = ui::Application::sharedApplication().statusBarOrientation();
  if (o == orientation_) return;
  // Values other than the four known orientations are ignored and the panel stays as it is.
  if (o != ui::kInterfaceOrientationPortrait && o != ui::kInterfaceOrientationPortraitUpsideDown && !isLandscape(o))
    return;
  updateWebOrientation();
  ui::View::animateWithDuration_animations(kStatusBarRotationDuration, [this] { sizeToFitOrientation(true); });
}

// In landscape the page grows over the frame and header to make up for the space the keyboard
// takes. With a bar of 30 it moves 20 left and 50 up and gains 40 in width and 100 in height, so
// its centre stays. Tablets are left alone, and there the flag stays false, so rotation goes on
// working.
void FBDialog::keyboardWillShow() {
  if (FBIsDeviceTablet()) return;
  if (isLandscape(ui::Application::sharedApplication().statusBarOrientation())) {
    const float bar = titleBarHeight();
    gfx::Rect f = webView_->frame();
    webView_->setFrame(gfx::RectMake(f.origin.x - kBorderWidth * 2, f.origin.y - (kBorderWidth * 2 + bar),
                                     f.size.width + kBorderWidth * 4, f.size.height + (kBorderWidth * 2 + bar) * 2));
  }
  showingKeyboard_ = true;
}

// The exact reverse of keyboardWillShow; the two sets of numbers have to change together or the
// page would drift.
void FBDialog::keyboardWillHide() {
  if (FBIsDeviceTablet()) return;
  if (isLandscape(ui::Application::sharedApplication().statusBarOrientation())) {
    const float bar = titleBarHeight();
    gfx::Rect f = webView_->frame();
    webView_->setFrame(gfx::RectMake(f.origin.x + kBorderWidth * 2, f.origin.y + (kBorderWidth * 2 + bar),
                                     f.size.width - kBorderWidth * 4, f.size.height - (kBorderWidth * 2 + bar) * 2));
  }
  showingKeyboard_ = false;
}

void FBDialog::postDismissCleanup() {
  removeObservers();
  // Locked before the panel leaves its parent, so the background can still be removed afterwards.
  std::shared_ptr<ui::View> background = modalBackgroundView_.lock();
  removeFromSuperview();
  if (background) background->removeFromSuperview();
  modalBackgroundView_.reset();
}

// Takes the panel away without telling the delegate; the dismissWith methods do that. The animated
// way fades for 0.3 s and cleans up at the end, the other cleans up at once.
void FBDialog::dismiss(bool animated) {
  // Leaving the superview can drop the last reference, so this one keeps the panel until the
  // method returns.
  std::shared_ptr<ui::View> self = shared_from_this();
  dialogWillDisappear();
  loadingURL_.reset();
  if (animated) {
    std::weak_ptr<ui::View> weak = self;
    ui::View::animateWithDuration_animations_completion(
        kTransitionDuration, [this] { setAlpha(0); },
        [weak, this](bool) {
          // The lock both checks that the panel still exists and keeps it alive through the
          // cleanup.
          if (auto alive = weak.lock()) postDismissCleanup();
        });
  } else {
    postDismissCleanup();
  }
}

void FBDialog::dismissWithSuccess_animated(bool success, bool animated) {
  // The delegate may let go of the panel in its callback, and dismiss still needs it afterwards.
  std::shared_ptr<ui::View> self = shared_from_this();
  if (delegate_) {
    if (success)
      delegate_->dialogDidComplete(this);
    else
      delegate_->dialogDidNotComplete(this);
  }
  dismiss(animated);
}

void FBDialog::dismissWithError_animated(const ns::Error& error, bool animated) {
  std::shared_ptr<ui::View> self = shared_from_this();
  if (delegate_) delegate_->dialog_didFailWithError(this, error);
  dismiss(animated);
}

// The delegate hears twice: first with the URL, then through dialogDidComplete. A cancel works the
// same way with its own pair.
void FBDialog::dialogDidSucceed(const ns::URL& url) {
  if (delegate_) delegate_->dialogCompleteWithUrl(url);
  dismissWithSuccess_animated(true, true);
}

void FBDialog::dialogDidCancel(const std::optional<ns::URL>& url) {
  if (delegate_) delegate_->dialogDidNotCompleteWithUrl(url);
  dismissWithSuccess_animated(false, true);
}

// The close button has no URL to report, unlike a cancel that comes from the page.
void FBDialog::cancel() { dialogDidCancel(std::nullopt); }

bool FBDialog::webView_shouldStartLoadWithRequest_navigationType(ui::WebView*, const ui::URLRequest& request,
                                                                 ui::WebViewNavigationType type) {
  const ns::URL& url = request.url;
  if (url.scheme() == "fbconnect") {
    std::shared_ptr<ui::View> self = shared_from_this();
    // rfind with position 0 tests for a prefix only.
    if (url.resourceSpecifier().rfind("//cancel", 0) == 0) {
      std::optional<std::string> errorCode = getStringFromUrl_needle(url.absoluteString(), "error_code=");
      std::optional<std::string> errorMessage = getStringFromUrl_needle(url.absoluteString(), "error_msg=");
      if (errorCode) {
        const int code = static_cast<int>(std::strtol(errorCode->c_str(), nullptr, 10));
        ns::Value info(ns::Dict{{"error_msg", errorMessage ? ns::Value(*errorMessage) : ns::Value()}});
        dismissWithError_animated(ns::Error{code, kFacebookErrorDomain, errorMessage.value_or(""), info}, true);
      } else {
        dialogDidCancel(url);
      }
    } else {
      dialogDidSucceed(url);
    }
    return false;
  }
  if (loadingURL_ && url == *loadingURL_) return true;
  if (type == ui::kWebViewNavigationTypeLinkClicked) {
    if (delegate_ && !delegate_->dialog_shouldOpenURLInExternalBrowser(this, url)) return false;
    ui::Application::sharedApplication().openURL(url);
    return false;
  }
  return true;
}

void FBDialog::webViewDidFinishLoad(ui::WebView*) {
  spinner_->stopAnimating();
  spinner_->setHidden(true);
  // The page's title replaces the default one, and the orientation is set again because a newly
  // loaded document does not have the attribute.
  setTitle(webView_->stringByEvaluatingJavaScriptFromString("document.title"));
  updateWebOrientation();
}

// WebKit reports an interrupted frame load when the navigation callback refuses a request. Without
// this test, a link opened in the browser would also close the dialog with an error.
bool FBDialog::ignoresLoadError(const ns::Error& error) const {
  return error.domain == kWebKitErrorDomain && error.code == kWebKitErrorFrameLoadInterrupted;
}

void FBDialog::didFailLoad(const ns::Error& error) { dismissWithError_animated(error, true); }

void FBDialog::webView_didFailLoadWithError(ui::WebView*, const ns::Error& error) {
  if (ignoresLoadError(error)) return;
  std::shared_ptr<ui::View> self = shared_from_this();
  didFailLoad(error);
}

// ---- login variant ----

FBLoginDialog::FBLoginDialog(const std::string& loginURL, std::map<std::string, std::string> loginParams,
                             FBLoginDialogDelegate* loginDelegate)
    : FBDialog(loginURL, std::move(loginParams), nullptr), loginDelegate_(loginDelegate) {}

// Success needs a token that is not empty; without one the login counts as cancelled. An
// expires_in of 0 stands for no expiry and becomes the distant future, 3600 becomes an hour from
// now, and a missing one is passed on as no date.
void FBLoginDialog::dialogDidSucceed(const ns::URL& url) {
  const std::string text = url.absoluteString();
  std::optional<std::string> token = getStringFromUrl_needle(text, "access_token=");
  std::optional<std::string> expiresIn = getStringFromUrl_needle(text, "expires_in=");
  std::optional<ns::Date> expirationDate;
  if (expiresIn) {
    const long long seconds = std::strtoll(expiresIn->c_str(), nullptr, 10);
    expirationDate = seconds == 0 ? FacebookDistantFuture()
                                  : ns::Date::date().dateByAddingTimeInterval(static_cast<double>(seconds));
  }
  if (token && !token->empty()) {
    std::shared_ptr<ui::View> self = shared_from_this();
    // Reported here because the base class was given no delegate, so dismissWithSuccess_animated
    // tells nobody.
    if (loginDelegate_) loginDelegate_->fbDialogLogin_expirationDate(*token, expirationDate);
    dismissWithSuccess_animated(true, true);
  } else {
    dialogDidCancel(url);
  }
}

// Starts the dismissal first and reports afterwards, so the panel is held until then. The true
// passed on marks a cancel; didFailLoad passes false.
void FBLoginDialog::dialogDidCancel(const std::optional<ns::URL>&) {
  std::shared_ptr<ui::View> self = shared_from_this();
  dismissWithSuccess_animated(false, true);
  if (loginDelegate_) loginDelegate_->fbDialogNotLogin(true);
}

// Also ignores cancelled loads, which the URL system reports when a new navigation replaces one
// still under way; the login goes on in that case.
bool FBLoginDialog::ignoresLoadError(const ns::Error& error) const {
  return FBDialog::ignoresLoadError(error) ||
         (error.domain == ns::kURLErrorDomain && error.code == ns::kURLErrorCancelled);
}

void FBLoginDialog::didFailLoad(const ns::Error& error) {
  std::shared_ptr<ui::View> self = shared_from_this();
  FBDialog::didFailLoad(error);
  if (loginDelegate_) loginDelegate_->fbDialogNotLogin(false);
}

}  // namespace kelvo
