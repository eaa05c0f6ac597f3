#pragma once
// Twitter: automatic messages of a ride through this service. Only what the
// recorder calls is here so far; the client comes with its subsystem.

#include <cstdint>
#include <string>

namespace kelvo {

class Twitter {
 public:
  static void classInit();
  static void classRelease();
  // Whether a Twitter access token is stored.
  static bool twitterSignedIn();
  // continued: the stopped ride is resumed.
  static void startRun(bool continued);
  static void stopRun();
  // Forgets the ride; with tweet the on-done message is sent.
  static void doneRunWithTweet(bool tweet);
  // An enabled automatic message type carries the map link.
  static bool twitterAnyEnabledAutoMessageTypeHasMapLink();
  // An enabled automatic message type other than the finish message carries the map link.
  static bool twitterAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink();
  // Reading new tweets aloud: 0 off, 1 only those that mention the user, other values all.
  static std::int32_t twitterAnnouncementsType();
  static std::string screenName();
  // Names joined by ","; empty lets everyone pass.
  static std::string userWhiteList();
};

}  // namespace kelvo
