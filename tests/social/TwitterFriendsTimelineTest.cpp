// The friends timeline against the fake service: how many statuses it keeps,
// its known IDs, its notifications and polling; and the announcements reading
// the new ones aloud, filtered by type, own name and white list, oldest first.

#include <string>
#include <vector>

#include "SocialTestSupport.h"
#include "announcements/Announcements.h"
#include "announcements/AudioList.h"
#include "ns/NotificationCenter.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// n statuses with IDs from `first` up, newest first; IDs sit above 2^53.
std::vector<FakeTwitter::Status> statuses(int first, int n, const std::string& screenName = "friend") {
  std::vector<FakeTwitter::Status> out;
  // Counting down puts the highest ID first, the order in which the fake timeline is filled:
  // statuses(21, 40) starts with "status 60" and ends with "status 21".
  for (int i = first + n - 1; i >= first; --i)
    out.push_back({std::to_string(9007199254740000LL + i), "status " + std::to_string(i), screenName, "Friend"});
  return out;
}

// The fixture writes both timeline notifications into `posted` in the order they arrive. update()
// watches that list for the end of an update, and the tests compare it to see what was announced.
class TwitterFriendsTimelineTest : public SocialTest {
 protected:
  void SetUp() override {
    SocialTest::SetUp();
    auto& center = ns::NotificationCenter::defaultCenter();
    // Both observers are registered under `this`, so the one removeObserver(this) in TearDown
    // drops the pair.
    center.addObserver(this, "TwitterFriendsTimelineNewStatusesNotification",
                       [this](const ns::Notification&) { posted.push_back("New"); });
    center.addObserver(this, "TwitterFriendsTimelineUpdatedNotification",
                       [this](const ns::Notification&) { posted.push_back("Updated"); });
  }
  void TearDown() override {
    // The center outlives the fixture, and the lambdas write to `posted` through `this`. They have
    // to go before the fixture does.
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    SocialTest::TearDown();
  }
  // One update, run to its end.
  bool update(bool showAlert = false) {
    // The size is taken before the update starts, so an "Updated" left from an earlier update
    // can't end the wait, and one posted during the call itself is still seen.
    const std::size_t before = posted.size();
    TwitterFriendsTimeline::updateAndShowAlertOnError(showAlert);
    return waitFor([&] {
      for (std::size_t i = before; i < posted.size(); ++i)
        if (posted[i] == "Updated") return true;
      return false;
    });
  }
  // No value and an empty list both come back as an empty vector here. Tests that must tell them
  // apart ask statusesSinceID() directly.
  static std::vector<std::string> heldTexts() {
    std::vector<std::string> texts;
    for (const auto& s :
         TwitterFriendsTimeline::statusesSinceID(std::nullopt).value_or(std::vector<std::shared_ptr<TwitterStatus>>{}))
      texts.push_back(s->text.value_or(""));
    return texts;
  }

  std::vector<std::string> posted;
};

// 20 statuses and then 40 more make 60; the ten oldest fall out, which leaves "status 60" down to
// "status 11".
TEST_F(TwitterFriendsTimelineTest, KeepsTheFiftyNewestAndKnowsTheFirstReply) {
  signIn();
  twitter.setTimeline(statuses(1, 20));
  ASSERT_TRUE(update());
  // The order matters as well as the count: "New" comes before the "Updated" that closes the
  // update.
  EXPECT_EQ(posted, (std::vector<std::string>{"New", "Updated"}));
  auto held = TwitterFriendsTimeline::statusesSinceID(std::nullopt);
  ASSERT_TRUE(held);
  ASSERT_EQ(held->size(), 20u);
  EXPECT_EQ(held->front()->text, "status 20");
  EXPECT_EQ(held->front()->tweetID, ns::Decimal::fromString("9007199254740020"));
  EXPECT_EQ(held->front()->screenName, "friend");
  // statuses() passes no user ID, so 42 is the default of the fake.
  EXPECT_EQ(held->front()->userID, ns::Decimal(42));
  ASSERT_TRUE(held->front()->createdAt);
  // The IDs of the first reply count as known from then on. The check on ...40021 further down is
  // the counterpart: a status that arrives with a later reply isn't registered this way.
  for (int i = 1; i <= 20; ++i)
    EXPECT_TRUE(TwitterFriendsTimeline::isDuplicate(*ns::Decimal::fromString(std::to_string(9007199254740000LL + i))));
  EXPECT_FALSE(TwitterFriendsTimeline::shared()->firstUpdate());

  twitter.addToTimeline(statuses(21, 40));
  posted.clear();
  ASSERT_TRUE(update());
  // The second request asks from the newest held ID, that of "status 20", so the fake has just the
  // 40 newer ones to send.
  EXPECT_EQ(twitter.calls("/1/statuses/friends_timeline.json").back()["since_id"], "9007199254740020");
  EXPECT_EQ(twitter.calls("/1/statuses/friends_timeline.json").back()["count"], "50");
  auto texts = heldTexts();
  ASSERT_EQ(texts.size(), 50u);
  EXPECT_EQ(texts.front(), "status 60");
  EXPECT_EQ(texts.back(), "status 11");
  EXPECT_FALSE(TwitterFriendsTimeline::isDuplicate(*ns::Decimal::fromString("9007199254740021")))
      << "later replies are new";

  // Since an ID: the newer ones, newest first; none after the newest.
  auto since = TwitterFriendsTimeline::statusesSinceID(ns::Decimal::fromString("9007199254740057"));
  ASSERT_TRUE(since);
  // The given ID itself is left out: after ...40057 come 58, 59 and 60.
  ASSERT_EQ(since->size(), 3u);
  EXPECT_EQ((*since)[0]->text, "status 60");
  // The result is dereferenced, so it must hold a list, though an empty one. Switched off, further
  // down, there is no list at all.
  EXPECT_TRUE(TwitterFriendsTimeline::statusesSinceID(ns::Decimal::fromString("9007199254740060"))->empty());
  EXPECT_EQ(TwitterFriendsTimeline::statusesSinceID(ns::Decimal(1))->size(), 50u);
  Twitter::setTwitterEnabled(false);
  EXPECT_FALSE(TwitterFriendsTimeline::statusesSinceID(std::nullopt)) << "nothing while switched off";
}

TEST_F(TwitterFriendsTimelineTest, EmptyRepliesFailuresAndMalformedElements) {
  signIn();
  ASSERT_TRUE(update());
  // The fake's timeline hasn't been filled, so the reply is empty: "Updated" is still posted, but
  // no "New", and firstUpdate() stays true.
  EXPECT_EQ(posted, (std::vector<std::string>{"Updated"}));
  EXPECT_TRUE(TwitterFriendsTimeline::shared()->firstUpdate());
  EXPECT_FALSE(TwitterFriendsTimeline::statusesSinceID(std::nullopt));

  fake.server().setFault("/1/statuses/friends_timeline.json", {.status = 500, .times = 1});
  posted.clear();
  // A failed update posts "Updated" too, so update() returns true here. The failure shows in
  // updateFailed(), which the next good reply clears.
  ASSERT_TRUE(update());
  EXPECT_TRUE(TwitterFriendsTimeline::updateFailed());
  EXPECT_EQ(topAlert(), nullptr) << "a silent update shows no alert";

  // The usable statuses 3 and 1 stand on either side of two bad elements, one whose user is a
  // string and one that is a bare number. Neither may cost the good ones their place.
  fake.server().setFault("/1/statuses/friends_timeline.json",
                         {.contentType = "application/json",
                          .body = R"([{"id":3,"text":"ok","user":{"screen_name":"a"}},{"id":2,"user":"x"},7,)"
                                  R"({"id":1,"text":"older","user":{"screen_name":"b"}}])",
                          .times = 1});
  ASSERT_TRUE(update());
  EXPECT_FALSE(TwitterFriendsTimeline::updateFailed());
  EXPECT_EQ(heldTexts(), (std::vector<std::string>{"ok", "older"}));

  // A status without a usable ID is skipped too: the next poll still asks only for what is newer.
  fake.server().setFault("/1/statuses/friends_timeline.json",
                         {.contentType = "application/json",
                          .body = R"([{"text":"no id","user":{"screen_name":"c"}},)"
                                  R"({"id":"x","text":"bad id","user":{"screen_name":"c"}},)"
                                  R"({"id":4,"text":"newer","user":{"screen_name":"c"}}])",
                          .times = 1});
  ASSERT_TRUE(update());
  EXPECT_EQ(heldTexts(), (std::vector<std::string>{"newer", "ok", "older"}));
  // The fault was good for one request, so this one reaches the fake's empty timeline. It must ask
  // from 4, the newest usable ID, and leave the held list alone.
  ASSERT_TRUE(update());
  EXPECT_EQ(twitter.calls("/1/statuses/friends_timeline.json").back()["since_id"], "4");
  EXPECT_EQ(heldTexts(), (std::vector<std::string>{"newer", "ok", "older"}));
}

TEST_F(TwitterFriendsTimelineTest, PollingInTheBackgroundAndAlertsOfAnUpdateInFlight) {
  signIn();
  const auto requests = [&] { return twitter.calls("/1/statuses/friends_timeline.json").size(); };
  shell.resigned = true;
  Twitter::setTwitterAnnouncementsType(0);
  // With type 0 no poll may go out in the background, even past the 120 seconds after which type 1
  // sends one below.
  ns::RunLoop::main().runFor(121);
  // The condition never holds, so this is a plain pause that gives a stray request time to reach
  // the server. The result is ignored on purpose.
  waitFor([] { return false; }, 0.3);
  EXPECT_EQ(requests(), 0u);
  Twitter::setTwitterAnnouncementsType(1);
  ns::RunLoop::main().runFor(120);
  ASSERT_TRUE(waitFor([&] { return requests() == 1; }));

  // A user's refresh while a silent one is out: that one shows its alert, no second request.
  waitFor([&] { return !TwitterFriendsTimeline::shared()->requestInFlight(); });
  // The stalled answer keeps the request in flight until releaseStalled(), which leaves room for
  // the second call in between.
  fake.server().setFault("/1/statuses/friends_timeline.json",
                         {.status = 401, .contentType = "text/plain", .body = "expired", .stall = true, .times = 1});
  TwitterFriendsTimeline::updateAndShowAlertOnError(false);
  // The request must have reached the server first, or releaseStalled() could run before there is
  // anything to release.
  ASSERT_TRUE(waitFor([&] { return fake.server().stalledCount() >= 1; }));
  TwitterFriendsTimeline::updateAndShowAlertOnError(true);
  fake.server().releaseStalled();
  ASSERT_TRUE(waitFor([] { return !TwitterFriendsTimeline::shared()->requestInFlight(); }));
  // One poll and the stalled update make two. A request of its own for the second call would make
  // three.
  EXPECT_EQ(fake.server().requests().size(), 2u);
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->message(), "expired");
}

// The announcements read what is new aloud.
class TwitterReadAloudTest : public TwitterFriendsTimelineTest {
 protected:
  void SetUp() override {
    TwitterFriendsTimelineTest::SetUp();
    gAppStartTime = TestHost::kDefaultStart;
    AudioList::classInit();
    Announcements::classInit();
    // Each list played becomes one string of its item names joined by spaces, so a test can
    // compare order and wording at once.
    AudioList::setPlayObserver([this](const AudioList& list) {
      std::string names;
      for (const std::string& n : list.itemNames()) names += (names.empty() ? "" : " ") + n;
      heard.push_back(names);
    });
  }
  void TearDown() override {
    // The observer writes to `heard` through `this`, so it goes first; the two classes are then
    // released in the reverse order of their start.
    AudioList::setPlayObserver(nullptr);
    Announcements::classRelease();
    AudioList::classRelease();
    TwitterFriendsTimelineTest::TearDown();
  }
  // update() returns once the timeline is done, which is before the reading has to be over, hence
  // the extra 60 seconds of run loop. A failed ASSERT_TRUE leaves this helper, not the test that
  // called it.
  void updateAndListen() {
    ASSERT_TRUE(update());
    ns::RunLoop::main().runFor(60);
  }
  static FakeTwitter::Status status(int id, const std::string& screenName, const std::string& text) {
    return {std::to_string(9007199254740000LL + id), text, screenName, "Name " + screenName, "42",
            "Sun May 01 09:00:00 +0000 2011"};
  }
  std::vector<std::string> heard;
};

TEST_F(TwitterReadAloudTest, TypesOwnNameAndWhiteListOldestFirst) {
  signIn();
  Twitter::setTwitterAnnouncementsType(2);
  Twitter::setUserWhiteList("a,b");
  // Of the five, "rider" is the signed-in user, "c" isn't on the list, and "ab" must not pass for
  // "a" or "b". That leaves 3 and 1, read as 1, then 3, against the order of the timeline.
  twitter.setTimeline({status(5, "rider", "my own"), status(4, "c", "from c"), status(3, "b", "from b"),
                       status(2, "ab", "from ab"), status(1, "a", "from a")});
  updateAndListen();
  EXPECT_EQ(heard, (std::vector<std::string>{"intro space \"Name a tweeted\" space \"from a\"",
                                             "intro space \"Name b tweeted\" space \"from b\""}));

  // Type 1: only what is addressed to the user, never the user's own.
  heard.clear();
  Twitter::setTwitterAnnouncementsType(1);
  Twitter::setUserWhiteList("");
  // Status 8 is the user's own and status 6 has the mention at its end, so 7 remains. Its leading
  // "@rider" isn't spoken.
  twitter.addToTimeline({status(8, "rider", "@rider talking to myself"), status(7, "a", "@rider hello there"),
                         status(6, "b", "no mention @rider")});
  updateAndListen();
  EXPECT_EQ(heard, (std::vector<std::string>{"intro space \"Name a tweeted\" space \"hello there\""}));

  // Type 0: nothing is read.
  heard.clear();
  Twitter::setTwitterAnnouncementsType(0);
  // This has the same form as status 7, which was read under type 1, so the type alone accounts
  // for the silence.
  twitter.addToTimeline({status(9, "a", "@rider again")});
  updateAndListen();
  EXPECT_TRUE(heard.empty());
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
