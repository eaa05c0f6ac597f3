// A live ride on the real clock while another program (a backup, a `sqlite3` shell) holds the database:
// a lock during the rider's pause ends nothing, the rider's actions are made at their moments, and a lock past
// the bound (KELVO_RIDE_BUSY_LIMIT) ends the ride that long after the lock began, saying so once.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "E2ESupport.h"
#include "HeldDatabase.h"
#include "TestPaths.h"
#include "social/twitter/Twitter.h"
#include "support/FakeDailymile.h"
#include "support/FakeFacebook.h"
#include "support/FakeServices.h"
#include "support/FakeTwitter.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

// `count` fixes `spacing` seconds apart heading north, half a metre each tenth of a second.
std::string writeTrack(const std::string& dir, int count, double spacing) {
  const std::string track = dir + "/track.gpx";
  std::ofstream gpx(track);
  gpx << "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"test\"><trk><trkseg>\n";
  for (int i = 0; i < count; ++i) {
    const double t = i * spacing;
    char point[200];
    std::snprintf(point, sizeof point,
                  "<trkpt lat=\"%.7f\" lon=\"8\"><ele>400</ele><time>2011-05-01T08:%02d:%06.3fZ</time></trkpt>\n",
                  47 + t * 0.000045, static_cast<int>(t) / 60, t - 60 * (static_cast<int>(t) / 60));
    gpx << point;
  }
  gpx << "</trkseg></trk></gpx>\n";
  return track;
}

class RideLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(home_.empty());
    ASSERT_EQ(runKelvo("--home " + home_ + " launch", Stderr::Drop).status, 0);
  }
  // Rides `track` on the real clock with `args`, its output going to out_; the exit status.
  int ride(const std::string& track, const std::string& args, const std::string& environment = "") {
    const std::string command = environment + " " + KELVO_EXE + " --home " + home_ + " --real-time ride --gpx " +
                                track + " " + args + " > " + out_ + " 2>&1; echo $?";
    int status = -1;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      if (std::fscanf(pipe, "%d", &status) != 1) status = -1;
      ::pclose(pipe);
    }
    return status;
  }

  ScratchDir dir_{"kelvo-ride-lock"};
  const std::string home_ = dir_.path();
  const std::string db_ = home_ + "/Documents/Kelvo.db";
  const std::string out_ = home_ + "/ride.txt";
};

// The rider's pause: the recorder stands stopped, and the run screen reads the ride from the database every
// second. Another program's lock then costs a refresh, not the ride: it resumes and ends as on a free
// database, paused once and done, with all of it stored.
TEST_F(RideLockTest, ALockWhileTheRideIsPausedEndsNothing) {
  const std::string track = writeTrack(home_, 40, 0.1);
  const pid_t holder = holdTheDatabaseAfter(db_, out_, "0:01  stopped", 1500);
  const int status = ride(track, "--every 1s --stop-at 1s --resume-at 3s");
  int holderStatus = 0;
  ::waitpid(holder, &holderStatus, 0);
  const std::string live = readAll(out_);
  ASSERT_TRUE(WIFEXITED(holderStatus) && WEXITSTATUS(holderStatus) == 0);
  ASSERT_TRUE(std::filesystem::exists(out_ + ".locked")) << "the other process held the database";
  EXPECT_EQ(status, 0) << live;
  EXPECT_FALSE(has(live, "locked by another process")) << live;
  EXPECT_TRUE(has(live, ": done")) << live;
  EXPECT_EQ(sqlInt(db_, "SELECT COUNT(*) FROM run"), 1) << live;
  // Started, stopped, resumed and stopped at the end, each once; two of its four seconds were the pause.
  EXPECT_EQ(sqlInt(db_, "SELECT COUNT(*) FROM runState WHERE runState=2"), 2) << live;
  EXPECT_EQ(sqlInt(db_, "SELECT COUNT(*) FROM runState WHERE runState=1"), 2) << live;
  EXPECT_EQ(sqlInt(db_, "SELECT runState FROM kelvo WHERE key=1"), 3) << live;
  const int runTenths = sqlInt(db_, "SELECT CAST(runTime * 10 AS INTEGER) FROM run");
  EXPECT_GE(runTenths, 15) << live;
  EXPECT_LE(runTenths, 25) << live;
}

// Past the bound the ride ends, counted from when the lock began (not from the ride's next save, which on a
// ride without live lines is many seconds away), with one message that gives the time waited.
TEST_F(RideLockTest, TheBoundCountsFromWhenTheLockBeganAndItsEndIsSaidOnce) {
  const std::string track = writeTrack(home_, 21, 1.0);
  const pid_t holder = holdTheDatabaseAfter(db_, out_, " started at ", 4500);
  const int status = ride(track, "--every 100h", "KELVO_RIDE_BUSY_LIMIT=1");
  const double ended = steadySeconds();
  int holderStatus = 0;
  ::waitpid(holder, &holderStatus, 0);
  const std::string live = readAll(out_);
  ASSERT_TRUE(WIFEXITED(holderStatus) && WEXITSTATUS(holderStatus) == 0);
  const double locked = std::atof(readAll(out_ + ".locked").c_str());
  ASSERT_GT(locked, 0) << "the other process held the database";
  EXPECT_EQ(status, 1) << live;
  EXPECT_LT(ended - locked, 5.0) << "a bound of 1 s, the file looked at each second\n" << live;
  EXPECT_EQ(count(live, "locked by another"), 1u) << live;
  EXPECT_FALSE(has(live, "sql=")) << live;
  const std::string said = "the database has been locked by another process for ";
  const std::size_t at = live.find(said);
  ASSERT_NE(at, std::string::npos) << live;
  const int seconds = std::atoi(live.c_str() + at + said.size());
  EXPECT_GE(seconds, 1) << live;
  EXPECT_LE(seconds, 4) << live;
  EXPECT_TRUE(has(live, "; the ride ends here, with what was stored")) << live;
  // The ride's row is kept, left running, and the next command finds it.
  EXPECT_EQ(sqlInt(db_, "SELECT COUNT(*) FROM run"), 1) << live;
}

// ---------------------------------------------------------------------------------------------------------
// A lock shorter than the bound, at several moments of rides with what riders use: the run screen's average
// (which looks at the ride's stop log), stop detection with a stand, a route with earlier rides to race, and
// services signed in whose start messages wait for the ride's short link. Each ride goes on through the lock
// and stores all of it, as it would on a free database. The rides run side by side, each with its own home
// and its own holder; the activity's thresholds are cut to seconds so that each shows within a short ride.

// A leg of a track: seconds, and metres a second (0 stands, the fixes scattered within a metre).
struct Leg {
  int seconds;
  double speed;
};

struct LegTrack {
  std::string path;
  int fixes = 0;
  double metres = 0;
};

// One fix a second from 45 N 7 E, heading north-east.
LegTrack writeLegs(const std::string& path, const std::vector<Leg>& legs) {
  constexpr double kMetresPerDegree = 6371000.0 * M_PI / 180;
  LegTrack track{path, 0, 0};
  std::ofstream gpx(path);
  gpx << "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"test\"><trk><trkseg>\n";
  int t = 0, stood = 0;
  const auto point = [&](double north, double east) {
    char line[200];
    std::snprintf(line, sizeof line, "<trkpt lat=\"%.9f\" lon=\"%.9f\"><time>2011-05-01T08:%02d:%02dZ</time></trkpt>\n",
                  45 + north / kMetresPerDegree, 7 + east / (kMetresPerDegree * std::cos(45 * M_PI / 180)), t / 60,
                  t % 60);
    gpx << line;
    ++track.fixes;
  };
  double along = 0;
  point(0, 0);
  for (const Leg& leg : legs) {
    for (int i = 0; i < leg.seconds; ++i) {
      ++t;
      along += leg.speed;
      if (leg.speed > 0) {
        point(along * 0.8, along * 0.6);
      } else {
        const double dn = 0.4 * ((stood % 5) - 2), de = 0.4 * ((stood % 3) - 1);
        ++stood;
        point(along * 0.8 + dn, along * 0.6 + de);
      }
    }
  }
  gpx << "</trkseg></trk></gpx>\n";
  track.metres = along;
  return track;
}

enum class Setting { plain, stopDetection, race, messages };

struct LockCase {
  const char* name;
  Setting setting;
  int afterMs;  // from the ride's start
  int holdMs;
};

// A home for one case, its ride, and what the ride left.
struct LockedRide {
  LockCase c;
  ScratchDir dir{"kelvo-live-lock"};
  std::string home = dir.path() + "/home";
  std::string db = home + "/Documents/Kelvo.db";
  std::string out = dir.path() + "/ride.txt";
  LegTrack track;
  std::string globals, args;
  int status = -1;
  int holder = 0;
  std::string live;
};

class RideLiveLockTest : public ::testing::Test {
 protected:
  // One ride of each case, each home with its holder forked now, while this process has no other thread
  // (the fake services' threads come after).
  void holdFor(std::initializer_list<LockCase> cases) {
    for (const LockCase& c : cases) {
      rides_.push_back(std::make_unique<LockedRide>());
      rides_.back()->c = c;
      holders_.push_back(
          holdTheDatabaseAfter(rides_.back()->db, rides_.back()->out, " started at ", c.holdMs, c.afterMs));
    }
  }
  // Sets the homes up and rides them side by side; then checks that each ride went on through the lock and
  // stored all of it.
  void rideThemAll(const std::string& server = "") {
    // One home of each setting is made; the other rides of that setting start from a copy of it.
    std::vector<std::thread> threads;
    std::map<Setting, LockedRide*> made;
    for (auto& r : rides_) {
      if (made.emplace(r->c.setting, r.get()).second)
        threads.emplace_back([this, &r, &server] { prepare(*r, server); });
    }
    for (std::thread& t : threads) t.join();
    threads.clear();
    for (auto& r : rides_) {
      const LockedRide& first = *made.at(r->c.setting);
      if (&first == r.get()) continue;
      std::filesystem::copy(first.home, r->home, std::filesystem::copy_options::recursive);
      r->track = first.track;
      r->globals = first.globals;
      r->args = first.args;
    }
    for (std::size_t i = 0; i < rides_.size(); ++i)
      threads.emplace_back([this, i] { rideLocked(*rides_[i], holders_[i]); });
    for (std::thread& t : threads) t.join();
    for (auto& r : rides_) checkWhole(*r);
  }

  std::vector<std::unique_ptr<LockedRide>> rides_;

 private:
  Result kelvo(const LockedRide& r, const std::string& args) {
    return runKelvo("--home " + r.home + " --edition Pedaltrace --locale en_US " + args);
  }
  void prepare(LockedRide& r, const std::string& server) {
    ASSERT_FALSE(r.dir.path().empty());
    ASSERT_EQ(kelvo(r, "launch").status, 0);
    // The run screen's average from the fourth second on a plain ride (its first look at the ride's stop log
    // then comes at the screen's five-second tick), from the first on the others.
    sqlExec(r.db, r.c.setting == Setting::plain ? "UPDATE activityType SET rateTimeThreshold=4"
                                                : "UPDATE activityType SET rateTimeThreshold=1");
    const std::vector<Leg> moving = {{10, 5}};
    const std::vector<Leg> standing = {{3, 5}, {6, 0}, {4, 5}};
    r.track = writeLegs(r.dir.path() + "/track.gpx", r.c.setting == Setting::stopDetection ? standing : moving);
    r.args = "--gpx " + r.track.path + " --every 0";
    if (r.c.setting == Setting::stopDetection) {
      // A stand of five metres detected after three seconds.
      sqlExec(r.db, "UPDATE settings SET stopDetection=1");
      sqlExec(r.db, "UPDATE activityType SET stoppedTimeThreshold=3, stoppedDistanceThreshold=5");
    }
    if (r.c.setting == Setting::race) {
      sqlExec(r.db,
              "INSERT INTO route (name, bmwEnabled, competitorsEnabled, showMapIcons, showGraphsIcons, "
              "officialEnabled, officialDistance, officialTime, useOfficialDistance) VALUES ('Lakeside', 1, 1, 1, 1, "
              "1, 0, 0, 0)");
      const LegTrack earlier = writeLegs(r.dir.path() + "/earlier.gpx", {{20, 4}});
      ASSERT_EQ(kelvo(r, "ride --gpx " + earlier.path + " --route 1 --every 0").status, 0);
      const LegTrack competitor = writeLegs(r.dir.path() + "/competitor.gpx", {{20, 6}});
      ASSERT_EQ(kelvo(r, "import " + competitor.path + " --route 1 --confirm").status, 0);
      r.args += " --route 1 --every 1s";
    }
    if (r.c.setting == Setting::messages) {
      sqlExec(r.db,
              "UPDATE twitter SET accessToken='at-1', accessTokenSecret='ats-1', userID='18446744073709551615', "
              "screenName='rider', twitterEnabled=1, promptOnDone=0, tweetOnStart=1, tweetOnStop=1, tweetOnDone=1, "
              "tweetAtTimeInterval=0, tweetAtDistanceInterval=0, tweetOnStartItems='0,12', tweetOnStopItems='0', "
              "tweetOnDoneItems='0' WHERE key=1");
      sqlExec(r.db,
              "UPDATE facebook SET facebookEnabled=1, accessToken='fb-token-1', expirationInterval=2000000000, "
              "uid='100001', postOnStart=1, postOnStop=1, postOnDone=1, postAtTimeInterval=0, "
              "postAtDistanceInterval=0, promptOnDone=0, postOnStartItems='0,12', postOnStopItems='0', "
              "postOnDoneItems='0' WHERE key=1");
      sqlExec(r.db,
              "UPDATE dailymile SET dailymileEnabled=1, accessToken='dm-token-1', username='rider.one', "
              "sendOnStart=1, sendOnStop=1, sendOnDone=1, sendAtTimeInterval=0, sendAtDistanceInterval=0, "
              "promptOnDone=0, sendOnStartMessageItems='0,12', sendOnStopMessageItems='0', "
              "sendOnDoneMessageItems='0' WHERE key=1");
      for (const char* service : {"twitter", "facebook-rest", "dailymile", "shortener"})
        r.globals += std::string(" --host-override ") + service + "=" + server;
    }
  }
  // Rides the case's track on the real clock while its holder takes the database.
  static void rideLocked(LockedRide& r, pid_t holder) {
    const std::string command = std::string(KELVO_EXE) + " --home " + r.home +
                                " --edition Pedaltrace --locale en_US --real-time" + r.globals + " ride " + r.args +
                                " > " + r.out + " 2>&1; echo $?";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      if (std::fscanf(pipe, "%d", &r.status) != 1) r.status = -1;
      ::pclose(pipe);
    }
    ::waitpid(holder, &r.holder, 0);
    r.live = readAll(r.out);
  }
  static void checkWhole(const LockedRide& r) {
    SCOPED_TRACE(r.c.name);
    const std::string& live = r.live;
    ASSERT_TRUE(WIFEXITED(r.holder) && WEXITSTATUS(r.holder) == 0) << readAll(r.out + ".failed") << live;
    ASSERT_TRUE(std::filesystem::exists(r.out + ".locked")) << "the other process held the database";
    EXPECT_EQ(r.status, 0) << live;
    EXPECT_FALSE(has(live, "locked by another process")) << live;
    EXPECT_TRUE(has(live, ": done")) << live;
    // Every fix is stored, its metres and its stops, and no time the ride waited counts as bad GPS.
    const int runID = sqlInt(r.db, "SELECT MAX(runID) FROM run WHERE competitorID=0");
    const std::string of = " WHERE runID=" + std::to_string(runID);
    EXPECT_GE(sqlInt(r.db, ("SELECT CAST(SUM(length(blob)) / 40 AS INTEGER) FROM locationBlob" + of).c_str()),
              r.track.fixes)
        << live;
    EXPECT_NEAR(sqlInt(r.db, ("SELECT CAST(distance AS INTEGER) FROM run" + of).c_str()), r.track.metres,
                r.track.metres * 0.2)
        << live;
    EXPECT_EQ(sqlInt(r.db, ("SELECT CAST(badGPSTime * 10 AS INTEGER) FROM run" + of).c_str()), 0) << live;
    std::string actions;
    sqlite3* handle = nullptr;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_open_v2(r.db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_prepare_v2(handle, ("SELECT action FROM stopDetection" + of + " ORDER BY sequenceID").c_str(), -1, &stmt,
                       nullptr);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) actions += std::to_string(sqlite3_column_int(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    // The start, the stand detected and left (a loaded machine's late fixes may show another), the end.
    if (r.c.setting == Setting::stopDetection)
      EXPECT_TRUE(std::regex_match(actions, std::regex("0(32)+1"))) << actions << "\n" << live;
    else
      EXPECT_EQ(actions, "01") << live;
    EXPECT_EQ(sqlInt(r.db, "SELECT runState FROM kelvo WHERE key=1"), 3) << live;
  }

  std::vector<pid_t> holders_;
};

// The first in a new home is the one the rider reported: the run screen's average looks at the stop log.
TEST_F(RideLiveLockTest, ALockWhileRidingCostsTheRideNothing) {
  holdFor({
      // The run screen's first average, five seconds into the ride.
      {"riding", Setting::plain, 2000, 8000},
      // The stand detected and left behind while the database is held.
      {"stop detection, the stand", Setting::stopDetection, 2500, 8000},
      // The stop and Done at the end wait for it.
      {"the end", Setting::plain, 8500, 4000},
  });
  rideThemAll();
}

TEST_F(RideLiveLockTest, ALockCostsNeitherTheRaceNorTheMessages) {
  holdFor({
      // The race against the route's rides from the start, in the middle, and at the stop and Done.
      {"race, the start", Setting::race, 200, 4000},
      {"race, riding", Setting::race, 4000, 6000},
      {"race, the end", Setting::race, 8500, 4000},
      // The start messages, whose short link comes while the database is held.
      {"messages, the start", Setting::messages, 500, 6000},
  });
  kelvo::test::FakeServices fake;
  kelvo::test::FakeTwitter twitter(fake, kelvo::Twitter::consumerKey(), kelvo::Twitter::consumerSecret());
  kelvo::test::FakeFacebook facebook(fake);
  kelvo::test::FakeDailymile dailymile(fake);
  dailymile.setRequireTls(false);
  // The short link comes after some seconds: the start messages wait for it, into the lock.
  twitter.userHash = "Lnk7h";
  fake.server().setFault("/shorten", {.delay = 3});
  rideThemAll("http://127.0.0.1:" + std::to_string(fake.port()));
  // Each service got the ride's start message, after the lock, with the link.
  const auto started = [](const std::string& text) { return has(text, "Lnk7h"); };
  int tweets = 0, posts = 0, entries = 0;
  for (const auto& tweet : twitter.calls("/1/statuses/update.json")) tweets += started(tweet.at("status"));
  for (const auto& post : facebook.callsTo("/method/stream.publish")) posts += started(post.params.at("message"));
  for (const auto& call : dailymile.calls()) entries += call.path == "/entries.json" && started(call.body);
  const std::string& said = rides_.back()->live;
  EXPECT_EQ(tweets, 1) << said;
  EXPECT_EQ(posts, 1) << said;
  EXPECT_EQ(entries, 1) << said;
}

}  // namespace KELVO_FILE_NS

namespace KELVO_FILE_NS {

// ---------------------------------------------------------------------------------------------------------
// The rider's actions while another program holds the database, exclusively or to read: each is made at its
// moment, and the ride stores the totals a free file gets; the live lines show the ride's figures throughout.

enum class Action { pause, resume, stop, detectedStop };

struct ActionCase {
  const char* name;
  Action action;
  bool read;
  bool realClock;
};

class RideActionLockTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(RideActionLockTest, TheActionIsMadeAtItsMomentAndStoredOnceTheFileIsFree) {
  const ActionCase& c = GetParam();
  ScratchDir dir("kelvo-action-lock");
  ASSERT_FALSE(dir.path().empty());
  const std::string home = dir.path() + "/home", db = home + "/Documents/Kelvo.db", out = dir.path() + "/ride.txt";
  ASSERT_EQ(runKelvo("--home " + home + " launch", Stderr::Drop).status, 0);
  // Rates from the first second, and a stand of five metres detected after three.
  sqlExec(db.c_str(),
          "UPDATE activityType SET rateTimeThreshold=1, stoppedTimeThreshold=3, stoppedDistanceThreshold=5");
  const bool standing = c.action == Action::detectedStop;
  if (standing) sqlExec(db.c_str(), "UPDATE settings SET stopDetection=1");
  const LegTrack track = writeLegs(dir.path() + "/track.gpx",
                                   standing ? std::vector<Leg>{{2, 5}, {5, 0}, {2, 5}} : std::vector<Leg>{{6, 5}});
  // The pause from 2 s to 4 s falls within the lock, and so does a pause from 1.5 s whose resume at 5 s comes
  // just before the track's end, the lock lasting past it.
  std::string args = " --every 1s";
  double runTime = track.fixes - 1, stoppedTime = 0;
  if (c.action == Action::pause) args += " --stop-at 2s --resume-at 4s", runTime -= 2, stoppedTime = 2;
  if (c.action == Action::resume) args += " --stop-at 1.5s --resume-at 5s", runTime -= 3.5, stoppedTime = 3.5;
  // Stood still from 2 s to 7 s: found after its three seconds, the stand counts from where it began.
  if (standing) runTime -= 5, stoppedTime = 5;
  // From the start's line on: on the real clock through the action and past the track's end; on the fake
  // clock, where the ride is one transaction, the ride waits for it at its start and is made as on a free file.
  const int holdMs = c.realClock ? 7500 : 2000;
  const pid_t holder = holdTheDatabaseAfter(db, out, c.realClock ? " started at " : "", holdMs, 0, c.read);
  if (!c.realClock) {
    for (int i = 0; i < 400 && !std::filesystem::exists(out + ".locked"); ++i) ::usleep(25000);
  }
  const std::string command = std::string(KELVO_EXE) + " --home " + home + " --edition Pedaltrace --locale en_US" +
                              (c.realClock ? " --real-time" : "") + " ride --gpx " + track.path + args + " >> " + out +
                              " 2>&1; echo $?";
  int status = -1;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    if (std::fscanf(pipe, "%d", &status) != 1) status = -1;
    ::pclose(pipe);
  }
  int holderStatus = 0;
  ::waitpid(holder, &holderStatus, 0);
  const std::string live = readAll(out);
  ASSERT_TRUE(WIFEXITED(holderStatus) && WEXITSTATUS(holderStatus) == 0) << readAll(out + ".failed") << live;
  ASSERT_TRUE(std::filesystem::exists(out + ".locked")) << "the other process held the database";
  EXPECT_EQ(status, 0) << live;
  EXPECT_FALSE(has(live, "locked by another")) << live;
  EXPECT_FALSE(has(live, "waits for it")) << live;
  EXPECT_TRUE(has(live, "run 1: done")) << live;
  // The stored totals: the pause, the stand, the end at their moments.
  const double slack = c.realClock ? 0.6 : 0.1;
  EXPECT_NEAR(sqlInt(db, "SELECT CAST(runTime * 10 AS INTEGER) FROM run") / 10.0, runTime, slack) << live;
  EXPECT_NEAR(sqlInt(db, "SELECT CAST(stoppedTime * 10 AS INTEGER) FROM run") / 10.0, stoppedTime, slack) << live;
  // The metres of a pause or a stand are not the ride's.
  EXPECT_LE(sqlInt(db, "SELECT CAST(distance AS INTEGER) FROM run"), 5 * (standing ? 4 : runTime) + 6) << live;
  EXPECT_EQ(sqlInt(db, "SELECT runState FROM kelvo WHERE key=1"), 3) << live;
  // The live lines under the lock show the ride's figures, as on a free file: the speed from the first
  // second's fix on, never the blanks of the start. (A ride on the fake clock holds the file from its start.)
  if (!c.realClock) return;
  EXPECT_TRUE(has(live, "0:01  running")) << live;
  EXPECT_EQ(count(live, "speed -"), 1u) << live;
  EXPECT_EQ(count(live, "fastest 0.00 mph"), 1u) << live;
}

INSTANTIATE_TEST_SUITE_P(Actions, RideActionLockTest,
                         ::testing::Values(ActionCase{"pauseExclusive", Action::pause, false, true},
                                           ActionCase{"pauseRead", Action::pause, true, true},
                                           ActionCase{"resumeExclusive", Action::resume, false, true},
                                           ActionCase{"resumeRead", Action::resume, true, true},
                                           ActionCase{"stopExclusive", Action::stop, false, true},
                                           ActionCase{"stopRead", Action::stop, true, true},
                                           ActionCase{"detectedStopExclusive", Action::detectedStop, false, true},
                                           ActionCase{"detectedStopRead", Action::detectedStop, true, true},
                                           ActionCase{"fakeClockPauseExclusive", Action::pause, false, false},
                                           ActionCase{"fakeClockPauseRead", Action::pause, true, false},
                                           ActionCase{"fakeClockDetectedStopExclusive", Action::detectedStop, false,
                                                      false},
                                           ActionCase{"fakeClockDetectedStopRead", Action::detectedStop, true, false}),
                         [](const ::testing::TestParamInfo<ActionCase>& info) { return info.param.name; });

}  // namespace KELVO_FILE_NS
