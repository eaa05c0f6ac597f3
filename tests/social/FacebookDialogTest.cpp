// The Facebook web dialogs: the in-app login against the fake dialog page, the
// "fbconnect" URLs that end a dialog, the load failures it ignores, and the
// panel's layout when the device turns.

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "FacebookTestSupport.h"
#include "gfx/CairoContext.h"
#include "platform/Environment.h"
#include "social/facebook/FBDialog.h"
#include "ui/Device.h"
#include "ui/Inspect.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Feeds the dialogs URLs, load errors, link taps and device turns, and checks what they report to
// their delegate and how they look. DialogLog writes each delegate call down as a word, in order
// of arrival, and keeps the last error, token and expiry, so a test can compare the whole sequence
// at once. The fixture supplies the window that dialogs attach to and the helpers that hand over a
// URL or ask whether a dialog is still on that window. Dialogs get the log's address, so each log
// is declared ahead of its dialog. Where showing, turning or dismissal matters, the main run loop
// must run before the result is checked.
struct DialogLog : FBDialogDelegate, FBLoginDialogDelegate {
  std::vector<std::string> events;
  std::optional<ns::Error> error;
  std::optional<std::string> token;
  std::optional<ns::Date> expiry;
  void dialogDidComplete(FBDialog*) override { events.push_back("complete"); }
  void dialogCompleteWithUrl(const ns::URL&) override { events.push_back("completeWithUrl"); }
  void dialogDidNotCompleteWithUrl(const std::optional<ns::URL>&) override { events.push_back("notCompleteWithUrl"); }
  void dialogDidNotComplete(FBDialog*) override { events.push_back("notComplete"); }
  void dialog_didFailWithError(FBDialog*, const ns::Error& e) override {
    events.push_back("failed");
    error = e;
  }
  void fbDialogLogin_expirationDate(const std::string& t, const std::optional<ns::Date>& e) override {
    events.push_back("login");
    token = t;
    expiry = e;
  }
  void fbDialogNotLogin(bool cancelled) override { events.push_back(cancelled ? "loginCancelled" : "loginFailed"); }
};

class FacebookDialogTest : public FacebookTest {
 protected:
  // The window becomes key before a test shows a dialog, because shown() accepts no other window
  // than this one.
  void SetUp() override {
    FacebookTest::SetUp();
    window.makeKeyAndVisible();
  }
  // Puts back process-wide state that tests change, also when an ASSERT ended a test early. The
  // turning test, for one, ends with the status bar upside down and the device face up, and later
  // tests would start from there.
  void TearDown() override {
    platform::Environment::current().backgroundSupported = true;
    ui::Application::sharedApplication().setStatusBarOrientation(ui::kInterfaceOrientationPortrait);
    ui::Device::currentDevice().setOrientation(ui::kDeviceOrientationPortrait);
    FacebookTest::TearDown();
  }
  // Asks the dialog directly, as the web view would before a load, whether it may go on. False
  // means that the dialog kept the URL for itself. The string must parse as a URL, since the
  // result is dereferenced at once.
  static bool navigate(FBDialog& dialog, const std::string& url,
                       ui::WebViewNavigationType type = ui::kWebViewNavigationTypeOther) {
    return dialog.webView_shouldStartLoadWithRequest_navigationType(dialog.webView(),
                                                                    ui::URLRequest{*ns::URL::URLWithString(url)}, type);
  }
  // The dialog hangs two levels below the window: its parent must itself be a child of the window.
  // A dialog without a parent gives false before the second superview() is reached.
  bool shown(const FBDialog& dialog) const { return dialog.superview() && dialog.superview()->superview() == &window; }

  ui::Window window;
};

TEST_F(FacebookDialogTest, TheInAppLoginDialogLogsInThroughTheDialogPage) {
  // Must be off before facebookConnect(), which then logs in through a dialog in the app; the
  // empty openedURLs() below confirms that nothing outside was opened.
  platform::Environment::current().backgroundSupported = false;
  TXFacebook::facebookConnect();
  Facebook* session = TXFacebook::facebook();
  ASSERT_TRUE(session->loginDialog());
  // The cast is not checked at run time, so it relies on the session keeping an FBLoginDialog
  // here.
  auto dialog = std::static_pointer_cast<FBLoginDialog>(session->loginDialog());
  EXPECT_TRUE(shown(*dialog));
  EXPECT_TRUE(ui::Application::sharedApplication().openedURLs().empty()) << "no other application, no browser";
  // The page arrives through the run loop. Links exist only once it has loaded, so the title and
  // the hidden spinner are checked after this wait.
  ASSERT_TRUE(waitFor([&] { return !dialog->webView()->links().empty(); }));
  EXPECT_EQ(dialog->title(), "Log In | Facebook") << "the page's title";
  EXPECT_TRUE(dialog->spinner()->isHidden());
  EXPECT_TRUE(facebook.refused().empty());

  // A tapped link opens outside; the dialog stays on its page.
  const std::size_t loads = dialog->webView()->loadCount();
  ASSERT_TRUE(dialog->webView()->clickLinkWithText("Terms"));
  EXPECT_EQ(ui::Application::sharedApplication().openedURLs().back(), "https://m.facebook.kelvo.invalid/terms");
  EXPECT_EQ(dialog->webView()->loadCount(), loads);
  EXPECT_TRUE(shown(*dialog));

  ASSERT_TRUE(dialog->webView()->clickLinkWithText("Log In"));
  EXPECT_TRUE(TXFacebook::facebookConnected());
  // Reads the token from the database rather than from the session, which shows that the login was
  // stored.
  EXPECT_EQ(queryString("SELECT accessToken FROM facebook"), facebook.token());
  ASSERT_TRUE(waitFor([&] { return count("FacebookConnectedNotification") == 1; }));
  // Dismissal takes run loop time; a check straight after the click could still find the dialog on
  // the window.
  ns::RunLoop::main().runFor(1);
  EXPECT_FALSE(shown(*dialog)) << "dismissed";
}

TEST_F(FacebookDialogTest, FbconnectURLsEndTheDialog) {
  // The events are compared as a complete, ordered list. A code of 0 means that no error is
  // expected, and the error checks are then skipped.
  struct Case {
    const char* url;
    std::vector<std::string> events;
    int code;
  };
  // The cancel URL with an error code gives "failed" alone. The bare cancel gives two calls, the
  // one with the URL first, and success follows the same order.
  const std::vector<Case> cases = {
      {"fbconnect://cancel?error_code=190&error_msg=Session%20has%20expired%21", {"failed"}, 190},
      {"fbconnect://cancel", {"notCompleteWithUrl", "notComplete"}, 0},
      {"fbconnect://success#post_id=1", {"completeWithUrl", "complete"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // A fresh log and dialog for each URL, so that no event carries over from the case before.
    DialogLog log;
    auto dialog = std::make_shared<FBDialog>("https://m.facebook.kelvo.invalid/dialog/feed",
                                             std::map<std::string, std::string>{}, &log);
    dialog->show();
    EXPECT_FALSE(navigate(*dialog, c.url)) << "the web view does not load it";
    EXPECT_EQ(log.events, c.events);
    if (c.code) {
      ASSERT_TRUE(log.error);
      EXPECT_EQ(log.error->code, c.code);
      EXPECT_EQ(log.error->domain, "facebookErrDomain");
      // The message must arrive decoded: %20 becomes a space and %21 an exclamation mark.
      EXPECT_EQ(log.error->userInfo["error_msg"].stringValue(), "Session has expired!");
    }
    ns::RunLoop::main().runFor(1);
    EXPECT_FALSE(shown(*dialog));
  }
}

TEST_F(FacebookDialogTest, TheLoginDialogReadsTokenAndLifetime) {
  // Read once, before any dialog works out an expiry. The near-exact comparison below holds only
  // while the clock stands still, and nothing in this test runs the run loop in between.
  const double now = ns::Date::date().timeIntervalSinceReferenceDate();
  struct Case {
    const char* url;
    const char* event;
    std::optional<double> expiresAfter;  // none: no expiry date; -1: the distant future
  };
  // The token t%2F1 must come out as t/1. A lifetime of 0 still logs in, with the distant future
  // as expiry, while a missing lifetime gives no date at all. An empty token counts as a cancelled
  // login even with expires_in present, just as a missing token does.
  const std::vector<Case> cases = {
      {"fbconnect://success#access_token=t%2F1&expires_in=3600", "login", 3600},
      {"fbconnect://success#access_token=t%2F1&expires_in=0", "login", -1},
      {"fbconnect://success#access_token=t%2F1", "login", std::nullopt},
      {"fbconnect://success#access_token=&expires_in=0", "loginCancelled", std::nullopt},
      {"fbconnect://success#error=denied", "loginCancelled", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    DialogLog log;
    auto dialog = std::make_shared<FBLoginDialog>("https://m.facebook.kelvo.invalid/dialog/oauth",
                                                  std::map<std::string, std::string>{}, &log);
    // The dialog is not shown and loads no page; the URL alone is enough to produce the login
    // event.
    navigate(*dialog, c.url);
    // Comparing the whole list rules out a second event beside the expected one. A mismatch ends
    // the test here, so the checks below can rely on the event.
    ASSERT_EQ(log.events, std::vector<std::string>{c.event});
    if (std::string(c.event) != "login") continue;
    EXPECT_EQ(log.token, "t/1");
    // The empty case is tested first because the other branches dereference the value. A negative
    // number is only a marker for the distant future; a positive one is added to the start time,
    // so 3600 expects now + 3600 seconds.
    if (!c.expiresAfter)
      EXPECT_FALSE(log.expiry);
    else if (*c.expiresAfter < 0)
      EXPECT_EQ(log.expiry, ns::Date::distantFuture());
    else
      EXPECT_DOUBLE_EQ(log.expiry->timeIntervalSinceReferenceDate(), now + *c.expiresAfter);
  }
  // Without a lifetime the session holds the token but does not count as valid.
  Facebook fb("123456789012");
  // The session takes a login through the same call that DialogLog records, so no dialog is needed
  // here.
  fb.fbDialogLogin_expirationDate("t", std::nullopt);
  EXPECT_FALSE(fb.isSessionValid());
}

TEST_F(FacebookDialogTest, LoadFailuresThatEndADialogAndThoseIgnored) {
  // The three errors separate the dialogs: 102 is ignored by both, -999 only by the login dialog,
  // and -1009 ends the login.
  const ns::Error interrupted{102, "WebKitErrorDomain", "interrupted", {}};
  const ns::Error cancelled{-999, "NSURLErrorDomain", "cancelled", {}};
  const ns::Error offline{-1009, "NSURLErrorDomain", "offline", {}};
  {
    DialogLog log;
    auto self = std::make_shared<FBDialog>("https://m.facebook.kelvo.invalid/dialog/feed",
                                           std::map<std::string, std::string>{}, &log);
    // Both errors go to the same dialog in turn. The log is still empty after the first, so the
    // single "failed" can only come from the second.
    self->webView_didFailLoadWithError(self->webView(), interrupted);
    EXPECT_TRUE(log.events.empty());
    self->webView_didFailLoadWithError(self->webView(), cancelled);
    EXPECT_EQ(log.events, std::vector<std::string>{"failed"}) << "only the login dialog ignores a cancelled load";
  }
  {
    DialogLog log;
    auto login = std::make_shared<FBLoginDialog>("https://m.facebook.kelvo.invalid/dialog/oauth",
                                                 std::map<std::string, std::string>{}, &log);
    login->webView_didFailLoadWithError(login->webView(), interrupted);
    login->webView_didFailLoadWithError(login->webView(), cancelled);
    EXPECT_TRUE(log.events.empty());
    login->webView_didFailLoadWithError(login->webView(), offline);
    // A lost connection is reported as a failure, not as a cancellation by the user: the delegate
    // gets false for cancelled.
    EXPECT_EQ(log.events, std::vector<std::string>{"loginFailed"});
  }
  // The web view reports them: a new load cancels the one in flight; an interrupted frame load.
  DialogLog log;
  auto login = std::make_shared<FBLoginDialog>(Facebook::kDialogBaseURL() + "oauth",
                                               std::map<std::string, std::string>{{"client_id", "123456789012"}}, &log);
  login->show();
  // The second load() must meet a load still in flight, otherwise nothing would be cancelled and
  // the check would prove nothing. The same holds for the interruption further down.
  ASSERT_TRUE(login->webView()->isLoading());
  login->load();
  ASSERT_TRUE(login->webView()->isLoading());
  login->webView()->interruptFrameLoad();
  EXPECT_TRUE(log.events.empty()) << "both ignored";
  EXPECT_TRUE(shown(*login));
}

// The panel's frame as drawn: a translucent grey rounded border, the blue title bar with its blue lines, the
// dark lines around the page.
TEST_F(FacebookDialogTest, ThePanelDrawsItsFrame) {
  DialogLog log;
  auto dialog = std::make_shared<FBDialog>("https://m.facebook.kelvo.invalid/dialog/feed",
                                           std::map<std::string, std::string>{}, &log);
  dialog->show();
  ns::RunLoop::main().runFor(1);
  ASSERT_EQ(dialog->bounds().size, (gfx::Size{300, 440}));
  // Hides the page so that the pixels show what the panel itself draws, including the lines along
  // the page's edge.
  dialog->webView()->setHidden(true);
  // At scale 1 a point is one pixel, so layout coordinates can be used directly to read pixels.
  gfx::CairoContext context(dialog->bounds().size, 1);
  ui::renderView(*dialog, context);
  // The title bar fills the space between the 10-point border and the top of the web view, so its
  // height follows from the web view's frame.
  const float bar = dialog->webView()->frame().origin.y - 10;
  // Allows 0.02 for each channel, about 5 steps of 255, to absorb rounding in the drawing.
  const auto near = [](const gfx::Color& got, const gfx::Color& want) {
    return std::abs(got.r - want.r) < 0.02 && std::abs(got.g - want.g) < 0.02 && std::abs(got.b - want.b) < 0.02 &&
           std::abs(got.a - want.a) < 0.02;
  };
  struct Probe {
    int x, y;
    gfx::Color colour;
    const char* what;
  };
  const int barMiddle = static_cast<int>(10 + bar / 2);
  // The panel is 440 high and the border takes rows 430 to 439, so 429 is the last row inside it.
  const int bottom = static_cast<int>(440 - 11);
  // The probe at x 38 reads the plain title bar: the icon ends at 18 + 16 = 34 and the title
  // starts at 42, so neither covers it.
  const std::vector<Probe> probes = {
      {0, 0, {0, 0, 0, 0}, "outside the rounded corner"},
      {5, 200, {0.3f, 0.3f, 0.3f, 0.8f}, "the grey border"},
      {150, 5, {0.3f, 0.3f, 0.3f, 0.8f}, "the grey border above the title bar"},
      {10, barMiddle, {0.23f, 0.35f, 0.6f, 1}, "the title bar's left line"},
      {150, 10, {0.23f, 0.35f, 0.6f, 1}, "the title bar's top line"},
      {38, barMiddle, {0.42578125f, 0.515625f, 0.703125f, 1}, "the title bar"},
      {10, 300, {0.3f, 0.3f, 0.3f, 1}, "the page's left line"},
      {150, bottom, {0.3f, 0.3f, 0.3f, 1}, "the page's bottom line"},
  };
  for (const Probe& p : probes) {
    const gfx::Color got = context.pixelAt(p.x, p.y);
    EXPECT_TRUE(near(got, p.colour)) << p.what << " at " << p.x << "," << p.y << ": " << got.r << " " << got.g << " "
                                     << got.b << " " << got.a;
  }
}

TEST_F(FacebookDialogTest, ThePanelTurnsWithTheDevice) {
  DialogLog log;
  auto dialog = std::make_shared<FBDialog>("https://m.facebook.kelvo.invalid/dialog/feed",
                                           std::map<std::string, std::string>{}, &log);
  dialog->show();
  // Lets the opening finish, so that the transform and the layout are read at rest.
  ns::RunLoop::main().runFor(1);
  EXPECT_TRUE(dialog->transform().isIdentity());
  EXPECT_EQ(dialog->bounds().size.width, 300);
  EXPECT_EQ(dialog->bounds().size.height, 440);
  // With 300 by 440 points around (160, 250), the upright panel spans x 10 to 310 and y 30 to 470.
  EXPECT_EQ(dialog->center().x, 160);
  EXPECT_EQ(dialog->center().y, 250);
  EXPECT_EQ(dialog->modalBackgroundView()->frame().size.height, window.frame().size.height);
  // The title bar's pictures are our own artwork, laid out by their own sizes.
  ASSERT_TRUE(dialog->iconView()->image());
  ASSERT_TRUE(dialog->closeButton()->currentImage());
  const float bar = dialog->webView()->frame().origin.y - 10;
  const gfx::Size icon = dialog->iconView()->image()->size();
  EXPECT_EQ(icon.width, 16);
  // The icon is centred in the bar and rounded down to a whole point. A bar 37 high, for example,
  // would give floor(18.5 - 8) = 10 and so y 20.
  EXPECT_EQ(dialog->iconView()->frame(), gfx::RectMake(18, 10 + std::floor(bar / 2 - icon.height / 2), 16, 16));
  EXPECT_EQ(dialog->titleLabel()->frame().origin.x, 16 + 26);
  // The button ends where the right border begins: 300 - 29 - 10 puts its left edge at 261, and it
  // is as tall as the bar.
  EXPECT_EQ(dialog->closeButton()->frame(), gfx::RectMake(300 - 29 - 10, 10, 29, bar));

  struct Case {
    ui::InterfaceOrientation orientation;
    int device;
    double angle;
    const char* script;
  };
  // Interface and device landscape names are opposites: the interface is landscape left when the
  // device is landscape right. Both landscape cases expect the same script, and upside down takes
  // the attribute away again.
  const std::vector<Case> cases = {
      {ui::kInterfaceOrientationLandscapeLeft, ui::kDeviceOrientationLandscapeRight, std::numbers::pi * 1.5,
       "document.body.setAttribute('orientation', 90);"},
      {ui::kInterfaceOrientationLandscapeRight, ui::kDeviceOrientationLandscapeLeft, std::numbers::pi / 2,
       "document.body.setAttribute('orientation', 90);"},
      {ui::kInterfaceOrientationPortraitUpsideDown, ui::kDeviceOrientationPortraitUpsideDown, -std::numbers::pi,
       "document.body.removeAttribute('orientation');"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    // The status bar is set first, so the new interface orientation is already in place when the
    // device change reaches the dialog.
    ui::Application::sharedApplication().setStatusBarOrientation(c.orientation);
    ui::Device::currentDevice().setOrientation(c.device);
    ns::RunLoop::main().runFor(1);
    EXPECT_EQ(dialog->orientation(), c.orientation);
    const gfx::AffineTransform t = dialog->transform();
    // The cosine and sine identify the turn: 1.5 pi gives a near 0 and b near -1. They cannot tell
    // -pi from pi. The tolerance is needed because the cosine of 1.5 pi is not exactly 0 in
    // floating point.
    EXPECT_NEAR(t.a, std::cos(c.angle), 1e-5);
    EXPECT_NEAR(t.b, std::sin(c.angle), 1e-5);
    const bool landscape = c.orientation != ui::kInterfaceOrientationPortraitUpsideDown;
    // Bounds are in the panel's own coordinates, so width and height swap in landscape while the
    // centre, given in its parent's coordinates, stays put.
    EXPECT_EQ(dialog->bounds().size.width, landscape ? 440 : 300);
    EXPECT_EQ(dialog->bounds().size.height, landscape ? 300 : 440);
    EXPECT_EQ(dialog->center().x, 160);
    EXPECT_EQ(dialog->center().y, 250);
    EXPECT_EQ(dialog->webView()->evaluatedScripts().back(), c.script);
  }
  // The same orientation again changes nothing.
  const std::size_t scripts = dialog->webView()->evaluatedScripts().size();
  // Face up matches no interface orientation and the status bar is still upside down, so the
  // dialog has nothing to turn and must run no further script.
  ui::Device::currentDevice().setOrientation(ui::kDeviceOrientationFaceUp);
  EXPECT_EQ(dialog->webView()->evaluatedScripts().size(), scripts);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
