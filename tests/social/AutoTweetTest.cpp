// The automatic tweets on the fake clock: which events and intervals tweet,
// counts kept across a continue, a changed interval, and the defaults of a new
// settings row in each language.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SocialTestSupport.h"
#include "messaging/AutoMessage.h"
#include "messaging/AutoMessageRunHandler.h"
#include "net/NetworkConditions.h"
#include "recording/Model.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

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
// interval tweet replaces the one still waiting behind it, but never one of another kind, and the done tweet
// every interval tweet still waiting.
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
  EXPECT_EQ(AutoMessage::messagesOnTheirWay(), 3u);
  ASSERT_TRUE(waitFor([] { return AutoMessage::messagesOnTheirWay() == 0; }));
  std::vector<std::string> statuses;
  for (const auto& call : twitter.calls("/1/statuses/update.json")) statuses.push_back(call.at("status"));
  EXPECT_EQ(statuses, (std::vector<std::string>{posted[0], posted[3], posted[4]}));
  EXPECT_EQ(AutoMessage::takeMessagesNotSent(),
            std::vector<std::string>(2, "Twitter tweet (time interval): replaced by a newer one"));
  AutoMessage::classRelease();
}

// Behind a slow service the counts of a ride go stale: a newer interval tweet takes the place of the waiting
// one of its kind wherever it waits, and the done tweet that of every interval tweet waiting, so the ride's
// events (the stop, the done) reach the service within their time however many counts were made meanwhile.
TEST_F(AutoTweetTest, TheDoneTweetIsNeverHeldBehindStaleCounts) {
  AutoMessage::classInit();
  fake.server().setFault("/1/statuses/update.json", {.delay = 0.3, .times = 1});
  Twitter::setTweetAtTimeIntervalItems("0");
  Twitter::setTweetAtDistanceIntervalItems("2");
  std::vector<std::string> made;
  auto post = [&](std::int32_t type, double interval = 0) {
    auto message = AutoMessage::autoMessageForDemoWithTransport_type(kAutoMessageTransportTwitter, type);
    if (type == kAutoMessageTypeAtTimeInterval) message->setAutoMessageTimeInterval(interval);
    if (type == kAutoMessageTypeAtDistanceInterval) message->setAutoMessageDistanceInterval(interval);
    made.push_back(message->string());
    message->postAutoMessage();
  };
  const std::int32_t time = kAutoMessageTypeAtTimeInterval, distance = kAutoMessageTypeAtDistanceInterval;
  post(kAutoMessageTypeOnStart);
  for (int minute = 1; minute <= 4; ++minute) {
    post(time, 60.0 * minute);
    post(distance, 1609.344 * minute);
  }
  post(kAutoMessageTypeOnStop);
  post(time, 300);
  post(kAutoMessageTypeOnDone);
  EXPECT_EQ(AutoMessage::messagesOnTheirWayNames(),
            (std::vector<std::string>{"Twitter tweet (start)", "Twitter tweet (stop)", "Twitter tweet (done)"}));
  ASSERT_TRUE(waitFor([] { return AutoMessage::messagesOnTheirWay() == 0; }));
  std::vector<std::string> statuses;
  for (const auto& call : twitter.calls("/1/statuses/update.json")) statuses.push_back(call.at("status"));
  EXPECT_EQ(statuses, (std::vector<std::string>{made[0], made[9], made[11]}));
  // Each count as a newer one of its kind came, the last two as the done tweet came.
  std::vector<std::string> expected;
  for (const char* kind : {"time", "distance", "time", "distance", "time", "distance", "time", "distance", "time"})
    expected.push_back(std::string("Twitter tweet (") + kind + " interval): replaced by a newer one");
  EXPECT_EQ(AutoMessage::takeMessagesNotSent(), expected);
  AutoMessage::classRelease();
}

// A start tweet that carries the map link waits for the ride's short link and holds the ride's later tweets
// behind it: they go in the order made once the link has come (the start tweet then with it) or once the
// start tweet's own time is out (as it was made, without it); a count made stale meanwhile is said replaced.
TEST_F(AutoTweetTest, AStartTweetWaitingForTheShortLinkHoldsTheLaterTweetsBehindIt) {
  {
    SQLStatement ride(
        "INSERT INTO run (runID, routeID, activityID, startTime, dontLoadRunData) VALUES (7, 0, 1, ?, 0)");
    ride.bindNSDate(ns::Date::date());
    ride.step();
  }
  Twitter::setTweetOnStart(true);
  Twitter::setTweetOnStartItems("0,12");
  Twitter::setTweetAtTimeIntervalItems("0");
  AutoMessage::classInit();
  for (const bool linkComes : {true, false}) {
    SCOPED_TRACE(linkComes ? "the link comes" : "the link never comes");
    Run::setShortenedURLUserHash_forRun("", 7);
    const std::size_t before = twitter.calls("/1/statuses/update.json").size();
    std::vector<std::string> made;
    auto post = [&](std::int32_t type, double interval = 0) {
      auto message = AutoMessage::autoMessageForRun_transport_type(7, kAutoMessageTransportTwitter, type);
      if (interval > 0) message->setAutoMessageTimeInterval(interval);
      made.push_back(message->string());
      message->post();
    };
    post(kAutoMessageTypeOnStart);
    post(kAutoMessageTypeOnStop);
    post(kAutoMessageTypeAtTimeInterval, 60);
    post(kAutoMessageTypeAtTimeInterval, 120);
    post(kAutoMessageTypeOnContinue);
    EXPECT_EQ(AutoMessage::messagesOnTheirWay(), 5u);
    ns::RunLoop::main().runFor(AutoMessage::requestTimeLimit() / 2);
    EXPECT_EQ(twitter.calls("/1/statuses/update.json").size(), before) << "all held behind the start tweet";
    std::string start = made[0];
    if (linkComes) {
      Run::setShortenedURLUserHash_forRun("Lnk7h", 7);
      AutoMessage::urlShortened();
      start = AutoMessage::autoMessageForRun_transport_type(7, kAutoMessageTransportTwitter, kAutoMessageTypeOnStart)
                  ->string();
    } else {
      ns::RunLoop::main().runFor(AutoMessage::requestTimeLimit() / 2 + 1);
    }
    ASSERT_TRUE(waitFor([] { return AutoMessage::messagesOnTheirWay() == 0; }));
    std::vector<std::string> statuses;
    for (const auto& call : twitter.calls("/1/statuses/update.json")) statuses.push_back(call.at("status"));
    statuses.erase(statuses.begin(), statuses.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(statuses, (std::vector<std::string>{start, made[1], made[3], made[4]}));
    EXPECT_EQ(start.find("Lnk7h") != std::string::npos, linkComes) << start;
    EXPECT_EQ(AutoMessage::takeMessagesNotSent(),
              (std::vector<std::string>{"Twitter tweet (time interval): replaced by a newer one"}));
  }
  AutoMessage::classRelease();
}

// The ride's short link comes while another process holds the database: the start tweet cannot read it yet
// and waits, without holding up the main loop (the ride) until the database is free, then goes with it.
TEST_F(AutoTweetTest, AShortLinkThatComesWhileTheDatabaseIsHeldSendsItsTweetOnceItIsFree) {
  {
    SQLStatement ride(
        "INSERT INTO run (runID, routeID, activityID, startTime, dontLoadRunData) VALUES (7, 0, 1, ?, 0)");
    ride.bindNSDate(ns::Date::date());
    ride.step();
  }
  Twitter::setTweetOnStart(true);
  Twitter::setTweetOnStartItems("0,12");
  AutoMessage::classInit();
  Run::setShortenedURLUserHash_forRun("", 7);
  const std::size_t before = twitter.calls("/1/statuses/update.json").size();
  AutoMessage::autoMessageForRun_transport_type(7, kAutoMessageTransportTwitter, kAutoMessageTypeOnStart)->post();
  ASSERT_EQ(AutoMessage::messagesOnTheirWay(), 1u);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dbPath().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  SQLStatement::setKeepBusyWrites(true);
  Run::setShortenedURLUserHash_forRun("Lnk7h", 7);
  ASSERT_GT(SQLStatement::keptWriteCount(), 0u);
  // The other process lets go once the link's arrival is handled, or after a second should that wait for it.
  std::mutex m;
  std::condition_variable handled;
  bool done = false, letGoFirst = false;
  std::thread holder([&] {
    std::unique_lock<std::mutex> lock(m);
    letGoFirst = !handled.wait_for(lock, std::chrono::seconds(1), [&] { return done; });
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  AutoMessage::urlShortened();
  {
    std::lock_guard<std::mutex> lock(m);
    done = true;
  }
  handled.notify_one();
  holder.join();
  sqlite3_close(other);
  EXPECT_FALSE(letGoFirst) << "the link's arrival waited for the other process";
  EXPECT_EQ(twitter.calls("/1/statuses/update.json").size(), before);

  ns::RunLoop::main().runFor(2);
  ASSERT_TRUE(waitFor([] { return AutoMessage::messagesOnTheirWay() == 0; }));
  const auto calls = twitter.calls("/1/statuses/update.json");
  ASSERT_EQ(calls.size(), before + 1);
  EXPECT_NE(calls.back().at("status").find("Lnk7h"), std::string::npos) << calls.back().at("status");
  EXPECT_EQ(SQLStatement::keptWriteCount(), 0u);
  SQLStatement::setKeepBusyWrites(false);
  AutoMessage::classRelease();
}

// A service that answers late, once or never, or refuses: each tweet gets its own request in the order made,
// cut at its own time limit, and one not sent is said with its reason, once. During the ride a service that
// recovers gets the later tweets; in the wait after it, one that let a tweet run out its time is not tried
// again.
TEST_F(AutoTweetTest, EachTweetIsAnsweredRefusedOrCutAtItsOwnLimitAndWhatWasNotSentIsSaid) {
  AutoMessage::classInit();
  net::NetworkConditions::setTimeoutForTesting(2);
  const std::string start = "Twitter tweet (start)", stop = "Twitter tweet (stop)", done = "Twitter tweet (done)";
  const std::string noAnswer = ": no answer within 2 s",
                    notTried = ": not tried, the one before it got no answer within 2 s";
  struct Case {
    const char* name;
    HttpTestServer::Fault fault;
    bool afterRide;  // the wait after the ride, or the ride going on
    std::size_t tried;
    std::vector<std::string> notSent;
  };
  const std::vector<Case> cases = {
      {"answers within the limit", {.delay = 0.2, .times = 1}, true, 3, {}},
      {"answers after the limit",
       {.delay = 3, .times = 1},
       true,
       1,
       {start + noAnswer, stop + notTried, done + notTried}},
      {"takes the first and never answers it",
       {.stall = true, .times = 1},
       true,
       1,
       {start + noAnswer, stop + notTried, done + notTried}},
      {"takes the first and never answers it, during the ride",
       {.stall = true, .times = 1},
       false,
       3,
       {start + noAnswer}},
      {"never answers", {.stall = true}, true, 1, {start + noAnswer, stop + notTried, done + notTried}},
      {"never answers, during the ride",
       {.stall = true},
       false,
       3,
       {start + noAnswer, stop + noAnswer, done + noAnswer}},
      {"refuses the first",
       {.status = 403, .contentType = "application/json", .body = R"({"error":"Over the limit"})", .times = 1},
       true,
       3,
       {start + ": refused: "}},
      {"closes the connection", {.drop = true, .times = 1}, true, 3, {start + ": no answer: "}},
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
    if (c.afterRide)
      AutoMessage::waitForMessagesOnTheirWay(nullptr);
    else
      EXPECT_TRUE(waitFor([] { return AutoMessage::messagesOnTheirWay() == 0; }, 20));
    EXPECT_EQ(AutoMessage::messagesOnTheirWay(), 0u);
    std::vector<std::string> statuses;
    for (const auto& call : twitter.calls("/1/statuses/update.json")) statuses.push_back(call.at("status"));
    made.resize(c.tried);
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

// The wait after the ride keeps the rider no longer than its bound, however many tweets a slow service still
// has to take: what it did not take by then is said, each once, and nothing is left on its way.
TEST_F(AutoTweetTest, TheWaitAfterTheRideEndsAtItsBound) {
  AutoMessage::classInit();
  net::NetworkConditions::setTimeoutForTesting(2);
  fake.server().setFault("/1/statuses/update.json", {.delay = 1.5});
  const std::vector<std::int32_t> types = {
      kAutoMessageTypeOnStart,    kAutoMessageTypeOnStop, kAutoMessageTypeOnContinue, kAutoMessageTypeOnStop,
      kAutoMessageTypeOnContinue, kAutoMessageTypeOnStop, kAutoMessageTypeOnContinue, kAutoMessageTypeOnDone};
  for (const std::int32_t type : types)
    AutoMessage::autoMessageForDemoWithTransport_type(kAutoMessageTransportTwitter, type)->postAutoMessage();
  std::vector<std::string> said;
  AutoMessage::waitForMessagesOnTheirWay([&](const std::string& line) { said.push_back(line); });
  EXPECT_EQ(AutoMessage::messagesOnTheirWay(), 0u);
  const std::vector<std::string> notSent = AutoMessage::takeMessagesNotSent();
  const std::size_t taken = twitter.calls("/1/statuses/update.json").size();
  ASSERT_FALSE(notSent.empty());
  EXPECT_LE(taken + notSent.size(), types.size() + 1) << "each said once (one cut off on its way may be taken)";
  EXPECT_GE(taken + notSent.size(), types.size());
  for (const std::string& line : notSent)
    EXPECT_NE(line.find(": still on its way when the wait after the ride ended (6 s)"), std::string::npos) << line;
  EXPECT_EQ(notSent.back(), "Twitter tweet (done): still on its way when the wait after the ride ended (6 s)");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("6 s in all"), std::string::npos) << said[0];
  fake.server().clearFault("/1/statuses/update.json");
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

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
