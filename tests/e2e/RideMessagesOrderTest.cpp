// A ride's messages reach each service in the order they were made, against
// the fakes in this process: the service is slow with one message of the ride
// (it takes it only after a while), so a later message sent before that one is
// answered would be taken first. `kelvo ride` with Dailymile updates one entry
// (the done update must be the last, with completed_at); with Facebook the
// ride's first message is the post and the others comments on it; Twitter
// gets one tweet per event.

#include <gtest/gtest.h>

#include <memory>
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
using test::FakeServices;
using test::FakeTwitter;

enum class Service { Dailymile, Facebook, Twitter };

const std::vector<std::pair<const char*, const char*>> kOpenings = {{"start", "AutoMessageCommaSepStartedFmt"},
                                                                    {"stop", "AutoMessageCommaSepStoppedFmt"},
                                                                    {"continue", "AutoMessageCommaSepContinuedFmt"},
                                                                    {"done", "AutoMessageCommaSepFinishedFmt"}};

const std::string kSmallRide = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";

// The event a message was made for, by its opening; "other" and the text when none matches.
std::string eventOf(const std::string& text, const std::vector<std::pair<const char*, const char*>>& openings) {
  for (const auto& [event, key] : openings)
    if (has(text, openingWords(key))) return event;
  return "other: " + text;
}

struct Case {
  const char* name;
  Service service;
  bool stopAndResume;
  // The events of the ride's messages in the order they are made.
  std::vector<std::string> made;
  // The service is slow with the ride's last stop message: the n-th of its stop messages.
  int held;
};

class RideMessagesOrderTest : public RideMessagesHome<::testing::TestWithParam<Case>> {
 protected:
  Result ride(const std::string& hostOverrides) {
    return runKelvo("--home " + home + " --edition " + GetAppName() + " --now 2011-05-01T08:00:00Z " + hostOverrides +
                    " ride --gpx " + kSmallRide + " --every 100h" +
                    (GetParam().stopAndResume ? " --stop-at 60 --resume-at 90" : "") + " --done");
  }
};

TEST_P(RideMessagesOrderTest, EachServiceTakesTheRidesMessagesInTheOrderTheyWereMade) {
  const Case& c = GetParam();
  std::vector<std::string> taken;
  if (c.service == Service::Dailymile) {
    FakeDailymile dailymile(*fake);
    dailymile.setRequireTls(false);
    // Signed in; every event sends, no interval, no map link to wait for.
    sqlExec(db(),
            "UPDATE dailymile SET dailymileEnabled=1, accessToken='dm-token-1', username='rider.one', "
            "sendOnStart=1, sendOnStop=1, sendOnContinue=1, sendOnDone=1, sendAtTimeInterval=0, "
            "sendAtDistanceInterval=0, promptOnDone=0, sendOnStartMessageItems='0', sendOnStopMessageItems='0', "
            "sendOnContinueMessageItems='0', sendOnDoneMessageItems='0' WHERE key=1");
    dailymile.holdUpdate(openingWords("DailymileMessageCommaSepStoppedFmt"), c.held, 1.5);
    Result r = ride("--host-override dailymile=" + server);
    ASSERT_EQ(r.status, 0) << r.out;
    std::optional<ns::Value> last;
    for (const auto& call : dailymile.calls()) {
      // The entry's POST and PUTs, not its track nor the feed.
      if (call.path != "/entries.json" && (call.method != "PUT" || call.path.find("/track.json") != std::string::npos))
        continue;
      std::optional<ns::Value> body = SBJSON().objectWithString(call.body);
      ASSERT_TRUE(body && body->asDict()) << call.body;
      std::string event =
          eventOf((*body)["message"].stringValue(), {{"start", "DailymileMessageCommaSepStartedFmt"},
                                                     {"stop", "DailymileMessageCommaSepStoppedFmt"},
                                                     {"continue", "DailymileMessageCommaSepContinuedFmt"}});
      // The done entry's message has no opening of its own.
      taken.push_back(event.rfind("other", 0) == 0 ? "done" : event);
      last = body;
    }
    EXPECT_EQ(taken, c.made) << r.out;
    ASSERT_TRUE(last);
    const ns::Dict* workout = (*last)["workout"].asDict();
    ASSERT_NE(workout, nullptr);
    EXPECT_EQ(workout->count("completed_at"), 1u) << "the entry ends as the done ride";
    EXPECT_TRUE(dailymile.refused().empty()) << dailymile.refused().front();
  } else if (c.service == Service::Facebook) {
    FakeFacebook facebook(*fake);
    sqlExec(db(),
            "UPDATE facebook SET facebookEnabled=1, accessToken='fb-token-1', expirationInterval=2000000000, "
            "uid='100001', postOnStart=1, postOnStop=1, postOnContinue=1, postOnDone=1, postAtTimeInterval=0, "
            "postAtDistanceInterval=0, promptOnDone=0, postOnStartItems='0', postOnStopItems='0', "
            "postOnContinueItems='0', postOnDoneItems='0' WHERE key=1");
    facebook.holdCall("stream.addComment", openingWords("AutoMessageCommaSepStoppedFmt"), c.held, 1.5);
    Result r = ride("--host-override facebook-rest=" + server);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto published = facebook.callsTo("/method/stream.publish");
    ASSERT_EQ(published.size(), 1u) << r.out;
    taken.push_back(eventOf(published[0].params.at("message"), kOpenings));
    for (const auto& comment : facebook.callsTo("/method/stream.addComment")) {
      taken.push_back(eventOf(comment.params.at("comment"), kOpenings));
      EXPECT_EQ(comment.params.at("post_id").rfind("100001_", 0), 0u) << "a comment on the ride's post";
    }
    EXPECT_EQ(taken, c.made) << r.out;
    EXPECT_TRUE(facebook.refused().empty()) << facebook.refused().front();
  } else {
    FakeTwitter twitter(*fake, Twitter::consumerKey(), Twitter::consumerSecret());
    sqlExec(db(),
            "UPDATE twitter SET accessToken='at-1', accessTokenSecret='ats-1', userID='18446744073709551615', "
            "screenName='rider', twitterEnabled=1, promptOnDone=0, twitterAnnouncementsType=0, tweetOnStart=1, "
            "tweetOnStop=1, tweetOnContinue=1, tweetOnDone=1, tweetAtTimeInterval=0, tweetAtDistanceInterval=0, "
            "tweetOnStartItems='0', tweetOnStopItems='0', tweetOnContinueItems='0', tweetOnDoneItems='0' "
            "WHERE key=1");
    twitter.holdUpdate(openingWords("AutoMessageCommaSepStoppedFmt"), c.held, 1.5);
    Result r = ride("--host-override twitter=" + server);
    ASSERT_EQ(r.status, 0) << r.out;
    for (const auto& tweet : twitter.calls("/1/statuses/update.json"))
      taken.push_back(eventOf(tweet.at("status"), kOpenings));
    EXPECT_EQ(taken, c.made) << r.out;
    EXPECT_TRUE(twitter.refused().empty()) << twitter.refused().front();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Services, RideMessagesOrderTest,
    ::testing::Values(
        Case{"DailymileStopThenDone", Service::Dailymile, false, {"start", "stop", "done"}, 1},
        Case{"DailymileStartStopContinueDone",
             Service::Dailymile,
             true,
             {"start", "stop", "continue", "stop", "done"},
             2},
        Case{"FacebookStoppedThenFinished", Service::Facebook, false, {"start", "stop", "done"}, 1},
        Case{
            "FacebookStartStopContinueDone", Service::Facebook, true, {"start", "stop", "continue", "stop", "done"}, 2},
        Case{"TwitterStopThenDone", Service::Twitter, false, {"start", "stop", "done"}, 1}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
