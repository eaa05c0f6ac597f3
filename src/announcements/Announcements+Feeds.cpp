// New posts of the social services, read aloud: each feed is scanned for what
// is new since the last scan, oldest first, and the writers are filtered.
#include <algorithm>
#include <cctype>

#include "announcements/Announcements.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "ns/Format.h"
#include "social/dailymile/Dailymile.h"
#include "social/dailymile/DailymilePersonEntries.h"
#include "social/facebook/FacebookWall.h"
#include "social/facebook/TXFacebook.h"
#include "social/twitter/Twitter.h"
#include "social/twitter/TwitterFriendsTimeline.h"

namespace kelvo {

namespace {

std::string trimmed(const std::string& s) {
  // The cast is needed because std::isspace is undefined for negative values, which the bytes of
  // non-ASCII text can have where char is signed.
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  auto b = std::find_if_not(s.begin(), s.end(), blank);
  auto e = std::find_if_not(s.rbegin(), s.rend(), blank).base();
  // For a string of nothing but blanks, b stops at the end and e at the start, so b < e fails and
  // the result is empty.
  return b < e ? std::string(b, e) : std::string();
}

// A missing name gives no text at all, and playNextAutoMessageAnnouncement then leaves the sender
// part out.
std::optional<std::string> fromUser(const char* formatKey, const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  return ns::format(LocStr(formatKey).c_str(), *name);
}

// One walk over a Facebook or Dailymile feed (oldest first): an item is new when
// its time is later than the newest one queued by earlier walks, or equal to it
// once this walk has queued something; it is queued once, unless it is the user's
// own or its writer fails the white list. The feed lists each post's comments
// after the post, so the walk meets a comment before its older post: comparing
// with the walk's own latest item would drop a new post that came with a comment.
struct FeedItem {
  std::string key;
  std::optional<ns::Date> time;
  std::optional<std::string> writer;
  std::optional<std::string> text;
  bool isComment;
};

// The time and the key set belong to the caller and carry over from walk to walk; they change when
// an item is queued. An item turned down by the writer check is not recorded, so a later walk can
// still take it after a change of the white list, provided the time has not moved past it.
template <class Queue>
void walkFeed(const std::vector<FeedItem>& items, ns::Date* lastUpdateTime, std::set<std::string>* announced,
              const std::string& ownName, bool (*whiteListOK)(const std::string&), Queue queue) {
  bool queuedOne = false;
  // Stays fixed for the whole walk. With 100 here, a comment at 105 and then its post at 103 are
  // both later than 100 and both get queued, though *lastUpdateTime already stands at 105 when the
  // post is reached.
  const ns::Date previousUpdateTime = *lastUpdateTime;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const FeedItem& item = *it;
    // An item without a time cannot be placed before or after the last update, so it is never
    // queued.
    if (!item.time) continue;
    const double since = item.time->timeIntervalSinceDate(previousUpdateTime);
    if (!(since > 0 || (since == 0 && queuedOne))) continue;
    // An item that shares the previous update time gets past the time test once something has been
    // queued; its key keeps it from being read out a second time.
    if (announced->count(item.key)) continue;
    const std::string writer = item.writer.value_or("");
    if (writer == ownName || !whiteListOK(writer)) continue;
    queue(item.writer, item.text, item.isComment);
    announced->insert(item.key);
    // The time never moves back: after the comment at 105, the post at 103 leaves it at 105.
    if (item.time->timeIntervalSinceDate(*lastUpdateTime) > 0) *lastUpdateTime = *item.time;
    queuedOne = true;
  }
}

}  // namespace

// An empty list lets everybody through. Otherwise the name must equal one comma-separated entry
// exactly, with case and blanks counting: "Ann, Bob" holds the entry " Bob", which does not match
// "Bob".
bool Announcements::okWithUserWhiteList(const std::string& whiteList, const std::string& name) {
  if (whiteList.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = whiteList.find(',', start);
    // For "ann,bob" the first pass compares "ann" and moves start to 4; the second finds no comma
    // and compares the rest, "bob". After a trailing comma start equals the length, which compare
    // accepts as an empty entry.
    if (whiteList.compare(start, comma == std::string::npos ? std::string::npos : comma - start, name) == 0)
      return true;
    if (comma == std::string::npos) return false;
    start = comma + 1;
  }
}

bool Announcements::okWithTwitterUserWhiteList(const std::string& name) {
  return okWithUserWhiteList(Twitter::userWhiteList(), name);
}
bool Announcements::okWithFacebookUserWhiteList(const std::string& name) {
  return okWithUserWhiteList(TXFacebook::userWhiteList(), name);
}
bool Announcements::okWithDailymileUserWhiteList(const std::string& name) {
  return okWithUserWhiteList(Dailymile::userWhiteList(), name);
}

void Announcements::queueTwitterAnnouncement_message(const std::optional<std::string>& name,
                                                     const std::optional<std::string>& text) {
  if (!shared()) return;
  std::optional<std::string> message = text;
  const std::string mention = ns::format("@%@", Twitter::screenName());
  // A tweet that opens with the user's own mention is spoken without it: for the screen name ann,
  // "@ann well done" becomes "well done".
  if (message && message->rfind(mention, 0) == 0) message = trimmed(message->substr(mention.size()));
  shared()->queue(fromUser("TwitterTweetFromUserFmt", name), message);
}

void Announcements::queueFacebookAnnouncement_message_isComment(const std::optional<std::string>& name,
                                                                const std::optional<std::string>& text,
                                                                bool isComment) {
  if (!shared()) return;
  shared()->queue(fromUser(isComment ? "FacebookCommentFromUserFmt" : "FacebookMessageFromUserFmt", name), text);
}

void Announcements::queueDailymileAnnouncement_message_isComment(const std::optional<std::string>& name,
                                                                 const std::optional<std::string>& text,
                                                                 bool isComment) {
  if (!shared()) return;
  shared()->queue(fromUser(isComment ? "DailymileCommentFromUserFmt" : "DailymileMessageFromUserFmt", name), text);
}

// Type 0 turns the feature off, type 1 takes just the tweets that begin with the user's mention,
// and other values take the whole timeline. The user's own tweets are left out in each case.
void Announcements::twitterNewStatuses() {
  const std::int32_t type = Twitter::twitterAnnouncementsType();
  if (type == 0) return;
  const auto statuses = TwitterFriendsTimeline::statusesSinceID(twitterAnnouncementStatusesSinceID_);
  if (!statuses || statuses->empty()) return;
  // The front entry is the newest, since the loop below runs from the back. The mark moves on
  // before the filters run, so a tweet they reject is not fetched again by the next call.
  if (statuses->front()) twitterAnnouncementStatusesSinceID_ = statuses->front()->tweetID;
  const std::string screenName = Twitter::screenName();
  const std::string mention = ns::format("@%@", screenName);
  for (auto it = statuses->rbegin(); it != statuses->rend(); ++it) {
    const TwitterStatus* s = it->get();
    if (!s) continue;
    // Tweets written before the app started are passed over; one without a creation time is let
    // through.
    if (s->createdAt && s->createdAt->timeIntervalSinceDate(gAppStartTime) < 0) continue;
    if (type == 1 && s->text.value_or("").rfind(mention, 0) != 0) continue;
    if (s->screenName.value_or("") == screenName) continue;
    if (!okWithTwitterUserWhiteList(s->screenName.value_or(""))) continue;
    queueTwitterAnnouncement_message(s->userName, s->text);
  }
  playAutoMessageAnnouncements();
}

void Announcements::facebookWallUpdated() {
  if (TXFacebook::facebookAnnouncementsType() == 0) return;
  const auto wall = FacebookWall::wall();
  if (!wall || wall->empty()) return;
  std::vector<FeedItem> items;
  for (const auto& p : *wall) {
    if (!p) continue;
    // Posts and comments share one key set, so a comment must go in under its own ID and not under
    // that of its post. The feed's order is kept because walkFeed does the reversing.
    items.push_back(
        {p->isComment ? p->commentID.value_or("") : p->postID, p->time, p->userName, p->text, p->isComment});
  }
  walkFeed(items, &facebookAnnouncementLastUpdateTime_, &facebookAnnouncedList_, TXFacebook::userName(),
           &okWithFacebookUserWhiteList, &queueFacebookAnnouncement_message_isComment);
  // Safe to call when nothing was queued: with an empty queue the playing flag is set and cleared
  // again at once.
  playAutoMessageAnnouncements();
}

void Announcements::dailymileEntriesUpdated() {
  if (Dailymile::dailymileAnnouncementsType() == 0) return;
  const auto entries = DailymilePersonEntries::entries();
  if (!entries || entries->empty()) return;
  std::vector<FeedItem> items;
  for (const auto& e : *entries) {
    if (!e) continue;
    // Here the post's ID may be missing as well as the comment's, so the fallback to an empty key
    // covers both.
    items.push_back(
        {(e->isComment ? e->commentID : e->entryID).value_or(""), e->time, e->displayName, e->text, e->isComment});
  }
  walkFeed(items, &dailymileAnnouncementLastUpdateTime_, &dailymileAnnouncedList_, Dailymile::displayName(),
           &okWithDailymileUserWhiteList, &queueDailymileAnnouncement_message_isComment);
  playAutoMessageAnnouncements();
}

}  // namespace kelvo
