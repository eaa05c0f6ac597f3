/*
 * Takes a login from the first attempt to a stored token, then sends calls that carry it.
 * authorize_delegate records the permissions and the delegate, and
 * authorizeWithFBAppAuth_browserAuth picks a route. Another application or the browser answers
 * through handleOpenURL, the in-app dialog through the fbDialog callbacks; handleOpenURL ends in
 * those same callbacks unless it starts another attempt. The REST and Graph methods narrow down to
 * openUrl_params_httpMethod_delegate, which adds the common parameters and, while isSessionValid
 * holds, the token. logout must send its last call before it clears the token.
 */
#include "social/facebook/Facebook.h"

#include <cstdlib>

#include "foundation/Applog.h"
#include "foundation/EditionConfig.h"
#include "net/CookieStore.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "ns/Redact.h"
#include "social/facebook/FBDialog.h"
#include "ui/Application.h"
#include "ui/Device.h"

namespace kelvo {

namespace {

// Requests send this as "sdk" and the version as "sdk_version", whereas the login and dialog
// parameters carry the version itself, "2", under "sdk".
constexpr const char* kSDK = "ios";
constexpr const char* kSDKVersion = "2";
constexpr const char* kRedirectURL = "fbconnect://success";
constexpr const char* kLogin = "oauth";
constexpr const char* kFBAppAuthURL = "fbauth://authorize";

// The separator is written once out has text, so {"a", "b", "c"} with "," gives "a,b,c" and an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : sep) + p;
  return out;
}

// A whole decimal number, as the platform's intValue reads one: leading digits, else 0.
long long integerValue(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// FBParams values can hold more than text, so the plain string map is copied into that type before
// serializeURL_params can take it.
FBParams textParams(const std::map<std::string, std::string>& params) {
  FBParams out;
  for (const auto& [k, v] : params) out[k] = v;
  return out;
}

// Text that does not parse as a URL gives false, just like an open that was refused, so the caller
// can fall through to its next route in both cases.
bool openURLText(const std::string& text) {
  std::optional<ns::URL> url = ns::URL::URLWithString(text);
  return url && ui::Application::sharedApplication().openURL(*url);
}

}  // namespace

// Stands in for a missing or zero lifetime, because isSessionValid demands an expiry date and
// would reject a token without one.
ns::Date FacebookDistantFuture() { return ns::Date::distantFuture(); }

// The three base addresses end in a slash because callers append the action, method name or graph
// path directly.
std::string Facebook::kDialogBaseURL() { return EditionConfig::facebookDialogURL() + "/dialog/"; }
std::string Facebook::kRestserverBaseURL() { return EditionConfig::facebookRestURL() + "/method/"; }
std::string Facebook::kGraphBaseURL() { return EditionConfig::facebookGraphURL() + "/"; }
std::string Facebook::loginSiteURL() {
  std::string base = EditionConfig::facebookDialogURL();
  const std::size_t scheme = base.find("://");
  return "http://" + (scheme == std::string::npos ? base : base.substr(scheme + 3));
}

Facebook::Facebook(std::string appId) : appId_(std::move(appId)) {}

Facebook::~Facebook() {
  // The dialogs report to the session; they must not outlive it as its delegate.
  if (auto* login = dynamic_cast<FBLoginDialog*>(loginDialog_.get())) login->setLoginDelegate(nullptr);
  // This slot can hold a login dialog too, since dialog_andParams_andDelegate builds one for the
  // "oauth" action. The cast gives null for an empty slot or another kind of dialog.
  if (auto* login = dynamic_cast<FBLoginDialog*>(fbDialog_.get())) login->setLoginDelegate(nullptr);
}

// The permissions are kept in the session because handleOpenURL may start a second attempt, which
// must ask for the same scope.
void Facebook::authorize_delegate(const std::vector<std::string>& permissions, FBSessionDelegate* delegate) {
  permissions_ = permissions;
  sessionDelegate_ = delegate;
  authorizeWithFBAppAuth_browserAuth(true, true);
}

// Tries the routes in order and stops at the first that opens. A return after opening another
// application means the login is still pending; the delegate hears of it later.
void Facebook::authorizeWithFBAppAuth_browserAuth(bool appAuth, bool browserAuth) {
  std::map<std::string, std::string> params = {{"client_id", appId_},
                                               {"type", "user_agent"},
                                               {"redirect_uri", kRedirectURL},
                                               {"display", "touch"},
                                               {"sdk", kSDKVersion}};
  // With no permissions asked for, "scope" is left out rather than sent empty.
  if (!permissions_.empty()) params["scope"] = joined(permissions_, ",");
  const std::string loginDialogURL = kDialogBaseURL() + kLogin;

  if (ui::Device::currentDevice().isMultitaskingSupported()) {
    bool didOpenOtherApp = false;
    if (appAuth) didOpenOtherApp = openURLText(FBRequest::serializeURL_params(kFBAppAuthURL, textParams(params)));
    if (!didOpenOtherApp && browserAuth) {
      params["redirect_uri"] = "fb" + appId_ + "://authorize";
      didOpenOtherApp = openURLText(FBRequest::serializeURL_params(loginDialogURL, textParams(params)));
    }
    if (didOpenOtherApp) return;  // the other application hands back a redirect to handleOpenURL
  }
  // A previous dialog may still be held elsewhere through loginDialog(), so it is detached first;
  // a late answer from it must not change the session.
  if (auto* old = dynamic_cast<FBLoginDialog*>(loginDialog_.get())) old->setLoginDelegate(nullptr);
  loginDialog_ = std::make_shared<FBLoginDialog>(loginDialogURL, params, this);
  loginDialog_->show();
}

// The result tells whether the URL belonged to this session, not whether the login succeeded: a
// refused login also returns true. A foreign URL returns false and changes nothing.
bool Facebook::handleOpenURL(const ns::URL& url) {
  const std::string prefix = "fb" + appId_ + "://authorize";
  if (url.absoluteString().rfind(prefix, 0) != 0) return false;

  // User-agent authorisation returns the token in the fragment, so that is read first; the query
  // serves when there is no fragment.
  const std::string query = url.hasFragment() ? url.fragment() : url.query();
  std::map<std::string, std::string> params;
  std::size_t start = 0;
  // For "a=1&b=2" the pieces are 0 to 2 and 4 to the end. After a trailing "&" start equals the
  // size, where substr still gives an empty piece, which is skipped before the loop ends.
  while (start <= query.size()) {
    const std::size_t amp = query.find('&', start);
    const std::string piece = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    if (!piece.empty()) {
      // A piece without "=" is a key with an empty value.
      const std::size_t eq = piece.find('=');
      // The split is at the first "=", so "a=b=c" gives key "a" and value "b=c". A value that
      // cannot be unescaped is kept raw, and a repeated key takes its last value.
      const std::string raw = eq == std::string::npos ? std::string() : piece.substr(eq + 1);
      std::optional<std::string> value = ns::stringByReplacingPercentEscapes(raw);
      params[piece.substr(0, eq)] = value ? *value : raw;
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }

  auto token = params.find("access_token");
  // An empty token is no login (the login dialog treats it so too): the session
  // would count as valid and every call would go out with an empty token.
  if (token != params.end() && token->second.empty()) token = params.end();
  if (token == params.end()) {
    auto error = params.find("error");
    const std::string reason = error == params.end() ? std::string() : error->second;
    // These two reasons start another attempt instead of reporting a failure: the first skips the
    // other application and tries the browser, the second goes straight to the in-app dialog.
    if (reason == "service_disabled_use_browser") {
      authorizeWithFBAppAuth_browserAuth(false, true);
    } else if (reason == "service_disabled") {
      authorizeWithFBAppAuth_browserAuth(false, false);
    } else {
      // "error=access_denied" alone counts as cancelled, and so does a redirect with no error at
      // all. With an "error_code" beside it, or another reason, it is reported as a failure.
      const bool cancelled = !params.count("error_code") && (reason.empty() || reason == "access_denied");
      fbDialogNotLogin(cancelled);
    }
    return true;
  }
  ns::Date expiration = FacebookDistantFuture();
  auto expires = params.find("expires_in");
  if (expires != params.end()) {
    const long long seconds = integerValue(expires->second);
    // "3600" expires an hour from now. "0" and text without leading digits both read as 0 and keep
    // the distant future.
    if (seconds != 0) expiration = ns::Date::date().dateByAddingTimeInterval(static_cast<double>(seconds));
  }
  fbDialogLogin_expirationDate(token->second, expiration);
  return true;
}

// Both the token and its date must be set, and the moment of expiry already counts as expired.
// Setting a token without a date therefore does not make the session valid.
bool Facebook::isSessionValid() const {
  return accessToken_ && expirationDate_ && expirationDate_->timeIntervalSinceDate(ns::Date::date()) > 0;
}

void Facebook::logout(FBSessionDelegate* delegate) {
  // Replaces the delegate given at login, so the logout is reported to the one passed here.
  sessionDelegate_ = delegate;
  // Built while the token is still held, so it carries it.
  requestWithMethodName_andParams_andHttpMethod_andDelegate("auth.expireSession", {}, "GET", nullptr);
  accessToken_.reset();
  expirationDate_.reset();
  // Clearing the token leaves the login site's cookies in place, and with them the site could
  // still recognise the previous account. If the address does not parse, the logout is reported
  // all the same.
  if (std::optional<ns::URL> site = ns::URL::URLWithString(loginSiteURL())) {
    net::CookieStore& store = net::CookieStore::sharedCookieStore();
    for (const net::Cookie& cookie : store.cookiesForURL(*site)) store.deleteCookie(cookie);
  }
  if (sessionDelegate_) sessionDelegate_->fbDidLogout();
}

std::shared_ptr<FBRequest> Facebook::requestWithMethodName_andParams_andHttpMethod_andDelegate(
    const std::string& methodName, FBParams params, const std::string& httpMethod, FBRequestDelegate* delegate,
    double timeLimit) {
  return openUrl_params_httpMethod_delegate(kRestserverBaseURL() + methodName, std::move(params), httpMethod, delegate,
                                            timeLimit);
}

std::shared_ptr<FBRequest> Facebook::requestWithParams_andDelegate(FBParams params, FBRequestDelegate* delegate) {
  auto method = params.find("method");
  // A "method" that holds something other than text is treated like a missing one.
  if (method == params.end() || !std::holds_alternative<std::string>(method->second)) {
    applog("Facebook requestWithParams", "API Method must be specified");
    return nullptr;
  }
  // Copied before the erase, which destroys the string the iterator refers to. The name then goes
  // into the address and no longer among the parameters.
  const std::string name = std::get<std::string>(method->second);
  params.erase(method);
  return requestWithMethodName_andParams_andHttpMethod_andDelegate(name, std::move(params), "GET", delegate);
}

std::shared_ptr<FBRequest> Facebook::requestWithGraphPath_andParams_andHttpMethod_andDelegate(
    const std::string& graphPath, FBParams params, const std::string& httpMethod, FBRequestDelegate* delegate) {
  return openUrl_params_httpMethod_delegate(kGraphBaseURL() + graphPath, std::move(params), httpMethod, delegate);
}

std::shared_ptr<FBRequest> Facebook::requestWithGraphPath_andParams_andDelegate(const std::string& graphPath,
                                                                                FBParams params,
                                                                                FBRequestDelegate* delegate) {
  return requestWithGraphPath_andParams_andHttpMethod_andDelegate(graphPath, std::move(params), "GET", delegate);
}

std::shared_ptr<FBRequest> Facebook::requestWithGraphPath_andDelegate(const std::string& graphPath,
                                                                      FBRequestDelegate* delegate) {
  return requestWithGraphPath_andParams_andHttpMethod_andDelegate(graphPath, {}, "GET", delegate);
}

std::shared_ptr<FBRequest> Facebook::openUrl_params_httpMethod_delegate(const std::string& url, FBParams params,
                                                                        const std::string& httpMethod,
                                                                        FBRequestDelegate* delegate, double timeLimit) {
  // These keys overwrite whatever the caller put under the same names.
  params["format"] = std::string("json");
  params["sdk"] = std::string(kSDK);
  params["sdk_version"] = std::string(kSDKVersion);
  // With an expired or missing token the request still goes out, just without "access_token"; it
  // is up to the service to refuse it.
  if (isSessionValid()) {
    // Whatever writes the request hides the token, however it is encoded there.
    ns::addSecretValue(*accessToken_);
    params["access_token"] = *accessToken_;
  }
  request_ =
      FBRequest::getRequestWithParams_httpMethod_delegate_requestURL(std::move(params), httpMethod, delegate, url);
  // request_ holds just the latest request. The local copy keeps this one alive, and returns the
  // right one, should request_ be replaced while connect runs.
  std::shared_ptr<FBRequest> request = request_;
  request->setTimeLimit(timeLimit);
  request->connect();
  return request;
}

void Facebook::dialog_andDelegate(const std::string& action, FBDialogDelegate* delegate) {
  dialog_andParams_andDelegate(action, {}, delegate);
}

void Facebook::dialog_andParams_andDelegate(const std::string& action, std::map<std::string, std::string> params,
                                            FBDialogDelegate* delegate) {
  // The old dialog is detached before it is dropped, for the same reason as in the login route.
  if (auto* old = dynamic_cast<FBLoginDialog*>(fbDialog_.get())) old->setLoginDelegate(nullptr);
  fbDialog_.reset();
  const std::string dialogURL = kDialogBaseURL() + action;
  params["display"] = "touch";
  params["sdk"] = kSDKVersion;
  params["redirect_uri"] = kRedirectURL;
  // A login dialog reports to the session itself, so the delegate passed in is not used for this
  // action.
  if (action == kLogin) {
    params["type"] = "user_agent";
    fbDialog_ = std::make_shared<FBLoginDialog>(dialogURL, params, this);
  } else {
    params["app_id"] = appId_;
    if (isSessionValid()) {
      // A token held in escaped form is passed on decoded, "a%7Cb" as "a|b"; one that cannot be
      // decoded goes as it is.
      std::optional<std::string> token = ns::stringByReplacingPercentEscapes(*accessToken_);
      params["access_token"] = token ? *token : *accessToken_;
    }
    fbDialog_ = std::make_shared<FBDialog>(dialogURL, params, delegate);
  }
  fbDialog_->show();
}

// Token and date are stored before the delegate is told, so it can send authorised requests from
// within fbDidLogin.
void Facebook::fbDialogLogin_expirationDate(const std::string& token, const std::optional<ns::Date>& expirationDate) {
  accessToken_ = token;
  expirationDate_ = expirationDate;
  if (sessionDelegate_) sessionDelegate_->fbDidLogin();
}

// Leaves the stored token and date alone, so a failed new attempt does not end a session that is
// still valid.
void Facebook::fbDialogNotLogin(bool cancelled) {
  if (sessionDelegate_) sessionDelegate_->fbDidNotLogin(cancelled);
}

}  // namespace kelvo
