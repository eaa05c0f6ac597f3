// The run record and its table operations: field-mask load, insert and update,
// per-column access, deletion with the per-run rows, renumbering, derived values
// and calories.
#include <cmath>
#include <cstring>

#include "RecordsTestSupport.h"
#include "foundation/Units.h"
#include "ns/NotificationCenter.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/RunStateLog.h"
#include "storage/RunStopDetection.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class RunTest : public RecordsTest {
 protected:
  // One row in each per-run table for the run, keyed by `seq`.
  static void addRunData(std::int32_t runID, int seq = 0) {
    SQLStatement::executeWithSQLFormat("INSERT INTO coordinate VALUES (%d, %d, %d, 40.0, -105.0, 10.0, 2.0)", runID,
                                       seq, seq * 5);
    SQLStatement::executeWithSQLFormat("INSERT INTO altitude VALUES (%d, %d, %d, 1600.0, 10.0, 0.0)", runID, seq,
                                       seq * 5);
    SQLStatement::executeWithSQLFormat("INSERT INTO runState VALUES (%d, %d, 1)", runID, seq * 5);
    SQLStatement::executeWithSQLFormat("INSERT INTO stopDetection VALUES (%d, %d, %d, 0)", runID, seq, seq * 5);
    SQLStatement::executeWithSQLFormat("INSERT INTO locationBlob VALUES (%d, %d, X'00')", runID, seq);
  }
  static std::int64_t perRunRows(std::int32_t runID) {
    std::int64_t n = 0;
    for (const char* t : {"coordinate", "altitude", "runState", "stopDetection", "locationBlob"}) {
      n += queryInt64(ns::format("SELECT COUNT(*) FROM %s WHERE runID=%d", t, runID).c_str());
    }
    return n;
  }
};

TEST_F(RunTest, AddedRunLoadsThroughTheFieldMask) {
  std::int32_t routeID = addRoute("Canyon");
  std::int32_t runID = addRun(routeID, 1800, 9000, 4, false, 72.5, 30);
  SQLStatement::executeWithSQLFormat("UPDATE run SET stoppedTime=120, notes='windy' WHERE runID=%d", runID);
  ASSERT_EQ(kelvo::Run::count(), 1);
  ASSERT_TRUE(kelvo::Run::exists(runID));
  EXPECT_FALSE(kelvo::Run::exists(runID + 1));

  kelvo::Run all(runID,
                 kRunFieldAllColumns | kRunFieldEndTime | kRunFieldAverageSpeedAndPace | kRunFieldHasLocationRecords);
  EXPECT_EQ(all.runID(), runID);
  EXPECT_EQ(all.routeID(), routeID);
  ASSERT_TRUE(all.route());
  EXPECT_EQ(all.route()->name(), "Canyon");
  ASSERT_TRUE(all.activity());
  EXPECT_EQ(all.activity()->activityID(), 4);
  ASSERT_TRUE(all.startTime());
  EXPECT_EQ(all.startTime()->timeIntervalSince1970(), 1304236800.0 + 1800);
  ASSERT_TRUE(all.startTimeZone());
  EXPECT_EQ(all.startTimeZone()->name(), "UTC");
  EXPECT_EQ(all.runTime(), 1800);
  EXPECT_EQ(all.stoppedTime(), 120);
  ASSERT_TRUE(all.endTime());
  EXPECT_EQ(all.endTime()->timeIntervalSince1970(), 1304236800.0 + 1800 + 1800 + 120);
  EXPECT_EQ(all.distance(), 9000);
  EXPECT_DOUBLE_EQ(all.averageSpeed(), 5.0);  // 9 km in 30 min
  EXPECT_DOUBLE_EQ(all.averagePace(), 0.2);   // 200 s per km
  EXPECT_EQ(all.weight(), 72.5);
  EXPECT_TRUE(all.coordinateHasSpeed());
  EXPECT_TRUE(all.altitudeHasClimbSpeed());
  EXPECT_FALSE(all.altitudeHasDistanceDelta());
  EXPECT_EQ(all.competitorID(), 0);
  ASSERT_TRUE(all.competitor());  // the user's own row
  EXPECT_EQ(all.competitor()->competitorID(), 0);
  EXPECT_EQ(all.notes(), "windy");
  EXPECT_FALSE(all.importDict());
  EXPECT_FALSE(all.hasLocationRecords());
  EXPECT_TRUE(all.official());  // the only run of its route

  // The end time alone brings its three columns and nothing else.
  kelvo::Run end(runID, kRunFieldEndTime);
  EXPECT_TRUE(end.startTime());
  EXPECT_EQ(end.runTime(), 1800);
  EXPECT_EQ(end.stoppedTime(), 120);
  EXPECT_TRUE(end.endTime());
  EXPECT_EQ(end.distance(), 0);
  EXPECT_EQ(end.routeID(), 0);
  EXPECT_EQ(end.notes(), "");

  // Bit 33 alone reads run time and distance but works out no average.
  kelvo::Run pace(runID, kRunFieldAveragePace);
  EXPECT_EQ(pace.runTime(), 1800);
  EXPECT_EQ(pace.distance(), 9000);
  EXPECT_EQ(pace.averageSpeed(), 0);
  EXPECT_EQ(pace.averagePace(), 0);

  SQLStatement::executeWithSQLFormat("INSERT INTO locationBlob VALUES (%d, 0, X'01')", runID);
  EXPECT_TRUE(kelvo::Run(runID, kRunFieldHasLocationRecords).hasLocationRecords());
}

TEST_F(RunTest, RecordEdgesZeroDistanceMissingRowAndNoRoute) {
  std::int32_t runID = addRun(0, 60, 0);
  kelvo::Run r(runID, kRunFieldAverageSpeedAndPace | kRunFieldRouteID);
  EXPECT_EQ(r.averageSpeed(), 0);
  EXPECT_EQ(r.averagePace(), kNoPace);
  EXPECT_EQ(r.route(), nullptr);

  kelvo::Run missing(999, kRunFieldAllColumns);
  EXPECT_EQ(missing.runID(), 999);
  EXPECT_EQ(missing.distance(), 0);
  EXPECT_FALSE(missing.startTime());
  EXPECT_EQ(missing.notes(), "");

  kelvo::Run empty;
  EXPECT_EQ(empty.runID(), -1);
}

TEST_F(RunTest, UpdateMaskStatementAndCreate) {
  EXPECT_EQ(RunFieldUpdateMask::sqlForRunFieldBitMask(0x90), "UPDATE run SET runTime=?, distance=? WHERE runID=?");
  EXPECT_EQ(RunFieldUpdateMask::sqlForRunFieldBitMask(kRunFieldRouteID | kRunFieldNotes | kRunFieldEndTime),
            "UPDATE run SET routeID=?, notes=? WHERE runID=?");

  std::int32_t routeID = addRoute("Loop");
  kelvo::Run record;
  record.setRouteID(routeID);
  record.setNotes("typed in");
  record.setDistance(4321);
  ns::Dict dict;
  dict["fileName"] = ns::Value("ride.gpx");
  dict["points"] = ns::Value(12);
  record.setImportDict(ns::Value(dict));
  RunFieldUpdateMask mask(kRunFieldRouteID | kRunFieldNotes | kRunFieldDistance | kRunFieldImportDict);
  std::int32_t runID = record.createWithRunFieldUpdateMask(mask);
  EXPECT_EQ(record.runID(), runID);

  kelvo::Run loaded(runID, kRunFieldAllColumns);
  EXPECT_EQ(loaded.routeID(), routeID);
  EXPECT_EQ(loaded.notes(), "typed in");
  EXPECT_EQ(loaded.distance(), 4321);
  EXPECT_EQ(loaded.activityID(), Activity::selectedActivityID());
  EXPECT_EQ(loaded.startTime()->timeIntervalSince1970(), 1304236800.0);  // now, on the fake clock
  ASSERT_TRUE(loaded.importDict());
  EXPECT_EQ((*loaded.importDict())["fileName"].stringValue(), "ride.gpx");
  EXPECT_EQ((*loaded.importDict())["points"].intValue(), 12);
  EXPECT_EQ(kelvo::Run::getImportDictForRun(runID), loaded.importDict());

  // A mask without columns writes nothing and says so.
  LogCapture log;
  RunFieldUpdateMask none(kRunFieldEndTime);
  EXPECT_EQ(none.sqlStmt(), nullptr);
  loaded.setNotes("lost?");
  loaded.updateWithRunID_runFieldUpdateMask(runID, none);
  EXPECT_EQ(kelvo::Run::getNotesForRun(runID), "typed in");
  EXPECT_NE(log.text().find("no column"), std::string::npos);
}

TEST_F(RunTest, PerColumnAccessAndEditFlags) {
  std::int32_t runID = addRun(0, 100, 100);
  std::vector<ns::Value> posted;
  ns::NotificationCenter::defaultCenter().addObserver(this, kRunStopDetectionChangedNotification,
                                                      [&](const ns::Notification& n) { posted.push_back(n.object); });
  kelvo::Run::setDailymileEntryID_forRun("dm-1", runID);
  kelvo::Run::setCalendarEventID_forRun("ev-1", runID);
  kelvo::Run::setStopDetection_forRun(true, runID);
  kelvo::Run::setImport_forRun(true, runID);
  kelvo::Run::setPathOnly_forRun(true, runID);
  kelvo::Run::setCompetitorID_forRun(3, runID);
  kelvo::Run::setNotes_forRun("n", runID);
  kelvo::Run::setShortenedURLUserHash_forRun("h", runID);
  kelvo::Run::setActivityID_forRun(4, runID);
  kelvo::Run::setMaxSpeed_minPace_forRun(9.5, 0.105, runID);
  EXPECT_EQ(kelvo::Run::getDailymileEntryIDForRun(runID), "dm-1");
  EXPECT_EQ(kelvo::Run::getCalendarEventIDForRun(runID), "ev-1");
  EXPECT_TRUE(kelvo::Run::getStopDetection(runID));
  EXPECT_TRUE(kelvo::Run::getImportForRun(runID));
  EXPECT_TRUE(kelvo::Run::getPathOnlyForRun(runID));
  EXPECT_EQ(kelvo::Run::getCompetitorIDForRun(runID), 3);
  EXPECT_EQ(kelvo::Run::getNotesForRun(runID), "n");
  EXPECT_EQ(kelvo::Run::shortenedURLUserHashForRun(runID), "h");
  EXPECT_EQ(kelvo::Run::activityIDForRun(runID), 4);
  EXPECT_EQ(kelvo::Run::activityTypeIDForRun(runID), 3);
  double maxSpeed = 0, minPace = 0;
  kelvo::Run::getMaxSpeed_minPace_forRun_recomputeAndUpdate(&maxSpeed, &minPace, runID, true);
  EXPECT_EQ(maxSpeed, 9.5);
  EXPECT_EQ(minPace, 0.105);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].intValue(), runID);
  ns::NotificationCenter::defaultCenter().removeObserver(this);

  kelvo::Run::addRunEditFlags_forRun(kRunEditFlagCalories | kRunEditFlagNotes, runID);
  kelvo::Run::addRunEditFlags_forRun(kRunEditFlagDistance, runID);
  kelvo::Run::clearRunEditFlags_forRun(kRunEditFlagNotes, runID);
  EXPECT_EQ(kelvo::Run::getRunEditFlagsForRun(runID), 0x20 | 0x8);

  // A missing row reads as nothing.
  EXPECT_EQ(kelvo::Run::getNotesForRun(999), "");
  EXPECT_FALSE(kelvo::Run::getOfficialForRun(999));
  EXPECT_EQ(kelvo::Run::getRouteForRun(999), 0);
  EXPECT_FALSE(kelvo::Run::getImportDictForRun(999));
  EXPECT_FALSE(
      kelvo::Run::
          getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
              999, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
              nullptr));
}

// The run row is read once and kept while the run table stands still: every way
// the table can change must be seen by the next read.
TEST_F(RunTest, RunRowReadsFollowEveryWriteOfTheTable) {
  std::int32_t runID = addRun(0, 600, 2000, 1, false, 70);
  auto weight = [&] {
    double w = -1;
    if (!kelvo::Run::
            getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
                runID, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &w,
                nullptr))
      return -1.0;
    return w;
  };
  EXPECT_EQ(weight(), 70);
  EXPECT_EQ(kelvo::Run::activityIDForRun(runID), 1);
  EXPECT_FALSE(kelvo::Run::getStopDetection(runID));

  // Through the setters and through plain statements.
  kelvo::Run::setActivityID_forRun(4, runID);
  EXPECT_EQ(kelvo::Run::activityIDForRun(runID), 4);
  kelvo::Run::setStopDetection_forRun(true, runID);
  EXPECT_TRUE(kelvo::Run::getStopDetection(runID));
  kelvo::Run::setDontLoadRunDataForRun(runID);
  EXPECT_TRUE(kelvo::Run::getDontLoadRunDataForRun(runID));
  SQLStatement::executeWithSQLFormat("UPDATE run SET weight=81 WHERE runID=%d", runID);
  EXPECT_EQ(weight(), 81);

  // A value read inside a transaction that is rolled back goes with it.
  SQLStatement::executeWithSQL("BEGIN");
  SQLStatement::executeWithSQLFormat("UPDATE run SET weight=95 WHERE runID=%d", runID);
  EXPECT_EQ(weight(), 95);
  SQLStatement::executeWithSQL("ROLLBACK");
  EXPECT_EQ(weight(), 81);

  // A table emptied whole (which SQLite does without visiting the rows), and a
  // new row under the same ID.
  SQLStatement::executeWithSQL("DELETE FROM run");
  EXPECT_EQ(weight(), -1);
  EXPECT_EQ(kelvo::Run::activityIDForRun(runID), 0);
  SQLStatement::executeWithSQL("DELETE FROM sqlite_sequence WHERE name='run'");
  ASSERT_EQ(addRun(0, 600, 2000, 4, false, 64), runID);
  EXPECT_EQ(weight(), 64);
  EXPECT_EQ(kelvo::Run::activityIDForRun(runID), 4);
  EXPECT_FALSE(kelvo::Run::getDontLoadRunDataForRun(runID));
}

// The load flags, activity and weight are read together and kept per run: two
// runs read in turn each get their own, a write to one column shows in every
// reader, and a run table of an older schema still answers for the columns it has.
TEST_F(RunTest, RunFlagsReadTogetherFollowTheirRunAndTheSchema) {
  // The calorie total reads the series.
  struct SeriesCaches {
    SeriesCaches() {
      RunAltitude::classInit();
      RunCoords::classInit();
      RunStateLog::classInit();
      RunStopDetection::classInit();
    }
    ~SeriesCaches() {
      RunStopDetection::classRelease();
      RunStateLog::classRelease();
      RunCoords::classRelease();
      RunAltitude::classRelease();
    }
  } caches;
  const std::int32_t a = addRun(0, 600, 2000, 4, false, 70);
  const std::int32_t b = addRun(0, 600, 2000, 4, false, 81);
  for (int seq = 0; seq < 4; ++seq) {
    addRunData(a, seq);
    addRunData(b, seq);
  }
  kelvo::Run::setStopDetection_forRun(true, b);
  auto calories = [](std::int32_t runID) {
    double kcal = -1;
    EXPECT_TRUE(kelvo::Run::calculateCaloriesForRunFromScratch_flat_pCalories(runID, true, &kcal));
    return kcal;
  };
  const double kcalB = calories(b);
  EXPECT_GT(kcalB, 0);
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(kelvo::Run::getStopDetection(a));
    EXPECT_TRUE(kelvo::Run::getStopDetection(b));
    EXPECT_NE(calories(a), kcalB);
    EXPECT_EQ(calories(b), kcalB);
  }
  // The weight written by a plain statement reaches the calorie total.
  SQLStatement::executeWithSQLFormat("UPDATE run SET weight=81 WHERE runID=%d", a);
  EXPECT_EQ(calories(a), kcalB);
  EXPECT_FALSE(kelvo::Run::getDontLoadRunDataForRun(a));
  kelvo::Run::setDontLoadRunDataForRun(a);
  EXPECT_TRUE(kelvo::Run::getDontLoadRunDataForRun(a));
  EXPECT_FALSE(kelvo::Run::getDontLoadRunDataForRun(b));

  // The recorder's totals UPDATE leaves the flags as they are; announced as such
  // after another change too, they are read again.
  std::uint64_t before = SQLStatement::runTableGeneration();
  SQLStatement::executeWithSQLFormat("UPDATE run SET runTime=700, calories=9 WHERE runID=%d", b);
  kelvo::Run::runTotalsWritten(b, before);
  EXPECT_TRUE(kelvo::Run::getStopDetection(b));
  before = SQLStatement::runTableGeneration();
  SQLStatement::executeWithSQLFormat("UPDATE run SET stopDetection=0 WHERE runID=%d", b);
  SQLStatement::executeWithSQLFormat("UPDATE run SET runTime=800 WHERE runID=%d", b);
  kelvo::Run::runTotalsWritten(b, before);
  EXPECT_FALSE(kelvo::Run::getStopDetection(b));

  // A run table from before stop detection.
  SQLStatement::executeWithSQL(
      "CREATE TABLE oldRun AS SELECT runID, routeID, activityID, runEditFlags, weight, dontLoadRunData FROM run");
  SQLStatement::executeWithSQL("DROP TABLE run");
  SQLStatement::executeWithSQL("ALTER TABLE oldRun RENAME TO run");
  EXPECT_EQ(kelvo::Run::activityIDForRun(b), 4);
  EXPECT_TRUE(kelvo::Run::getDontLoadRunDataForRun(a));
  EXPECT_FALSE(kelvo::Run::getDontLoadRunDataForRun(b));
  // Upgraded: the new column is seen.
  SQLStatement::executeWithSQL("ALTER TABLE run ADD stopDetection BOOLEAN DEFAULT 1");
  EXPECT_TRUE(kelvo::Run::getStopDetection(a));
  EXPECT_EQ(kelvo::Run::activityIDForRun(a), 4);
}

// The recorder's own UPDATEs keep the run row as it was read, with the totals
// they wrote: what it then answers is what a fresh read of the row answers, for
// values SQLite stores otherwise (NaN, negative zero), after another writer's
// change to the row, and after a rollback.
TEST_F(RunTest, RunRowKeptOverTheRecordersWritesReadsAsAFreshRead) {
  using Totals = kelvo::Run::RunTotals;
  const std::int32_t a = addRun(0, 600, 2000, 4, false, 70);
  const std::int32_t b = addRun(0, 600, 2000, 4, false, 81);
  auto kept = [](std::int32_t runID) {
    Totals t;
    EXPECT_TRUE(
        kelvo::Run::
            getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
                runID, nullptr, nullptr, nullptr, nullptr, &t.runTime, &t.stoppedTime, &t.distance, &t.ascent,
                &t.descent, &t.calories, nullptr, nullptr));
    return t;
  };
  auto fresh = [](std::int32_t runID) {
    SQLStatement stmt("SELECT runTime, stoppedTime, distance, ascent, descent, calories FROM run WHERE runID=?");
    stmt.bindInt(runID);
    EXPECT_EQ(stmt.step(), 100);  // a row
    Totals t;
    for (double* v : {&t.runTime, &t.stoppedTime, &t.distance, &t.ascent, &t.descent, &t.calories})
      *v = stmt.columnDouble();
    return t;
  };
  auto expectSame = [&](std::int32_t runID, const char* when) {
    const Totals k = kept(runID), f = fresh(runID);
    // Bit for bit: a negative zero shown where the row holds zero prints as "-0".
    EXPECT_EQ(std::memcmp(&k, &f, sizeof k), 0)
        << when << ": kept " << k.runTime << " " << k.stoppedTime << " " << k.distance << " " << k.ascent << " "
        << k.descent << " " << k.calories << ", read " << f.runTime << " " << f.stoppedTime << " " << f.distance << " "
        << f.ascent << " " << f.descent << " " << f.calories;
  };
  // The recorder's two UPDATEs of a save, each announced.
  auto save = [](std::int32_t runID, const Totals& t) {
    std::uint64_t before = SQLStatement::runTableGeneration();
    {
      SQLStatement usage("UPDATE run SET badGPSTime=?, batteryUsage=? WHERE runID=?");
      usage.bindDouble(3);
      usage.bindDouble(0.25);
      usage.bindInt(runID);
      usage.step();
    }
    kelvo::Run::runUsageWritten(runID, before);
    before = SQLStatement::runTableGeneration();
    SQLStatement totals(
        "UPDATE run SET runTime=?, stoppedTime=?, distance=?, ascent=?, descent=?, calories=?, maxSpeed=?, "
        "minPace=? WHERE runID=?");
    for (double v : {t.runTime, t.stoppedTime, t.distance, t.ascent, t.descent, t.calories, 9.0, 0.1})
      totals.bindDouble(v);
    totals.bindInt(runID);
    totals.step();
    kelvo::Run::runTotalsWritten(runID, before, &t);
  };

  const double nan = std::nan("");
  const struct {
    const char* name;
    Totals totals;
  } cases[] = {
      {"plain", {1234.5, 12.25, 10432.123456789012, 55.5, 44.25, 321.0987654321}},
      {"whole numbers", {1800, 0, 9000, 0, 0, 0.1}},
      {"zeros", {0, 0, 0, 0, 0, 0}},
      {"negative zero", {1800, -0.0, 9000, 1, 2, 3}},
      {"NaN", {1800, 0, 9000, nan, 2, 3}},
      {"large", {1e15 + 0.5, 3e9, 4.0e7, 8848.8, 10994.1, 1e300}},
  };
  for (const auto& c : cases) {
    expectSame(b, "before");
    save(b, c.totals);
    expectSame(b, c.name);
  }

  // Another writer between the reads: the next save's values or its own are read.
  kept(b);
  SQLStatement::executeWithSQLFormat("UPDATE run SET calories=77 WHERE runID=%d", b);
  expectSame(b, "another writer");
  const std::uint64_t before = SQLStatement::runTableGeneration();
  SQLStatement::executeWithSQLFormat("UPDATE run SET distance=5 WHERE runID=%d", b);
  SQLStatement::executeWithSQLFormat("UPDATE run SET runTime=6 WHERE runID=%d", b);
  const Totals announced{6, 0, 5, 0, 0, 0};
  kelvo::Run::runTotalsWritten(b, before, &announced);
  expectSame(b, "two writes announced as one");

  // Another run's save leaves this run's row to be read again.
  kept(b);
  save(a, {100, 1, 2, 3, 4, 5});
  expectSame(b, "other run saved");
  expectSame(a, "other run");

  // A save rolled back.
  expectSame(b, "before the rollback");
  SQLStatement::beginTransaction();
  save(b, {4321, 1, 2, 3, 4, 5});
  expectSame(b, "inside the transaction");
  SQLStatement::rollback();
  expectSame(b, "rolled back");
}

TEST_F(RunTest, MostRecentRuns) {
  EXPECT_EQ(kelvo::Run::getMostRecentRun(), -1);
  std::int32_t route = addRoute("R");
  std::int32_t a = addRun(route, 60, 100, 1, false, 70, 10);
  std::int32_t b = addRun(route, 60, 100, 1, false, 70, 5);
  std::int32_t c = addRun(0, 60, 100, 1, false, 70, 20);
  EXPECT_EQ(kelvo::Run::getMostRecentRun(), c);
  EXPECT_EQ(kelvo::Run::getMostRecentRunForRouteID_competitorID(route, 0), a);
  EXPECT_EQ(kelvo::Run::getMostRecentRunForRouteID_competitorID(route, 7), -1);
  EXPECT_EQ(kelvo::Run::getMostRecentRunForRouteID_competitorID(-1, 0), -1);
  (void)b;
}

TEST_F(RunTest, DeletingARunTakesItsRowsAndAReusedIDStartsClean) {
  std::int32_t keep = addRun(0, 60, 100);
  std::int32_t gone = addRun(0, 60, 100);
  addRunData(keep);
  addRunData(gone);
  addRunData(gone, 1);
  kelvo::Run::deleteRun(gone);
  EXPECT_FALSE(kelvo::Run::exists(gone));
  EXPECT_EQ(perRunRows(gone), 0);
  EXPECT_EQ(perRunRows(keep), 5);

  // Rows left under the next ID by hand are gone once a run takes it.
  SQLStatement::executeWithSQL("DELETE FROM sqlite_sequence WHERE name='run'");
  std::int32_t next = keep + 1;
  addRunData(next, 3);
  ASSERT_EQ(perRunRows(next), 5);
  EXPECT_EQ(addRun(0, 60, 100), next);
  EXPECT_EQ(perRunRows(next), 0);

  kelvo::Run::setDontLoadRunDataForRun(keep);
  EXPECT_TRUE(kelvo::Run::getDontLoadRunDataForRun(keep));
  kelvo::Run::deleteLocationRecords();
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM locationBlob"), 0);
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM coordinate"), 1);
}

TEST_F(RunTest, CompactRunIDsRenumbersEverythingInOneGo) {
  for (int i = 0; i < 9; ++i) addRun(0, 60 + i, 100 * (i + 1));
  for (int id : {1, 3, 4, 6, 7, 8}) SQLStatement::executeWithSQLFormat("DELETE FROM run WHERE runID=%d", id);
  for (int id : {2, 5, 9}) {
    addRunData(id, 0);
    addRunData(id, 1);
  }
  // Leftovers under the target IDs 1 and 3, colliding with the rows moved there.
  addRunData(1, 0);
  addRunData(3, 1);

  kelvo::Run::compactRunIDs();
  EXPECT_EQ(SQLStatement::transactionDepth(), 0);
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM run"), 3);
  // Old 2, 5, 9 are new 1, 2, 3, still with their own distances and all their rows.
  const double distances[] = {200, 500, 900};
  for (int id = 1; id <= 3; ++id) {
    EXPECT_EQ(queryInt64(ns::format("SELECT distance FROM run WHERE runID=%d", id).c_str()), distances[id - 1]) << id;
    EXPECT_EQ(perRunRows(id), 10) << id;
  }
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM coordinate"), 6);
  EXPECT_EQ(rowCount("SELECT seq FROM sqlite_sequence WHERE name='run'"), 3);
  EXPECT_EQ(addRun(0, 1, 1), 4);

  // With a current run it only logs.
  SQLStatement::executeWithSQL("UPDATE kelvo SET currentRunID=4 WHERE key=1");
  SQLStatement::executeWithSQL("DELETE FROM run WHERE runID=2");
  LogCapture log;
  kelvo::Run::compactRunIDs();
  EXPECT_TRUE(kelvo::Run::exists(4));
  EXPECT_FALSE(kelvo::Run::exists(2));
  EXPECT_NE(log.text().find("reset the current run"), std::string::npos);
}

TEST_F(RunTest, FirstFreeRunID) {
  struct Case {
    std::vector<std::int32_t> ids;
    std::int32_t free;
  } cases[] = {{{}, 1}, {{1, 2, 3}, 4}, {{2, 5, 9}, 1}, {{1, 2, 5}, 3}, {{3, 1, 2}, 4}, {{-4, 0, 1}, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(kelvo::Run::findFirstFreeRunID_count(c.ids.data(), static_cast<std::int32_t>(c.ids.size())), c.free);
  }
}

TEST_F(RunTest, DerivedValuesFromTheStoredRun) {
  std::int32_t runID = addRun(0, 1000, 2500);
  double v = -1;
  EXPECT_FALSE(kelvo::Run::getLastTimeOffset_forRun(&v, runID));
  SQLStatement::executeWithSQLFormat("INSERT INTO runState VALUES (%d, 0, 1), (%d, 612.5, 2), (%d, 300, 1)", runID,
                                     runID, runID);
  EXPECT_TRUE(kelvo::Run::getLastTimeOffset_forRun(&v, runID));
  EXPECT_EQ(v, 612.5);
  EXPECT_TRUE(kelvo::Run::getLastTimeOffset_forRun(nullptr, runID));

  EXPECT_TRUE(kelvo::Run::getAverageSpeed_forRun(&v, runID));
  EXPECT_DOUBLE_EQ(v, 2.5);
  EXPECT_TRUE(kelvo::Run::getAveragePace_forRun(&v, runID));
  EXPECT_DOUBLE_EQ(v, 0.4);
  EXPECT_FALSE(kelvo::Run::getAverageSpeed_forRun(&v, 999));

  // A run shorter than one kilometre: the pace of the whole run.
  gAppDistanceMeasure = 2;
  std::int32_t shortRun = addRun(0, 240, 800);
  EXPECT_TRUE(kelvo::Run::getLastRunSplitPace_forRun(&v, shortRun));
  EXPECT_DOUBLE_EQ(v, 240.0 / 800);
  EXPECT_TRUE(kelvo::Run::getLastRunSplitSpeed_forRun(&v, shortRun));
  EXPECT_DOUBLE_EQ(v, 800.0 / 240);
  // In miles 1.5 km is within one unit; 2.5 km is not, and without a path to
  // read the last mile from it answers without a value.
  gAppDistanceMeasure = 1;
  std::int32_t mileRun = addRun(0, 450, 1500);
  EXPECT_TRUE(kelvo::Run::getLastRunSplitPace_forRun(&v, mileRun));
  EXPECT_DOUBLE_EQ(v, 450.0 / 1500);
  v = 7;
  EXPECT_TRUE(kelvo::Run::getLastRunSplitPace_forRun(&v, runID));
  EXPECT_EQ(v, 7);
  // No run time: answered, nothing written.
  std::int32_t still = addRun(0, 0, 0);
  v = 7;
  EXPECT_TRUE(kelvo::Run::getLastRunSplitPace_forRun(&v, still));
  EXPECT_EQ(v, 7);
  EXPECT_FALSE(kelvo::Run::getLastRunSplitPace_forRun(&v, 999));

  // Stored descent is kept; none stored and nothing to recompute from gives 0.
  SQLStatement::executeWithSQLFormat("UPDATE run SET descent=42 WHERE runID=%d", runID);
  EXPECT_EQ(kelvo::Run::getDescentForRun_recomputeAndUpdate(runID, true), 42);
  EXPECT_EQ(kelvo::Run::getDescentForRun_recomputeAndUpdate(shortRun, true), 0);
}

TEST_F(RunTest, CaloriesToCalculate) {
  std::int32_t typed = addRun(0, 600, 2000, 1);
  kelvo::Run::addRunEditFlags_forRun(kRunEditFlagCalories, typed);
  std::int32_t done = addRun(0, 600, 2000, 1);
  SQLStatement::executeWithSQLFormat("UPDATE run SET calories=120 WHERE runID=%d", done);
  std::int32_t noWeight = addRun(0, 600, 2000, 1, false, 0);
  std::int32_t driving = addRun(0, 600, 2000, 9);
  std::int32_t cycling = addRun(0, 600, 2000, 4);

  auto todo = kelvo::Run::runsWithUncalculatedCalories();
  ASSERT_TRUE(todo);
  EXPECT_EQ(*todo, (std::vector<std::int32_t>{noWeight, cycling}));

  double kcal = -1;
  EXPECT_FALSE(kelvo::Run::calculateCaloriesForRun_flat_pCalories(noWeight, true, &kcal));
  EXPECT_FALSE(kelvo::Run::calculateCaloriesForRun_flat_pCalories(driving, true, &kcal));
  EXPECT_EQ(kcal, -1);

  SQLStatement::executeWithSQLFormat("UPDATE run SET calories=55 WHERE runID=%d", driving);
  kelvo::Run::calculateCaloriesForRuns({noWeight, driving});
  double stored = 0;
  kelvo::Run::
      getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
          noWeight, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &stored, nullptr,
          nullptr);
  EXPECT_DOUBLE_EQ(stored, 0.1);
  kelvo::Run::
      getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
          driving, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &stored, nullptr,
          nullptr);
  EXPECT_EQ(stored, 0);
  todo = kelvo::Run::runsWithUncalculatedCalories();
  ASSERT_TRUE(todo);
  EXPECT_EQ(*todo, (std::vector<std::int32_t>{cycling}));
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
