#pragma once
// FeedVC: the list screen every service's tab shares (Twitter's timeline,
// Facebook's wall, Dailymile's feed). Row 0 holds a toolbar (refresh, the
// account's title, settings); each further row one entry with its writer's
// picture, name, age and text, newest first, at most maxItems. New entries are
// merged in at the top when the service's update ends; a panel over the list
// explains why it is empty when the service cannot be used.
//
// A service subclasses it and answers the questions below; the screen knows
// nothing of the service's model.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/net/ImageCache.h"
#include "messaging/ComposeVC.h"
#include "ns/Date.h"
#include "ns/PerformQueue.h"
#include "ns/Value.h"
#include "ui/ActionSheet.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewController.h"
#include "ui/Toolbar.h"

namespace kelvo {

// One entry as the list shows it.
struct FeedItem {
  std::optional<ns::Date> date;
  std::optional<std::string> name;
  std::optional<std::string> text;
  // The writer's picture: the image cache's ID and the picture's address.
  ns::Value pictureID;
  std::optional<std::string> pictureURL;
  // The service's own entry.
  std::shared_ptr<void> source;
};

class FeedVC;

// An entry's cell: the picture at the top left, then the name, the age and the text.
// A service with its own look overrides layoutItem (and the screen's newFeedCell).
class FeedCell : public ui::TableViewCell {
  KELVO_CLASS(FeedCell, ui::TableViewCell)
 public:
  // The cell may outlive its screen (the table's reuse pool): alive tells it whether the screen is still there.
  FeedCell(FeedVC* feedVC, std::weak_ptr<const bool> alive, const std::string& reuseIdentifier = "FeedCell");
  ~FeedCell() override;
  // Fills the labels, forgets the old picture and lays the cell out for the table's width.
  void setItem(const FeedItem& item);
  void setPicture(std::shared_ptr<gfx::Image> image);
  const ns::Value& pictureID() const { return pictureID_; }
  ui::ImageView* profileView() const { return profileView_.get(); }
  ui::Label* nameLabel() const { return nameLabel_.get(); }
  ui::Label* sinceTextLabel() const { return sinceTextLabel_.get(); }
  ui::Label* messageLabel() const { return messageLabel_.get(); }
  float height() const { return height_; }
  void prepareForReuse() override;
  // The row height of an entry: the lower of the picture's and the text's bottom edge plus 5.
  static float heightForItem(const FeedItem& item, float width);

 protected:
  FeedVC* owner() const { return alive_.expired() ? nullptr : feedVC_; }
  // Places the picture and the labels, whose texts are set; sets height_.
  virtual void layoutItem(const FeedItem& item, float width);
  void setHeight(float height) { height_ = height; }
  // The name line's height, and the size of an entry's text wrapped within a width (both in the cell's fonts).
  static float nameLineHeight();
  static gfx::Size textSize(const std::string& text, float width);

 private:
  FeedVC* feedVC_;
  std::weak_ptr<const bool> alive_;
  std::shared_ptr<ui::ImageView> profileView_;
  std::shared_ptr<ui::Label> nameLabel_, sinceTextLabel_, messageLabel_;
  ns::Value pictureID_;
  float height_ = 0;
};

class FeedVC : public ui::TableViewController, public ImageCacheDelegate {
  KELVO_CLASS(FeedVC, ui::TableViewController)
 public:
  static constexpr int kMessagePanelTag = 123;

  explicit FeedVC(std::size_t maxItems);
  ~FeedVC() override;

  // ---- what the service answers ----
  virtual bool feedFullyEnabled() = 0;
  // The held entries newer than the given first shown one (all without one), newest first.
  virtual std::vector<FeedItem> feedItemsSince(const FeedItem* newestShown) = 0;
  virtual bool feedUpdateFailed() = 0;
  // Starts the service's update; it ends with a call of merge().
  virtual void feedUpdate(bool showAlert) = 0;
  // The toolbar's title while the service is usable.
  virtual std::string feedToolbarTitle() = 0;
  // Why the list is empty.
  virtual std::string feedPanelText() = 0;
  virtual void feedOpenSettings() = 0;
  virtual void feedDidSelectItem(std::size_t index) = 0;

  // ---- shared behaviour ----
  // The user's refresh (show YES) and the automatic ones.
  void refreshAndShowErrorAlert(bool show);
  void lookBusy(bool busy);
  // Puts the new entries at the top, dropping the oldest beyond maxItems.
  virtual void merge();
  void updateToolbarTitle();

  const std::vector<FeedItem>& array() const { return array_; }
  bool hasArray() const { return hasArray_; }
  ui::Toolbar* cellToolbar() const { return cellToolbar_.get(); }
  // The menu of the last tapped entry.
  ui::ActionSheet* actionSheet() const { return actionSheet_.get(); }
  ui::View* messagePanel() const { return messagePanel_.get(); }
  ImageCache* imageCache() const { return imageCache_.get(); }
  std::size_t maxItems() const { return maxItems_; }
  // A cell waiting for its picture; it leaves the list when it gets one or is reused.
  void awaitImage(FeedCell* cell);
  void stopAwaitingImage(FeedCell* cell);

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override { return 1; }
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  void imageCache_downloadedImage_imageID_url(ImageCache* cache, std::shared_ptr<gfx::Image> image,
                                              const ns::Value& imageID, const std::string& url) override;

 protected:
  // The analytics event of each appearance ("vda" and the class name).
  virtual std::string analyticsName() const = 0;
  // The entry cells, their reuse identifier and their row height; a service with its own cell overrides all three.
  virtual std::shared_ptr<FeedCell> newFeedCell() { return std::make_shared<FeedCell>(this, alive_); }
  virtual std::string feedCellIdentifier() const { return "FeedCell"; }
  virtual float feedRowHeight(const FeedItem& item, float tableWidth) {
    return FeedCell::heightForItem(item, tableWidth);
  }
  virtual std::string feedToolbarCellIdentifier() const { return "FeedToolbar"; }
  // ---- the entry menu and compose screens every tab opens ----
  // The menu of a tapped entry: the service's buttons, then reading aloud unless the language is Japanese or no
  // voice is loaded, and Cancel; from the tab bar. It takes the place of the previous menu.
  void showItemMenu(ui::ActionSheetDelegate* delegate, std::vector<std::string> buttons);
  // A compose screen titled as given with the service's length limit and a "Send" button, and its modal showing.
  std::shared_ptr<ComposeVC> getComposeVCWithTitle(ComposeVCDelegate* delegate, const std::string& title,
                                                   std::int32_t charLimit);
  void presentCompose(const std::shared_ptr<ComposeVC>& compose);
  // Lets go of an ended compose screen in whichever slot holds it; it lives on until the run loop's next pass.
  static void dropCompose(ComposeVC* composeVC, std::initializer_list<std::shared_ptr<ComposeVC>*> slots);
  static bool languageIsJapanese();

  // Tells a cell whether this screen is still there.
  std::weak_ptr<const bool> aliveToken() const { return alive_; }
  // Clears the list (the service went away).
  void clearArray();
  // The list as the table shows it, for a service that merges in its own way.
  std::vector<FeedItem>& mutableArray() { return array_; }
  void setHasArray(bool has) { hasArray_ = has; }
  // The first time entries arrive, the pictures of the first 20 that have one are asked for.
  void preloadImages(const std::vector<FeedItem>& items);

 private:
  void showMessagePanel();
  void removeMessagePanel();

  std::size_t maxItems_;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  std::vector<FeedItem> array_;
  bool hasArray_ = false;
  std::shared_ptr<ui::Toolbar> cellToolbar_;
  std::shared_ptr<ui::TableViewCell> toolbarCell_;
  std::shared_ptr<ui::BarButtonItem> refreshItem_, settingsItem_, busyItem_;
  std::shared_ptr<ui::ActivityIndicatorView> busyView_;
  std::shared_ptr<ui::View> messagePanel_;
  std::shared_ptr<ImageCache> imageCache_;
  std::shared_ptr<ui::ActionSheet> actionSheet_;
  std::vector<FeedCell*> cellsAwaitingImage_;
  bool preloadedImages_ = false;
  std::string title_;
};

}  // namespace kelvo
