/*
 * Keeps the Twitter account and tweet settings, and runs the signed API calls that use them.
 * Class-side getters read the cached settings in TwitterGlobals; setters change that cache and
 * then row 1 of the "twitter" table. Sign-in runs in a fixed order: apiRequestToken() stores a
 * request token, apiAuthenticate() opens the browser with it, and apiSignInWithTwitter() picks up
 * the returning URL and trades the token for an access token. An instance call goes through
 * newRequest(), and its answer comes back through oAuthSucceeded_response() or
 * oAuthFailed_error_textResponse_textContentType(), which pass it on to the delegate.
 */
#include "social/twitter/Twitter.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/codec/SBJSON.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "ns/Redact.h"
#include "ns/Text.h"
#include "ns/URL.h"
#include "social/twitter/TwitterFriendsTimeline.h"
#include "social/twitter/TwitterGlobals.h"
#include "storage/SQLStatement.h"
#include "ui/AlertView.h"
#include "ui/Application.h"

namespace kelvo {

namespace {

struct ApiEntry {
  const char* method;
  const char* path;
};
// Indexed directly by Twitter::ApiMethod, so the rows must stay in the order of that enum. The
// array size comes from kApiMethodCount: a new enum value without a row still compiles, but leaves
// null pointers that apiMethod() and apiURL() would turn into strings.
constexpr ApiEntry gTwitterApiMethodsUrls[Twitter::kApiMethodCount] = {
    {"GET", "/oauth/request_token"},           {"GET", "/oauth/authenticate"},
    {"POST", "/oauth/access_token"},           {"POST", "/1/statuses/update.json"},
    {"GET", "/1/statuses/mentions.json"},      {"GET", "/1/statuses/friends_timeline.json"},
    {"POST", "/1/friendships/create/id.json"},
};

// Shared by all instances; while it is null, newRequest() builds a plain OAuth.
Twitter::OAuthFactory gOAuthFactory = nullptr;

// Without the shared globals the getters answer from a default-constructed TwitterSettings, so
// they can be called at any time. The result refers into the globals when these exist, so copy the
// field out, as the getters do, rather than keep the reference.
const TwitterSettings& settings() {
  static const TwitterSettings fresh;
  TwitterGlobals* g = TwitterGlobalsShared();
  return g ? g->settings : fresh;
}

// Null when there are no shared globals. Setters then skip the cache but still try the database,
// as the two steps are independent.
TwitterSettings* mutableSettings() {
  TwitterGlobals* g = TwitterGlobalsShared();
  return g ? &g->settings : nullptr;
}

// Checked before each statement is built: with no database open, or once its release has begun, a
// store is silently dropped and only the cached value changes.
bool canWrite() { return gSQL && !gSQLReleaseCalled; }

// The column name is put into the SQL text because a placeholder can stand only for a value. Pass
// nothing but fixed names here, as the setters do; the value itself is bound, so quotes in it do
// no harm. UPDATE adds no row, so row 1 must already exist for the value to be kept.
void storeText(const char* column, const std::string& value) {
  if (!canWrite()) return;
  SQLStatement stmt(ns::format("UPDATE twitter SET %s=? WHERE key=1", column).c_str());
  stmt.bindNSString(value);
  stmt.step();
}

void storeInt(const char* column, std::int32_t value) {
  if (!canWrite()) return;
  SQLStatement stmt(ns::format("UPDATE twitter SET %s=? WHERE key=1", column).c_str());
  stmt.bindInt(value);
  stmt.step();
}

void storeBool(const char* column, bool value) {
  if (!canWrite()) return;
  SQLStatement stmt(ns::format("UPDATE twitter SET %s=? WHERE key=1", column).c_str());
  stmt.bindBOOL(value);
  stmt.step();
}

void showPlainAlert(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<ui::AlertView>(title, message, nullptr, LocStr("OK"), std::vector<std::string>{});
  alert->show();
}

// Keeps empty pieces and returns at least one piece: "a=" gives "a" and "", "a=b=c" gives three
// pieces, and an empty text gives one empty piece. apiSignInWithTwitter() relies on these counts
// to drop malformed pairs.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// The reply's fields when both named ones are there and not empty.
ns::Dict dictFromQuery(const std::string& text) {
  // Takes over each parsed pair whatever its name or value; tokenReply() decides which fields must
  // be there.
  ns::Dict dict;
  for (const auto& [name, value] : DictionaryFromQueryString(text)) dict[name] = value;
  return dict;
}

}  // namespace

// The column argument is used twice, as the member of TwitterSettings and, through #column, as the
// column name in the table. Renaming the member therefore also changes the SQL, and the table has
// to follow.
#define KELVO_TWITTER_TEXT(getter, setter, column)             \
  std::string Twitter::getter() { return settings().column; }  \
  void Twitter::setter(const std::string& v) {                 \
    if (TwitterSettings* s = mutableSettings()) s->column = v; \
    storeText(#column, v);                                     \
  }
// A credential: hidden from every line written from now on, however it is written there.
#define KELVO_TWITTER_SECRET(getter, setter, column)           \
  std::string Twitter::getter() { return settings().column; }  \
  void Twitter::setter(const std::string& v) {                 \
    ns::addSecretValue(v);                                     \
    if (TwitterSettings* s = mutableSettings()) s->column = v; \
    storeText(#column, v);                                     \
  }
#define KELVO_TWITTER_BOOL(getter, setter, column)             \
  bool Twitter::getter() { return settings().column; }         \
  void Twitter::setter(bool v) {                               \
    if (TwitterSettings* s = mutableSettings()) s->column = v; \
    storeBool(#column, v);                                     \
  }

// The secret variant registers the value before caching and storing it, so that whatever the later
// steps log is already covered. A new credential belongs in this group, not in the plain text one.
KELVO_TWITTER_SECRET(requestToken, setRequestToken, requestToken)
KELVO_TWITTER_SECRET(requestTokenSecret, setRequestTokenSecret, requestTokenSecret)
KELVO_TWITTER_SECRET(accessToken, setAccessToken, accessToken)
KELVO_TWITTER_TEXT(userID, setUserID, userID)
KELVO_TWITTER_TEXT(screenName, setScreenName, screenName)
KELVO_TWITTER_TEXT(tweetOnStartItems, setTweetOnStartItems, tweetOnStartItems)
KELVO_TWITTER_TEXT(tweetOnStopItems, setTweetOnStopItems, tweetOnStopItems)
KELVO_TWITTER_TEXT(tweetOnContinueItems, setTweetOnContinueItems, tweetOnContinueItems)
KELVO_TWITTER_TEXT(tweetOnDoneItems, setTweetOnDoneItems, tweetOnDoneItems)
KELVO_TWITTER_TEXT(tweetAtTimeIntervalItems, setTweetAtTimeIntervalItems, tweetAtTimeIntervalItems)
KELVO_TWITTER_TEXT(tweetAtDistanceIntervalItems, setTweetAtDistanceIntervalItems, tweetAtDistanceIntervalItems)
KELVO_TWITTER_TEXT(userWhiteList, setUserWhiteList, userWhiteList)
KELVO_TWITTER_BOOL(tweetOnStart, setTweetOnStart, tweetOnStart)
KELVO_TWITTER_BOOL(tweetOnStop, setTweetOnStop, tweetOnStop)
KELVO_TWITTER_BOOL(tweetOnContinue, setTweetOnContinue, tweetOnContinue)
KELVO_TWITTER_BOOL(tweetOnDone, setTweetOnDone, tweetOnDone)
KELVO_TWITTER_BOOL(promptOnDone, setPromptOnDone, promptOnDone)

#undef KELVO_TWITTER_TEXT
#undef KELVO_TWITTER_SECRET
#undef KELVO_TWITTER_BOOL

std::string Twitter::accessTokenSecret() { return settings().accessTokenSecret; }
// Written out by hand because it does more than the macro setters: a non-empty secret starts a
// timeline fetch at once. The access token must be set before this, as tokenReply() does, or the
// fetch would meet the old one. Clearing the secret starts nothing.
void Twitter::setAccessTokenSecret(const std::string& v) {
  ns::addSecretValue(v);
  if (TwitterSettings* s = mutableSettings()) s->accessTokenSecret = v;
  storeText("accessTokenSecret", v);
  if (!v.empty()) TwitterFriendsTimeline::updateAndShowAlertOnError(true);
}

bool Twitter::twitterEnabled() { return settings().twitterEnabled; }
// The new state is cached and stored before the fetch starts, so code that asks twitterEnabled()
// during the fetch already gets true. The fetch starts on each call with true, even if the setting
// was on before.
void Twitter::setTwitterEnabled(bool v) {
  if (TwitterSettings* s = mutableSettings()) s->twitterEnabled = v;
  storeBool("twitterEnabled", v);
  if (v) TwitterFriendsTimeline::updateAndShowAlertOnError(true);
}

std::int32_t Twitter::tweetAtTimeInterval() { return settings().tweetAtTimeInterval; }
std::int32_t Twitter::tweetAtDistanceInterval() { return settings().tweetAtDistanceInterval; }

// The Japanese rule is applied on reading only. The stored choice stays as it is and counts again
// once the interface language changes.
std::int32_t Twitter::twitterAnnouncementsType() {
  if (ns::asciiLower(GetSupportedLanguage()) == "ja") return 0;
  return settings().twitterAnnouncementsType;
}
void Twitter::setTwitterAnnouncementsType(std::int32_t v) {
  if (TwitterSettings* s = mutableSettings()) s->twitterAnnouncementsType = v;
  storeInt("twitterAnnouncementsType", v);
}

// ---- state checks ----

bool Twitter::twitterSignedIn() { return !settings().accessToken.empty(); }

// Also needs the application to be online, which twitterCheckAndShowErrorAlert() does not look at;
// that one can return true while this is false.
bool Twitter::twitterFullyEnabled() { return twitterSignedIn() && twitterEnabled() && !gAppOffline; }

// An empty access token is what twitterSignedIn() takes as signed out, so clearing this one field
// is enough.
void Twitter::twitterSignOut() { setAccessToken(""); }

// The off switch is reported first: a user who is both switched off and signed out is told to turn
// Twitter on, and gets the sign-in message only once it is on. With show false this is a silent
// check.
bool Twitter::twitterCheckAndShowErrorAlert(bool show) {
  if (twitterEnabled() && twitterSignedIn()) return true;
  if (show)
    showErrorAlertWithTitle_message(
        std::nullopt, LocStr(twitterEnabled() ? "TwitterCheckErrorSignInMessage" : "TwitterCheckErrorTurnOnMessage"));
  return false;
}

// Uses the shared formatter while the globals exist. Otherwise a temporary TwitterGlobals is built
// just for its formatter, so dates can be parsed outside classInit .. classRelease too, at the
// price of building it on each call.
std::optional<ns::Date> Twitter::dateFromString(const std::string& text) {
  if (TwitterGlobals* g = TwitterGlobalsShared()) return g->twitterDateFormatter.dateFromString(text);
  TwitterGlobals fresh;
  return fresh.twitterDateFormatter.dateFromString(text);
}

// The cases must stay in step with consumerSecret(): requests send this key and are signed with
// that secret, so a kind handled in only one of them would pair values that do not belong
// together.
std::string Twitter::consumerKey() {
  switch (GetAppKind()) {
    case 1: return "wK4nP7qT2vX9zB3dF6hJ8m";
    case 3: return "cR5tY8uI1oP4aS7dG0hK3l";
    default: return "rN2bV5cX8zL1kJ4hG7fD0";
  }
}

std::string Twitter::consumerSecret() {
  switch (GetAppKind()) {
    case 1: return "Wq3Er6Ty9Ui2Op5As8Df1Gh4Jk7Lz0Xc3Vb6Nm9Qw2E";
    case 3: return "Pl0Ok9Ij8Uh7Yg6Tf5Rd4Es3Wa2Qz1Xs9Cd8Vf7Bg";
    default: return "Mn1Bv2Cx3Zl4Kj5Hg6Fd7Sa8Po9Iu0Yt1Re2Wq3Ea";
  }
}

// ---- API table and sign-in ----

std::string Twitter::apiMethod(ApiMethod m) { return gTwitterApiMethodsUrls[m].method; }

// Plain joining: each path in the table begins with "/", so the configured base should not end
// with one.
std::string Twitter::apiURL(ApiMethod m) { return EditionConfig::twitterAPIURL() + gTwitterApiMethodsUrls[m].path; }

// Needs a request token stored by an earlier, successful apiRequestToken(). The token is
// percent-encoded because it becomes a query value, where a raw "&" or "=" would change the
// meaning of the URL. False also when the URL cannot be built or opened.
bool Twitter::apiAuthenticate() {
  const std::string token = requestToken();
  if (token.empty()) return false;
  auto url = ns::URL::URLWithString(
      ns::format("%@?oauth_token=%@&force_login=true", apiURL(kApiAuthenticate), RFC3986encode(token)));
  return url && ui::Application::sharedApplication().openURL(*url);
}

// ---- alerts ----

std::string Twitter::messageFromError_textResponse_textContentType_pTitle(
    const std::optional<ns::Error>& error, const std::optional<std::string>& textResponse,
    const std::optional<std::string>&, std::string* pTitle) {
  // An error takes precedence over the response text. Errors outside the URL and POSIX domains get
  // the general Twitter text with their description. Any POSIX error, or code -1009 of the URL
  // domain, gets the no-network text; another URL code, say -1001, gets the network error text
  // with its description. With no error, the service's own text is shown unchanged if there is
  // one.
  std::string title, message;
  if (error) {
    if (error->domain != ns::kURLErrorDomain && error->domain != ns::kPOSIXErrorDomain) {
      title = LocStr("TwitterErrorTitle");
      message = ns::format(LocStr("TwitterErrorMessageFmt").c_str(), error->localizedDescription);
    } else if (error->domain == ns::kPOSIXErrorDomain || error->code == -1009) {
      title = LocStr("TwitterNoNetworkTitle");
      message = LocStr("TwitterNoNetworkMessage");
    } else {
      title = LocStr("TwitterNetworkErrorTitle");
      message = ns::format(LocStr("TwitterNetworkErrorMessageFmt").c_str(), error->localizedDescription);
    }
  } else {
    title = LocStr("TwitterErrorTitle");
    message = textResponse ? *textResponse : LocStr("TwitterErrorMessage");
  }
  if (pTitle) *pTitle = title;
  return message;
}

void Twitter::showErrorAlertWithError_textResponse_textContentType(const std::optional<ns::Error>& error,
                                                                   const std::optional<std::string>& textResponse,
                                                                   const std::optional<std::string>& textContentType) {
  std::string title;
  std::string message =
      messageFromError_textResponse_textContentType_pTitle(error, textResponse, textContentType, &title);
  showPlainAlert(title, message);
}

// A missing title or message falls back to the general text. A given message is inserted into the
// format as an argument, so a "%" in it is not read as a format directive.
void Twitter::showErrorAlertWithTitle_message(const std::optional<std::string>& title,
                                              const std::optional<std::string>& message) {
  showPlainAlert(
      title ? *title : LocStr("TwitterErrorTitle"),
      message ? ns::format(LocStr("TwitterErrorMessageFmt").c_str(), *message) : LocStr("TwitterErrorMessage"));
}

void Twitter::showTweetPostFailedAlertWithError_textResponse_textContentType(
    const std::optional<ns::Error>& error, const std::optional<std::string>& textResponse,
    const std::optional<std::string>&) {
  // The response text is used only when there is no error; a failure with an error gets the fixed
  // text even if a response came with it.
  const std::string message = error || !textResponse
                                  ? LocStr("TweetPostFailedMessage")
                                  : ns::format(LocStr("TweetPostFailedMessageFmt").c_str(), *textResponse);
  showErrorAlertWithTitle_message(LocStr("TweetPostFailedTitle"), message);
}

void Twitter::showDuplicateAlert() {
  showErrorAlertWithTitle_message(LocStr("TwitterDuplicateTitle"), LocStr("TwitterDuplicateMessage"));
}

// ---- instance side ----

void Twitter::setOAuthFactoryForTesting(OAuthFactory factory) { gOAuthFactory = factory; }

// The requests hold this object as their delegate, so they are cancelled before it goes away.
Twitter::~Twitter() { cancel(); }

// The delegate is cleared first so that nothing a request reports while being cancelled reaches
// it. It stays cleared: to use the instance again, call setDelegate() before the next call.
void Twitter::cancel() {
  delegate_ = nullptr;
  for (auto& request : requests_) {
    if (request) request->cancel();
    request.reset();
  }
}

// A finished request stays in its slot until it is replaced or cancelled, so a filled slot alone
// does not mean that a reply is pending; its connection has to be asked.
bool Twitter::loading() const {
  for (const auto& request : requests_)
    if (request && request->connection() && request->connection()->loading()) return true;
  return false;
}

// The returned reference is owned by the slot and ends with the next call of the same kind or with
// cancel(). The time limit is copied in here, so setTimeLimit() has no effect on a request already
// made.
OAuth& Twitter::newRequest(Kind kind) {
  if (requests_[kind]) requests_[kind]->cancel();
  requests_[kind] = gOAuthFactory ? gOAuthFactory() : std::make_unique<OAuth>();
  requests_[kind]->setDelegate(this);
  requests_[kind]->setTimeLimit(timeLimit_);
  return *requests_[kind];
}

// Kind picks the slot and ApiMethod the table row. They are separate enums with different numbers,
// so one cannot stand for the other: the status update is 2 as a Kind but 3 as an ApiMethod.
// Account values are read at the time of the call, so a later sign-in does not alter a request
// already under way.
void Twitter::signedCall(Kind kind, ApiMethod method, const OAuth::Params& params) {
  OAuth& request = newRequest(kind);
  request.connectWithRequestParams_oAuthParams_consumerSecret_tokenSecret_method_url(
      params, {{"oauth_consumer_key", consumerKey()}, {"oauth_token", accessToken()}}, consumerSecret(),
      accessTokenSecret(), apiMethod(method), apiURL(method));
}

// This call starts a sign-in, so there is no token yet: only the consumer key is sent, and the
// token secret is left out of the signing.
void Twitter::apiRequestToken() {
  OAuth& request = newRequest(oAuthApiRequestToken);
  request.connectWithRequestParams_oAuthParams_consumerSecret_tokenSecret_method_url(
      std::nullopt, {{"oauth_consumer_key", consumerKey()}}, consumerSecret(), std::nullopt,
      apiMethod(kApiRequestToken), apiURL(kApiRequestToken));
}

std::int32_t Twitter::apiSignInWithTwitter() {
  const std::optional<std::string> url = AppShell::openedURL();
  if (!url || url->find("oauth/twitter") == std::string::npos) return 0;
  // Cleared as soon as the URL is known to be a sign-in return, before its fields are checked, so
  // a malformed one is not handled again on the next call. A URL of another sort is left in place.
  AppShell::clearOpenedURL();
  const std::vector<std::string> halves = split(*url, '?');
  if (halves.size() < 2) return 0;
  std::map<std::string, std::string> fields;
  for (const std::string& piece : split(halves[1], '&')) {
    std::vector<std::string> pair = split(piece, '=');
    // Pieces without exactly one "=" are skipped. From "oauth_token=abc&x&oauth_verifier=v1" the
    // fields are oauth_token "abc" and oauth_verifier "v1"; "x" is dropped.
    if (pair.size() == 2) fields[pair[0]] = pair[1];
  }
  auto token = fields.find("oauth_token");
  if (token == fields.end()) return 0;
  // The returned token must be the one stored by the latest apiRequestToken(), because
  // requestTokenSecret(), used for signing below, belongs to that token alone.
  if (token->second != requestToken()) return 1;
  OAuth::Params oAuthParams = {{"oauth_consumer_key", consumerKey()}, {"oauth_token", token->second}};
  // The token request of OAuth 1.0a needs the verifier the service handed back.
  auto verifier = fields.find("oauth_verifier");
  if (verifier != fields.end() && !verifier->second.empty()) oAuthParams["oauth_verifier"] = verifier->second;
  OAuth& request = newRequest(oAuthApiSignInWithTwitter);
  request.connectWithRequestParams_oAuthParams_consumerSecret_tokenSecret_method_url(
      std::nullopt, oAuthParams, consumerSecret(), requestTokenSecret(), apiMethod(kApiAccessToken),
      apiURL(kApiAccessToken));
  return 2;
}

void Twitter::apiStatusesUpdateWithStatus_inReplyToStatusID(const std::string& status,
                                                            const std::optional<ns::Decimal>& inReplyToStatusID) {
  OAuth::Params params = {{"status", status}};
  if (inReplyToStatusID) params["in_reply_to_status_id"] = inReplyToStatusID->stringValue();
  signedCall(oAuthApiStatusesUpdate, kApiStatusesUpdate, params);
}

// A null pointer or empty optional leaves its parameter out of the request, while a zero that is
// passed is sent as "0". With sinceID 5 and a count of 20, only since_id=5 and count=20 go out.
void Twitter::timelineCall(Kind kind, ApiMethod method, const std::optional<ns::Decimal>& sinceID,
                           const std::optional<ns::Decimal>& maxID, const std::int32_t* pCount,
                           const std::int32_t* pPage) {
  OAuth::Params params;
  if (sinceID) params["since_id"] = sinceID->stringValue();
  if (maxID) params["max_id"] = maxID->stringValue();
  if (pCount) params["count"] = ns::format("%d", *pCount);
  if (pPage) params["page"] = ns::format("%d", *pPage);
  signedCall(kind, method, params);
}

void Twitter::apiStatusesMentionsWithSinceID_maxID_pCount_pPage(const std::optional<ns::Decimal>& sinceID,
                                                                const std::optional<ns::Decimal>& maxID,
                                                                const std::int32_t* pCount, const std::int32_t* pPage) {
  timelineCall(oAuthApiStatusesMentions, kApiStatusesMentions, sinceID, maxID, pCount, pPage);
}

void Twitter::apiStatusesFriendsTimelineWithSinceID_maxID_pCount_pPage(const std::optional<ns::Decimal>& sinceID,
                                                                       const std::optional<ns::Decimal>& maxID,
                                                                       const std::int32_t* pCount,
                                                                       const std::int32_t* pPage) {
  timelineCall(oAuthApiStatusesFriendsTimeline, kApiStatusesFriendsTimeline, sinceID, maxID, pCount, pPage);
}

void Twitter::apiStatusesFriendshipsCreateWithScreenName(const std::string& screenName) {
  signedCall(oAuthApiStatusesFriendshipsCreate, kApiFriendshipsCreate, {{"screen_name", screenName}});
}

// Handles both token replies, which are query strings and not JSON. A missing response is read as
// an empty one and so yields no fields.
void Twitter::tokenReply(Kind kind, const std::optional<std::string>& response) {
  ns::Dict fields = dictFromQuery(response.value_or(""));
  // Tells a missing field (nullopt) from one that is present but empty; the request token check
  // refuses both.
  auto field = [&](const char* name) -> std::optional<std::string> {
    auto it = fields.find(name);
    if (it == fields.end()) return std::nullopt;
    return it->second.stringValue();
  };
  if (kind == oAuthApiRequestToken) {
    std::optional<std::string> token = field("oauth_token"), secret = field("oauth_token_secret");
    // Token and secret are useful only as a pair, so neither is stored unless both are there. The
    // call itself succeeded, so there is no error or text to hand on, and the delegate gets a
    // failure with three empty values.
    if (!token || token->empty() || !secret || secret->empty()) {
      if (showAlertOnError_) showErrorAlertWithTitle_message(std::nullopt, std::nullopt);
      if (delegate_)
        delegate_->twitterApiFailed_error_textResponse_textContentType(this, std::nullopt, std::nullopt, std::nullopt);
      return;
    }
    setRequestToken(*token);
    setRequestTokenSecret(*secret);
  } else {
    // Keep the token ahead of the secret: setAccessTokenSecret() starts the timeline fetch, which
    // must find the new access token in place.
    if (auto v = field("oauth_token")) setAccessToken(*v);
    if (auto v = field("oauth_token_secret")) setAccessTokenSecret(*v);
    if (auto v = field("user_id")) setUserID(*v);
    if (auto v = field("screen_name")) setScreenName(*v);
  }
  if (delegate_) delegate_->twitterApiSucceeded_response_isDuplicateUpdate(this, ns::Value(fields), false);
}

// The kind of call is found by comparing the request with the slots. The token kinds branch off
// before the JSON parser, which could not read their replies; a reply that is missing or fails to
// parse becomes a null value.
void Twitter::oAuthSucceeded_response(OAuth* request, const std::optional<std::string>& response) {
  if (request == requests_[oAuthApiRequestToken].get()) return tokenReply(oAuthApiRequestToken, response);
  if (request == requests_[oAuthApiSignInWithTwitter].get()) return tokenReply(oAuthApiSignInWithTwitter, response);
  ns::Value reply = response ? SBJSON().objectWithString(*response).value_or(ns::Value()) : ns::Value();
  bool duplicate = false;
  if (request == requests_[oAuthApiStatusesUpdate].get()) {
    const ns::Value& id = reply["id"];
    // The parsed ID can be held as an integer or as a decimal, so both forms are tried and brought
    // to a decimal. If it is neither, the duplicate check is skipped and nothing is remembered.
    std::optional<ns::Decimal> statusID;
    if (const ns::Decimal* d = id.asDecimal()) statusID = *d;
    if (const std::int64_t* i = id.asInt()) statusID = ns::Decimal(*i);
    // The service may answer a repeated text with the status already posted. An ID known from
    // before therefore marks the update as a duplicate, while a new one is recorded for later
    // replies. A duplicate still reaches the delegate as a success, with the flag set.
    if (statusID && TwitterFriendsTimeline::isDuplicate(*statusID)) {
      duplicate = true;
      applog("Twitter apiStatusesUpdateWithStatus", "duplicate update, %@", applogExcerpt(reply["text"].stringValue()));
    } else if (statusID) {
      TwitterFriendsTimeline::addDuplicate(*statusID);
    }
    // Posted for each parsed or unparsed update reply, duplicates included, and before the
    // delegate is told.
    ns::NotificationCenter::defaultCenter().post("TwitterPostNotification");
  }
  if (delegate_) delegate_->twitterApiSucceeded_response_isDuplicateUpdate(this, reply, duplicate);
}

void Twitter::oAuthFailed_error_textResponse_textContentType(OAuth*, const std::optional<ns::Error>& error,
                                                             const std::optional<std::string>& textResponse,
                                                             const std::optional<std::string>& textContentType) {
  if (showAlertOnError_) showErrorAlertWithError_textResponse_textContentType(error, textResponse, textContentType);
  std::optional<std::string> text = textResponse, type = textContentType;
  // The type is matched by its beginning, so "application/json; charset=utf-8" counts too. If the
  // body is a dictionary with a non-null "error", the delegate gets that field's description as
  // "text/plain"; any other body is passed on unchanged with its own type.
  if (type && StringBeginsWithString(*type, "application/json") && text) {
    std::optional<ns::Value> reply = SBJSON().objectWithString(*text);
    if (reply && reply->asDict() && !(*reply)["error"].isNull()) {
      text = (*reply)["error"].description();
      type = "text/plain";
    }
  }
  if (delegate_) delegate_->twitterApiFailed_error_textResponse_textContentType(this, error, text, type);
}

}  // namespace kelvo
