// The event log's lines, its quit summary and the queued statistics request.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/AppAnalytics.h"
#include "app/AppHost.h"
#include "app/KelvoAppDelegate.h"
#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/codec/Crypto.h"
#include "foundation/codec/GTMBase64.h"
#include "messaging/EmailUpdates.h"
#include "messaging/EmailUpdatesMailbox.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/RunLoop.h"
#include "ns/Thread.h"
#include "social/dailymile/Dailymile.h"
#include "social/facebook/TXFacebook.h"
#include "social/twitter/Twitter.h"
#include "storage/SQLStatement.h"
#include "support/TestHost.h"
#include "ui/Accelerometer.h"
#include "ui/Application.h"

namespace kelvo {
namespace KELVO_FILE_NS {

// A file that can't be opened gives an empty string, so a request that was never written shows up
// in the callers as a failed search for "Params: ".
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Moves on by one character after a hit, so overlapping matches count too: "=" in "a=1, b=2" gives
// 2, and "aa" in "aaa" also gives 2. An empty part would match at each position, so pass a
// non-empty one.
std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Members are destroyed in reverse order, so appHost_ goes before host_ and the test's home
// outlives the application that uses it. Keep the two in this order.
class AnalyticsTest : public ::testing::Test {
 protected:
  // Several tests never call launch(), so the log and the start time have to be set up here and
  // not be left to the launch.
  void SetUp() override {
    ui::Application::resetForTesting();
    ui::Accelerometer::resetForTesting();
    applogInit();
    gAppStartTime = ns::Clock::now();
  }
  void TearDown() override {
    // The launch's rate check runs on a thread of its own; left running it outlives the test's home.
    EXPECT_TRUE(ns::Thread::waitForDetached(10)) << "a detached thread is still running";
    // Order matters from here on: with the detached threads finished, whatever waits on the main
    // loop runs while the application still exists. The log is released last because releasing the
    // application can still write the quit summary to it.
    ns::RunLoop::main().runUntilIdle();
    // Runs for tests that never launched, and a second time for the test that releases the host
    // itself, so release() has to cope with both.
    appHost_.release();
    ui::Application::resetForTesting();
    applogRelease();
  }
  void launch() { appHost_.launch(6); }
  // Returns a fresh copy at each call; a text kept in a variable does not show events logged
  // later.
  std::string log() { return applogText(1000); }

  test::TestHost host_;
  AppHost appHost_;
};

// The log is not cleared between cases, so each expected line ends in a newline. Without it
// "Analytics logError, Upload" would also match the longer lines, and a wrongly added part would
// go unnoticed.
TEST_F(AnalyticsTest, ErrorLinesJoinThePartsThatArePresent) {
  struct Case {
    const char* name;
    const char* message;
    const Exception* exception;
    const char* line;
  };
  const Exception boom("NSRangeException", "index 3 beyond bounds");
  const Case cases[] = {
      {"Upload", "", nullptr, "Analytics logError, Upload\n"},
      {"Upload", "timed out", nullptr, "Analytics logError, Upload, timed out\n"},
      {"Upload", "timed out", &boom,
       "Analytics logError, Upload, timed out, NSRangeException, index 3 beyond bounds\n"},
      // A message is text, never a format.
      {"Fmt", "%@ %d %s", nullptr, "Analytics logError, Fmt, %@ %d %s\n"},
  };
  for (const Case& c : cases) {
    Analytics::logError_message_exception(c.name, c.message, c.exception);
    EXPECT_NE(log().find(c.line), std::string::npos) << c.line << log();
  }
  // The parameters are given as b, then a, and must come out that way: the line keeps the caller's
  // order and does not sort by key.
  Analytics::logEvent_withParameters("e", {{"b", "2"}, {"a", "1"}});
  EXPECT_NE(log().find("Analytics logEvent, e, b=2, a=1\n"), std::string::npos);
}

TEST_F(AnalyticsTest, TheSimulatorRecordsOnlyNewRoutes) {
  gPhoneSimulator = true;
  Analytics::logEvent("vdaRunVC");
  Analytics::logError_message_exception("Upload", "failed", nullptr);
  Analytics::logEventAddRoute();
  AppAnalytics::logQuit();
  std::string text = log();
  EXPECT_EQ(text.find("vdaRunVC"), std::string::npos);
  EXPECT_EQ(text.find("logError"), std::string::npos);
  EXPECT_NE(text.find("Analytics logEvent, addRoute\n"), std::string::npos);
  // 1.upload2 is the file in which the other tests find the quit statistics, so its absence means
  // that logQuit() queued no request.
  EXPECT_FALSE(ns::FileManager::defaultManager().fileExistsAtPath(host_.documentsPath("1.upload2")));
  // The flag is a global that SetUp() does not reset. The checks above are EXPECTs, which carry on
  // after a failure, so this line is reached even then; an ASSERT could leave the flag set for
  // later tests.
  gPhoneSimulator = false;
}

TEST_F(AnalyticsTest, ActiveEventsWaitForClassInit) {
  // Nothing has been launched yet, so the event is dropped, not held back. Passing true is what
  // yields appWillResignActive, as the last check shows.
  AppAnalytics::logEventActive(true);
  EXPECT_EQ(log().find("appWillResignActive"), std::string::npos);
  launch();
  EXPECT_TRUE(Analytics::initialized());
  EXPECT_NE(log().find("Analytics logEvent, appLaunch, appName=Pedaltrace, deviceID="), std::string::npos) << log();
  AppAnalytics::logEventActive(true);
  EXPECT_NE(log().find("Analytics logEvent, appWillResignActive, runState=ready\n"), std::string::npos) << log();
}

// The launch event fires seconds into the launch, often with a ride under way: another process holding the
// database then must not end the ride.
TEST_F(AnalyticsTest, TheLaunchEventGoesWithoutTheAddressWhileTheDatabaseIsHeld) {
  launch();
  // Has to come before the lock is taken, and after launch(), whose own launch event was therefore
  // logged without this address.
  SQLStatement::executeWithSQL("UPDATE register SET emailAddr='rider@example.com' WHERE key=1");
  // SQLite locks between connections, even inside one process, so a second connection to the same
  // file can play the other process.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(sqlite3_db_filename(gSQL, "main"), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  // EXCLUSIVE takes the lock at once and not at the first write. It shuts out readers only in a
  // rollback journal mode; in WAL mode they would still get through.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // As during a ride: its saves are kept, its reads put off.
  SQLStatement::setKeepBusyWrites(true);
  // launch() has already logged one launch event; calling classInit() again logs another, this
  // time with the database held.
  EXPECT_NO_THROW(AppAnalytics::classInit());
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // The setting is static and would carry over into later tests. It is switched back, and the lock
  // lifted, before the first ASSERT that could leave the test early.
  SQLStatement::setKeepBusyWrites(false);
  const std::string text = log();
  // The last launch event is the one logged under the lock; a search from the front would find the
  // one from launch(). The text is then cut at the line's end so that other lines can't affect the
  // check.
  const std::size_t at = text.rfind("Analytics logEvent, appLaunch, ");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.substr(at, text.find('\n', at) - at).find("emailAddr"), std::string::npos) << text;
  EXPECT_NE(text.find("appLaunch without the registered address"), std::string::npos) << text;
  // With the database free again the address goes with the event.
  AppAnalytics::classInit();
  EXPECT_NE(log().find("emailAddr=rider@example.com"), std::string::npos) << log();
}

TEST_F(AnalyticsTest, QuitSummaryOfRidesOfTwoTypesIsQueuedAsOneQuery) {
  launch();
  // Activities 1 and 2 are of two types; three rides.
  SQLStatement::executeWithSQL(
      "INSERT INTO run (runID, activityID, runTime, stoppedTime, distance, ascent, descent, calories) VALUES "
      "(1, 1, 100, 10, 1000, 5, 4, 50), (2, 1, 200, 20, 2000, 6, 3, 60), (3, 2, 300, 0, 900, 1, 1, 20)");
  AppAnalytics::logQuit();
  std::string text = log();
  for (const char* event :
       {"appQuitActivityCounts", "appQuitActivityRunTime", "appQuitActivityStopTime", "appQuitActivityDistance",
        "appQuitActivityAscent", "appQuitActivityDescent", "appQuitActivityCalories"}) {
    std::size_t at = text.find(std::string("Analytics logEvent, ") + event + ", ");
    ASSERT_NE(at, std::string::npos) << event << text;
    std::string line = text.substr(at, text.find('\n', at) - at);
    // One pair for each type with rides, hence two equals signs: activity 1 has two rides and
    // activity 2 has one, yet each gives a single pair.
    EXPECT_EQ(countOf(line, "="), 2u) << line;
  }
  // Sums over the three rides: 100+200+300 = 600 running, 10+20+0 = 30 stopped, and 1000+2000+900
  // = 3900 of distance.
  EXPECT_NE(text.find("appQuitTotals, runTime=600.000000, stopTime=30.000000, distance=3900.000000"), std::string::npos)
      << text;

  std::string request = readAll(host_.documentsPath("1.upload2"));
  std::size_t params = request.find("Params: ");
  ASSERT_NE(params, std::string::npos) << request;
  // "Params: " is 8 characters long, so the value starts at params + 8 and its length is the
  // newline's position less params less 8.
  std::string query = request.substr(params + 8, request.find('\n', params) - params - 8);
  // rfind with position 0 can match only at the very start, so this tests for a prefix.
  EXPECT_EQ(query.rfind("model=", 0), 0u) << query;
  // The ampersands on both sides pin the whole value; without the closing one, runs=30 would pass
  // as well.
  EXPECT_NE(query.find("&runs=3&"), std::string::npos) << query;
  EXPECT_NE(query.find("&twitter=0&facebook=0&dailymile=0&emailUpdates=0&"), std::string::npos) << query;
  // The fourteen per-type pairs close the query.
  std::size_t perType = query.find("&activityCount");
  ASSERT_NE(perType, std::string::npos) << query;
  // Seven figures for each of two types make 14 pairs, each led by its own ampersand. A further
  // type with rides would add seven more.
  EXPECT_EQ(countOf(query.substr(perType), "&"), 14u) << query;
  EXPECT_NE(request.find("URL: http://"), std::string::npos);
  EXPECT_NE(request.find("/stats-3/\n"), std::string::npos);
  EXPECT_NE(request.find("Quiet: yes\n"), std::string::npos);
  EXPECT_NE(request.find("Keep-Upon-Failure: no\n"), std::string::npos);
  EXPECT_NE(request.find("Restart: no\n"), std::string::npos);
}

// The application's end releases the services before it sums up; the summary must still see them in use.
TEST_F(AnalyticsTest, TheQuitSummaryAtTheApplicationsEndSeesTheServicesInUse) {
  launch();
  Twitter::setAccessToken("twitter-token");
  TXFacebook::setAccessToken("facebook-token");
  Dailymile::setAccessToken("dailymile-token");
  EmailUpdates::setEmailUpdatesEnabled(true);
  EmailUpdatesMailbox::addMessage_subject_toList("first", "s", "t@example.com");
  EmailUpdatesMailbox::addMessage_subject_toList("second", "s", "t@example.com");
  appHost_.release();

  std::string query;
  // Other requests may be queued beside the summary, so its file number is not assumed. The
  // summary is recognised by the end of its URL line, and ".upload" matches names ending in
  // .upload2 too.
  for (const std::string& name : ns::FileManager::defaultManager().contentsOfDirectoryAtPath(host_.documentsPath(""))) {
    if (name.find(".upload") == std::string::npos) continue;
    const std::string request = readAll(host_.documentsPath(name));
    if (request.find("/stats-3/\n") == std::string::npos) continue;
    const std::size_t params = request.find("Params: ");
    ASSERT_NE(params, std::string::npos) << request;
    query = request.substr(params + 8, request.find('\n', params) - params - 8);
  }
  // If no statistics request was found, query is still empty and this check fails.
  EXPECT_NE(query.find("&twitter=1&facebook=1&dailymile=1&emailUpdates=1&"), std::string::npos) << query;
}

// The run figures are read in two grouped queries; each figure must still count and sum the rows
// its own question picks: NULL and '' texts, a NULL flag, a ride whose activity is gone.
TEST_F(AnalyticsTest, QuitFiguresCountOnlyTheRowsTheyAskFor) {
  launch();
  // Each optional column mixes values that count with values that don't. Calendar events: 'ev1'
  // and 'ev2' count, NULL and '' don't. Imports: '{"a":1}' and '{}' count, '' and NULL don't.
  // Paths: the two 1s count, 0 and NULL don't. That makes 2 of each. Activity 99 does not exist.
  SQLStatement::executeWithSQL(
      "INSERT INTO run (runID, activityID, runTime, stoppedTime, distance, ascent, descent, calories, "
      "calendarEventID, importDict, pathOnly) VALUES "
      "(1, 1, 100, 10, 1000, 5, 4, 50, 'ev1', '', 1), "
      "(2, 1, 200, NULL, 2000, 6, 3, 60, NULL, '{\"a\":1}', 0), "
      "(3, 2, 300, 0, 900.5, 1, 1, 20, '', NULL, NULL), "
      "(4, 99, 50, 5, 10, NULL, NULL, NULL, 'ev2', '{}', 1)");
  AppAnalytics::logQuit();
  std::string request = readAll(host_.documentsPath("1.upload2"));
  std::size_t params = request.find("Params: ");
  ASSERT_NE(params, std::string::npos) << request;
  std::string query = request.substr(params + 8, request.find('\n', params) - params - 8);
  // The ride whose activity is gone groups under a NULL type, which reads as type 0.
  const char* perType =
      "activityCountRun=0&activityCountRun=2&activityCountWalk=1&"
      "activityRunTimeRun=50.000000&activityRunTimeRun=300.000000&activityRunTimeWalk=300.000000&"
      "activityStopTimeRun=5.000000&activityStopTimeRun=10.000000&activityStopTimeWalk=0.000000&"
      "activityDistanceRun=10.000000&activityDistanceRun=3000.000000&activityDistanceWalk=900.500000&"
      "activityAscentRun=0.000000&activityAscentRun=11.000000&activityAscentWalk=1.000000&"
      "activityDescentRun=0.000000&activityDescentRun=7.000000&activityDescentWalk=1.000000&"
      "activityCaloriesRun=0.000000&activityCaloriesRun=110.000000&activityCaloriesWalk=20.000000";
  // The totals take in ride 4 and treat NULL as nothing: run time 100+200+300+50 = 650, stopped
  // time 10+0+5 = 15, distance 1000+2000+900.5+10 = 3910.5, ascent 5+6+1 = 12.
  const char* parts[] = {
      "&runs=4&", "&calendarEvents=2&imports=2&paths=2&",
      ("&runTime=650.000000&stopTime=15.000000&distance=3910.500000&ascent=12.000000&descent=8.000000&"
       "calories=130.000000&"),
      "&landscapeModeEnabled=1&"};
  for (const char* part : parts) EXPECT_NE(query.find(part), std::string::npos) << part << "\n" << query;
  EXPECT_NE(query.find(std::string("&landscapeModeEnabled=1&") + perType), std::string::npos) << query;
  // The size is compared first because the subtraction is unsigned and would wrap around if the
  // query were shorter than the expected tail.
  EXPECT_TRUE(query.size() >= std::strlen(perType) &&
              query.compare(query.size() - std::strlen(perType), std::string::npos, perType) == 0)
      << query;

  std::string text = log();
  // The test inserts only rides, so the 9 activities and 1 competitor are what launch() leaves in
  // the database; changing those starting rows changes the first line.
  const char* lines[] = {
      ", runs=4, routes=0, activities=9, competitors=1, calendarEvents=2, imports=2, paths=2, weight=0.000000\n",
      "appQuitTotals, runTime=650.000000, stopTime=15.000000, distance=3910.500000, ascent=12.000000, "
      "descent=8.000000, calories=130.000000\n",
      "appQuitActivityCounts, activityCountRun=0, activityCountRun=2, activityCountWalk=1\n",
      "appQuitActivityRunTime, activityRunTimeRun=50.000000, activityRunTimeRun=300.000000, "
      "activityRunTimeWalk=300.000000\n",
      "appQuitActivityStopTime, activityStopTimeRun=5.000000, activityStopTimeRun=10.000000, "
      "activityStopTimeWalk=0.000000\n",
      "appQuitActivityDistance, activityDistanceRun=10.000000, activityDistanceRun=3000.000000, "
      "activityDistanceWalk=900.500000\n",
      "appQuitActivityAscent, activityAscentRun=0.000000, activityAscentRun=11.000000, "
      "activityAscentWalk=1.000000\n",
      "appQuitActivityDescent, activityDescentRun=0.000000, activityDescentRun=7.000000, "
      "activityDescentWalk=1.000000\n",
      "appQuitActivityCalories, activityCaloriesRun=0.000000, activityCaloriesRun=110.000000, "
      "activityCaloriesWalk=20.000000\n",
  };
  std::size_t from = 0;
  for (const char* line : lines) {
    std::size_t at = text.find(line, from);
    ASSERT_NE(at, std::string::npos) << line << text;
    // The next search starts where this line was found, so the lines must also appear in the
    // listed order.
    from = at;
  }
}

TEST_F(AnalyticsTest, EncryptedTextDecryptsWithTheFixedKey) {
  std::string encrypted = Analytics::encryptString("runs=3&weight=70");
  EXPECT_EQ(encrypted.find('\n'), std::string::npos);
  // The steps are undone in reverse: first the Base64 text, then the AES layer.
  auto data = GTMBase64::decodeString(encrypted);
  ASSERT_TRUE(data);
  // AES-128 needs exactly 16 bytes of key, and these must equal the ones encryptString() uses, or
  // the text does not come back.
  const std::string key = "mzqr4817vkdn2950";
  auto plain = Crypto::aes128Decrypt_key(*data, ns::Data(key.begin(), key.end()));
  ASSERT_TRUE(plain);
  // The text is 16 characters, exactly one AES block. Comparing the whole string also shows that
  // no padding is left at its end.
  EXPECT_EQ(std::string(plain->begin(), plain->end()), "runs=3&weight=70");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
