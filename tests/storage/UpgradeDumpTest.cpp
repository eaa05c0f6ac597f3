// Files with awkward rows (several rides, empty and one-point rides, ties,
// rows out of order, NULLs, state logs with stops and resumes) upgraded through
// the steps that rewrite the coordinate, altitude and location tables, and
// dumped whole at the versions after them. The dumps in
// tests/fixtures/upgrade/ were written by the row-by-row steps; the upgrade
// must reproduce them byte for byte. KELVO_UPDATE_GOLDEN=1 rewrites them.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "StorageTestSupport.h"
#include "TestPaths.h"
#include "UpgradeFixture.h"
#include "UpgradeFixtureFiles.h"
#include "ns/Format.h"
#include "storage/SQLUpgradeFuncs.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

const std::string kDumps = KELVO_TEST_FIXTURES "/upgrade/";

// Version-1 rows beyond the shared fixture's: coordinates, altitudes and
// locations out of time order, ties on time (kept in insertion order), NULL
// times and positions, a ride without points, a one-point ride, points of a
// run that does not exist and of no run at all.
constexpr const char* kMoreVersion1Rows = R"SQL(
INSERT INTO run VALUES (6, 2, '2011-04-06 07:00:00.000', 'UTC', 100.0, 20.0, 800.0, 3.0, 0);
INSERT INTO run VALUES (7, 1, '2011-04-07 07:00:00.000', 'UTC', 50.0, 0.0, 0.0, 0.0, 0);
INSERT INTO run VALUES (8, 2, '2011-04-08 07:00:00.000', 'UTC', 10.0, 0.0, 0.0, 0.0, 0);
INSERT INTO coordinate VALUES (6, 30.0, 46.1003, 7.2);
INSERT INTO coordinate VALUES (6, 10.0, 46.1001, 7.2);
INSERT INTO coordinate VALUES (6, 10.0, 46.1002, 7.2);
INSERT INTO coordinate VALUES (6, NULL, 46.1, 7.2);
INSERT INTO coordinate VALUES (6, 20.0, NULL, 7.2);
INSERT INTO coordinate VALUES (6, 25.0, 46.1004, NULL);
INSERT INTO coordinate VALUES (6, 10.0, 46.1005, 7.2001);
INSERT INTO coordinate VALUES (6, 120.0, 46.1006, 7.2001);
INSERT INTO coordinate VALUES (8, 0.0, 45.0, 6.0);
INSERT INTO coordinate VALUES (9, 5.0, 44.0, 5.0);
INSERT INTO coordinate VALUES (9, 0.0, 44.0001, 5.0);
INSERT INTO coordinate VALUES (NULL, 0.0, 43.0, 4.0);
INSERT INTO altitude VALUES (6, 10.0, 500.0);
INSERT INTO altitude VALUES (6, 0.0, 499.0);
INSERT INTO altitude VALUES (6, 10.0, NULL);
INSERT INTO altitude VALUES (6, NULL, 498.0);
INSERT INTO altitude VALUES (8, 0.0, 100.0);
INSERT INTO location VALUES (6, 10.0, 46.1001, 7.2, 500.0, 5.0, NULL);
INSERT INTO location VALUES (6, 0.0, 46.1, 7.2, 499.0, NULL, 8.0);
INSERT INTO location VALUES (6, 10.0, 46.1002, 7.2, 500.5, 5.0, 8.0);
INSERT INTO location VALUES (1, 5.0, 47.00005, 8.0, 411.0, 5.0, 8.0);
)SQL";

// Version-48 rides for the distances of step 48: state logs with stops,
// resumes and ties, a run with one entry, one without a log, one whose data is
// not to be loaded, points exactly at state changes, before the first entry
// and after the last, sequence IDs that do not start at 0, NULL positions.
constexpr const char* kVersion48Rows = R"SQL(
INSERT INTO route (routeID, name, compareRuns) VALUES (1, 'Hill loop', 1);
INSERT INTO run (runID, routeID, startTime, startTimeZone, runTime, stopTime, distance, climb, activityID,
  officialRoute, runEditFlags, calories, weight, dontLoadRunData) VALUES
  (1, 1, '2011-04-01 07:00:00.000', 'UTC', 1200.0, 300.0, 5000.0, 0.0, 1, 0, 31, 0.0, 0.0, 0),
  (2, 1, '2011-04-02 07:00:00.000', 'UTC', 100.0, 0.0, 500.0, 0.0, 1, 0, 31, 0.0, 0.0, 0),
  (3, 1, '2011-04-03 07:00:00.000', 'UTC', 100.0, 0.0, 500.0, 0.0, 1, 0, 31, 0.0, 0.0, 0),
  (4, 1, '2011-04-04 07:00:00.000', 'UTC', 100.0, 0.0, 500.0, 0.0, 1, 0, 31, 0.0, 0.0, 1),
  (5, 1, '2011-04-05 07:00:00.000', 'UTC', 200.0, 0.0, 500.0, 0.0, 1, 0, 31, 0.0, 0.0, 0),
  (6, 1, '2011-04-06 07:00:00.000', 'UTC', 200.0, 0.0, 500.0, 0.0, 1, 0, 31, 0.0, 0.0, 0);
INSERT INTO runState VALUES (1, 0.0, 1), (1, 600.0, 2), (1, 900.0, 1), (1, 1500.0, 2);
INSERT INTO runState VALUES (2, 0.0, 1);
INSERT INTO runState VALUES (4, 0.0, 1), (4, 100.0, 2);
INSERT INTO runState VALUES (5, 100.0, 2), (5, 0.1, 1), (5, 100.0, 1), (5, 200.0, 2);
INSERT INTO runState VALUES (6, 10.0, 1), (6, 20.0, 2), (6, 20.0, 1);
INSERT INTO coordinate (runID, sequenceID, timeOffset, latitude, longitude) VALUES
  (1, 0, 0.0, 47.0, 8.0), (1, 1, 300.0, 47.001, 8.0), (1, 2, 600.0, 47.002, 8.0), (1, 3, 700.0, 47.003, 8.0),
  (1, 4, 900.0, 47.004, 8.0), (1, 5, 901.0, 47.005, 8.0), (1, 6, 1200.0, NULL, 8.0), (1, 7, 1300.0, 47.007, 8.0),
  (1, 8, 1500.0, 47.008, 8.0), (1, 9, 1600.0, 47.009, 8.0), (1, 10, NULL, 47.010, NULL),
  (2, 0, -5.0, 46.0, 7.0), (2, 1, 0.0, 46.001, 7.0), (2, 2, 50.0, 46.002, 7.0),
  (3, 0, 0.0, 45.0, 6.0), (3, 1, 10.0, 45.001, 6.0),
  (4, 0, 0.0, 44.0, 5.0), (4, 1, 10.0, 44.001, 5.0),
  (5, 0, 0.0, 43.0, 4.0), (5, 1, 0.1, 43.001, 4.0), (5, 2, 50.0, 43.002, 4.0), (5, 3, 100.0, 43.003, 4.0),
  (5, 4, 150.0, 43.004, 4.0), (5, 5, 200.0, 43.005, 4.0), (5, 6, 250.0, 43.006, 4.0),
  (6, 5, 5.0, 42.0, 3.0), (6, 6, 10.0, 42.001, 3.0), (6, 7, 20.0, 42.002, 3.0), (6, 9, 30.0, 42.003, 3.0),
  (7, 0, 0.0, 41.0, 2.0), (7, 1, 1.0, 41.001, 2.0),
  (NULL, 0, 0.0, 40.0, 1.0), (NULL, 1, 1.0, 40.001, 1.0);
)SQL";

// Version-116 stop rows for the actions of step 116: rows at state changes
// and between them, stopped and not, runs of rows on one offset (an action 0
// makes the next row on its offset a detected one, and that one lets the row
// after it be 0 again), a run without a log, sequence IDs that do not start at
// 0, a run whose first row shares its offset with the last row of the run
// before it, NULLs, and rows stored out of order.
constexpr const char* kVersion116Rows = R"SQL(
INSERT INTO runState VALUES (1, 0.0, 1), (1, 600.0, 2), (1, 900.0, 1), (1, 1500.0, 2);
INSERT INTO runState VALUES (2, 5.0, 1), (3, 5.0, 1), (3, 10.0, 2), (3, 10.0, 1);
INSERT INTO runState VALUES (0, 0.0, 1), (7, NULL, 1), (8, 0.1, 1);
INSERT INTO stopDetection VALUES (1, 9, 900.0, 0), (1, 0, 0.0, 0), (1, 1, 0.0, 0), (1, 2, 0.0, 0), (1, 3, 0.0, 1),
  (1, 4, 300.0, 1), (1, 5, 300.0, 0), (1, 6, 600.0, 1), (1, 7, 600.0, 0), (1, 8, 600.0, 1), (1, 10, 900.0, 0),
  (1, 11, 1500.0, 0), (1, 12, 1500.0, 1), (1, 13, 1600.0, 0);
INSERT INTO stopDetection VALUES (2, 0, 5.0, 0), (3, 1, 5.0, 0), (3, 4, 10.0, 0), (3, 6, 10.0, 0), (3, 8, 10.0, 0),
  (3, 9, 10.0, 1), (3, 11, 10.0, 0);
INSERT INTO stopDetection VALUES (4, 0, 5.0, 1), (4, 1, 5.0, 0), (4, 2, 7.0, 0);
INSERT INTO stopDetection VALUES (NULL, 1, NULL, 0), (NULL, 0, 0.0, 0), (7, 0, 0.0, 2), (7, 1, 0.0, NULL),
  (7, 2, 0.0, 0), (8, 0, 0.1, 0), (8, 1, 0.1, 0), (8, 2, NULL, 1);
)SQL";

// Every table's definition and rows in stored order, reals written exactly.
std::string exactDumpOf(sqlite3* db) {
  std::string out;
  for (const auto& t : rawRows(db, "SELECT type, name, sql FROM sqlite_master ORDER BY type, name")) {
    out += t[0] + " " + t[1] + " " + t[2] + "\n";
    if (t[0] != "table") continue;
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT * FROM \"" + t[1] + "\" ORDER BY rowid";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) continue;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      out += "  ";
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_NULL: out += "NULL"; break;
          case SQLITE_INTEGER: out += std::to_string(sqlite3_column_int64(stmt, c)); break;
          case SQLITE_FLOAT: out += ns::format("%.17g", sqlite3_column_double(stmt, c)); break;
          default: out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))); break;
        }
        out += "|";
      }
      out += "\n";
    }
    sqlite3_finalize(stmt);
  }
  return out;
}

class UpgradeDumpTest : public DatabaseTest {
 protected:
  // A script of statements in one transaction.
  static void script(const char* text) {
    char* message = nullptr;
    const std::string all = std::string("BEGIN;") + text + "COMMIT;";
    const int rc = sqlite3_exec(gSQL, all.c_str(), nullptr, nullptr, &message);
    const std::string why = message ? message : "";
    sqlite3_free(message);
    if (rc != SQLITE_OK) sqlite3_exec(gSQL, "ROLLBACK", nullptr, nullptr, nullptr);
    ASSERT_EQ(rc, SQLITE_OK) << why;
  }

  // Runs the steps from `from` on the open file, comparing its dump with the
  // stored one at each of `versions` (ascending, each above `from`).
  static void upgradeComparing(const std::string& name, std::int32_t from, const std::set<std::int32_t>& versions) {
    const bool update = std::getenv("KELVO_UPDATE_GOLDEN") != nullptr;
    std::int32_t at = from;
    for (std::int32_t version : versions) {
      SQLUpgradeRunSteps(at, version);
      at = version;
      const std::string file = kDumps + name + "-at-" + std::to_string(version) + ".txt";
      const std::string dump = exactDumpOf(gSQL);
      if (update) {
        std::filesystem::create_directories(kDumps);
        writeFileBytes(file, dump);
        continue;
      }
      ASSERT_TRUE(std::filesystem::exists(file)) << file;
      // Compared line by line first, so a difference names its place.
      const std::string expected = readFileBytes(file);
      std::istringstream a(dump), b(expected);
      std::string lineA, lineB;
      for (int line = 1; std::getline(b, lineB); ++line) {
        ASSERT_TRUE(std::getline(a, lineA)) << file << ": ends before line " << line;
        ASSERT_EQ(lineA, lineB) << file << " line " << line;
      }
      EXPECT_EQ(dump, expected) << file;
    }
  }
};

TEST_F(UpgradeDumpTest, Version1RidesComeThroughTheRowRewritingStepsAsBefore) {
  std::string error;
  ASSERT_TRUE(writeVersion1Database(dbPath(), true, &error)) << error;
  SQLStatement::classInit();
  script(kMoreVersion1Rows);
  // 7: runs on route 0 deleted; 40: sequence IDs; 49: distances; 140: the end of the chain.
  upgradeComparing("rides-from-1", 1, {7, 38, 40, 49, 140});
}

TEST_F(UpgradeDumpTest, Version48StateLogsGiveTheDistancesAsBefore) {
  if (!copyUpgradeFixture(48, false, dbPath())) {
    std::string error;
    ASSERT_TRUE(writeVersion1Database(dbPath(), false, &error)) << error;
    SQLStatement::classInit();
    SQLUpgradeRunSteps(1, 48);
  } else {
    SQLStatement::classInit();
  }
  ASSERT_EQ(queryInt64("SELECT dbVersion FROM kelvo WHERE key=1"), 48);
  script(kVersion48Rows);
  upgradeComparing("states-from-48", 48, {49, 140});
}

// The coordinate rows of `rows` (VALUES lists of `columns`) stored in the order
// given on a fresh file at version `step` after `setup`, upgraded by that one
// step: the table as stored, in rowid order.
std::string coordinatesAfterStep(const std::string& path, std::int32_t step, const std::string& setup,
                                 const char* columns, const std::vector<const char*>& rows) {
  if (gSQL) SQLStatement::classRelease();
  std::filesystem::remove(path);
  if (!copyUpgradeFixture(step, false, path)) {
    std::string error;
    if (!writeVersion1Database(path, false, &error)) return "no file: " + error;
    SQLStatement::classInit();
    SQLUpgradeRunSteps(1, step);
  } else {
    SQLStatement::classInit();
  }
  std::string sql = "BEGIN;" + setup;
  for (const char* row : rows) sql += std::string("INSERT INTO coordinate (") + columns + ") VALUES " + row + ";";
  sql += "COMMIT;";
  if (sqlite3_exec(gSQL, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return "rows refused";
  SQLUpgradeRunSteps(step, step + 1);
  std::string out;
  for (const auto& row : rawRows(gSQL, "SELECT rowid, * FROM coordinate ORDER BY rowid")) {
    for (const std::string& value : row) out += value + "|";
    out += "\n";
  }
  return out;
}

std::string coordinatesAt49(const std::string& path, const std::vector<const char*>& rows) {
  return coordinatesAfterStep(path, 48,
                              "INSERT INTO run (runID, routeID, runTime, stopTime, distance, dontLoadRunData) VALUES "
                              "(1, 0, 100.0, 0.0, 0.0, 0), (2, 0, 100.0, 0.0, 0.0, 0);"
                              "INSERT INTO runState VALUES (1, 0.0, 1), (1, 20.0, 2), (1, 30.0, 1), (2, 0.0, 1);",
                              "runID, sequenceID, timeOffset, latitude, longitude", rows);
}

TEST_F(UpgradeDumpTest, Version39RowsStoredOutOfTimeOrderAreNumberedAsRowsInOrder) {
  const char* columns = "runID, timeOffset, latitude, longitude";
  // Integer and fractional times, and a tie kept in its stored order.
  const std::vector<const char*> inOrder = {
      "(1, 0, 47.0, 8.0)",      "(1, 5, 47.001, 8.0)",  "(1, 5.5, 47.002, 8.0)", "(1, 5.5, 47.0025, 8.0)",
      "(1, 9.25, 47.003, 8.0)", "(2, -1.0, 46.0, 7.0)", "(2, 3, 46.001, 7.0)",   "(3, 0.0, 45.0, 6.0)",
  };
  const std::string expected = coordinatesAfterStep(dbPath(), 39, "", columns, inOrder);
  ASSERT_NE(expected.find("47.0025"), std::string::npos) << expected;
  ASSERT_NE(expected.find("|2|1|3.0|46.001|"), std::string::npos) << expected;
  // Times back within a run, runs back, the first row last.
  const std::vector<std::vector<const char*>> shuffles = {
      {inOrder[1], inOrder[0], inOrder[2], inOrder[3], inOrder[4], inOrder[5], inOrder[6], inOrder[7]},
      {inOrder[5], inOrder[6], inOrder[7], inOrder[0], inOrder[1], inOrder[2], inOrder[3], inOrder[4]},
      {inOrder[1], inOrder[2], inOrder[3], inOrder[4], inOrder[5], inOrder[6], inOrder[7], inOrder[0]},
  };
  for (const auto& rows : shuffles) EXPECT_EQ(coordinatesAfterStep(dbPath(), 39, "", columns, rows), expected);
}

TEST_F(UpgradeDumpTest, Version48RowsStoredOutOfKeyOrderGetTheDistancesOfRowsInOrder) {
  const std::vector<const char*> inOrder = {
      "(1, 0, 0.0, 47.0, 8.0)",    "(1, 1, 10.0, 47.001, 8.0)", "(1, 2, 25.0, 47.002, 8.0)",
      "(1, 3, 35.0, 47.003, 8.0)", "(2, 0, 0.0, 46.0, 7.0)",    "(2, 1, 5.0, 46.001, 7.0)",
  };
  const std::string expected = coordinatesAt49(dbPath(), inOrder);
  ASSERT_NE(expected.find("47.003"), std::string::npos) << expected;
  // Integer keys out of order within a run, across runs, and the first row last.
  const std::vector<std::vector<const char*>> shuffles = {
      {inOrder[1], inOrder[0], inOrder[2], inOrder[3], inOrder[4], inOrder[5]},
      {inOrder[4], inOrder[5], inOrder[0], inOrder[1], inOrder[2], inOrder[3]},
      {inOrder[1], inOrder[2], inOrder[3], inOrder[4], inOrder[5], inOrder[0]},
  };
  for (const auto& rows : shuffles) EXPECT_EQ(coordinatesAt49(dbPath(), rows), expected);
}

TEST_F(UpgradeDumpTest, Version116StopRowsGetTheirActionsAsBefore) {
  if (!copyUpgradeFixture(116, false, dbPath())) {
    std::string error;
    ASSERT_TRUE(writeVersion1Database(dbPath(), false, &error)) << error;
    SQLStatement::classInit();
    SQLUpgradeRunSteps(1, 116);
  } else {
    SQLStatement::classInit();
  }
  ASSERT_EQ(queryInt64("SELECT dbVersion FROM kelvo WHERE key=1"), 116);
  script(kVersion116Rows);
  upgradeComparing("stops-from-116", 116, {117});
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
