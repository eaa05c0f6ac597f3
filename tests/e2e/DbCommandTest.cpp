// `kelvo db`: what it prints about a home's database, and that it never
// replaces a database that is already there.
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "E2ESupport.h"
#include "EndedKelvo.h"
#include "TestPaths.h"
#include "storage/UpgradeFixture.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

class DbCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(home_.empty()); }
  // The names in the home's Documents that begin with "Kelvo.db".
  static std::set<std::string> databaseFiles(const std::string& home) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(home + "/Documents", ec))
      if (entry.path().filename().string().rfind("Kelvo.db", 0) == 0) names.insert(entry.path().filename());
    return names;
  }
  ScratchDir dir_{"kelvo-db"};
  const std::string home_ = dir_.path();
};

TEST_F(DbCommandTest, InfoPrintsVersionSizeAndTheLaunchDecision) {
  Result r = runKelvo("--home " + home_ + " db info");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("version: 140\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("maintenance: 0 (nothing to do)\n"), std::string::npos) << r.out;
  auto size = std::filesystem::file_size(home_ + "/Documents/Kelvo.db");
  EXPECT_NE(r.out.find("size: " + std::to_string(size) + " bytes\n"), std::string::npos) << r.out;

  EXPECT_EQ(runKelvo("--home " + home_ + " db").status, 2);
  EXPECT_EQ(runKelvo("--home " + home_ + " db vacuum").status, 0);
}

// Bytes overwritten inside a table: the few reads of `db info` still work, but the whole-file check finds
// the damage. A compaction keeps only what it can read, so it leaves a damaged file as it is and fails.
TEST_F(DbCommandTest, InfoAndVacuumCheckTheWholeFile) {
  ASSERT_EQ(runKelvo("--home " + home_ + " --now 2011-05-01T08:00:00Z ride --gpx " + KELVO_TEST_FIXTURES +
                         "/ride-small.gpx --every 0",
                     Stderr::Drop)
                .status,
            0);
  const std::string db = home_ + "/Documents/Kelvo.db";
  Result r = runKelvo("--home " + home_ + " db info");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "integrity: ok\n")) << r.out;
  const std::string whole = readAll(db);
  {
    const int page = sqlInt(db, "SELECT rootpage FROM sqlite_master WHERE name='coordinate'");
    const int pageSize = sqlInt(db, "PRAGMA page_size");
    ASSERT_GT(page, 1);
    std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(page - 1) * pageSize + 8);
    const std::string junk(16, '\xa5');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  const std::string damaged = readAll(db);
  r = runKelvo("--home " + home_ + " db info");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "version: 140\n")) << r.out;
  EXPECT_TRUE(has(r.out, "integrity: damaged")) << r.out;
  EXPECT_TRUE(has(r.out, "kelvo db: the database is damaged: ")) << r.out;
  r = runKelvo("--home " + home_ + " db vacuum");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "the database is damaged; it is not compacted")) << r.out;
  EXPECT_EQ(readAll(db), damaged);

  // Damaged so that the check itself cannot read the file through: said in words, with what to do; the
  // database layer's own line (the statement, SQLite's message) goes to the log only.
  {
    const std::size_t pageSize = 4096;  // SQLite's default, which the database keeps
    std::string bytes = whole;
    ASSERT_GT(bytes.size(), 6 * pageSize);
    bytes.replace(3 * pageSize, 3 * pageSize, std::string(3 * pageSize, '\x5a'));
    std::ofstream(db, std::ios::binary | std::ios::trunc) << bytes;
  }
  r = runKelvo("--home " + home_ + " db info");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "integrity: damaged (the check could not read it through)\n")) << r.out;
  EXPECT_TRUE(has(r.out,
                  "kelvo db: the database is damaged and cannot be read through (the log has the details); "
                  "keep a copy of it and put back your last backup of the home\n"))
      << r.out;
  EXPECT_FALSE(has(r.out, "step failed")) << r.out;
  EXPECT_FALSE(has(r.out, "PRAGMA")) << r.out;
}

TEST_F(DbCommandTest, UpgradeNeverReplacesTheHomesDatabaseAndRefusesWhatIsNoDatabase) {
  ASSERT_EQ(runKelvo("--home " + home_ + " db info").status, 0);
  const std::string before = readAll(home_ + "/Documents/Kelvo.db");
  std::string other = home_ + "/other.db";
  std::ofstream(other) << "not a database";
  Result r = runKelvo("--home " + home_ + " db upgrade " + other);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("never replaced"), std::string::npos) << r.out;
  EXPECT_EQ(readAll(home_ + "/Documents/Kelvo.db"), before);
}

// A file that cannot be upgraded never reaches the home: the home stays as it
// was, so a launch seeds it afterwards and a good file is still taken.
struct RefusedUpgrade {
  const char* name;
  std::string bytes;  // the file's content; empty: the damaged copy made by damagedCopy()
  const char* message;
};

// Writes the version-1 file a good upgrade takes.
void writeGoodFile(const std::string& good) {
  std::string error;
  ASSERT_TRUE(kelvo::test::writeVersion1Database(good, true, &error)) << error;
}

// A copy of `good` whose run table's page is damaged: the header, the schema and the version row still read.
void damagedCopy(const std::string& good, const std::string& damaged) {
  std::filesystem::copy_file(good, damaged);
  const int page = sqlInt(damaged, "SELECT rootpage FROM sqlite_master WHERE name='run'");
  const int pageSize = sqlInt(damaged, "PRAGMA page_size");
  ASSERT_GT(page, 1);
  std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(page - 1) * pageSize);
  const std::string junk(16, '\xff');
  f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// Each file given to `db upgrade` of a home of its own (dir/home-N, N its place in `cases`) is refused and
// never reaches that home, and is only read.
void expectUpgradesRefused(const std::string& dir, const std::string& damaged,
                           const std::vector<RefusedUpgrade>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const RefusedUpgrade& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string home = dir + "/home-" + std::to_string(i);
    std::string file = dir + "/file-" + std::to_string(i);
    if (std::string(c.name) == "a damaged page") {
      file = damaged;
    } else if (std::string(c.name) == "another schema") {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine')", nullptr, nullptr,
                             nullptr),
                SQLITE_OK);
      sqlite3_close(db);
    } else {
      std::ofstream(file, std::ios::binary) << c.bytes;
    }
    const std::string fileBefore = readAll(file);
    Result r = runKelvo("--home " + home + " db upgrade " + file);
    EXPECT_EQ(r.status, 1) << r.out;
    // An empty file is no database: refused, as any file that cannot be read, before the home is made.
    const bool empty = c.bytes.empty() && std::string(c.name) == "empty";
    EXPECT_TRUE(has(r.out, empty ? "kelvo db: cannot read " + file + ": " : "cannot be upgraded")) << r.out;
    if (c.message) {
      EXPECT_TRUE(has(r.out, c.message)) << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(home + "/Documents/Kelvo.db")) << r.out;
    EXPECT_EQ(std::filesystem::exists(home), !empty);
    for (const auto& entry : std::filesystem::directory_iterator(empty ? dir : home + "/Documents")) {
      EXPECT_EQ(entry.path().filename().string().find("Kelvo.db"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(readAll(file), fileBefore) << "the given file is only read";
  }
}

// Files that are no database, or part of one; the home one of them left is then given a good file.
TEST_F(DbCommandTest, UpgradeChecksTheFileBeforeItReachesTheHome) {
  const std::string good = home_ + "/old.db";
  ASSERT_NO_FATAL_FAILURE(writeGoodFile(good));
  expectUpgradesRefused(
      home_, "",
      {
          {"garbage", "not a database, just some words that are long enough to fill a header ........",
           "not a database"},
          {"empty", "", "it is empty"},
          {"half a database", readAll(good).substr(0, 1536), "cannot be upgraded"},
      });

  const std::string home = home_ + "/home-0";
  Result r = runKelvo("--home " + home + " db upgrade " + good);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "version: 140\n")) << r.out;
  EXPECT_GT(sqlInt(home + "/Documents/Kelvo.db", "SELECT COUNT(*) FROM run"), 0);
}

// A database of another schema, and the old file with a damaged page.
TEST_F(DbCommandTest, UpgradeChecksTheFileBeforeItReachesTheHomeWhateverItsSchemaOrPages) {
  const std::string good = home_ + "/old.db", damaged = home_ + "/damaged.db";
  ASSERT_NO_FATAL_FAILURE(writeGoodFile(good));
  ASSERT_NO_FATAL_FAILURE(damagedCopy(good, damaged));
  expectUpgradesRefused(home_, damaged,
                        {
                            {"another schema", "", "no database version"},
                            {"a damaged page", "", "damaged"},
                        });
}

// Version-140 files whose schema another program has changed: a trigger that aborts the
// application's writes, its run table dropped or made a view.
TEST_F(DbCommandTest, UpgradeChecksTheFileBeforeItReachesTheHomeWhenAnotherProgramChangedItsSchema) {
  const std::string seedHome = home_ + "/seed-home";
  ASSERT_EQ(runKelvo("--home " + seedHome + " launch", Stderr::Drop).status, 0);
  const std::pair<const char*, const char*> broken[] = {
      {"CREATE TRIGGER t BEFORE UPDATE ON kelvo BEGIN SELECT RAISE(ABORT, 'no'); END", "trigger"},
      {"DROP TABLE run", "no table \"run\""},
      {"DROP TABLE run; CREATE VIEW run AS SELECT 1 AS runID", "view"},
      {"ALTER TABLE run DROP COLUMN notes", "no column \"notes\""},
  };
  for (const auto& [sql, message] : broken) {
    SCOPED_TRACE(sql);
    const std::string file = home_ + "/broken.db", home = home_ + "/broken-home";
    std::filesystem::remove(file);
    std::filesystem::copy_file(seedHome + "/Documents/Kelvo.db", file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    Result r = runKelvo("--home " + home + " db upgrade " + file);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, message)) << r.out;
    EXPECT_FALSE(std::filesystem::exists(home + "/Documents/Kelvo.db")) << r.out;
  }
}

// An upgrade ended by a signal while its copy is made or half upgraded (its journal beside it): the home
// gains no database, the next command clears what the ended one left, and the upgrade tried again succeeds.
struct EndedUpgrade {
  const char* name;
  const char* point;
  int signal;
  const char* said;  // the signal's name in what is said; null for none
};

// One process a point: each case runs a whole upgrade twice.
class DbEndedUpgradeTest : public DbCommandTest, public ::testing::WithParamInterface<EndedUpgrade> {};

TEST_P(DbEndedUpgradeTest, AnEndedUpgradeLeavesNoDatabaseAndItsRetrySucceeds) {
  const std::string old = home_ + "/old.db";
  ASSERT_TRUE(kelvo::test::writeVersion1Database(old));
  const std::string oldBytes = readAll(old);
  const EndedUpgrade& c = GetParam();
  const std::string home = home_ + "/home";
  ASSERT_TRUE(endKelvoPausedAt({"--home", home, "db", "upgrade", old}, c.point, c.signal, home_ + "/ended.txt"))
      << readAll(home_ + "/ended.txt");
  // Said as the other commands say it; a KILL leaves no word.
  const std::string said = readAll(home_ + "/ended.txt");
  if (c.said)
    EXPECT_TRUE(has(said, std::string("kelvo db: ended by ") + c.said + "; nothing was changed\n")) << said;
  else
    EXPECT_FALSE(has(said, "ended by")) << said;
  EXPECT_FALSE(std::filesystem::exists(home + "/Documents/Kelvo.db"));
  // Any command that takes the home clears it.
  Result r = runKelvo("--home " + home + " voices");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(databaseFiles(home), std::set<std::string>{}) << r.out;

  r = runKelvo("--home " + home + " db upgrade " + old);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "upgrade steps run: 1 to 139 (139)\n")) << r.out;
  EXPECT_EQ(databaseFiles(home), std::set<std::string>{"Kelvo.db"});
  EXPECT_EQ(sqlInt(home + "/Documents/Kelvo.db", "SELECT dbVersion FROM kelvo"), 140);
  EXPECT_EQ(sqlInt(home + "/Documents/Kelvo.db", "SELECT COUNT(*) FROM run"), 4);
  EXPECT_EQ(readAll(old), oldBytes) << "the given file is only read";
}

INSTANTIATE_TEST_SUITE_P(Points, DbEndedUpgradeTest,
                         ::testing::Values(EndedUpgrade{"copiedTerm", "upgrade-copied", SIGTERM, "SIGTERM"},
                                           EndedUpgrade{"step1Kill", "upgrade-step:1", SIGKILL, nullptr},
                                           EndedUpgrade{"step30Quit", "upgrade-step:30", SIGQUIT, "SIGQUIT"},
                                           EndedUpgrade{"step70Hup", "upgrade-step:70", SIGHUP, "SIGHUP"},
                                           EndedUpgrade{"step139Int", "upgrade-step:139", SIGINT, "SIGINT"}),
                         [](const ::testing::TestParamInfo<EndedUpgrade>& info) {
                           return std::string(info.param.name);
                         });

// A seed that a launch was building when it ended (under the process's own name) is gone at the next start.
TEST_F(DbCommandTest, ASeedLeftByAnEndedLaunchIsRemovedByTheNextCommand) {
  ASSERT_EQ(runKelvo("--home " + home_ + " launch", Stderr::Drop).status, 0);
  for (const char* left : {"Kelvo.db.seed-4242", "Kelvo.db.seed-4242-journal"})
    std::ofstream(home_ + "/Documents/" + left) << "half a seed";
  Result r = runKelvo("--home " + home_ + " voices");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(databaseFiles(home_), std::set<std::string>{"Kelvo.db"});
}

// The step that rewrites the home's queued registration requests does it once the upgraded file is the
// home's database: an upgrade that fails after its steps leaves them as they were.
TEST_F(DbCommandTest, TheQueuedUploadsAreRewrittenOnlyByAnUpgradeThatSucceeds) {
  const std::string request = home_ + "/Documents/1.upload2";
  std::filesystem::create_directories(home_ + "/Documents");
  std::ofstream(request) << "Input: register\nParams: email-addr=a b@c.invalid&first-name=Ann\n";
  const std::string queued = readAll(request);
  // A view no release has: the steps run, the file is refused after them.
  const std::string refused = home_ + "/refused.db", good = home_ + "/good.db";
  ASSERT_TRUE(kelvo::test::writeVersion1Database(refused));
  ASSERT_TRUE(kelvo::test::writeVersion1Database(good));
  sqlExec(refused, "CREATE VIEW extra AS SELECT 1");
  Result r = runKelvo("--home " + home_ + " db upgrade " + refused);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "the home is left as it was")) << r.out;
  EXPECT_EQ(databaseFiles(home_), std::set<std::string>{});
  EXPECT_EQ(readAll(request), queued);

  r = runKelvo("--home " + home_ + " db upgrade " + good);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(readAll(request), "Params: email-addr=a%20b@c.invalid&first-name=Ann\n")) << readAll(request);
}

// An upgrade killed before its commit, or `db upgrade` killed before its copy is placed, leaves the files beside
// the database as they were and nothing of its own behind; one killed after that, in the middle of its file work
// (the map cache half removed), is finished by the next launch: `db upgrade` of a file beside the home and a
// launch's upgrade of the home's own alike.
struct KilledUpgrade {
  const char* name;
  bool inPlace;
  const char* point;
  bool finished;  // by the next launch; else the home keeps its files as they were
};

// One process a case: each runs a whole upgrade and a launch.
class DbKilledUpgradeTest : public DbCommandTest, public ::testing::WithParamInterface<KilledUpgrade> {};

TEST_P(DbKilledUpgradeTest, TheFilesBesideTheDatabaseAreOldOrFinishedByTheNextLaunch) {
  namespace fs = std::filesystem;
  const KilledUpgrade& c = GetParam();
  const std::string request =
      "URL: http://127.0.0.1:1/register-2/\nMethod: GET\nInput: register\nParams: email-addr=a b@c.invalid\n";
  const std::string tiles[] = {"/Maps/12/0.png", "/Maps/12/1.png", "/Maps/12/2.png"};
  const std::string home = home_ + "/home", documents = home + "/Documents";
  fs::create_directories(documents + "/Maps/12");
  for (const std::string& tile : tiles) std::ofstream(documents + tile) << "tile";
  std::ofstream(documents + "/1.upload2") << request;
  const std::string old = home_ + "/old.db";
  ASSERT_TRUE(kelvo::test::writeVersion1Database(c.inPlace ? documents + "/Kelvo.db" : old));
  const std::vector<std::string> args = c.inPlace ? std::vector<std::string>{"--home", home, "launch"}
                                                  : std::vector<std::string>{"--home", home, "db", "upgrade", old};
  ASSERT_TRUE(endKelvoPausedAt(args, c.point, SIGKILL, home_ + "/ended.txt")) << readAll(home_ + "/ended.txt");
  const std::string left = readAll(documents + "/1.upload2");
  EXPECT_TRUE(left == request || has(left, "Params: email-addr=a%20b@c.invalid\n")) << left;
  for (const std::string& tile : tiles)
    if (fs::exists(documents + tile)) EXPECT_EQ(readAll(documents + tile), "tile");

  const Result r = runKelvo("--home " + home + " --offline launch", Stderr::Drop);
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<std::string> owed;
  for (const auto& entry : fs::directory_iterator(documents))
    if (entry.path().filename().string().find("upgrade") != std::string::npos) owed.push_back(entry.path());
  EXPECT_EQ(owed, std::vector<std::string>{});
  if (c.finished) {
    EXPECT_TRUE(has(readAll(documents + "/1.upload2"), "Params: email-addr=a%20b@c.invalid\n"));
    EXPECT_FALSE(fs::exists(documents + "/Maps"));
  } else {
    EXPECT_EQ(readAll(documents + "/1.upload2"), request);
    for (const std::string& tile : tiles) EXPECT_EQ(readAll(documents + tile), "tile");
  }
}

INSTANTIATE_TEST_SUITE_P(Points, DbKilledUpgradeTest,
                         ::testing::Values(KilledUpgrade{"dbUpgradeBeforeItsCommit", false, "upgrade-step:139", false},
                                           KilledUpgrade{"dbUpgradeBeforeItsRename", false, "upgrade-placing", false},
                                           KilledUpgrade{"dbUpgradeInItsFileWork", false, "upgrade-file:3", true},
                                           KilledUpgrade{"launchBeforeItsCommit", true, "upgrade-step:139", true},
                                           KilledUpgrade{"launchInItsFileWork", true, "upgrade-file:3", true}),
                         [](const ::testing::TestParamInfo<KilledUpgrade>& info) {
                           return std::string(info.param.name);
                         });

// A copy into the home that fails for want of room names the copy, the write that failed, not the file
// given, and leaves nothing in the home: a file size limit, then a full file system of the home's own.
TEST_F(DbCommandTest, ACopyThatFailsInTheHomeNamesTheCopy) {
  const std::string file = home_ + "/large.db";
  ASSERT_TRUE(kelvo::test::writeVersion1Database(file));
  sqlExec(file, "CREATE TABLE pad(b BLOB); INSERT INTO pad VALUES (zeroblob(3000000))");
  const std::string kelvoExe = KELVO_EXE;
  struct Case {
    const char* name;
    std::string home;
    std::string command;  // a shell line that echoes kelvo's status; its own status 77: cannot be made here
    const char* why;
  };
  const std::string limited = home_ + "/limited", small = home_ + "/small";
  std::filesystem::create_directories(small);
  const Case cases[] = {
      {"file size limit", limited,
       "trap '' XFSZ; /usr/bin/prlimit --fsize=1000000 " + kelvoExe + " --home " + limited + " db upgrade " + file +
           "; echo [status $?]",
       "File too large"},
      {"full file system", small,
       "/usr/bin/unshare -Urm /bin/sh -c 'mount -t tmpfs -o size=1m tmpfs " + small + " || exit 77; " + kelvoExe +
           " --home " + small + " db upgrade " + file + "; echo [status $?]; ls " + small + "/Documents'",
       "No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = runShell("exec 2>&1; " + c.command);
    if (r.status == 77) {
      std::printf("skipped: %s cannot be made here\n", c.name);
      continue;
    }
    EXPECT_TRUE(has(r.out, "[status 1]")) << r.out;
    const std::string said =
        "kelvo db: cannot copy " + file + " into the home: " + c.why + ": " + c.home + "/Documents/Kelvo.db.upgrade-";
    EXPECT_TRUE(has(r.out, said)) << r.out;
    EXPECT_FALSE(has(r.out, ": " + file + "\n")) << r.out;
    // The home's files: listed from inside the namespace of a file system of its own.
    for (const std::string& line : lines(r.out)) EXPECT_NE(line.rfind("Kelvo.db", 0), 0u) << r.out;
    EXPECT_EQ(databaseFiles(c.home), std::set<std::string>{});
  }
}

}  // namespace KELVO_FILE_NS
