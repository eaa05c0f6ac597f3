/*
 * Shows the Facebook wall as a feed and lets the user post, comment or have an entry announced.
 * FacebookWall owns the data: feedItemsSince turns it into feed items, and each wall update
 * notification runs merge, which animates the difference into the table. Table row 0 is not an
 * entry, so entry i sits at row i + 1 throughout. A tap stores the post in itemSelected_, which
 * the menu and later the submitted comment both rely on.
 */
#include "social/facebook/FacebookVC.h"

#include <algorithm>
#include <cctype>

#include "announcements/Announcements.h"
#include "announcements/Speak.h"
#include "foundation/AppShell.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "social/facebook/FacebookSettingsVC.h"
#include "ui/TabBarController.h"

namespace kelvo {

namespace {

// The item keeps the post itself as its source, so the cell, the comparison and the menu can get
// back to fields a feed item lacks, such as the post ID.
FeedItem itemFromPost(const std::shared_ptr<FacebookPost>& post) {
  FeedItem item;
  item.date = post->time;
  item.name = post->userName;
  item.text = post->text;
  if (post->userID) item.pictureID = ns::Value(*post->userID);
  item.pictureURL = post->picURL;
  item.source = post;
  return item;
}

// The cast is unchecked and holds because itemFromPost puts a FacebookPost in source. An empty
// source gives null, which callers must handle.
const FacebookPost* postOf(const FeedItem& item) { return static_cast<const FacebookPost*>(item.source.get()); }

// The same wall entry: two comments with one comment ID, or two posts with one post ID.
bool sameEntry(const FeedItem& a, const FeedItem& b) {
  const FacebookPost* p = postOf(a);
  const FacebookPost* q = postOf(b);
  if (!p || !q || p->isComment != q->isComment) return false;
  return p->isComment ? p->commentID == q->commentID : p->postID == q->postID;
}

constexpr gfx::Color kCommentColor = gfx::Color::colorWithRed_green_blue_alpha(0.95f, 0.97f, 1.0f, 1);

}  // namespace

// ---- FacebookPostCell ----

FacebookPostCell::FacebookPostCell(FacebookVC* facebookVC, std::weak_ptr<const bool> alive)
    : FeedCell(facebookVC, std::move(alive), "FacebookPostVC") {
  // The labels show the ground, white for a post and pale blue for a comment.
  for (ui::Label* label : {nameLabel(), sinceTextLabel(), messageLabel()})
    label->setBackgroundColor(gfx::Color::clearColor());
  messageLabel()->setTextColor(gfx::Color::darkGrayColor());
  sinceTextLabel()->setTextAlignment(gfx::kTextAlignmentRight);
}

// Text 18 high would need 48 and gets the minimum of 60; text 50 high gets 80.
float FacebookPostCell::rowHeightForText(const std::string& text) {
  return std::max(60.0f, textSize(text, kTextWidth).height + 30);
}

// Posts have the picture on the right and comments on the left, with the labels in the remaining
// space. The label texts must be set beforehand, because the widths and heights are measured from
// them.
void FacebookPostCell::layoutItem(const FeedItem& item, float width) {
  const FacebookPost* post = postOf(item);
  isComment_ = post && post->isComment;
  userID_ = post ? post->userID : std::nullopt;
  // The labels take what the picture and three margins leave: kTextWidth on a phone-wide table.
  const float labelWidth = std::max(40.0f, width - kPictureSize - 3 * kMargin);
  const float pictureX = isComment_ ? kMargin : width - kMargin - kPictureSize;
  const float labelX = isComment_ ? kMargin + kPictureSize + kMargin : kMargin;
  picView()->setFrame(gfx::RectMake(pictureX, kMargin, kPictureSize, kPictureSize));

  const float lineHeight = nameLineHeight();
  // The age is given its room first and the name gets what is left, so a long name is shortened
  // and the age stays readable. The margin between them is dropped when there is no age.
  const float ageWidth =
      std::min(labelWidth, gfx::sizeWithFont(sinceTextLabel()->text(), sinceTextLabel()->font()).width);
  sinceTextLabel()->setFrame(gfx::RectMake(labelX + labelWidth - ageWidth, kMargin, ageWidth, lineHeight));
  const float nameRoom = std::max(0.0f, labelWidth - ageWidth - (ageWidth > 0 ? kMargin : 0));
  const float nameWidth = std::min(nameRoom, gfx::sizeWithFont(nameLabel()->text(), nameLabel()->font()).width);
  nameLabel()->setFrame(gfx::RectMake(labelX, kMargin, nameWidth, lineHeight));
  const float textHeight = textSize(messageLabel()->text(), labelWidth).height;
  messageLabel()->setFrame(gfx::RectMake(labelX, kMargin + lineHeight, labelWidth, textHeight));

  const gfx::Color ground = isComment_ ? kCommentColor : gfx::Color::whiteColor();
  setBackgroundColor(ground);
  contentView()->setBackgroundColor(ground);
  // The height never falls below the picture with its top margin, so a short text does not cut the
  // picture off.
  setHeight(std::max(kPictureSize + kMargin, kMargin + lineHeight + textHeight));
}

// ---- FacebookVC ----

FacebookVC::FacebookVC() : FeedVC(facebookWallMaxPosts) {
  setTitle(LocStr("TabFacebook"));
  navigationItem()->setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemCompose, this, [this](ns::Object*) { compose(); }));
  // Decided once, at creation; the first viewDidAppear acts on it. Offline there is no point in
  // leading the user to a login.
  pushToSettings_ = !TXFacebook::facebookConnected() && !gAppOffline;
  imageUnknown_ = gfx::Image::imageNamed("iconFacebookUnknown.png");
  ns::NotificationCenter::defaultCenter().addObserver(this, "FacebookWallUpdatedNotification",
                                                      [this](const ns::Notification&) { merge(); });
}

FacebookVC::~FacebookVC() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  // A compose screen may outlive this one and would otherwise call a destroyed delegate.
  for (auto* compose : {&composeVCCompose_, &composeVCCommment_})
    if (*compose) (*compose)->setDelegate(nullptr);
}

// The argument is ignored: the result is the whole wall, up to the maximum. Null posts are skipped
// and do not count towards it, and a missing wall gives an empty list.
std::vector<FeedItem> FacebookVC::feedItemsSince(const FeedItem*) {
  std::vector<FeedItem> items;
  for (const auto& post : FacebookWall::wall().value_or(std::vector<std::shared_ptr<FacebookPost>>{})) {
    if (items.size() == facebookWallMaxPosts) break;
    if (post) items.push_back(itemFromPost(post));
  }
  return items;
}

// Being offline is named first, since neither enabling nor connecting would help then.
std::string FacebookVC::feedPanelText() {
  if (gAppOffline) return ns::format(LocStr("AppOfflineTitleFmt").c_str(), GetAppName());
  return LocStr(TXFacebook::facebookEnabled() ? "FacebookNotConnectedMsg" : "FacebookNotEnabledMsg");
}

void FacebookVC::feedOpenSettings() {
  // The true makes the settings screen close itself after a successful login, which leads back to
  // the feed.
  if (auto* nav = navigationController())
    nav->pushViewController_animated(std::make_shared<FacebookSettingsVC>(true), true);
}

void FacebookVC::merge() {
  lookBusy(false);
  // After a failed update the entries on screen stay; the busy state has already been ended above.
  if (FacebookWall::updateFailed()) return;
  std::vector<FeedItem> fresh = feedItemsSince(nullptr);
  preloadImages(fresh);
  // A hidden tab keeps what it shows: the refresh of its next appearance brings it up to date.
  if (!isViewLoaded() || !view()->window() || AppShell::applicationResignedActive()) return;
  std::vector<FeedItem>& array = mutableArray();
  // The first fill needs no animation, so the table is simply reloaded.
  if (array.empty()) {
    array = std::move(fresh);
    setHasArray(true);
    tableView()->reloadData();
    return;
  }
  std::vector<ui::IndexPath> inserted, deleted;
  std::size_t j = 0;
  // Walks both lists in order. The old entries that match are the first j, and a fresh entry that
  // differs from the next old one counts as inserted. An old entry missing from the fresh list
  // therefore stops the matching, and the rows from there on are replaced.
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    if (j < array.size() && sameEntry(fresh[i], array[j])) {
      fresh[i] = array[j];  // the shown entry stays the same object
      ++j;
    } else {
      inserted.push_back({0, static_cast<std::int32_t>(i + 1)});
    }
  }
  const std::size_t oldCount = array.size();
  // n is the number of old entries left unmatched, taken from the end. Old A B C with fresh X A B:
  // X is inserted at row 1, n = 3 + 1 - 3 = 1, and old row 3 is deleted. Old A B C with fresh A C:
  // C is inserted at row 2, n = 3 + 1 - 2 = 2, and old rows 2 and 3 go.
  const std::size_t n = oldCount + inserted.size() > fresh.size() ? oldCount + inserted.size() - fresh.size() : 0;
  for (std::size_t r = oldCount - std::min(n, oldCount) + 1; r <= oldCount; ++r)
    deleted.push_back({0, static_cast<std::int32_t>(r)});
  // The array must be replaced before endUpdates, when the table compares its new row count with
  // the deletions and insertions. Deletions are given in old row numbers, insertions in new ones.
  array = std::move(fresh);
  ui::TableView* table = tableView().get();
  table->beginUpdates();
  if (!deleted.empty()) table->deleteRowsAtIndexPaths_withRowAnimation(deleted, ui::kTableViewRowAnimationBottom);
  if (!inserted.empty()) table->insertRowsAtIndexPaths_withRowAnimation(inserted, ui::kTableViewRowAnimationBottom);
  table->endUpdates();
}

void FacebookVC::viewWillAppear(bool animated) {
  // An empty list is taken from the wall again, even when an earlier appearance found the wall empty.
  if (array().empty()) setHasArray(false);
  FeedVC::viewWillAppear(animated);
}

std::shared_ptr<ui::TableViewCell> FacebookVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                               const ui::IndexPath& path) {
  std::shared_ptr<ui::TableViewCell> cell = FeedVC::tableView_cellForRowAtIndexPath(table, path);
  // Row 0 and rows past the entries have no item behind them, and indexing the array for them
  // would run out of bounds.
  if (path.row < 1 || static_cast<std::size_t>(path.row) > array().size()) return cell;
  if (!array()[static_cast<std::size_t>(path.row - 1)].pictureURL)
    if (auto* post = dynamic_cast<FacebookPostCell*>(cell.get())) post->setPicture(imageUnknown_);
  return cell;
}

void FacebookVC::viewDidAppear(bool animated) {
  FeedVC::viewDidAppear(animated);
  if (!pushToSettings_) return;
  // Cleared before the push, so coming back from the settings does not open them again.
  pushToSettings_ = false;
  perform_.after(0.1, "pushToSettings", [this] { feedOpenSettings(); });
}

void FacebookVC::feedDidSelectItem(std::size_t index) {
  if (index >= array().size()) return;
  // Holds the post itself rather than its index, since a merge may move or remove the row while
  // the menu or the compose screen is open.
  itemSelected_ = std::static_pointer_cast<FacebookPost>(array()[index].source);
  showItemMenu(this, {LocStr("FacebookComment")});
}

void FacebookVC::actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) {
  if (sheet != actionSheet() || !itemSelected_) return;
  // Counted from the first ordinary button: 0 is the comment title passed to showItemMenu, 1
  // announces the entry. Other values just clear the row's selection below.
  const std::int32_t button = buttonIndex - sheet->firstOtherButtonIndex();
  if (button == 0) {
    // Both checks can show their own alert, so nothing more is reported here when one of them
    // stops the comment.
    if (IsAppOffline(true) || !TXFacebook::facebookCheckAndShowErrorAlert(true)) return;
    composeVCCommment_ = getComposeVCWithTitle(this, LocStr("FacebookComment"), gFacebookMaxMessageLength);
    presentCompose(composeVCCommment_);
  } else if (button == 1) {
    Announcements::queueFacebookAnnouncement_message_isComment(itemSelected_->userName, itemSelected_->text,
                                                               itemSelected_->isComment);
    Announcements::playAutoMessageAnnouncements();
  }
  if (isViewLoaded()) {
    if (auto selected = tableView()->indexPathForSelectedRow())
      tableView()->deselectRowAtIndexPath_animated(*selected, true);
  }
}

void FacebookVC::compose() {
  if (IsAppOffline(true) || !TXFacebook::facebookCheckAndShowErrorAlert(true)) return;
  composeVCCompose_ = getComposeVCWithTitle(this, LocStr("TabFacebook"), gFacebookMaxMessageLength);
  presentCompose(composeVCCompose_);
}

void FacebookVC::composeVCSubmit(ComposeVC* composeVC) {
  const std::string text = composeVC->text();
  // Which compose screen sent the text decides between a new status and a comment, so the two
  // pointers must stay set until dropCompose runs.
  if (composeVC == composeVCCompose_.get()) {
    // Kept in a member so that the object outlives this method while it posts.
    txFacebookSetStatus_ = std::make_shared<TXFacebook>();
    txFacebookSetStatus_->setShowAlertOnError(true);
    txFacebookSetStatus_->facebookSetStatus(text);
  } else if (composeVC == composeVCCommment_.get() && itemSelected_) {
    // A comment on a comment goes to its post.
    txFacebookAddComment_ = std::make_shared<TXFacebook>();
    txFacebookAddComment_->setShowAlertOnError(true);
    txFacebookAddComment_->facebookAddComment_postID(text, itemSelected_->postID);
  }
  dropCompose(composeVC, {&composeVCCompose_, &composeVCCommment_});
}

bool FacebookVC::composeVCCancel(ComposeVC* composeVC) {
  dropCompose(composeVC, {&composeVCCompose_, &composeVCCommment_});
  return true;
}

FacebookNC::FacebookNC() : ui::NavigationController(std::make_shared<FacebookVC>()) {}

}  // namespace kelvo
