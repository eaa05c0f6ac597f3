#pragma once
// TwitterFriendsTimeline: the friends' timeline of Twitter. Only what the launch calls is here so far, with least
// behaviour.

namespace kelvo {

class TwitterFriendsTimeline {
 public:
  static void classInit();
  static void classRelease();
  // Starts a timeline request when Twitter is fully enabled; errors become alerts only with showAlert.
  static void updateAndShowAlertOnError(bool showAlert);
};

}  // namespace kelvo
