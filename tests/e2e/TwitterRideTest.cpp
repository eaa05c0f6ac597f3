// `kelvo ride` with Twitter signed in, against the fake service and shortener in
// this process: the ride's start, interval and done tweets carry the short link
// the fake gave, and every signed request passes both verifiers; friends' new
// tweets are read aloud during the ride, oldest first.

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "foundation/EditionConfig.h"
#include "foundation/Identity.h"
#include "social/twitter/Twitter.h"
#include "support/FakeServices.h"
#include "support/FakeTwitter.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

using test::FakeServices;
using test::FakeTwitter;

const std::string kSmallRide = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";

std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (has(line, part)) lines.push_back(line);
  return lines;
}

class TwitterRideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    home = dir.path() + "/home";
    fake = std::make_unique<FakeServices>();
    // The child runs as this process's edition, so it signs with the same keys.
    twitter = std::make_unique<FakeTwitter>(*fake, Twitter::consumerKey(), Twitter::consumerSecret());
    server = "http://127.0.0.1:" + std::to_string(fake->port());
    ASSERT_EQ(runKelvo("--home " + home + " --edition " + GetAppName() + " launch").status, 0);
    // Signed in to the fake's account, as a scripted sign-in leaves the row.
    sqlExec(db(),
            "UPDATE twitter SET accessToken='at-1', accessTokenSecret='ats-1', userID='18446744073709551615', "
            "screenName='rider', twitterEnabled=1, promptOnDone=0 WHERE key=1");
  }
  std::string db() const { return home + "/Documents/Kelvo.db"; }
  Result ride() {
    return runKelvo("--home " + home + " --edition " + GetAppName() +
                    " --now 2011-05-01T08:00:00Z --host-override twitter=" + server +
                    " --host-override shortener=" + server + " ride --gpx " + kSmallRide + " --every 100h --done");
  }

  ScratchDir dir{"kelvo-twitter-ride"};
  std::string home, server;
  std::unique_ptr<FakeServices> fake;
  std::unique_ptr<FakeTwitter> twitter;
};

TEST_F(TwitterRideTest, TheRidesTweetsCarryTheShortLinkAndAreSignedRight) {
  sqlExec(db(),
          "UPDATE twitter SET tweetOnStart=1, tweetOnStop=0, tweetOnContinue=0, tweetOnDone=1, tweetAtTimeInterval=1, "
          "tweetOnStartItems='12', tweetAtTimeIntervalItems='0,12', tweetOnDoneItems='0,2,12', "
          "twitterAnnouncementsType=0 WHERE key=1");
  Result r = ride();
  ASSERT_EQ(r.status, 0) << r.out;

  // The map link was shortened once, and every tweet waited for it or came after.
  ASSERT_EQ(twitter->shortened().size(), 1u);
  const std::string shortLink = EditionConfig::shortLinkURL() + "/" + twitter->userHash;
  const auto updates = twitter->calls("/1/statuses/update.json");
  std::vector<std::string> statuses;
  for (const auto& call : updates) statuses.push_back(call.at("status"));
  // Start, the minute marks of the 3-minute ride, done.
  ASSERT_EQ(statuses.size(), 5u) << r.out;
  const char* const expected[] = {"", "time 1:00", "time 2:00", "time 3:00", "distance "};
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    EXPECT_TRUE(has(statuses[i], shortLink)) << statuses[i];
    EXPECT_TRUE(has(statuses[i], expected[i])) << statuses[i];
    EXPECT_EQ(updates[i].at("oauth_token"), "at-1");
  }
  EXPECT_FALSE(has(statuses[0], "time ")) << "the start tweet lists only the map";

  // The fake checked each signature against the secrets it handed out; a second
  // verifier looks at the same requests.
  EXPECT_TRUE(twitter->refused().empty()) << ::testing::PrintToString(twitter->refused());
  EXPECT_GE(twitter->recorded().size(), statuses.size());
  std::optional<std::string> oauthlib = twitter->verifyWithOauthlib();
  if (!oauthlib) GTEST_SKIP() << "python3 with oauthlib is not installed; the second opinion is skipped";
  EXPECT_EQ(*oauthlib, "");
}

TEST_F(TwitterRideTest, FriendsNewTweetsAreReadAloudOldestFirst) {
  // IDs above 2^53, where a double would round them: the poll's since_id must be exact.
  // Known before the ride: never read aloud.
  twitter->setTimeline({{"9007199254740993", "Old news", "dan", "Dan", "43", "Sun May 01 07:30:00 +0000 2011"}});
  // New at the timeline's second poll, two minutes after the launch (newest first).
  twitter->addToTimelineBeforeRequest(
      1, {{"9007199254740999", "My own, not read", "rider", "Rider", "18446744073709551615",
           "Sun May 01 08:01:30 +0000 2011"},
          {"9007199254740997", "Third", "cara", "Cara", "44", "Sun May 01 08:01:20 +0000 2011"},
          {"9007199254740995", "Second", "ben", "Ben", "45", "Sun May 01 08:01:10 +0000 2011"}});
  sqlExec(db(),
          "UPDATE twitter SET tweetOnStart=0, tweetOnDone=0, tweetAtTimeInterval=0, twitterAnnouncementsType=2 "
          "WHERE key=1");
  Result r = ride();
  ASSERT_EQ(r.status, 0) << r.out;

  const auto polls = twitter->calls("/1/statuses/friends_timeline.json");
  ASSERT_GE(polls.size(), 2u) << r.out;
  EXPECT_EQ(polls[0].count("since_id"), 0u);
  EXPECT_EQ(polls[1].at("since_id"), "9007199254740993");
  // Read aloud during the ride, the older first; neither the old one nor the user's own.
  const std::vector<std::string> said = linesWith(r.out, "tweeted");
  ASSERT_EQ(said.size(), 2u) << r.out;
  EXPECT_TRUE(has(said[0], "\"Ben tweeted\"") && has(said[0], "\"Second\"")) << said[0];
  EXPECT_TRUE(has(said[1], "\"Cara tweeted\"") && has(said[1], "\"Third\"")) << said[1];
  EXPECT_LT(r.out.find("ride 1 started"), r.out.find(said[0]));
  EXPECT_LT(r.out.find(said[1]), r.out.find("run 1: done"));
  EXPECT_FALSE(has(r.out, "Old news")) << r.out;
  EXPECT_FALSE(has(r.out, "My own")) << r.out;
  EXPECT_TRUE(twitter->refused().empty()) << ::testing::PrintToString(twitter->refused());
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
