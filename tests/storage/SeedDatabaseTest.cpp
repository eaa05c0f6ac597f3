// The seed built on first launch, compared with the version-140 format written
// out here by hand: tables, column order, declared types, keys, indexes and the
// default rows.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "StorageTestSupport.h"
#include "storage/SeedDatabase.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Builds the seed through the normal launch path and compares it with expectations held in three
// tables. kTables drives both the schema test and the default-row test, kDefaultRows is looked up
// by the same table names, and kIndexes drives the index test. Lists are flattened with join
// before they are compared, so the order of columns, keys, tables and indexes counts, not just
// their presence. The fixture opens the statement layer before each of its tests, and the
// inherited TearDown releases it if a test has not. The SeedDatabaseBuild tests do without the
// fixture and call the builder directly on paths of their own.
struct TableSpec {
  const char* name;
  const char* columns;     // "name TYPE, ..." in order
  // Empty for a table without a primary key, as with runState.
  const char* primaryKey;  // key columns in key order, comma-separated
  bool autoincrement;
};

// The entries stand in creation order, because the test lists sqlite_master by rowid and compares
// the two sequences. A new table therefore has to be entered at the place where the seed's SQL
// creates it. Names go into SQL text unquoted, so they must be plain identifiers.
const TableSpec kTables[] = {
    {"run",
     "runID INTEGER, routeID INTEGER, activityID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, runTime DOUBLE, "
     "stoppedTime DOUBLE, badGPSTime DOUBLE, distance DOUBLE, ascent DOUBLE, descent DOUBLE, calories DOUBLE, "
     "maxSpeed DOUBLE, minPace DOUBLE, weight DOUBLE, official BOOLEAN, runEditFlags INTEGER, dontLoadRunData BOOLEAN, "
     "batteryUsage DOUBLE, competitorID INTEGER, pathOnly BOOLEAN, import BOOLEAN, importDict TEXT, "
     "stopDetection BOOLEAN, calendarEventID TEXT, coordinateHasSpeed BOOLEAN, altitudeHasDistanceDelta BOOLEAN, "
     "altitudeHasClimbSpeed BOOLEAN, userHash TEXT, dailymileEntryID TEXT, notes TEXT",
     "runID", true},
    {"route",
     "routeID INTEGER, name TEXT, bmwEnabled BOOLEAN, competitorsEnabled BOOLEAN, officialEnabled BOOLEAN, "
     "showMapIcons BOOLEAN, showGraphsIcons BOOLEAN, officialDistance DOUBLE, officialTime DOUBLE, "
     "useOfficialDistance BOOLEAN",
     "routeID", true},
    {"activity",
     "activityID INTEGER, type TEXT, name TEXT, speedBased BOOLEAN, distanceMeasure INTEGER, selected BOOLEAN, "
     "inSummaries BOOLEAN, filterLocations BOOLEAN, nameIsDefaultName BOOLEAN",
     "activityID", false},
    {"activityType",
     "activityTypeID INTEGER, maxSpeed DOUBLE, rateTimeThreshold DOUBLE, rateDistanceThreshold DOUBLE, "
     "oldRateTimeThreshold DOUBLE, oldRateDistanceThreshold DOUBLE, stoppedTimeThreshold DOUBLE, "
     "stoppedDistanceThreshold DOUBLE, modified BOOLEAN, maxABDistance DOUBLE",
     "activityTypeID", false},
    {"competitor", "competitorID INTEGER, competitorIconID INTEGER, name TEXT, initials TEXT, share INTEGER",
     "competitorID", true},
    {"coordinate",
     "runID INTEGER, sequenceID INTEGER, timeOffset DOUBLE, latitude DOUBLE, longitude DOUBLE, distanceDelta DOUBLE, "
     "speed DOUBLE",
     "runID, sequenceID", false},
    {"altitude",
     "runID INTEGER, sequenceID INTEGER, timeOffset DOUBLE, altitude DOUBLE, distanceDelta DOUBLE, climbSpeed DOUBLE",
     "runID, sequenceID", false},
    {"runState", "runID INTEGER, timeOffset DOUBLE, runState INTEGER", "", false},
    {"stopDetection", "runID INTEGER, sequenceID INTEGER, timeOffset DOUBLE, action INTEGER", "runID, sequenceID",
     false},
    {"locationBlob", "runID INTEGER, blobID INTEGER, blob BLOB", "runID, blobID", false},
    {"emailUpdatesMailbox", "messageID INTEGER, timestamp TIMESTAMP, subject TEXT, toList TEXT, message TEXT",
     "messageID", true},
    {"voice",
     "voiceID TEXT, voiceLocale TEXT, voiceFileName TEXT, voiceSampleFileName TEXT, productIDSuffix TEXT, "
     "nameDict TEXT, descriptionDict TEXT",
     "voiceID", false},
    {"kelvo",
     "key INTEGER, dbVersion INTEGER, appLaunchCount INTEGER, selectedTabNumber INTEGER, tabOrder TEXT, "
     "runState INTEGER, currentRunID INTEGER, selectedRouteID INTEGER, appInstanceID TEXT, onStartPostID TEXT, "
     "noNoGPSWarning BOOLEAN, askedToFollow BOOLEAN, notes TEXT, lastImportCompetitorID INTEGER, "
     "selectedVoiceID TEXT",
     "key", false},
    {"settings",
     "key INTEGER, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, bestRunHas INTEGER, "
     "proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, runViewSlots TEXT, "
     "remoteControl BOOLEAN, appMapType INTEGER, distanceMarkersEnabled BOOLEAN, graphsLimitEnabled BOOLEAN, "
     "badGPSTimeEnabled BOOLEAN, badGPSTimeTimeLimit DOUBLE, badGPSTimePercentTime INTEGER, appOffline BOOLEAN, "
     "batterySaverTime DOUBLE, stopDetection BOOLEAN, periodicMapUpload BOOLEAN, useLocationServices BOOLEAN, "
     "screenOn INTEGER, gpxImportUseLocalTimeZone BOOLEAN, newRouteOfficialDistance DOUBLE, "
     "newRouteOfficialTime DOUBLE, defaultRouteID INTEGER, importCompetitorMe BOOLEAN, appUseCalories BOOLEAN",
     "key", false},
    {"support",
     "key INTEGER, debugMode BOOLEAN, showRunID BOOLEAN, demo BOOLEAN, demoRunID INTEGER, demoTimeRatio DOUBLE, "
     "fauxLocation BOOLEAN, fauxLocationRunID INTEGER, fauxlocationTimeRatio DOUBLE, locationRecords BOOLEAN",
     "key", false},
    {"register",
     "key INTEGER, status BOOLEAN, emailAddr TEXT, firstName TEXT, lastName TEXT, receiveNews BOOLEAN, "
     "regEmailAddr TEXT, emailEveryRun BOOLEAN",
     "key", false},
    {"announcements",
     "key INTEGER, remoteControl INTEGER, timeIntervalID INTEGER, distanceIntervalID INTEGER, onPassingEvent BOOLEAN, "
     "shorten BOOLEAN, volume DOUBLE, itemList TEXT, interruptMusic BOOLEAN",
     "key", false},
    {"calendar",
     "key INTEGER, syncEnabled BOOL, calendarTitle TEXT, calendarType INTEGER, titleItems TEXT, noteItems TEXT, "
     "allDayEnabled BOOLEAN",
     "key", false},
    {"twitter",
     "key INTEGER, requestToken TEXT, requestTokenSecret TEXT, accessToken TEXT, accessTokenSecret TEXT, userID TEXT, "
     "screenName TEXT, twitterEnabled BOOL, tweetOnStart BOOL, tweetOnStartItems TEXT, tweetOnStop BOOL, "
     "tweetOnStopItems TEXT, tweetOnContinue BOOL, tweetOnContinueItems TEXT, tweetOnDone BOOL, tweetOnDoneItems TEXT, "
     "tweetAtTimeInterval INTEGER, tweetAtTimeIntervalItems TEXT, tweetAtDistanceInterval INTEGER, "
     "tweetAtDistanceIntervalItems TEXT, twitterAnnouncementsType INTEGER, userWhiteList TEXT, promptOnDone BOOLEAN",
     "key", false},
    {"facebook",
     "key INTEGER, facebookEnabled BOOL, userName TEXT, postOnStart BOOL, postOnStartItems TEXT, postOnStop BOOL, "
     "postOnStopItems TEXT, postOnContinue BOOL, postOnContinueItems TEXT, postOnDone BOOL, postOnDoneItems TEXT, "
     "postAtTimeInterval INTEGER, postAtTimeIntervalItems TEXT, postAtDistanceInterval INTEGER, "
     "postAtDistanceIntervalItems TEXT, facebookAnnouncementsType INTEGER, userWhiteList TEXT, promptOnDone BOOLEAN, "
     "accessToken TEXT, expirationInterval DOUBLE, uid TEXT",
     "key", false},
    {"dailymile",
     "key INTEGER, dailymileEnabled BOOLEAN, accessToken TEXT, username TEXT, displayName TEXT, sendOnStart BOOLEAN, "
     "sendOnStartTitleItems TEXT, sendOnStartMessageItems TEXT, sendOnStop BOOLEAN, sendOnStopTitleItems TEXT, "
     "sendOnStopMessageItems TEXT, sendOnContinue BOOLEAN, sendOnContinueTitleItems TEXT, "
     "sendOnContinueMessageItems TEXT, sendOnDone BOOLEAN, sendOnDoneTitleItems TEXT, sendOnDoneMessageItems TEXT, "
     "sendAtTimeInterval INTEGER, sendAtTimeIntervalTitleItems TEXT, sendAtTimeIntervalMessageItems TEXT, "
     "sendAtDistanceInterval INTEGER, sendAtDistanceIntervalTitleItems TEXT, sendAtDistanceIntervalMessageItems TEXT, "
     "dailymileAnnouncementsType INTEGER, userWhiteList TEXT, promptOnDone BOOLEAN",
     "key", false},
    {"emailUpdates",
     "key INTEGER, emailUpdatesEnabled BOOL, sendOnStart BOOL, sendOnStartItems TEXT, sendOnStop BOOL, "
     "sendOnStopItems TEXT, sendOnContinue BOOL, sendOnContinueItems TEXT, sendOnDone BOOL, sendOnDoneItems TEXT, "
     "sendAtTimeInterval INTEGER, sendAtTimeIntervalItems TEXT, sendAtDistanceInterval INTEGER, "
     "sendAtDistanceIntervalItems TEXT, toList TEXT, promptOnDone BOOLEAN, fromNoReply BOOLEAN",
     "key", false},
};

// Default rows in SQLite's quote() form, column by column after key = 1.
const std::map<std::string, std::string> kDefaultRows = {
    {"kelvo", "140, 1, 0, '0,1,2,3,4,5,6,7,8', 0, -1, 0, '', '', 0, 0, '', -1, ''"},
    {"settings",
     "1, 0, 0, 1, 1, 0.0, '7,9,10,13,15,0', 0, 0, 1, 1, 1, 300.0, 20, 0, 1800.0, 0, 1, 1, 0, 0, 0.0, 0.0, 0, 0, 1"},
    {"support", "0, 0, 0, 0, 0.0, 0, 0, 1.0, 1"},
    {"register", "0, '', '', '', 1, '', 1"},
    {"announcements", "1, NULL, NULL, 0, 0, 1.0, '-1', 0"},
    {"calendar", "0, '', 0, '-1', '-1', 0"},
    {"twitter", "'', '', '', '', '', '', 1, 1, '-1', 0, '-1', 0, '-1', 1, '-1', 0, '-1', 0, '-1', 1, '', 0"},
    {"facebook", "1, '', 1, '-1', 0, '-1', 0, '-1', 1, '-1', 0, '-1', 0, '-1', 1, '', 0, '', 0.0, ''"},
    {"dailymile",
     "1, '', '', '', 1, '-1', '-1', 0, '-1', '-1', 0, '-1', '-1', 1, '-1', '-1', 0, '-1', '-1', 0, '-1', '-1', 1, '', "
     "1"},
    {"emailUpdates", "1, 1, '-1', 0, '-1', 0, '-1', 1, '-1', 0, '-1', 0, '-1', '', 0, 0"},
};

// One expected index: the table it belongs to and its columns.
struct IndexSpec {
  const char* name;
  const char* table;
  // In index order and joined with a comma and a space, so "runID, timeOffset" would not match an
  // index on timeOffset first.
  const char* columns;
};

// Also in creation order. The pairs on runID and sequenceID are explicit indexes that exist beside
// the ones SQLite makes for the composite primary keys of the same tables.
const IndexSpec kIndexes[] = {
    {"idxAltitudeRunIDSequenceID", "altitude", "runID, sequenceID"},
    {"idxAltitudeRunIDTimeOffset", "altitude", "runID, timeOffset"},
    {"idxCoordinateRunIDSequenceID", "coordinate", "runID, sequenceID"},
    {"idxCoordinateRunIDTimeOffset", "coordinate", "runID, timeOffset"},
    {"idxStopDetectionRunIDSequenceID", "stopDetection", "runID, sequenceID"},
    {"idxStopDetectionRunIDTimeOffset", "stopDetection", "runID, timeOffset"},
    {"idxLocationBlobRunIDBlobID", "locationBlob", "runID, blobID"},
    {"idxRouteName", "route", "name"},
    {"idxRunRunTime", "run", "runTime"},
    {"idxRunStartTime", "run", "startTime"},
    {"idxRunRouteID", "run", "routeID"},
    {"idxRunStateRunIDTimeOffset", "runState", "runID, timeOffset"},
};

// The separator is added once something has been written, so {"runID", "sequenceID"} gives "runID,
// sequenceID" and an empty list gives "". An empty first part would leave no trace, but the values
// joined here are names or quote() results, where even an empty string shows as two quote marks.
std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

std::vector<std::string> columnNames(const std::string& table) {
  std::vector<std::string> names;
  SQLStatement stmt(("PRAGMA table_info(" + table + ")").c_str());
  while (stmt.step() == SQLITE_ROW) {
    // The first result column is cid. Each column call moves on to the next one, so it has to be
    // skipped before the name can be read.
    stmt.columnSkip();
    names.push_back(stmt.columnNSString());
  }
  return names;
}

class SeedDatabaseTest : public DatabaseTest {
 protected:
  // The home is fresh for each test and has no database yet, so opening the statement layer here
  // is what produces the seed under test.
  void SetUp() override { SQLStatement::classInit(); }
};

TEST_F(SeedDatabaseTest, TablesHaveTheirColumnsTypesAndKeysInOrder) {
  std::vector<std::string> expectedTables;
  for (const TableSpec& spec : kTables) {
    SCOPED_TRACE(spec.name);
    expectedTables.push_back(spec.name);
    std::vector<std::string> columns;
    std::vector<std::pair<int, std::string>> keyColumns;
    SQLStatement info((std::string("PRAGMA table_info(") + spec.name + ")").c_str());
    while (info.step() == SQLITE_ROW) {
      info.columnSkip();  // cid
      std::string name = info.columnNSString();
      std::string type = info.columnNSString();
      bool notNull = info.columnBOOL();
      // A null pointer means that the column has no DEFAULT clause. The default rows must
      // therefore get their values from the INSERT.
      const char* defaultValue = info.columnText();
      int pk = info.columnInt();
      EXPECT_FALSE(notNull) << name;
      EXPECT_EQ(defaultValue, nullptr) << name;
      columns.push_back(name + " " + type);
      // pk is 0 for a column outside the key and otherwise its position in the key, counted from
      // 1. For coordinate, runID gives 1 and sequenceID gives 2.
      if (pk > 0) keyColumns.emplace_back(pk, name);
    }
    EXPECT_EQ(join(columns), spec.columns);
    std::sort(keyColumns.begin(), keyColumns.end());
    std::vector<std::string> keys;
    for (auto& k : keyColumns) keys.push_back(k.second);
    EXPECT_EQ(join(keys), spec.primaryKey);

    std::string createSQL = queryString(
        (std::string("SELECT sql FROM sqlite_master WHERE type='table' AND name='") + spec.name + "'").c_str());
    EXPECT_EQ(createSQL.find("AUTOINCREMENT") != std::string::npos, spec.autoincrement) << createSQL;
    // The seed declares no foreign keys, so deleting a run does not cascade to its points through
    // the schema.
    EXPECT_EQ(createSQL.find("REFERENCES"), std::string::npos);
  }

  std::vector<std::string> actualTables;
  // The name filter leaves out sqlite_sequence, which SQLite creates by itself as soon as a table
  // uses AUTOINCREMENT.
  SQLStatement list("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
  while (list.step() == SQLITE_ROW) actualTables.push_back(list.columnNSString());
  EXPECT_EQ(join(actualTables), join(expectedTables));
}

// Whether a table should hold a row is decided by its presence in kDefaultRows. Listed tables must
// have exactly one row, with key 1, and the others must be empty.
TEST_F(SeedDatabaseTest, SingleRowTablesHoldTheirDefaultRowAndTheOthersAreEmpty) {
  for (const TableSpec& spec : kTables) {
    SCOPED_TRACE(spec.name);
    std::int64_t rows = queryInt64((std::string("SELECT COUNT(*) FROM ") + spec.name).c_str());
    auto row = kDefaultRows.find(spec.name);
    if (row == kDefaultRows.end()) {
      EXPECT_EQ(rows, 0);
      continue;
    }
    // An assertion and not an expectation, because the SELECT below needs that row to exist.
    ASSERT_EQ(rows, 1);
    std::vector<std::string> quoted;
    for (const std::string& column : columnNames(spec.name)) {
      // The key is left out of the expected text; the WHERE clause already fixes it at 1.
      if (column == "key") continue;
      // quote() writes a value as an SQL literal, which keeps the storage class visible: NULL, ''
      // and 0 stay distinct, and a real zero shows as 0.0 where an integer shows as 0. A plain
      // read through the statement layer would blur some of these.
      quoted.push_back("quote(" + column + ")");
    }
    std::vector<std::string> values;
    SQLStatement stmt(("SELECT " + join(quoted) + " FROM " + spec.name + " WHERE key=1").c_str());
    ASSERT_EQ(stmt.step(), SQLITE_ROW);
    // The result has one column for each quoted name, so the count of names bounds the reads.
    for (std::size_t i = 0; i < quoted.size(); ++i) values.push_back(stmt.columnNSString());
    EXPECT_EQ(join(values), row->second);
  }
  // The counters of the AUTOINCREMENT keys start untouched.
  EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM sqlite_sequence"), 0);
}

// Checks the owner, the columns and the absence of UNIQUE for each listed index, then compares the
// full list of names so that an extra index fails as well.
TEST_F(SeedDatabaseTest, IndexesAreThePlainOnesListed) {
  std::vector<std::string> expected;
  for (const IndexSpec& spec : kIndexes) {
    SCOPED_TRACE(spec.name);
    expected.push_back(spec.name);
    EXPECT_EQ(
        queryString((std::string("SELECT tbl_name FROM sqlite_master WHERE type='index' AND name='") + spec.name + "'")
                        .c_str()),
        spec.table);
    std::vector<std::string> columns;
    SQLStatement info((std::string("PRAGMA index_info(") + spec.name + ")").c_str());
    while (info.step() == SQLITE_ROW) {
      info.columnSkip();
      info.columnSkip();
      columns.push_back(info.columnNSString());
    }
    EXPECT_EQ(join(columns), spec.columns);
    std::string sql =
        queryString((std::string("SELECT sql FROM sqlite_master WHERE name='") + spec.name + "'").c_str());
    EXPECT_EQ(sql.find("UNIQUE"), std::string::npos) << sql;
  }
  // Apart from SQLite's own indexes of the composite keys, nothing else.
  std::vector<std::string> actual;
  // The indexes SQLite makes for primary keys have NULL in the sql column, while those from a
  // CREATE INDEX statement keep their text there.
  SQLStatement list("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY rowid");
  while (list.step() == SQLITE_ROW) actual.push_back(list.columnNSString());
  EXPECT_EQ(join(actual), join(expected));
}

// Runs the maintenance twice, once on the connection that opened the new seed and once after a
// release and a new init, as on a second launch. The first run is checked by counting changed
// rows, the second by comparing the file byte for byte.
TEST_F(SeedDatabaseTest, PassesTheLaunchCheckAndTheUpgradeLeavesItAlone) {
  EXPECT_EQ(SQLStatement::databaseMaintenanceRequired(), 0);
  EXPECT_EQ(SQLStatement::getAppLaunchCount(), 1);
  // This counter covers rows touched by INSERT, UPDATE and DELETE on this connection. It does not
  // count schema changes, which the byte comparison further down would show.
  std::int64_t changesBefore = sqlite3_total_changes64(gSQL);
  SQLStatement::databaseMaintenance();
  EXPECT_EQ(sqlite3_total_changes64(gSQL), changesBefore);
  EXPECT_EQ(SQLStatement::transactionDepth(), 0);
  // The layer is released before the file is read, so the bytes are those of a closed database.
  SQLStatement::classRelease();
  std::string before = readFileBytes(dbPath());
  SQLStatement::classInit();
  SQLStatement::databaseMaintenance();
  SQLStatement::classRelease();
  EXPECT_EQ(readFileBytes(dbPath()), before);
}

// Covers two details of the format that readers depend on: interval IDs stored as NULL, and a
// column whose declared name has a lower-case l where other SQL may write a capital.
TEST_F(SeedDatabaseTest, NullIntervalIDsReadAsZeroAndTheRatioColumnAnswersToBothSpellings) {
  SQLStatement stmt("SELECT timeIntervalID, distanceIntervalID FROM announcements WHERE key=1");
  ASSERT_EQ(stmt.step(), SQLITE_ROW);
  EXPECT_EQ(stmt.columnInt(), 0);
  EXPECT_EQ(stmt.columnInt(), 0);
  // Zero from columnInt does not tell a stored 0 from NULL, so the NULLs are confirmed in SQL.
  EXPECT_EQ(
      queryInt64("SELECT COUNT(*) FROM announcements WHERE timeIntervalID IS NULL AND distanceIntervalID IS NULL"), 1);

  // SQLite matches column names without regard to case, and column_inTable has to agree. Otherwise
  // code asking for the other spelling would take the column for missing.
  EXPECT_TRUE(SQLStatement::column_inTable("fauxlocationTimeRatio", "support"));
  EXPECT_TRUE(SQLStatement::column_inTable("fauxLocationTimeRatio", "support"));
  // Writes under one spelling and reads under the other to show that both reach the same column.
  // 2.5 is exact in binary, so plain equality is enough.
  SQLStatement::executeWithSQL("UPDATE support SET fauxLocationTimeRatio=2.5 WHERE key=1");
  SQLStatement read("SELECT fauxlocationTimeRatio FROM support WHERE key=1");
  read.step();
  EXPECT_EQ(read.columnDouble(), 2.5);
}

// The existing content is not a database, so any write by the builder would show in the final
// comparison. The caller must also get a message along with the false result.
TEST(SeedDatabaseBuild, RefusesToReplaceAnExistingFile) {
  TestHost host;
  std::string path = host.documentsPath("existing.db");
  writeFileBytes(path, "the user's bytes");
  std::string error;
  EXPECT_FALSE(createSeedDatabaseAtPath(path, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(readFileBytes(path), "the user's bytes");
}

// The seed is built without a journal or SQLite's syncs; what it stores must be the very
// bytes an ordinary journaled, synced build of the same SQL writes.
TEST(SeedDatabaseBuild, WritesTheSameBytesAsAJournaledBuild) {
  TestHost host;
  std::string seed = host.documentsPath("seed.db");
  std::string error;
  ASSERT_TRUE(createSeedDatabaseAtPath(seed, &error)) << error;
  // Nothing may be left beside the new file: SQLite could take a leftover journal for one that
  // needs rolling back.
  EXPECT_FALSE(std::filesystem::exists(seed + "-journal"));

  std::string plain = host.documentsPath("plain.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(plain.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
  // The whole script runs as one transaction. SQLite's header counts committed changes, so
  // splitting the same SQL over several commits would give different bytes. COMMIT is appended
  // directly, which requires the seed SQL to end with a finished statement.
  std::string script = std::string("BEGIN TRANSACTION;\n") + SeedDatabaseSQL() + "COMMIT;\n";
  EXPECT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_close(db), SQLITE_OK);

  std::string seedBytes = readFileBytes(seed), plainBytes = readFileBytes(plain);
  // readFileBytes returns an empty string for a file it cannot open, and two empty strings would
  // compare equal. The minimum size rules that out.
  ASSERT_GT(seedBytes.size(), 4096u);
  // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the binary content
  // of both files.
  EXPECT_TRUE(seedBytes == plainBytes) << "sizes " << seedBytes.size() << " and " << plainBytes.size();
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
