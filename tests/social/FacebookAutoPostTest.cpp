// The automatic Facebook posts on the fake clock: which events and intervals
// post, and how a ride's first message becomes its wall post and the later ones
// comments on it.

#include <string>
#include <vector>

#include "FacebookTestSupport.h"
#include "messaging/AutoMessage.h"
#include "messaging/AutoMessageRunHandler.h"
#include "net/NetworkConditions.h"
#include "recording/Model.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class FacebookAutoPostTest : public FacebookTest {
 protected:
  void SetUp() override {
    FacebookTest::SetUp();
    live_.runState = 1;
    live_.currentRunID = 7;
    live_.runTime = 0.0;
    live_.runDistance = 0.0;
    Model::setLiveTestDouble(&live_);
    connect();
    TXFacebook::runHandler()->setPoster([this](std::int32_t transport, std::int32_t type, double time, double) {
      EXPECT_EQ(transport, kAutoMessageTransportFacebook);
      posted.push_back(type == 4 ? "time " + std::to_string(static_cast<int>(time))
                                 : AutoMessage::autoMessageTypeStr(type));
      if (send) {
        auto message = AutoMessage::autoMessageForRun_transport_type(7, transport, type);
        if (time > 0) message->setAutoMessageTimeInterval(time);
        message->postAutoMessage();
      }
    });
  }
  void TearDown() override {
    Model::setLiveTestDouble(nullptr);
    if (send) AutoMessage::classRelease();
    FacebookTest::TearDown();
  }
  // One 5-second tick with the ride at this run time (seconds).
  void tickAt(double runTime) {
    live_.runTime = runTime;
    ns::RunLoop::main().runFor(5);
  }
  // From now on the messages go to the fake.
  void sendToTheService() {
    AutoMessage::classInit();
    send = true;
  }
  std::size_t sent() const {
    return facebook.callsTo("/method/stream.publish").size() + facebook.callsTo("/method/stream.addComment").size();
  }

  LiveRun::TestDouble live_;
  std::vector<std::string> posted;
  bool send = false;
};

TEST_F(FacebookAutoPostTest, OnePostPerTickWhenAnIntervalPassed) {
  TXFacebook::setPostOnStart(false);
  TXFacebook::setPostAtTimeInterval(1);  // every minute
  TXFacebook::startRun(false);
  tickAt(120);
  EXPECT_EQ(TXFacebook::runHandler()->timeIntegral(), 2);
  posted.clear();
  tickAt(185);
  EXPECT_EQ(posted, std::vector<std::string>{"time 60"});
  EXPECT_EQ(TXFacebook::runHandler()->timeIntegral(), 3);
  tickAt(239);
  EXPECT_EQ(posted.size(), 1u);
  tickAt(241);
  EXPECT_EQ(posted.size(), 2u);

  // Switched off (or offline): nothing goes out, the count stays, and it catches up once.
  TXFacebook::setFacebookEnabled(false);
  tickAt(400);
  tickAt(500);
  EXPECT_EQ(posted.size(), 2u);
  EXPECT_EQ(TXFacebook::runHandler()->timeIntegral(), 4);
  TXFacebook::setFacebookEnabled(true);
  tickAt(505);
  tickAt(510);
  EXPECT_EQ(posted.size(), 3u);
  EXPECT_EQ(TXFacebook::runHandler()->timeIntegral(), 8);
  TXFacebook::doneRunWithPost(true);
  EXPECT_EQ(posted.back(), AutoMessage::autoMessageTypeStr(3));
}

TEST_F(FacebookAutoPostTest, ARidesFirstMessageIsItsPostAndTheOthersCommentOnIt) {
  sendToTheService();
  TXFacebook::setPostOnStop(true);
  TXFacebook::setPostOnContinue(true);
  TXFacebook::setOnStartPostID(std::string("100001_old"));
  TXFacebook::startRun(false);
  ASSERT_TRUE(waitFor([&] { return TXFacebook::onStartPostID() && *TXFacebook::onStartPostID() != "100001_old"; }));
  const std::string postID = *TXFacebook::onStartPostID();
  TXFacebook::stopRun();
  TXFacebook::startRun(true);
  TXFacebook::doneRunWithPost(true);
  ASSERT_TRUE(waitFor([&] { return sent() == 4; }));
  auto published = facebook.callsTo("/method/stream.publish");
  auto comments = facebook.callsTo("/method/stream.addComment");
  ASSERT_EQ(published.size(), 1u);
  ASSERT_EQ(comments.size(), 3u);
  for (const auto& c : comments) EXPECT_EQ(c.params.at("post_id"), postID);
  EXPECT_FALSE(published[0].params.at("message").empty());
  EXPECT_TRUE(facebook.refused().empty());

  // The next ride starts a new wall post.
  TXFacebook::startRun(false);
  ASSERT_TRUE(waitFor([&] { return facebook.callsTo("/method/stream.publish").size() == 2; }));
  // Cleared at the start, then the new post's ID once its reply came.
  ASSERT_TRUE(waitFor([&] { return TXFacebook::onStartPostID() && *TXFacebook::onStartPostID() != postID; }));
}

TEST_F(FacebookAutoPostTest, AMessageMadeBeforeThePostsReplyWaitsForItAndCommentsOnIt) {
  // The service is slow with the ride's first post: the second message, made meanwhile, goes only once the
  // post's reply came, as a comment on it, so it can never land before the post.
  sendToTheService();
  TXFacebook::setOnStartPostID(std::nullopt);
  fake.server().setFault("/method/stream.publish", {.delay = 0.2, .times = 1});
  auto first = AutoMessage::autoMessageForRun_transport_type(7, kAutoMessageTransportFacebook, kAutoMessageTypeOnStart);
  first->postAutoMessage();
  auto second = AutoMessage::autoMessageForRun_transport_type(7, kAutoMessageTransportFacebook, kAutoMessageTypeOnStop);
  second->postAutoMessage();
  ASSERT_TRUE(waitFor([&] { return count("FacebookPostNotification") == 2; }));
  std::vector<std::string> paths;
  for (const auto& call : facebook.calls())
    if (call.path.rfind("/method/stream.", 0) == 0) paths.push_back(call.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/method/stream.publish", "/method/stream.addComment"}));
  const auto comments = facebook.callsTo("/method/stream.addComment");
  ASSERT_EQ(comments.size(), 1u);
  ASSERT_TRUE(TXFacebook::onStartPostID());
  EXPECT_EQ(comments[0].params.at("post_id"), *TXFacebook::onStartPostID());
}

// Behind a slow service a newer count takes the place of the waiting one, and the done message that of every
// count waiting: the ride's stop and done comments come within their time.
TEST_F(FacebookAutoPostTest, TheDoneCommentIsNeverHeldBehindStaleCounts) {
  sendToTheService();
  TXFacebook::setOnStartPostID(std::nullopt);
  fake.server().setFault("/method/stream.publish", {.delay = 0.3, .times = 1});
  std::vector<std::string> made;
  for (const auto& [type, interval] :
       std::vector<std::pair<std::int32_t, double>>{{kAutoMessageTypeOnStart, 0},
                                                    {kAutoMessageTypeAtTimeInterval, 60},
                                                    {kAutoMessageTypeAtTimeInterval, 120},
                                                    {kAutoMessageTypeOnStop, 0},
                                                    {kAutoMessageTypeAtTimeInterval, 180},
                                                    {kAutoMessageTypeOnDone, 0}}) {
    auto message = AutoMessage::autoMessageForRun_transport_type(7, kAutoMessageTransportFacebook, type);
    if (interval > 0) message->setAutoMessageTimeInterval(interval);
    made.push_back(message->string());
    message->postAutoMessage();
  }
  EXPECT_EQ(AutoMessage::messagesOnTheirWayNames(),
            (std::vector<std::string>{"Facebook post (start)", "Facebook comment (stop)", "Facebook comment (done)"}));
  ASSERT_TRUE(waitFor([] { return AutoMessage::messagesOnTheirWay() == 0; }));
  std::vector<std::string> comments;
  for (const auto& comment : facebook.callsTo("/method/stream.addComment"))
    comments.push_back(comment.params.at("comment"));
  EXPECT_EQ(comments, (std::vector<std::string>{made[3], made[5]}));
  EXPECT_EQ(AutoMessage::takeMessagesNotSent(),
            std::vector<std::string>(3, "Facebook comment (time interval): replaced by a newer one"));
}

// A service that answers late, once or never, or refuses: each message gets its own request in the order made,
// cut at its own time limit, and one not sent is said with its reason, once. A ride's post that was not
// answered leaves the next message a post of its own.
TEST_F(FacebookAutoPostTest, EachMessageIsAnsweredRefusedOrCutAtItsOwnLimitAndWhatWasNotSentIsSaid) {
  sendToTheService();
  net::NetworkConditions::setTimeoutForTesting(2);
  struct Case {
    const char* name;
    HttpTestServer::Fault fault;  // on the posts
    std::vector<std::string> notSent;
  };
  const std::string post = "Facebook post (start)";
  const std::string notTried = ": not tried, the one before it got no answer within 2 s";
  // In the wait after the ride a service that lets a request run out its time is not tried again.
  const std::vector<Case> cases = {
      {"answers within the limit", {.delay = 0.2, .times = 1}, {}},
      {"answers after the limit",
       {.delay = 3, .times = 1},
       {post + ": no answer within 2 s", "Facebook comment (stop)" + notTried, "Facebook comment (done)" + notTried}},
      {"takes the first and never answers it",
       {.stall = true, .times = 1},
       {post + ": no answer within 2 s", "Facebook comment (stop)" + notTried, "Facebook comment (done)" + notTried}},
      {"never answers a post",
       {.stall = true},
       {post + ": no answer within 2 s", "Facebook comment (stop)" + notTried, "Facebook comment (done)" + notTried}},
      {"refuses the first", {.status = 500, .times = 1}, {post + ": refused"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXFacebook::setOnStartPostID(std::nullopt);
    const std::size_t before = sent();
    fake.server().setFault("/method/stream.publish", c.fault);
    for (std::int32_t type : {kAutoMessageTypeOnStart, kAutoMessageTypeOnStop, kAutoMessageTypeOnDone})
      AutoMessage::autoMessageForRun_transport_type(7, kAutoMessageTransportFacebook, type)->postAutoMessage();
    AutoMessage::waitForMessagesOnTheirWay(nullptr);
    EXPECT_EQ(AutoMessage::messagesOnTheirWay(), 0u);
    EXPECT_EQ(sent() - before, c.notSent.size() == 3 ? 1u : 3u) << "each message tried its own request";
    const std::vector<std::string> notSent = AutoMessage::takeMessagesNotSent();
    ASSERT_EQ(notSent.size(), c.notSent.size()) << (notSent.empty() ? "" : notSent[0]);
    for (std::size_t i = 0; i < notSent.size(); ++i) EXPECT_EQ(notSent[i].rfind(c.notSent[i], 0), 0u) << notSent[i];
    fake.server().clearFault("/method/stream.publish");
    fake.server().releaseStalled();
  }
  net::NetworkConditions::setTimeoutForTesting(0);
}

TEST_F(FacebookAutoPostTest, MapLinkQuestions) {
  EXPECT_TRUE(TXFacebook::facebookAnyEnabledAutoMessageTypeHasMapLink());  // the defaults carry it
  EXPECT_FALSE(TXFacebook::facebookAutoMessageTypeHasMapLink_enabled(4, true)) << "no interval chosen";
  EXPECT_TRUE(TXFacebook::facebookAutoMessageTypeHasMapLink_enabled(4, false));
  TXFacebook::setPostOnStartItems("11,13");
  EXPECT_FALSE(TXFacebook::facebookAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink());
  TXFacebook::setPostOnDoneItems("11,17");
  EXPECT_FALSE(TXFacebook::facebookAnyEnabledAutoMessageTypeHasMapLink());
  EXPECT_TRUE(TXFacebook::facebookAutoMessageTypeHasGPXLink_enabled(3, true));
  EXPECT_FALSE(TXFacebook::facebookGetItemListWithType(6));
  TXFacebook::setFacebookEnabled(false);
  EXPECT_FALSE(TXFacebook::facebookAutoMessageTypeHasGPXLink_enabled(3, true));
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
