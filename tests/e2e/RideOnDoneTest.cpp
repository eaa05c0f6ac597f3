// `kelvo ride --done` in a new home, whose services all ask on done (promptOnDone 1): with e-mail updates
// given recipients, or one service signed in (its row set by hand, the network refusing its host), Done opens
// the share screen, whose Share the rider presses: the ride is finished, with what Done makes (the on-done
// messages, the run-done e-mail, the calendar event), and the next ride is a ride of its own, also when its
// track starts earlier than the first one's.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "RideMessagesHome.h"
#include "TestPaths.h"
#include "foundation/Identity.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

const std::string kSmallRide = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";

struct Service {
  const char* name;
  const char* signIn;   // SQL that sets the service up as its screens would
  const char* notSent;  // the on-done message said not sent (its host is refused); "" for none
};

const Service kServices[] = {
    {"EmailUpdates", "UPDATE emailUpdates SET toList='ann@example.com, bob@example.com' WHERE key=1", ""},
    {"Twitter",
     "UPDATE twitter SET accessToken='at-1', accessTokenSecret='ats-1', userID='1001', screenName='rider', "
     "twitterEnabled=1 WHERE key=1",
     "not sent: Twitter tweet (done)"},
    {"Facebook",
     "UPDATE facebook SET facebookEnabled=1, accessToken='fb-token-1', expirationInterval=2000000000, "
     "uid='100001' WHERE key=1",
     "not sent: Facebook post (done)"},
    {"Dailymile", "UPDATE dailymile SET dailymileEnabled=1, accessToken='dm-token-1', username='rider.one' WHERE key=1",
     "not sent: Dailymile entry (done)"},
};

class RideOnDone : public RideMessagesHome<::testing::TestWithParam<Service>> {
 protected:
  Result ride(const std::string& track) {
    return runKelvo("--home " + home + " --edition " + GetAppName() + " ride --gpx " + track + " --every 0");
  }
  // The small ride's track moved to another morning hour.
  std::string trackAt(const std::string& hour) {
    std::string text = readAll(kSmallRide);
    for (std::size_t at = 0; (at = text.find("T08:", at)) != std::string::npos; at += 4)
      text.replace(at, 4, "T" + hour + ":");
    const std::string path = dir.path() + "/ride-" + hour + ".gpx";
    std::ofstream(path) << text;
    return path;
  }
  // The queued requests whose server name is `kind`.
  int queued(const std::string& kind) {
    int n = 0;
    for (const std::string& line : lines(runShell("cat " + home + "/Documents/*.upload2").out))
      if (line == "Output: " + kind) ++n;
    return n;
  }
};

TEST_P(RideOnDone, DoneFinishesTheRideAndTheNextRideIsItsOwn) {
  const Service& service = GetParam();
  for (const char* table : {"twitter", "facebook", "dailymile", "emailUpdates"})
    EXPECT_EQ(sqlInt(db(), (std::string("SELECT promptOnDone FROM ") + table + " WHERE key=1").c_str()), 1) << table;
  sqlExec(db(), service.signIn);
  sqlExec(db(), "UPDATE register SET status=1, emailAddr='rider@example.com', emailEveryRun=1 WHERE key=1");
  sqlExec(db(), "UPDATE calendar SET syncEnabled=1 WHERE key=1");

  const Result first = ride(kSmallRide);
  EXPECT_EQ(first.status, 0) << first.out;
  EXPECT_TRUE(has(first.out, "run 1: done")) << first.out;
  if (*service.notSent) {
    EXPECT_EQ(count(first.out, service.notSent), 1u) << first.out;
  }

  // The second track starts an hour before the first one did.
  const Result second = ride(trackAt("07"));
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_FALSE(has(second.out, "left stopped")) << second.out;
  EXPECT_TRUE(has(second.out, "run 2: done")) << second.out;

  EXPECT_EQ(sqlInt(db(), "SELECT COUNT(*) FROM run"), 2);
  for (int runID : {1, 2}) {
    SCOPED_TRACE(runID);
    const std::string where = " FROM run WHERE runID=" + std::to_string(runID);
    EXPECT_EQ(sqlInt(db(), ("SELECT CAST(runTime AS INTEGER)" + where).c_str()), 180);
    EXPECT_LT(sqlInt(db(), ("SELECT CAST(stoppedTime AS INTEGER)" + where).c_str()), 5);
    EXPECT_GT(sqlInt(db(), ("SELECT CAST(distance AS INTEGER)" + where).c_str()), 0);
  }
  EXPECT_EQ(sqlInt(db(), "SELECT runState FROM kelvo WHERE key=1"), 3);
  // What Done makes, once for each ride: the run-done e-mails (their server refused, they wait in the queue),
  // the calendar events, and the on-done e-mail updates.
  EXPECT_EQ(queued("runDoneEmail.txt"), 2);
  EXPECT_EQ(count(readAll(home + "/Calendars/Calendar-0.ics"), "BEGIN:VEVENT"), 2u);
  EXPECT_EQ(queued("emailUpdatesOnDoneEmail.txt"), std::string(service.name) == "EmailUpdates" ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(EveryService, RideOnDone, ::testing::ValuesIn(kServices),
                         [](const ::testing::TestParamInfo<Service>& info) { return std::string(info.param.name); });

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
