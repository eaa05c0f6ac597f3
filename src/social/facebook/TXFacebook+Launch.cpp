// The class side's life from launch to release, the session's delegate, the
// automatic-post defaults and the questions about the message types' item lists.
#include <algorithm>
#include <memory>
#include <vector>

#include <sqlite3.h>

#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/NeighbourCalls.h"
#include "messaging/AutoMessage.h"
#include "ns/NotificationCenter.h"
#include "ns/Redact.h"
#include "social/facebook/TXFacebook.h"
#include "social/facebook/TXFacebookGlobals.h"
#include "storage/SQLStatement.h"
#include "storage/SQLUpgradeFuncs.h"
#include "ui/AlertView.h"

namespace kelvo {

namespace {

// Owns the settings, session and run handler from classInit to classRelease. It is null outside
// that span, so the static methods below test it before use.
std::unique_ptr<TXFacebookGlobals> gTXFacebookGlobals;

// Describes the automatic message types by function pointers, so the shared message code reads
// current settings at each call. It is built once, on first use. The order of sendOn matters: its
// entries stand for types 0 to 3, as in facebookGetItemListWithType; types 4 and 5 are the time
// and distance intervals.
const AutoMessageTypeSettings& typeSettings() {
  static const AutoMessageTypeSettings s = [] {
    AutoMessageTypeSettings t;
    t.fullyEnabled = TXFacebook::facebookFullyEnabled;
    t.sendOn = {TXFacebook::postOnStart, TXFacebook::postOnStop, TXFacebook::postOnContinue, TXFacebook::postOnDone};
    t.timeIntervalID = TXFacebook::postAtTimeInterval;
    t.distanceIntervalID = TXFacebook::postAtDistanceInterval;
    t.itemList = TXFacebook::facebookGetItemListWithType;
    return t;
  }();
  return s;
}

}  // namespace

TXFacebookGlobals* TXFacebookGlobalsShared() { return gTXFacebookGlobals.get(); }

// Builds the session and run handler but reads no settings; classInit calls load() afterwards,
// once the global pointer is set.
TXFacebookGlobals::TXFacebookGlobals() : facebook(std::make_unique<Facebook>(TXFacebook::appID())) {
  runHandler = std::make_unique<AutoMessageRunHandler>(
      kAutoMessageTransportFacebook,
      typeSettings().runHandlerSource(TXFacebook::facebookAnyEnabledAutoMessageTypeHasMapLink));
  // The session reports here from the start: the browser's redirect may come back to a
  // later run of the application than the one that asked for the login.
  facebook->setSessionDelegate(this);
  // Both observers are registered under this object, so the single removeObserver call in the
  // destructor drops them together.
  ns::NotificationCenter& center = ns::NotificationCenter::defaultCenter();
  center.addObserver(this, "ApplicationHandleOpenURLNotification",
                     [this](const ns::Notification&) { handleOpenURL(); });
  // Going offline or online can change whether a session is wanted, so the session is evaluated
  // again.
  center.addObserver(this, "SettingsOfflineChangedNotification",
                     [](const ns::Notification&) { TXFacebook::handleSession(); });
}

// The session's own request and the "me" request are separate and may both still report here, so
// each is detached. The delegate test keeps requests that were handed to another receiver
// untouched.
TXFacebookGlobals::~TXFacebookGlobals() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  if (meRequest_ && meRequest_->delegate() == this) meRequest_->setDelegate(nullptr);
  if (facebook && facebook->request() && facebook->request()->delegate() == this)
    facebook->request()->setDelegate(nullptr);
}

// Fills the settings from the single row with key 1. Without an open database, or once its release
// has begun, the defaults remain.
void TXFacebookGlobals::load() {
  if (!gSQL || gSQLReleaseCalled) return;
  try {
    SQLStatement stmt(
        "SELECT facebookEnabled, accessToken, expirationInterval, uid, userName, postOnStart, postOnStartItems, "
        "postOnStop, postOnStopItems, postOnContinue, postOnContinueItems, postOnDone, postOnDoneItems, "
        "postAtTimeInterval, postAtTimeIntervalItems, postAtDistanceInterval, postAtDistanceIntervalItems, "
        "facebookAnnouncementsType, userWhiteList, promptOnDone FROM facebook WHERE key=1");
    if (stmt.step() != SQLITE_ROW) {
      applog("TXFacebook classInit", "no settings row");
      return;
    }
    // The column calls take no index and advance one column each, so these assignments must keep
    // the exact order of the SELECT list. A new column has to be added at the same place in both.
    TXFacebookSettings& s = settings;
    s.facebookEnabled = stmt.columnBOOL();
    s.accessToken = stmt.columnNSString();
    // Hidden from every line written from now on, however a server or a request writes it.
    ns::addSecretValue(s.accessToken);
    s.expirationInterval = stmt.columnDouble();
    s.uid = stmt.columnNSString();
    s.userName = stmt.columnNSString();
    s.postOnStart = stmt.columnBOOL();
    s.postOnStartItems = stmt.columnNSString();
    s.postOnStop = stmt.columnBOOL();
    s.postOnStopItems = stmt.columnNSString();
    s.postOnContinue = stmt.columnBOOL();
    s.postOnContinueItems = stmt.columnNSString();
    s.postOnDone = stmt.columnBOOL();
    s.postOnDoneItems = stmt.columnNSString();
    s.postAtTimeInterval = stmt.columnInt();
    s.postAtTimeIntervalItems = stmt.columnNSString();
    s.postAtDistanceInterval = stmt.columnInt();
    s.postAtDistanceIntervalItems = stmt.columnNSString();
    s.facebookAnnouncementsType = stmt.columnInt();
    s.userWhiteList = stmt.columnNSString();
    s.promptOnDone = stmt.columnBOOL();
  } catch (const Exception&) {
    // Fields assigned before the exception keep the values read; the rest keep their defaults.
    applog("TXFacebook classInit", "cannot read the settings row");
  }
}

void TXFacebookGlobals::handleOpenURL() {
  std::optional<std::string> opened = AppShell::openedURL();
  if (!opened || opened->rfind("fb" + TXFacebook::appID() + "://", 0) != 0) return;
  AppShell::clearOpenedURL();
  std::optional<ns::URL> url = ns::URL::URLWithString(*opened);
  if (!url) {
    applog("TXFacebookGlobals handleOpenURL", "not a URL: %@", applogExcerpt(*opened));
    return;
  }
  facebook->handleOpenURL(*url);
}

// Saves the new login, then asks for "me", because the user's ID and name are not part of it.
// FacebookSessionDidLoginNotification therefore goes out before they are known;
// FacebookConnectedNotification follows when the reply arrives.
void TXFacebookGlobals::fbDidLogin() {
  applog("TXFacebookGlobals fbDidLogin", "");
  TXFacebook::setAccessToken(facebook->accessToken().value_or(""));
  // Stored as seconds since the reference date, 2001, with 0 when the session gives no expiry.
  TXFacebook::setExpirationInterval(
      facebook->expirationDate() ? facebook->expirationDate()->timeIntervalSinceReferenceDate() : 0);
  // After a second login the earlier reply may belong to another user, so it must no longer arrive
  // here.
  if (meRequest_ && meRequest_->delegate() == this) meRequest_->setDelegate(nullptr);
  meRequest_ = facebook->requestWithGraphPath_andDelegate("me", this);
  ns::NotificationCenter::defaultCenter().post("FacebookSessionDidLoginNotification");
}

void TXFacebookGlobals::fbDidNotLogin(bool) {
  applog("TXFacebookGlobals fbDidNotLogin", "");
  ns::NotificationCenter::defaultCenter().post("FacebookSessionDidNotLoginNotification");
}

void TXFacebookGlobals::fbDidLogout() {
  applog("TXFacebookGlobals fbDidLogout", "");
  ns::NotificationCenter::defaultCenter().post("FacebookSessionDidLogoutNotification");
}

// A reply that comes after the session has ended is dropped, so it cannot restore a user's
// details. Only a dictionary from a URL ending in "/me" is used. A null ID or name leaves the
// stored value, and the notification is posted all the same.
void TXFacebookGlobals::request_didLoad(FBRequest* request, const ns::Value& result) {
  if (!facebook->isSessionValid()) return;
  const std::string& url = request->url();
  if (url.size() < 3 || url.compare(url.size() - 3, 3, "/me") != 0 || !result.asDict()) return;
  if (!result["id"].isNull()) TXFacebook::setUID(FBValueText(result["id"]));
  if (!result["name"].isNull()) TXFacebook::setUserName(FBValueText(result["name"]));
  ns::NotificationCenter::defaultCenter().post("FacebookConnectedNotification");
}

void TXFacebookGlobals::request_didFailWithError(FBRequest* request, const ns::Error& error) {
  const std::string message = TXFacebook::messageFromError_pTitle(error, nullptr);
  applog("TXFacebookGlobals requestDidFailWithError", "method=\"%@\", message=\"%@\"", request->httpMethod(),
         applogExcerpt(message));
  // An expired session is dealt with by the check itself, so the general alert is left out.
  if (TXFacebook::sessionExpiredWithError(error)) return;
  TXFacebook::showErrorAlertWithTitle_message(std::nullopt, message);
}

// The order matters: the setters and handleSession need the global object, and handleSession needs
// the loaded settings. The value "-1" in the start item list marks automatic-post settings that
// are still to be filled with defaults.
void TXFacebook::classInit() {
  gTXFacebookGlobals = std::make_unique<TXFacebookGlobals>();
  gTXFacebookGlobals->load();
  if (gTXFacebookGlobals->settings.postOnStartItems == "-1") resetAutoPostSettings();
  handleSession();
  // An upgrade replaced the stored login by tokens: the user must log in again.
  if (gSQLFacebookLogin) {
    auto alert = std::make_shared<ui::AlertView>(LocStr("FacebookLoginAgainTitle"), LocStr("FacebookLoginAgainMessage"),
                                                 nullptr, LocStr("OK"), std::vector<std::string>{});
    alert->show();
  }
}

void TXFacebook::classRelease() {
  // Released with the client, its calls stop; none reports afterwards.
  FBRequest::cancelAll();
  // From here on the guarded static methods do nothing or return null.
  gTXFacebookGlobals.reset();
}

// Uses the setters instead of assigning fields, so that the stored row and the run handler follow.
// The list for done has the same six items as the one for stop, with 5 moved to the end; the
// interval lists add 4.
void TXFacebook::resetAutoPostSettings() {
  setPostOnStart(true);
  setPostOnStop(false);
  setPostOnContinue(false);
  setPostOnDone(true);
  setPostAtTimeInterval(0);
  setPostAtDistanceInterval(0);
  setPromptOnDone(true);
  setPostOnStartItems(ItemListFromItemNumberArray({11, 12, 13}));
  const std::string stopItems = ItemListFromItemNumberArray({11, 0, 2, 5, 9, 12});
  setPostOnStopItems(stopItems);
  setPostOnContinueItems(stopItems);
  setPostOnDoneItems(ItemListFromItemNumberArray({11, 0, 2, 9, 12, 5}));
  const std::string intervalItems = ItemListFromItemNumberArray({11, 0, 2, 4, 5, 9, 12});
  setPostAtTimeIntervalItems(intervalItems);
  setPostAtDistanceIntervalItems(intervalItems);
}

// Returns the list whether or not the type is switched on. A type outside 0 to 5 has none.
std::optional<std::string> TXFacebook::facebookGetItemListWithType(std::int32_t type) {
  switch (type) {
    case 0: return postOnStartItems();
    case 1: return postOnStopItems();
    case 2: return postOnContinueItems();
    case 3: return postOnDoneItems();
    case 4: return postAtTimeIntervalItems();
    case 5: return postAtDistanceIntervalItems();
    default: return std::nullopt;
  }
}

// With enabled true, a type that is switched off answers false whatever its list holds. With
// enabled false, only the list decides, though Facebook itself must be fully enabled in both
// cases.
bool TXFacebook::facebookAutoMessageTypeHasMapLink_enabled(std::int32_t type, bool enabled) {
  if (!facebookFullyEnabled()) return false;
  if (enabled && !typeSettings().typeSwitchedOn(type)) return false;
  return typeSettings().typeListHasItem(type, kAutoMessageItemMapLink);
}

// The same rules as for the map link, applied to the GPX link item.
bool TXFacebook::facebookAutoMessageTypeHasGPXLink_enabled(std::int32_t type, bool enabled) {
  if (!facebookFullyEnabled()) return false;
  if (enabled && !typeSettings().typeSwitchedOn(type)) return false;
  return typeSettings().typeListHasItem(type, kAutoMessageItemGPXLink);
}

// Also handed to the run handler in the constructor above, so its signature must fit there.
bool TXFacebook::facebookAnyEnabledAutoMessageTypeHasMapLink() {
  for (std::int32_t type : {0, 1, 2, 3, 4, 5})
    if (facebookAutoMessageTypeHasMapLink_enabled(type, true)) return true;
  return false;
}

// Type 3, the message on done, is the one left out.
bool TXFacebook::facebookAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() {
  for (std::int32_t type : {0, 1, 2, 4, 5})
    if (facebookAutoMessageTypeHasMapLink_enabled(type, true)) return true;
  return false;
}

// ---- the ride's events ----

void TXFacebook::startRun(bool continued) {
  NeighbourCalls::note(continued ? "TXFacebook startRun YES" : "TXFacebook startRun NO");
  if (!gTXFacebookGlobals) return;
  // A new ride's first message is a new wall post; a resumed ride keeps commenting on its post.
  if (!continued) setOnStartPostID(std::nullopt);
  // Comes after the post ID is cleared, so a first message sent by the handler cannot attach to
  // the previous ride's post.
  gTXFacebookGlobals->runHandler->startRun(continued);
}

void TXFacebook::stopRun() {
  NeighbourCalls::note("TXFacebook stopRun");
  if (gTXFacebookGlobals) gTXFacebookGlobals->runHandler->stopRun();
}

// The flag goes to the handler unchanged and tells it whether to send the message for the finished
// ride.
void TXFacebook::doneRunWithPost(bool post) {
  NeighbourCalls::note(post ? "TXFacebook doneRunWithPost YES" : "TXFacebook doneRunWithPost NO");
  if (gTXFacebookGlobals) gTXFacebookGlobals->runHandler->doneRunWithSend(post);
}

// The pointer stays owned by the global object and must not be kept beyond classRelease.
AutoMessageRunHandler* TXFacebook::runHandler() {
  return gTXFacebookGlobals ? gTXFacebookGlobals->runHandler.get() : nullptr;
}

// Updates memory, then the stored row, then the run handler, each only if it exists. The handler
// is rebased last, so a ride under way counts on from the new interval with the setting already in
// place.
void TXFacebook::setPostAtTimeInterval(std::int32_t v) {
  if (gTXFacebookGlobals) gTXFacebookGlobals->settings.postAtTimeInterval = v;
  if (gSQL && !gSQLReleaseCalled) {
    SQLStatement stmt("UPDATE facebook SET postAtTimeInterval=? WHERE key=1");
    stmt.bindInt(v);
    stmt.step();
  }
  if (gTXFacebookGlobals) gTXFacebookGlobals->runHandler->rebaseTimeIntegral(v);
}

// Follows the same three steps as the time interval, with the handler's distance count rebased
// instead.
void TXFacebook::setPostAtDistanceInterval(std::int32_t v) {
  if (gTXFacebookGlobals) gTXFacebookGlobals->settings.postAtDistanceInterval = v;
  if (gSQL && !gSQLReleaseCalled) {
    SQLStatement stmt("UPDATE facebook SET postAtDistanceInterval=? WHERE key=1");
    stmt.bindInt(v);
    stmt.step();
  }
  if (gTXFacebookGlobals) gTXFacebookGlobals->runHandler->rebaseDistanceIntegral(v);
}

}  // namespace kelvo
