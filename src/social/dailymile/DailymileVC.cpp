/*
 * Keeps the Dailymile feed's table in step with the entries held by DailymilePersonEntries and
 * draws their cells. The notification of updated entries runs merge, which turns them into
 * FeedItems, compares them with the rows shown and hands the table one batch of changes. The
 * table's callbacks build cells from the same array; item i sits in table row i + 1, because row 0
 * belongs to FeedVC. Cells without their photo wait in a list of raw pointers until the image
 * cache reports back. A tap stores the entry that the menu and the comment's composer work on
 * later.
 */
#include "social/dailymile/DailymileVC.h"

#include <algorithm>
#include <cctype>

#include "announcements/Announcements.h"
#include "announcements/Speak.h"
#include "foundation/AppShell.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Context.h"
#include "gfx/Font.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "social/dailymile/DailymileSettingsVC.h"
#include "ui/Label.h"
#include "ui/TabBarController.h"

namespace kelvo {

namespace {

// Layout in points. The numbers depend on each other: 5 + 48 + 5 = 58 is the minimum height, which
// leaves room for the photo, and 48 plus three margins of 5 is the 63 that textColumnWidth takes
// off the row.
constexpr float kMargin = 5;
constexpr float kPhotoColumn = 48;
constexpr float kSecondLineY = 23;
// A workout's title and statistics take the second line, so its text starts 18 points lower than
// that of other items.
constexpr float kWorkoutTextY = 41;
constexpr float kMinimumHeight = 58;

gfx::Font workoutFont() { return gfx::Font::boldSystemFontOfSize(14); }
gfx::Font displayNameFont() { return gfx::Font::boldSystemFontOfSize(14); }
gfx::Font textFont() { return gfx::Font::systemFontOfSize(14); }
gfx::Color workoutColor() { return gfx::Color::blackColor(); }
gfx::Color textColor() { return gfx::Color::darkGrayColor(); }
gfx::Color sinceColor() { return gfx::Color::lightGrayColor(); }
constexpr gfx::Color displayNameColor =
    gfx::Color::colorWithRed_green_blue_alpha(4 / 255.0f, 162 / 255.0f, 219 / 255.0f, 1);
constexpr gfx::Color kCommentBackground = gfx::Color::colorWithRed_green_blue_alpha(0.95f, 0.97f, 1.0f, 1);

// The cast is unchecked. It holds because feedItemsSince fills the feed with items from
// itemFromEntry, whose source is a DailymileEntry. An item without a source gives null.
DailymileEntry* entryOf(const FeedItem& item) { return static_cast<DailymileEntry*>(item.source.get()); }

FeedItem itemFromEntry(const std::shared_ptr<DailymileEntry>& entry) {
  FeedItem item;
  item.date = entry->time;
  item.name = entry->displayName;
  item.text = entry->text;
  // The user name doubles as the picture's ID; the image callback compares it with the cell's
  // entry to find the cells a photo belongs to.
  if (entry->username) item.pictureID = ns::Value(*entry->username);
  item.pictureURL = entry->photoURL;
  item.source = entry;
  return item;
}

}  // namespace

// ---- DailymileCell ----

DailymileCell::DailymileCell(std::weak_ptr<const bool> alive, DailymileVC* owner)
    : FastCell(ui::kTableViewCellStyleDefault, kReuseIdentifier), alive_(std::move(alive)), dailymileVC_(owner) {}

// The screen's waiting list holds raw pointers, so a cell has to leave it before it dies. When the
// screen went first, dailymileVC() gives null and nothing is touched.
DailymileCell::~DailymileCell() {
  if (DailymileVC* vc = dailymileVC()) vc->stopAwaiting(this);
}

// In a row 320 wide the text column is 257 wide. A comment's runs from 58 to 315, right of its
// photo; an entry's runs from 5 to 262, and its photo starts at 267.
float DailymileCell::textColumnX(const DailymileEntry& entry) {
  return entry.isComment ? kMargin + kPhotoColumn + kMargin : kMargin;
}

// Measures with the table's real width; without a screen or table the default width of 320
// applies.
float DailymileCell::heightForDailymileEntry_dailymileVC(const DailymileEntry& entry, DailymileVC* dailymileVC) {
  const std::shared_ptr<ui::TableView> table = dailymileVC ? dailymileVC->tableView() : nullptr;
  return table ? heightForDailymileEntry(entry, table->bounds().size.width) : heightForDailymileEntry(entry);
}

// Has to use the same font, column width and starting line as drawContentView, or long texts would
// be cut off or leave a gap. With a text 36 points high, a workout needs 36 + 41 + 5 = 82 points,
// while a plain entry needs 64. A text 18 high on a plain entry gives 46, which is raised to 58.
float DailymileCell::heightForDailymileEntry(const DailymileEntry& entry, float rowWidth) {
  const gfx::Size text = gfx::sizeWithFont_constrainedToSize_lineBreakMode(
      entry.text.value_or(""), textFont(), gfx::SizeMake(textColumnWidth(rowWidth), 10000),
      gfx::kLineBreakModeWordWrap);
  const float height = text.height + (entry.isWorkout ? kWorkoutTextY : kSecondLineY) + kMargin;
  return std::max(kMinimumHeight, height);
}

// Prepares the strings once, so that drawing only measures and places them. The age is therefore
// that of the moment the entry was set, not of a later redraw.
void DailymileCell::setEntry(std::shared_ptr<DailymileEntry> entry) {
  entry_ = std::move(entry);
  // Drops the photo of the entry before, so setPicImage has to come after setEntry, as the table's
  // callback does it.
  picImage_.reset();
  sinceString_.clear();
  statsString_.clear();
  if (entry_) {
    // A time in the past lies a negative interval from now; the minus turns an entry of 120 s ago
    // into an age of 120. Without a time the string stays empty.
    if (entry_->time)
      sinceString_ = TimeIntervalFormatter::roughStringFromTimeInterval(-entry_->time->timeIntervalSinceNow());
    statsString_ =
        ns::format("%@ / %@", DistanceMajorString(gAppDistanceMeasure, entry_->workoutDistance, false, true, true),
                   TimeIntervalFormatter::stringFromTimeInterval_unlimited(entry_->workoutDuration, true));
  }
  setNeedsDisplay();
}

void DailymileCell::setPicImage(std::shared_ptr<gfx::Image> image) {
  picImage_ = std::move(image);
  setNeedsDisplay();
}

void DailymileCell::prepareForReuse() {
  FastCell::prepareForReuse();
  // A recycled cell must not receive the photo its former entry was waiting for.
  if (DailymileVC* vc = dailymileVC()) vc->stopAwaiting(this);
  entry_.reset();
  picImage_.reset();
}

void DailymileCell::drawContentView(const gfx::Rect& rect) {
  gfx::Context* c = gfx::currentContext();
  if (!c) return;
  const bool selected = isSelected() || isHighlighted();
  // A selected or highlighted row is not filled here, and its texts turn white through the colour
  // helper below.
  if (!selected) {
    c->setFillColorWithColor(entry_ && entry_->isComment ? kCommentBackground : gfx::Color::whiteColor());
    c->fillRect(rect);
  }
  if (!entry_) return;
  const float width = rect.size.width;
  const float x = textColumnX(*entry_);
  const float column = textColumnWidth(width);
  const float lineHeight = gfx::sizeWithFont("Ag", displayNameFont()).height;
  auto colour = [selected](const gfx::Color& c) { return selected ? gfx::Color::whiteColor() : c; };

  if (picImage_) {
    const gfx::Size size = picImage_->size();
    const float photoX = entry_->isComment ? kMargin : width - kPhotoColumn - kMargin;
    c->drawImage(gfx::RectMake(photoX, kMargin, size.width, size.height), *picImage_);
  }
  // First line: the time since at the column's right end, the name before it.
  const float sinceWidth = gfx::sizeWithFont(sinceString_, textFont()).width;
  // The time is measured first because the name gets what is left. With a column of 257 at x = 5
  // and a time 60 wide, the time starts at 202 and the name has 257 - 60 - 5 = 192 points. A width
  // below 0 is raised to 0.
  c->setFillColorWithColor(colour(sinceColor()));
  c->drawText(sinceString_, gfx::RectMake(x + column - sinceWidth, kMargin, sinceWidth, lineHeight), textFont(),
              gfx::kLineBreakModeTailTruncation, gfx::kTextAlignmentLeft, 1);
  c->setFillColorWithColor(colour(displayNameColor));
  c->drawText(entry_->displayName.value_or(""),
              gfx::RectMake(x, kMargin, std::max(0.0f, column - sinceWidth - kMargin), lineHeight), displayNameFont(),
              gfx::kLineBreakModeTailTruncation, gfx::kTextAlignmentLeft, 1);
  // The second line follows the same pattern: the statistics keep their full width at the right
  // and the title is truncated to the rest.
  if (entry_->isWorkout) {
    const float statsWidth = gfx::sizeWithFont(statsString_, textFont()).width;
    c->setFillColorWithColor(colour(sinceColor()));
    c->drawText(statsString_, gfx::RectMake(x + column - statsWidth, kSecondLineY, statsWidth, lineHeight), textFont(),
                gfx::kLineBreakModeTailTruncation, gfx::kTextAlignmentLeft, 1);
    c->setFillColorWithColor(colour(workoutColor()));
    c->drawText(entry_->workoutTitle.value_or(""),
                gfx::RectMake(x, kSecondLineY, std::max(0.0f, column - statsWidth - kMargin), lineHeight),
                workoutFont(), gfx::kLineBreakModeTailTruncation, gfx::kTextAlignmentLeft, 1);
  }
  c->setFillColorWithColor(colour(textColor()));
  c->drawText(entry_->text.value_or(""), gfx::RectMake(x, entry_->isWorkout ? kWorkoutTextY : kSecondLineY, column, 0),
              textFont(), gfx::kLineBreakModeWordWrap, gfx::kTextAlignmentLeft, 0);
}

// Mirrors the texts and conditions of drawContentView; a text added there has to be added here as
// well to be found.
std::vector<std::string> DailymileCell::inspectTexts() const {
  if (!entry_) return {};
  std::vector<std::string> texts = {entry_->displayName.value_or(""), sinceString_};
  if (entry_->isWorkout) {
    texts.push_back(entry_->workoutTitle.value_or(""));
    texts.push_back(statsString_);
  }
  texts.push_back(entry_->text.value_or(""));
  return texts;
}

void DailymileCell::inspectProperties(std::vector<std::string>& out) const {
  FastCell::inspectProperties(out);
  for (const std::string& text : inspectTexts()) out.push_back("draws=" + ui::quoteText(text));
}

// ---- DailymileVC ----

DailymileVC::DailymileVC() : FeedVC(kMaxEntries) {
  setTitle(LocStr("TabDailymile"));
  navigationItem()->setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemCompose, this, [this](ns::Object*) { note(); }));
  // Decided once, at construction: someone not logged in, with the app online, is taken to the
  // settings at the first appearance.
  pushToSettings_ = !Dailymile::dailymileLoggedIn() && !gAppOffline;
  ns::NotificationCenter::defaultCenter().addObserver(this, "DailymilePersonEntriesUpdatedNotification",
                                                      [this](const ns::Notification&) { merge(); });
}

// Cuts the ties that could call back into a dead screen: the notification, the composers' delegate
// pointers and the two calls in flight.
DailymileVC::~DailymileVC() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  for (auto* compose : {&composeVCNote_, &composeVCCommment_})
    if (*compose) (*compose)->setDelegate(nullptr);
  for (auto* call : {&dailymileNote_, &dailymileEntryComment_})
    if (*call) (*call)->cancel();
  // Expires the cells' weak flag. The table belongs to the base class and its cells may die after
  // this body, when stopAwaiting could no longer be called.
  alive_.reset();
}

// Ignores the newest item shown and returns the whole feed, since merge needs the full list to
// find changed and vanished entries. No entries yet gives an empty list.
std::vector<FeedItem> DailymileVC::feedItemsSince(const FeedItem*) {
  std::vector<FeedItem> items;
  for (const auto& entry : DailymilePersonEntries::entries().value_or(std::vector<std::shared_ptr<DailymileEntry>>{}))
    if (entry) items.push_back(itemFromEntry(entry));
  return items;
}

// Offline comes first, since the other two messages would be of no help then. An enabled service
// gets the message about the missing login.
std::string DailymileVC::feedPanelText() {
  if (gAppOffline) return ns::format(LocStr("AppOfflineTitleFmt").c_str(), GetAppName());
  return LocStr(Dailymile::dailymileEnabled() ? "DailymileNotLoggedInMsg" : "DailymileNotEnabledMsg");
}

void DailymileVC::feedOpenSettings() {
  if (auto* nav = navigationController())
    nav->pushViewController_animated(std::make_shared<DailymileSettingsVC>(false), true);
}

void DailymileVC::viewDidAppear(bool animated) {
  FeedVC::viewDidAppear(animated);
  if (!pushToSettings_) return;
  // Cleared before the delayed push, so coming back from the settings does not open them again.
  // The settings made here close themselves after the login, unlike those from feedOpenSettings.
  pushToSettings_ = false;
  perform_.after(0.1, "pushToSettings", [this] {
    if (auto* nav = navigationController())
      nav->pushViewController_animated(std::make_shared<DailymileSettingsVC>(true), true);
  });
}

// Walks the fresh feed and the old rows in parallel and records which table rows go and which
// come. Example: A, B, C are shown and N, A, C arrive. N is inserted as row 1, A is kept, and C,
// compared with B, is inserted as row 3. The count is then 3 + 2 = 5, so old rows 3 and 2 are
// deleted to reach 3.
void DailymileVC::merge() {
  lookBusy(false);
  if (feedUpdateFailed()) return;
  std::vector<FeedItem> fresh = feedItemsSince(nullptr);
  // Cut to the limit before the comparison, so that rows pushed past the end count as surplus and
  // are deleted.
  if (fresh.size() > maxItems()) fresh.resize(maxItems());
  preloadImages(fresh);
  // Shown only when seen: a hidden screen keeps its rows until a later update finds it visible.
  if (AppShell::applicationResignedActive() || !isViewLoaded() || !view()->window()) return;
  std::vector<FeedItem>& rows = mutableArray();
  lastDeleted_.clear();
  lastInserted_.clear();
  // With nothing shown there is nothing to compare, and a plain reload does. The record of changes
  // stays empty in that case.
  if (rows.empty()) {
    rows = std::move(fresh);
    setHasArray(true);
    tableView()->reloadData();
    return;
  }
  std::vector<bool> oldDeleted(rows.size(), false);
  std::size_t i = 0, j = 0;
  while (i < fresh.size() && j < rows.size()) {
    const DailymileEntry* now = entryOf(fresh[i]);
    const DailymileEntry* before = entryOf(rows[j]);
    if (now && before && now->isEqualToEntry(*before)) {
      ++i;
      ++j;
    } else if (now && before && now->isSameItem(*before)) {
      // The same item with new content is replaced: its old row is deleted and the new one
      // inserted, which builds a new cell.
      oldDeleted[j] = true;
      lastDeleted_.push_back(static_cast<std::int32_t>(j + 1));
      lastInserted_.push_back(static_cast<std::int32_t>(i + 1));
      ++i;
      ++j;
    } else {
      // Only the fresh side advances, so the old row can still match a later fresh item, as when
      // new entries arrive on top.
      lastInserted_.push_back(static_cast<std::int32_t>(i + 1));
      ++i;
    }
  }
  for (; i < fresh.size(); ++i) lastInserted_.push_back(static_cast<std::int32_t>(i + 1));
  // The old rows at the end go until the count comes out right.
  std::size_t count = rows.size() - lastDeleted_.size() + lastInserted_.size();
  // What remains is exactly the old rows the walk did not reach, and they lie at the end. Rows
  // already marked as replaced are skipped, so no row is deleted twice.
  for (std::size_t k = rows.size(); k-- > 0 && count > fresh.size();) {
    if (oldDeleted[k]) continue;
    oldDeleted[k] = true;
    lastDeleted_.push_back(static_cast<std::int32_t>(k + 1));
    --count;
  }
  // The array changes before the batch, so that a table asking for counts, heights or cells during
  // the update finds the new feed. Deleted rows are numbered by the old array, inserted ones by
  // the new.
  rows = std::move(fresh);
  setHasArray(true);
  if (lastDeleted_.empty() && lastInserted_.empty()) return;
  auto paths = [](const std::vector<std::int32_t>& list) {
    std::vector<ui::IndexPath> out;
    for (std::int32_t row : list) out.push_back({0, row});
    return out;
  };
  ui::TableView* table = tableView().get();
  table->beginUpdates();
  if (!lastDeleted_.empty())
    table->deleteRowsAtIndexPaths_withRowAnimation(paths(lastDeleted_), ui::kTableViewRowAnimationBottom);
  if (!lastInserted_.empty())
    table->insertRowsAtIndexPaths_withRowAnimation(paths(lastInserted_), ui::kTableViewRowAnimationBottom);
  table->endUpdates();
}

std::shared_ptr<ui::TableViewCell> DailymileVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                const ui::IndexPath& path) {
  if (path.row == 0) return FeedVC::tableView_cellForRowAtIndexPath(table, path);
  auto cell = std::dynamic_pointer_cast<DailymileCell>(
      table->dequeueReusableCellWithIdentifier(DailymileCell::kReuseIdentifier));
  if (!cell) cell = std::make_shared<DailymileCell>(alive_, this);
  const FeedItem& item = array()[static_cast<std::size_t>(path.row - 1)];
  // Sets the entry before the photo, because setEntry clears the picture.
  cell->setEntry(std::static_pointer_cast<DailymileEntry>(item.source));
  if (item.pictureURL) {
    if (auto image = imageCache()->imageForID_url(item.pictureID, item.pictureURL)) {
      cell->setPicImage(image);
    } else {
      // Not in the cache yet: the download starts and the cell is listed once, to be given the
      // photo in imageCache_downloadedImage_imageID_url.
      imageCache()->downloadImageForID_url(item.pictureID, item.pictureURL);
      if (std::find(cellsAwaitingImage_.begin(), cellsAwaitingImage_.end(), cell.get()) == cellsAwaitingImage_.end())
        cellsAwaitingImage_.push_back(cell.get());
    }
  }
  return cell;
}

std::optional<float> DailymileVC::tableView_heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  if (path.row == 0) return FeedVC::tableView_heightForRowAtIndexPath(table, path);
  const DailymileEntry* entry = entryOf(array()[static_cast<std::size_t>(path.row - 1)]);
  return entry ? DailymileCell::heightForDailymileEntry_dailymileVC(*entry, this) : kMinimumHeight;
}

void DailymileVC::stopAwaiting(DailymileCell* cell) {
  cellsAwaitingImage_.erase(std::remove(cellsAwaitingImage_.begin(), cellsAwaitingImage_.end(), cell),
                            cellsAwaitingImage_.end());
}

void DailymileVC::imageCache_downloadedImage_imageID_url(ImageCache* cache, std::shared_ptr<gfx::Image> image,
                                                         const ns::Value& imageID, const std::string& url) {
  FeedVC::imageCache_downloadedImage_imageID_url(cache, image, imageID, url);
  // Works on a copy, since stopAwaiting erases from the list during the loop.
  std::vector<DailymileCell*> waiting = cellsAwaitingImage_;
  for (DailymileCell* cell : waiting) {
    // Several cells can show the same user, so the loop goes on after a match. Cells waiting for
    // someone else's photo stay listed.
    if (!cell->entry() || !cell->entry()->username || ns::Value(*cell->entry()->username) != imageID) continue;
    cell->setPicImage(image);
    stopAwaiting(cell);
  }
}

void DailymileVC::feedDidSelectItem(std::size_t index) {
  if (index >= array().size()) return;
  // Shared ownership keeps the entry alive for the menu and the composer, even if a merge replaces
  // the array meanwhile.
  itemSelected_ = std::static_pointer_cast<DailymileEntry>(array()[index].source);
  showItemMenu(this, {LocStr("DailymileComment")});
  if (auto selected = tableView()->indexPathForSelectedRow())
    tableView()->deselectRowAtIndexPath_animated(*selected, true);
}

void DailymileVC::actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) {
  if (sheet != actionSheet() || !itemSelected_) return;
  // Counted from the first button that is not a special one: 0 is the comment, 1 is reading aloud.
  const std::int32_t button = buttonIndex - sheet->firstOtherButtonIndex();
  if (button == 0) {
    if (IsAppOffline(true) || !Dailymile::dailymileCheckAndShowErrorAlert(true)) return;
    composeVCCommment_ = getComposeVCWithTitle(this, LocStr("DailymileComment"), gDailymileMaxMessageLength);
    presentCompose(composeVCCommment_);
  } else if (button == 1) {
    Announcements::queueDailymileAnnouncement_message_isComment(itemSelected_->displayName, itemSelected_->text,
                                                                itemSelected_->isComment);
    Announcements::playAutoMessageAnnouncements();
  }
}

void DailymileVC::note() {
  // The offline check comes first, and the service's own check runs only when the app is online.
  // Either one stops the composer from opening.
  if (IsAppOffline(true) || !Dailymile::dailymileCheckAndShowErrorAlert(true)) return;
  composeVCNote_ = getComposeVCWithTitle(this, LocStr("TabDailymile"), gDailymileMaxMessageLength);
  presentCompose(composeVCNote_);
}

void DailymileVC::composeVCSubmit(ComposeVC* composeVC) {
  const std::string text = composeVC->text();
  // No delegate: a failure shows its alert, and what was posted comes with the next refresh.
  if (composeVC == composeVCNote_.get()) {
    // A new note cancels the one still being sent. Note and comment have separate calls, so
    // neither cancels the other.
    if (dailymileNote_) dailymileNote_->cancel();
    dailymileNote_ = std::make_unique<Dailymile>();
    dailymileNote_->setAlertOnError(true);
    dailymileNote_->apiNote(text);
    // Comes last: the text was copied at the top, so nothing more is needed from the composer.
    dropCompose(composeVC, {&composeVCNote_});
  } else if (composeVC == composeVCCommment_.get() && itemSelected_) {
    if (dailymileEntryComment_) dailymileEntryComment_->cancel();
    dailymileEntryComment_ = std::make_unique<Dailymile>();
    dailymileEntryComment_->setAlertOnError(true);
    dailymileEntryComment_->apiEntry_comment(itemSelected_->entryID.value_or(""), text);
    dropCompose(composeVC, {&composeVCCommment_});
  }
}

bool DailymileVC::composeVCCancel(ComposeVC* composeVC) {
  // Either composer can be cancelled here, so both holders are passed along.
  dropCompose(composeVC, {&composeVCNote_, &composeVCCommment_});
  return true;
}

DailymileNC::DailymileNC() : ui::NavigationController(std::make_shared<DailymileVC>()) {}

}  // namespace kelvo
