#pragma once
// TwitterFriendsTimeline: the friends' timeline of Twitter. Only what the launch calls is here so far, with least
// behaviour.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ns/Date.h"
#include "ns/Decimal.h"

namespace kelvo {

// One status of the timeline; fields are nil when absent.
struct TwitterStatus {
  std::optional<ns::Date> createdAt;
  std::optional<ns::Decimal> tweetID;
  std::optional<std::string> text;
  std::optional<std::string> screenName;
  std::optional<std::string> userName;
};

class TwitterFriendsTimeline {
 public:
  static void classInit();
  static void classRelease();
  // Starts a timeline request when Twitter is fully enabled; errors become alerts only with showAlert.
  static void updateAndShowAlertOnError(bool showAlert);
  // The held statuses newer than the ID, newest first; nothing while none are held.
  static std::optional<std::vector<std::shared_ptr<TwitterStatus>>> statusesSinceID(
      const std::optional<ns::Decimal>& sinceID);
};

}  // namespace kelvo
