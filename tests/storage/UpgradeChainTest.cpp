// The whole upgrade chain on a reconstructed version-1 file (UpgradeFixture.h):
// the result against the version-140 seed, which is written independently of
// the steps; each step against the schema history; atomicity; idempotence.
#include <algorithm>
#include <filesystem>

#include "StorageTestSupport.h"
#include "UpgradeFixture.h"
#include "UpgradeFixtureFiles.h"
#include "app/AppShellHost.h"
#include "storage/SQLSchemaHistory.h"
#include "storage/SQLUpgradeFuncs.h"
#include "storage/SeedDatabase.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Takes a version-1 database through the upgrade steps and checks the outcome from several sides:
// the final schema, the form after each step, the surviving rows, a repeated launch and a failure
// midway. Tests that need only the result call openUpgraded; those that watch the steps start with
// openVersion1 and run them themselves. Whole-file comparisons use rawDump on a separate
// connection while the statement layer is closed. The failure tests swap one entry of the global
// step table and must put it back, since later tests in the process use the same table.
class UpgradeChainTest : public DatabaseTest {
 protected:
  // The file has to be in place before classInit, which then opens it instead of starting from a
  // new seed.
  void openVersion1(bool withRows = true) {
    std::string error;
    ASSERT_TRUE(writeVersion1Database(dbPath(), withRows, &error)) << error;
    SQLStatement::classInit();
  }
  // The version-1 file with rows after the whole upgrade.
  void openUpgraded() {
    // A ready-made upgraded copy saves running the chain again. If none can be copied, the file is
    // built and upgraded here, so the test gets a version-140 database either way.
    if (copyUpgradeFixture(140, true, dbPath())) {
      SQLStatement::classInit();
    } else {
      openVersion1();
      SQLStatement::upgradeDatabase();
    }
  }

  // Uses its own read-only handle, so taking the dump cannot alter the file being compared.
  static std::string rawDump(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string dump = dumpOf(db);
    sqlite3_close(db);
    return dump;
  }
};

// Tables whose column order a step fixes ("in its final form" or "in its final
// column order"); elsewhere only the set of columns is compared.
const char* const kOrderFixedTables[] = {"run", "settings", "support", "dailymile", "activityType", "voice"};

// Compares the table names first, then each table's columns, types, key positions, autoincrement
// flag and indexes. The version is checked on both sides, so that the comparison is really between
// two databases at 140.
TEST_F(UpgradeChainTest, Version1UpgradedTo140HasTheSchemaOfTheSeed) {
  openUpgraded();
  EXPECT_EQ(queryInt64("SELECT dbVersion FROM kelvo WHERE key=1"), 140);
  std::map<std::string, TableShape> chain = schemaOf(gSQL);

  std::string seedPath = host_.documentsPath("seed.db");
  std::string error;
  ASSERT_TRUE(createSeedDatabaseAtPath(seedPath, &error)) << error;
  sqlite3* seedDB = nullptr;
  ASSERT_EQ(sqlite3_open_v2(seedPath.c_str(), &seedDB, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::map<std::string, TableShape> seed = schemaOf(seedDB);
  EXPECT_EQ(rawRows(seedDB, "SELECT dbVersion FROM kelvo WHERE key=1").at(0).at(0), "140");
  sqlite3_close(seedDB);

  std::vector<std::string> chainTables, seedTables;
  for (const auto& [name, shape] : chain) chainTables.push_back(name);
  for (const auto& [name, shape] : seed) seedTables.push_back(name);
  // Must stop the test on a mismatch, because chain.at(name) below would throw for a table the
  // chain lacks.
  ASSERT_EQ(chainTables, seedTables);

  for (const auto& [name, seedShape] : seed) {
    SCOPED_TRACE("table " + name);
    const TableShape& chainShape = chain.at(name);
    // Copies, so that sorting them for an order-free comparison leaves the original shapes alone.
    std::vector<ColumnShape> a = chainShape.columns, b = seedShape.columns;
    // The init-capture is needed because C++17 does not allow a structured binding to be captured
    // directly.
    bool orderFixed = std::any_of(std::begin(kOrderFixedTables), std::end(kOrderFixedTables),
                                  [&name = name](const char* t) { return name == t; });
    if (!orderFixed) {
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
    }
    // Equal sizes are required before the loop indexes both vectors with the same i.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].name, b[i].name);
      EXPECT_EQ(a[i].type, b[i].type) << a[i].name;
      EXPECT_EQ(a[i].pk, b[i].pk) << a[i].name;
    }
    EXPECT_EQ(chainShape.autoincrement, seedShape.autoincrement);
    EXPECT_EQ(chainShape.indexes, seedShape.indexes);
  }
}

// Runs the chain one version at a time and compares the file with the history after each step, so
// a wrong step is reported at its own version and not at the end. Unlike the seed comparison, this
// one checks column order in every table.
TEST_F(UpgradeChainTest, EveryStepLeavesTheFileInTheFormOfTheHistory) {
  std::size_t count = 0;
  const SQLTableForm* forms = SQLSchemaHistoryForms(&count);
  // The forms must be listed by rising version; several tables may share one.
  for (std::size_t i = 1; i < count; ++i) ASSERT_LE(forms[i - 1].version, forms[i].version) << forms[i].table;

  openVersion1();
  for (std::int32_t v = 1; v <= 140; ++v) {
    SCOPED_TRACE(ns::format("version %d", v));
    // Version 1 is checked as written, before any step. After that, v = 2 runs the step from 1 to
    // 2, and so on up to 139 to 140.
    if (v > 1) SQLUpgradeRunSteps(v - 1, v);
    std::map<std::string, TableShape> file = schemaOf(gSQL);
    file.erase("sqlite_sequence");
    std::vector<std::string> fileTables, historyTables = SQLSchemaHistoryTables(v);
    for (const auto& [name, shape] : file) fileTables.push_back(name);
    // The file's names come out of a map and are already sorted, so the history's list is sorted
    // to match.
    std::sort(historyTables.begin(), historyTables.end());
    ASSERT_EQ(fileTables, historyTables);
    for (const std::string& table : historyTables) {
      std::vector<std::string> expected, actual;
      for (const SQLColumnDef& c : SQLParseColumns(SQLSchemaHistoryColumns(table.c_str(), v))) {
        // Table-level constraints, such as a composite key, are parsed along with the columns but
        // have no row of their own in the file's column list.
        if (c.constraint) continue;
        std::string type = c.type;
        // The history keeps the key clause as part of the type, while the file reports the bare
        // type: "INTEGER PRIMARY KEY AUTOINCREMENT" is cut to "INTEGER".
        for (const char* qualifier : {" PRIMARY KEY AUTOINCREMENT", " PRIMARY KEY"}) {
          std::size_t at = type.find(qualifier);
          if (at != std::string::npos) type.erase(at);
        }
        // The cast to unsigned char is required because toupper is undefined for negative char
        // values.
        for (char& ch : type) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        expected.push_back(c.name + " " + type);
      }
      for (const ColumnShape& c : file.at(table).columns) actual.push_back(c.name + " " + c.type);
      ASSERT_EQ(actual, expected) << table;
    }
  }
}

TEST_F(UpgradeChainTest, TheRowsOfVersion1ComeThroughTheChain) {
  openUpgraded();
  // Run 4 was on route 0: gone with its rows at step 6.
  EXPECT_EQ(queryString("SELECT group_concat(runID) FROM (SELECT runID FROM run ORDER BY runID)"), "1,2,3,5");
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM coordinate WHERE runID=4") +
                queryInt64("SELECT COUNT(*) FROM altitude WHERE runID=4"),
            0);
  // In SQLite, joining anything with NULL gives NULL, so this one string also shows that none of
  // the listed columns is NULL. The space at the end is followed by an empty userHash.
  EXPECT_EQ(queryString("SELECT startTime || ' ' || startTimeZone || ' ' || ascent || ' ' || stoppedTime || ' ' || "
                        "activityID || ' ' || runEditFlags || ' ' || userHash FROM run WHERE runID=1"),
            "2011-04-01 07:00:00.000 Europe/Zurich 120.0 60.0 1 31 ");
  // The state log rebuilt at step 7: a start at 0 and a stop at run time + stopped time.
  EXPECT_EQ(queryString("SELECT group_concat(timeOffset || ':' || runState, ' ') FROM "
                        "(SELECT * FROM runState WHERE runID=1 ORDER BY timeOffset)"),
            "0.0:1 1560.0:2");
  // Sequence IDs follow time, and a point gets a distance only when the ride was running at the one before.
  SQLStatement points("SELECT sequenceID, timeOffset, distanceDelta FROM coordinate WHERE runID=1 ORDER BY sequenceID");
  std::vector<std::string> rows;
  while (points.step() == SQLITE_ROW) {
    std::int32_t sequenceID = points.columnInt();
    double timeOffset = points.columnDouble();
    double distanceDelta = points.columnDouble();
    rows.push_back(ns::format("%d@%.0f:%.1f", sequenceID, timeOffset, distanceDelta));
  }
  // The ride runs from 0 to 1560. The point at 1560 still gets its distance because the ride was
  // running at 20, the point before it. The point at 1600 gets 0.0 because the ride had stopped by
  // 1560, and the first has no predecessor.
  EXPECT_EQ(rows, (std::vector<std::string>{"0@0:0.0", "1@10:11.1", "2@20:11.1", "3@1560:11.1", "4@1600:0.0"}));
  // Official runs: the median of route 1 by pace (run 1), the only run of route 2.
  EXPECT_EQ(queryString("SELECT group_concat(runID) FROM run WHERE official=1"), "1,3");
  EXPECT_EQ(queryInt64("SELECT selectedRouteID FROM kelvo WHERE key=1"), 1);
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM route WHERE name='No Route'"), 0);
  EXPECT_EQ(queryString("SELECT runViewSlots FROM settings WHERE key=1"), "7,9,10,13,15,0");
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM activityType"), 16);
}

TEST_F(UpgradeChainTest, TheLogShowsEveryStepOnceAndASecondLaunchDoesNothing) {
  openVersion1();
  SQLStatement::upgradeDatabase();
  std::string log = applogText(1000);
  EXPECT_NE(log.find("step 1 AddRunStateTable: version 1 to version 2"), std::string::npos);
  EXPECT_NE(log.find("step 93 FixRegisterUploadFiles: version 93 to version 94"), std::string::npos);
  EXPECT_NE(log.find("step 139 AddVoice3: version 139 to version 140"), std::string::npos);
  SQLStatement::classRelease();
  // Taken after the release and compared with a dump taken after the second launch has been
  // through the same calls.
  const std::string upgraded = rawDump(dbPath());

  SQLStatement::classInit();
  EXPECT_EQ(SQLStatement::databaseMaintenanceRequired(), 0);
  SQLStatement::upgradeDatabase();
  SQLStatement::classRelease();
  EXPECT_EQ(rawDump(dbPath()), upgraded);
  std::string after = applogText(1000);
  std::size_t first = after.find("step 1 AddRunStateTable");
  ASSERT_NE(first, std::string::npos);
  // Searching from one past the first hit finds a second entry if the step ran again.
  EXPECT_EQ(after.find("step 1 AddRunStateTable", first + 1), std::string::npos);
}

// A step that changes the file and then fails, by returning NO or by raising.
bool gStandInRaises = false;
// Drops a table and changes rows before failing, so the rollback has both schema and data to
// restore. With gStandInRaises set, the SELECT of an unknown column raises and the return is not
// reached.
bool failingStep(std::int32_t, std::int32_t) {
  SQLStatement::executeWithSQL("DROP TABLE coordinate");
  SQLStatement::executeWithSQL("UPDATE run SET notes='lost'");
  if (gStandInRaises) SQLStatement::executeWithSQL("SELECT noSuchColumn FROM run");
  return false;
}

// Both kinds of failure must reach the caller as an exception and leave the file's content equal
// to the dump taken before the upgrade. The failing entry sits well into the chain, so the work of
// the steps before it has to be undone too.
TEST_F(UpgradeChainTest, AFailingStepLeavesTheFileAtItsOldVersionUntouched) {
  for (bool raises : {false, true}) {
    SCOPED_TRACE(raises ? "raises" : "returns NO");
    // The second round uses the same path, so the file of the first is removed and a new version-1
    // file is written.
    std::filesystem::remove(dbPath());
    ASSERT_TRUE(writeVersion1Database(dbPath()));
    const std::string before = rawDump(dbPath());
    SQLUpgradeFunc saved = gSQLUpgradeFuncs[99];
    gSQLUpgradeFuncs[99] = failingStep;
    gStandInRaises = raises;
    SQLStatement::classInit();
    EXPECT_THROW(SQLStatement::upgradeDatabase(), kelvo::Exception);
    // EXPECT_THROW does not leave the test when it fails, so the real step is put back in either
    // case.
    gSQLUpgradeFuncs[99] = saved;
    SQLStatement::classRelease();
    EXPECT_EQ(rawDump(dbPath()), before);
  }
}

// The request files lie outside the database and are not covered by its rollback. The rewrite
// therefore has to wait until the upgrade has committed, which the failed first attempt checks.
TEST_F(UpgradeChainTest, QueuedRegistrationsAreEscapedOnceAndOnlyByACommittedUpgrade) {
  const std::string request = host_.documentsPath("3.upload2");
  const std::string original =
      "URL: http://localhost/register-2/\nInput: register\nParams: first-name=Ann Lee&x=a\"b\n";
  // The space becomes %20 and the quote mark %22, while & and = stay as separators. Escaping twice
  // would turn %20 into %2520 and fail the comparison.
  const std::string escaped =
      "URL: http://localhost/register-2/\nInput: register\nParams: first-name=Ann%20Lee&x=a%22b\n";
  writeFileBytes(request, original);
  const std::string other = host_.documentsPath("4.upload2");
  // This one also has a space in its parameters but is not a register request, so it must come
  // through unchanged.
  writeFileBytes(other, "Input: stats\nParams: a b\n");
  // The upload queue's part, as the application registers it.
  registerUpgradeWork();

  ASSERT_TRUE(writeVersion1Database(dbPath()));
  SQLUpgradeFunc saved = gSQLUpgradeFuncs[99];
  gSQLUpgradeFuncs[99] = failingStep;
  SQLStatement::classInit();
  EXPECT_THROW(SQLStatement::upgradeDatabase(), kelvo::Exception);
  gSQLUpgradeFuncs[99] = saved;
  SQLStatement::classRelease();
  EXPECT_EQ(readFileBytes(request), original);

  // The same file is tried again with the real step restored; the failed attempt left it at
  // version 1, so the whole chain runs this time.
  SQLStatement::classInit();
  SQLStatement::upgradeDatabase();
  EXPECT_EQ(readFileBytes(request), escaped);
  EXPECT_EQ(readFileBytes(other), "Input: stats\nParams: a b\n");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
