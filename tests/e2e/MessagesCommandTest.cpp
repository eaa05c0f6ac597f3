// `kelvo messages` on a recorded ride, every transport within its limit; and a
// ride with e-mail updates on whose start, interval and done e-mails `kelvo
// uploads send` delivers to the fake device-request server with their headers.

#include <sqlite3.h>

#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "ns/Text.h"
#include "support/FakeServices.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

using test::FakeServices;

const std::string kSmallRide = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";

// Each test has its own scratch home, and its commands meet only through the database there. sql()
// changes settings in that database between two commands, while no kelvo process of the test is
// running.
class MessagesCommandTest : public ::testing::Test {
 protected:
  Result kelvo(const std::string& args) {
    // All commands get the same fixed time. Dropping stderr leaves only the printed message in the
    // result, which the length check relies on.
    return runKelvo("--home " + home_ + " --now 2011-05-01T08:00:00Z " + args, Stderr::Drop);
  }
  void sql(const std::string& statement) {
    sqlite3* db = nullptr;
    // sqlite3_open makes an empty database when there is none, and the updates would then fail for
    // want of tables. A kelvo command has to create it first.
    ASSERT_EQ(sqlite3_open((home_ + "/Documents/Kelvo.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << statement;
    sqlite3_close(db);
  }
  void rideWithEveryItem();
  // Must stay declared before home_, which is initialised from its path.
  ScratchDir dir_{"kelvo-messages"};
  const std::string home_ = dir_.path();
};

// A ride whose done messages carry every item, on every service.
void MessagesCommandTest::rideWithEveryItem() {
  // The ride comes first: it creates the database and stores run 1. The item lists set below
  // therefore count only for messages composed afterwards.
  ASSERT_EQ(kelvo("ride --gpx " + kSmallRide + " --every 100h --done").status, 0);
  const std::string all = "11,0,2,3,4,5,12,9,10,18,19,7,6,1,8,20,13,14,15,16,21,22,23";
  sql("UPDATE twitter SET tweetOnDoneItems='" + all + "' WHERE key=1");
  sql("UPDATE facebook SET postOnDoneItems='" + all + "' WHERE key=1");
  sql("UPDATE dailymile SET sendOnDoneTitleItems='16,11,0,2', sendOnDoneMessageItems='" + all + "' WHERE key=1");
}

struct TransportCase {
  const char* transport;
  // Exclusive bound in UTF-16 units; 0 means the length is not checked.
  std::size_t limit;
};

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class MessagesTransportTest : public MessagesCommandTest, public ::testing::WithParamInterface<TransportCase> {};

TEST_P(MessagesTransportTest, EveryTransportPrintsItsTextWithinItsLimit) {
  const TransportCase& c = GetParam();
  rideWithEveryItem();
  // A failed ASSERT in the helper returns only from the helper, so the test has to stop itself
  // here.
  ASSERT_FALSE(HasFatalFailure());
  Result r = kelvo(std::string("messages --run 1 --type done --transport ") + c.transport);
  ASSERT_EQ(r.status, 0) << c.transport << r.out;
  EXPECT_TRUE(has(r.out, "time 3:00") || has(r.out, "Time: 3:00")) << c.transport << "\n" << r.out;
  if (c.limit) {
    // This measures everything printed, including a title where there is one. For twitter 139
    // units pass and 140 fail.
    EXPECT_LT(ns::utf16Length(r.out), c.limit) << c.transport << "\n" << r.out;
  }
  // The same text names the sender's account, or carries a title.
  if (std::string(c.transport) == "twitter") {
    EXPECT_TRUE(has(r.out, "@pedaltrace")) << r.out;
  }
  if (std::string(c.transport) == "dailymile") {
    EXPECT_TRUE(has(r.out, "title:\nCycle")) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, MessagesTransportTest,
                         ::testing::Values(TransportCase{"twitter", 140}, TransportCase{"facebook", 255},
                                           TransportCase{"dailymile", 510}, TransportCase{"email", 0},
                                           TransportCase{"calendar", 0}),
                         [](const ::testing::TestParamInfo<TransportCase>& info) {
                           return std::string(info.param.transport);
                         });

TEST_F(MessagesCommandTest, EveryTransportPrintsItsTextWithinItsLimitForARunAndATypeThatAreNot) {
  rideWithEveryItem();
  ASSERT_FALSE(HasFatalFailure());
  // Only run 1 exists in this home. A run that is not stored ends with 1, a type the command does
  // not know with 2.
  EXPECT_EQ(kelvo("messages --run 9 --type done --transport email").status, 1);
  EXPECT_EQ(kelvo("messages --run 1 --type later --transport email").status, 2);
}

TEST_F(MessagesCommandTest, ARideWithEmailUpdatesDeliversItsEmails) {
  FakeServices::Options options;
  // 1304236800 is 2011-05-01T08:00:00Z, the same moment as the --now given to each command, so
  // server and client agree on the time.
  options.clock = [] { return ns::Date::dateWithTimeIntervalSince1970(1304236800.0); };
  FakeServices fake(options);
  const std::string server = "--host-override device-request=http://127.0.0.1:" + std::to_string(fake.port()) + " ";
  // Run only to create the database. The e-mail settings must be in place before the ride, since
  // the start and interval e-mails arise during it.
  ASSERT_EQ(kelvo("db info").status, 0);
  // The flags set here are for start, done and the time interval; stop, continue and distance get
  // item lists only. A list's order shows in the text: '0,2' gives the ride time, then the
  // distance.
  sql("UPDATE emailUpdates SET emailUpdatesEnabled=1, sendOnStart=1, sendOnStartItems='11,0', sendOnDone=1, "
      "sendOnDoneItems='0,2', sendAtTimeInterval=1, sendAtTimeIntervalItems='0', sendOnStopItems='0', "
      "sendOnContinueItems='0', sendAtDistanceIntervalItems='2', toList='ann@example.com, bob@example.com', "
      "promptOnDone=0 WHERE key=1");
  ASSERT_EQ(kelvo(server + "ride --gpx " + kSmallRide + " --every 100h --done").status, 0);
  // The ride leaves its e-mails queued, and this second process delivers them, so both commands
  // need the server override.
  Result send = kelvo(server + "uploads send");
  ASSERT_EQ(send.status, 0) << send.out;
  std::string start, interval, done;
  std::vector<std::string> intervals;
  for (const auto& a : fake.accepted()) {
    if (a.fileName == "emailUpdatesOnStartEmail.txt") start = a.fileBytes;
    if (a.fileName == "emailUpdatesAtTimeIntervalEmail.txt") intervals.push_back(interval = a.fileBytes);
    if (a.fileName == "emailUpdatesOnDoneEmail.txt") done = a.fileBytes;
  }
  // rfind from position 0 can match only at the very start, so the headers must open the file. The
  // blank line checked next separates them from the body.
  EXPECT_EQ(start.rfind("To: ann@example.com, bob@example.com\nSubject: Pedaltrace ", 0), 0u) << start;
  EXPECT_TRUE(has(start, "\n\nCycle started ")) << start;
  EXPECT_TRUE(has(interval, "Time: ")) << interval;
  // Interval e-mails share one file name; each one queued arrives as written.
  ASSERT_GE(intervals.size(), 2u);
  // The ride lasts 3:00 and the first two interval e-mails are from 1:00 and 2:00. Had the second
  // replaced the first in the queue under their shared name, the 1:00 text would be gone.
  EXPECT_TRUE(has(intervals[0], "Ride Time: 1:00")) << intervals[0];
  EXPECT_TRUE(has(intervals[1], "Ride Time: 2:00")) << intervals[1];
  EXPECT_TRUE(has(done, "Ride Time: 3:00\nDistance: ")) << done;
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
