#pragma once
// TwitterGlobals: the cached row of the "twitter" settings table and the state
// of the automatic tweets, made by Twitter::classInit and released by
// Twitter::classRelease. Private to the Twitter client's sources.

#include <cstdint>
#include <memory>
#include <string>

#include "messaging/AutoMessageRunHandler.h"
#include "ns/DateFormatter.h"

namespace kelvo {

struct TwitterSettings {
  std::string requestToken, requestTokenSecret, accessToken, accessTokenSecret, userID, screenName;
  bool twitterEnabled = true;
  bool tweetOnStart = true, tweetOnStop = false, tweetOnContinue = false, tweetOnDone = true;
  std::string tweetOnStartItems, tweetOnStopItems, tweetOnContinueItems, tweetOnDoneItems;
  std::int32_t tweetAtTimeInterval = 0, tweetAtDistanceInterval = 0;
  std::string tweetAtTimeIntervalItems, tweetAtDistanceIntervalItems;
  std::int32_t twitterAnnouncementsType = 1;
  std::string userWhiteList;
  bool promptOnDone = false;
};

class TwitterGlobals {
 public:
  TwitterGlobals();
  TwitterGlobals(const TwitterGlobals&) = delete;
  TwitterGlobals& operator=(const TwitterGlobals&) = delete;

  // Reads row 1; keeps the defaults when there is no database or no row.
  void load();

  TwitterSettings settings;
  ns::DateFormatter twitterDateFormatter;
  // When the automatic tweets go out during a ride (transport 0).
  std::unique_ptr<AutoMessageRunHandler> runHandler;
};

// Null outside classInit .. classRelease; the settings then read as a new row's.
TwitterGlobals* TwitterGlobalsShared();
void TwitterGlobalsCreate();
void TwitterGlobalsRelease();

}  // namespace kelvo
