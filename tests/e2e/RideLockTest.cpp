// A live ride on the real clock while another program (a backup, a `sqlite3` shell) holds the database:
// a lock during the rider's pause ends nothing, and a lock past the bound (KELVO_RIDE_BUSY_LIMIT) ends the
// ride that long after the lock began, saying so once.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "E2ESupport.h"
#include "HeldDatabase.h"
#include "TestPaths.h"

namespace {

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

}  // namespace
