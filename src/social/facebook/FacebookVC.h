#pragma once
// FacebookVC and its container FacebookNC: the Facebook tab, the user's wall on
// the shared feed screen (at most 300 posts and comments). A refresh merges the
// new wall by post and comment IDs; a tap offers a comment and reading aloud; the
// compose button sets the status.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "messaging/ComposeVC.h"
#include "ns/PerformQueue.h"
#include "social/FeedVC.h"
#include "social/facebook/FacebookWall.h"
#include "social/facebook/TXFacebook.h"
#include "ui/ActionSheet.h"
#include "ui/NavigationController.h"

namespace kelvo {

class FacebookVC;

// A wall row: a post with its writer's picture at the right and its labels from
// the left edge; a comment indented behind its picture at the left, on a pale
// blue ground, so a post's comments read as a thread below it.
class FacebookPostCell : public FeedCell {
  KELVO_CLASS(FacebookPostCell, FeedCell)
 public:
  static constexpr float kPictureSize = 48;
  static constexpr float kMargin = 5;
  // The width the row height measures the text in, whatever the table's width.
  static constexpr float kTextWidth = 257;

  FacebookPostCell(FacebookVC* facebookVC, std::weak_ptr<const bool> alive);

  bool isComment() const { return isComment_; }
  const std::optional<std::string>& userID() const { return userID_; }
  ui::ImageView* picView() const { return profileView(); }
  // The row height of an entry with this text: its height in the text font within kTextWidth, plus 30, at least 60.
  static float rowHeightForText(const std::string& text);

 protected:
  void layoutItem(const FeedItem& item, float width) override;

 private:
  bool isComment_ = false;
  std::optional<std::string> userID_;
};

class FacebookVC : public FeedVC, public ComposeVCDelegate, public ui::ActionSheetDelegate {
  KELVO_CLASS(FacebookVC, FeedVC)
 public:
  static constexpr std::size_t facebookWallMaxPosts = 300;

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
  TXFacebook* txFacebookSetStatus() const { return txFacebookSetStatus_.get(); }
  TXFacebook* txFacebookAddComment() const { return txFacebookAddComment_.get(); }

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                     const ui::IndexPath& path) override;
  // The picture of a writer the wall gives none for.
  gfx::Image* imageUnknown() const { return imageUnknown_.get(); }

  void composeVCSubmit(ComposeVC* composeVC) override;
  bool composeVCCancel(ComposeVC* composeVC) override;
  void actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) override;

 protected:
  std::string analyticsName() const override { return "FacebookVC"; }
  std::shared_ptr<FeedCell> newFeedCell() override { return std::make_shared<FacebookPostCell>(this, aliveToken()); }
  std::string feedCellIdentifier() const override { return "FacebookPostVC"; }
  float feedRowHeight(const FeedItem& item, float) override {
    return FacebookPostCell::rowHeightForText(item.text.value_or(""));
  }
  std::string feedToolbarCellIdentifier() const override { return "FacebookVCCellToolBar"; }

 private:
  std::shared_ptr<FacebookPost> itemSelected_;
  std::shared_ptr<ComposeVC> composeVCCompose_, composeVCCommment_;
  std::shared_ptr<TXFacebook> txFacebookSetStatus_, txFacebookAddComment_;
  std::shared_ptr<gfx::Image> imageUnknown_;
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
