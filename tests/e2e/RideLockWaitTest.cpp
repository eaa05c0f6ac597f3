// Another program (a backup, a `sqlite3` shell) holding the database before, during or after a ride, on
// either clock: the ride's command waits for it as a ride under way does, within the one bound counted from
// when the lock began (KELVO_RIDE_BUSY_LIMIT), and stores the ride; past the bound it says so, and what it
// says is what was stored.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "E2ESupport.h"
#include "EndedKelvo.h"
#include "HeldDatabase.h"
#include "TestPaths.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

// `count` fixes `spacing` seconds apart heading north at a cyclist's pace.
std::string writeTrack(const std::string& dir, int count, int spacing) {
  const std::string track = dir + "/track.gpx";
  std::ofstream gpx(track);
  gpx << "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"test\"><trk><trkseg>\n";
  for (int i = 0; i < count; ++i) {
    const int t = i * spacing;
    char point[200];
    std::snprintf(point, sizeof point,
                  "<trkpt lat=\"%.7f\" lon=\"8\"><ele>400</ele><time>2011-05-01T%02d:%02d:%02dZ</time></trkpt>\n",
                  47 + t * 0.00004, 8 + t / 3600, t / 60 % 60, t % 60);
    gpx << point;
  }
  gpx << "</trkseg></trk></gpx>\n";
  return track;
}

enum class When { beforeStart, riding, atTheTotals };

struct WaitCase {
  const char* name;
  bool realClock;
  When when;
  bool read;
  int holdMs;
  const char* limit;  // KELVO_RIDE_BUSY_LIMIT; "" for the default
  bool stored;
};

class RideLockWaitTest : public ::testing::TestWithParam<WaitCase> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_EQ(runKelvo("--home " + home_ + " launch", Stderr::Drop).status, 0);
  }
  bool waitForFile(const std::string& path, int seconds) {
    for (int i = 0; i < seconds * 40 && !std::filesystem::exists(path); ++i) ::usleep(25000);
    return std::filesystem::exists(path);
  }

  ScratchDir dir_{"kelvo-lock-wait"};
  const std::string home_ = dir_.path() + "/home";
  const std::string db_ = home_ + "/Documents/Kelvo.db";
  const std::string out_ = dir_.path() + "/ride.txt";
};

TEST_P(RideLockWaitTest, TheRideWaitsWithinTheBoundAndSaysWhatItStored) {
  const WaitCase& c = GetParam();
  // On the fake clock two hours of fixes take the ride seconds, the lock coming at its hour; on the real clock
  // a few seconds.
  const std::string track = c.realClock ? writeTrack(dir_.path(), 9, 1) : writeTrack(dir_.path(), 1800, 4);
  std::vector<std::string> args{"--home", home_};
  if (c.realClock) args.push_back("--real-time");
  for (const char* a : {"ride", "--gpx", track.c_str(), "--every", c.realClock ? "1s" : "10m"}) args.push_back(a);
  std::vector<std::string> env;
  if (*c.limit) env.push_back(std::string("KELVO_RIDE_BUSY_LIMIT=") + c.limit);
  if (c.when == When::atTheTotals) env.push_back("KELVO_PAUSE_AT=ride-stored");
  const std::string line = c.when == When::beforeStart ? ""
                           : c.when == When::riding    ? (c.realClock ? "0:02  running" : "1:00:00  running")
                                                       : "kelvo: paused at ride-stored";
  const pid_t holder = holdTheDatabaseAfter(db_, out_, line, c.holdMs, 0, c.read);
  if (c.when == When::beforeStart) {
    ASSERT_TRUE(waitForFile(out_ + ".locked", 20));
  }
  const double began = steadySeconds();
  const pid_t ride = spawnKelvo(args, out_, env);
  ASSERT_GT(ride, 0);
  // Paused once the ride is stored: let go once the other program holds the database.
  if (c.when == When::atTheTotals && waitForFile(out_ + ".locked", 60)) ::kill(ride, SIGUSR1);
  int status = 0, holderStatus = 0;
  ::waitpid(ride, &status, 0);
  const double took = steadySeconds() - began;
  ::waitpid(holder, &holderStatus, 0);
  const std::string said = readAll(out_);
  ASSERT_TRUE(WIFEXITED(holderStatus) && WEXITSTATUS(holderStatus) == 0) << said;
  ASSERT_TRUE(std::filesystem::exists(out_ + ".locked")) << "the other program held the database\n" << said;
  ASSERT_TRUE(WIFEXITED(status)) << said;
  EXPECT_FALSE(has(said, "sql=")) << said;
  EXPECT_FALSE(has(said, "sqlite3_err")) << said;
  if (c.stored) {
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    EXPECT_FALSE(has(said, "locked by another")) << said;
    EXPECT_TRUE(has(said, "run 1: done")) << said;
    EXPECT_EQ(sqlInt(db_, "SELECT COUNT(*) FROM run"), 1) << said;
    EXPECT_EQ(sqlInt(db_, "SELECT runState FROM kelvo WHERE key=1"), 3) << said;
    return;
  }
  // Past the bound, the bound's seconds after the lock began (well before the other program lets go).
  EXPECT_EQ(WEXITSTATUS(status), 1) << said;
  EXPECT_LT(took, c.holdMs / 1000.0) << said;
  EXPECT_EQ(count(said, "locked by another program"), 1u) << said;
  EXPECT_TRUE(has(said, "for longer than kelvo waits (" + std::string(c.limit) + " s)")) << said;
  EXPECT_EQ(sqlInt(db_, "SELECT COUNT(*) FROM run"), 0) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Locks, RideLockWaitTest,
    ::testing::Values(
        // Started while the database is held: the launch waits for it as the ride would.
        WaitCase{"fakeClockStartedWhileHeld", false, When::beforeStart, false, 3000, "", true},
        WaitCase{"realClockStartedWhileHeld", true, When::beforeStart, false, 3000, "", true},
        WaitCase{"startedWhileReadHeld", false, When::beforeStart, true, 3000, "20", true},
        // A reader in the middle of a ride on the fake clock, which is one transaction: its commit waits.
        WaitCase{"fakeClockReadHeldRiding", false, When::riding, true, 4000, "", true},
        WaitCase{"realClockReadHeldRiding", true, When::riding, true, 3000, "", true},
        // Once the ride is stored, what the command does after waits too, and it ends as stored.
        WaitCase{"fakeClockHeldAtTheTotals", false, When::atTheTotals, false, 3000, "", true},
        WaitCase{"realClockHeldAtTheTotals", true, When::atTheTotals, false, 3000, "", true},
        // Held past the bound from the start: said once, with the bound, and nothing stored.
        WaitCase{"heldPastTheBound", false, When::beforeStart, false, 6000, "2", false}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

// A sound database another program holds is said to be held, never not to be a database; once free, the
// same file upgrades.
TEST(DbUpgradeLockTest, ADatabaseHeldByAnotherProgramIsSaidToBeLocked) {
  ScratchDir dir("kelvo-upgrade-lock");
  ASSERT_FALSE(dir.path().empty());
  const std::string source = dir.path() + "/source", old = dir.path() + "/old.db";
  ASSERT_EQ(runKelvo("--home " + source + " launch", Stderr::Drop).status, 0);
  std::filesystem::copy_file(source + "/Documents/Kelvo.db", old);
  const pid_t holder = holdTheDatabaseAfter(old, dir.path() + "/held", "", 3000);
  ASSERT_TRUE([&] {
    for (int i = 0; i < 400 && !std::filesystem::exists(dir.path() + "/held.locked"); ++i) ::usleep(25000);
    return std::filesystem::exists(dir.path() + "/held.locked");
  }());
  // Shorter than the hold: the command gives up waiting while the file is still held.
  ::setenv("KELVO_BUSY_TIMEOUT_MS", "300", 1);
  const Result held = runKelvo("--home " + dir.path() + "/home db upgrade " + old, Stderr::Only);
  ::unsetenv("KELVO_BUSY_TIMEOUT_MS");
  int holderStatus = 0;
  ::waitpid(holder, &holderStatus, 0);
  EXPECT_EQ(held.status, 1) << held.out;
  EXPECT_TRUE(has(held.out, "locked by another program")) << held.out;
  EXPECT_FALSE(has(held.out, "not a database")) << held.out;
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/home/Documents/Kelvo.db")) << held.out;
  const Result free = runKelvo("--home " + dir.path() + "/home db upgrade " + old, Stderr::Only);
  EXPECT_EQ(free.status, 0) << free.out;
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/home/Documents/Kelvo.db")) << free.out;
}

}  // namespace KELVO_FILE_NS
