/*
 * Keeps Facebook account settings as a cached copy plus a database row, and runs single API calls
 * against one shared session. Each setter changes the cache first and then the row, while getters
 * read the cache alone; without the globals they fall back to a new row's defaults. handleSession
 * carries the stored token and expiry into the session, so both must be set before it runs. An
 * instance sends its request through call(), which makes it the request's delegate; the reply
 * comes back through request_didLoad or request_didFailWithError, and both end in finished().
 */
#include "social/facebook/TXFacebook.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <sqlite3.h>

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "ns/Redact.h"
#include "social/facebook/Facebook.h"
#include "social/facebook/FacebookWall.h"
#include "social/facebook/TXFacebookGlobals.h"
#include "storage/SQLStatement.h"
#include "ui/AlertView.h"

namespace kelvo {

namespace {

// The reference points into the live globals or, when there are none, at a constant set of
// defaults. It must not be kept beyond the globals' release, which is why the getters below return
// copies.
const TXFacebookSettings& settings() {
  static const TXFacebookSettings fresh;
  TXFacebookGlobals* g = TXFacebookGlobalsShared();
  return g ? g->settings : fresh;
}

// Null when there are no globals, so setters skip the cache instead of changing the shared
// defaults that settings() hands out.
TXFacebookSettings* mutableSettings() {
  TXFacebookGlobals* g = TXFacebookGlobalsShared();
  return g ? &g->settings : nullptr;
}

// The handle alone is not enough: once release has been called, statements must no longer be
// prepared, even if gSQL is still set.
bool canWrite() { return gSQL && !gSQLReleaseCalled; }

// Updates one column of row 1, with bind filling the single placeholder. SQL placeholders stand
// for values and not for column names, so the name is formatted into the statement text and has to
// be a literal from this code, never input. An UPDATE creates no row: if row 1 does not exist,
// nothing is stored.
template <typename Bind>
void store(const char* column, Bind bind) {
  // Without a usable database the setter still succeeds for this run, because the cache was
  // changed before store() was called.
  if (!canWrite()) return;
  try {
    SQLStatement stmt(ns::format("UPDATE facebook SET %s=? WHERE key=1", column).c_str());
    bind(stmt);
    stmt.step();
  } catch (const Exception&) {
    // Logged by the statement; the cached value stays for this run.
  }
}

void showPlainAlert(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<ui::AlertView>(title, message, nullptr, LocStr("OK"), std::vector<std::string>{});
  alert->show();
}

// Matches only when the URL finishes with the method name, so a query string after it would
// prevent the match. The size test must come first: with a 5-character URL and the 15 characters
// of "/stream.publish", 5 - 15 wraps round to a huge unsigned offset and compare() would throw.
bool urlEndsWith(const FBRequest* request, const std::string& tail) {
  const std::string& url = request->url();
  return url.size() >= tail.size() && url.compare(url.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// The column argument serves both as the field of TXFacebookSettings and, through #column, as the
// database column, so the two must be spelled alike. Renaming one alone either fails to compile or
// makes the UPDATE fail at run time.
#define KELVO_FACEBOOK_TEXT(getter, setter, column)                                    \
  std::string TXFacebook::getter() { return settings().column; }                       \
  void TXFacebook::setter(const std::string& v) {                                      \
    if (TXFacebookSettings* s = mutableSettings()) s->column = v;                      \
    store(#column, [&](SQLStatement& stmt) { stmt.bindNSString(settings().column); }); \
  }
#define KELVO_FACEBOOK_BOOL(getter, setter, column)                \
  bool TXFacebook::getter() { return settings().column; }          \
  void TXFacebook::setter(bool v) {                                \
    if (TXFacebookSettings* s = mutableSettings()) s->column = v;  \
    store(#column, [&](SQLStatement& stmt) { stmt.bindBOOL(v); }); \
  }

std::string TXFacebook::accessToken() { return settings().accessToken; }
void TXFacebook::setAccessToken(const std::string& v) {
  // Registered before the store, since a failing statement is logged and that line must already
  // have the token hidden.
  ns::addSecretValue(v);  // hidden from every line written from now on
  if (TXFacebookSettings* s = mutableSettings()) s->accessToken = v;
  store("accessToken", [&](SQLStatement& stmt) { stmt.bindNSString(settings().accessToken); });
}
// As an example, this line yields uid() and setUID(), which assigns settings.uid and then runs
// "UPDATE facebook SET uid=? WHERE key=1".
KELVO_FACEBOOK_TEXT(uid, setUID, uid)
KELVO_FACEBOOK_TEXT(userName, setUserName, userName)
KELVO_FACEBOOK_TEXT(postOnStartItems, setPostOnStartItems, postOnStartItems)
KELVO_FACEBOOK_TEXT(postOnStopItems, setPostOnStopItems, postOnStopItems)
KELVO_FACEBOOK_TEXT(postOnContinueItems, setPostOnContinueItems, postOnContinueItems)
KELVO_FACEBOOK_TEXT(postOnDoneItems, setPostOnDoneItems, postOnDoneItems)
KELVO_FACEBOOK_TEXT(postAtTimeIntervalItems, setPostAtTimeIntervalItems, postAtTimeIntervalItems)
KELVO_FACEBOOK_TEXT(postAtDistanceIntervalItems, setPostAtDistanceIntervalItems, postAtDistanceIntervalItems)
KELVO_FACEBOOK_TEXT(userWhiteList, setUserWhiteList, userWhiteList)
KELVO_FACEBOOK_BOOL(postOnStart, setPostOnStart, postOnStart)
KELVO_FACEBOOK_BOOL(postOnStop, setPostOnStop, postOnStop)
KELVO_FACEBOOK_BOOL(postOnContinue, setPostOnContinue, postOnContinue)
KELVO_FACEBOOK_BOOL(postOnDone, setPostOnDone, postOnDone)
KELVO_FACEBOOK_BOOL(promptOnDone, setPromptOnDone, promptOnDone)

#undef KELVO_FACEBOOK_TEXT
#undef KELVO_FACEBOOK_BOOL

bool TXFacebook::facebookEnabled() { return settings().facebookEnabled; }
// The new value must be in the cache before handleSession() is called, because that reads
// facebookEnabled() to choose between restoring and clearing. The wall comes last, so that its
// update finds the restored session.
void TXFacebook::setFacebookEnabled(bool v) {
  if (TXFacebookSettings* s = mutableSettings()) s->facebookEnabled = v;
  store("facebookEnabled", [&](SQLStatement& stmt) { stmt.bindBOOL(v); });
  handleSession();
  if (v) FacebookWall::updateAndShowAlertOnError(true);
}

double TXFacebook::expirationInterval() { return settings().expirationInterval; }
// Changes only the cache and the row. A session already running keeps its date until
// handleSession() restores it from here.
void TXFacebook::setExpirationInterval(double v) {
  if (TXFacebookSettings* s = mutableSettings()) s->expirationInterval = v;
  store("expirationInterval", [&](SQLStatement& stmt) { stmt.bindDouble(v); });
}

std::int32_t TXFacebook::postAtTimeInterval() { return settings().postAtTimeInterval; }
std::int32_t TXFacebook::postAtDistanceInterval() { return settings().postAtDistanceInterval; }

std::int32_t TXFacebook::facebookAnnouncementsType() {
  std::string language = GetSupportedLanguage();
  std::transform(language.begin(), language.end(), language.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Overrides the answer without touching the stored choice, which counts again as soon as the
  // language is another one. Lowercasing first makes "JA" and "ja" equal.
  if (language == "ja") return kFacebookAnnouncementsTypeOff;
  return settings().facebookAnnouncementsType;
}
void TXFacebook::setFacebookAnnouncementsType(std::int32_t v) {
  if (TXFacebookSettings* s = mutableSettings()) s->facebookAnnouncementsType = v;
  store("facebookAnnouncementsType", [&](SQLStatement& stmt) { stmt.bindInt(v); });
}

// Read from the database on each call, not from the cached settings, and from the "kelvo" table. A
// missing row, an empty column and a failed statement all come back as nullopt, so callers can't
// tell them apart.
std::optional<std::string> TXFacebook::onStartPostID() {
  if (!canWrite()) return std::nullopt;
  try {
    SQLStatement stmt("SELECT onStartPostID FROM kelvo WHERE key=1");
    if (stmt.step() != SQLITE_ROW) return std::nullopt;
    std::string id = stmt.columnNSString();
    if (id.empty()) return std::nullopt;
    return id;
  } catch (const Exception&) {
    return std::nullopt;
  }
}

void TXFacebook::setOnStartPostID(const std::optional<std::string>& postID) {
  if (!canWrite()) return;
  try {
    SQLStatement stmt("UPDATE kelvo SET onStartPostID=? WHERE key=1");
    // No ID is written as an empty string, which onStartPostID() turns back into nullopt.
    stmt.bindNSString(postID.value_or(""));
    stmt.step();
  } catch (const Exception&) {
  }
}

// ---- session ----

std::string TXFacebook::appID() {
  switch (GetAppKind()) {
    case 1: return "318504927163";
    case 3: return "274096183552";
    default: return "195730648214";
  }
}

// The globals own the session, so the pointer is borrowed and ends with them.
Facebook* TXFacebook::facebook() {
  TXFacebookGlobals* g = TXFacebookGlobalsShared();
  return g ? g->facebook.get() : nullptr;
}

bool TXFacebook::facebookConnected() {
  Facebook* session = facebook();
  return session && session->isSessionValid();
}

bool TXFacebook::facebookFullyEnabled() { return facebookEnabled() && facebookConnected() && !gAppOffline; }

void TXFacebook::facebookConnect() {
  TXFacebookGlobals* g = TXFacebookGlobalsShared();
  if (!g) return;
  // The globals are the session's delegate, so the outcome of the login reaches them and not the
  // caller; nothing is connected yet when this returns.
  g->facebook->authorize_delegate({"read_stream", "publish_stream", "offline_access"}, g);
}

void TXFacebook::facebookLogout() {
  TXFacebookGlobals* g = TXFacebookGlobalsShared();
  if (g) g->facebook->logout(g);
  // Without this the stored token would survive the logout, and the next handleSession() would put
  // it back into the session.
  setAccessToken("");
}

// Doesn't look at gAppOffline itself, unlike facebookFullyEnabled(). With show set, the alert asks
// for a connection when Facebook is switched on, and otherwise asks to switch it on.
bool TXFacebook::facebookCheckAndShowErrorAlert(bool show) {
  if (facebookEnabled() && facebookConnected()) return true;
  if (show)
    showErrorAlertWithTitle_message(std::nullopt, LocStr(facebookEnabled() ? "FacebookCheckErrorConnectMessage"
                                                                           : "FacebookCheckErrorTurnOnMessage"));
  return false;
}

void TXFacebook::handleSession() {
  Facebook* session = facebook();
  if (!session) return;
  if (facebookEnabled() && !gAppOffline) {
    // A valid session is left alone, which makes repeated calls harmless; otherwise the stored
    // values would replace its current token and date.
    if (session->isSessionValid()) return;
    const std::string token = accessToken();
    if (token.empty()) return;
    session->setAccessToken(token);
    session->setExpirationDate(ns::Date::dateWithTimeIntervalSinceReferenceDate(expirationInterval()));
  } else {
    // Only the session's copies go. The token in the settings stays, so switching on again or
    // coming back online can restore the session without a new login.
    session->setAccessToken(std::nullopt);
    session->setExpirationDate(std::nullopt);
  }
}

// ---- errors ----

std::string TXFacebook::messageFromError_pTitle(const std::optional<ns::Error>& error, std::string* pTitle) {
  std::string title, message;
  if (!error) {
    title = LocStr("FacebookErrorTitle");
    message = LocStr("FacebookErrorMessage");
  } else if (error->domain == ns::kURLErrorDomain || error->domain == ns::kPOSIXErrorDomain) {
    // Every POSIX error counts as having no network, but in the URL domain only the not-connected
    // code does. A URL timeout therefore gets the network error text with its description.
    if (error->domain == ns::kPOSIXErrorDomain || error->code == ns::kURLErrorNotConnectedToInternet) {
      title = LocStr("FacebookNoNetworkTitle");
      message = LocStr("FacebookNoNetworkMessage");
    } else {
      title = LocStr("FacebookNetworkErrorTitle");
      message = ns::format(LocStr("FacebookNetworkErrorMessageFmt").c_str(), error->localizedDescription);
    }
  } else {
    title = LocStr("FacebookErrorTitle");
    // Facebook's own text in error_msg is preferred, and the localized description stands in when
    // the reply carried none.
    const ns::Value& errorMsg = error->userInfo["error_msg"];
    message = ns::format(LocStr("FacebookErrorMessageFmt").c_str(),
                         errorMsg.isNull() ? error->localizedDescription : errorMsg.stringValue());
  }
  if (pTitle) *pTitle = title;
  return message;
}

// Returning true means the user has already been told, so the caller must not show a second alert.
// Any other code or domain returns false and leaves the session untouched.
bool TXFacebook::sessionExpiredWithError(const ns::Error& error) {
  if (error.domain != kFacebookErrorDomain || error.code != 190) return false;
  showPlainAlert(LocStr("FacebookSessionExpiredTitle"), LocStr("FacebookSessionExpiredMessage"));
  facebookLogout();
  return true;
}

void TXFacebook::showErrorAlertWithError(const std::optional<ns::Error>& error) {
  std::string title;
  const std::string message = messageFromError_pTitle(error, &title);
  showPlainAlert(title, message);
}

void TXFacebook::showErrorAlertWithTitle_message(const std::optional<std::string>& title,
                                                 const std::optional<std::string>& message) {
  showPlainAlert(
      title ? *title : LocStr("FacebookErrorTitle"),
      message ? ns::format(LocStr("FacebookErrorMessageFmt").c_str(), *message) : LocStr("FacebookErrorMessage"));
}

// ---- instance side ----

TXFacebook::~TXFacebook() {
  // The request can outlive this object through other owners, and its delegate pointer would then
  // dangle. The comparison avoids removing a delegate that somebody else has set since.
  if (request_ && request_->delegate() == this) request_->setDelegate(nullptr);
}

void TXFacebook::call(const std::string& method, FBParams params) {
  if (!facebookCheckAndShowErrorAlert(false)) return;
  Facebook* session = facebook();
  if (!session) return;
  // Detaches the previous request first, so a late reply to it can't be taken for the new call's
  // and use up onFinished_.
  if (request_ && request_->delegate() == this) request_->setDelegate(nullptr);
  request_ = session->requestWithMethodName_andParams_andHttpMethod_andDelegate(method, std::move(params), "POST", this,
                                                                                timeLimit_);
  // The call object is dropped by its owner when the next call of its kind
  // starts; its reply must still find it.
  if (request_ && request_->loading()) request_->keepDelegateAlive(weak_from_this().lock());
}

void TXFacebook::facebookStreamPublishAndSaveOnStartPostID(const std::string& text) {
  call("stream.publish", {{"message", text}});
}

void TXFacebook::facebookAddComment_postID(const std::string& text, const std::string& postID) {
  call("stream.addComment", {{"comment", text}, {"post_id", postID}});
}

void TXFacebook::facebookSetStatus(const std::string& text) { call("status.set", {{"status", text}}); }

void TXFacebook::finished(const std::optional<ns::Error>& error) {
  if (!onFinished_) return;
  // Moved to a local and cleared before it runs, so it fires once, and the callback may install a
  // successor or drop this object: no member is touched afterwards.
  std::function<void(const std::optional<ns::Error>&)> then = std::move(onFinished_);
  onFinished_ = nullptr;
  then(error);
}

void TXFacebook::request_didLoad(FBRequest* request, const ns::Value& result) {
  handleLoad(request, result);
  finished(std::nullopt);
}

void TXFacebook::handleLoad(FBRequest* request, const ns::Value& result) {
  // A reply that arrives after a logout or switch to offline is ignored, though request_didLoad
  // still calls finished().
  if (!facebookConnected()) return;
  if (urlEndsWith(request, "/stream.publish")) {
    std::string text;
    if (const ns::Data* data = result.asData())
      text.assign(data->begin(), data->end());
    else if (const std::string* s = result.asString())
      text = *s;
    // The reply is a quoted JSON string, and the quotes would fail the token test below.
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    // A post ID is a plain token ("<user>_<post>"); any other text (a proxy's
    // page, say) would turn every later message of the ride into a failed comment.
    const bool plain =
        std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
    // At least 11 characters are needed: "1234_56789" has 10 and is refused, "1234_567890" has 11
    // and passes. A refusal returns before the notification is posted, and the previously stored
    // ID stays.
    if (text.size() <= 10 || !plain) {
      applog("TXFacebook requestDidLoad", "stream.publish, failure, result=%@", applogExcerpt(text));
      return;
    }
    setOnStartPostID(text);
    applog("TXFacebook requestDidLoad", "stream.publish, success, postID=%@", applogExcerpt(text));
  }
  if (urlEndsWith(request, "/stream.publish") || urlEndsWith(request, "/status.set") ||
      urlEndsWith(request, "/stream.addComment"))
    ns::NotificationCenter::defaultCenter().post("FacebookPostNotification");
}

void TXFacebook::request_didFailWithError(FBRequest* request, const ns::Error& error) {
  const std::string message = messageFromError_pTitle(error, nullptr);
  applog("TXFacebook requestDidFailWithError", "method=\"%@\", message=\"%@\"", request->httpMethod(),
         applogExcerpt(message));
  // The expiry test runs first and shows its alert even when showAlertOnError_ is off, since it
  // also logs the user out.
  if (!sessionExpiredWithError(error) && showAlertOnError_) showErrorAlertWithTitle_message(std::nullopt, message);
  finished(error);
}

}  // namespace kelvo
