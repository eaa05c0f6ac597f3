// The Dailymile client against the fake service: sign-in by redirect (token and
// refusal), a ride's entries (POST, then PUT to the stored ID, each followed by
// a track that passes the GPX schema), a reply without "id", a long failure
// text, the entry JSON, deletion with the ride; and the automatic entries on
// the fake clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../transfer/ExportTestSupport.h"
#include "foundation/Applog.h"
#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "foundation/codec/SBJSON.h"
#include "foundation/ui/ChooseVC.h"
#include "messaging/AutoMessage.h"
#include "messaging/AutoMessageRunHandler.h"
#include "net/NetworkConditions.h"
#include "ns/Format.h"
#include "ns/RunLoop.h"
#include "recording/Model.h"
#include "social/dailymile/Dailymile.h"
#include "social/dailymile/DailymileItemsVC.h"
#include "social/dailymile/DailymileSendVC.h"
#include "storage/LiveRun.h"
#include "storage/Run.h"
#include "support/FakeDailymile.h"
#include "support/FakeServices.h"
#include "ui/Application.h"
#include "ui/Driver.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Counts the delegate's calls and keeps the last answer. response is filled on success, text and
// contentType on failure, so a test can tell which path was taken.
struct Recorder : DailymileApiDelegate {
  int succeeded = 0, failed = 0;
  ns::Value response;
  std::optional<std::string> text, contentType;
  void dailymileApiSucceeded_response(Dailymile*, const ns::Value& r) override {
    ++succeeded;
    response = r;
  }
  void dailymileApiFailed_error_textResponse_textContentType(Dailymile*, const std::optional<ns::Error>&,
                                                             const std::optional<std::string>& t,
                                                             const std::optional<std::string>& type) override {
    ++failed;
    text = t;
    contentType = type;
  }
  // The condition the run loop waits for: either outcome ends the wait, and the test then checks
  // which one it was.
  bool told() const { return succeeded + failed > 0; }
};

// Builds on the export fixture, which supplies the ride helpers and the stored runs, and brings up
// the log, the automatic messages and the client around each test.
class DailymileTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    // An earlier test may have left the global flag set, and offline the service does not count as
    // fully enabled.
    gAppOffline = false;
    applogInit();
    AutoMessage::classInit();
    Dailymile::classInit();
  }
  // The client goes before the automatic messages it reports to, and the log goes after both, so
  // that anything they write on release still has a place to go.
  void TearDown() override {
    Dailymile::classRelease();
    AutoMessage::classRelease();
    ui::Application::resetForTesting();
    applogRelease();
    EditionConfig::clearHostOverrides();
    ExportTest::TearDown();
  }
  // Takes the token from the fake, so that its requests match what the fake expects, and skips the
  // browser.
  static void signIn(const FakeDailymile& dm) {
    Dailymile::setAccessToken(dm.token());
    Dailymile::setUsername("rider.one");
  }
  // Sends the ride's entry and waits until the delegate is told.
  static Recorder sendEntry(std::int32_t runID, std::int32_t feel = 0) {
    Recorder r;
    Dailymile call;
    call.setDelegate(&r);
    // The delegate is a pointer to the local r, so the loop must run here until the answer is in.
    // The ride test finds the track upload in the trail right after this returns, so the delegate
    // must be told after the track, not before it.
    call.apiEntriesWithRunID_title_message_feel(runID, "Morning", "Felt fine", feel);
    EXPECT_TRUE(ns::RunLoop::main().runUntil([&] { return r.told(); }, 20));
    return r;
  }
  // Text that is not valid JSON, or whose top level is not an object, gives an empty dictionary.
  // Expected keys then show up as absent.
  static ns::Dict parse(const std::string& json) {
    std::optional<ns::Value> v = SBJSON().objectWithString(json);
    return v && v->asDict() ? *v->asDict() : ns::Dict{};
  }
  // Method and path in the order the fake recorded the calls, so one comparison checks number,
  // order and target of the requests.
  static std::vector<std::string> trail(const FakeDailymile& dm) {
    std::vector<std::string> out;
    for (const auto& c : dm.calls()) out.push_back(c.method + " " + c.path);
    return out;
  }
};

TEST_F(DailymileTest, SignInTakesTheTokenFromTheRedirectAndARefusalLeavesTheUserSignedOut) {
  FakeServices fake;
  FakeDailymile dm(fake);
  ASSERT_TRUE(Dailymile::apiAuthorize());
  // Follows the URL that apiAuthorize() opened last and returns the redirect the service ends
  // with, which the app would be opened with.
  std::optional<std::string> back = fake.playBrowserForLastOpenedURL();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rfind(Dailymile::redirectURI(), 0), 0u) << *back;
  EXPECT_TRUE(Dailymile::handleLoginURL(*back));
  EXPECT_EQ(Dailymile::accessToken(), dm.token()) << "only the token, not the fields after it";

  // Signs out first. Otherwise the token from the first half would still be there and the check
  // after the refusal would prove nothing.
  Dailymile::dailymileLogout();
  dm.denyNextAuthorize();
  ASSERT_TRUE(Dailymile::apiAuthorize());
  std::optional<std::string> denied = fake.playBrowserForLastOpenedURL();
  ASSERT_TRUE(denied);
  EXPECT_FALSE(Dailymile::handleLoginURL(*denied));
  EXPECT_FALSE(Dailymile::dailymileLoggedIn()) << "\"error=access_denied\" is no token";

  // Three redirects without a usable token: no fragment at all, a fragment with a name but no
  // value, and an access_token that is empty. None may sign the user in.
  for (const char* url : {"tavix-stridelo://h/oauth/dailymile/stridelo/", "tavix-stridelo://h/oauth/dailymile/#token",
                          "tavix-stridelo://h/oauth/dailymile/#access_token="}) {
    EXPECT_FALSE(Dailymile::handleLoginURL(url)) << url;
    EXPECT_FALSE(Dailymile::dailymileLoggedIn()) << url;
  }
  EXPECT_TRUE(dm.refused().empty());
}

TEST_F(DailymileTest, ARidesEntryIsPostedThenPutEachWithATrackTheSchemaAccepts) {
  FakeServices fake;
  FakeDailymile dm(fake);
  signIn(dm);
  addStraightRide(5, 20, 50);
  // The fractions are there to show rounding in the entry: 3599.5 s must be sent as 3600 and 101.6
  // calories as 102.
  setRunColumn(5, "runTime=3599.5, distance=1000, calories=101.6");

  Recorder first = sendEntry(5, 3);
  EXPECT_EQ(first.succeeded, 1);
  // The ID from the first reply is stored with the ride. It is what turns the second send from a
  // POST into a PUT to /entries/1001.json.
  EXPECT_EQ(kelvo::Run::getDailymileEntryIDForRun(5), "1001");
  Recorder second = sendEntry(5, 0);
  EXPECT_EQ(second.succeeded, 1);
  EXPECT_EQ(trail(dm), (std::vector<std::string>{"POST /entries.json", "PUT /entries/1001/track.json",
                                                 "PUT /entries/1001.json", "PUT /entries/1001/track.json"}));
  EXPECT_EQ(dm.validTracks()["1001"], 2);
  EXPECT_TRUE(dm.refused().empty()) << dm.refused().front();

  // Calls 0 and 2 are the two entries, calls 1 and 3 their tracks. Call 0 was sent with feel 3,
  // which becomes "alright".
  ns::Dict posted = parse(dm.calls()[0].body);
  ns::Dict workout = *posted["workout"].asDict();
  EXPECT_EQ(posted["message"].description(), "Felt fine");
  EXPECT_EQ(posted.count("share_on_services"), 0u);
  EXPECT_EQ(workout["felt"].description(), "alright");
  EXPECT_EQ(workout["duration"].description(), "3600");
  EXPECT_EQ(workout["calories"].description(), "102");
  EXPECT_EQ(workout["title"].description(), "Morning");
  EXPECT_EQ(workout["activity_type"].description(), "running");
  EXPECT_TRUE(workout.count("completed_at")) << "a stored ride is finished";
  EXPECT_EQ(parse(dm.calls()[2].body)["workout"].asDict()->count("felt"), 0u) << "feel 0 sends no \"felt\"";

  // Deleting the ride deletes its entry.
  kelvo::Run::deleteRun(5);
  // The deletion goes out on its own after the ride is gone, so the test has to wait for it. It
  // must still know the ID that was stored with the ride.
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !dm.deletedEntries().empty(); }, 20));
  EXPECT_EQ(dm.deletedEntries(), std::vector<std::string>{"1001"});
}

TEST_F(DailymileTest, AReplyWithoutIDUploadsNoTrackAndTheNextEntryIsPostedAgain) {
  FakeServices fake;
  FakeDailymile dm(fake);
  signIn(dm);
  addStraightRide(6, 10, 50);
  dm.setOmitEntryID(true);
  // A reply without an ID still counts as success for the delegate. The client just has nothing to
  // address a track or an update to.
  EXPECT_EQ(sendEntry(6).succeeded, 1);
  EXPECT_EQ(sendEntry(6).succeeded, 1);
  EXPECT_EQ(trail(dm), (std::vector<std::string>{"POST /entries.json", "POST /entries.json"}));
  // The ID stays empty, which is why the second send above was a POST again.
  EXPECT_EQ(kelvo::Run::getDailymileEntryIDForRun(6), "");
}

TEST_F(DailymileTest, AutomaticEntriesSentBeforeTheFirstReplyUpdateTheOneEntry) {
  FakeServices fake;
  FakeDailymile dm(fake);
  signIn(dm);
  addStraightRide(7, 10, 50);
  // Start, stop and continue within one reply's time: the update must wait for the entry's ID, and the newer
  // update takes the place of the one waiting, so the entry ends as the ride's last state.
  Dailymile::sendAutoEntry(7, kAutoMessageTypeOnStart, "Start", "one");
  Dailymile::sendAutoEntry(7, kAutoMessageTypeOnStop, "Stop", "two");
  Dailymile::sendAutoEntry(7, kAutoMessageTypeOnContinue, "Go", "three");
  // Nothing has run the loop yet, so the start is under way and the update waits. The stop has
  // already been pushed out by the continue, which is why two names are listed and not three.
  EXPECT_EQ(Dailymile::autoEntriesOnTheirWay(),
            (std::vector<std::string>{"Dailymile entry (start)", "Dailymile entry update (continue)"}));
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return Dailymile::autoEntriesInFlight() == 0; }, 20));
  // The waiting update goes out after the first entry's track, once the reply has given it the ID
  // 1001.
  EXPECT_EQ(trail(dm), (std::vector<std::string>{"POST /entries.json", "PUT /entries/1001/track.json",
                                                 "PUT /entries/1001.json", "PUT /entries/1001/track.json"}));
  ASSERT_EQ(dm.calls().size(), 4u);
  EXPECT_EQ(parse(dm.calls()[2].body)["message"].description(), "three");
  // An update that was replaced is not dropped silently: it is reported with its reason, for the
  // user to be told.
  EXPECT_EQ(AutoMessage::takeMessagesNotSent(),
            (std::vector<std::string>{"Dailymile entry update (stop): replaced by a newer one"}));
}

// One request at a time for the service, whatever ride it is of: a ride that finishes an earlier one left
// stopped sends that ride's done entry and its own start one after the other, each ride's waiting entry
// giving way to a newer one of its own ride.
TEST_F(DailymileTest, TwoRidesEntriesGoOneAtATime) {
  FakeServices fake;
  FakeDailymile dm(fake);
  signIn(dm);
  addStraightRide(7, 10, 50);
  addStraightRide(8, 10, 50);
  // The first request is held without an answer until releaseStalled(), so ride 7's entry keeps
  // the service busy while ride 8's pile up.
  fake.server().setFault("/entries.json", {.stall = true, .times = 1});
  Dailymile::sendAutoEntry(7, kAutoMessageTypeOnDone, "Done", "seven done");
  Dailymile::sendAutoEntry(8, kAutoMessageTypeOnStart, "Start", "eight start");
  Dailymile::sendAutoEntry(8, kAutoMessageTypeOnStop, "Stop", "eight stop");
  // Ride 8's waiting message is named an entry, not an update. Its start never left, so the stop
  // that replaced it will have to create the entry.
  EXPECT_EQ(Dailymile::autoEntriesOnTheirWay(),
            (std::vector<std::string>{"Dailymile entry (done)", "Dailymile entry (stop)"}));
  // A wait that is expected to run out: after half a second the server must still have seen just
  // the first request.
  EXPECT_FALSE(ns::RunLoop::main().runUntil([&] { return fake.server().requestCount() > 1; }, 0.5))
      << "the second ride's entry waits for the answer to the first";
  fake.server().releaseStalled();
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return Dailymile::autoEntriesInFlight() == 0; }, 20));
  std::vector<std::string> messages;
  // New entries go to this path, while updates and tracks carry an ID in theirs. The filter
  // therefore leaves one message per ride, in the order they were sent.
  for (const auto& call : dm.calls())
    if (call.path == "/entries.json") messages.push_back(parse(call.body)["message"].description());
  EXPECT_EQ(messages, (std::vector<std::string>{"seven done", "eight stop"}));
  EXPECT_EQ(AutoMessage::takeMessagesNotSent(),
            (std::vector<std::string>{"Dailymile entry (start): replaced by a newer one"}));
}

// A service that answers late, once or never, or refuses: each message made gets its own request, cut at its
// own time limit; one not sent is said with its reason, once; the entry still ends as the ride's last state.
// In the wait after the ride a service that lets a request run out its time is not tried again.
TEST_F(DailymileTest, EachEntryIsAnsweredRefusedOrCutAtItsOwnLimitAndWhatWasNotSentIsSaid) {
  // A short limit keeps the cases that run out of time quick. The delays below are chosen around
  // it: 0.2 s is within it and 3 s beyond it.
  net::NetworkConditions::setTimeoutForTesting(2);
  const std::string replaced = "Dailymile entry update (stop): replaced by a newer one";
  const std::string notTried = "Dailymile entry update (done): not tried, the one before it got no answer within 2 s";
  // One way the service can behave, with the calls the fake should record and the start of the
  // lines that should be reported as not sent.
  struct Case {
    const char* name;
    HttpTestServer::Fault fault;  // on the entry's first request
    std::vector<std::string> trail;
    std::vector<std::string> notSent;
  };
  // After a refusal or a dropped connection the ride has no entry ID, so its done message is sent
  // as a new POST. The fake had already used up 1001 for the failed request, hence 1002. After a
  // timeout the done message is not tried, so the trail ends at the first POST. The line break in
  // the refusal's body is reported as a blank.
  const std::vector<Case> cases = {
      {"answers within the limit",
       {.delay = 0.2, .times = 1},
       {"POST /entries.json", "PUT /entries/1001/track.json", "PUT /entries/1001.json", "PUT /entries/1001/track.json"},
       {replaced}},
      {"answers after the limit",
       {.delay = 3, .times = 1},
       {"POST /entries.json"},
       {replaced, "Dailymile entry (start): no answer within 2 s", notTried}},
      {"takes the first and never answers it",
       {.stall = true, .times = 1},
       {"POST /entries.json"},
       {replaced, "Dailymile entry (start): no answer within 2 s", notTried}},
      {"never answers",
       {.stall = true},
       {"POST /entries.json"},
       {replaced, "Dailymile entry (start): no answer within 2 s", notTried}},
      {"refuses the first",
       {.status = 500, .contentType = "text/plain", .body = "down\nfor now", .times = 1},
       {"POST /entries.json", "POST /entries.json", "PUT /entries/1002/track.json"},
       {replaced, "Dailymile entry (start): refused: 500 - Internal Server Error - down for now"}},
      {"closes the connection",
       {.drop = true, .times = 1},
       {"POST /entries.json", "POST /entries.json", "PUT /entries/1002/track.json"},
       {replaced, "Dailymile entry (start): no answer: "}},
  };
  // Raised before each use, so the six cases get rides 21 to 26. A ride used twice could bring
  // along the entry ID stored by an earlier case.
  std::int32_t runID = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fake per case starts with an empty call list and with its entry IDs at 1001 again.
    FakeServices fake;
    FakeDailymile dm(fake);
    signIn(dm);
    addStraightRide(++runID, 10, 50);
    fake.server().setFault("/entries.json", c.fault);
    Dailymile::sendAutoEntry(runID, kAutoMessageTypeOnStart, "Start", "started");
    Dailymile::sendAutoEntry(runID, kAutoMessageTypeOnStop, "Stop", "stopped");
    Dailymile::sendAutoEntry(runID, kAutoMessageTypeOnDone, "Done", "done");
    std::vector<std::string> said;
    // Blocks until the messages are sent or given up, as in the wait after a ride, and hands over
    // a progress line for each step, which is checked further down.
    AutoMessage::waitForMessagesOnTheirWay([&](const std::string& line) { said.push_back(line); });
    EXPECT_EQ(Dailymile::autoEntriesInFlight(), 0u);
    EXPECT_EQ(trail(dm), c.trail);
    ASSERT_FALSE(dm.calls().empty());
    // With a single call the done message never went out, so there is no body to look at.
    // Otherwise the last call is the track and the entry stands before it: index 2 of four calls,
    // index 1 of three.
    if (c.trail.size() > 1) {
      EXPECT_EQ(parse(dm.calls()[c.trail.size() == 2 ? 1 : c.trail.size() - 2].body)["message"].description(), "done");
    }
    const std::vector<std::string> notSent = AutoMessage::takeMessagesNotSent();
    ASSERT_EQ(notSent.size(), c.notSent.size()) << (notSent.empty() ? "" : notSent[0]);
    // Compared from the start only, since the text after "no answer: " comes from the connection
    // error and is not fixed.
    for (std::size_t i = 0; i < notSent.size(); ++i) EXPECT_EQ(notSent[i].rfind(c.notSent[i], 0), 0u) << notSent[i];
    EXPECT_TRUE(AutoMessage::takeMessagesNotSent().empty()) << "said once";
    for (const std::string& line : said) EXPECT_NE(line.find(": Dailymile entry"), std::string::npos) << line;
    // Lets go of requests the server still holds before the fake goes out of scope at the end of
    // the pass.
    fake.server().releaseStalled();
  }
  // Puts the limit back, because the setting is global and outlives this test.
  net::NetworkConditions::setTimeoutForTesting(0);
}

// An update made while the ride runs and sent after it is done says what the ride was at its event: a stop
// update waiting behind a slow start carries no completion.
TEST_F(DailymileTest, AWaitingUpdateCarriesTheRideAsItWasAtItsEvent) {
  FakeServices fake;
  FakeDailymile dm(fake);
  signIn(dm);
  addStraightRide(7, 10, 50);
  LiveRun::TestDouble live;
  // State 1 with a matching run ID marks ride 7 as the one being recorded, and such a ride carries
  // no completion.
  live.runState = 1;
  live.currentRunID = 7;
  Model::setLiveTestDouble(&live);
  // The delay keeps the start unanswered long enough for the stop to be queued and for the ride to
  // end while it waits.
  fake.server().setFault("/entries.json", {.delay = 0.3, .times = 1});
  Dailymile::sendAutoEntry(7, kAutoMessageTypeOnStart, "Start", "started");
  Dailymile::sendAutoEntry(7, kAutoMessageTypeOnStop, "Stop", "stopped");
  live.runState = 3;  // done, with no done update
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return Dailymile::autoEntriesInFlight() == 0; }, 20));
  // The double is a local variable, so the model must let go of its pointer before the test
  // returns.
  Model::setLiveTestDouble(nullptr);
  // Asserted, not just expected, because the checks below read call 2, the update.
  ASSERT_EQ(trail(dm), (std::vector<std::string>{"POST /entries.json", "PUT /entries/1001/track.json",
                                                 "PUT /entries/1001.json", "PUT /entries/1001/track.json"}));
  const ns::Dict update = parse(dm.calls()[2].body);
  EXPECT_EQ(update.at("message").description(), "stopped");
  ASSERT_NE(update.at("workout").asDict(), nullptr);
  // By the time the update left, the state was already 3. A body built at sending would have held
  // completed_at; its absence shows that the ride's state was taken at the stop.
  EXPECT_EQ(update.at("workout").asDict()->count("completed_at"), 0u) << dm.calls()[2].body;
}

// The ride's token holds what ends a field in a query (an encoded "&", "/", "+", "="): no piece of it reaches
// the log, whatever line carries the request.
TEST_F(DailymileTest, ATokenHoldingQueryCharactersNeverReachesTheLog) {
  FakeServices fake;
  FakeDailymile dm(fake, "dmTOKENjj&kkTAIL/ll+mm=nn");
  signIn(dm);
  addStraightRide(7, 10, 50);
  fake.server().setFault("/entries.json", {.status = 500, .echo = true, .times = 1});
  // One failed and one successful request, so that the log lines of both outcomes are searched
  // below.
  EXPECT_EQ(sendEntry(7).failed, 1);
  EXPECT_EQ(sendEntry(7).succeeded, 1);
  const std::string log = applogText(100000);
  // Makes sure that the requests were logged at all. With an empty log the checks for missing
  // pieces would pass without meaning anything.
  ASSERT_NE(log.find("/entries.json"), std::string::npos);
  // The pieces cover the token before and after its "&" as well as its percent-encoded form.
  // Masking that stopped at the first "&" would leave kkTAIL behind.
  for (const char* piece : {"TOKEN", "kkTAIL", "TAIL", "ll%2B", "mm%3Dnn"})
    EXPECT_EQ(log.find(piece), std::string::npos) << piece << "\n" << log;
}

TEST_F(DailymileTest, ALongFailureTextIsCutTo512Characters) {
  FakeServices fake;
  FakeDailymile dm(fake);
  signIn(dm);
  addStraightRide(7, 10, 50);
  HttpTestServer::Fault fault;
  fault.status = 500;
  fault.contentType = "text/plain";
  fault.body = std::string(2000, 'x');
  fake.server().setFault("/entries.json", fault);
  Recorder r = sendEntry(7);
  EXPECT_EQ(r.failed, 1);
  ASSERT_TRUE(r.text);
  // The two checks together pin the cut: a run of 512 is there, a run of 513 is not. The text
  // around the run is left open.
  EXPECT_NE(r.text->find(std::string(512, 'x')), std::string::npos) << *r.text;
  EXPECT_EQ(r.text->find(std::string(513, 'x')), std::string::npos);
  EXPECT_EQ(r.contentType, "text/plain");
  EXPECT_EQ(kelvo::Run::getDailymileEntryIDForRun(7), "") << "no track, no entry ID";
  EXPECT_EQ(trail(dm).size(), 1u);

  // Characters, not bytes: the message of the alert and of the feed's log line
  // never ends inside a letter.
  std::string accented = "x";
  // The single-byte "x" shifts the two-byte letters to odd offsets. A cut at 512 bytes would take
  // "x", 255 letters and half of the next one.
  for (int i = 0; i < 600; ++i) accented += "\xC3\xA9";
  const std::string message =
      Dailymile::messageFromError_textResponse_textContentType_pTitle(std::nullopt, accented, "text/plain", nullptr);
  // 512 characters are the "x" and 511 letters of two bytes, that is 1023 bytes.
  EXPECT_EQ(message.size(), 1u + 511u * 2u);
  EXPECT_EQ(message.substr(message.size() - 2), "\xC3\xA9");
}

TEST_F(DailymileTest, TheDistanceGoesWholeInKilometresOrMilesNauticalMilesConverted) {
  addStraightRide(8, 3, 50);
  // 2,000,000 m are 2000 km, or 2000000 / 1609.344 = 1242.74 miles. A distance of four digits also
  // shows that no thousands separator gets in.
  setRunColumn(8, "distance=2000000");
  struct Case {
    std::int32_t measure;
    const char* value;
    const char* units;
  } cases[] = {{2, "2000.00", "kilometers"}, {1, "1242.74", "miles"}, {3, "1242.74", "miles"}};
  // Measure 3, nautical miles, must give the same value and unit as measure 1: the number is
  // converted to miles, not just labelled so.
  for (const Case& c : cases) {
    gAppDistanceMeasure = c.measure;
    ns::Dict body = parse(Dailymile::jsonForRunID_title_message_feel(8, "t", "m", 9));
    ns::Dict distance = *(*body["workout"].asDict())["distance"].asDict();
    EXPECT_EQ(distance["value"].description(), c.value) << c.measure;
    EXPECT_EQ(distance["units"].description(), c.units) << c.measure;
    // The feel passed above is 9, which has no word of its own, so "felt" is left out just as for
    // 0.
    EXPECT_EQ(body["workout"].asDict()->count("felt"), 0u);
    EXPECT_EQ(body["workout"].asDict()->count("completed_at"), 1u);
  }

  // The ride being recorded is not completed yet.
  Model::LiveTestDouble live;
  live.runState = 1;
  // Must be the ride asked for. The same ride had completed_at in the loop above, where no live
  // ride was set.
  live.currentRunID = 8;
  Model::setLiveTestDouble(&live);
  ns::Dict body = parse(Dailymile::jsonForRunID_title_message_feel(8, "t", "m", 0));
  // Taken away before the checks, so that the model does not keep a pointer to a local variable.
  Model::setLiveTestDouble(nullptr);
  EXPECT_EQ(body["workout"].asDict()->count("completed_at"), 0u);
}

TEST_F(DailymileTest, SettingsChecksAndDefaults) {
  EXPECT_EQ(Dailymile::titleItemsWithType(0), "11") << "a first start writes the defaults";
  EXPECT_EQ(Dailymile::messageItemsWithType(1), "22,12");
  EXPECT_EQ(Dailymile::messageItemsWithType(4), "22,12,13");
  EXPECT_EQ(Dailymile::sendAtTimeInterval(), 4);
  // Transport 5 picks the title list and 6 the message list of the type. Type 6 has no lists, so
  // the result there is empty, which is not the same as an empty list.
  EXPECT_EQ(Dailymile::dailymileGetItemListWithType_transport(0, 5), "11");
  EXPECT_EQ(Dailymile::dailymileGetItemListWithType_transport(3, 6), "22,12");
  EXPECT_FALSE(Dailymile::dailymileGetItemListWithType_transport(6, 5));

  // A token alone is not enough. The service is fully enabled when it is signed in, switched on
  // and online, and the lines below change one of these at a time.
  Dailymile::setAccessToken("t");
  Dailymile::setDailymileEnabled(false);
  EXPECT_FALSE(Dailymile::dailymileFullyEnabled());
  EXPECT_FALSE(Dailymile::dailymileCheckAndShowErrorAlert(false));
  Dailymile::setDailymileEnabled(true);
  EXPECT_TRUE(Dailymile::dailymileFullyEnabled());
  EXPECT_TRUE(Dailymile::dailymileAnyEnabledAutoMessageTypeHasMapLink());
  // Being offline also turns off the question about the map link, although the item lists have not
  // changed.
  gAppOffline = true;
  EXPECT_FALSE(Dailymile::dailymileFullyEnabled());
  EXPECT_FALSE(Dailymile::dailymileAnyEnabledAutoMessageTypeHasMapLink());
  gAppOffline = false;

  // The cache is what the next start reads.
  Dailymile::setUserWhiteList("Ann,Bob");
  // Releasing drops the values in memory and the new start reads them back, so this shows that
  // they were really stored.
  Dailymile::classRelease();
  Dailymile::classInit();
  EXPECT_EQ(Dailymile::userWhiteList(), "Ann,Bob");
  EXPECT_EQ(Dailymile::accessToken(), "t");

  struct Type {
    std::int32_t id;
    const char* name;
  } types[] = {{0, "running"},  {1, "walking"}, {3, "cycling"}, {15, "cycling"},
               {4, "swimming"}, {2, "fitness"}, {99, "fitness"}};
  // Several IDs can share a name, as 3 and 15 do, and an unknown ID such as 99 falls back to
  // "fitness".
  for (const Type& t : types) EXPECT_EQ(Dailymile::dailymileActivityTypeForActivityTypeID(t.id), t.name);
}

// Title and message both ask whether Dailymile's onStart lists carry the map
// link: a start title waits for the run's short link like the message does.
TEST_F(DailymileTest, StartTitleAndMessageWaitForTheShortLinkWhenTheMapLinkIsSent) {
  addStraightRide(11, 10, 50);
  Dailymile::setAccessToken("t");
  Dailymile::setSendOnStart(true);
  // The title list holds no map link; item 12 in the message list does. So the title has to wait
  // on account of the other list, which is the point of this test.
  Dailymile::setTitleItems_withType("11", 0);
  Dailymile::setMessageItems_withType("22,12", 0);
  // The pass with the link must come first, since the second pass takes item 12 out of the stored
  // list and does not put it back.
  for (const bool mapLink : {true, false}) {
    SCOPED_TRACE(mapLink ? "with the map link" : "without it");
    if (!mapLink) Dailymile::setMessageItems_withType("22", 0);
    for (const std::int32_t transport : {kAutoMessageTransportDailymileTitle, kAutoMessageTransportDailymileMessage}) {
      SCOPED_TRACE(transport);
      // The difference is what counts: with the link, the title's post is still waiting when the
      // message's turn comes, so the count goes from 0 to 1 and then from 1 to 2.
      const std::size_t before = AutoMessage::delayedAutoPostCount();
      AutoMessage::autoMessageForRun_transport_type(11, transport, kAutoMessageTypeOnStart)->post();
      EXPECT_EQ(AutoMessage::delayedAutoPostCount(), before + (mapLink ? 1 : 0));
    }
    gAppOffline = true;  // released, they are logged and dropped: no request leaves the test
    AutoMessage::urlShortened();
    gAppOffline = false;
    // The short link releases what was waiting, so the next pass starts from zero.
    EXPECT_EQ(AutoMessage::delayedAutoPostCount(), 0u);
  }
}

TEST_F(DailymileTest, TheItemEditorsStoreTheirOwnListAndShowWhatDoesNotFitInRed) {
  ui::Window window;
  window.makeKeyAndVisible();
  std::string many = "22";
  // One item and sixty more make the 61 counted below, more than the message's length can hold.
  for (int i = 0; i < 60; ++i) many += ",0";
  Dailymile::setMessageItems_withType(many, 3);
  Dailymile::setTitleItems_withType("", 3);
  auto message = std::make_shared<DailymileMessageItemsVC>(3, "On done");
  auto title = std::make_shared<DailymileTitleItemsVC>(3, "On done");
  // Just the message editor is put on the screen. The title editor is checked without being shown.
  auto nav = std::make_shared<ui::NavigationController>(message);
  window.setRootViewController(nav);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(message->itemNumberArray().size(), 61u);
  std::int32_t firstOmitted = message->autoMessage()->firstOmittedItemIndex();
  EXPECT_GE(firstOmitted, 1) << "61 items do not fit in 510 characters";
  EXPECT_EQ(message->countLabel()->text(), "");
  EXPECT_TRUE(title->itemNumberArray().empty()) << "an empty title list stays empty";
  EXPECT_EQ(title->autoMessage()->autoMessageTransport(), kAutoMessageTransportDailymileTitle);
  EXPECT_EQ(message->autoMessage()->autoMessageTransport(), kAutoMessageTransportDailymileMessage);
  EXPECT_EQ(Dailymile::titleItemsWithType(3), "") << "opening an editor writes nothing";
  // The screens are released while the window is still there, and the run loop then finishes what
  // their removal has queued.
  nav.reset();
  window.setRootViewController(nullptr);
  ns::RunLoop::main().runUntilIdle();
}

TEST_F(DailymileTest, TheSendScreenStoresEachSwitchAndIntervalAndResets) {
  ui::Window window;
  window.makeKeyAndVisible();
  auto send = std::make_shared<DailymileSendVC>();
  auto nav = std::make_shared<ui::NavigationController>(send);
  window.setRootViewController(nav);
  ns::RunLoop::main().runUntilIdle();
  ui::TableView* table = send->tableView().get();
  ASSERT_EQ(table->numberOfSections(), 7);
  EXPECT_EQ(table->numberOfRowsInSection(3), 4);
  ui::Driver driver;
  // A table gives back cells for rows on the screen only, so the row is scrolled into view first.
  // The result is null when there is no cell or when its accessory is not a switch.
  auto switchAt = [&](ui::IndexPath path) -> ui::Switch* {
    table->scrollToRowAtIndexPath_atScrollPosition_animated(path, ui::kTableViewScrollPositionMiddle, false);
    ui::TableViewCell* cell = table->cellForRowAtIndexPath(path);
    return cell ? dynamic_cast<ui::Switch*>(cell->accessoryView().get()) : nullptr;
  };
  // Both settings start as on. If the tap on the prompt switch changed the wrong one, the two
  // checks after it would show that.
  Dailymile::setSendOnDone(true);
  Dailymile::setPromptOnDone(true);
  table->reloadData();
  ASSERT_NE(switchAt({3, 3}), nullptr);
  ASSERT_TRUE(driver.tap(switchAt({3, 3})));
  EXPECT_FALSE(Dailymile::promptOnDone());
  EXPECT_TRUE(Dailymile::sendOnDone()) << "the prompt switch leaves the on-done entry alone";
  ASSERT_NE(switchAt({1, 0}), nullptr);
  ASSERT_TRUE(driver.tap(switchAt({1, 0})));
  // This switch was on by default, so one tap turns it off. The reset further down has to turn it
  // on again.
  EXPECT_FALSE(Dailymile::sendOnStop());

  // The distance interval: row 0 turns the entries off.
  Dailymile::setSendAtDistanceInterval(3);
  ASSERT_TRUE(driver.selectRow(table, ui::IndexPath{5, 0}));
  ns::RunLoop::main().runUntilIdle();
  // The interval is picked on a pushed chooser. Choosing a row stores it and returns to the send
  // screen without another tap, as the checks below show.
  auto* chooser = dynamic_cast<ChooseVC*>(nav->topViewController());
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->tableView()->numberOfRowsInSection(0), 12);
  ASSERT_TRUE(driver.selectRow(chooser->tableView().get(), ui::IndexPath{0, 0}));
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(Dailymile::sendAtDistanceInterval(), 0);
  EXPECT_EQ(nav->topViewController(), send.get());
  // The row must show the new interval without the test reloading the table.
  EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath{5, 0})->detailTextLabel()->text(),
            AutoMessage::distanceIntervalNameForRow(0));

  // A title row opens the title editor of its section's type.
  ASSERT_TRUE(driver.selectRow(table, ui::IndexPath{4, 1}));
  ns::RunLoop::main().runUntilIdle();
  auto* titles = dynamic_cast<DailymileTitleItemsVC*>(nav->topViewController());
  ASSERT_NE(titles, nullptr);
  // The type comes from the section: section 4 opens the title list of type 4.
  EXPECT_EQ(titles->autoMessage()->autoMessageType(), 4);
  nav->popViewControllerAnimated(false);
  ns::RunLoop::main().runUntilIdle();

  // Reset: the defaults, shown at once.
  ASSERT_TRUE(driver.selectRow(table, ui::IndexPath{6, 0}));
  ASSERT_NE(send->resetAlert(), nullptr);
  // Button 1 confirms the reset. The alert's callback is called directly, so no tap on the alert
  // is needed.
  send->alertView_clickedButtonAtIndex(send->resetAlert(), 1);
  // Both settings were switched off above, so finding them on shows that the reset reached them.
  EXPECT_TRUE(Dailymile::sendOnStop());
  EXPECT_TRUE(Dailymile::promptOnDone());
  // A newly built cell takes its switch from the stored setting and not from the state left by the
  // tap.
  auto shown = send->tableView_cellForRowAtIndexPath(table, ui::IndexPath{1, 0});
  EXPECT_TRUE(dynamic_cast<ui::Switch*>(shown->accessoryView().get())->isOn());
  nav.reset();
  window.setRootViewController(nullptr);
  ns::RunLoop::main().runUntilIdle();
}

// The automatic entries on the shared run handler, on the fake clock.
class DailymileRunTest : public DailymileTest {
 protected:
  void SetUp() override {
    DailymileTest::SetUp();
    // Presents ride 9 as being recorded. Its time then comes from live_.runTime, which tick()
    // moves.
    live_.runState = 1;
    live_.currentRunID = 9;
    Model::setLiveTestDouble(&live_);
    Dailymile::setAccessToken("t");
    Dailymile::setSendAtTimeInterval(4);  // 300 s
    // The poster takes the place of real sending: the type is noted and no request is made, so a
    // test can compare the types in the order they came.
    Dailymile::runHandler()->setPoster([this](std::int32_t transport, std::int32_t type, double, double) {
      EXPECT_EQ(transport, kAutoMessageTransportDailymileMessage);
      posted_.push_back(type);
    });
  }
  // The model lets go of live_ before the classes are released, since the double is a member of
  // this fixture.
  void TearDown() override {
    Model::setLiveTestDouble(nullptr);
    DailymileTest::TearDown();
  }
  // Sets the ride's time first and then lets 5 s pass on the fake clock, so that the handler's
  // timer gets to see the new value. The two are independent: a jump in ride time costs no
  // waiting.
  void tick(double runTime) {
    live_.runTime = runTime;
    ns::RunLoop::main().runFor(5);
  }
  Model::LiveTestDouble live_;
  std::vector<std::int32_t> posted_;
};

TEST_F(DailymileRunTest, IntervalsSendOncePerTickAndAChangedIntervalCountsFromNow) {
  // Starting anew, not continuing, sends the start message, type 0.
  Dailymile::startRun(false);
  EXPECT_EQ(posted_, std::vector<std::int32_t>{0});
  posted_.clear();
  tick(300);
  tick(550);
  tick(600);
  // With 300 s per interval the whole intervals are 1 at 300 s, still 1 at 550 s and 2 at 600 s.
  // Two of the three ticks send, both with type 4.
  EXPECT_EQ(posted_, (std::vector<std::int32_t>{4, 4}));
  Dailymile::stopRun();
  Dailymile::startRun(true);
  tick(900);
  // 900 s are three whole intervals of 300 s, so the count goes on across the stop and the
  // continued start.
  EXPECT_EQ(Dailymile::runHandler()->timeIntegral(), 3);
  tick(700);
  Dailymile::setSendAtTimeInterval(5);  // 600 s, at 700 s
  // Drops what the stop, the continued start and the tick at 900 s have noted, so that the checks
  // below see the new interval alone.
  posted_.clear();
  tick(1100);
  // At 700 s one interval of 600 s is already full and counts as sent. At 1100 s it is still one,
  // so nothing is due until the second is full at 1200 s.
  EXPECT_TRUE(posted_.empty());
  tick(1200);
  EXPECT_EQ(posted_, std::vector<std::int32_t>{4});

  // Not fully enabled: nothing goes and the counts stay.
  posted_.clear();
  Dailymile::dailymileLogout();
  tick(5000);
  EXPECT_TRUE(posted_.empty());
  // 5000 s would make 8 intervals of 600 s. The count stays at the 2 reached at 1200 s, because a
  // tick without a signed-in user leaves it alone.
  EXPECT_EQ(Dailymile::runHandler()->timeIntegral(), 2);
  Dailymile::doneRunWithSend(true);
  EXPECT_TRUE(posted_.empty());
  // The end of the ride clears the handler's run ID even though the done message could not be
  // sent.
  EXPECT_EQ(Dailymile::runHandler()->runID(), -1);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
