/*
 * Shows the friends timeline as a feed and sends tweets, replies, retweets and a follow request
 * from it. Statuses come in through feedItemsSince(), with merge() run whenever a timeline update
 * ends. What the user submits goes out as a Twitter request with this screen as delegate, and the
 * callbacks find out by pointer which request ended. itemSelected_ carries the chosen status from
 * the item menu to the submitted text.
 */
#include "social/twitter/TwitterVC.h"

#include <sqlite3.h>
#include <algorithm>
#include <cctype>
#include <utility>

#include "announcements/Announcements.h"
#include "announcements/Speak.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "ns/Text.h"
#include "social/twitter/TwitterSettingsVC.h"
#include "storage/SQLStatement.h"
#include "ui/NavigationBar.h"
#include "ui/TabBarController.h"

namespace kelvo {

namespace {

// The status itself travels along as the item's source, so the menu can get back to its ID and
// text. The shared pointer keeps it alive after the timeline has dropped it.
FeedItem itemFromStatus(const std::shared_ptr<TwitterStatus>& status) {
  FeedItem item;
  item.date = status->createdAt;
  item.name = status->screenName;
  item.text = status->text;
  if (status->userID) item.pictureID = ns::Value(*status->userID);
  item.pictureURL = status->profileImageURL;
  item.source = status;
  return item;
}

// The cast is unchecked; it holds because itemFromStatus() puts a TwitterStatus into each source.
TwitterStatus* statusOf(const FeedItem& item) { return static_cast<TwitterStatus*>(item.source.get()); }

// Without a usable database the answer is true, so the question is not put when its answer could
// not be stored. A missing row counts as not yet asked.
bool askedToFollow() {
  if (!gSQL || gSQLReleaseCalled) return true;
  SQLStatement stmt("SELECT askedToFollow FROM kelvo WHERE key=1");
  return stmt.step() == SQLITE_ROW && stmt.columnBOOL();
}

void setAskedToFollow() {
  if (!gSQL || gSQLReleaseCalled) return;
  SQLStatement::executeWithSQL("UPDATE kelvo SET askedToFollow=1 WHERE key=1");
}

}  // namespace

TwitterTweetCell::TwitterTweetCell(TwitterVC* twitterVC, std::weak_ptr<const bool> alive)
    : FeedCell(twitterVC, std::move(alive)) {}

// The constructor accepts just a TwitterVC as owner, which makes this downcast valid.
TwitterVC* TwitterTweetCell::twitterVC() const { return static_cast<TwitterVC*>(owner()); }

TwitterVC::TwitterVC() : FeedVC(kMaxStatuses) {
  setTitle(LocStr("TabTwitter"));
  navigationItem()->setRightBarButtonItem(
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemCompose, this, [this](ns::Object*) { compose(); }));
  // Decided once, at construction: a user who is online but not signed in is taken to the settings
  // on the first appearance.
  pushToSettings_ = !Twitter::twitterSignedIn() && !gAppOffline;
  // This notification also follows a failed update, so merge() must cope with nothing new.
  ns::NotificationCenter::defaultCenter().addObserver(this, "TwitterFriendsTimelineUpdatedNotification",
                                                      [this](const ns::Notification&) { merge(); });
}

TwitterVC::~TwitterVC() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  // Compose screens and the alert are shared objects that may outlive this one, so their delegate
  // is cleared; the requests are owned here and are cancelled.
  for (auto* compose : {&composeVCCompose_, &composeVCReply_, &composeVCRetweet_})
    if (*compose) (*compose)->setDelegate(nullptr);
  for (auto* call : {&twitterApiStatusesUpdate_, &twitterApiStatusesFriendshipsCreate_})
    if (*call) (*call)->cancel();
  if (followAlert_) followAlert_->setDelegate(nullptr);
}

std::vector<FeedItem> TwitterVC::feedItemsSince(const FeedItem* newestShown) {
  std::optional<ns::Decimal> sinceID;
  // With no item shown there is no since-ID, and all held statuses are returned. A nullopt from
  // the timeline becomes an empty list.
  if (newestShown && statusOf(*newestShown)) sinceID = statusOf(*newestShown)->tweetID;
  std::vector<FeedItem> items;
  for (const auto& status :
       TwitterFriendsTimeline::statusesSinceID(sinceID).value_or(std::vector<std::shared_ptr<TwitterStatus>>{}))
    if (status) items.push_back(itemFromStatus(status));
  return items;
}

std::string TwitterVC::feedToolbarTitle() { return ns::format("@%@", Twitter::screenName()); }

std::string TwitterVC::feedPanelText() {
  if (gAppOffline) return ns::format(LocStr("AppOfflineTitleFmt").c_str(), GetAppName());
  return LocStr(Twitter::twitterEnabled() ? "TwitterNotSignedInMsg" : "TwitterNotEnabledMsg");
}

void TwitterVC::feedOpenSettings() {
  if (auto* nav = navigationController())
    nav->pushViewController_animated(TwitterSettingsVC::initWithPopUpOnSignIn(false), true);
}

void TwitterVC::viewWillAppear(bool animated) {
  FeedVC::viewWillAppear(animated);
  // The question's text is English and not localised, hence the language test. The alert pointer
  // is not cleared after an answer, so one screen asks at most once, even if storing the answer
  // failed.
  if (!feedFullyEnabled() || ns::asciiLower(GetSupportedLanguage()) != "en" || askedToFollow() || followAlert_) return;
  followAlert_ =
      std::make_shared<ui::AlertView>(ns::format("Follow %@?", GetAppName()), "Get the latest updates, tips, and news.",
                                      this, LocStr("No"), std::vector<std::string>{LocStr("Yes")});
  followAlert_->show();
}

void TwitterVC::viewDidAppear(bool animated) {
  FeedVC::viewDidAppear(animated);
  if (!pushToSettings_) return;
  // Cleared before the push, so coming back from the settings does not push them again.
  pushToSettings_ = false;
  // Unlike feedOpenSettings(), this asks the settings to pop after a sign-in, which brings the
  // user back to the feed.
  perform_.after(0.1, "pushToSettings", [this] {
    if (auto* nav = navigationController())
      nav->pushViewController_animated(TwitterSettingsVC::initWithPopUpOnSignIn(true), true);
  });
}

void TwitterVC::alertView_clickedButtonAtIndex(ui::AlertView* alert, std::int32_t buttonIndex) {
  if (alert != followAlert_.get()) return;
  if (buttonIndex != alert->cancelButtonIndex()) {
    if (twitterApiStatusesFriendshipsCreate_) twitterApiStatusesFriendshipsCreate_->cancel();
    twitterApiStatusesFriendshipsCreate_ = std::make_unique<Twitter>();
    twitterApiStatusesFriendshipsCreate_->setDelegate(this);
    twitterApiStatusesFriendshipsCreate_->apiStatusesFriendshipsCreateWithScreenName(GetAppName());
  }
  // Either button counts as asked, and the result of the follow request is not awaited.
  setAskedToFollow();
}

void TwitterVC::feedDidSelectItem(std::size_t index) {
  if (index >= array().size()) return;
  // Holds the status itself, not the index, because a merge may shift the rows while the menu is
  // open.
  itemSelected_ = std::static_pointer_cast<TwitterStatus>(array()[index].source);
  showItemMenu(this, {LocStr("TwitterReply"), LocStr("TwitterRetweet")});
}

void TwitterVC::actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) {
  if (sheet != actionSheet() || !itemSelected_) return;
  // Counts from the first ordinary button: if that has index 1, a tap on index 2 gives 1, a
  // retweet. 0 is a reply, 2 reads the status aloud, and other values do nothing.
  const std::int32_t button = buttonIndex - sheet->firstOtherButtonIndex();
  const std::string screenName = itemSelected_->screenName.value_or("");
  if (button == 0 || button == 1) {
    if (IsAppOffline(true) || !Twitter::twitterCheckAndShowErrorAlert(true)) return;
    auto compose =
        getComposeVCWithTitle(this, LocStr(button == 0 ? "TwitterReply" : "TwitterRetweet"), gTwitterMaxMessageLength);
    // For a screen name "ann" and the text "Hi", a reply starts as "@ann " and a retweet as "RT
    // @ann: Hi". Absent fields become empty text.
    compose->setText(button == 0 ? ns::format("@%@ ", screenName)
                                 : ns::format("RT @%@: %@", screenName, itemSelected_->text.value_or("")));
    (button == 0 ? composeVCReply_ : composeVCRetweet_) = compose;
    presentCompose(compose);
  } else if (button == 2) {
    // Queues the full user name, not the screen name, then starts playback of the queue.
    Announcements::queueTwitterAnnouncement_message(itemSelected_->userName, itemSelected_->text);
    Announcements::playAutoMessageAnnouncements();
  }
}

void TwitterVC::compose() {
  if (IsAppOffline(true) || !Twitter::twitterCheckAndShowErrorAlert(true)) return;
  composeVCCompose_ = getComposeVCWithTitle(this, LocStr("TabTwitter"), gTwitterMaxMessageLength);
  presentCompose(composeVCCompose_);
}

void TwitterVC::composeVCSubmit(ComposeVC* composeVC) {
  std::optional<ns::Decimal> replyTo;
  // The slot that holds the compose screen tells what is being sent. A plain tweet gets no reply
  // ID, even when a selection is left over from an earlier menu.
  if ((composeVC == composeVCReply_.get() || composeVC == composeVCRetweet_.get()) && itemSelected_)
    replyTo = itemSelected_->tweetID;
  // The text and the reply ID are copied first, because the compose screen may be gone after
  // dropCompose() and the selection is cleared below.
  const std::string text = composeVC->text();
  dropCompose(composeVC, {&composeVCCompose_, &composeVCReply_, &composeVCRetweet_});
  itemSelected_.reset();
  // A new submission replaces one still under way.
  if (twitterApiStatusesUpdate_) twitterApiStatusesUpdate_->cancel();
  twitterApiStatusesUpdate_ = std::make_unique<Twitter>();
  twitterApiStatusesUpdate_->setDelegate(this);
  twitterApiStatusesUpdate_->apiStatusesUpdateWithStatus_inReplyToStatusID(text, replyTo);
}

bool TwitterVC::composeVCCancel(ComposeVC* composeVC) {
  dropCompose(composeVC, {&composeVCCompose_, &composeVCReply_, &composeVCRetweet_});
  itemSelected_.reset();
  return true;
}

void TwitterVC::twitterApiSucceeded_response_isDuplicateUpdate(Twitter* twitter, const ns::Value&,
                                                               bool isDuplicateUpdate) {
  if (twitter == twitterApiStatusesUpdate_.get()) {
    // Moving the request aside empties the slot for the next tweet, while the object survives
    // until its callback has returned.
    finished_ = std::move(twitterApiStatusesUpdate_);
    // A duplicate arrives as a success, so the user has to be told separately that nothing new was
    // posted.
    if (isDuplicateUpdate) Twitter::showDuplicateAlert();
  } else if (twitter == twitterApiStatusesFriendshipsCreate_.get()) {
    finished_ = std::move(twitterApiStatusesFriendshipsCreate_);
  }
  perform_.after(0, "releaseFinished", [this] { finished_.reset(); });
}

void TwitterVC::twitterApiFailed_error_textResponse_textContentType(Twitter* twitter,
                                                                    const std::optional<ns::Error>& error,
                                                                    const std::optional<std::string>& textResponse,
                                                                    const std::optional<std::string>& textContentType) {
  // A failed tweet and a failed follow request have different alerts. A request that matches
  // neither slot shows none.
  if (twitter == twitterApiStatusesUpdate_.get()) {
    finished_ = std::move(twitterApiStatusesUpdate_);
    Twitter::showTweetPostFailedAlertWithError_textResponse_textContentType(error, textResponse, textContentType);
  } else if (twitter == twitterApiStatusesFriendshipsCreate_.get()) {
    finished_ = std::move(twitterApiStatusesFriendshipsCreate_);
    Twitter::showErrorAlertWithError_textResponse_textContentType(error, textResponse, textContentType);
  }
  perform_.after(0, "releaseFinished", [this] { finished_.reset(); });
}

TwitterNC::TwitterNC() : ui::NavigationController(std::make_shared<TwitterVC>()) {}

}  // namespace kelvo
