#pragma once
// Twitter: automatic messages of a ride through this service. Only what the
// recorder calls is here so far; the client comes with its subsystem.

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
};

}  // namespace kelvo
