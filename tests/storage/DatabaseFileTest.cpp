// The database file at launch: seeding, the maintenance decision, the upgrade
// loop with stand-in steps, and the failure paths of files that are not sound.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "StorageTestSupport.h"
#include "foundation/Globals.h"
#include "storage/SQLUpgradeFuncs.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Stand-in steps record their calls; each is removed again by the fixture.
std::vector<std::pair<std::int32_t, std::int32_t>> gStepCalls;

// Leaves a route row named after the old version, so a run from 139 writes 'step 139'. Tests read
// that row to tell whether a step's work was stored or rolled back.
bool recordingStep(std::int32_t oldVersion, std::int32_t newVersion) {
  gStepCalls.emplace_back(oldVersion, newVersion);
  SQLStatement::executeWithSQLFormat("INSERT INTO route (name) VALUES ('step %d')", oldVersion);
  return true;
}

// Records the call before refusing, so the refused step still counts in gStepCalls. The false
// return is what upgradeDatabase turns into its "failed to upgrade database" exception.
bool refusingStep(std::int32_t oldVersion, std::int32_t newVersion) {
  gStepCalls.emplace_back(oldVersion, newVersion);
  return false;
}

// Fails by exception instead of by return value: the insert names a table that does not exist, so
// the statement raises and the return is not reached.
bool raisingStep(std::int32_t oldVersion, std::int32_t newVersion) {
  gStepCalls.emplace_back(oldVersion, newVersion);
  SQLStatement::executeWithSQL("INSERT INTO noSuchTable VALUES (1)");
  return true;
}

// Touches no table itself. It sets the global that asks the upgrade to rebuild activityType, which
// lets a test see that effect apart from any step's own writes.
bool flaggingStep(std::int32_t oldVersion, std::int32_t newVersion) {
  gStepCalls.emplace_back(oldVersion, newVersion);
  gResetActivityTypes = true;
  return true;
}

// Works on process-wide state: the step table, the reset flag and gStepCalls. A step sits in the
// slot of its old version minus one, so slot 138 holds the step from 139 to 140. The database is
// not opened here; each test opens it when its file is in the state it needs.
class DatabaseFileTest : public DatabaseTest {
 protected:
  void SetUp() override {
    gStepCalls.clear();
    gResetActivityTypes = false;
    // A null slot means that no step exists for that version, so a test fills in just the steps it
    // wants found.
    std::fill(std::begin(gSQLUpgradeFuncs), std::end(gSQLUpgradeFuncs), nullptr);
  }
  void TearDown() override {
    std::fill(std::begin(gSQLUpgradeFuncs), std::end(gSQLUpgradeFuncs), nullptr);
    gResetActivityTypes = false;
    DatabaseTest::TearDown();
  }
  // A seed whose kelvo row is set as given, reopened as at a new launch.
  void launchWithVersion(std::int32_t version, std::int32_t launchCount = 1) {
    // With no file yet, this open creates the seed; in a loop it reopens the file of the previous
    // case, whose row is then overwritten. The caller must have released the database first.
    SQLStatement::classInit();
    SQLStatement::executeWithSQLFormat("UPDATE kelvo SET dbVersion=%d, appLaunchCount=%d WHERE key=1", version,
                                       launchCount);
    // Closing and opening again makes the code under test start from the stored row, not from
    // anything held since the first open. The database is left open for the caller.
    SQLStatement::classRelease();
    SQLStatement::classInit();
  }
  static std::int64_t version() { return queryInt64("SELECT dbVersion FROM kelvo WHERE key=1"); }
};

TEST_F(DatabaseFileTest, FirstLaunchPutsTheSeedInPlace) {
  ASSERT_FALSE(std::filesystem::exists(dbPath()));
  SQLStatement::classInit();
  EXPECT_TRUE(std::filesystem::exists(dbPath()));
  EXPECT_EQ(version(), 140);
  // The size the class reports has to match the file's length on disk, not just be plausible.
  EXPECT_EQ(SQLStatement::databaseSize(), static_cast<std::int64_t>(std::filesystem::file_size(dbPath())));
  // No half-built seed is left beside it.
  for (const auto& entry : std::filesystem::directory_iterator(host_.home() + "/Documents")) {
    EXPECT_EQ(entry.path().filename().string().find(".seed"), std::string::npos) << entry.path();
  }
}

TEST_F(DatabaseFileTest, TheUsersFileIsNeverReplacedByTheSeed) {
  SQLStatement::classInit();
  SQLStatement::executeWithSQL("INSERT INTO route (name) VALUES ('Canal path')");
  SQLStatement::executeWithSQL("UPDATE kelvo SET appLaunchCount=57 WHERE key=1");
  // The route row and the launch count of 57 are both absent from a fresh seed, so finding them
  // after this reopening shows that the file was kept.
  SQLStatement::classRelease();
  SQLStatement::classInit();
  EXPECT_EQ(queryString("SELECT name FROM route"), "Canal path");
  EXPECT_EQ(SQLStatement::getAppLaunchCount(), 57);
}

// A private copy (a demo's): the home's rows are read, what is written stays in memory, and the file, with
// no journal ever beside it, is as it was; with no file there is a seed in memory and none in the home.
TEST_F(DatabaseFileTest, APrivateCopyReadsTheFileAndNeverWritesIt) {
  // Ties the static setting to a scope, so it is switched off even when an assertion or exception
  // leaves early. In both blocks the database is released before the setting goes back.
  struct PrivateCopy {
    PrivateCopy() { SQLStatement::setPrivateCopy(true); }
    ~PrivateCopy() { SQLStatement::setPrivateCopy(false); }
  };
  {
    PrivateCopy copy;
    SQLStatement::classInit();
    EXPECT_EQ(version(), 140);
    SQLStatement::classRelease();
  }
  EXPECT_FALSE(std::filesystem::exists(dbPath()));

  SQLStatement::classInit();
  SQLStatement::executeWithSQL("INSERT INTO route (name) VALUES ('Canal path')");
  SQLStatement::classRelease();
  // Reads the whole file in binary mode, so the comparison covers every byte and not just the rows
  // a query would show.
  const auto bytes = [this] {
    std::ifstream in(dbPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string before = bytes();
  {
    PrivateCopy copy;
    SQLStatement::classInit();
    EXPECT_EQ(queryString("SELECT name FROM route"), "Canal path");
    // The journal check has to fall between a write and its commit, because a rollback journal on
    // disk would normally exist just then and be gone after the commit.
    SQLStatement::beginTransaction();
    SQLStatement::executeWithSQL("UPDATE route SET name='Towpath'");
    EXPECT_FALSE(std::filesystem::exists(dbPath() + "-journal"));
    SQLStatement::commit();
    // A write outside any explicit transaction, so the path where SQLite commits by itself is
    // covered as well.
    SQLStatement::executeWithSQL("UPDATE kelvo SET runState=0, currentRunID=-1 WHERE key=1");
    EXPECT_EQ(queryString("SELECT name FROM route"), "Towpath");
    SQLStatement::classRelease();
  }
  EXPECT_EQ(bytes(), before);
  EXPECT_FALSE(std::filesystem::exists(dbPath() + "-journal"));
  // An ordinary open reads the file again: the name is still 'Canal path', so 'Towpath' lived and
  // ended with the private copy.
  SQLStatement::classInit();
  EXPECT_EQ(queryString("SELECT name FROM route"), "Canal path");
}

// The decisions are 0 for nothing to do, 1 for an older version, 2 for a newer one and 3 for
// compaction. Version is judged before launch count: 9999 with 2147483647 launches gives 2, while
// 140 with the same count gives 3.
TEST_F(DatabaseFileTest, MaintenanceDecisionFollowsVersionAndLaunchCount) {
  struct Case {
    std::int32_t version;
    std::int32_t launchCount;
    std::int32_t decision;
  };
  const Case cases[] = {
      {140, 1, 0},          {140, 2, 0}, {140, 0, 0} /* 0 counts as 1 */,
      {140, 2147483647, 3}, {141, 1, 2}, {9999, 2147483647, 2},
      {139, 1, 1},          {1, 1, 1},   {0, 1, 1},
      {-5, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ns::format("version %d, launch count %d", c.version, c.launchCount));
    launchWithVersion(c.version, c.launchCount);
    EXPECT_EQ(SQLStatement::databaseMaintenanceRequired(), c.decision);
    // launchWithVersion begins by opening the database, so each round has to end with it closed.
    SQLStatement::classRelease();
  }
}

TEST_F(DatabaseFileTest, LaunchCountIsOneWithoutTheColumn) {
  SQLStatement::classInit();
  SQLStatement::executeWithSQL("DROP TABLE kelvo");
  SQLStatement::executeWithSQL("CREATE TABLE kelvo (key INTEGER PRIMARY KEY, dbVersion INTEGER)");
  SQLStatement::executeWithSQL("INSERT INTO kelvo VALUES (1, 140)");
  // Capturing starts after the table is replaced, so the log holds what the count lookup writes.
  // The missing column must give 1 without being logged as an SQLStatement failure.
  LogCapture log;
  EXPECT_EQ(SQLStatement::getAppLaunchCount(), 1);
  EXPECT_EQ(log.text().find("SQLStatement"), std::string::npos);
}

TEST_F(DatabaseFileTest, VersionsOutsideTheChainAreReported) {
  // By the slot rule, 0 and -3 would point at slots -1 and -4, before the start of the table, so
  // they must be turned down before any lookup. 141 is already past the current version.
  for (std::int32_t v : {0, -3, 141}) {
    SCOPED_TRACE(v);
    launchWithVersion(v);
    try {
      SQLStatement::upgradeDatabase();
      FAIL() << "upgraded";
    } catch (const kelvo::Exception& e) {
      EXPECT_EQ(e.name(), "SQLStatement upgradeDatabase");
      EXPECT_EQ(e.reason(), ns::format("no upgradeFunc found to upgrade version %d database", v));
    }
    EXPECT_EQ(version(), v);
    SQLStatement::classRelease();
  }
}

TEST_F(DatabaseFileTest, FromVersion139OnlyTheLastStepRunsThenIndexesAndVersion) {
  gSQLUpgradeFuncs[138] = recordingStep;
  gSQLUpgradeFuncs[137] = recordingStep;  // must not run
  launchWithVersion(139);
  // Four indexes are dropped and one is made again by hand with an extra column. The upgrade must
  // restore the three missing ones yet leave the fourth alone, which shows that it goes by name
  // and does not rebuild.
  SQLStatement::executeWithSQL("DROP INDEX idxRunRunTime");
  SQLStatement::executeWithSQL("DROP INDEX idxRouteName");
  SQLStatement::executeWithSQL("DROP INDEX idxRunStartTime");
  SQLStatement::executeWithSQL("DROP INDEX idxRunRouteID");
  SQLStatement::executeWithSQL("CREATE INDEX idxRunStartTime ON run (startTime, runID)");  // kept as it is
  ASSERT_EQ(SQLStatement::databaseMaintenanceRequired(), 1);
  SQLStatement::databaseMaintenance();

  EXPECT_EQ(gStepCalls, (std::vector<std::pair<std::int32_t, std::int32_t>>{{139, 140}}));
  EXPECT_EQ(version(), 140);
  EXPECT_EQ(queryString("SELECT name FROM route"), "step 139");
  // SQLite keeps a null sql for the indexes it makes itself for UNIQUE and PRIMARY KEY
  // constraints, so this counts just those created by a statement.
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND sql IS NOT NULL"), 12);
  EXPECT_EQ(queryString("SELECT sql FROM sqlite_master WHERE name='idxRunRouteID'"),
            "CREATE INDEX idxRunRouteID ON run (routeID)");
  EXPECT_NE(queryString("SELECT sql FROM sqlite_master WHERE name='idxRunStartTime'").find("runID"), std::string::npos);
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM activityType"), 0) << "no step asked for the reset";
  EXPECT_EQ(SQLStatement::transactionDepth(), 0);
  // transactionDepth is the class's own counter, while this asks SQLite itself; nonzero means no
  // transaction is open. The two could disagree, so both are checked.
  EXPECT_NE(sqlite3_get_autocommit(gSQL), 0);
  EXPECT_EQ(SQLStatement::databaseMaintenanceRequired(), 0);
}

// A file of this version written before the later indexes came (the route's runs, a run's pause and resume
// log) gets them at its next launch, with nothing else changed, and the queries they serve then read the rows
// they ask for alone.
TEST_F(DatabaseFileTest, AFileOfThisVersionWithoutTheLaterIndexesGetsThemAtLaunch) {
  struct Later {
    const char* name;
    const char* sql;    // as the file keeps it
    const char* query;  // one it serves
    const char* used;   // the plan's words for it
  };
  const Later later[] = {
      {"idxRunRouteID", "CREATE INDEX idxRunRouteID ON run (routeID)",
       "SELECT runID, competitorID, runTime, distance FROM run WHERE pathOnly=0 AND routeID=? AND runID<>? AND "
       "competitorID=0",
       "USING INDEX idxRunRouteID (routeID=?)"},
      {"idxRunStateRunIDTimeOffset", "CREATE INDEX idxRunStateRunIDTimeOffset ON runState (runID, timeOffset)",
       "SELECT timeOffset, runState FROM runState WHERE runID=? ORDER BY timeOffset ASC",
       "USING INDEX idxRunStateRunIDTimeOffset (runID=?)"},
  };
  // The launch count of 7 differs from the 1 that getAppLaunchCount falls back to, so reading 7
  // later shows that the row was left as it was.
  launchWithVersion(140, 7);
  for (const Later& index : later) SQLStatement::executeWithSQL((std::string("DROP INDEX ") + index.name).c_str());
  SQLStatement::classRelease();
  SQLStatement::classInit();
  // Each row of EXPLAIN QUERY PLAN has four columns with the readable text last, so three are
  // skipped. The query's parameters can stay unbound, since the plan is described and the query is
  // not run.
  const auto plan = [](const char* query) {
    std::string details;
    SQLStatement stmt((std::string("EXPLAIN QUERY PLAN ") + query).c_str());
    while (stmt.step() == SQLITE_ROW) {
      stmt.columnSkip();
      stmt.columnSkip();
      stmt.columnSkip();
      details += stmt.columnNSString() + ";";
    }
    return details;
  };
  // The plans must not name the indexes beforehand, or finding them there afterwards would prove
  // nothing.
  for (const Later& index : later) EXPECT_EQ(plan(index.query).find(index.name), std::string::npos) << index.name;
  // The decision is 0, so the indexes have to come from databaseMaintenance even when neither an
  // upgrade nor a compaction is due.
  ASSERT_EQ(SQLStatement::databaseMaintenanceRequired(), 0);
  LogCapture log;
  SQLStatement::databaseMaintenance();

  for (const Later& index : later) {
    SCOPED_TRACE(index.name);
    EXPECT_EQ(queryString((std::string("SELECT sql FROM sqlite_master WHERE name='") + index.name + "'").c_str()),
              index.sql);
    EXPECT_NE(plan(index.query).find(index.used), std::string::npos) << plan(index.query);
    EXPECT_NE(log.text().find(std::string("index ") + index.name + " made"), std::string::npos);
  }
  EXPECT_EQ(version(), 140);
  EXPECT_EQ(SQLStatement::getAppLaunchCount(), 7);
  EXPECT_EQ(SQLStatement::transactionDepth(), 0);
  std::string problem;
  EXPECT_TRUE(SQLStatement::checkDatabaseFile(dbPath(), &problem)) << problem;
}

TEST_F(DatabaseFileTest, AFlaggingStepResetsTheActivityTypes) {
  // The flag is raised by the first of two steps, so it has to last through the step that follows.
  gSQLUpgradeFuncs[137] = flaggingStep;
  gSQLUpgradeFuncs[138] = recordingStep;
  launchWithVersion(138);
  // A row with wrong values under an id the reset also fills. Ending with 17.8816 and NULL shows
  // that it was replaced and not skipped as already present.
  SQLStatement::executeWithSQL("INSERT INTO activityType (activityTypeID, maxSpeed, modified) VALUES (3, 1.0, 1)");
  SQLStatement::upgradeDatabase();
  EXPECT_EQ(gStepCalls.size(), 2u);
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM activityType"), 16);
  // quote() turns NULL into the text NULL; without it, joining with || would make the whole result
  // NULL.
  EXPECT_EQ(queryString("SELECT quote(maxSpeed) || ' ' || quote(modified) FROM activityType WHERE activityTypeID=3"),
            "17.8816 NULL");
  EXPECT_EQ(version(), 140);
}

TEST_F(DatabaseFileTest, AMissingStepStopsBeforeAnythingChanges) {
  gSQLUpgradeFuncs[137] = recordingStep;  // 138 -> 139 exists, 137 -> 138 does not
  gSQLUpgradeFuncs[138] = recordingStep;
  launchWithVersion(137);
  LogCapture log;
  try {
    SQLStatement::upgradeDatabase();
    FAIL() << "upgraded";
  } catch (const kelvo::Exception& e) {
    EXPECT_EQ(e.reason(), "no upgradeFunc found to upgrade version 137 database");
  }
  EXPECT_TRUE(gStepCalls.empty());
  EXPECT_EQ(version(), 137);
  // Depth 0 tells this case from a step that fails midway, which leaves the depth at 1.
  EXPECT_EQ(SQLStatement::transactionDepth(), 0);
  EXPECT_NE(log.text().find("no upgradeFunc found to upgrade version 137 database"), std::string::npos);
}

TEST_F(DatabaseFileTest, AStepThatFailsRollsBackTheWholeChain) {
  // The chain from 137 runs slots 136, 137 and 138. The first two insert 'step 137' and 'step
  // 138', then the third refuses, so there is real work to undo.
  gSQLUpgradeFuncs[136] = recordingStep;
  gSQLUpgradeFuncs[137] = recordingStep;
  gSQLUpgradeFuncs[138] = refusingStep;
  launchWithVersion(137);
  try {
    SQLStatement::upgradeDatabase();
    FAIL() << "upgraded";
  } catch (const kelvo::Exception& e) {
    EXPECT_EQ(e.reason(), "failed to upgrade database from version 139 to version 140");
  }
  EXPECT_EQ(gStepCalls.size(), 3u);
  EXPECT_EQ(version(), 137);
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM route"), 0) << "the steps that ran are undone";
  EXPECT_EQ(SQLStatement::transactionDepth(), 1) << "rollback leaves the depth";
}

TEST_F(DatabaseFileTest, AStepThatRaisesLeavesTheFileAtItsOldVersion) {
  gSQLUpgradeFuncs[137] = recordingStep;
  gSQLUpgradeFuncs[138] = raisingStep;
  launchWithVersion(138);
  EXPECT_THROW(SQLStatement::upgradeDatabase(), kelvo::Exception);
  // Whatever this connection writes next, the half-done chain is not written with it.
  SQLStatement::executeWithSQL("INSERT INTO route (name) VALUES ('later')");
  SQLStatement::classRelease();
  SQLStatement::classInit();
  EXPECT_EQ(version(), 138);
  EXPECT_EQ(queryString("SELECT group_concat(name) FROM route"), "later");
}

TEST_F(DatabaseFileTest, CompactionIsDueEvery2147483647Launches) {
  launchWithVersion(140, 2147483647);
  SQLStatement::executeWithSQL("CREATE TABLE filler (x)");
  // Writes 2000 rows of 200 random bytes, about 400,000 bytes. Dropping the table then leaves many
  // free pages in the file, which the compaction must give back.
  SQLStatement::executeWithSQL(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
      "INSERT INTO filler SELECT randomblob(200) FROM n");
  SQLStatement::executeWithSQL("DROP TABLE filler");
  ASSERT_GT(queryInt64("PRAGMA freelist_count"), 0);
  ASSERT_EQ(SQLStatement::databaseMaintenanceRequired(), 3);
  SQLStatement::databaseMaintenance();
  EXPECT_EQ(queryInt64("PRAGMA freelist_count"), 0);
  EXPECT_EQ(version(), 140);
}

// Files that are not a sound database: each raises on the way in, with a log
// line, and the bytes on disk are exactly what they were.
TEST_F(DatabaseFileTest, FilesThatAreNotASoundDatabaseFailWithALogLineAndStayUntouched) {
  SQLStatement::classInit();
  SQLStatement::classRelease();
  const std::string seed = readFileBytes(dbPath());
  // The cases below cut the file at 4096 bytes and overwrite up to that offset, so the seed has to
  // be longer for them to be real damage.
  ASSERT_GT(seed.size(), 4096u);
  std::string garbledHeader = seed;
  // The replacement is 16 characters long, just like SQLite's opening signature, so the file keeps
  // its length and everything after the signature is intact.
  garbledHeader.replace(0, 16, "not a database!!");
  std::string garbledSchema = seed;
  // Starts at 100 because SQLite's file header takes the first 100 bytes. The header stays valid,
  // and the damage shows when the schema is read.
  for (std::size_t i = 100; i < 4096; ++i) garbledSchema[i] = static_cast<char>(0xA5);

  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"text file", "hello, this is not a database at all\n"},
      {"empty file", ""},
      {"truncated inside the header", seed.substr(0, 60)},
      {"truncated after the first page", seed.substr(0, 4096)},
      {"garbled header", garbledHeader},
      {"garbled schema page", garbledSchema},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFileBytes(dbPath(), c.bytes);
    LogCapture log;
    bool raised = false;
    // Damage may show at opening, at the first query or during maintenance. The three calls run in
    // launch order, and it does not matter which one raises.
    try {
      SQLStatement::classInit();
      SQLStatement::databaseMaintenanceRequired();
      SQLStatement::databaseMaintenance();
    } catch (const kelvo::Exception& e) {
      raised = true;
      // rfind with position 0 can match at the very start alone, so this is a prefix test.
      EXPECT_EQ(e.name().rfind("SQLStatement", 0), 0u) << e.name();
    }
    EXPECT_TRUE(raised);
    std::string text = log.text();
    EXPECT_NE(text.find("SQLStatement"), std::string::npos) << text;
    // Closes whatever the failed launch left open, so the bytes are compared, and the next case
    // written, with no connection on the file.
    SQLStatement::classRelease();
    EXPECT_EQ(readFileBytes(dbPath()), c.bytes) << "the file was changed";
  }
}

TEST_F(DatabaseFileTest, OpenAndSeedFailuresAreReported) {
  std::filesystem::create_directory(dbPath());  // a folder where the file should be
  try {
    SQLStatement::classInit();
    FAIL() << "opened";
  } catch (const kelvo::Exception& e) {
    EXPECT_EQ(e.name().rfind("SQLStatement", 0), 0u) << e.name();
    // Said as what stands there, not as SQLite's number.
    EXPECT_EQ(e.reason().find("sqlite3_errcode"), std::string::npos) << e.reason();
    EXPECT_NE(e.reason().find("Kelvo.db: it is a folder"), std::string::npos) << e.reason();
  }
  std::filesystem::remove(dbPath());

  // No Documents folder that can hold the seed.
  std::filesystem::remove_all(host_.home() + "/Documents");
  // With a plain file in the folder's place, the database can be neither found nor created below
  // it, so the failure comes from the seed copy and not from the open.
  writeFileBytes(host_.home() + "/Documents", "a file, not a folder");
  try {
    SQLStatement::classInit();
    FAIL() << "seeded";
  } catch (const kelvo::Exception& e) {
    EXPECT_EQ(e.reason().rfind("failed to copy database file, error=\"", 0), 0u) << e.reason();
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
