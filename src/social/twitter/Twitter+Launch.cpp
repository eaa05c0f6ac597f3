// The class side's life from launch to release, the automatic-tweet defaults
// and the questions about the message types' item lists.
#include <algorithm>
#include <cctype>

#include <sqlite3.h>
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/NeighbourCalls.h"
#include "messaging/AutoMessage.h"
#include "ns/Locale.h"
#include "ns/Redact.h"
#include "social/twitter/Twitter.h"
#include "social/twitter/TwitterGlobals.h"

#include "storage/SQLStatement.h"

namespace kelvo {

namespace {

// Set between TwitterGlobalsCreate() and TwitterGlobalsRelease() and null otherwise, so code that
// may run outside that span tests it first.
std::unique_ptr<TwitterGlobals> gTwitterGlobals;

// Built once, on first use, and holds functions instead of values, so later changes to the
// settings are seen without rebuilding it.
const AutoMessageTypeSettings& typeSettings() {
  static const AutoMessageTypeSettings s = [] {
    AutoMessageTypeSettings t;
    t.fullyEnabled = Twitter::twitterFullyEnabled;
    // The order is fixed by the message type numbers: index 0 is start, 1 stop, 2 continue and 3
    // done, as in twitterGetItemListWithType(). Swapping two entries would test one type's switch
    // against another type's list.
    t.sendOn = {Twitter::tweetOnStart, Twitter::tweetOnStop, Twitter::tweetOnContinue, Twitter::tweetOnDone};
    t.timeIntervalID = Twitter::tweetAtTimeInterval;
    t.distanceIntervalID = Twitter::tweetAtDistanceInterval;
    t.itemList = Twitter::twitterGetItemListWithType;
    return t;
  }();
  return s;
}

}  // namespace

TwitterGlobals* TwitterGlobalsShared() { return gTwitterGlobals.get(); }
void TwitterGlobalsCreate() { gTwitterGlobals = std::make_unique<TwitterGlobals>(); }
void TwitterGlobalsRelease() { gTwitterGlobals.reset(); }

// Runs before gTwitterGlobals is assigned, so nothing here may rely on TwitterGlobalsShared(). The
// handler is given functions to ask later, as the settings have not been loaded yet.
TwitterGlobals::TwitterGlobals() {
  runHandler = std::make_unique<AutoMessageRunHandler>(
      kAutoMessageTransportTwitter,
      typeSettings().runHandlerSource(Twitter::twitterAnyEnabledAutoMessageTypeHasMapLink));
  // The pattern holds English day and month names, as in "Wed Aug 27 13:08:45 +0000 2008". With
  // the user's own locale, a German device for instance, such dates would not parse.
  twitterDateFormatter.setLocale(gUSLocale ? *gUSLocale : ns::Locale::localeWithLocaleIdentifier("en_US"));
  twitterDateFormatter.setDateFormat("EEE MMM dd HH:mm:ss ZZZ yyyy");
}

void TwitterGlobals::load() {
  if (!gSQL || gSQLReleaseCalled) return;
  // The column reads below carry no index and follow the order of this list, so a column added or
  // moved here must be added or moved there too. tweetOnStart, for example, is eighth in both; one
  // read too few would shift every later setting.
  SQLStatement stmt(
      "SELECT requestToken, requestTokenSecret, accessToken, accessTokenSecret, userID, screenName, twitterEnabled, "
      "tweetOnStart, tweetOnStop, tweetOnContinue, tweetOnDone, tweetOnStartItems, tweetOnStopItems, "
      "tweetOnContinueItems, tweetOnDoneItems, tweetAtTimeInterval, tweetAtDistanceInterval, tweetAtTimeIntervalItems, "
      "tweetAtDistanceIntervalItems, twitterAnnouncementsType, userWhiteList, promptOnDone FROM twitter WHERE key=1");
  // With no row the settings keep their initial values, and classInit() then decides whether
  // defaults are needed.
  if (stmt.step() != SQLITE_ROW) return;
  TwitterSettings& s = settings;
  s.requestToken = stmt.columnNSString();
  s.requestTokenSecret = stmt.columnNSString();
  s.accessToken = stmt.columnNSString();
  s.accessTokenSecret = stmt.columnNSString();
  // Credentials are hidden from every line written from now on, however a server or a request writes them.
  for (const std::string* secret : {&s.requestToken, &s.requestTokenSecret, &s.accessToken, &s.accessTokenSecret})
    ns::addSecretValue(*secret);
  s.userID = stmt.columnNSString();
  s.screenName = stmt.columnNSString();
  s.twitterEnabled = stmt.columnBOOL();
  s.tweetOnStart = stmt.columnBOOL();
  s.tweetOnStop = stmt.columnBOOL();
  s.tweetOnContinue = stmt.columnBOOL();
  s.tweetOnDone = stmt.columnBOOL();
  s.tweetOnStartItems = stmt.columnNSString();
  s.tweetOnStopItems = stmt.columnNSString();
  s.tweetOnContinueItems = stmt.columnNSString();
  s.tweetOnDoneItems = stmt.columnNSString();
  s.tweetAtTimeInterval = stmt.columnInt();
  s.tweetAtDistanceInterval = stmt.columnInt();
  s.tweetAtTimeIntervalItems = stmt.columnNSString();
  s.tweetAtDistanceIntervalItems = stmt.columnNSString();
  s.twitterAnnouncementsType = stmt.columnInt();
  s.userWhiteList = stmt.columnNSString();
  s.promptOnDone = stmt.columnBOOL();
}

void Twitter::classInit() {
  TwitterGlobalsCreate();
  gTwitterGlobals->load();
  // A start list of "-1" marks settings that were never filled in. The test must follow load(), or
  // a stored choice would be overwritten with the defaults.
  if (gTwitterGlobals->settings.tweetOnStartItems == "-1") resetAutoTweetSettings();
}

void Twitter::classRelease() { TwitterGlobalsRelease(); }

// Goes through the setters and not the cache, so the two interval setters also write the row and
// rebase the run handler. The switches and lists of all six message types are replaced, whatever
// the user had chosen.
void Twitter::resetAutoTweetSettings() {
  setTweetOnStart(true);
  setTweetOnStop(false);
  setTweetOnContinue(false);
  setTweetOnDone(true);
  setTweetAtTimeInterval(0);
  setTweetAtDistanceInterval(0);
  setPromptOnDone(true);
  std::string language = GetSupportedLanguage();
  std::transform(language.begin(), language.end(), language.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // German and French get shorter lists: item 5 is left out of the stop, continue and done lists,
  // and items 4 and 5 out of the interval lists. "DE" becomes "de" above, so its stop list is 11,
  // 0, 2, 9, 12, while English has 11, 0, 2, 5, 9, 12.
  const bool short_ = language == "de" || language == "fr";
  setTweetOnStartItems(ItemListFromItemNumberArray({11, 12, 13}));
  const std::string stopItems = ItemListFromItemNumberArray(short_ ? std::vector<std::int32_t>{11, 0, 2, 9, 12}
                                                                   : std::vector<std::int32_t>{11, 0, 2, 5, 9, 12});
  setTweetOnStopItems(stopItems);
  setTweetOnContinueItems(stopItems);
  setTweetOnDoneItems(ItemListFromItemNumberArray(short_ ? std::vector<std::int32_t>{11, 0, 2, 9, 12}
                                                         : std::vector<std::int32_t>{11, 0, 2, 9, 12, 5}));
  const std::string intervalItems = ItemListFromItemNumberArray(
      short_ ? std::vector<std::int32_t>{11, 0, 2, 9, 12} : std::vector<std::int32_t>{11, 0, 2, 4, 5, 9, 12});
  setTweetAtTimeIntervalItems(intervalItems);
  setTweetAtDistanceIntervalItems(intervalItems);
}

std::optional<std::string> Twitter::twitterGetItemListWithType(std::int32_t type) {
  switch (type) {
    case 0: return tweetOnStartItems();
    case 1: return tweetOnStopItems();
    case 2: return tweetOnContinueItems();
    case 3: return tweetOnDoneItems();
    case 4: return tweetAtTimeIntervalItems();
    case 5: return tweetAtDistanceIntervalItems();
    // Nullopt means an unknown type, which differs from a known type whose list is empty.
    default: return std::nullopt;
  }
}

// With enabled true the type must also be switched on; with false only its item list counts.
// Twitter itself has to be fully enabled in both cases.
bool Twitter::twitterAutoMessageTypeHasMapLink_enabled(std::int32_t type, bool enabled) {
  if (!twitterFullyEnabled()) return false;
  if (enabled && !typeSettings().typeSwitchedOn(type)) return false;
  return typeSettings().typeListHasItem(type, kAutoMessageItemMapLink);
}

bool Twitter::twitterAutoMessageTypeHasGPXLink_enabled(std::int32_t type, bool enabled) {
  // False for enabled ends the question here, whereas the map-link question then goes on to the
  // list, so the two are not interchangeable.
  if (!twitterFullyEnabled() || !enabled) return false;
  if (!typeSettings().typeSwitchedOn(type)) return false;
  return typeSettings().typeListHasItem(type, kAutoMessageItemGPXLink);
}

// Stops at the first match. If only type 4 is switched on with a map link in its list, types 0 to
// 3 answer false and 4 ends the loop with true.
bool Twitter::twitterAnyEnabledAutoMessageTypeHasMapLink() {
  for (std::int32_t type : {0, 1, 2, 3, 4, 5})
    if (twitterAutoMessageTypeHasMapLink_enabled(type, true)) return true;
  return false;
}

bool Twitter::twitterAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() {
  // Type 3, the done message, is left out; otherwise the types are the same as above.
  for (std::int32_t type : {0, 1, 2, 4, 5})
    if (twitterAutoMessageTypeHasMapLink_enabled(type, true)) return true;
  return false;
}

// ---- the ride's events, noted for the recorder's tests ----

void Twitter::startRun(bool continued) {
  // Noted before the globals are tested, so the event is recorded even when there is no handler to
  // pass it to.
  NeighbourCalls::note(continued ? "Twitter startRun YES" : "Twitter startRun NO");
  if (gTwitterGlobals) gTwitterGlobals->runHandler->startRun(continued);
}
void Twitter::stopRun() {
  NeighbourCalls::note("Twitter stopRun");
  if (gTwitterGlobals) gTwitterGlobals->runHandler->stopRun();
}
void Twitter::doneRunWithTweet(bool tweet) {
  NeighbourCalls::note(tweet ? "Twitter doneRunWithTweet YES" : "Twitter doneRunWithTweet NO");
  if (gTwitterGlobals) gTwitterGlobals->runHandler->doneRunWithSend(tweet);
}

// Borrowed from the globals: the pointer is no longer valid after classRelease().
AutoMessageRunHandler* Twitter::runHandler() { return gTwitterGlobals ? gTwitterGlobals->runHandler.get() : nullptr; }

// The cache is changed first because the handler's source reads the interval through
// tweetAtTimeInterval(). Rebasing comes last and happens without a database as well, so a ride
// under way counts from the new interval and not from the old one's progress.
void Twitter::setTweetAtTimeInterval(std::int32_t v) {
  if (gTwitterGlobals) gTwitterGlobals->settings.tweetAtTimeInterval = v;
  if (gSQL && !gSQLReleaseCalled) {
    SQLStatement stmt("UPDATE twitter SET tweetAtTimeInterval=? WHERE key=1");
    stmt.bindInt(v);
    stmt.step();
  }
  if (gTwitterGlobals) gTwitterGlobals->runHandler->rebaseTimeIntegral(v);
}

void Twitter::setTweetAtDistanceInterval(std::int32_t v) {
  if (gTwitterGlobals) gTwitterGlobals->settings.tweetAtDistanceInterval = v;
  if (gSQL && !gSQLReleaseCalled) {
    SQLStatement stmt("UPDATE twitter SET tweetAtDistanceInterval=? WHERE key=1");
    stmt.bindInt(v);
    stmt.step();
  }
  // Same order as for the time interval, but it rebases the distance count; calling the other
  // rebase here would leave a running ride on its old distance steps.
  if (gTwitterGlobals) gTwitterGlobals->runHandler->rebaseDistanceIntegral(v);
}

}  // namespace kelvo
