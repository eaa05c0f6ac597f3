// `kelvo` under faults: a second process on a home in use, a disk that fills
// or fails in the middle of a ride. Each ends with a clear message and a
// failure status, never a signal, and what was stored stays as it was.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "E2ESupport.h"
#include "EndedKelvo.h"
#include "HeldDatabase.h"
#include "TestPaths.h"
#include "storage/UpgradeFixture.h"
#include "support/VoiceArchives.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

int sqlIntAfterRecovery(const std::string& path, const char* sql) { return sqlInt(path, sql, SQLITE_OPEN_READWRITE); }

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(home_.empty()); }
  void TearDown() override { ::unsetenv("KELVO_DISK_FAULT"); }
  std::string db() const { return home_ + "/Documents/Kelvo.db"; }
  Result ride(const std::string& extra = "") { return runKelvo("--home " + home_ + " ride --gpx " + track_ + extra); }
  // Rides the track on the real clock with its live lines going to `out`,
  // and kills the process once `line` is printed or `seconds` have passed.
  bool rideRealTimeUntil(const std::string& out, const char* line, int seconds) {
    return rideRealTimeUntilAny(out, {line}, seconds);
  }
  // The same, stopping at the first of several lines (a loaded machine may skip a second).
  bool rideRealTimeUntilAny(const std::string& out, const std::vector<std::string>& lines, int seconds) {
    const std::string command = std::string(KELVO_EXE) + " --home " + home_ + " --real-time ride --gpx " + track_ +
                                " --every 1s > " + out + " 2>/dev/null & echo $!";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return false;
    int pid = 0;
    const bool started = std::fscanf(pipe, "%d", &pid) == 1 && pid > 0;
    ::pclose(pipe);
    if (!started) return false;
    bool seen = false;
    for (int i = 0; i < seconds * 20 && !seen; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::string text = readAll(out);
      for (const std::string& line : lines) seen = seen || has(text, line);
    }
    ::kill(pid, SIGKILL);
    return seen;
  }

  ScratchDir dir_{"kelvo-fault"};
  const std::string home_ = dir_.path();
  const std::string track_ = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";
};

// A process that holds the home, driven line by line through `kelvo script -`.
class ScriptProcess {
 public:
  ScriptProcess(const std::string& home, const std::string& outPath) : outPath_(outPath) {
    const std::string command =
        std::string(KELVO_EXE) + " --home " + home + " --now 2011-05-01T08:00:00Z script - > " + outPath + " 2>&1";
    pipe_ = ::popen(command.c_str(), "w");
  }
  ~ScriptProcess() {
    if (pipe_) finish();
  }
  bool started() const { return pipe_ != nullptr; }
  void send(const std::string& lines) {
    std::fputs(lines.c_str(), pipe_);
    std::fflush(pipe_);
  }
  // Waits (bounded) until the output holds `text`.
  bool waitFor(const std::string& text) {
    for (int i = 0; i < 1200; ++i) {
      if (has(readAll(outPath_), text)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  int finish() {
    const int raw = ::pclose(pipe_);
    pipe_ = nullptr;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string output() const { return readAll(outPath_); }

 private:
  std::string outPath_;
  FILE* pipe_ = nullptr;
};

// Also once the lock file is deleted under the first (a cleaner of stray files may do it).
TEST_F(FaultTest, ASecondProcessOnAHomeInUseIsRefusedAndTheFirstRideCompletes) {
  ScriptProcess first(home_, dir_.path() + "/first.txt");
  ASSERT_TRUE(first.started());
  first.send("launch\nstart\n");
  ASSERT_TRUE(first.waitFor("> start")) << first.output();
  const std::string dbBefore = readAll(db());
  const std::string logBefore = readAll(home_ + "/Documents/applog.01");

  for (const bool lockFileDeleted : {false, true}) {
    if (lockFileDeleted) {
      ASSERT_TRUE(std::filesystem::remove(home_ + "/Documents/kelvo.lock"));
    }
    for (const std::string& second : {std::string("launch"), "ride --gpx " + track_, std::string("db vacuum")}) {
      SCOPED_TRACE(second + (lockFileDeleted ? ", the lock file deleted" : ""));
      Result r = runKelvo("--home " + home_ + " " + second);
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_TRUE(has(r.out, "is in use by another kelvo process")) << r.out;
    }
  }
  EXPECT_EQ(readAll(db()), dbBefore) << "the refused processes touched nothing";
  EXPECT_EQ(readAll(home_ + "/Documents/applog.01"), logBefore);
  // Readers may look beside the owner.
  Result log = runKelvo("--home " + home_ + " log -n 3", Stderr::Drop);
  EXPECT_EQ(log.status, 0) << log.out;
  Result info = runKelvo("--home " + home_ + " db info", Stderr::Drop);
  EXPECT_EQ(info.status, 0) << info.out;
  EXPECT_TRUE(has(info.out, "version: 140")) << info.out;

  first.send("wait 600s\nstop\n");
  EXPECT_EQ(first.finish(), 0) << first.output();
  EXPECT_EQ(sqlInt(db(), "SELECT COUNT(*) FROM run"), 1);
  EXPECT_EQ(sqlInt(db(), "SELECT CAST(runTime AS INTEGER) FROM run"), 600) << "no stop was logged by another process";
  EXPECT_EQ(sqlInt(db(), "SELECT CAST(stoppedTime AS INTEGER) FROM run"), 0);

  // The home is free again once its owner has ended.
  EXPECT_EQ(runKelvo("--home " + home_ + " db vacuum", Stderr::Drop).status, 0);
}

// A disk that fills (or fails) at any point of a ride: the stored ride of before
// is intact, the new one is either whole or absent, and the process says so and
// fails without a signal or a sanitizer report.
TEST_F(FaultTest, ADiskThatFailsDuringARideLosesNothingStored) {
  ASSERT_EQ(ride().status, 0);
  const std::string before = readAll(db());
  ASSERT_EQ(sqlInt(db(), "SELECT COUNT(*) FROM run"), 1);

  // At the launch, the ride's first row, its raw fixes, the commit.
  const std::pair<std::string, int> cases[] = {{"full", 0},      {"full", 60000}, {"full", 140000},
                                               {"full", 200000}, {"io", 100000},  {"io", 200000}};
  for (const auto& [kind, budget] : cases) {
    {
      SCOPED_TRACE(kind + " after " + std::to_string(budget) + " bytes");
      const std::string copy = home_ + "/copy";
      std::filesystem::remove_all(copy);
      std::filesystem::create_directories(copy + "/Documents");
      std::filesystem::copy_file(db(), copy + "/Documents/Kelvo.db");
      ::setenv("KELVO_DISK_FAULT", (kind + ":" + std::to_string(budget) + ":Kelvo.db").c_str(), 1);
      Result r = runKelvo("--home " + copy + " ride --gpx " + track_);
      ::unsetenv("KELVO_DISK_FAULT");
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_TRUE(has(r.out, kind == "full" ? "the disk is full" : "disk I/O error")) << r.out;
      EXPECT_FALSE(has(r.out, "Sanitizer")) << r.out;
      EXPECT_FALSE(has(r.out, "run 2: ")) << "totals of a ride that was not stored\n" << r.out;
      const std::string copyDB = copy + "/Documents/Kelvo.db";
      EXPECT_EQ(sqlIntAfterRecovery(copyDB, "SELECT COUNT(*) FROM run"), 1) << r.out;
      EXPECT_EQ(sqlIntAfterRecovery(copyDB, "SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check='ok'"),
                1);
    }
  }
  EXPECT_EQ(readAll(db()), before);
}

// A disk with no room for the database's writes: the launch cannot count itself, but the commands that
// show what is stored still do, with a note; the commands that write fail in plain words. Nothing stored
// changes, and with room again the launches count on.
TEST_F(FaultTest, ADiskWithNoRoomStillServesWhatIsStored) {
  ASSERT_EQ(ride().status, 0);
  const std::string before = readAll(db());
  // The ride queued its statistics; a command that cannot write keeps them as they are.
  const std::string upload = home_ + "/Documents/1.upload2";
  const std::string queued = readAll(upload);
  ASSERT_TRUE(has(queued, "Input: stats")) << queued;
  const int launches = sqlInt(db(), "SELECT appLaunchCount FROM kelvo WHERE key=1");
  struct Case {
    std::string args;
    int status;
    const char* out;  // on stdout
  };
  const std::string png = dir_.path() + "/run.png";
  const Case cases[] = {
      {"runs", 0, "\n1\t"},
      {"run 1", 0, "Distance"},
      {"export 1 --format gpx", 0, "<trkpt"},
      {"render run --run 1 --out " + png, 0, png.c_str()},
      {"ride --gpx " + track_, 1, ""},
      {"launch", 1, ""},
  };
  for (const char* fault : {"full:0:Kelvo.db", "full:0"}) {
    const std::string queuedNow = readAll(upload);
    for (const Case& c : cases) {
      // No room anywhere (the log's files included), for one of each.
      if (std::string(fault) == "full:0" && c.args != "runs" && c.args != "launch") continue;
      SCOPED_TRACE(c.args + " on " + fault);
      ::setenv("KELVO_DISK_FAULT", fault, 1);
      const Result r = runKelvo("--home " + home_ + " " + c.args);
      ::unsetenv("KELVO_DISK_FAULT");
      EXPECT_EQ(r.status, c.status) << r.out;
      EXPECT_TRUE(has(r.out, c.out)) << r.out;
      // `launch` prints its log lines, the technical report among them; what the command says is plain.
      const std::string said = "kelvo " + c.args.substr(0, c.args.find(' ')) + ": ";
      EXPECT_TRUE(has(r.out, said + "the disk is full")) << r.out;
      EXPECT_FALSE(has(r.out, said + "SQLStatement")) << r.out;
      EXPECT_FALSE(has(r.out, "Sanitizer")) << r.out;
      EXPECT_EQ(readAll(db()), before);
      // With room beside the database, quitting may queue newer statistics in its place.
      if (std::string(fault) == "full:0")
        EXPECT_EQ(readAll(upload), queuedNow);
      else
        EXPECT_TRUE(has(readAll(upload), "Input: stats"));
    }
  }
  EXPECT_EQ(sqlInt(db(), "SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check='ok'"), 1);
  const Result r = runKelvo("--home " + home_ + " runs", Stderr::Only);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(has(r.out, "the disk is full")) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT appLaunchCount FROM kelvo WHERE key=1"), launches + 1);
}

// A home on a disk with no room at all (a small file system filled up): a ride's export goes where it is
// asked for, and what cannot be written says that the disk is full.
TEST_F(FaultTest, AFullHomeDiskStillExportsElsewhereAndSaysWhatItCannotWrite) {
  const std::string home = home_ + "/home";
  std::filesystem::create_directories(home);
  if (::mount("tmpfs", home.c_str(), "tmpfs", 0, "size=2m") != 0)
    GTEST_SKIP() << "a small file system cannot be mounted here: " << std::strerror(errno);
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{home};
  ASSERT_EQ(runKelvo("--home " + home + " ride --gpx " + track_).status, 0);
  const std::string archive = home_ + "/voice.zip";
  ASSERT_TRUE(kelvo::test::writeZip(archive, kelvo::test::kitVoiceEntries("kitvoice")));
  {
    // Fills what is left.
    std::ofstream fill(home + "/fill", std::ios::binary);
    const std::string block(4096, 'x');
    while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  struct Case {
    std::string args, file, begins;
  };
  const std::string out = home_ + "/out";
  const Case cases[] = {{"--format gpx", out + ".gpx", "<?xml"},
                        {"--format kml", out + ".kml", "<?xml"},
                        {"--format csv --csv splits", out + ".csv", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = runKelvo("--home " + home + " export 1 " + c.args + " --out " + c.file);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, c.file + "\n")) << r.out;
    const std::string written = readAll(c.file);
    EXPECT_GT(written.size(), 100u);
    EXPECT_EQ(written.rfind(c.begins, 0), 0u) << written.substr(0, 100);
  }
  // Standard output needs no room in the home either.
  Result r = runKelvo("--home " + home + " export 1 --format gpx", Stderr::Drop);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "<trkpt")) << r.out.substr(0, 200);
  r = runKelvo("--home " + home + " voices install " + archive, Stderr::Only);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "the disk is full")) << r.out;
  EXPECT_FALSE(has(r.out, "fclose() failed")) << r.out;
  EXPECT_TRUE(std::filesystem::is_empty(home + "/tmp"));
}

// Whatever the home holds, a launch that cannot use it ends with the reason on
// stderr and status 1 (not a signal), and leaves the file as it found it.
TEST_F(FaultTest, ADatabaseTheLaunchCannotUseEndsWithAMessage) {
  ASSERT_EQ(runKelvo("--home " + home_ + "/good db info", Stderr::Drop).status, 0);
  const std::string good = readAll(home_ + "/good/Documents/Kelvo.db");
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string random(40000, '\0');
  for (std::size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
  const Case cases[] = {
      {"random bytes", random},
      {"half a file", good.substr(0, good.size() / 2)},
      {"zero bytes", ""},
      {"another schema", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string home = home_ + "/" + std::to_string(&c - cases);
    std::filesystem::create_directories(home + "/Documents");
    const std::string path = home + "/Documents/Kelvo.db";
    if (std::string(c.name) == "another schema") {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE notes (text TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    } else {
      std::ofstream(path, std::ios::binary) << c.bytes;
    }
    const std::string before = readAll(path);
    Result r = runKelvo("--home " + home + " launch");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "kelvo launch: ")) << r.out;
    EXPECT_FALSE(has(r.out, "Sanitizer")) << r.out;
    EXPECT_EQ(readAll(path), before);
  }

  // A home that is a file, and an empty home, which would otherwise mean the default one.
  std::ofstream(home_ + "/plain-file") << "x";
  Result r = runKelvo("--home " + home_ + "/plain-file launch");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "Not a directory")) << r.out;
  EXPECT_EQ(readAll(home_ + "/plain-file"), "x");
  r = runKelvo("--home '' launch");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_TRUE(has(r.out, "--home needs a folder")) << r.out;

  // A database the disk refuses to write to from its first byte (a read-only file, as root can't have one).
  ::setenv("KELVO_DISK_FAULT", "io:0:Kelvo.db", 1);
  r = runKelvo("--home " + home_ + "/good launch");
  ::unsetenv("KELVO_DISK_FAULT");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "disk I/O error")) << r.out;
  EXPECT_EQ(readAll(home_ + "/good/Documents/Kelvo.db"), good);
}

// Inputs that would hold the recorder (and the database's write lock) for hours
// are refused before Start: fixes years apart, a span of days, a tiny --every,
// a track file too large to read, stored records years apart.
TEST_F(FaultTest, UnboundedInputsAreRefusedBeforeStart) {
  auto writeTrack = [&](const std::string& name, std::vector<const char*> times) {
    std::string gpx = "<gpx><trk><trkseg>";
    for (const char* t : times) gpx += std::string("<trkpt lat=\"47\" lon=\"8\"><time>") + t + "</time></trkpt>";
    std::ofstream(dir_.path() + "/" + name) << gpx << "</trkseg></trk></gpx>";
    return dir_.path() + "/" + name;
  };
  const std::string decade = writeTrack("decade.gpx", {"2001-05-01T08:00:00Z", "2011-05-01T08:00:00Z"});
  const std::string ages = writeTrack("ages.gpx", {"0001-01-01T00:00:00Z", "9999-12-31T23:59:59Z"});
  const std::string huge = dir_.path() + "/huge.gpx";
  std::ofstream(huge) << "<gpx>";
  std::filesystem::resize_file(huge, (64u << 20) + 1);
  struct Case {
    std::string args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"ride --gpx " + decade, 1, "at most 7200 s"},
      {"ride --gpx " + ages, 1, "apart"},
      {"ride --gpx " + huge, 1, "track files of at most 67108864 bytes"},
      {"ride --gpx " + track_ + " --every 1e-300", 2, "--every takes 0 (no live lines) or at least 1 s"},
      {"ride --gpx " + track_ + " --every 0.5s", 2, "at least 1 s"},
      {"demo --run 1 --every 0.001", 2, "at least 1 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = runKelvo("--home " + home_ + " " + c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(has(r.out, c.message)) << r.out;
    EXPECT_FALSE(std::filesystem::exists(db())) << "refused before the launch";
  }

  // Stored raw records ten years apart: the replay is refused, the ride stays as it was.
  ASSERT_EQ(ride().status, 0);
  std::string blob(80, '\0');
  const double lat = 47.0, lon = 8.0;
  const float offsets[2] = {0.0f, 315619200.0f};
  for (int i = 0; i < 2; ++i) {
    std::memcpy(&blob[i * 40], &lat, 8);
    std::memcpy(&blob[i * 40 + 8], &lon, 8);
    std::memcpy(&blob[i * 40 + 16], &offsets[i], 4);
  }
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db().c_str(), &handle), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(handle, "UPDATE locationBlob SET blob=? WHERE runID=1", -1, &stmt, nullptr), SQLITE_OK);
  sqlite3_bind_blob(stmt, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
  EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
  sqlite3_finalize(stmt);
  sqlite3_close(handle);
  Result r = runKelvo("--home " + home_ + " replay --run 1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "a replay takes gaps of at most 7200 s")) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT COUNT(*) FROM run"), 1);
}

// Every command that reads a user's file takes only a regular file within its
// size bound: a FIFO, a device or a file past the bound ends at once with a
// message, and an import leaves no run.
TEST_F(FaultTest, FilesThatAreNotRegularOrTooLargeAreRefused) {
  const std::string fifo = dir_.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto sparse = [&](const char* name, std::uintmax_t size) {
    const std::string path = dir_.path() + "/" + name;
    std::ofstream(path) << "x";
    std::filesystem::resize_file(path, size);
    return path;
  };
  const std::string bigTrack = sparse("big.gpx", (64u << 20) + 1);
  const std::string bigHex = sparse("big.hex", (1u << 20) + 1);
  const std::string bigFit = sparse("big.fit", (64u << 20) + 1);
  struct Case {
    std::string args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"fit /dev/zero", 1, "cannot read /dev/zero: it is a device, not a regular file"},
      {"hex /dev/zero", 1, "cannot read /dev/zero: it is a device, not a regular file"},
      {"fit " + fifo, 1, "it is a FIFO, not a regular file"},
      {"ride --gpx " + fifo, 1, "it is a FIFO, not a regular file"},
      {"ride --gpx /dev/zero", 1, "it is a device, not a regular file"},
      {"script " + fifo, 1, "it is a FIFO, not a regular file"},
      {"voices install " + fifo, 1, "it is a FIFO, not a regular file"},
      {"db upgrade " + fifo, 1, "it is a FIFO, not a regular file"},
      {"import " + fifo, 1, "it is a FIFO, not a regular file"},
      {"import /dev/zero", 1, "it is a device, not a regular file"},
      {"import " + bigTrack, 1, "at most 67108864 bytes"},
      {"fit " + bigFit, 1, "at most 67108864 bytes"},
      {"hex " + bigHex, 1, "at most 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Result r = runKelvo("--home " + home_ + " " + c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(has(r.out, c.message)) << r.out;
    if (std::filesystem::exists(db())) {
      EXPECT_EQ(sqlInt(db(), "SELECT COUNT(*) FROM run"), 0);
    }
  }
}

// A home of version 1 with 40,000 points (2.1 MB): its upgrade writes more than twice the file's size.
std::string writeLargeVersion1Home(const std::string& home) {
  std::filesystem::create_directories(home + "/Documents");
  const std::string path = home + "/Documents/Kelvo.db";
  std::string error;
  EXPECT_TRUE(kelvo::test::writeVersion1Database(path, true, &error)) << error;
  sqlExec(path,
          "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39999) "
          "INSERT INTO coordinate SELECT 1, i, 47.0 + i * 1e-6, 8.0 + i * 1e-6 FROM n;"
          "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39999) "
          "INSERT INTO altitude SELECT 1, i, 400.0 + (i % 97) * 0.5 FROM n;"
          "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
          "INSERT INTO location SELECT 1, i, 47.0 + i * 1e-6, 8.0, 400.0, 5.0, 8.0 FROM n;");
  return path;
}

// Runs `command` (shell text, after `prefix`) on a home holding a copy of `original` at `home`, whose upgrade
// must fail for want of room: the command ends with status 1, saying `said`, and before it ends the file is
// the old one again, whole, with no journal beside it. With `roomy`, a copy of it taken then (a backup) is
// upgraded in that home, which has room.
void expectTheOldFileAfterAFailedUpgrade(const std::string& original, const std::string& home,
                                         const std::string& prefix, const std::string& command, const std::string& said,
                                         const std::string& roomy) {
  SCOPED_TRACE(command);
  std::filesystem::create_directories(home + "/Documents");
  const std::string db = home + "/Documents/Kelvo.db";
  std::filesystem::copy_file(original, db, std::filesystem::copy_options::overwrite_existing);
  const std::string before = readAll(original);
  // A file beside the database that an upgrade step removes (the old map folder) stays with the old file.
  std::filesystem::create_directories(home + "/Documents/Maps");
  std::ofstream(home + "/Documents/Maps/tile.png") << "tile";
  const std::string line = command == "launch" ? command : command + " " + db;
  const Result r = runShell(prefix + "exec " + KELVO_EXE + " --home " + home + " " + line + " 2>&1");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "kelvo " + command.substr(0, command.find(' ')) + ": " + said)) << r.out;
  EXPECT_FALSE(has(r.out, "Sanitizer")) << r.out;
  EXPECT_FALSE(std::filesystem::exists(db + "-journal")) << "a journal stands beside the file";
  EXPECT_TRUE(readAll(db) == before) << "not the old file: " << std::filesystem::file_size(db) << " bytes, was "
                                     << before.size();
  // Read as a backup reads it, with nothing rolled back.
  EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check='ok'"), 1);
  EXPECT_EQ(sqlInt(db, "SELECT dbVersion FROM kelvo WHERE key=1"), 1);
  EXPECT_EQ(readAll(home + "/Documents/Maps/tile.png"), "tile") << "a file beside the database changed";
  if (roomy.empty()) return;
  // A copy of it taken now (a backup) upgrades where there is room.
  std::filesystem::create_directories(roomy + "/Documents");
  std::filesystem::copy_file(db, roomy + "/Documents/Kelvo.db");
  const Result again = runKelvo("--home " + roomy + " launch");
  EXPECT_EQ(again.status, 0) << again.out;
  const std::string copy = roomy + "/Documents/Kelvo.db";
  EXPECT_EQ(sqlInt(copy, "SELECT dbVersion FROM kelvo WHERE key=1"), 140);
  EXPECT_EQ(sqlInt(copy, "SELECT COUNT(*) FROM coordinate"),
            sqlInt(original, "SELECT COUNT(*) FROM coordinate WHERE runID<>4"));
}

// A launch, and `db upgrade` of the home's own file, whose upgrade fills a small disk (with the file itself or
// with its journal) leaves the file as it was, and says that the disk is full. One process a file system: each
// upgrades the large file.
struct FullDiskUpgrade {
  const char* name;
  const char* size;
  const char* command;
  bool backup;
};

class FaultDiskFullUpgradeTest : public FaultTest, public ::testing::WithParamInterface<FullDiskUpgrade> {};

TEST_P(FaultDiskFullUpgradeTest, AnUpgradeThatFillsTheDiskLeavesTheFileAsItWas) {
  const std::string original = writeLargeVersion1Home(home_ + "/original");
  ASSERT_GT(std::filesystem::file_size(original), 2000000u);
  const FullDiskUpgrade& c = GetParam();
  SCOPED_TRACE(std::string("a file system of ") + c.size);
  const std::string home = home_ + "/home-" + c.size + "-" + std::string(c.command).substr(0, 2);
  std::filesystem::create_directories(home);
  if (::mount("tmpfs", home.c_str(), "tmpfs", 0, (std::string("size=") + c.size).c_str()) != 0)
    GTEST_SKIP() << "a small file system cannot be mounted here: " << std::strerror(errno);
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{home};
  expectTheOldFileAfterAFailedUpgrade(original, home, "", c.command, "the disk is full",
                                      c.backup ? home_ + "/roomy" : "");
}

INSTANTIATE_TEST_SUITE_P(FileSystems, FaultDiskFullUpgradeTest,
                         ::testing::Values(FullDiskUpgrade{"launchIn3m", "3m", "launch", false},
                                           FullDiskUpgrade{"launchIn7mThenBackup", "7m", "launch", true},
                                           FullDiskUpgrade{"dbUpgradeIn7m", "7m", "db upgrade", false}),
                         [](const ::testing::TestParamInfo<FullDiskUpgrade>& info) {
                           return std::string(info.param.name);
                         });

// The same where a limit on the size of a file (RLIMIT_FSIZE, which needs no privilege) stops the upgrade:
// with SIGXFSZ ignored, a write past it fails as one on a full disk does. One process a command.
class FaultFileSizeLimitUpgradeTest : public FaultTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FaultFileSizeLimitUpgradeTest, AnUpgradePastTheFileSizeLimitLeavesTheFileAsItWas) {
  const std::string original = writeLargeVersion1Home(home_ + "/original");
  const std::string command = GetParam();
  expectTheOldFileAfterAFailedUpgrade(original, home_ + "/home", "ulimit -f 6144; trap '' XFSZ; ", command, "",
                                      command == "launch" ? home_ + "/roomy" : "");
}

INSTANTIATE_TEST_SUITE_P(Commands, FaultFileSizeLimitUpgradeTest, ::testing::Values("launch", "db upgrade"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "launch" ? std::string("launch")
                                                                      : std::string("dbUpgrade");
                         });

// A disk that fills while an import hands its file over: the import fails with
// the reason and leaves neither a run nor a copy behind.
TEST_F(FaultTest, ADiskFullImportLeavesNothing) {
  const std::string track = std::string(KELVO_TEST_FIXTURES) + "/import/two-segments.gpx";
  ::setenv("KELVO_DISK_FAULT", "full:100:Inbox", 1);
  Result r = runKelvo("--home " + home_ + " import " + track + " --confirm");
  ::unsetenv("KELVO_DISK_FAULT");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "cannot copy " + track + ": the disk is full (No space left on device")) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT COUNT(*) FROM run"), 0);
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::is_empty(home_ + "/Documents/Inbox", ec) || ec) << "a copy was left";

  // With room again the same file imports.
  r = runKelvo("--home " + home_ + " import " + track + " --confirm");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlInt(db(), "SELECT COUNT(*) FROM run"), 1);
}

// The live lines reach a file as they are printed: a ride killed half-way still
// shows how far it came.
TEST_F(FaultTest, LiveLinesReachAFileAtOnce) {
  const std::string out = dir_.path() + "/live.txt";
  // Any live line will do: under load the first one may already show a later second.
  EXPECT_TRUE(rideRealTimeUntil(out, "  running", 60)) << readAll(out);
  EXPECT_TRUE(has(readAll(out), "ride 2 started") || has(readAll(out), "ride 1 started")) << readAll(out);
}

// A ride killed after its first periodic save keeps the raw fixes saved with
// it, and a replay finds them.
TEST_F(FaultTest, AKilledRideKeepsTheRawFixesOfItsLastSave) {
  const std::string out = dir_.path() + "/killed.txt";
  // On the real clock: on the fake one a ride is stored as one whole at its end.
  ASSERT_TRUE(endKelvoPausedAt({"--home", home_, "--real-time", "ride", "--gpx", track_, "--every", "1s"}, "ride-saved",
                               SIGKILL, out))
      << readAll(out);
  const std::string live = readAll(out);
  const auto at = live.find("ride ");
  ASSERT_NE(at, std::string::npos) << live;
  const int runID = std::atoi(live.c_str() + at + 5);
  ASSERT_GT(runID, 0) << live;
  EXPECT_GE(
      sqlIntAfterRecovery(db(), ("SELECT COUNT(*) FROM locationBlob WHERE runID=" + std::to_string(runID)).c_str()), 1);
  Result r = runKelvo("--home " + home_ + " replay --run " + std::to_string(runID) + " --every 100h");
  EXPECT_EQ(r.status, 0) << r.out;
}

// 40 fixes a tenth of a second apart, half a metre each: a ride of four seconds.
std::string writeFortyFixTrack(const std::string& dir) {
  const std::string track = dir + "/forty.gpx";
  std::ofstream gpx(track);
  gpx << "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"test\"><trk><trkseg>\n";
  for (int i = 0; i < 40; ++i) {
    char point[160];
    std::snprintf(point, sizeof point,
                  "<trkpt lat=\"%.7f\" lon=\"8\"><ele>400</ele><time>2011-05-01T08:00:%02d.%dZ</time></trkpt>\n",
                  47 + i * 0.0000045, i / 10, i % 10);
    gpx << point;
  }
  gpx << "</trkseg></trk></gpx>\n";
  return track;
}

// A live ride while another process holds the database longer than the busy
// timeout (shortened here, as is the bound): within the bound the ride keeps
// its live lines, ends normally and stores all of it; past the bound it ends
// with a message, keeping what was stored. Each case is a test of its own: a
// ride on the real clock takes seconds.
struct HeldDatabaseCase {
  const char* name;
  int holdMs;  // from the first live line; 0: nobody holds it
  int limit;   // KELVO_RIDE_BUSY_LIMIT
  int status;
};

class HeldDatabaseRideTest : public ::testing::TestWithParam<HeldDatabaseCase> {};

// Rides the forty-fix track on the real clock in a new home, with the database held as `c` says; returns the
// exit status, the live lines, and the stored raw records and distance.
struct HeldRide {
  int status = -1;
  std::string live;
  int records = -1;
  double distance = -1;
  std::string db;
};

HeldRide rideWithTheDatabaseHeld(const HeldDatabaseCase& c, const std::string& track, const ScratchDir& home) {
  HeldRide ride;
  ride.db = home.path() + "/Documents/Kelvo.db";
  const std::string out = home.path() + "/ride.txt";
  if (runKelvo("--home " + home.path() + " launch", Stderr::Drop).status != 0) return ride;
  const pid_t holder = c.holdMs ? holdTheDatabaseAfter(ride.db, out, "0:01  running", c.holdMs) : 0;
  const std::string command = "KELVO_BUSY_TIMEOUT_MS=300 KELVO_RIDE_BUSY_LIMIT=" + std::to_string(c.limit) + " " +
                              KELVO_EXE + " --home " + home.path() + " --real-time ride --gpx " + track +
                              " --every 1s > " + out + " 2>&1; echo $?";
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    if (std::fscanf(pipe, "%d", &ride.status) != 1) ride.status = -1;
    ::pclose(pipe);
  }
  int holderStatus = 0;
  if (holder > 0) ::waitpid(holder, &holderStatus, 0);
  ride.live = readAll(out);
  if (c.holdMs) {
    EXPECT_TRUE(WIFEXITED(holderStatus) && WEXITSTATUS(holderStatus) == 0);
    EXPECT_TRUE(std::filesystem::exists(out + ".locked")) << "the other process held the database";
  }
  ride.records = sqlInt(ride.db, "SELECT CAST(SUM(length(blob)) / 40 AS INTEGER) FROM locationBlob");
  ride.distance = sqlInt(ride.db, "SELECT CAST(distance * 1000 AS INTEGER) FROM run") / 1000.0;
  return ride;
}

TEST_P(HeldDatabaseRideTest, TheRideKeepsItsLinesOrEndsKeepingWhatWasStored) {
  const HeldDatabaseCase& c = GetParam();
  ScratchDir dir("kelvo-busy");
  const std::string track = writeFortyFixTrack(dir.path());
  ScratchDir home("kelvo-busy-home");
  const HeldRide ride = rideWithTheDatabaseHeld(c, track, home);
  const std::string& live = ride.live;
  EXPECT_EQ(ride.status, c.status) << live;
  // What was stored is sound, and the ride's row is there in every case.
  EXPECT_EQ(sqlInt(ride.db, "SELECT COUNT(*) FROM run"), 1) << live;
  if (c.status != 0) {
    EXPECT_TRUE(has(live, "locked by another process")) << live;
    EXPECT_FALSE(has(live, "sql=")) << live;
    return;
  }
  // The live lines kept their seconds while the database was held.
  for (const char* line : {"0:01  running", "0:02  running", "0:03  running"}) EXPECT_TRUE(has(live, line)) << live;
  EXPECT_TRUE(has(live, ": done")) << live;
  EXPECT_GE(ride.records, 40) << live;
  EXPECT_GT(sqlInt(ride.db, "SELECT CAST(runTime * 10 AS INTEGER) FROM run"), 30);
  if (c.holdMs == 0) return;
  // A held ride stores what a free one does.
  ScratchDir freeHome("kelvo-busy-free");
  const HeldRide free = rideWithTheDatabaseHeld({"free", 0, 30, 0}, track, freeHome);
  ASSERT_EQ(free.status, 0) << free.live;
  EXPECT_EQ(ride.records, free.records) << live;
  EXPECT_NEAR(ride.distance, free.distance, 0.5) << live;
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldDatabaseRideTest,
                         ::testing::Values(HeldDatabaseCase{"free", 0, 30, 0},
                                           HeldDatabaseCase{"heldForAWhile", 1500, 30, 0},
                                           HeldDatabaseCase{"heldPastTheEnd", 6000, 30, 0},
                                           HeldDatabaseCase{"heldPastTheBound", 9000, 2, 1}),
                         [](const ::testing::TestParamInfo<HeldDatabaseCase>& info) { return info.param.name; });

// Another program that holds the database locked through a launch: the command ends, saying so in
// plain words, and nothing is changed.
TEST_F(FaultTest, ADatabaseLockedThroughTheLaunchIsSaidPlainly) {
  ASSERT_EQ(runKelvo("--home " + home_ + " launch", Stderr::Drop).status, 0);
  const std::string before = readAll(db());
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open_v2(db().c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  // A ride waits as long as one under way would: its bound is cut short too.
  ::setenv("KELVO_BUSY_TIMEOUT_MS", "300", 1);
  ::setenv("KELVO_RIDE_BUSY_LIMIT", "1", 1);
  for (const std::string& args : {std::string("runs"), "ride --gpx " + track_}) {
    SCOPED_TRACE(args);
    const Result r = runKelvo("--home " + home_ + " " + args, Stderr::Only);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "the database was held locked by another program")) << r.out;
    EXPECT_FALSE(has(r.out, "sql=")) << r.out;
  }
  ::unsetenv("KELVO_BUSY_TIMEOUT_MS");
  ::unsetenv("KELVO_RIDE_BUSY_LIMIT");
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_EQ(readAll(db()), before);
}

// The rider's stop and resume while another process holds the database: each is
// made at its moment, and the ride ends as it does on a free database, paused
// once for its second and done.
TEST_F(FaultTest, AStopAndResumeAreMadeAtTheirMomentsWhileAnotherProcessHoldsTheDatabase) {
  const std::string track = writeFortyFixTrack(dir_.path());
  for (const int holdMs : {0, 2000}) {
    SCOPED_TRACE(holdMs);
    ScratchDir home("kelvo-busy-pause");
    const std::string db = home.path() + "/Documents/Kelvo.db";
    const std::string out = home.path() + "/ride.txt";
    ASSERT_EQ(runKelvo("--home " + home.path() + " launch", Stderr::Drop).status, 0);
    const pid_t holder = holdMs ? holdTheDatabaseAfter(db, out, "0:01  running", holdMs) : 0;
    const std::string command = std::string("KELVO_BUSY_TIMEOUT_MS=300 KELVO_RIDE_BUSY_LIMIT=30 ") + KELVO_EXE +
                                " --home " + home.path() + " --real-time ride --gpx " + track +
                                " --every 1s --stop-at 1.5s --resume-at 2.5s > " + out + " 2>&1; echo $?";
    int status = -1;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      if (std::fscanf(pipe, "%d", &status) != 1) status = -1;
      ::pclose(pipe);
    }
    int holderStatus = 0;
    if (holder > 0) ::waitpid(holder, &holderStatus, 0);
    const std::string live = readAll(out);
    EXPECT_EQ(status, 0) << live;
    if (holdMs) {
      EXPECT_TRUE(WIFEXITED(holderStatus) && WEXITSTATUS(holderStatus) == 0);
      EXPECT_TRUE(std::filesystem::exists(out + ".locked")) << "the other process held the database";
    }
    // Made at the rider's moments, held or not: nothing waits, and the pause is its second.
    EXPECT_FALSE(has(live, "waits for it")) << live;
    EXPECT_TRUE(has(live, "0:03  ")) << live;
    EXPECT_TRUE(has(live, ": done")) << live;
    EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM run"), 1) << live;
    // Started, stopped, resumed and stopped at the end, each once.
    EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM runState WHERE runState=2"), 2) << live;
    EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM runState WHERE runState=1"), 2) << live;
    EXPECT_GE(sqlInt(db, "SELECT CAST(SUM(length(blob)) / 40 AS INTEGER) FROM locationBlob"), 1) << live;
    EXPECT_NEAR(sqlInt(db, "SELECT CAST(stoppedTime * 10 AS INTEGER) FROM run"), 10, 3) << live;
  }
}

TEST_F(FaultTest, AMalformedFaultSwitchIsAUsageError) {
  ::setenv("KELVO_DISK_FAULT", "sometimes", 1);
  Result r = runKelvo("--home " + home_ + " launch");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_TRUE(has(r.out, "KELVO_DISK_FAULT takes")) << r.out;
}

// A log that cannot be written, under a command whose console lines go into it: the failure is said
// once on stderr, nothing loops, and the command ends as it would.
TEST_F(FaultTest, ALogThatCannotBeWrittenIsSaidOnceOnStderr) {
  ASSERT_EQ(runKelvo("--home " + home_ + " launch", Stderr::Drop).status, 0);
  ::setenv("KELVO_DISK_FAULT", "full:0:applog", 1);
  const Result r = runKelvo("--home " + home_ + " runs", Stderr::Only);
  ::unsetenv("KELVO_DISK_FAULT");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::size_t first = r.out.find("applog: cannot write ");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("applog: cannot write ", first + 1), std::string::npos) << r.out;
  EXPECT_TRUE(has(r.out, "No space left on device")) << r.out;
}

}  // namespace KELVO_FILE_NS
