// A ride or a demo ended on the way, by a signal or by the kernel: the ride says what became of it, a stored
// ride still gets its calendar event and its map file (once), the next command clears what an ended writer
// left beside its files, and a demo leaves the home as it found it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "E2ESupport.h"
#include "EndedKelvo.h"
#include "TestPaths.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;
namespace fs = std::filesystem;

class RideEndedTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(home_.empty()); }
  Result kelvo(const std::string& args) { return runKelvo("--home " + home_ + " " + args); }
  std::vector<std::string> rideArgs(const std::vector<std::string>& more = {}) const {
    std::vector<std::string> args{"--home", home_};
    args.insert(args.end(), more.begin(), more.end());
    for (const char* a : {"ride", "--gpx", track_.c_str(), "--every", "100h"}) args.push_back(a);
    return args;
  }
  // Every file of the home and its bytes, the log aside.
  std::map<std::string, std::string> homeFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(home_)) {
      const std::string relative = fs::relative(entry.path(), home_).string();
      if (!entry.is_regular_file() || relative.rfind("Documents/applog.", 0) == 0 || relative == "out.txt") continue;
      files[relative] = readAll(entry.path().string());
    }
    return files;
  }
  // The names in the folders the application writes that are notes of owed work or writers' temporaries.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> found;
    for (const std::string& folder :
         {home_, db_.substr(0, db_.rfind('/')), home_ + "/Calendars", home_ + "/Library/Preferences"}) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (has(name, ".owed") || has(name, ".tmp")) found.push_back(name);
      }
    }
    return found;
  }
  std::size_t events() const { return count(readAll(ics_), "BEGIN:VEVENT"); }
  // The queued requests that name the ride's map file.
  std::size_t mapRequests() const {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(home_ + "/Documents"))
      if (entry.path().extension() == ".upload2" && has(readAll(entry.path().string()), ".kml")) ++n;
    return n;
  }
  std::size_t mapFiles() const {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(home_ + "/Documents")) n += entry.path().extension() == ".kml";
    return n;
  }

  // A stored ride and what an ended command left: the home's files as the demo finds them.
  std::map<std::string, std::string> rideBeforeTheDemo() {
    EXPECT_EQ(kelvo("ride --gpx " + track_ + " --every 100h").status, 0);
    std::ofstream(home_ + "/Documents/Pedaltrace-Cycle-20110501-0800.kml.tmp-999999-2") << "half";
    EXPECT_EQ(sqlInt(db_, "SELECT runState FROM kelvo WHERE key=1"), 3);
    return homeFiles();
  }
  void expectTheRecorderOnTheFinishedRide() {
    EXPECT_EQ(sqlInt(db_, "SELECT runState FROM kelvo WHERE key=1"), 3);
    EXPECT_EQ(sqlInt(db_, "SELECT currentRunID FROM kelvo WHERE key=1"), 1);
    const Result screen = kelvo("render run --out " + home_ + "/run.png --dump");
    EXPECT_TRUE(has(screen.out, "text=\"Finished May 1, 2011")) << screen.out;
  }

  ScratchDir dir_{"kelvo-ride-ended"};
  const std::string home_ = dir_.path();
  const std::string db_ = home_ + "/Documents/Kelvo.db";
  const std::string ics_ = home_ + "/Calendars/Calendar-0.ics";
  const std::string out_ = home_ + "/out.txt";
  const std::string track_ = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";
};

// Ctrl-C, TERM or HUP before the ride's commit: the ride is rolled back, and the command says so on its way
// out; it still ends by the signal (the shell's 128+n).
TEST_F(RideEndedTest, ASignalBeforeTheCommitSaysTheRideWasNotStored) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(::strsignal(sig));
    ASSERT_TRUE(endKelvoPausedAt(rideArgs(), "ride-commit", sig, out_)) << readAll(out_);
    const std::string out = readAll(out_);
    const std::string name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
    EXPECT_EQ(count(out, "kelvo ride: the ride was ended by " + name + " and not stored\n"), 1u) << out;
    EXPECT_EQ(sqlInt(db_, "SELECT COUNT(*) FROM run", SQLITE_OPEN_READWRITE), 0);
  }
  // A recording of what the ride plays (--audio-out) is being written beside its file: the signal removes
  // that sibling too, and the file there before stays as it was.
  const std::string wav = dir_.path() + "/played.wav";
  std::ofstream(wav) << "earlier";
  ASSERT_TRUE(endKelvoPausedAt(rideArgs({"--audio-out", wav}), "ride-commit", SIGTERM, out_)) << readAll(out_);
  EXPECT_TRUE(has(readAll(out_), "kelvo ride: the ride was ended by SIGTERM and not stored\n")) << readAll(out_);
  EXPECT_EQ(readAll(wav), "earlier");
  for (const auto& entry : fs::directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().find(".played.wav.tmp-"), std::string::npos) << entry.path();
  // Once stored, it says that instead.
  ASSERT_TRUE(endKelvoPausedAt(rideArgs(), "ride-stored", SIGTERM, out_)) << readAll(out_);
  EXPECT_TRUE(has(readAll(out_), "kelvo ride: ended by SIGTERM after ride 1 was stored\n")) << readAll(out_);
  EXPECT_EQ(sqlInt(db_, "SELECT COUNT(*) FROM run", SQLITE_OPEN_READWRITE), 1);
}

// Ended from its very start, before the track is read or the home is taken, a ride says so too, whatever
// ends it.
TEST_F(RideEndedTest, ASignalFromTheVeryStartSaysTheRideWasNotStored) {
  struct Case {
    std::vector<std::string> args;
    int signal;
    const char* said;
  };
  const Case cases[] = {
      {rideArgs(), SIGINT, "kelvo ride: the ride was ended by SIGINT and not stored\n"},
      {rideArgs(), SIGTERM, "kelvo ride: the ride was ended by SIGTERM and not stored\n"},
      {rideArgs(), SIGHUP, "kelvo ride: the ride was ended by SIGHUP and not stored\n"},
      {rideArgs(), SIGPIPE, "kelvo ride: the ride was ended by SIGPIPE and not stored\n"},
      {rideArgs(), SIGQUIT, "kelvo ride: the ride was ended by SIGQUIT and not stored\n"},
      {rideArgs({"--real-time"}), SIGTERM, "kelvo ride: the ride was ended by SIGTERM and not stored\n"},
      {{"--home", home_, "replay", "--run", "1"},
       SIGTERM,
       "kelvo replay: the ride was ended by SIGTERM and not stored\n"},
      {{"--home", home_, "replay", "--run", "1"},
       SIGINT,
       "kelvo replay: the ride was ended by SIGINT and not stored\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    ASSERT_TRUE(endKelvoPausedAt(c.args, "command-start", c.signal, out_)) << readAll(out_);
    EXPECT_EQ(count(readAll(out_), c.said), 1u) << readAll(out_);
  }
  EXPECT_FALSE(fs::exists(db_));
}

// During the ride a signal ends the command from its main loop, once it has said what became of the messages;
// one that comes while the ride waits elsewhere (here paused at a save) still ends it within a few seconds,
// saying what became of the ride.
TEST_F(RideEndedTest, ASignalWhileTheRideWaitsOutsideItsMainLoopStillEndsIt) {
  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(endKelvoPausedAt(rideArgs(), "ride-saved", SIGTERM, out_)) << readAll(out_);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
  EXPECT_EQ(count(readAll(out_), "kelvo ride: the ride was ended by SIGTERM and not stored\n"), 1u) << readAll(out_);
  EXPECT_EQ(sqlInt(db_, "SELECT COUNT(*) FROM run", SQLITE_OPEN_READWRITE), 0);
}

// On the real clock a ride is saved as it goes: ended by a signal, what it saved stays as a stopped ride, as
// the command says, and the next ride finishes it first.
TEST_F(RideEndedTest, ASignalDuringARealTimeRideSaysWhatIsKept) {
  const pid_t pid = spawnKelvo({"--home", home_, "--real-time", "ride", "--gpx", track_, "--every", "1s"}, out_);
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 1200 && !has(readAll(out_), "0:01  running"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::string out = readAll(out_);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << out;
  EXPECT_TRUE(has(out,
                  "kelvo ride: the ride was ended by SIGTERM before Done: what it saved until then is kept as "
                  "a stopped ride, which the next ride finishes first\n"))
      << out;
  const Result next = kelvo("ride --gpx " + track_ + " --every 100h");
  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_TRUE(has(next.out, "ride 1 was left stopped; it is finished (Done) before this one starts")) << next.out;
  EXPECT_TRUE(has(next.out, "run 2: done")) << next.out;
}

// Ended (by the kernel) between its commit and the work it owes outside the database, or half-way through
// that work: the next command makes the ride's calendar event and queues its map file, each once, and the
// ride keeps its event's identifier. Done again by later commands, nothing is added. One process a point.
class RideEndedAfterCommitTest : public RideEndedTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RideEndedAfterCommitTest, GetsItsEventAndMapFileOnce) {
  ASSERT_EQ(kelvo("launch").status, 0);
  sqlExec(db_, "UPDATE calendar SET syncEnabled=1 WHERE key=1");
  ASSERT_TRUE(endKelvoPausedAt(rideArgs(), GetParam(), SIGKILL, out_)) << readAll(out_);
  ASSERT_EQ(sqlInt(db_, "SELECT COUNT(*) FROM run", SQLITE_OPEN_READWRITE), 1) << "the ride was stored";
  for (int next = 0; next < 2; ++next) {
    const Result r = kelvo("runs");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(events(), 1u) << readAll(ics_);
    const std::string id = [this] {
      sqlite3* db = nullptr;
      std::string text;
      if (sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT calendarEventID FROM run WHERE runID=1", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
          text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
      }
      sqlite3_close(db);
      return text;
    }();
    EXPECT_FALSE(id.empty());
    EXPECT_TRUE(has(readAll(ics_), "UID:" + id + "\r\n")) << id << "\n" << readAll(ics_);
    EXPECT_EQ(mapFiles(), 1u);
    EXPECT_EQ(mapRequests(), 1u);
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
  }
  // A ride of its own afterwards has an event of its own.
  ASSERT_EQ(kelvo("ride --gpx " + track_ + " --every 100h").status, 0);
  EXPECT_EQ(events(), 2u);
  EXPECT_EQ(sqlInt(db_, "SELECT COUNT(DISTINCT calendarEventID) FROM run WHERE calendarEventID<>''"), 2);
}

// The ride owes its calendar event first, then its map file.
INSTANTIATE_TEST_SUITE_P(Points, RideEndedAfterCommitTest,
                         ::testing::Values("owed-work:1", "calendar-event-saved", "owed-work-done:1", "owed-work:2",
                                           "owed-work-done:2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* c = info.param; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// Work a stored ride owes that cannot be done now (its calendar file and its map file cannot be written) is
// said on standard error after the ride's done line, as left for the next command, which does it once.
TEST_F(RideEndedTest, WorkAStoredRideCannotDoNowIsSaidAndLeftForTheNextCommand) {
  ASSERT_EQ(kelvo("launch").status, 0);
  sqlExec(db_, "UPDATE calendar SET syncEnabled=1 WHERE key=1");
  const std::string map = home_ + "/Documents/Pedaltrace-Cycle-20110501-0800.kml";
  fs::create_directories(map);
  const Result r = kelvo("ride --gpx " + track_ + " --every 100h");
  EXPECT_TRUE(has(r.out, "run 1: done")) << r.out;
  EXPECT_TRUE(has(r.out,
                  "kelvo ride: ride 1 was stored, but the upload of its map file could not be done now; the "
                  "next kelvo command does it\n"))
      << r.out;
  EXPECT_EQ(sqlInt(db_, "SELECT COUNT(*) FROM run"), 1);
  fs::remove(map);
  const Result next = kelvo("runs");
  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_EQ(events(), 1u);
  EXPECT_EQ(mapFiles(), 1u);
  EXPECT_EQ(mapRequests(), 1u);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// Ended before its commit, the ride is rolled back, and what it had written down as owed goes with it.
TEST_F(RideEndedTest, ARideEndedBeforeItsCommitOwesNothing) {
  ASSERT_EQ(kelvo("launch").status, 0);
  sqlExec(db_, "UPDATE calendar SET syncEnabled=1 WHERE key=1");
  ASSERT_TRUE(endKelvoPausedAt(rideArgs(), "ride-commit", SIGKILL, out_)) << readAll(out_);
  EXPECT_NE(leftovers(), std::vector<std::string>{}) << "the work it would have owed is written down";
  const Result r = kelvo("runs");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlInt(db_, "SELECT COUNT(*) FROM run"), 0);
  EXPECT_EQ(events(), 0u);
  EXPECT_EQ(mapFiles(), 0u);
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// What writers that ended between writing beside a file and renaming it into place left goes with the next
// command that owns the home; a reader beside the owner leaves it, and nothing else is touched.
TEST_F(RideEndedTest, TheNextCommandClearsWhatEndedWritersLeft) {
  ASSERT_EQ(kelvo("launch").status, 0);
  fs::create_directories(home_ + "/Calendars");
  const std::vector<std::string> left = {"Calendars/Calendar-0.ics.tmp-999999-1",
                                         "Documents/Pedaltrace-Cycle-20110501-0800.kml.tmp-999999-2",
                                         "Documents/3.upload2.tmp-999999-4", "Documents/1.upload2.postBody2.tmp",
                                         "Library/Preferences/com.kelvo.Pedaltrace.plist.tmp-999998-0"};
  // Not a writer's temporary, or not in a folder the application writes its files in.
  const std::vector<std::string> kept = {"Documents/notes.txt", "Documents/a.tmp-x-1", "Calendars/tmp-1-2",
                                         "Library/notes.txt.tmp-999999-1"};
  for (const std::string& name : left) std::ofstream(home_ + "/" + name) << "half";
  for (const std::string& name : kept) std::ofstream(home_ + "/" + name) << "mine";
  ASSERT_EQ(kelvo("db info").status, 0);
  for (const std::string& name : left) EXPECT_TRUE(fs::exists(home_ + "/" + name)) << name << ": a reader left it";
  const Result r = kelvo("runs");
  EXPECT_EQ(r.status, 0) << r.out;
  for (const std::string& name : left) EXPECT_FALSE(fs::exists(home_ + "/" + name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(readAll(home_ + "/" + name), "mine") << name;
}

// A demo plays a stored ride and leaves the home as it found it, finished or ended by any signal, on the fake
// clock or the real one: the recorder's row still on the finished ride (the run screen shows it), no journal
// beside the database, no file changed, not even what ended commands left.
class DemoEndedTest : public RideEndedTest, public ::testing::WithParamInterface<bool> {};

TEST_F(RideEndedTest, ADemoLeavesTheHomeAsItFoundIt) {
  const auto before = rideBeforeTheDemo();
  ASSERT_FALSE(HasFailure());
  const Result r = kelvo("demo --run 1 --ratio 10 --every 100h");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "demo of ride 1: ended")) << r.out;
  EXPECT_TRUE(homeFiles() == before) << "the finished demo changed the home";
  expectTheRecorderOnTheFinishedRide();
}

TEST_P(DemoEndedTest, ADemoLeavesTheHomeAsItFoundItEndedByAnySignal) {
  const bool realTime = GetParam();
  const auto before = rideBeforeTheDemo();
  ASSERT_FALSE(HasFailure());
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(std::string(realTime ? "real time, " : "fake clock, ") + ::strsignal(sig));
    std::vector<std::string> args{"--home", home_};
    if (realTime) args.push_back("--real-time");
    for (const char* a : {"demo", "--run", "1", "--ratio", "10", "--every", "1s"}) args.push_back(a);
    EXPECT_TRUE(endKelvoPausedAt(args, "demo-playing", sig, out_)) << readAll(out_);
    EXPECT_FALSE(fs::exists(db_ + "-journal"));
    EXPECT_TRUE(homeFiles() == before) << "the ended demo changed the home";
  }
  expectTheRecorderOnTheFinishedRide();
}

INSTANTIATE_TEST_SUITE_P(Clocks, DemoEndedTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "RealTime" : "FakeClock");
});

}  // namespace KELVO_FILE_NS
