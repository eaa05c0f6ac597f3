#pragma once
// FacebookVC and its container FacebookNC: the Facebook tab, the user's wall on
// the shared feed screen (at most 300 posts and comments). A refresh merges the
// new wall by post and comment IDs; a tap offers a comment and reading aloud; the
// compose button sets the status.

#include <cstddef>
#include <memory>

#include "messaging/ComposeVC.h"
#include "ns/PerformQueue.h"
#include "social/FeedVC.h"
#include "social/facebook/FacebookWall.h"
#include "social/facebook/TXFacebook.h"
#include "ui/ActionSheet.h"
#include "ui/NavigationController.h"

namespace kelvo {

class FacebookVC : public FeedVC, public ComposeVCDelegate, public ui::ActionSheetDelegate {
  KELVO_CLASS(FacebookVC, FeedVC)
 public:
  static constexpr std::size_t kFacebookWallMaxPosts = 300;

  FacebookVC();
  ~FacebookVC() override;

  bool feedFullyEnabled() override { return TXFacebook::facebookFullyEnabled(); }
  std::vector<FeedItem> feedItemsSince(const FeedItem* newestShown) override;
  bool feedUpdateFailed() override { return FacebookWall::updateFailed(); }
  void feedUpdate(bool showAlert) override { FacebookWall::updateAndShowAlertOnError(showAlert); }
  std::string feedToolbarTitle() override { return TXFacebook::userName(); }
  std::string feedPanelText() override;
  void feedOpenSettings() override;
  void feedDidSelectItem(std::size_t index) override;
  // The wall's list replaces the shown one: items kept by their IDs, new ones
  // inserted where they stand, and rows beyond the cap deleted from the end.
  void merge() override;

  // The compose button: a status update.
  void compose();
  FacebookPost* itemSelected() const { return itemSelected_.get(); }
  ui::ActionSheet* actionSheet() const { return actionSheet_.get(); }
  TXFacebook* txFacebookSetStatus() const { return txFacebookSetStatus_.get(); }
  TXFacebook* txFacebookAddComment() const { return txFacebookAddComment_.get(); }

  void viewDidAppear(bool animated) override;

  void composeVCSubmit(ComposeVC* composeVC) override;
  bool composeVCCancel(ComposeVC* composeVC) override;
  void actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) override;

 protected:
  std::string analyticsName() const override { return "FacebookVC"; }

 private:
  std::shared_ptr<ComposeVC> composeWithTitle(const std::string& title);
  void dropCompose(ComposeVC* composeVC);

  std::shared_ptr<FacebookPost> itemSelected_;
  std::shared_ptr<ComposeVC> composeVCCompose_, composeVCComment_;
  std::shared_ptr<TXFacebook> txFacebookSetStatus_, txFacebookAddComment_;
  std::shared_ptr<ui::ActionSheet> actionSheet_;
  bool pushToSettings_ = false;
  ns::PerformQueue perform_;
};

// Made with its root screen.
class FacebookNC : public ui::NavigationController {
  KELVO_CLASS(FacebookNC, ui::NavigationController)
 public:
  FacebookNC();
};

}  // namespace kelvo
