#pragma once
// TwitterVC and its container TwitterNC: the Twitter tab, the friends timeline
// on the shared feed screen (at most 300 statuses). A tap offers reply, retweet
// and reading aloud; the compose button writes a new tweet; English users are
// offered once to follow the application's own account.

#include <cstddef>
#include <memory>
#include <optional>

#include "messaging/ComposeVC.h"
#include "ns/PerformQueue.h"
#include "social/FeedVC.h"
#include "social/twitter/Twitter.h"
#include "social/twitter/TwitterFriendsTimeline.h"
#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/NavigationController.h"

namespace kelvo {

class TwitterVC;

// A status row: the shared feed row, made by the timeline screen.
class TwitterTweetCell : public FeedCell {
 public:
  TwitterTweetCell(TwitterVC* twitterVC, std::weak_ptr<const bool> alive);
  // The owning screen; nullptr once it is gone.
  TwitterVC* twitterVC() const;
};

class TwitterVC : public FeedVC,
                  public TwitterApiDelegate,
                  public ComposeVCDelegate,
                  public ui::ActionSheetDelegate,
                  public ui::AlertViewDelegate {
  KELVO_CLASS(TwitterVC, FeedVC)
 public:
  static constexpr std::size_t kMaxStatuses = 300;

  TwitterVC();
  ~TwitterVC() override;

  bool feedFullyEnabled() override { return Twitter::twitterFullyEnabled(); }
  std::vector<FeedItem> feedItemsSince(const FeedItem* newestShown) override;
  bool feedUpdateFailed() override { return TwitterFriendsTimeline::updateFailed(); }
  void feedUpdate(bool showAlert) override { TwitterFriendsTimeline::updateAndShowAlertOnError(showAlert); }
  std::string feedToolbarTitle() override;
  std::string feedPanelText() override;
  void feedOpenSettings() override;
  void feedDidSelectItem(std::size_t index) override;

  // The compose button.
  void compose();
  TwitterStatus* itemSelected() const { return itemSelected_.get(); }
  ui::AlertView* followAlert() const { return followAlert_.get(); }

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  void composeVCSubmit(ComposeVC* composeVC) override;
  bool composeVCCancel(ComposeVC* composeVC) override;
  void actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) override;
  void alertView_clickedButtonAtIndex(ui::AlertView* alert, std::int32_t buttonIndex) override;
  void twitterApiSucceeded_response_isDuplicateUpdate(Twitter* twitter, const ns::Value& response,
                                                      bool isDuplicateUpdate) override;
  void twitterApiFailed_error_textResponse_textContentType(Twitter* twitter, const std::optional<ns::Error>& error,
                                                           const std::optional<std::string>& textResponse,
                                                           const std::optional<std::string>& textContentType) override;

 protected:
  std::string analyticsName() const override { return "TwitterVC"; }
  std::shared_ptr<FeedCell> newFeedCell() override { return std::make_shared<TwitterTweetCell>(this, aliveToken()); }

 private:
  std::shared_ptr<TwitterStatus> itemSelected_;
  std::shared_ptr<ComposeVC> composeVCCompose_, composeVCReply_, composeVCRetweet_;
  std::unique_ptr<Twitter> twitterApiStatusesUpdate_, twitterApiStatusesFriendshipsCreate_;
  // A call that ended from its own callback, freed on the next pass.
  std::unique_ptr<Twitter> finished_;
  std::shared_ptr<ui::AlertView> followAlert_;
  bool pushToSettings_ = false;
  ns::PerformQueue perform_;
};

// Made with its root screen.
class TwitterNC : public ui::NavigationController {
  KELVO_CLASS(TwitterNC, ui::NavigationController)
 public:
  TwitterNC();
};

}  // namespace kelvo
