// The Dailymile feed against the fake service: how a reply becomes entries and
// comments, what an empty or failed reply keeps, polling in the background and
// a refresh asked while another is out; and the announcements reading the new
// items aloud, oldest first, once, without the user's own.

#include <string>
#include <vector>

#include "SocialTestSupport.h"
#include "announcements/Announcements.h"
#include "announcements/AudioList.h"
#include "foundation/codec/SBJSON.h"
#include "ns/NotificationCenter.h"
#include "social/dailymile/Dailymile.h"
#include "social/dailymile/DailymilePersonEntries.h"
#include "support/FakeDailymile.h"
#include "support/TestHost.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// An entry of the feed's JSON; comments are (writer, created_at, body).
std::string entryJSON(const std::string& id, const std::string& writer, const std::string& at, const std::string& text,
                      const std::vector<std::array<std::string, 3>>& comments = {}, const std::string& workout = "") {
  // The pieces are pasted in without escaping, so a text must not hold quotes or backslashes. The
  // id goes in bare: 12 gives a JSON number, while an id passed with its own quotes gives a
  // string.
  std::string json = "{\"id\":" + id + ",\"at\":\"" + at + "\",\"message\":\"" + text + "\",\"user\":{\"username\":\"" +
                     writer + "\",\"display_name\":\"" + writer + "\",\"photo_url\":\"http://p/" + writer + "\"}";
  // The workout is a ready JSON object; left empty, the key is absent altogether.
  if (!workout.empty()) json += ",\"workout\":" + workout;
  json += ",\"comments\":[";
  // Comments carry no ID of their own, which is why the parser has to build one.
  for (std::size_t i = 0; i < comments.size(); ++i)
    json += std::string(i ? "," : "") + "{\"created_at\":\"" + comments[i][1] + "\",\"body\":\"" + comments[i][2] +
            "\",\"user\":{\"username\":\"" + comments[i][0] + "\",\"display_name\":\"" + comments[i][0] + "\"}}";
  return json + "]}";
}

// Elements are joined as they are, so a test can slip in malformed ones.
std::string feedJSON(const std::vector<std::string>& entries) {
  std::string json = "{\"entries\":[";
  for (std::size_t i = 0; i < entries.size(); ++i) json += (i ? "," : "") + entries[i];
  return json + "]}";
}

class DailymileFeedTest : public SocialTest {
 protected:
  // The observers record the order of notifications in posted; they capture this, so TearDown
  // removes them before the fixture goes away.
  void SetUp() override {
    SocialTest::SetUp();
    Dailymile::classInit();
    DailymilePersonEntries::classInit();
    auto& center = ns::NotificationCenter::defaultCenter();
    center.addObserver(this, "DailymilePersonEntriesNewEntriesNotification",
                       [this](const ns::Notification&) { posted.push_back("New"); });
    center.addObserver(this, "DailymilePersonEntriesUpdatedNotification",
                       [this](const ns::Notification&) { posted.push_back("Updated"); });
  }
  void TearDown() override {
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    DailymilePersonEntries::classRelease();
    Dailymile::classRelease();
    SocialTest::TearDown();
  }
  // Enabling comes last because switching Dailymile on already asks for the feed, and that request
  // needs the token and the username in its path.
  void signInDailymile() {
    Dailymile::setAccessToken(dm.token());
    Dailymile::setUsername("rider.one");
    Dailymile::setDisplayName("Rider One");
    Dailymile::setDailymileEnabled(true);
  }
  // One refresh, run to its end.
  bool update(bool showAlert = false) {
    // Only notifications after this point count, so an "Updated" left from an earlier refresh
    // cannot end the wait. A failed refresh posts "Updated" too, so true means finished, not
    // succeeded.
    const std::size_t before = posted.size();
    DailymilePersonEntries::updateAndShowAlertOnError(showAlert);
    return waitFor([&] {
      for (std::size_t i = before; i < posted.size(); ++i)
        if (posted[i] == "Updated") return true;
      return false;
    });
  }
  // Matches the start of the path only, so whatever follows the .json does not matter.
  std::size_t feedRequests() const {
    std::size_t n = 0;
    for (const auto& c : dm.calls()) n += c.path.find("/people/rider.one/entries.json") == 0;
    return n;
  }
  // Gives an empty list both when no feed is handed out and when it has no items; a test that must
  // tell these apart asks entries() itself.
  static std::vector<std::string> heldTexts() {
    std::vector<std::string> texts;
    for (const auto& e : DailymilePersonEntries::entries().value_or(std::vector<std::shared_ptr<DailymileEntry>>{}))
      texts.push_back(e->text.value_or(""));
    return texts;
  }

  FakeDailymile dm{fake};
  std::vector<std::string> posted;
};

TEST_F(DailymileFeedTest, AReplyBecomesEntriesEachFollowedByItsComments) {
  // Six elements go in and two are malformed, which leaves four entries; the two comments of the
  // first bring the result to six items, at indexes 1 and 2 right behind their entry.
  const std::string json = feedJSON(
      {entryJSON(
           "12", "ann", "2011-05-01T08:00:00Z", "first",
           {{{"bob", "2011-05-01T09:00:00Z", "nice"}}, {{"cy", "2011-05-01T10:00:00Z", "well done"}}},
           R"({"title":"Lake","distance":{"value":3.1,"units":"miles"},"duration":1800,"activity_type":"running"})"),
       "\"not an entry\"", R"({"id":13,"message":"no user"})",
       entryJSON("\"14\"", "ann", "2011-05-02T08:00:00Z", "yards", {}, R"({"distance":{"value":100,"units":"yards"}})"),
       entryJSON("15", "ann", "2011-05-03T08:00:00Z", "leagues", {}, R"({"distance":{"value":3,"units":"leagues"}})"),
       entryJSON("16", "ann", "2011-05-04T08:00:00Z", "metres", {}, R"({"distance":{"value":400,"units":"meters"}})")});
  auto entries = DailymilePersonEntries::parseEntries(*SBJSON().objectWithString(json));
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 6u) << "malformed elements are skipped one by one";
  const DailymileEntry& first = *(*entries)[0];
  EXPECT_FALSE(first.isComment);
  EXPECT_TRUE(first.isWorkout);
  EXPECT_EQ(first.entryID, "12") << "a numeric ID becomes its text";
  // Distances are held in metres: 3.1 miles x 1609.344 = 4988.9664.
  EXPECT_DOUBLE_EQ(first.workoutDistance, 4988.9664);
  EXPECT_EQ(first.workoutDuration, 1800);
  EXPECT_EQ(first.workoutTitle, "Lake");
  EXPECT_EQ(first.workoutActivityType, "running");
  EXPECT_EQ(first.username, "ann");
  EXPECT_EQ(first.photoURL, "http://p/ann");
  const DailymileEntry& comment = *(*entries)[1];
  EXPECT_TRUE(comment.isComment);
  EXPECT_EQ(comment.text, "nice");
  // A comment carries the ID of the entry it belongs to, so entryID alone does not tell the two
  // apart.
  EXPECT_EQ(comment.entryID, "12");
  EXPECT_EQ(comment.commentID, "122011-05-01T09:00:00Z") << "the entry's ID and the comment's time, nothing between";
  EXPECT_EQ((*entries)[2]->text, "well done");
  EXPECT_EQ((*entries)[3]->entryID, "14");
  // 100 yards x 0.9144 = 91.44 metres.
  EXPECT_DOUBLE_EQ((*entries)[3]->workoutDistance, 91.44);
  EXPECT_EQ((*entries)[4]->workoutDistance, 0) << "unknown units";
  EXPECT_EQ((*entries)[5]->workoutDistance, 400);

  // Equality field by field; photo addresses only as present or not.
  DailymileEntry a = first, b = first;
  b.photoURL = "http://elsewhere";
  EXPECT_TRUE(a.isEqualToEntry(b));
  b.photoURL.reset();
  EXPECT_FALSE(a.isEqualToEntry(b));
  b = first;
  b.text = "edited";
  EXPECT_FALSE(a.isEqualToEntry(b));
  // An edited text makes the entries unequal yet leaves them the same item, so identity does not
  // rest on content. The comment below shares entry ID 12 and is still a different item.
  EXPECT_TRUE(a.isSameItem(b));
  EXPECT_FALSE(a.isSameItem(comment));
  // An empty array gives no value rather than an empty list.
  EXPECT_FALSE(DailymilePersonEntries::parseEntries(*SBJSON().objectWithString(R"({"entries":[]})")));
}

TEST_F(DailymileFeedTest, EmptyAndFailedRepliesKeepTheFeedAndStillNotify) {
  DailymilePersonEntries::updateAndShowAlertOnError(false);
  EXPECT_EQ(feedRequests(), 0u) << "signed out: no request";
  signInDailymile();
  dm.setPersonEntries(feedJSON({entryJSON("1", "ann", "2011-05-01T08:00:00Z", "hello")}));
  ASSERT_TRUE(update());
  EXPECT_EQ(heldTexts(), std::vector<std::string>{"hello"});
  // One pair only, although switching Dailymile on had asked for the feed as well.
  EXPECT_EQ(posted, (std::vector<std::string>{"New", "Updated"}));

  dm.setPersonEntries(R"({"entries":[]})");
  posted.clear();
  ASSERT_TRUE(update());
  EXPECT_EQ(heldTexts(), std::vector<std::string>{"hello"});
  // An empty reply counts as a success, so "New" is posted though the held entries did not change;
  // the failed reply below posts "Updated" alone.
  EXPECT_EQ(posted, (std::vector<std::string>{"New", "Updated"}));

  dm.setPersonEntries("", true);
  posted.clear();
  ASSERT_TRUE(update());
  EXPECT_TRUE(DailymilePersonEntries::updateFailed());
  EXPECT_EQ(heldTexts(), std::vector<std::string>{"hello"});
  EXPECT_EQ(posted, std::vector<std::string>{"Updated"});
  EXPECT_EQ(topAlert(), nullptr) << "a silent refresh shows no alert";

  Dailymile::setDailymileEnabled(false);
  EXPECT_FALSE(DailymilePersonEntries::entries()) << "switched off, the held feed is not handed out";
}

TEST_F(DailymileFeedTest, PollingInTheBackgroundAndAlertsOfARefreshInFlight) {
  signInDailymile();
  // Switching Dailymile on asked for the feed once.
  ASSERT_TRUE(waitFor([] { return !DailymilePersonEntries::shared()->requestInFlight(); }));
  // The request made by switching on is finished first, so the counts below start from a settled
  // 1.
  EXPECT_EQ(feedRequests(), 1u);
  shell.resigned = true;
  Dailymile::setDailymileAnnouncementsType(0);
  ns::RunLoop::main().runFor(121);
  // The predicate cannot hold, so this just lets 0.3 s of real time pass, in which a request sent
  // by mistake could still reach the server and be counted.
  waitFor([] { return false; }, 0.3);
  EXPECT_EQ(feedRequests(), 1u);
  Dailymile::setDailymileAnnouncementsType(1);
  // With announcements on, the background poll comes within 120 s of fake time; with type 0 above,
  // 121 s brought none.
  ns::RunLoop::main().runFor(120);
  ASSERT_TRUE(waitFor([&] { return feedRequests() == 2; }));
  ASSERT_TRUE(waitFor([] { return !DailymilePersonEntries::shared()->requestInFlight(); }));

  // A refresh with alerts while a silent one is out makes that one show its alert; no second request.
  fake.server().setFault("/people/rider.one/entries.json",
                         {.status = 503, .contentType = "text/plain", .body = "down", .stall = true, .times = 1});
  const std::size_t before = fake.server().requests().size();
  DailymilePersonEntries::updateAndShowAlertOnError(false);
  // The server must be holding the silent request before the second call, or that call might not
  // find it in flight.
  ASSERT_TRUE(waitFor([&] { return fake.server().stalledCount() >= 1; }));
  DailymilePersonEntries::updateAndShowAlertOnError(true);
  EXPECT_TRUE(DailymilePersonEntries::shared()->requestShowsAlert());
  // The held request is now answered with the 503, and the failure shows the alert that the second
  // call asked for.
  fake.server().releaseStalled();
  ASSERT_TRUE(waitFor([] { return !DailymilePersonEntries::shared()->requestInFlight(); }));
  EXPECT_EQ(fake.server().requests().size(), before + 1);
  EXPECT_NE(topAlert(), nullptr);
}

// Adds the announcements to the feed fixture and records each played list in heard, as one string
// of item names separated by spaces.
class DailymileReadAloudTest : public DailymileFeedTest {
 protected:
  void SetUp() override {
    DailymileFeedTest::SetUp();
    gAppStartTime = TestHost::kDefaultStart;
    AudioList::classInit();
    Announcements::classInit();
    AudioList::setPlayObserver([this](const AudioList& list) {
      std::string names;
      for (const std::string& n : list.itemNames()) names += (names.empty() ? "" : " ") + n;
      heard.push_back(names);
    });
  }
  void TearDown() override {
    // The observer captures this, so it is cleared before anything is released.
    AudioList::setPlayObserver(nullptr);
    Announcements::classRelease();
    AudioList::classRelease();
    DailymileFeedTest::TearDown();
  }
  std::vector<std::string> heard;
};

TEST_F(DailymileReadAloudTest, NewItemsOldestFirstOnceWithoutTheUsersOwnOrWhiteListedOut) {
  signInDailymile();
  Dailymile::setDailymileAnnouncementsType(1);
  Dailymile::setUserWhiteList("ann,bob");
  // Newer than the application's start; the feed lists the newest entry first.
  dm.setPersonEntries(
      feedJSON({entryJSON("2", "Rider One", "2031-05-02T08:00:00Z", "my own ride",
                          {{{"bob", "2031-05-02T09:00:00Z", "go on"}}, {{"cy", "2031-05-02T10:00:00Z", "not listed"}}}),
                entryJSON("1", "ann", "2031-05-01T08:00:00Z", "hello")}));
  ASSERT_TRUE(update());
  // Moves the fake clock on a minute, giving the announcements time to play what the refresh
  // brought.
  ns::RunLoop::main().runFor(60);
  // Two of the four items are heard. The entry by ann is older, so it comes first though the feed
  // lists it second. The comment by bob is read even though it hangs on the user's own ride, which
  // is itself left out, and cy is not on the white list.
  EXPECT_EQ(heard, (std::vector<std::string>{"intro space \"ann wrote\" space \"hello\"",
                                             "intro space \"bob commented\" space \"go on\""}));
  heard.clear();
  // The service still gives the same feed, so nothing in this refresh is new.
  ASSERT_TRUE(update());
  ns::RunLoop::main().runFor(60);
  EXPECT_TRUE(heard.empty()) << "each item is read once";
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
