#pragma once
// DailymileVC and its container DailymileNC: the Dailymile tab, the user's feed
// (entries each followed by their comments) on the shared feed screen, at most
// 300 items. A refresh changes only the rows that differ. A tap offers a
// comment and reading aloud; the compose button posts a note. DailymileCell
// draws one item itself: an entry with its photo at the right, a comment
// indented with its photo at the left.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/FastCell.h"
#include "messaging/ComposeVC.h"
#include "ns/PerformQueue.h"
#include "social/FeedVC.h"
#include "social/dailymile/Dailymile.h"
#include "social/dailymile/DailymilePersonEntries.h"
#include "ui/ActionSheet.h"
#include "ui/NavigationController.h"

namespace kelvo {

class DailymileVC;

class DailymileCell : public FastCell {
  KELVO_CLASS(DailymileCell, FastCell)
 public:
  static constexpr const char* kReuseIdentifier = "DailymileEntryVC";

  explicit DailymileCell(std::weak_ptr<const bool> alive, DailymileVC* owner);
  ~DailymileCell() override;
  void setEntry(std::shared_ptr<DailymileEntry> entry);
  const std::shared_ptr<DailymileEntry>& entry() const { return entry_; }
  void setPicImage(std::shared_ptr<gfx::Image> image);
  const std::shared_ptr<gfx::Image>& picImage() const { return picImage_; }
  const std::string& sinceString() const { return sinceString_; }
  const std::string& statsString() const { return statsString_; }
  // The text column's left edge and width in a row of the given width.
  static float textColumnX(const DailymileEntry& entry);
  static float textColumnWidth(float rowWidth) { return rowWidth - 63; }
  static float heightForDailymileEntry(const DailymileEntry& entry, float rowWidth = 320);
  // The height in the screen's table.
  static float heightForDailymileEntry_dailymileVC(const DailymileEntry& entry, DailymileVC* dailymileVC);

  void drawContentView(const gfx::Rect& rect) override;
  void prepareForReuse() override;
  // What it draws, for finding by text and the screen's dump.
  std::vector<std::string> inspectTexts() const override;
  void inspectProperties(std::vector<std::string>& out) const override;

 private:
  DailymileVC* dailymileVC() const { return alive_.expired() ? nullptr : dailymileVC_; }

  std::weak_ptr<const bool> alive_;
  DailymileVC* dailymileVC_;
  std::shared_ptr<DailymileEntry> entry_;
  std::shared_ptr<gfx::Image> picImage_;
  std::string sinceString_, statsString_;
};

class DailymileVC : public FeedVC, public ComposeVCDelegate, public ui::ActionSheetDelegate {
  KELVO_CLASS(DailymileVC, FeedVC)
 public:
  static constexpr std::size_t kMaxEntries = 300;

  DailymileVC();
  ~DailymileVC() override;

  bool feedFullyEnabled() override { return Dailymile::dailymileFullyEnabled(); }
  std::vector<FeedItem> feedItemsSince(const FeedItem* newestShown) override;
  bool feedUpdateFailed() override { return DailymilePersonEntries::updateFailed(); }
  void feedUpdate(bool showAlert) override { DailymilePersonEntries::updateAndShowAlertOnError(showAlert); }
  std::string feedToolbarTitle() override { return Dailymile::displayName(); }
  std::string feedPanelText() override;
  void feedOpenSettings() override;
  void feedDidSelectItem(std::size_t index) override;
  // The whole feed against the rows shown: kept, replaced or inserted rows, then the surplus deleted, in
  // one batch.
  void merge() override;

  // The compose button.
  void note();
  DailymileEntry* itemSelected() const { return itemSelected_.get(); }
  // The row changes of the last merge (for the record: rows of the table).
  const std::vector<std::int32_t>& lastDeletedRows() const { return lastDeleted_; }
  const std::vector<std::int32_t>& lastInsertedRows() const { return lastInserted_; }

  void viewDidAppear(bool animated) override;

  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void imageCache_downloadedImage_imageID_url(ImageCache* cache, std::shared_ptr<gfx::Image> image,
                                              const ns::Value& imageID, const std::string& url) override;
  void stopAwaiting(DailymileCell* cell);

  void composeVCSubmit(ComposeVC* composeVC) override;
  bool composeVCCancel(ComposeVC* composeVC) override;
  void actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) override;

 protected:
  std::string analyticsName() const override { return "DailymileVC"; }

 private:
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
  std::shared_ptr<DailymileEntry> itemSelected_;
  std::shared_ptr<ComposeVC> composeVCNote_, composeVCCommment_;
  std::unique_ptr<Dailymile> dailymileNote_, dailymileEntryComment_;
  std::vector<DailymileCell*> cellsAwaitingImage_;
  std::vector<std::int32_t> lastDeleted_, lastInserted_;
  bool pushToSettings_ = false;
  ns::PerformQueue perform_;
};

// Made with its root screen.
class DailymileNC : public ui::NavigationController {
  KELVO_CLASS(DailymileNC, ui::NavigationController)
 public:
  DailymileNC();
};

}  // namespace kelvo
