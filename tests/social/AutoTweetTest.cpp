// The automatic tweets on the fake clock: which events and intervals tweet,
// counts kept across a continue, a changed interval, and the defaults of a new
// settings row in each language.

#include <string>
#include <vector>

#include "SocialTestSupport.h"
#include "messaging/AutoMessage.h"
#include "messaging/AutoMessageRunHandler.h"
#include "net/NetworkConditions.h"
#include "recording/Model.h"

namespace kelvo::test {
namespace {

class AutoTweetTest : public SocialTest {
 protected:
  void SetUp() override {
    SocialTest::SetUp();
    live_.runState = 1;
    live_.currentRunID = 7;
    live_.runTime = 0.0;
    live_.runDistance = 0.0;
    Model::setLiveTestDouble(&live_);
    signIn();
    attachPoster();
  }
  void TearDown() override {
    Model::setLiveTestDouble(nullptr);
    SocialTest::TearDown();
  }
  void attachPoster() {
    Twitter::runHandler()->setPoster([this](std::int32_t transport, std::int32_t type, double time, double distance) {
      EXPECT_EQ(transport, kAutoMessageTransportTwitter);
      posted.push_back(type == 4   ? "time " + std::to_string(static_cast<int>(time))
                       : type == 5 ? "distance " + std::to_string(static_cast<int>(distance))
                                   : AutoMessage::autoMessageTypeStr(type));
    });
  }
  // One 5-second tick with the ride at this run time (seconds).
  void tickAt(double runTime) {
    live_.runTime = runTime;
    ns::RunLoop::main().runFor(5);
  }

  LiveRun::TestDouble live_;
  std::vector<std::string> posted;
};

TEST_F(AutoTweetTest, EventsAndIntervalsOfARide) {
  Twitter::setTweetOnStop(true);
  Twitter::setTweetOnContinue(true);
  Twitter::setTweetAtTimeInterval(1);  // every minute
  Twitter::startRun(false);
  tickAt(59);
  tickAt(61);
  tickAt(240);  // three intervals passed between two ticks: one tweet
  Twitter::stopRun();
  tickAt(400);  // stopped: no ticks
  Twitter::startRun(true);
  tickAt(245);  // the continue kept the count: no repeat
  tickAt(300);
  Twitter::doneRunWithTweet(false);
  EXPECT_EQ(posted, (std::vector<std::string>{AutoMessage::autoMessageTypeStr(0), "time 60", "time 60",
                                              AutoMessage::autoMessageTypeStr(1), AutoMessage::autoMessageTypeStr(2),
                                              "time 60"}));
  EXPECT_EQ(Twitter::runHandler()->runID(), -1) << "done with NO still clears the ride";

  posted.clear();
  Twitter::startRun(false);
  Twitter::doneRunWithTweet(true);
  EXPECT_EQ(posted, (std::vector<std::string>{AutoMessage::autoMessageTypeStr(0), AutoMessage::autoMessageTypeStr(3)}));

  // Switched off, signed out or offline: nothing is tweeted or counted.
  posted.clear();
  gAppOffline = true;
  Twitter::startRun(false);
  tickAt(600);
  Twitter::stopRun();
  Twitter::doneRunWithTweet(true);
  EXPECT_TRUE(posted.empty());
}

TEST_F(AutoTweetTest, AnIntervalChosenMidRideCountsFromThere) {
  Twitter::startRun(false);
  posted.clear();
  live_.runTime = 25 * 60.0;
  Twitter::setTweetAtTimeInterval(5);  // ten minutes, chosen at 25 minutes
  EXPECT_EQ(Twitter::runHandler()->timeIntegral(), 2);
  tickAt(29 * 60);
  EXPECT_TRUE(posted.empty());
  tickAt(30 * 60);
  EXPECT_EQ(posted, (std::vector<std::string>{"time 600"}));
}

// A built tweet goes to the service signed in; a refused one is logged.
TEST_F(AutoTweetTest, AnAutomaticTweetIsPostedAndARefusalLogged) {
  AutoMessage::classInit();
  auto start = AutoMessage::autoMessageForRun_transport_type(7, kAutoMessageTransportTwitter, kAutoMessageTypeOnStart);
  ASSERT_FALSE(start->string().empty());
  start->postAutoMessage();
  ASSERT_TRUE(waitFor([&] { return twitter.calls("/1/statuses/update.json").size() == 1; }));
  EXPECT_EQ(twitter.calls("/1/statuses/update.json")[0]["status"], start->string());
  fake.server().setFault("/1/statuses/update.json",
                         {.status = 403, .contentType = "application/json", .body = R"({"error":"Over the limit"})"});
  start->postAutoMessage();
  EXPECT_TRUE(waitFor([] { return applogText(100000).find("AutoMessage twitterApiFailed") != std::string::npos; }));
  AutoMessage::classRelease();
}

// Tweets go one at a time, each once the one before was answered; while the service is slow, a newer
// interval tweet replaces the one still waiting behind it, but never one of another kind.
TEST_F(AutoTweetTest, TweetsWaitForTheOneBeforeAndAStaleCountIsReplaced) {
  AutoMessage::classInit();
  fake.server().setFault("/1/statuses/update.json", {.delay = 0.3, .times = 1});
  // Each tweet's text as it was posted (the sample ride's, whose interval tweets name their interval).
  std::vector<std::string> posted;
  auto post = [&](std::int32_t type, double interval = 0) {
    auto message = AutoMessage::autoMessageForDemoWithTransport_type(kAutoMessageTransportTwitter, type);
    if (interval > 0) message->setAutoMessageTimeInterval(interval);
    posted.push_back(message->string());
    message->postAutoMessage();
  };
  Twitter::setTweetAtTimeIntervalItems("0");
  post(kAutoMessageTypeOnStart);
  post(kAutoMessageTypeAtTimeInterval, 60);
  post(kAutoMessageTypeAtTimeInterval, 120);
  post(kAutoMessageTypeOnStop);
  post(kAutoMessageTypeOnDone);
  ASSERT_NE(posted[1], posted[2]);
  EXPECT_EQ(AutoMessage::messagesOnTheirWay(), 4u);
  ASSERT_TRUE(waitFor([] { return AutoMessage::messagesOnTheirWay() == 0; }));
  std::vector<std::string> statuses;
  for (const auto& call : twitter.calls("/1/statuses/update.json")) statuses.push_back(call.at("status"));
  EXPECT_EQ(statuses, (std::vector<std::string>{posted[0], posted[2], posted[3], posted[4]}));
  AutoMessage::classRelease();
}

// A service that answers late, once or never, or refuses: each tweet gets its own request in the order made,
// cut at its own time limit, and one not sent is said with its reason, once.
TEST_F(AutoTweetTest, EachTweetIsAnsweredRefusedOrCutAtItsOwnLimitAndWhatWasNotSentIsSaid) {
  AutoMessage::classInit();
  net::NetworkConditions::setTimeoutForTesting(2);
  const std::string start = "Twitter tweet (start)", stop = "Twitter tweet (stop)", done = "Twitter tweet (done)";
  struct Case {
    const char* name;
    HttpTestServer::Fault fault;
    std::vector<std::string> notSent;
  };
  const std::vector<Case> cases = {
      {"answers within the limit", {.delay = 0.2, .times = 1}, {}},
      {"answers after the limit", {.delay = 3, .times = 1}, {start + ": no answer within 2 s"}},
      {"takes the first and never answers it", {.stall = true, .times = 1}, {start + ": no answer within 2 s"}},
      {"never answers",
       {.stall = true},
       {start + ": no answer within 2 s", stop + ": no answer within 2 s", done + ": no answer within 2 s"}},
      {"refuses the first",
       {.status = 403, .contentType = "application/json", .body = R"({"error":"Over the limit"})", .times = 1},
       {start + ": refused: "}},
      {"closes the connection", {.drop = true, .times = 1}, {start + ": no answer: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = twitter.calls("/1/statuses/update.json").size();
    fake.server().setFault("/1/statuses/update.json", c.fault);
    std::vector<std::string> made;
    for (std::int32_t type : {kAutoMessageTypeOnStart, kAutoMessageTypeOnStop, kAutoMessageTypeOnDone}) {
      auto message = AutoMessage::autoMessageForDemoWithTransport_type(kAutoMessageTransportTwitter, type);
      made.push_back(message->string());
      message->postAutoMessage();
    }
    EXPECT_EQ(AutoMessage::messagesOnTheirWayNames(), (std::vector<std::string>{start, stop, done}));
    AutoMessage::waitForMessagesOnTheirWay(nullptr);
    EXPECT_EQ(AutoMessage::messagesOnTheirWay(), 0u);
    std::vector<std::string> statuses;
    for (const auto& call : twitter.calls("/1/statuses/update.json")) statuses.push_back(call.at("status"));
    EXPECT_EQ(std::vector<std::string>(statuses.begin() + static_cast<std::ptrdiff_t>(before), statuses.end()), made);
    const std::vector<std::string> notSent = AutoMessage::takeMessagesNotSent();
    ASSERT_EQ(notSent.size(), c.notSent.size()) << (notSent.empty() ? "" : notSent[0]);
    for (std::size_t i = 0; i < notSent.size(); ++i) EXPECT_EQ(notSent[i].rfind(c.notSent[i], 0), 0u) << notSent[i];
    fake.server().clearFault("/1/statuses/update.json");
    fake.server().releaseStalled();
  }
  net::NetworkConditions::setTimeoutForTesting(0);
  AutoMessage::classRelease();
}

TEST_F(AutoTweetTest, MapLinkQuestions) {
  EXPECT_TRUE(Twitter::twitterAnyEnabledAutoMessageTypeHasMapLink());  // the defaults carry it
  EXPECT_TRUE(Twitter::twitterAutoMessageTypeHasMapLink_enabled(4, false));
  EXPECT_FALSE(Twitter::twitterAutoMessageTypeHasMapLink_enabled(4, true)) << "no interval chosen";
  Twitter::setTweetOnStartItems("11,13");
  EXPECT_TRUE(Twitter::twitterAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() == false);
  EXPECT_TRUE(Twitter::twitterAnyEnabledAutoMessageTypeHasMapLink());  // on done still has it
  Twitter::setTweetOnDoneItems("11,17");
  EXPECT_FALSE(Twitter::twitterAnyEnabledAutoMessageTypeHasMapLink());
  EXPECT_TRUE(Twitter::twitterAutoMessageTypeHasGPXLink_enabled(3, true));
  EXPECT_FALSE(Twitter::twitterAutoMessageTypeHasGPXLink_enabled(3, false));
  EXPECT_FALSE(Twitter::twitterGetItemListWithType(6));
  Twitter::setTwitterEnabled(false);
  EXPECT_FALSE(Twitter::twitterAutoMessageTypeHasGPXLink_enabled(3, true));
}

TEST_F(AutoTweetTest, ANewRowLoadsTheDefaultsOfItsLanguage) {
  struct Case {
    const char* language;
    const char* stop;
    const char* done;
    const char* interval;
  };
  const std::vector<Case> cases = {
      {"en", "11,0,2,5,9,12", "11,0,2,9,12,5", "11,0,2,4,5,9,12"},
      {"de", "11,0,2,9,12", "11,0,2,9,12", "11,0,2,9,12"},
      {"fr", "11,0,2,9,12", "11,0,2,9,12", "11,0,2,9,12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    if (std::string(c.language) != "en") useLanguage(c.language);
    SQLStatement::executeWithSQL(
        "UPDATE twitter SET tweetOnStartItems='-1', tweetOnStart=0, tweetOnDone=0, promptOnDone=0 WHERE key=1");
    Twitter::classRelease();
    Twitter::classInit();
    EXPECT_EQ(Twitter::tweetOnStartItems(), "11,12,13");
    EXPECT_EQ(Twitter::tweetOnStopItems(), c.stop);
    EXPECT_EQ(Twitter::tweetOnContinueItems(), c.stop);
    EXPECT_EQ(Twitter::tweetOnDoneItems(), c.done);
    EXPECT_EQ(Twitter::tweetAtTimeIntervalItems(), c.interval);
    EXPECT_EQ(Twitter::tweetAtDistanceIntervalItems(), c.interval);
    EXPECT_TRUE(Twitter::tweetOnStart() && Twitter::tweetOnDone() && Twitter::promptOnDone());
    EXPECT_EQ(queryString("SELECT tweetOnDoneItems FROM twitter"), c.done);
  }
  // A user who switched every event off keeps that after a restart.
  Twitter::setTweetOnStart(false);
  Twitter::setTweetOnDone(false);
  Twitter::classRelease();
  Twitter::classInit();
  EXPECT_FALSE(Twitter::tweetOnStart());
  EXPECT_FALSE(Twitter::tweetOnDone());
}

}  // namespace
}  // namespace kelvo::test
