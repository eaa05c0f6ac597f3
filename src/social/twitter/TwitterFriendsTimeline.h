#pragma once
// TwitterFriendsTimeline: the newest statuses of the signed-in account's friends
// timeline, held in memory (at most 50, newest first), polled every 120 s, and
// the IDs of statuses known to exist, so that a status update answered with an
// existing status is recognised. One instance, from classInit to classRelease.
// Posts "TwitterFriendsTimelineNewStatusesNotification" when a reply brought
// statuses and "TwitterFriendsTimelineUpdatedNotification" when an update ended.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ns/Date.h"
#include "ns/Decimal.h"
#include "ns/Timer.h"
#include "social/twitter/Twitter.h"

namespace kelvo {

// One status; fields are nil when absent.
struct TwitterStatus {
  std::optional<ns::Date> createdAt;
  std::optional<ns::Decimal> tweetID;
  std::optional<std::string> text;
  std::optional<ns::Decimal> userID;
  std::optional<std::string> userName;
  std::optional<std::string> screenName;
  std::optional<std::string> profileImageURL;
};

inline constexpr std::size_t gTwitterFriendsTimelineMax = 50;

class TwitterFriendsTimeline : public TwitterApiDelegate {
 public:
  TwitterFriendsTimeline() = default;
  ~TwitterFriendsTimeline() override;
  TwitterFriendsTimeline(const TwitterFriendsTimeline&) = delete;
  TwitterFriendsTimeline& operator=(const TwitterFriendsTimeline&) = delete;

  static void classInit();
  static void classRelease();
  static TwitterFriendsTimeline* shared();
  // Starts a timeline request when Twitter is fully enabled; errors become alerts only with showAlert.
  static void updateAndShowAlertOnError(bool showAlert);
  static bool updateFailed();
  static bool isDuplicate(const ns::Decimal& statusID);
  static void addDuplicate(const ns::Decimal& statusID);
  // The held statuses newer than the ID, newest first; nil while Twitter is not
  // fully enabled or nothing is held.
  static std::optional<std::vector<std::shared_ptr<TwitterStatus>>> statusesSinceID(
      const std::optional<ns::Decimal>& sinceID);

  void startUpdating();
  void timerUpdateFire();
  void updateAndShowAlertOnError_inst(bool showAlert);

  void twitterApiSucceeded_response_isDuplicateUpdate(Twitter* twitter, const ns::Value& response,
                                                      bool isDuplicateUpdate) override;
  void twitterApiFailed_error_textResponse_textContentType(Twitter* twitter, const std::optional<ns::Error>& error,
                                                           const std::optional<std::string>& textResponse,
                                                           const std::optional<std::string>& textContentType) override;

  const std::optional<std::vector<std::shared_ptr<TwitterStatus>>>& array() const { return array_; }
  bool firstUpdate() const { return firstUpdate_; }
  bool updateFailed_inst() const { return updateFailed_; }
  bool requestInFlight() const { return twitterApiStatusesFriendsTimeline_ != nullptr; }
  bool timerRunning() const { return timerUpdate_ != nullptr; }

 private:
  std::optional<std::vector<std::shared_ptr<TwitterStatus>>> array_;
  std::set<ns::Decimal> duplicatesDict_;
  std::unique_ptr<Twitter> twitterApiStatusesFriendsTimeline_;
  // A finished request stays here until the next one: its callback is still on the stack when it ends.
  std::unique_ptr<Twitter> finishedRequest_;
  std::unique_ptr<ns::Timer> timerUpdate_;
  bool firstUpdate_ = true;
  bool updateFailed_ = false;
};

}  // namespace kelvo
