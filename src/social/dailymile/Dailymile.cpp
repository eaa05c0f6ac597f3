// The account and automatic-entry settings (one cached row), the checks other
// parts ask, the sign-in by redirect and the error alerts.
#include "social/dailymile/Dailymile.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <vector>

#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/EditionConfig.h"
#include "foundation/Exception.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "messaging/AutoMessageRunHandler.h"
#include "ns/Format.h"
#include "ns/Redact.h"
#include "ns/StringEncoding.h"
#include "ns/URL.h"
#include "social/dailymile/DailymilePersonEntries.h"
#include "storage/SQLStatement.h"
#include "ui/AlertView.h"
#include "ui/Application.h"

namespace kelvo {

namespace {

// Keeps one settings row in memory and in SQLite together: classInit reads it into the globals,
// getters answer from that copy, and each setter changes the copy first and then updates its own
// column. Item lists and switches are indexed by send type 0 to 5, and the link checks combine
// them with the account state. Sign-in leaves through apiAuthorize and comes back through
// handleLogin, which stores the token with setAccessToken. Until classInit has run and again after
// classRelease, a default row stands in and there is no run handler.
struct DailymileSettings {
  bool dailymileEnabled = true;
  std::string accessToken, username, displayName;
  std::array<bool, 4> sendOn = {true, false, false, true};
  // "-1" marks lists that were never set up: classInit looks for it in the first title list and
  // then fills in the defaults. No link check can match it, since listHoldsItem skips pieces with
  // a minus sign.
  std::array<std::string, 6> titleItems = {"-1", "-1", "-1", "-1", "-1", "-1"};
  std::array<std::string, 6> messageItems = {"-1", "-1", "-1", "-1", "-1", "-1"};
  // Interval ids, where 0 means the event is off; types 4 and 5 have no separate switch in sendOn.
  std::int32_t sendAtTimeInterval = 0, sendAtDistanceInterval = 0;
  std::int32_t dailymileAnnouncementsType = kDailymileAnnouncementsTypeAll;
  std::string userWhiteList;
  bool promptOnDone = true;
};

// Indexed by send type, in the same order as titleItems and messageItems. The names double as
// prefixes of the list columns: type 1 with "TitleItems" gives "sendOnStopTitleItems", so renaming
// or reordering an entry redirects the writes of three columns.
const char* const kTypeColumns[6] = {"sendOnStart", "sendOnStop",         "sendOnContinue",
                                     "sendOnDone",  "sendAtTimeInterval", "sendAtDistanceInterval"};

}  // namespace

// Dailymile+Run.cpp.
std::unique_ptr<AutoMessageRunHandler> dailymileNewRunHandler();
void dailymileReleaseRun();

namespace {

// The cached row and the ride's run handler.
struct DailymileGlobals {
  DailymileSettings settings;
  // Owned here; runHandler() lends out the raw pointer, which is dead once classRelease resets the
  // globals.
  std::unique_ptr<AutoMessageRunHandler> handler;
};
// Null before classInit and after classRelease; settings() and runHandler() both test for that.
std::unique_ptr<DailymileGlobals> gDailymileGlobals;

DailymileSettings& settings() {
  // Lets getters answer with the defaults while there are no globals. A value set in that time
  // lands in this static row, and classInit does not copy it over: it reads the table instead.
  static DailymileSettings fallback;
  return gDailymileGlobals ? gDailymileGlobals->settings : fallback;
}

// Shared tail of the setters. The caller has already changed the cached value, so a failed write
// is logged and the new value still holds until the globals are released.
template <typename Bind>
void writeColumn(const std::string& column, Bind bind) {
  try {
    // SQL cannot bind a column name as a parameter, so it is formatted into the text; it must come
    // from the literals and kTypeColumns in this code, while the value goes through bind. An
    // UPDATE does not create the row: without key=1 nothing is stored.
    SQLStatement stmt(ns::format("UPDATE dailymile SET %@=? WHERE key=1", column).c_str());
    bind(stmt);
    stmt.step();
  } catch (const Exception&) {
    applog("Dailymile set", "cannot write %@", column);
  }
}
void writeBool(const std::string& column, bool v) {
  writeColumn(column, [v](SQLStatement& s) { s.bindBOOL(v); });
}
void writeInt(const std::string& column, std::int32_t v) {
  writeColumn(column, [v](SQLStatement& s) { s.bindInt(v); });
}
void writeString(const std::string& column, const std::string& v) {
  writeColumn(column, [&v](SQLStatement& s) { s.bindNSString(v); });
}

// For the timed types 4 and 5 a non-zero interval id counts as switched on.
bool typeSwitchedOn(std::int32_t type) {
  switch (type) {
    case 0: return Dailymile::sendOnStart();
    case 1: return Dailymile::sendOnStop();
    case 2: return Dailymile::sendOnContinue();
    case 3: return Dailymile::sendOnDone();
    case 4: return Dailymile::sendAtTimeInterval() != 0;
    case 5: return Dailymile::sendAtDistanceInterval() != 0;
    // An unknown type passes here and is turned down by typeHoldsItem, which gets no item list for
    // it.
    default: return true;
  }
}

// Looks for an item number in a comma-separated list by comparing whole numbers, not text. In
// "22,12,13" item 12 matches the second piece, while item 2 matches nothing although the digit
// occurs.
bool listHoldsItem(const std::string& list, std::int32_t item) {
  std::size_t start = 0;
  // The bound includes size() so that an empty list or a trailing comma yields one last empty
  // piece, which the digit test skips; substr accepts a start equal to the size.
  while (start <= list.size()) {
    std::size_t comma = list.find(',', start);
    std::string piece = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // The digit check comes before stoll, which would throw on an empty or non-numeric piece.
    if (!piece.empty() && piece.find_first_not_of("0123456789") == std::string::npos && std::stoll(piece) == item)
      return true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return false;
}

// With `enabled` set, the type must also be switched on; without it only the lists count. After
// resetAutoSendSettings, type 5 holds item 12 but has interval 0, so the answer is false with
// `enabled` and true without. Signed out, switched off or offline, the answer is false either way.
bool typeHoldsItem(std::int32_t type, bool enabled, std::int32_t item) {
  if (!Dailymile::dailymileFullyEnabled()) return false;
  if (enabled && !typeSwitchedOn(type)) return false;
  std::optional<std::string> list = Dailymile::dailymileGetItemListWithType_transport(type, 5);
  if (!list) return false;
  if (listHoldsItem(*list, item)) return true;
  // The item may stand in either list; the message list is read only when the title list lacks it.
  std::optional<std::string> message = Dailymile::dailymileGetItemListWithType_transport(type, 6);
  return message && listHoldsItem(*message, item);
}

// Indexed by feel id. Each word goes into both a localization key and, in lower case, an image
// file name, so changing one here needs matching resources.
const char* const kFeelNames[7] = {"None", "Great", "Good", "Alright", "Blah", "Tired", "Injured"};

// What differs between the app's editions when signing in: scheme and path build the redirect
// address, and the client fields identify the edition to the service.
struct Edition {
  const char* scheme;
  const char* path;
  const char* clientID;
  const char* clientSecret;
};

const Edition& edition() {
  static const Edition kRunning = {"tavix-stridelo", "stridelo", "r7Qm2Xv9Lk4Tz8Wd1Hp6Nc3Bs5Fy0Ja7Ue2Gi9Ko",
                                   "Vb3Nq8Zr1Lx6Mw4Tc9Hk2Dp7Fs5Jy0Ge3Ua8Ri6Eo"};
  static const Edition kWalking = {"tavix-amblewise", "amblewise", "a4Wt9Kc2Np7Xr5Lh0Qm3Vz8Bd6Gs1Fy4Ju9Ei2Ok",
                                   "Hm6Rc1Tx9Lq4Zv8Nb3Wp7Kd2Fs5Gy0Ja6Ue1Io9Ey"};
  static const Edition kCycling = {"tavix-pedaltrace", "pedaltrace", "p2Lx8Tq5Wn1Zc7Hr4Km9Vb3Ds6Fg0Jy2Ua5Ei8Ox",
                                   "Qz5Kt2Wr8Nx1Lc6Hm9Vp3Bd7Fs4Gy0Je2Ua5Ri8Ou"};
  // Kinds other than 1 and 3 use the running edition.
  switch (GetAppKind()) {
    case 1: return kWalking;
    case 3: return kCycling;
    default: return kRunning;
  }
}

}  // namespace

// ---- settings ----

bool Dailymile::dailymileEnabled() { return settings().dailymileEnabled; }
// The fetch of the person's entries comes after the cache is set, so anything it asks of these
// settings sees the new state. Switching off starts no fetch.
void Dailymile::setDailymileEnabled(bool on) {
  settings().dailymileEnabled = on;
  writeBool("dailymileEnabled", on);
  if (on) DailymilePersonEntries::updateAndShowAlertOnError(true);
}
// Every request carries the token: whatever writes a request hides it.
std::string Dailymile::accessToken() {
  // Registered on each read, so that a token is known to the redaction before the caller can put
  // it into a request.
  ns::addSecretValue(settings().accessToken);
  return settings().accessToken;
}
// An empty token signs the user out and starts no fetch; any other is registered for redaction
// before it is stored and then triggers a fetch of the person's entries.
void Dailymile::setAccessToken(const std::string& token) {
  ns::addSecretValue(token);
  settings().accessToken = token;
  writeString("accessToken", token);
  if (!token.empty()) DailymilePersonEntries::updateAndShowAlertOnError(true);
}
std::string Dailymile::username() { return settings().username; }
void Dailymile::setUsername(const std::string& name) {
  settings().username = name;
  writeString("username", name);
}
std::string Dailymile::displayName() { return settings().displayName; }
void Dailymile::setDisplayName(const std::string& name) {
  settings().displayName = name;
  writeString("displayName", name);
}
bool Dailymile::sendOnStart() { return settings().sendOn[0]; }
bool Dailymile::sendOnStop() { return settings().sendOn[1]; }
bool Dailymile::sendOnContinue() { return settings().sendOn[2]; }
bool Dailymile::sendOnDone() { return settings().sendOn[3]; }
void Dailymile::setSendOnStart(bool on) {
  settings().sendOn[0] = on;
  writeBool("sendOnStart", on);
}
void Dailymile::setSendOnStop(bool on) {
  settings().sendOn[1] = on;
  writeBool("sendOnStop", on);
}
void Dailymile::setSendOnContinue(bool on) {
  settings().sendOn[2] = on;
  writeBool("sendOnContinue", on);
}
void Dailymile::setSendOnDone(bool on) {
  settings().sendOn[3] = on;
  writeBool("sendOnDone", on);
}
std::int32_t Dailymile::sendAtTimeInterval() { return settings().sendAtTimeInterval; }
void Dailymile::setSendAtTimeInterval(std::int32_t id) {
  settings().sendAtTimeInterval = id;
  writeInt("sendAtTimeInterval", id);
  // Passes the new id to the run handler as well, so that it does not go on with the old interval;
  // there is no handler outside classInit and classRelease.
  if (auto* h = runHandler()) h->rebaseTimeIntegral(id);
}
std::int32_t Dailymile::sendAtDistanceInterval() { return settings().sendAtDistanceInterval; }
void Dailymile::setSendAtDistanceInterval(std::int32_t id) {
  settings().sendAtDistanceInterval = id;
  writeInt("sendAtDistanceInterval", id);
  if (auto* h = runHandler()) h->rebaseDistanceIntegral(id);
}
std::string Dailymile::titleItemsWithType(std::int32_t type) {
  // A type outside 0 to 5 reads as an empty list, and the matching setter ignores it, which keeps
  // the array index in bounds.
  return type >= 0 && type < 6 ? settings().titleItems[type] : std::string();
}
void Dailymile::setTitleItems_withType(const std::string& items, std::int32_t type) {
  if (type < 0 || type >= 6) return;
  settings().titleItems[type] = items;
  writeString(std::string(kTypeColumns[type]) + "TitleItems", items);
}
std::string Dailymile::messageItemsWithType(std::int32_t type) {
  return type >= 0 && type < 6 ? settings().messageItems[type] : std::string();
}
void Dailymile::setMessageItems_withType(const std::string& items, std::int32_t type) {
  if (type < 0 || type >= 6) return;
  settings().messageItems[type] = items;
  writeString(std::string(kTypeColumns[type]) + "MessageItems", items);
}
std::int32_t Dailymile::dailymileAnnouncementsType() {
  // Overrides the answer without touching the stored choice, which applies again once the language
  // changes.
  if (ns::caseInsensitiveCompare(GetSupportedLanguage(), "ja") == 0) return kDailymileAnnouncementsTypeOff;
  return settings().dailymileAnnouncementsType;
}
void Dailymile::setDailymileAnnouncementsType(std::int32_t type) {
  settings().dailymileAnnouncementsType = type;
  writeInt("dailymileAnnouncementsType", type);
}
std::string Dailymile::userWhiteList() { return settings().userWhiteList; }
void Dailymile::setUserWhiteList(const std::string& list) {
  settings().userWhiteList = list;
  writeString("userWhiteList", list);
}
bool Dailymile::promptOnDone() { return settings().promptOnDone; }
void Dailymile::setPromptOnDone(bool on) {
  settings().promptOnDone = on;
  writeBool("promptOnDone", on);
}

// ---- checks and helpers ----

bool Dailymile::dailymileLoggedIn() { return !accessToken().empty(); }
bool Dailymile::dailymileFullyEnabled() { return dailymileEnabled() && dailymileLoggedIn() && !gAppOffline; }
// Clears the token in the cache and in the table; the user name, display name and enabled switch
// stay as they were.
void Dailymile::dailymileLogout() { setAccessToken(""); }

// Unlike dailymileFullyEnabled, this passes while the app is offline. When the feature is both
// switched off and signed out, the alert asks to turn it on first.
bool Dailymile::dailymileCheckAndShowErrorAlert(bool show) {
  if (dailymileEnabled() && dailymileLoggedIn()) return true;
  if (show)
    showErrorAlertWithTitle_message(std::nullopt, LocStr(dailymileEnabled() ? "DailymileCheckErrorLoginMessage"
                                                                            : "DailymileCheckErrorTurnOnMessage"));
  return false;
}

std::optional<std::string> Dailymile::dailymileGetItemListWithType_transport(std::int32_t type,
                                                                             std::int32_t transport) {
  if (type < 0 || type > 5) return std::nullopt;
  return transport == 5 ? titleItemsWithType(type) : messageItemsWithType(type);
}

bool Dailymile::dailymileAutoMessageTypeHasMapLink_enabled(std::int32_t type, bool enabled) {
  // 12 is the item number of the map link in the lists, as 17 is that of the GPX link below.
  return typeHoldsItem(type, enabled, 12);
}
bool Dailymile::dailymileAutoMessageTypeHasGPXLink_enabled(std::int32_t type, bool enabled) {
  return typeHoldsItem(type, enabled, 17);
}
bool Dailymile::dailymileAnyEnabledAutoMessageTypeHasMapLink() {
  for (std::int32_t type : {0, 1, 2, 3, 4, 5})
    if (dailymileAutoMessageTypeHasMapLink_enabled(type, true)) return true;
  return false;
}
bool Dailymile::dailymileAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() {
  // Type 3, the on-done entry, is left out.
  for (std::int32_t type : {0, 1, 2, 4, 5})
    if (dailymileAutoMessageTypeHasMapLink_enabled(type, true)) return true;
  return false;
}

std::string Dailymile::stringForDailymileFeelID(std::int32_t feelID) {
  if (feelID < 0 || feelID > 6) return "";
  return LocStr(ns::format("DailymileFeel%@", kFeelNames[feelID]));
}
std::string Dailymile::imageNameForDailymileFeelID(std::int32_t feelID) {
  if (feelID < 0 || feelID > 6) return "";
  std::string word = kFeelNames[feelID];
  // The lambda takes unsigned char because tolower is undefined for negative char values. Feel 1
  // becomes "feeling_great_active.png".
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
  return ns::format("feeling_%@_active.png", word);
}

std::shared_ptr<gfx::Image> Dailymile::imageForDailymileFeelID(std::int32_t feelID) {
  std::string name = imageNameForDailymileFeelID(feelID);
  return name.empty() ? nullptr : gfx::Image::imageNamed(name);
}

std::string Dailymile::dailymileActivityTypeForActivityTypeID(std::int32_t activityTypeID) {
  switch (activityTypeID) {
    case 0: return "running";
    case 1: return "walking";
    case 3:
    case 15: return "cycling";
    case 4: return "swimming";
    // Activity ids without a case of their own, 2 for example, are reported as fitness.
    default: return "fitness";
  }
}
std::string Dailymile::dailymileUnitsForActivityDistanceMeasure(std::int32_t measure) {
  return measure == 2 ? "kilometers" : "miles";
}

// Goes through the setters, so cache, table and run handler all change, in 19 separate updates.
// The account, the announcements type and the white list are not touched.
void Dailymile::resetAutoSendSettings() {
  setSendOnStart(true);
  setSendOnStop(true);
  setSendOnContinue(true);
  setSendOnDone(true);
  for (std::int32_t type = 0; type < 6; ++type) {
    setTitleItems_withType("11", type);
    // Stop and done entries leave out item 13; all six types get item 12, so each message carries
    // the map link.
    setMessageItems_withType(type == 1 || type == 3 ? "22,12" : "22,12,13", type);
  }
  setPromptOnDone(true);
  // An interval id, not a duration; being non-zero it switches the timed entry on, while the 0
  // below keeps the distance entry off.
  setSendAtTimeInterval(4);
  setSendAtDistanceInterval(0);
}

// ---- sign-in ----

std::string Dailymile::apiBaseURL() { return EditionConfig::dailymileAPIURL(); }
std::string Dailymile::clientID() { return edition().clientID; }
std::string Dailymile::clientSecret() { return edition().clientSecret; }
std::string Dailymile::redirectURI() {
  const Edition& e = edition();
  // The fixed middle part, "oauth/dailymile", is what handleLogin searches for in an opened URL,
  // so the two must change together.
  return ns::format("%@://%@/oauth/dailymile/%@/", e.scheme, EditionConfig::deviceRequestServerHost(), e.path);
}

// Success only means that the browser opened. The token arrives later, when the redirect opens the
// app and handleLogin runs.
bool Dailymile::apiAuthorize() {
  std::string text =
      ns::format("%@?response_type=token&client_id=%@&redirect_uri=%@", apiBaseURL() + "/oauth/authorize", clientID(),
                 ns::percentEscapeComponent(redirectURI()));
  std::optional<ns::URL> url = ns::URL::URLWithString(text);
  return url && ui::Application::sharedApplication().openURL(*url);
}

// The token comes in the fragment as form fields ("access_token=…&token_type=bearer"), or an "error" field
// when the user refused: only a non-empty access_token signs the user in.
bool Dailymile::handleLogin() {
  std::optional<std::string> opened = AppShell::openedURL();
  // A URL meant for something else is left in AppShell, since the clearing comes after this test.
  if (!opened || opened->find("oauth/dailymile") == std::string::npos) return false;
  // Cleared before it is handled, so a second call does not process the same redirect again, even
  // when the sign-in failed.
  AppShell::clearOpenedURL();
  return handleLoginURL(*opened);
}

// Splits first and decodes afterwards, so an escaped "&" or "=" stays part of its value. From
// "#access_token=a%26b&token_type=bearer" come access_token "a&b" and token_type "bearer". A URL
// ending in "#" gives an empty map, not nullopt.
std::optional<std::map<std::string, std::string>> Dailymile::loginFieldsFromURL(const std::string& url) {
  std::size_t hash = url.find('#');
  if (hash == std::string::npos) return std::nullopt;
  std::string fragment = url.substr(hash + 1);
  std::map<std::string, std::string> fields;
  std::size_t start = 0;
  while (start <= fragment.size()) {
    std::size_t amp = fragment.find('&', start);
    std::string piece = fragment.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    std::size_t eq = piece.find('=');
    // Pieces without "=" are dropped; a value keeps any further "=" because only the first one
    // splits.
    if (eq != std::string::npos) {
      std::optional<std::string> value = ns::stringByReplacingPercentEscapes(piece.substr(eq + 1));
      // A value whose escapes cannot be decoded is kept as it came. emplace does not overwrite, so
      // the first of two equal names wins.
      fields.emplace(piece.substr(0, eq), value ? *value : piece.substr(eq + 1));
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return fields;
}

bool Dailymile::handleLoginURL(const std::string& url) {
  std::optional<std::map<std::string, std::string>> parsed = loginFieldsFromURL(url);
  if (!parsed) return false;
  const std::map<std::string, std::string>& fields = *parsed;
  auto error = fields.find("error");
  // Tested before the token, so a redirect that carries both fields does not sign the user in.
  if (error != fields.end()) {
    applog("Dailymile handleLogin", "error=%@", applogExcerpt(error->second));
    showErrorAlertWithTitle_message(std::nullopt, error->second);
    return false;
  }
  auto token = fields.find("access_token");
  // Without this test an empty token would go to setAccessToken and sign out a user who is already
  // signed in.
  if (token == fields.end() || token->second.empty()) {
    applog("Dailymile handleLogin", "no access token");
    return false;
  }
  setAccessToken(token->second);
  return true;
}

// ---- error texts ----

std::string Dailymile::messageFromError_textResponse_textContentType_pTitle(
    const std::optional<ns::Error>& error, const std::optional<std::string>& textResponse,
    const std::optional<std::string>&, std::string* pTitle) {
  std::string title, message;
  if (error) {
    // Must stand before the general URL branch: code -1009 belongs to that domain too, but gets
    // the no-network text along with all POSIX errors.
    if (error->domain == ns::kPOSIXErrorDomain || (error->domain == ns::kURLErrorDomain && error->code == -1009)) {
      title = LocStr("DailymileNoNetworkTitle");
      message = LocStr("DailymileNoNetworkMessage");
    } else if (error->domain == ns::kURLErrorDomain) {
      title = LocStr("DailymileNetworkErrorTitle");
      message = ns::format(LocStr("DailymileNetworkErrorMessageFmt").c_str(), error->localizedDescription);
    } else {
      title = LocStr("DailymileErrorTitle");
      message = ns::format(LocStr("DailymileErrorMessageFmt").c_str(), error->localizedDescription);
    }
  } else {
    // No error object means that the reply itself was the failure: its text is shown, cut to the
    // limit, or a stock message when it is missing or empty.
    title = LocStr("DailymileErrorTitle");
    message =
        textResponse && !textResponse->empty() ? DailymileCutText(*textResponse) : LocStr("DailymileErrorMessage");
  }
  // Callers that need no title may pass null.
  if (pTitle) *pTitle = title;
  return message;
}

void Dailymile::showErrorAlertWithError_textResponse_textContentType(
    const std::optional<ns::Error>& error, const std::optional<std::string>& textResponse,
    const std::optional<std::string>& textContentType) {
  std::string title;
  std::string message =
      messageFromError_textResponse_textContentType_pTitle(error, textResponse, textContentType, &title);
  auto alert = std::make_shared<ui::AlertView>(title, message, nullptr, LocStr("OK"), std::vector<std::string>{});
  alert->show();
}

// A missing title or message falls back to the stock text; a given message is placed inside the
// localized error format.
void Dailymile::showErrorAlertWithTitle_message(const std::optional<std::string>& title,
                                                const std::optional<std::string>& message) {
  std::string text =
      message ? ns::format(LocStr("DailymileErrorMessageFmt").c_str(), *message) : LocStr("DailymileErrorMessage");
  auto alert = std::make_shared<ui::AlertView>(title ? *title : LocStr("DailymileErrorTitle"), text, nullptr,
                                               LocStr("OK"), std::vector<std::string>{});
  alert->show();
}

// ---- lifecycle ----

void Dailymile::classInit() {
  // Has to come before the read and the reset below, because the setters work on whatever
  // settings() returns, and without globals that is the fallback row.
  gDailymileGlobals = std::make_unique<DailymileGlobals>();
  DailymileSettings& s = gDailymileGlobals->settings;
  try {
    // The column getters take no index and step through the row, so this list and the reads below
    // must keep the same order: a new column needs its read at the same place.
    SQLStatement stmt(
        "SELECT dailymileEnabled, accessToken, username, displayName, "
        "sendOnStart, sendOnStartTitleItems, sendOnStartMessageItems, "
        "sendOnStop, sendOnStopTitleItems, sendOnStopMessageItems, "
        "sendOnContinue, sendOnContinueTitleItems, sendOnContinueMessageItems, "
        "sendOnDone, sendOnDoneTitleItems, sendOnDoneMessageItems, "
        "sendAtTimeInterval, sendAtTimeIntervalTitleItems, sendAtTimeIntervalMessageItems, "
        "sendAtDistanceInterval, sendAtDistanceIntervalTitleItems, sendAtDistanceIntervalMessageItems, "
        "dailymileAnnouncementsType, userWhiteList, promptOnDone FROM dailymile WHERE key=1");
    if (stmt.step() == SQLITE_ROW) {
      s.dailymileEnabled = stmt.columnBOOL();
      // Assigned directly instead of through setAccessToken, which would write the value back and
      // start a fetch during start-up; the redaction therefore has to be told separately.
      s.accessToken = stmt.columnNSString();
      ns::addSecretValue(s.accessToken);
      s.username = stmt.columnNSString();
      s.displayName = stmt.columnNSString();
      // The first four types repeat switch, titles, messages; types 4 and 5 follow with an
      // interval id in place of the switch.
      for (std::int32_t type = 0; type < 4; ++type) {
        s.sendOn[type] = stmt.columnBOOL();
        s.titleItems[type] = stmt.columnNSString();
        s.messageItems[type] = stmt.columnNSString();
      }
      s.sendAtTimeInterval = stmt.columnInt();
      s.titleItems[4] = stmt.columnNSString();
      s.messageItems[4] = stmt.columnNSString();
      s.sendAtDistanceInterval = stmt.columnInt();
      s.titleItems[5] = stmt.columnNSString();
      s.messageItems[5] = stmt.columnNSString();
      s.dailymileAnnouncementsType = stmt.columnInt();
      s.userWhiteList = stmt.columnNSString();
      s.promptOnDone = stmt.columnBOOL();
    } else {
      applog("Dailymile classInit", "no settings row");
    }
  } catch (const Exception&) {
    applog("Dailymile classInit", "cannot read the settings row");
  }
  // Created before the reset, whose interval setters pass their ids on to the handler.
  gDailymileGlobals->handler = dailymileNewRunHandler();
  // True for a row never set up, and also when no row was read, since the struct starts with "-1".
  if (s.titleItems[0] == "-1") resetAutoSendSettings();
}

AutoMessageRunHandler* Dailymile::runHandler() {
  return gDailymileGlobals ? gDailymileGlobals->handler.get() : nullptr;
}

void Dailymile::classRelease() {
  // Runs while the globals still exist, so the handler and the settings can still be reached;
  // after the reset runHandler() returns null.
  dailymileReleaseRun();
  gDailymileGlobals.reset();
}

}  // namespace kelvo
