// Single steps and their data: a file is built at version v from the
// reconstructed version-1 file (UpgradeFixture.h) by the steps themselves, rows
// are added in that version's form, and the rest of the chain runs.
#include <filesystem>
#include <fstream>

#include "StorageTestSupport.h"
#include "UpgradeFixture.h"
#include "UpgradeFixtureFiles.h"
#include "ek/EventStore.h"
#include "foundation/Identity.h"
#include "foundation/SupportKey.h"
#include "ns/Bundle.h"
#include "ns/FileManager.h"
#include "platform/Environment.h"
#include "storage/ActivityType.h"
#include "storage/SQLUpgradeFuncs.h"
#include "support/Moments.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// A test opens a file at one version, adds rows in that version's form, then runs the rest of the
// chain or a chosen range of steps. Tests that use several files end each round with classRelease
// and the removal of dbPath(), so that the next openAt starts from a new file.
class UpgradeStepsTest : public DatabaseTest {
 protected:
  // A file at `version` without rows in its multi-row tables.
  void openAt(std::int32_t version) {
    // Both branches put the file in place before classInit and have to end at the same version,
    // which the last line of the method checks.
    if (copyUpgradeFixture(version, false, dbPath())) {
      SQLStatement::classInit();
    } else {
      std::string error;
      ASSERT_TRUE(writeVersion1Database(dbPath(), false, &error)) << error;
      SQLStatement::classInit();
      // The range runs up to the second version and no further: (1, 38) leaves a file whose
      // dbVersion is 38. A file for version 1 needs no step at all.
      if (version > 1) SQLUpgradeRunSteps(1, version);
    }
    ASSERT_EQ(queryInt64("SELECT dbVersion FROM kelvo WHERE key=1"), version);
  }
  static void sql(const std::string& text) { SQLStatement::executeWithSQL(text.c_str()); }
};

// The result depends on where the chain starts: from 101 a step that sets gResetActivityTypes
// still lies ahead, from 131 none does.
TEST_F(UpgradeStepsTest, ActivityTypesAreResetOnlyWhenAFlaggingStepRan) {
  struct Case {
    std::int32_t version;
    bool reset;
  };
  for (Case c : {Case{101, true}, Case{131, false}}) {
    SCOPED_TRACE(ns::format("from version %d", c.version));
    openAt(c.version);
    // Building the file ran flagging steps of its own.
    gResetActivityTypes = false;
    // The made-up speed 99.0 is a marker: a reset replaces the row with the defaults, and without
    // one this single row has to come through untouched.
    sql("INSERT INTO activityType (activityTypeID, maxSpeed) VALUES (0, 99.0)");
    SQLStatement::upgradeDatabase();
    EXPECT_EQ(gResetActivityTypes, c.reset);
    if (c.reset) {
      EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM activityType"), kActivityTypeCount);
      SQLStatement row("SELECT maxSpeed, maxABDistance FROM activityType WHERE activityTypeID=0");
      row.step();
      EXPECT_DOUBLE_EQ(row.columnDouble(), gActivityTypeDefaults[0].maxSpeed);
      EXPECT_DOUBLE_EQ(row.columnDouble(), gActivityTypeDefaults[0].maxABDistance);
    } else {
      EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM activityType"), 1);
      EXPECT_EQ(queryString("SELECT maxSpeed FROM activityType"), "99.0");
    }
    SQLStatement::classRelease();
    std::remove(dbPath().c_str());
  }
}

// The two rounds show that the extra route is made only when a run needs it. Both runs go in with
// officialRoute 0, so official=1 at the end can only come from the steps.
TEST_F(UpgradeStepsTest, RunsWithoutARouteAtVersion38GetTheirOwnRouteAndAnOfficialRun) {
  for (bool unfiled : {false, true}) {
    SCOPED_TRACE(unfiled ? "a run on route 0" : "no run on route 0");
    openAt(38);
    sql("INSERT INTO route (routeID, name) VALUES (1, 'Hill loop')");
    sql("INSERT INTO run (runID, routeID, startTime, runTime, stopTime, distance, climb, activityID, officialRoute) "
        "VALUES (1, 1, '2011-04-01 07:00:00.000', 1500, 0, 5000, 0, 1, 0)");
    if (unfiled) {
      sql("INSERT INTO run (runID, routeID, startTime, runTime, stopTime, distance, climb, activityID, officialRoute) "
          "VALUES (2, 0, '2011-04-02 07:00:00.000', 600, 0, 2000, 0, 1, 0)");
    }
    SQLStatement::upgradeDatabase();
    EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM route WHERE name='No Route'"), unfiled ? 1 : 0);
    EXPECT_EQ(queryInt64("SELECT COUNT(*) FROM run WHERE routeID=0"), 0);
    if (unfiled) {
      // In SQL || joins text, so "000" says that all three flags of the new route are off, one
      // digit for each.
      EXPECT_EQ(queryString("SELECT bmwEnabled || competitorsEnabled || officialEnabled FROM route r JOIN run u "
                            "ON u.routeID=r.routeID WHERE u.runID=2 AND r.name='No Route'"),
                "000");
    }
    // Each run is the only one on its route, run 1 on 'Hill loop' and run 2 on the new 'No Route',
    // so each becomes official.
    EXPECT_EQ(queryString("SELECT group_concat(runID) FROM run WHERE official=1"), unfiled ? "1,2" : "1");
    SQLStatement::classRelease();
    std::remove(dbPath().c_str());
  }
}

TEST_F(UpgradeStepsTest, StopDetectionRowsBecomeActionsByTheRunStateLogAtVersion116) {
  openAt(116);
  // The log holds a start at 0, a stop at 100 and a start at 200. A row that matches an entry in
  // time and direction becomes the user's action, 0 for a start or 1 for a stop; otherwise it
  // becomes a detected one, 2 for a restart or 3 for a stop.
  sql("INSERT INTO runState VALUES (1, 0.0, 1), (1, 100.0, 2), (1, 200.0, 1)");
  struct Row {
    double timeOffset;
    int stopped;
    int action;
  };
  const Row rows[] = {
      {0.0, 0, 0},    // started at a logged start
      {50.0, 1, 3},   // detected stop
      {60.0, 0, 2},   // detected restart
      {100.0, 1, 1},  // the user's stop
      {200.0, 0, 0},  // the user's resume
      {200.0, 1, 3},  // same instant as a start just logged: detected
  };
  for (int i = 0; i < 6; ++i) {
    sql(ns::format("INSERT INTO stopDetection VALUES (1, %d, %.1f, %d)", i, rows[i].timeOffset, rows[i].stopped));
  }
  SQLStatement::upgradeDatabase();
  SQLStatement read("SELECT sequenceID, action FROM stopDetection WHERE runID=1 ORDER BY sequenceID");
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(read.step(), SQLITE_ROW);
    EXPECT_EQ(read.columnInt(), i);
    EXPECT_EQ(read.columnInt(), rows[i].action) << "row " << i;
  }
}

TEST_F(UpgradeStepsTest, TwelveHourStartTimesAtVersion69AreRewrittenAndOthersKeepTheirHash) {
  struct Case {
    const char* before;
    const char* after;
    const char* userHash;
  };
  // A rewritten row loses its userHash, and one left alone keeps it. 02 PM becomes 14, 12 AM
  // becomes 00 and 12 PM stays 12. The German markers end in a dot of their own, hence two dots
  // before the milliseconds. The last case does contain a dot, but with 18 characters it is too
  // short to be rewritten.
  const Case cases[] = {
      {"2011-05-01 14:30:00.123", "2011-05-01 14:30:00.123", "kept"},
      {"2011-05-01 02:30:00 PM.123", "2011-05-01 14:30:00.123", ""},
      {"2011-05-01 12:10:00 AM.000", "2011-05-01 00:10:00.000", ""},
      {"2011-05-01 12:10:00 PM.000", "2011-05-01 12:10:00.000", ""},
      {"2011-05-01 03:04:05 nachm..250", "2011-05-01 15:04:05.250", ""},
      {"2011-05-01 09:04:05 vorm..250", "2011-05-01 09:04:05.250", ""},
      {"2011-05-01 02:30:00 PM", "2011-05-01 02:30:00 PM", "kept"},  // no "." to find: left alone
      {"garbage", "garbage", "kept"},                                // too short: left alone
      // Shorter than the 19 characters the minutes and seconds are taken from: left alone.
      {"2011-05-01 2:30 p.", "2011-05-01 2:30 p.", "kept"},
  };
  openAt(69);
  int runID = 0;
  for (const Case& c : cases) {
    sql(ns::format("INSERT INTO run (runID, routeID, startTime, userHash) VALUES (%d, 1, '%s', 'kept')", ++runID,
                   c.before));
  }
  SQLStatement::upgradeDatabase();
  runID = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    SQLStatement read("SELECT startTime, userHash FROM run WHERE runID=?");
    read.bindInt(++runID);
    ASSERT_EQ(read.step(), SQLITE_ROW);
    EXPECT_EQ(read.columnNSString(), c.after);
    EXPECT_EQ(read.columnNSString(), c.userHash);
  }
}

// Step 3 reads every start time as a date and writes it back: from version 1 or 2, a ride of any year keeps
// its start to the millisecond through the whole chain.
TEST_F(UpgradeStepsTest, StartTimesKeepTheirMillisecondsThroughTheChain) {
  const std::vector<std::string> moments = storedMoments();
  for (std::int32_t version : {1, 2}) {
    SCOPED_TRACE(ns::format("from version %d", version));
    openAt(version);
    sql("INSERT INTO route (routeID, selected, name) VALUES (1, 1, 'Hill loop')");
    int runID = 0;
    for (const std::string& moment : moments) {
      sql(
          ns::format("INSERT INTO run (runID, routeID, startTimeUTC, startTimeZone, runTime, pauseTime, distance, "
                     "elevationGain, inProgress) VALUES (%d, 1, '%@', 'Europe/Zurich', 600, 0, 2000, 0, 0)",
                     ++runID, moment));
    }
    SQLStatement::upgradeDatabase();
    // This is the chain's last version, so the number has to change whenever a step is added at
    // the end.
    ASSERT_EQ(queryInt64("SELECT dbVersion FROM kelvo WHERE key=1"), 140);
    SQLStatement read("SELECT startTime FROM run ORDER BY runID");
    for (const std::string& moment : moments) {
      ASSERT_EQ(read.step(), SQLITE_ROW);
      EXPECT_EQ(read.columnNSString(), moment);
    }
    // The statement is still in scope here, so it is reset before the database is released.
    read.reset();
    SQLStatement::classRelease();
    std::remove(dbPath().c_str());
  }
}

// Each case stops right after the steps it is about, so that later steps cannot change the columns
// its query reads.
TEST_F(UpgradeStepsTest, SettingsRowsCarryTheirValuesThroughTheirSteps) {
  // Each case: the version to build, what to put in, the version to stop at, the check.
  struct Case {
    std::int32_t from;
    const char* setup;
    std::int32_t to;
    const char* query;
    const char* expected;
  };
  // From 2 to 3, run 1 has no stop in its log and gets a row with state 4 at runTime plus
  // pauseTime, 100 + 5 = 105.0; run 2 has its stop at 10.0 and gets none. From 121 to 122, the
  // display 4 becomes the last of six slots. From 109 to 110, type 15 joins a table that has rows,
  // but an empty table stays empty.
  const Case cases[] = {
      {70, "UPDATE register SET status=1", 71, "SELECT emailEveryRun FROM register", "0"},
      {70, "UPDATE register SET status=0", 71, "SELECT emailEveryRun FROM register", "1"},
      {90, "UPDATE support SET facebookEnabled=1", 92, "SELECT facebookEnabled FROM support", "1"},
      {96, "UPDATE kelvo SET selectedRouteID=7", 97, "SELECT selectedRouteID || typeof(selectedRouteID) FROM kelvo",
       "7integer"},
      {121, "UPDATE settings SET runViewDisplay=4", 122, "SELECT runViewSlots FROM settings", "7,9,10,13,15,4"},
      {31, "INSERT INTO route (routeID, selected, name) VALUES (3, 0, 'a'), (4, 1, 'b')", 32,
       "SELECT selectedRouteID FROM kelvo", "4"},
      {112, "INSERT INTO route (routeID, name, compareRuns) VALUES (1, 'a', 1), (2, 'b', 0)", 113,
       "SELECT group_concat(bmwEnabled || competitorsEnabled || officialRouteEnabled || showMapIcons || "
       "showGraphsIcons, ' ') FROM route",
       "11111 00000"},
      {109, "INSERT INTO activityType (activityTypeID, maxSpeed) VALUES (0, 1.0)", 110,
       "SELECT group_concat(activityTypeID) FROM activityType", "0,15"},
      {109, "", 110, "SELECT COUNT(*) FROM activityType", "0"},
      {2,
       "INSERT INTO run (runID, runTime, pauseTime) VALUES (1, 100, 5), (2, 10, 0); "
       "INSERT INTO runState VALUES (1, 0.0, 1), (2, 0.0, 1), (2, 10.0, 2)",
       3, "SELECT group_concat(runID || ':' || timeOffset || ':' || runState, ' ') FROM runState",
       "1:0.0:1 2:0.0:1 2:10.0:2 1:105.0:4"},
      // A start time that does not read as a date is kept, not emptied.
      {3,
       "INSERT INTO run (runID, routeID, startTimeUTC) VALUES (1, 1, 'yesterday'), (2, 1, '2011-04-01 07:00:00.000')",
       4, "SELECT group_concat(startTimeUTC, '|') FROM run", "yesterday|2011-04-01 07:00:00.000"},
      {56, "UPDATE announcements SET timeIntervalID=3, shorten=1", 57,
       "SELECT ifnull(timeIntervalID, 'NULL') || shorten || remoteControl FROM announcements", "NULL11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ns::format("%d..%d %s", c.from, c.to, c.setup));
    openAt(c.from);
    if (*c.setup) {
      char* message = nullptr;
      // sqlite3_exec runs every statement in the string, which the case from version 2 needs for
      // its two INSERTs, and it supplies a text for the failure message.
      ASSERT_EQ(sqlite3_exec(gSQL, c.setup, nullptr, nullptr, &message), SQLITE_OK) << message;
    }
    SQLUpgradeRunSteps(c.from, c.to);
    EXPECT_EQ(queryString(c.query), c.expected);
    SQLStatement::classRelease();
    std::remove(dbPath().c_str());
  }
}

TEST_F(UpgradeStepsTest, ActivityNamesThatAreTheTypesDefaultNameAreMarkedAtVersion67) {
  openAt(67);
  // Rows 1 and 3 carry the default name of their own type. 'Morning' is no default name, and row 4
  // has the run name under type 20, so a default name counts only for the type it belongs to.
  sql(
      ns::format("INSERT INTO activity (activityID, type, name) VALUES (1, '0', '%@'), (2, '0', 'Morning'), "
                 "(3, '1', '%@'), (4, '20', '%@')",
                 LocStr("DefaultActivityNameForRun"), ns::format("%@", LocStr("DefaultActivityNameForWalk")),
                 LocStr("DefaultActivityNameForRun")));
  // Case does not matter.
  sql("UPDATE activity SET name=upper(name) WHERE activityID=3");
  SQLUpgradeRunSteps(67, 68);
  EXPECT_EQ(queryString("SELECT group_concat(nameIsType) FROM (SELECT nameIsType FROM activity ORDER BY activityID)"),
            "1,0,1,0");
}

// Without ICU, SQLite's upper() and lower() fold ASCII letters only, so a comparison built on them
// would miss the first row, whose accented letter is a capital.
TEST_F(UpgradeStepsTest, DefaultActivityNamesMatchIgnoringTheCaseOfEveryLetter) {
  openAt(67);
  // A language whose default name for cycling is not plain ASCII.
  const std::string res = host_.home() + "/res";
  std::filesystem::create_directories(res + "/fr.lproj");
  std::ofstream(res + "/fr.lproj/Localizable.strings") << "\"DefaultActivityNameForCycle\" = \"V\xC3\xA9lo\";\n";
  // Folder and language are set before the bundle is reset, so that the upgrade step below finds
  // the French name.
  platform::Environment::current().resourcesDir = res;
  platform::Environment::current().preferredLanguages = {"fr"};
  ns::Bundle::resetForTesting();
  // The bytes C3 89 and C3 A9 are the capital and the small accented e in UTF-8. 'VELO' has a
  // plain E and must not match: case is ignored, the accent is not.
  sql("INSERT INTO activity (activityID, type, name) VALUES (1, '3', 'V\xC3\x89LO'), (2, '3', 'v\xC3\xa9lo'), "
      "(3, '3', 'VELO')");
  SQLUpgradeRunSteps(67, 68);
  EXPECT_EQ(queryString("SELECT group_concat(nameIsType) FROM (SELECT nameIsType FROM activity ORDER BY activityID)"),
            "1,1,0");
}

TEST_F(UpgradeStepsTest, CoordinateDistancesAtVersion48StayWithinTheirOwnRun) {
  openAt(48);
  // Run 1 is running throughout. Run 2 lost its first row and was stopped throughout:
  // its rows neither reach back to run 1's last point nor read run 1's states.
  sql("INSERT INTO runState (runID, timeOffset, runState) VALUES (1, 0.0, 1), (2, 0.0, 2)");
  sql("INSERT INTO coordinate (runID, sequenceID, timeOffset, latitude, longitude) VALUES "
      "(1, 0, 0.0, 45.0, 7.0), (1, 1, 10.0, 45.001, 7.0), (2, 1, 0.0, 46.0, 7.0), (2, 2, 10.0, 46.001, 7.0)");
  SQLUpgradeRunSteps(48, 49);
  SQLStatement read("SELECT runID, sequenceID, distanceDelta FROM coordinate ORDER BY runID, sequenceID");
  // 0.001 degrees of latitude is about 111 metres, as expected for run 1's second row. Run 2's
  // points lie just as far apart but count 0, because that run was stopped. Measured from run 1's
  // last point, 0.999 degrees away, its first row would come to about 111 kilometres.
  const double expected[] = {0.0, 111.0, 0.0, 0.0};
  for (double want : expected) {
    ASSERT_EQ(read.step(), SQLITE_ROW);
    const std::int32_t runID = read.columnInt();
    const std::int32_t sequenceID = read.columnInt();
    EXPECT_NEAR(read.columnDouble(), want, 1.0) << "run " << runID << " row " << sequenceID;
  }
}

TEST_F(UpgradeStepsTest, TheCalendarTypeIsTakenFromTheFirstWritableCalendarOfTheTitle) {
  // The subscribed calendar comes first but is not writable, and Exchange is the first that is.
  // Expecting the Exchange type therefore rules out both taking the first calendar of the title
  // and taking the last writable one.
  ek::EventStore::addCalendarForTesting(std::make_shared<ek::Calendar>("Work", ek::kCalendarTypeSubscription, false));
  ek::EventStore::addCalendarForTesting(std::make_shared<ek::Calendar>("Work", ek::kCalendarTypeExchange, true));
  ek::EventStore::addCalendarForTesting(std::make_shared<ek::Calendar>("Work", ek::kCalendarTypeCalDAV, true));
  struct Case {
    const char* title;
    int type;
  };
  for (Case c : {Case{"", 0}, Case{"Work", ek::kCalendarTypeExchange}, Case{"Home", 0}, Case{"Calendar", 0}}) {
    SCOPED_TRACE(c.title);
    openAt(108);
    sql(ns::format("UPDATE calendar SET calendar='%s'", c.title));
    SQLUpgradeRunSteps(108, 109);
    EXPECT_EQ(queryString("SELECT calendarTitle FROM calendar"), c.title);
    EXPECT_EQ(queryInt64("SELECT calendarType FROM calendar"), c.type);
    SQLStatement::classRelease();
    std::remove(dbPath().c_str());
  }
  ek::EventStore::resetForTesting();
}

// A chain undone after steps that change files beside the database (the support key moved into its file,
// the map folders removed) leaves those files as they were.
TEST_F(UpgradeStepsTest, AnUndoneChainChangesNoFileBesideTheDatabase) {
  namespace fs = std::filesystem;
  const std::string maps = ns::FileManager::documentsDirectory() + "/Maps";
  const std::string cached = ns::FileManager::libraryDirectory() + "/Caches/Maps";
  for (const std::string& folder : {maps, cached}) {
    fs::create_directories(folder);
    std::ofstream(folder + "/tile.png") << "tile";
  }
  openAt(34);
  sql("UPDATE settings SET supportKey='K7Q2'");
  // Step 45 rebuilds it: the chain fails after the two file steps have run.
  sql("DROP TABLE activity");
  // The range ends at 46 so that step 45 is part of it and fails; what the steps before it did has
  // to be undone as well.
  EXPECT_ANY_THROW(SQLUpgradeRunSteps(34, 46));
  EXPECT_EQ(queryInt64("SELECT dbVersion FROM kelvo WHERE key=1"), 34);
  EXPECT_EQ(queryString("SELECT supportKey FROM settings WHERE key=1"), "K7Q2");
  std::error_code ec;
  std::vector<std::string> documents;
  for (const auto& entry : fs::directory_iterator(ns::FileManager::documentsDirectory(), ec))
    documents.push_back(entry.path().filename().string());
  EXPECT_FALSE(fs::exists(SupportKeyPath(), ec));
  // Beyond the exact path, any name containing "supportkey" counts, so a copy left in the
  // documents folder under a longer name is found too.
  for (const std::string& name : documents) EXPECT_EQ(name.find("supportkey"), std::string::npos) << name;
  EXPECT_TRUE(fs::exists(maps + "/tile.png", ec));
  EXPECT_TRUE(fs::exists(cached + "/tile.png", ec));

  // Through step 44 alone it is in: the key reaches its file and the folders go.
  SQLUpgradeRunSteps(34, 45);
  // The activity table is still missing, since it was dropped outside the chain; this run gets
  // through because it ends before step 45.
  EXPECT_EQ(SupportKeyRead(), "K7Q2");
  EXPECT_FALSE(fs::exists(maps, ec));
  EXPECT_FALSE(fs::exists(cached, ec));
}

TEST_F(UpgradeStepsTest, FilesAndFlagsOfTheirSteps) {
  openAt(34);
  sql("UPDATE settings SET supportKey='K7Q2'");
  SQLUpgradeRunSteps(34, 35);
  EXPECT_EQ(SupportKeyRead(), "K7Q2");
  SQLStatement::classRelease();
  std::remove(dbPath().c_str());

  for (const char* userName : {"", "ann"}) {
    // The flag is global and would carry over from the round before, so it is cleared each time.
    gSQLFacebookLogin = false;
    openAt(136);
    sql(ns::format("UPDATE facebook SET facebookEnabled=1, userName='%s'", userName));
    SQLUpgradeRunSteps(136, 137);
    EXPECT_EQ(gSQLFacebookLogin, *userName != '\0') << userName;
    // The joined text is the interval 0.0 alone, so token and uid are empty. Neither is NULL,
    // since joining a NULL would make the whole result NULL.
    EXPECT_EQ(queryString("SELECT accessToken || expirationInterval || uid FROM facebook"), "0.0");
    SQLStatement::classRelease();
    std::remove(dbPath().c_str());
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
