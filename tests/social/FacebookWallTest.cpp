// The Facebook wall: one query for posts, comments and authors, flattened
// newest post first with each post's comments after it; failures and empty
// replies keep the list; and the new posts read aloud.

#include <string>
#include <vector>

#include "FacebookTestSupport.h"
#include "announcements/Announcements.h"
#include "announcements/AudioList.h"
#include "support/TestHost.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Seconds since 1970 of the tests' start, plus n.
std::string at(int n) {
  return std::to_string(static_cast<long long>(TestHost::kDefaultStart.timeIntervalSince1970()) + n);
}

class FacebookWallTest : public FacebookTest {
 protected:
  bool update(bool showAlert = false) {
    const std::size_t before = count("FacebookWallUpdatedNotification");
    FacebookWall::updateAndShowAlertOnError(showAlert);
    return waitFor([&] { return count("FacebookWallUpdatedNotification") > before; });
  }
  std::vector<std::shared_ptr<FacebookPost>> wall() { return FacebookWall::wall().value_or(decltype(wall()){}); }
};

TEST_F(FacebookWallTest, FiftyPostsEachFollowedByItsCommentsNewestFirst) {
  connect();
  std::vector<FakeFacebook::WallPost> posts;
  std::vector<FakeFacebook::WallComment> comments;
  for (int i = 59; i >= 0; --i)  // newest first, as the service lists them
    posts.push_back({"100001_" + std::to_string(i), at(i * 10), "100001", "post " + std::to_string(i)});
  for (int i = 0; i < 250; ++i) {
    const int post = 59 - i % 60;  // spread over the posts, the newest first
    comments.push_back({"100001_" + std::to_string(post), i == 0 ? "0" : "200002", at(post * 10 + 1),
                        "comment " + std::to_string(i), "c" + std::to_string(i), i == 0 ? "A Guest" : ""});
  }
  facebook.setWall(posts, comments, {{"100001", "Rider One", "https://pics.invalid/1.jpg"}, {"200002", "Friend", ""}});
  ASSERT_TRUE(update());
  EXPECT_TRUE(facebook.refused().empty());
  const auto items = wall();
  std::size_t postCount = 0, commentCount = 0;
  std::string currentPost;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const FacebookPost& p = *items[i];
    if (!p.isComment) {
      ++postCount;
      currentPost = p.postID;
      if (i > 0) {
        const FacebookPost* previousPost = nullptr;
        for (std::size_t j = i; j-- > 0;)
          if (!items[j]->isComment) {
            previousPost = items[j].get();
            break;
          }
        ASSERT_TRUE(previousPost && previousPost->time && p.time);
        EXPECT_GT(previousPost->time->timeIntervalSinceDate(*p.time), 0) << "newest post first";
      }
    } else {
      ++commentCount;
      EXPECT_EQ(p.postID, currentPost) << "a comment follows its own post";
    }
  }
  EXPECT_EQ(postCount, 50u);
  EXPECT_LE(commentCount, 200u);
  EXPECT_GT(commentCount, 100u);
  // Numbers of the reply are read as text; the authors come from the user rows.
  const FacebookPost& newest = *items.front();
  EXPECT_EQ(newest.postID, "100001_59");
  EXPECT_EQ(newest.userID, "100001");
  EXPECT_EQ(newest.userName, "Rider One");
  EXPECT_EQ(newest.picURL, "https://pics.invalid/1.jpg");
  EXPECT_EQ(newest.time->timeIntervalSince1970(), TestHost::kDefaultStart.timeIntervalSince1970() + 590);
  // A comment by someone without an ID shows the name the comment carries.
  const FacebookPost& guest = *items[1];
  ASSERT_TRUE(guest.isComment);
  EXPECT_EQ(guest.commentID, "c0");
  EXPECT_EQ(guest.userName, "A Guest");
  EXPECT_FALSE(guest.userID);
  EXPECT_FALSE(guest.picURL);
  EXPECT_EQ(items[2]->userName, "Friend");
  EXPECT_EQ(items[2]->userID, "200002");
}

TEST_F(FacebookWallTest, CreatedTimesCompareAsNumbers) {
  struct Case {
    ns::Dict a, b;
    int order;
  };
  const std::vector<Case> cases = {
      {{{"created_time", ns::Value("10")}}, {{"created_time", ns::Value("9")}}, -1},
      {{{"created_time", ns::Value("9")}}, {{"created_time", ns::Value("10")}}, 1},
      {{{"created_time", ns::Value("9")}}, {{"created_time", ns::Value("9")}}, 0},
      {{}, {{"created_time", ns::Value("9")}}, -1},
      {{{"created_time", ns::Value("9")}}, {}, 1},
      {{}, {}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(compareStreamDicts(c.a, c.b), c.order);
}

TEST_F(FacebookWallTest, FailuresAndEmptyRepliesKeepTheList) {
  connect();
  facebook.setWall({{"100001_1", at(1), "100001", "kept"}}, {}, {});
  ASSERT_TRUE(update());
  ASSERT_EQ(wall().size(), 1u);
  EXPECT_FALSE(FacebookWall::updateFailed());

  // A broken connection: the list stays, the failure is known when the observers hear of it.
  bool failedWhenNotified = false;
  ns::NotificationCenter::defaultCenter().addObserver(
      &failedWhenNotified, "FacebookWallUpdatedNotification",
      [&](const ns::Notification&) { failedWhenNotified = FacebookWall::updateFailed(); });
  fake.server().setFault("/method/facebook.fql.multiquery", {.drop = true, .times = 1});
  ASSERT_TRUE(update());
  EXPECT_TRUE(failedWhenNotified);
  EXPECT_TRUE(FacebookWall::updateFailed());
  EXPECT_EQ(wall().size(), 1u);
  EXPECT_EQ(topAlert(), nullptr) << "no alert without asking";

  // An empty stream and a reply that is no list: the list stays.
  facebook.setWall({}, {}, {});
  ASSERT_TRUE(update());
  EXPECT_FALSE(FacebookWall::updateFailed());
  EXPECT_EQ(wall().size(), 1u);
  facebook.answerNext("facebook.fql.multiquery", R"({"unexpected":true})");
  FacebookWall::updateAndShowAlertOnError(false);
  ASSERT_TRUE(waitFor([] { return applogText(100000).find("FacebookWall requestDidLoad") != std::string::npos; }));
  EXPECT_EQ(wall().size(), 1u);
  // A server's error page is a failed refresh, which screens hear of, not a reply.
  facebook.answerNextWithStatus("facebook.fql.multiquery", 503, "<html>Service Unavailable</html>", "text/html");
  failedWhenNotified = false;
  ASSERT_TRUE(update());
  EXPECT_TRUE(failedWhenNotified);
  EXPECT_EQ(wall().size(), 1u);
  ns::NotificationCenter::defaultCenter().removeObserver(&failedWhenNotified);

  // Logged out: the list is not shown, and a refresh sends nothing.
  TXFacebook::facebookLogout();
  EXPECT_FALSE(FacebookWall::wall());
  const std::size_t queries = facebook.callsTo("/method/facebook.fql.multiquery").size();
  FacebookWall::updateAndShowAlertOnError(true);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(facebook.callsTo("/method/facebook.fql.multiquery").size(), queries);
}

// A refresh whose answer never ends, or runs a megabyte past the 16 MB every answer may have, is cut there: a
// failed refresh, said in the log, the list kept, and the next refresh goes as ever.
class FacebookWallBoundTest : public FacebookWallTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FacebookWallBoundTest, AnAnswerPastTheBoundIsAFailedRefreshAndTheNextGoesOn) {
  const bool endless = GetParam();
  connect();
  facebook.setWall({{"100001_1", at(1), "100001", "kept"}}, {}, {});
  ASSERT_TRUE(update());
  ASSERT_EQ(wall().size(), 1u);
  HttpTestServer::Fault fault{.times = 1};
  if (endless)
    fault.endless = true;
  else
    fault.body = std::string(17 * 1024 * 1024, ' ');
  fake.server().setFault("/method/facebook.fql.multiquery", fault);
  // 16 MB come before the cut: on a loaded machine that takes a while of real time.
  const std::size_t before = count("FacebookWallUpdatedNotification");
  FacebookWall::updateAndShowAlertOnError(false);
  ASSERT_TRUE(waitFor([&] { return count("FacebookWallUpdatedNotification") > before; }, 90));
  EXPECT_TRUE(FacebookWall::updateFailed());
  EXPECT_EQ(wall().size(), 1u);
  EXPECT_NE(applogText(100000).find("The resource exceeds the maximum size"), std::string::npos);
  facebook.setWall({{"100001_2", at(2), "100001", "new"}, {"100001_1", at(1), "100001", "kept"}}, {}, {});
  ASSERT_TRUE(update());
  EXPECT_FALSE(FacebookWall::updateFailed());
  EXPECT_EQ(wall().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Answers, FacebookWallBoundTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Endless" : "SeventeenMegabytes");
                         });

TEST_F(FacebookWallTest, TheTimerPollsWhileActiveOrWhileReadingAloud) {
  connect();
  facebook.setWall({{"100001_1", at(1), "100001", "p"}}, {}, {});
  ns::RunLoop::main().runFor(121);
  ASSERT_TRUE(waitFor([&] { return facebook.callsTo("/method/facebook.fql.multiquery").size() == 1; }));
  shell.resigned = true;
  TXFacebook::setFacebookAnnouncementsType(0);
  ns::RunLoop::main().runFor(120);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(facebook.callsTo("/method/facebook.fql.multiquery").size(), 1u) << "in the background, not reading aloud";
  TXFacebook::setFacebookAnnouncementsType(1);
  ns::RunLoop::main().runFor(120);
  EXPECT_TRUE(waitFor([&] { return facebook.callsTo("/method/facebook.fql.multiquery").size() == 2; }));
  // The query names the user's wall and its limits.
  const std::string queries = facebook.callsTo("/method/facebook.fql.multiquery")[0].params["queries"];
  EXPECT_NE(queries.find("WHERE source_id = 100001 LIMIT 50"), std::string::npos) << queries;
  EXPECT_NE(queries.find("LIMIT 200"), std::string::npos);
  EXPECT_EQ(queries.rfind("{\"streamQuery\":\"SELECT post_id, created_time, actor_id, message FROM stream", 0), 0u);
}

// The announcements read the wall's new posts aloud.
class FacebookReadAloudTest : public FacebookWallTest {
 protected:
  void SetUp() override {
    FacebookWallTest::SetUp();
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
    AudioList::setPlayObserver(nullptr);
    Announcements::classRelease();
    AudioList::classRelease();
    FacebookWallTest::TearDown();
  }
  void updateAndListen() {
    ASSERT_TRUE(update());
    ns::RunLoop::main().runFor(60);
  }
  std::vector<std::string> heard;
};

TEST_F(FacebookReadAloudTest, NewPostsOldestFirstWithoutTheUsersOwnOrTheFilteredOut) {
  connect();
  TXFacebook::setUserWhiteList("Ann,Bob");
  const std::vector<FakeFacebook::User> users = {
      {"1", "Rider One", ""}, {"2", "Ann", ""}, {"3", "Bob", ""}, {"4", "Carl", ""}};
  facebook.setWall({{"p4", at(40), "1", "my own"},
                    {"p3", at(30), "4", "from Carl"},
                    {"p2", at(20), "3", "from Bob"},
                    {"p1", at(10), "2", "from Ann"},
                    {"p0", at(-10), "2", "before the start"}},
                   {{"p1", "3", at(15), "Bob on Ann's", "c1", ""}}, users);
  updateAndListen();
  // The walk goes up the list, so a comment is read before its post; a new post that
  // came with a newer comment is still read.
  EXPECT_EQ(heard, (std::vector<std::string>{"intro space \"Bob commented\" space \"Bob on Ann's\"",
                                             "intro space \"Ann wrote\" space \"from Ann\"",
                                             "intro space \"Bob wrote\" space \"from Bob\""}));

  // Only what is new is read again; the white list emptied lets everyone pass.
  heard.clear();
  TXFacebook::setUserWhiteList("");
  facebook.setWall(
      {{"p6", at(60), "4", "Carl again"}, {"p5", at(50), "2", "Ann again"}, {"p2", at(20), "3", "from Bob"}}, {},
      users);
  updateAndListen();
  EXPECT_EQ(heard, (std::vector<std::string>{"intro space \"Ann wrote\" space \"Ann again\"",
                                             "intro space \"Carl wrote\" space \"Carl again\""}));

  // Announcements off: nothing is read.
  heard.clear();
  TXFacebook::setFacebookAnnouncementsType(0);
  facebook.setWall({{"p7", at(70), "2", "unheard"}}, {}, users);
  updateAndListen();
  EXPECT_TRUE(heard.empty());
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
