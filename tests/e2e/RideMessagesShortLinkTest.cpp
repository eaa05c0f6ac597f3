// A ride's start messages carry the map link and so wait for the ride's short link, which the shortener
// trickles (a byte now and then, never the whole answer in time). `kelvo ride` on the fake clock with Twitter,
// Facebook and Dailymile at once, against the fakes in this process: each start message holds its service's
// later messages behind it and, once its own time is out, goes without the link, first; the others follow in
// the order made. Real time: the fake clock waits for the link some seconds, the link's request its 20 s.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "RideMessagesHome.h"
#include "TestPaths.h"
#include "foundation/Identity.h"
#include "foundation/codec/SBJSON.h"
#include "social/twitter/Twitter.h"
#include "support/FakeDailymile.h"
#include "support/FakeFacebook.h"
#include "support/FakeServices.h"
#include "support/FakeTwitter.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

using test::FakeDailymile;
using test::FakeFacebook;
using test::FakeTwitter;
using test::HttpTestServer;

const std::string kSmallRide = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";

// The event of a message by its opening; Dailymile's done message has none of its own.
std::string eventOf(const std::string& text, bool dailymile) {
  const char* prefix = dailymile ? "DailymileMessageCommaSep" : "AutoMessageCommaSep";
  for (const auto& [event, key] : std::vector<std::pair<const char*, const char*>>{
           {"start", "StartedFmt"}, {"stop", "StoppedFmt"}, {"continue", "ContinuedFmt"}, {"done", "FinishedFmt"}}) {
    const std::string opening = openingWords((std::string(prefix) + key).c_str());
    if (opening != std::string(prefix) + key && has(text, opening)) return event;
  }
  return dailymile ? "done" : "other: " + text;
}

class RideMessagesShortLinkTest : public RideMessagesHome<::testing::Test> {};

TEST_F(RideMessagesShortLinkTest, AStartMessageWaitingForATricklingLinkGoesFirstWithoutIt) {
  FakeTwitter twitter(*fake, Twitter::consumerKey(), Twitter::consumerSecret());
  FakeFacebook facebook(*fake);
  FakeDailymile dailymile(*fake);
  dailymile.setRequireTls(false);
  // The shortener answers a byte every half second: some 40 s for the whole answer.
  HttpTestServer::Response trickle;
  trickle.headers = {{"Content-Type", "application/json"}};
  trickle.body = R"({"statusCode":200,"results":{"x":{"userHash":"Lnk7h","shortUrl":"http://k/Lnk7h"}}})";
  trickle.chunkSize = 1;
  trickle.delayBetweenChunks = 0.5;
  fake->server().on("/shorten", trickle);
  // Every event sends, each start message with the map link.
  sqlExec(db(),
          "UPDATE twitter SET accessToken='at-1', accessTokenSecret='ats-1', userID='18446744073709551615', "
          "screenName='rider', twitterEnabled=1, promptOnDone=0, twitterAnnouncementsType=0, tweetOnStart=1, "
          "tweetOnStop=1, tweetOnContinue=1, tweetOnDone=1, tweetAtTimeInterval=0, tweetAtDistanceInterval=0, "
          "tweetOnStartItems='0,12', tweetOnStopItems='0', tweetOnContinueItems='0', tweetOnDoneItems='0' "
          "WHERE key=1");
  sqlExec(db(),
          "UPDATE facebook SET facebookEnabled=1, accessToken='fb-token-1', expirationInterval=2000000000, "
          "uid='100001', postOnStart=1, postOnStop=1, postOnContinue=1, postOnDone=1, postAtTimeInterval=0, "
          "postAtDistanceInterval=0, promptOnDone=0, postOnStartItems='0,12', postOnStopItems='0', "
          "postOnContinueItems='0', postOnDoneItems='0' WHERE key=1");
  sqlExec(db(),
          "UPDATE dailymile SET dailymileEnabled=1, accessToken='dm-token-1', username='rider.one', "
          "sendOnStart=1, sendOnStop=1, sendOnContinue=1, sendOnDone=1, sendAtTimeInterval=0, "
          "sendAtDistanceInterval=0, promptOnDone=0, sendOnStartMessageItems='0,12', sendOnStopMessageItems='0', "
          "sendOnContinueMessageItems='0', sendOnDoneMessageItems='0' WHERE key=1");
  std::string overrides;
  for (const char* service : {"twitter", "facebook-rest", "dailymile", "shortener"})
    overrides += std::string(" --host-override ") + service + "=" + server;
  const Result r =
      runKelvo("--home " + home + " --edition " + GetAppName() + " --now 2011-05-01T08:00:00Z" + overrides +
               " ride --gpx " + kSmallRide + " --every 100h --stop-at 60 --resume-at 90 --done");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> made = {"start", "stop", "continue", "stop", "done"};

  std::vector<std::string> tweets;
  for (const auto& tweet : twitter.calls("/1/statuses/update.json"))
    tweets.push_back(eventOf(tweet.at("status"), false));
  EXPECT_EQ(tweets, made) << r.out;

  // The start message is the ride's post, each later one a comment on it.
  std::vector<std::string> posts;
  for (const auto& post : facebook.callsTo("/method/stream.publish"))
    posts.push_back(eventOf(post.params.at("message"), false));
  for (const auto& comment : facebook.callsTo("/method/stream.addComment"))
    posts.push_back(eventOf(comment.params.at("comment"), false));
  EXPECT_EQ(posts, made) << r.out;
  EXPECT_EQ(facebook.callsTo("/method/stream.publish").size(), 1u) << r.out;

  // The entry is made by the start message and ends as the done ride.
  std::vector<std::string> entries;
  std::optional<ns::Value> last;
  for (const auto& call : dailymile.calls()) {
    if (call.path != "/entries.json" && (call.method != "PUT" || has(call.path, "/track.json"))) continue;
    std::optional<ns::Value> body = SBJSON().objectWithString(call.body);
    if (!body || !body->asDict()) continue;
    entries.push_back(eventOf((*body)["message"].stringValue(), true));
    last = body;
  }
  ASSERT_GE(entries.size(), 2u) << r.out;
  EXPECT_EQ(entries.front(), "start") << r.out;
  EXPECT_EQ(entries.back(), "done") << r.out;
  const ns::Dict* workout = last ? (*last)["workout"].asDict() : nullptr;
  EXPECT_TRUE(workout && workout->count("completed_at") == 1) << "the entry ends as the done ride";

  // Each message made was sent, or said: only a Dailymile update that a newer one replaced is not sent.
  for (const std::string& line : lines(r.out)) {
    if (has(line, "not sent: ")) {
      EXPECT_TRUE(has(line, "not sent: Dailymile entry update (") && has(line, "): replaced by a newer one")) << line;
    }
  }
  EXPECT_EQ(entries.size() + count(r.out, "replaced by a newer one"), made.size()) << r.out;
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
