// A ride's requests against services that answer every request with a redirect to another host: `kelvo ride`
// with every service signed in and sending (tweets, Facebook, Dailymile, e-mail updates through the upload
// queue, the short link and the map file, the feeds of the launch). No request reaches the other host, with
// its credential or without; each message is said not sent, as refused by the redirect, and every queued mail
// stays queued for a later pass.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "RideMessagesHome.h"
#include "TestPaths.h"
#include "foundation/Identity.h"
#include "support/HttpTestServer.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

namespace fs = std::filesystem;
using test::HttpTestServer;

const std::string kSmallRide = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";

class RideMessagesRedirectTest : public RideMessagesHome<::testing::TestWithParam<int>> {
 protected:
  void SetUp() override {
    RideMessagesHome::SetUp();
    sqlExec(db(),
            "UPDATE twitter SET accessToken='Tw7Kq2Rz9Xp', accessTokenSecret='Ts4Nb8Gc2Lw', "
            "userID='18', screenName='rider', twitterEnabled=1, promptOnDone=0, twitterAnnouncementsType=0, "
            "tweetOnStart=1, tweetOnStop=0, tweetOnContinue=0, tweetOnDone=1, tweetAtTimeInterval=0, "
            "tweetAtDistanceInterval=0, tweetOnStartItems='0,12', tweetOnDoneItems='0,12' WHERE key=1");
    sqlExec(db(),
            "UPDATE facebook SET facebookEnabled=1, accessToken='Fb4Hs8Lm1Vn', expirationInterval=2000000000, "
            "uid='100001', postOnStart=1, postOnStop=0, postOnContinue=0, postOnDone=1, postAtTimeInterval=0, "
            "postAtDistanceInterval=0, promptOnDone=0, postOnStartItems='0', postOnDoneItems='0' WHERE key=1");
    sqlExec(db(),
            "UPDATE dailymile SET dailymileEnabled=1, accessToken='Dm3Jc6Wy5Ug', username='rider.one', "
            "sendOnStart=1, sendOnStop=0, sendOnContinue=0, sendOnDone=1, sendAtTimeInterval=0, "
            "sendAtDistanceInterval=0, promptOnDone=0, sendOnStartMessageItems='0', sendOnDoneMessageItems='0' "
            "WHERE key=1");
    sqlExec(db(),
            "UPDATE emailUpdates SET emailUpdatesEnabled=1, toList='friend@example.test', sendOnStart=1, "
            "sendOnDone=1, promptOnDone=0, sendOnStartItems='0', sendOnDoneItems='0' WHERE key=1");
  }
  // The queued requests whose input is one of the ride's mails.
  std::size_t mailsQueued() const {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(home + "/Documents"))
      if (entry.path().extension() == ".upload2" && has(readAll(entry.path().string()), "Input: emailUpdatesOn")) ++n;
    return n;
  }
};

TEST_P(RideMessagesRedirectTest, NothingGoesToTheOtherHostAndEachMessageIsSaidRefused) {
  const int status = GetParam();
  HttpTestServer other;
  other.onEveryOtherPath([](const HttpTestServer::Request&) { return HttpTestServer::text(200, "OK"); });
  const std::string elsewhere = other.url("");
  const auto away = [elsewhere, status](const HttpTestServer::Request& q) {
    return HttpTestServer::redirect(status, elsewhere + q.target);
  };
  fake->server().onEveryOtherPath(away);
  for (const char* path : {"/register-2/", "/stats-3/", "/upload-3/", "/download-2/"}) fake->server().on(path, away);
  std::string overrides;
  for (const char* name :
       {"twitter", "facebook-rest", "facebook-graph", "dailymile", "device-request", "shortener", "sharing"})
    overrides += std::string(" --host-override ") + name + "=" + server;
  const Result r = runKelvo("--home " + home + " --edition " + GetAppName() + " --now 2011-05-01T08:00:00Z" +
                            overrides + " ride --gpx " + kSmallRide + " --every 100h --done");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT COUNT(*) FROM run"), 1) << "the ride is stored";
  for (const HttpTestServer::Request& q : other.requests())
    ADD_FAILURE() << q.method << " " << q.target << " reached the other host: " << q.header("Authorization") << " "
                  << q.body;
  std::size_t toServices = 0;
  for (const HttpTestServer::Request& q : fake->server().requests())
    toServices += q.path == "/1/statuses/update.json" || q.path == "/method/stream.publish" ||
                  q.path == "/entries.json" || q.path == "/upload-3/";
  EXPECT_GE(toServices, 4u) << "each service was asked";
  // Each message made is said not sent, refused by the redirect.
  const std::string refused = ": refused: The server redirected the request (" + std::to_string(status) + ")";
  for (const char* message : {"Twitter tweet (start)", "Twitter tweet (done)", "Facebook post (start)",
                              "Facebook post (done)", "Dailymile entry (start)", "Dailymile entry (done)"})
    EXPECT_EQ(count(r.out, std::string("not sent: ") + message + refused), 1u) << message << "\n" << r.out;
  for (const std::string& line : lines(r.out)) {
    if (!has(line, "not sent: ")) continue;
    EXPECT_TRUE(has(line, refused)) << line;
  }
  EXPECT_EQ(mailsQueued(), 2u) << "the start and done mails wait for a later pass";
}

INSTANTIATE_TEST_SUITE_P(Redirects, RideMessagesRedirectTest, ::testing::Values(302, 307),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
