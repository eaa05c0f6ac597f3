/*
 * Shows a feed as a table whose row 0 is a toolbar and whose row n shows array_[n - 1]. A refresh
 * turns the spinner on and calls feedUpdate; merge turns it off, puts the new items in front and
 * drops old ones from the end to stay within maxItems_. Cells lacking a picture are listed in
 * cellsAwaitingImage_ until the image cache delivers it. That list holds raw pointers, so cells
 * take themselves off it when they are reused or destroyed.
 */
#include "social/FeedVC.h"

#include <algorithm>
#include <cctype>

#include "announcements/Speak.h"
#include "foundation/Analytics.h"
#include "foundation/AppShell.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "ns/NotificationCenter.h"
#include "ui/ImageView.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"

namespace kelvo {

namespace {

constexpr float kPictureSize = 48;
constexpr float kMargin = 5;
// The text column starts at 5 + 48 + 5 = 58, right of the picture and its margins.
constexpr float kTextLeft = kMargin + kPictureSize + kMargin;
constexpr float kToolbarRowHeight = 44;
constexpr gfx::Color kAgeColor = gfx::Color::colorWithRed_green_blue_alpha(0, 0.4f, 1, 1);
constexpr gfx::Color kTextColor = gfx::Color::colorWithRed_green_blue_alpha(0.25f, 0.25f, 0.25f, 1);
constexpr gfx::Color kToolbarTint = gfx::Color::colorWithRed_green_blue_alpha(0.75f, 0.75f, 0.75f, 1);

// A 320 wide row leaves 320 - 58 - 5 = 257 for text; the floor of 40 keeps the width usable in
// very narrow rows.
float textWidth(float rowWidth) { return std::max(40.0f, rowWidth - kTextLeft - kMargin); }

std::string ageText(const std::optional<ns::Date>& date) {
  if (!date) return "";
  // The interval to a past date is negative, so the sign is turned to get an age.
  return TimeIntervalFormatter::roughStringFromTimeInterval(-date->timeIntervalSinceNow());
}

}  // namespace

// ---- FeedCell ----

FeedCell::FeedCell(FeedVC* feedVC, std::weak_ptr<const bool> alive, const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::kTableViewCellStyleSubtitle, reuseIdentifier), feedVC_(feedVC), alive_(std::move(alive)) {
  profileView_ = std::make_shared<ui::ImageView>(gfx::RectMake(kMargin, kMargin, kPictureSize, kPictureSize));
  nameLabel_ = std::make_shared<ui::Label>(gfx::RectZero);
  nameLabel_->setFont(gfx::Font::boldSystemFontOfSize(14));
  sinceTextLabel_ = std::make_shared<ui::Label>(gfx::RectZero);
  sinceTextLabel_->setFont(gfx::Font::systemFontOfSize(14));
  sinceTextLabel_->setTextColor(kAgeColor);
  messageLabel_ = std::make_shared<ui::Label>(gfx::RectZero);
  messageLabel_->setFont(gfx::Font::systemFontOfSize(14));
  messageLabel_->setTextColor(kTextColor);
  messageLabel_->setNumberOfLines(0);
  messageLabel_->setLineBreakMode(gfx::kLineBreakModeWordWrap);
  for (const auto& v :
       {std::static_pointer_cast<ui::View>(profileView_), std::static_pointer_cast<ui::View>(nameLabel_),
        std::static_pointer_cast<ui::View>(sinceTextLabel_), std::static_pointer_cast<ui::View>(messageLabel_)})
    contentView()->addSubview(v);
}

// The controller's waiting list holds a raw pointer to this cell, which must be gone before the
// cell is. Without an owner there is no list to leave.
FeedCell::~FeedCell() {
  if (FeedVC* vc = owner()) vc->stopAwaitingImage(this);
}

// Measures a sample with a tall letter and a descender, so the line height does not depend on the
// name shown.
float FeedCell::nameLineHeight() { return gfx::sizeWithFont("Ag", gfx::Font::boldSystemFontOfSize(14)).height; }

// The height limit of 10000 is meant to be out of reach, so only the width shapes the wrapping.
gfx::Size FeedCell::textSize(const std::string& text, float width) {
  return gfx::sizeWithFont_constrainedToSize_lineBreakMode(text, gfx::Font::systemFontOfSize(14),
                                                           gfx::SizeMake(width, 10000), gfx::kLineBreakModeWordWrap);
}

// The taller of picture and text decides. The least height is 5 + 48 + 5 = 58; a name line of 18
// with 54 of text gives 5 + 18 + 54 + 5 = 82.
float FeedCell::heightForItem(const FeedItem& item, float width) {
  const float textBottom = kMargin + nameLineHeight() + textSize(item.text.value_or(""), textWidth(width)).height;
  return std::max(kMargin + kPictureSize, textBottom) + kMargin;
}

void FeedCell::setItem(const FeedItem& item) {
  FeedVC* vc = owner();
  // Falls back to a width of 320 while there is no loaded table to measure.
  const float width = vc && vc->isViewLoaded() ? vc->tableView()->bounds().size.width : 320;
  nameLabel_->setText(item.name.value_or(""));
  sinceTextLabel_->setText(ageText(item.date));
  messageLabel_->setText(item.text.value_or(""));
  pictureID_ = item.pictureID;
  // A reused cell would otherwise show the previous item's picture until the new one arrives.
  profileView_->setImage(nullptr);
  layoutItem(item, width);
}

// Measures the texts held by the labels, so setItem has to fill them in first.
void FeedCell::layoutItem(const FeedItem& item, float width) {
  const float nameWidth = gfx::sizeWithFont(nameLabel_->text(), gfx::Font::boldSystemFontOfSize(14)).width;
  const float lineHeight = nameLineHeight();
  nameLabel_->setFrame(gfx::RectMake(kTextLeft, kMargin, std::min(nameWidth, textWidth(width)), lineHeight));
  // The age follows the name and gets what is left: in a 320 wide row a name of 100 puts it at 163
  // with a width of 152. A name of 252 or more leaves it no width.
  sinceTextLabel_->setFrame(gfx::RectMake(kTextLeft + nameWidth + kMargin, kMargin,
                                          std::max(0.0f, textWidth(width) - nameWidth - kMargin), lineHeight));
  const gfx::Size text = textSize(messageLabel_->text(), textWidth(width));
  messageLabel_->setFrame(gfx::RectMake(kTextLeft, kMargin + lineHeight, textWidth(width), text.height));
  height_ = heightForItem(item, width);
}

void FeedCell::setPicture(std::shared_ptr<gfx::Image> image) { profileView_->setImage(std::move(image)); }

// The cell is about to show another item, so it stops waiting here;
// tableView_cellForRowAtIndexPath lists it again if the new picture has to be downloaded.
void FeedCell::prepareForReuse() {
  ui::TableViewCell::prepareForReuse();
  if (FeedVC* vc = owner()) vc->stopAwaitingImage(this);
}

// ---- FeedVC ----

FeedVC::FeedVC(std::size_t maxItems) : ui::TableViewController(ui::kTableViewStylePlain), maxItems_(maxItems) {
  imageCache_ = std::make_shared<ImageCache>();
  imageCache_->setDelegate(this);
  auto& center = ns::NotificationCenter::defaultCenter();
  center.addObserver(this, "UIApplicationDidBecomeActiveDelayedNotification", [this](const ns::Notification&) {
    // Returning to the app refreshes only a feed whose view is loaded and not hidden, and raises
    // no alert.
    if (isViewLoaded() && !view()->isHidden()) refreshAndShowErrorAlert(false);
  });
  center.addObserver(this, "SettingsOfflineChangedNotification",
                     [this](const ns::Notification&) { refreshAndShowErrorAlert(false); });
}

// The observers capture this object, and the action sheet and image cache can call into it, so
// they are detached first. Resetting alive_ then expires weak references to it, such as a FeedCell
// takes, before the members are destroyed.
FeedVC::~FeedVC() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
  imageCache_->cancel();
  alive_.reset();
}

void FeedVC::loadView() {
  ui::TableViewController::loadView();
  cellToolbar_ = std::make_shared<ui::Toolbar>(gfx::RectMake(0, 0, view()->bounds().size.width, kToolbarRowHeight));
  cellToolbar_->setTintColor(kToolbarTint);
  refreshItem_ = std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemRefresh, this,
                                                     [this](ns::Object*) { refreshAndShowErrorAlert(true); });
  settingsItem_ =
      std::make_shared<ui::BarButtonItem>(gfx::Image::imageNamed("iconSettings.png"), ui::kBarButtonItemStylePlain,
                                          this, [this](ns::Object*) { feedOpenSettings(); });
  busyView_ = std::make_shared<ui::ActivityIndicatorView>(ui::kActivityIndicatorViewStyleWhite);
  busyItem_ = std::make_shared<ui::BarButtonItem>(busyView_);
  toolbarCell_ = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, feedToolbarCellIdentifier());
  toolbarCell_->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
  toolbarCell_->contentView()->addSubview(cellToolbar_);
  // Fills the toolbar, which lookBusy needs: it returns early while there are no items.
  updateToolbarTitle();
  if (feedFullyEnabled()) lookBusy(true);
}

void FeedVC::updateToolbarTitle() {
  title_ = feedFullyEnabled() ? feedToolbarTitle() : std::string();
  if (!cellToolbar_) return;
  // Rebuilding the items must not lose a running spinner, so the first item tells which of the two
  // was showing. On the first call the toolbar is empty and gets the refresh button.
  const bool busy = !cellToolbar_->items().empty() && cellToolbar_->items()[0] == busyItem_;
  auto flexible = [this] {
    return std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemFlexibleSpace, this, nullptr);
  };
  cellToolbar_->setItems(ToolBarItems({busy ? busyItem_ : refreshItem_, flexible(), nullptr, flexible(), settingsItem_},
                                      title_, cellToolbar_->frame().size.width));
}

void FeedVC::lookBusy(bool busy) {
  if (!cellToolbar_) return;
  // While the app is offline the spinner is not shown, even when asked for.
  busy = busy && !IsAppOffline(false);
  if (busy)
    busyView_->startAnimating();
  else
    busyView_->stopAnimating();
  auto items = cellToolbar_->items();
  if (items.empty()) return;
  // The first place is shared by the refresh button and the spinner. The change is made in a copy
  // of the list, which is then handed back to the toolbar.
  items[0] = busy ? busyItem_ : refreshItem_;
  cellToolbar_->setItems(items);
}

void FeedVC::refreshAndShowErrorAlert(bool show) {
  // Leaves before the spinner is turned on, since without an update no merge need follow to turn
  // it off.
  if (IsAppOffline(show) || !feedFullyEnabled()) return;
  lookBusy(true);
  feedUpdate(show);
}

void FeedVC::clearArray() {
  array_.clear();
  // Makes the next viewWillAppear load the items again if the feed is enabled by then.
  hasArray_ = false;
}

void FeedVC::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  updateToolbarTitle();
  if (feedFullyEnabled()) {
    // The flag, unlike an empty array_, tells a feed that was loaded and had nothing from one not
    // loaded yet.
    if (!hasArray_) {
      array_ = feedItemsSince(nullptr);
      if (array_.size() > maxItems_) array_.resize(maxItems_);
      hasArray_ = true;
    }
  } else {
    clearArray();
    showMessagePanel();
  }
  // Shows the items already at hand before the refresh asks for newer ones.
  tableView()->reloadData();
  refreshAndShowErrorAlert(false);
}

void FeedVC::viewDidAppear(bool animated) {
  ui::TableViewController::viewDidAppear(animated);
  Analytics::logEvent("vda" + analyticsName());
  if (messagePanel_) view()->bringSubviewToFront(messagePanel_.get());
}

void FeedVC::viewWillDisappear(bool animated) {
  ui::TableViewController::viewWillDisappear(animated);
  // The panel lasts for one appearance; viewWillAppear builds a new one if the feed is still not
  // enabled.
  removeMessagePanel();
}

void FeedVC::showMessagePanel() {
  removeMessagePanel();
  const gfx::Font font = gfx::Font::boldSystemFontOfSize(16);
  const std::string text = feedPanelText();
  // Measured with the same font and wrapping as the label below, so that the text fits its frame.
  const gfx::Size size = gfx::sizeWithFont_constrainedToSize_lineBreakMode(text, font, gfx::SizeMake(200, 480),
                                                                           gfx::kLineBreakModeWordWrap);
  const gfx::Rect bounds = view()->bounds();
  // Leaves 20 on each side of the text: a text of 180 by 60 gets a panel of 220 by 100, which
  // starts at x = 50 in a 320 wide view.
  const float w = size.width + 40, h = size.height + 40;
  auto panel =
      std::make_shared<ui::ImageView>(gfx::RectMake((bounds.size.width - w) / 2, (bounds.size.height - h) / 2, w, h));
  if (auto border = gfx::Image::imageNamed("AlertBorder.png"))
    panel->setImage(border->stretchableImageWithLeftCapWidth_topCapHeight(30, 30));
  panel->setTag(kMessagePanelTag);
  auto label = std::make_shared<ui::Label>(gfx::RectMake(20, 20, size.width, size.height));
  label->setText(text);
  label->setFont(font);
  label->setTextColor(gfx::Color::whiteColor());
  label->setBackgroundColor(gfx::Color::clearColor());
  label->setNumberOfLines(0);
  label->setLineBreakMode(gfx::kLineBreakModeWordWrap);
  panel->addSubview(label);
  messagePanel_ = panel;
  view()->addSubview(panel);
}

void FeedVC::removeMessagePanel() {
  if (!messagePanel_) return;
  messagePanel_->removeFromSuperview();
  messagePanel_.reset();
}

void FeedVC::preloadImages(const std::vector<FeedItem>& items) {
  // Runs once in the controller's life, for the first batch that is not empty; later pictures are
  // fetched as their rows are shown.
  if (preloadedImages_ || items.empty()) return;
  preloadedImages_ = true;
  std::size_t asked = 0;
  for (const FeedItem& item : items) {
    // Counts requests, not items, so entries without a picture address do not use up the 20.
    if (asked == 20) break;
    if (!item.pictureURL) continue;
    imageCache_->downloadImageForID_url(item.pictureID, item.pictureURL);
    ++asked;
  }
}

void FeedVC::merge() {
  // Comes before the failure check, so a failed update stops the spinner too.
  lookBusy(false);
  if (feedUpdateFailed()) return;
  // The front item marks what is already held; null, for an empty feed, sets no such mark.
  std::vector<FeedItem> fresh = feedItemsSince(array_.empty() ? nullptr : &array_.front());
  if (fresh.size() > maxItems_) fresh.resize(maxItems_);
  preloadImages(fresh);
  const bool animate = isViewLoaded() && view()->window() && !AppShell::applicationResignedActive();
  std::size_t keep = array_.size();
  // With a limit of 100, 95 old items and 10 new ones, 90 are kept and 5 dropped. The new items
  // were cut to the limit above, so the subtraction cannot go below zero.
  if (array_.size() + fresh.size() > maxItems_) keep = maxItems_ - fresh.size();
  const std::size_t dropped = array_.size() - keep;
  array_.resize(keep);
  array_.insert(array_.begin(), fresh.begin(), fresh.end());
  // When nothing was loaded and nothing came, the flag stays false and viewWillAppear still does
  // the first load.
  hasArray_ = hasArray_ || !fresh.empty();
  if (!isViewLoaded()) return;
  // Off screen, or with no rows to add or drop, a plain reload is enough; it also brings the ages
  // up to date.
  if (!animate || (fresh.empty() && dropped == 0)) {
    tableView()->reloadData();
    return;
  }
  // Rows 1..old count are the old entries; the dropped ones were the last of them.
  ui::TableView* table = tableView().get();
  table->beginUpdates();
  std::vector<ui::IndexPath> removed, inserted;
  // Deletions use row numbers from before the update and insertions those after it. In the example
  // above rows 91 to 95 go and rows 1 to 10 come, and 96 - 5 + 10 = 101 matches the 100 items plus
  // the toolbar row. The table needs that agreement.
  for (std::size_t i = 0; i < dropped; ++i) removed.push_back({0, static_cast<std::int32_t>(keep + 1 + i)});
  for (std::size_t i = 0; i < fresh.size(); ++i) inserted.push_back({0, static_cast<std::int32_t>(i + 1)});
  if (!removed.empty()) table->deleteRowsAtIndexPaths_withRowAnimation(removed, ui::kTableViewRowAnimationFade);
  if (!inserted.empty()) table->insertRowsAtIndexPaths_withRowAnimation(inserted, ui::kTableViewRowAnimationTop);
  table->endUpdates();
}

std::int32_t FeedVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) {
  return static_cast<std::int32_t>(array_.size()) + 1;
}

std::shared_ptr<ui::TableViewCell> FeedVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                           const ui::IndexPath& path) {
  if (path.row == 0) return toolbarCell_;
  // The cast gives null when nothing could be reused or the cell is of another type, and a new
  // cell is made.
  auto cell = std::dynamic_pointer_cast<FeedCell>(table->dequeueReusableCellWithIdentifier(feedCellIdentifier()));
  if (!cell) cell = newFeedCell();
  const FeedItem& item = array_[static_cast<std::size_t>(path.row - 1)];
  // Must come before setPicture, because setItem clears the picture.
  cell->setItem(item);
  if (auto image = imageCache_->imageForID_url(item.pictureID, item.pictureURL)) {
    cell->setPicture(image);
  } else if (item.pictureURL) {
    // An item without a picture address is not waited for and keeps an empty picture.
    imageCache_->downloadImageForID_url(item.pictureID, item.pictureURL);
    awaitImage(cell.get());
  }
  return cell;
}

std::optional<float> FeedVC::tableView_heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  if (path.row == 0) return kToolbarRowHeight;
  return feedRowHeight(array_[static_cast<std::size_t>(path.row - 1)], table->bounds().size.width);
}

std::optional<ui::IndexPath> FeedVC::tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
  // Returning no path refuses the selection, so the toolbar row cannot be picked.
  if (path.row == 0) return std::nullopt;
  return path;
}

void FeedVC::tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
  if (path.row < 1 || static_cast<std::size_t>(path.row) > array_.size()) return;
  feedDidSelectItem(static_cast<std::size_t>(path.row - 1));
}

// Compares in lower case, so "JA" matches, but a longer code such as "ja-JP" does not.
bool FeedVC::languageIsJapanese() {
  std::string language = GetSupportedLanguage();
  std::transform(language.begin(), language.end(), language.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return language == "ja";
}

void FeedVC::showItemMenu(ui::ActionSheetDelegate* delegate, std::vector<std::string> buttons) {
  // The extra button goes last, so the positions of the caller's own buttons do not change.
  if (!languageIsJapanese() && Speak::loaded()) buttons.push_back(LocStr("AutoMessageSpeak"));
  // An earlier sheet may still be held elsewhere; without its delegate it can no longer report a
  // choice.
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
  actionSheet_ = std::make_shared<ui::ActionSheet>("", delegate, std::optional<std::string>(LocStr("Cancel")),
                                                   std::nullopt, buttons);
  if (ui::TabBarController* tabs = tabBarController())
    actionSheet_->showFromTabBar(tabs->tabBar());
  else
    actionSheet_->showInView(view().get());
}

std::shared_ptr<ComposeVC> FeedVC::getComposeVCWithTitle(ComposeVCDelegate* delegate, const std::string& title,
                                                         std::int32_t charLimit) {
  auto compose = std::make_shared<ComposeVC>();
  compose->setDelegate(delegate);
  compose->setTitle(title);
  compose->setSubmitBarButtonTitle(LocStr("Send"));
  compose->setCharLimit(charLimit);
  return compose;
}

void FeedVC::presentCompose(const std::shared_ptr<ComposeVC>& compose) {
  presentModalViewController_animated(std::make_shared<ui::NavigationController>(compose), true);
}

// Each slot is the address of an owner's pointer, and those that hold this composer are emptied.
void FeedVC::dropCompose(ComposeVC* composeVC, std::initializer_list<std::shared_ptr<ComposeVC>*> slots) {
  for (std::shared_ptr<ComposeVC>* slot : slots)
    if (slot->get() == composeVC) {
      // Has to come before the reset, while the slot still holds the composer; the call that led
      // here may have come from that object.
      KeepAliveUntilNextPass(*slot);
      slot->reset();
    }
}

void FeedVC::awaitImage(FeedCell* cell) {
  // A cell is listed at most once, however often its row is asked for.
  if (std::find(cellsAwaitingImage_.begin(), cellsAwaitingImage_.end(), cell) == cellsAwaitingImage_.end())
    cellsAwaitingImage_.push_back(cell);
}

void FeedVC::stopAwaitingImage(FeedCell* cell) {
  // Does nothing for a cell that is not listed, so callers need not check first.
  cellsAwaitingImage_.erase(std::remove(cellsAwaitingImage_.begin(), cellsAwaitingImage_.end(), cell),
                            cellsAwaitingImage_.end());
}

void FeedVC::imageCache_downloadedImage_imageID_url(ImageCache*, std::shared_ptr<gfx::Image> image,
                                                    const ns::Value& imageID, const std::string&) {
  // Loops over a copy, because stopAwaitingImage changes the list during the loop.
  std::vector<FeedCell*> waiting = cellsAwaitingImage_;
  for (FeedCell* cell : waiting) {
    // Several cells can wait for the same picture, and each match gets it; the others stay listed
    // for their own.
    if (!(cell->pictureID() == imageID)) continue;
    cell->setPicture(image);
    stopAwaitingImage(cell);
  }
}

}  // namespace kelvo
