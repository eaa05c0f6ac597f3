// A ride's messages against services that are slow, stuck once, never answer or refuse, with `kelvo ride` on
// the fake clock and the fakes in this process: every message made gets its own request, in the order made (a
// Dailymile update waiting behind the one in flight gives way to a newer one, said replaced), cut at its own
// time limit (20 s), until after the ride a service lets one run out its time; what was not sent is said on
// the error output, once each, with no credential in it; the ride is stored whatever becomes of them. A slow
// or stuck service answers at once with its answer dated on the ride's fake clock, so those waits take no real
// time; the services that never answer on the real clock, and the signal in the real wait, are real-time
// entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "E2ESupport.h"
#include "EndedKelvo.h"
#include "RateTrack.h"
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
using test::HttpTestServer;

const std::string kSmallRide = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";

// The event of a message by its opening (the done message of Dailymile has none of its own).
std::string eventOf(const std::string& text, bool dailymile) {
  const std::vector<std::pair<const char*, const char*>> openings =
      dailymile ? std::vector<std::pair<const char*, const char*>>{{"start", "DailymileMessageCommaSepStartedFmt"},
                                                                   {"stop", "DailymileMessageCommaSepStoppedFmt"},
                                                                   {"continue", "DailymileMessageCommaSepContinuedFmt"}}
                : std::vector<std::pair<const char*, const char*>>{{"start", "AutoMessageCommaSepStartedFmt"},
                                                                   {"stop", "AutoMessageCommaSepStoppedFmt"},
                                                                   {"continue", "AutoMessageCommaSepContinuedFmt"},
                                                                   {"done", "AutoMessageCommaSepFinishedFmt"}};
  for (const auto& [event, key] : openings)
    if (has(text, openingWords(key))) return event;
  return dailymile ? "done" : "other: " + text;
}

// The lines of the output that say a message was not sent.
std::vector<std::string> notSentLines(const std::string& out) {
  std::vector<std::string> said;
  for (const std::string& line : lines(out))
    if (has(line, ": not sent: ")) said.push_back(line.substr(line.find("not sent: ")));
  return said;
}

class RideDelivery : public RideMessagesHome<::testing::Test> {
 protected:
  // The small ride (3 minutes), stopped at 60 s (or `stopAt`), resumed 30 s later (or at `resumeAt`) and done:
  // start, stop, continue, stop, done.
  Result ride(const std::string& service, const std::string& stopAt = "60", const std::string& resumeAt = "90") {
    Result r = runKelvo("--home " + home + " --edition " + GetAppName() +
                        " --now 2011-05-01T08:00:00Z --host-override " + service + "=" + server + " ride --gpx " +
                        kSmallRide + " --every 100h --stop-at " + stopAt + " --resume-at " + resumeAt + " --done");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(sqlInt(db(), "SELECT COUNT(*) FROM run"), 1) << "the ride is stored";
    return r;
  }
  // A ride of 12 s, stopped at 4 s, resumed at 8 s and done: the same messages, all made before a request's
  // time (20 s) is out.
  Result shortRide(const std::string& service) {
    const std::string track = dir.path() + "/twelve-seconds.gpx";
    EXPECT_TRUE(writeTrack(track, pathFixes({{12, 5, 0}}, 1), false));
    Result r =
        runKelvo("--home " + home + " --edition " + GetAppName() + " --now 2011-05-01T08:00:00Z --host-override " +
                 service + "=" + server + " ride --gpx " + track + " --every 100h --stop-at 4 --resume-at 8 --done");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(sqlInt(db(), "SELECT COUNT(*) FROM run"), 1) << "the ride is stored";
    return r;
  }
  void dailymileOn() {
    sqlExec(db(),
            "UPDATE dailymile SET dailymileEnabled=1, accessToken='dm-token-1', username='rider.one', "
            "sendOnStart=1, sendOnStop=1, sendOnContinue=1, sendOnDone=1, sendAtTimeInterval=0, "
            "sendAtDistanceInterval=0, promptOnDone=0, sendOnStartMessageItems='0', sendOnStopMessageItems='0', "
            "sendOnContinueMessageItems='0', sendOnDoneMessageItems='0' WHERE key=1");
  }
  void facebookOn() {
    sqlExec(db(),
            "UPDATE facebook SET facebookEnabled=1, accessToken='fb-token-1', expirationInterval=2000000000, "
            "uid='100001', postOnStart=1, postOnStop=1, postOnContinue=1, postOnDone=1, postAtTimeInterval=0, "
            "postAtDistanceInterval=0, promptOnDone=0, postOnStartItems='0', postOnStopItems='0', "
            "postOnContinueItems='0', postOnDoneItems='0' WHERE key=1");
  }
  void twitterOn() {
    sqlExec(db(),
            "UPDATE twitter SET accessToken='at-1', accessTokenSecret='ats-1', userID='18446744073709551615', "
            "screenName='rider', twitterEnabled=1, promptOnDone=0, twitterAnnouncementsType=0, tweetOnStart=1, "
            "tweetOnStop=1, tweetOnContinue=1, tweetOnDone=1, tweetAtTimeInterval=0, tweetAtDistanceInterval=0, "
            "tweetOnStartItems='0', tweetOnStopItems='0', tweetOnContinueItems='0', tweetOnDoneItems='0' "
            "WHERE key=1");
  }
  // The events of the entry bodies Dailymile took, and the last body.
  static std::vector<std::string> entries(const FakeDailymile& dailymile, std::optional<ns::Value>* last) {
    std::vector<std::string> taken;
    for (const auto& call : dailymile.calls()) {
      if (call.path != "/entries.json" && (call.method != "PUT" || has(call.path, "/track.json"))) continue;
      std::optional<ns::Value> body = SBJSON().objectWithString(call.body);
      if (!body || !body->asDict()) continue;
      taken.push_back(eventOf((*body)["message"].stringValue(), true));
      *last = body;
    }
    return taken;
  }
  static bool completed(const std::optional<ns::Value>& body) {
    const ns::Dict* workout = body ? (*body)["workout"].asDict() : nullptr;
    return workout && workout->count("completed_at") == 1;
  }
};

// Every request answered in 5 s (of the ride's clock), the ride stopped 3 s in and resumed 6 s in: the start
// entry and its track hold the service while the ride goes on, each newer update takes the waiting one's place
// (said replaced), and the ride ends only once the done update and its track are answered.
class RideDeliveryDailymileAnswersIn5s : public RideDelivery {};
TEST_F(RideDeliveryDailymileAnswersIn5s, TheEntryEndsAsTheDoneRideAndOnlyReplacedUpdatesAreSaidNotSent) {
  FakeDailymile dailymile(*fake);
  dailymile.setRequireTls(false);
  dailymileOn();
  for (const char* path : {"/entries.json", "/entries/1001.json", "/entries/1001/track.json"})
    fake->server().setFault(path, {.fakeDelay = 5});
  const Result r = ride("dailymile", "3", "6");
  std::optional<ns::Value> last;
  const std::vector<std::string> taken = entries(dailymile, &last);
  ASSERT_GE(taken.size(), 2u) << r.out;
  EXPECT_EQ(taken.front(), "start");
  EXPECT_EQ(taken.back(), "done") << r.out;
  EXPECT_TRUE(completed(last)) << "the entry ends as the done ride";
  const std::vector<std::string> said = notSentLines(r.out);
  EXPECT_EQ(taken.size() + said.size(), 5u) << "each message sent or said: " << r.out;
  for (const std::string& line : said) EXPECT_TRUE(line.ends_with("): replaced by a newer one")) << line;
  EXPECT_GE(said.size(), 1u) << "an update made while the start was on its way gave way: " << r.out;
  EXPECT_TRUE(dailymile.refused().empty()) << dailymile.refused().front();
}

// The service takes the ride's first request and never answers it (its answer dated past the request's time),
// then would answer every later one at once. The ride has ended before the first runs out its time: the
// service is then not tried again, and each message still waiting is said not sent (during a ride, a service
// that recovers gets the later ones: AutoTweetTest).
const std::string kNotTried = ": not tried, the one before it got no answer within 20 s";

class RideDeliveryTwitterStuckOnce : public RideDelivery {};
TEST_F(RideDeliveryTwitterStuckOnce, TheStuckStartEndsTheServicesTurnAfterTheRide) {
  FakeTwitter twitter(*fake, Twitter::consumerKey(), Twitter::consumerSecret());
  twitterOn();
  fake->server().setFault("/1/statuses/update.json", {.fakeDelay = HttpTestServer::kNever, .times = 1});
  const Result r = shortRide("twitter");
  std::vector<std::string> taken;
  for (const auto& tweet : twitter.calls("/1/statuses/update.json"))
    taken.push_back(eventOf(tweet.at("status"), false));
  EXPECT_EQ(taken, (std::vector<std::string>{"start"})) << r.out;
  EXPECT_EQ(notSentLines(r.out),
            (std::vector<std::string>{
                "not sent: Twitter tweet (start): no answer within 20 s", "not sent: Twitter tweet (stop)" + kNotTried,
                "not sent: Twitter tweet (continue)" + kNotTried, "not sent: Twitter tweet (stop)" + kNotTried,
                "not sent: Twitter tweet (done)" + kNotTried}))
      << r.out;
  fake->server().releaseStalled();
}

class RideDeliveryFacebookStuckOnce : public RideDelivery {};
TEST_F(RideDeliveryFacebookStuckOnce, TheStuckPostEndsTheServicesTurnAfterTheRide) {
  FakeFacebook facebook(*fake);
  facebookOn();
  fake->server().setFault("/method/stream.publish", {.fakeDelay = HttpTestServer::kNever, .times = 1});
  const Result r = shortRide("facebook-rest");
  EXPECT_EQ(facebook.callsTo("/method/stream.publish").size(), 1u) << r.out;
  EXPECT_TRUE(facebook.callsTo("/method/stream.addComment").empty()) << r.out;
  EXPECT_EQ(notSentLines(r.out),
            (std::vector<std::string>{
                "not sent: Facebook post (start): no answer within 20 s",
                "not sent: Facebook comment (stop)" + kNotTried, "not sent: Facebook comment (continue)" + kNotTried,
                "not sent: Facebook comment (stop)" + kNotTried, "not sent: Facebook comment (done)" + kNotTried}))
      << r.out;
  fake->server().releaseStalled();
}

// Dailymile keeps one update waiting behind the stuck entry, a newer one taking its place.
class RideDeliveryDailymileStuckOnce : public RideDelivery {};
TEST_F(RideDeliveryDailymileStuckOnce, TheStuckEntryEndsTheServicesTurnAfterTheRide) {
  FakeDailymile dailymile(*fake);
  dailymile.setRequireTls(false);
  dailymileOn();
  fake->server().setFault("/entries.json", {.fakeDelay = HttpTestServer::kNever, .times = 1});
  const Result r = shortRide("dailymile");
  std::optional<ns::Value> last;
  EXPECT_EQ(entries(dailymile, &last), (std::vector<std::string>{"start"})) << r.out;
  EXPECT_EQ(notSentLines(r.out),
            (std::vector<std::string>{"not sent: Dailymile entry update (stop): replaced by a newer one",
                                      "not sent: Dailymile entry update (continue): replaced by a newer one",
                                      "not sent: Dailymile entry update (stop): replaced by a newer one",
                                      "not sent: Dailymile entry (start): no answer within 20 s",
                                      "not sent: Dailymile entry update (done)" + kNotTried}))
      << r.out;
  fake->server().releaseStalled();
}

// A service that never answers: the wait says what it waits for, and each message made is said once.
class RideDeliveryDailymileNeverAnswers : public RideDelivery {};
TEST_F(RideDeliveryDailymileNeverAnswers, TheWaitSaysWhatItWaitsForAndEachEntryIsSaid) {
  FakeDailymile dailymile(*fake);
  dailymile.setRequireTls(false);
  dailymileOn();
  fake->server().setFault("/entries.json", {.stall = true});
  const Result r = ride("dailymile");
  std::optional<ns::Value> last;
  EXPECT_EQ(entries(dailymile, &last), (std::vector<std::string>{"start"})) << r.out;
  const std::vector<std::string> said = notSentLines(r.out);
  ASSERT_EQ(said.size(), 5u) << r.out;
  EXPECT_EQ(said[3], "not sent: Dailymile entry (start): no answer within 20 s");
  EXPECT_TRUE(has(r.out, "waiting for the ride's messages on their way")) << r.out;
  fake->server().releaseStalled();
}

// A 30-minute ride with a message every minute against a Facebook that takes every request and never answers:
// the first post runs out its time once the ride has ended, the service is not tried again, and every message
// made is said once (a count made stale meanwhile as replaced by a newer one); the wait lasts that one
// request's time, not one for each message.
class RideDeliveryFacebookNeverAnswersALongRide : public RideDelivery {};
TEST_F(RideDeliveryFacebookNeverAnswersALongRide, TheFirstTimeOutEndsTheServicesTurnAndEachMessageIsSaid) {
  FakeFacebook facebook(*fake);
  facebookOn();
  sqlExec(db(), "UPDATE facebook SET postAtTimeInterval=1, postAtTimeIntervalItems='0' WHERE key=1");
  for (const char* path : {"/method/stream.publish", "/method/stream.addComment"})
    fake->server().setFault(path, {.stall = true});
  const std::string track = dir.path() + "/half-hour.gpx";
  ASSERT_TRUE(writeTrack(track, pathFixes({{1800, 5, 0}}, 1), false));
  const Result r = runKelvo("--home " + home + " --edition " + GetAppName() +
                            " --now 2011-05-01T08:00:00Z --host-override facebook-rest=" + server + " ride --gpx " +
                            track + " --every 100h --done");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::size_t made = count(readAll(home + "/Documents/applog.01"), "AutoMessage postAutoMessage, facebook, ");
  const std::vector<std::string> said = notSentLines(r.out);
  ASSERT_GE(made, 30u);
  ASSERT_EQ(said.size(), made) << r.out;
  EXPECT_EQ(count(r.out, "not sent: Facebook post (start): no answer within 20 s\n"), 1u) << r.out;
  for (const std::string& line : said) {
    if (has(line, "(start)")) continue;
    EXPECT_TRUE(line.ends_with("): not tried, the one before it got no answer within 20 s") ||
                line == "not sent: Facebook comment (time interval): replaced by a newer one")
        << line;
  }
  EXPECT_EQ(said.back(), "not sent: Facebook comment (done): not tried, the one before it got no answer within 20 s");
  EXPECT_EQ(facebook.callsTo("/method/stream.publish").size() + facebook.callsTo("/method/stream.addComment").size(),
            1u);
  fake->server().releaseStalled();
}

// A ride ended by a signal: Twitter refuses every tweet and Dailymile holds every entry.
class RideDeliveryEnded : public RideDelivery {
 protected:
  void SetUp() override {
    RideDelivery::SetUp();
    if (HasFatalFailure()) return;
    twitter.emplace(*fake, Twitter::consumerKey(), Twitter::consumerSecret());
    dailymile.emplace(*fake);
    dailymile->setRequireTls(false);
    twitterOn();
    dailymileOn();
    fake->server().setFault("/1/statuses/update.json", {.status = 401, .contentType = "text/plain", .body = "no"});
    fake->server().setFault("/entries.json", {.stall = true});
  }
  std::optional<FakeTwitter> twitter;
  std::optional<FakeDailymile> dailymile;
};

// Ended by SIGTERM in the wait after the ride: before the command ends by the signal it says what became of
// each message, those refused during the ride and those still on their way alike, then that the ride is stored.
class RideDeliveryEndedDuringTheWait : public RideDeliveryEnded {};
TEST_F(RideDeliveryEndedDuringTheWait, EachMessagesFateIsSaidBeforeTheSignalEndsTheCommand) {
  const std::string outPath = dir.path() + "/out.txt";
  const pid_t pid = spawnKelvo({"--home",
                                home,
                                "--edition",
                                GetAppName(),
                                "--now",
                                "2011-05-01T08:00:00Z",
                                "--host-override",
                                "twitter=" + server,
                                "--host-override",
                                "dailymile=" + server,
                                "ride",
                                "--gpx",
                                kSmallRide,
                                "--every",
                                "100h",
                                "--stop-at",
                                "60",
                                "--resume-at",
                                "90",
                                "--done"},
                               outPath);
  ASSERT_GT(pid, 0);
  bool waiting = false;
  for (int i = 0; i < 600 && !waiting; ++i) {
    waiting = has(readAll(outPath), "waiting for the ride's messages on their way");
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  fake->server().releaseStalled();
  const std::string out = readAll(outPath);
  ASSERT_TRUE(waiting) << out;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << out;
  const std::vector<std::string> said = notSentLines(out);
  for (const char* event : {"start", "stop", "continue", "done"})
    EXPECT_TRUE(has(out, std::string("not sent: Twitter tweet (") + event + "): refused: no\n")) << event << "\n"
                                                                                                 << out;
  EXPECT_EQ(count(out, "Twitter tweet ("), 5u) << out;
  for (const char* entry : {"Dailymile entry (start)", "Dailymile entry update (done)"})
    EXPECT_TRUE(has(out, std::string("not sent: ") + entry + ": still on its way when SIGTERM ended the command\n"))
        << entry << "\n"
        << out;
  EXPECT_EQ(said.size(), 10u) << "5 tweets, 3 updates replaced, 2 entries cut off:\n" << out;
  ASSERT_FALSE(lines(out).empty());
  EXPECT_EQ(lines(out).back(), "kelvo ride: ended by SIGTERM after ride 1 was stored") << out;
}

// Ended by a signal during the ride, before it is stored: the command says what became of each message made
// so far, as the wait after the ride does (one refused, one still on its way, cut off), then that the ride was
// not stored, and ends by the signal. On the fake clock the ride holds its clock while the entry is on the
// network, which is when the signal comes.
class RideDeliveryEndedDuringTheRide : public RideDeliveryEnded {};
TEST_F(RideDeliveryEndedDuringTheRide, EachMessagesFateIsSaidBeforeTheSignalEndsTheCommand) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    const std::string name = sig == SIGTERM  ? "SIGTERM"
                             : sig == SIGINT ? "SIGINT"
                             : sig == SIGHUP ? "SIGHUP"
                                             : "SIGQUIT";
    SCOPED_TRACE(name);
    const std::size_t stalled = fake->server().stalledCount();
    const auto tweeted = [&] {
      std::size_t n = 0;
      for (const auto& request : fake->server().requests()) n += request.path == "/1/statuses/update.json";
      return n;
    };
    const std::size_t tweets = tweeted();
    const std::string outPath = dir.path() + "/out-" + name + ".txt";
    const pid_t pid = spawnKelvo({"--home", home, "--edition", GetAppName(), "--now", "2011-05-01T08:00:00Z",
                                  "--host-override", "twitter=" + server, "--host-override", "dailymile=" + server,
                                  "ride", "--gpx", kSmallRide, "--every", "100h", "--done"},
                                 outPath);
    ASSERT_GT(pid, 0);
    // The start entry is held; the start tweet's refusal comes at once.
    const bool held = fake->server().waitForStalled(stalled + 1, 30);
    for (int i = 0; i < 200 && tweeted() == tweets; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, sig);
    int status = 0;
    ::waitpid(pid, &status, 0);
    fake->server().releaseStalled();
    const std::string out = readAll(outPath);
    ASSERT_TRUE(held) << out;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << out;
    // The tweet's refusal may still be on its way to the ride when the signal comes on a loaded machine: either
    // fate is said, once.
    std::vector<std::string> said = notSentLines(out);
    std::sort(said.begin(), said.end());
    ASSERT_EQ(said.size(), 2u) << out;
    EXPECT_EQ(said[0], "not sent: Dailymile entry (start): still on its way when " + name + " ended the command")
        << out;
    EXPECT_TRUE(said[1] == "not sent: Twitter tweet (start): refused: no" ||
                said[1] == "not sent: Twitter tweet (start): still on its way when " + name + " ended the command")
        << out;
    ASSERT_FALSE(lines(out).empty());
    EXPECT_EQ(lines(out).back(), "kelvo ride: the ride was ended by " + name + " and not stored") << out;
    EXPECT_EQ(sqlInt(db(), "SELECT COUNT(*) FROM run"), 0) << out;
  }
}

// The token of the request in each way a refusing server may echo it: as it is, percent-encoded once and twice
// with hex digits of either case, a form's "+" for its blank, JSON with its character outside ASCII escaped,
// base64, quoted-printable, a mail header's encoded words, and a piece of it cut short.
std::vector<std::string> echoesOf(const std::string& token) {
  const auto percent = [](const std::string& v, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    for (const unsigned char c : v)
      out += std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'
                 ? std::string(1, static_cast<char>(c))
                 : std::string{'%', digits[c >> 4], digits[c & 15]};
    return out;
  };
  const auto again = [](const std::string& v) {
    std::string out;
    for (const char c : v) out += c == '%' ? std::string("%25") : std::string(1, c);
    return out;
  };
  std::string form = percent(token, true);
  for (std::size_t at; (at = form.find("%20")) != std::string::npos;) form.replace(at, 3, "+");
  std::string json;
  for (std::size_t at = 0; at < token.size(); ++at)
    json += token.compare(at, 2, "\xC3\x89") == 0 ? (++at, std::string("\\u00c9"))
            : token[at] == '/'                    ? std::string("\\/")
                                                  : std::string(1, token[at]);
  std::string base64;
  const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < token.size(); i += 3) {
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = group << 8 | (i + k < token.size() ? static_cast<unsigned char>(token[i + k]) : 0);
    for (std::size_t k = 0; k < 4; ++k) base64 += k <= token.size() - i ? digits[(group >> (18 - 6 * k)) & 63] : '=';
  }
  // Quoted-printable as a mail body writes it, and a mail header's encoded words, Q and B.
  std::string qp, q;
  for (const unsigned char c : token) {
    const std::string hex = percent(std::string(1, static_cast<char>(c)), true);
    const bool plain = std::isalnum(c) || (c > ' ' && c < 0x7f && c != '=' && c != '?' && c != '_');
    qp += c == ' ' ? " " : plain ? std::string(1, static_cast<char>(c)) : "=" + hex.substr(hex.size() - 2);
    q += c == ' ' ? "_" : std::isalnum(c) ? std::string(1, static_cast<char>(c)) : "=" + hex.substr(hex.size() - 2);
  }
  return {token,
          percent(token, true),
          percent(token, false),
          again(percent(token, true)),
          again(percent(token, false)),
          form,
          json,
          base64,
          qp,
          "=?UTF-8?Q?" + q + "?=",
          "=?UTF-8?B?" + base64 + "?=",
          token.substr(token.size() - 9)};
}

// Services that refuse every message and echo the request's token in every encoding: no line printed or
// logged carries it, on standard error, with --verbose, in the log file or through `kelvo log`. The Twitter
// token is stored as its issuer wrote it into a form, and echoed as it stands for.
class RideDeliveryRefusalEchoesTheToken : public RideDelivery {};
TEST_F(RideDeliveryRefusalEchoesTheToken, NoEncodingOfEitherTokenIsPrintedOrLogged) {
  FakeTwitter twitter(*fake, Twitter::consumerKey(), Twitter::consumerSecret());
  FakeDailymile dailymile(*fake);
  dailymile.setRequireTls(false);
  const std::string twitterToken = "tw\xC3\x89 access/tok+en", dailymileToken = "dm\xC3\x89 entry/tok+en";
  twitterOn();
  dailymileOn();
  sqlExec(db(), ("UPDATE twitter SET accessToken='" + echoesOf(twitterToken)[5] + "' WHERE key=1").c_str());
  sqlExec(db(), ("UPDATE dailymile SET accessToken='" + dailymileToken + "' WHERE key=1").c_str());
  std::vector<std::string> echoes = echoesOf(twitterToken);
  for (const std::string& echo : echoesOf(dailymileToken)) echoes.push_back(echo);
  std::string body = "refused:";
  for (const std::string& echo : echoes) body += " " + echo;
  for (const char* path : {"/1/statuses/update.json", "/entries.json"})
    fake->server().setFault(path, {.status = 401, .contentType = "text/plain", .body = body});
  const Result r = runKelvo("--home " + home + " --edition " + GetAppName() +
                            " --now 2011-05-01T08:00:00Z --verbose --host-override twitter=" + server +
                            " --host-override dailymile=" + server + " ride --gpx " + kSmallRide +
                            " --every 100h --stop-at 60 --resume-at 90 --done");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> said = notSentLines(r.out);
  ASSERT_GE(said.size(), 6u) << r.out;
  for (const std::string& line : said) EXPECT_TRUE(has(line, "refused: [REDACTED] [REDACTED] [REDACTED]")) << line;
  const Result log = runKelvo("--home " + home + " log -n 100000");
  for (const auto& [what, text] : std::vector<std::pair<std::string, std::string>>{
           {"output", r.out}, {"applog.01", readAll(home + "/Documents/applog.01")}, {"kelvo log", log.out}}) {
    for (const std::string& echo : echoes) EXPECT_FALSE(has(text, echo)) << what << " holds " << echo;
    EXPECT_TRUE(has(text, "[REDACTED]")) << what;
  }
}

// Every service, and the upload server the ride's e-mails go to, refuses at once with a long answer that forges
// log lines, at the longest an answer may be
// (16 MB, the first request of each) and at 4 MB (every request): each refusal is said once on its own line,
// no service's answer costs another its messages (none runs out its time, none goes untried), and the log
// keeps the program's lines only, at the size of a few excerpts.
class RideDeliveryLongForgedRefusals : public RideDelivery {};
TEST_F(RideDeliveryLongForgedRefusals, EachRefusalIsSaidOnceAndTheLogKeepsItsLinesAndItsSize) {
  FakeTwitter twitter(*fake, Twitter::consumerKey(), Twitter::consumerSecret());
  FakeFacebook facebook(*fake);
  FakeDailymile dailymile(*fake);
  dailymile.setRequireTls(false);
  twitterOn();
  facebookOn();
  dailymileOn();
  sqlExec(db(),
          "UPDATE emailUpdates SET emailUpdatesEnabled=1, sendOnStart=1, sendOnStartItems='0', sendOnDone=1, "
          "sendOnDoneItems='0', toList='ann@example.com', promptOnDone=0 WHERE key=1");
  const std::string forged = "1999-12-31 23:59:59.000 AutoMessage notSent, Twitter tweet (forged): refused\r\n";
  for (const std::size_t size : {std::size_t{16} << 20, std::size_t{4} << 20}) {
    SCOPED_TRACE(size);
    std::string body = "refused\n";
    while (body.size() + forged.size() <= size) body += forged;
    body.resize(size, '\n');
    for (const char* path : {"/1/statuses/update.json", "/method/stream.publish", "/method/stream.addComment",
                             "/entries.json", "/upload-3/"})
      fake->server().setFault(path, {.status = 401,
                                     .contentType = "text/plain",
                                     .body = body,
                                     .times = size == (std::size_t{16} << 20) ? 1 : -1});
    for (const char* name : {"applog.01", "applog.02", "applog.03", "applog.04"})
      std::filesystem::remove(home + "/Documents/" + name);
    const std::string track = dir.path() + "/twelve-seconds.gpx";
    ASSERT_TRUE(writeTrack(track, pathFixes({{12, 5, 0}}, 1), false));
    const Result r = runKelvo("--home " + home + " --edition " + GetAppName() +
                              " --now 2011-05-01T08:00:00Z --host-override twitter=" + server +
                              " --host-override facebook-rest=" + server + " --host-override dailymile=" + server +
                              " --host-override device-request=" + server + " ride --gpx " + track +
                              " --every 100h --stop-at 4 --resume-at 8 --done");
    EXPECT_EQ(r.status, 0) << r.out.substr(0, 4000);
    const std::vector<std::string> said = notSentLines(r.out);
    EXPECT_FALSE(said.empty()) << r.out.substr(0, 4000);
    for (const std::string& line : said) {
      EXPECT_FALSE(has(line, "no answer")) << line;
      EXPECT_FALSE(has(line, "not tried")) << line;
      EXPECT_LT(line.size(), 400u) << line.substr(0, 400);
    }
    for (const char* service : {"Twitter", "Facebook", "Dailymile"})
      EXPECT_TRUE(std::any_of(said.begin(), said.end(),
                              [&](const std::string& line) { return has(line, std::string(service) + " "); }))
          << service << "\n"
          << r.out.substr(0, 4000);
    // Only the program's own lines, none of the forged ones; a few excerpts of each answer in all.
    std::uintmax_t logged = 0;
    for (const char* name : {"applog.01", "applog.02", "applog.03", "applog.04"}) {
      const std::string file = home + "/Documents/" + name;
      if (!std::filesystem::exists(file)) continue;
      logged += std::filesystem::file_size(file);
      for (const std::string& line : lines(readAll(file))) {
        EXPECT_TRUE(line.size() > 24 && line[4] == '-' && line[10] == ' ' && line[13] == ':')
            << name << ": " << line.substr(0, 300);
        EXPECT_NE(line.rfind("1999-12-31", 0), 0u) << name << ": " << line.substr(0, 300);
      }
    }
    EXPECT_LT(logged, 512u * 1024u);
    for (const char* path : {"/1/statuses/update.json", "/method/stream.publish", "/method/stream.addComment",
                             "/entries.json", "/upload-3/"})
      fake->server().clearFault(path);
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
