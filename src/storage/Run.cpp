/*
 * Stores and reads rows of the run table, together with the rows other tables keep for the same
 * run, and works out figures such as calories, splits and average speed from them. A record is
 * loaded or written through a field mask whose bits follow one fixed column order, while the class
 * side reads and writes single columns by run ID. Frequent reads go through two small memos
 * checked against the run table's write generations, so code that writes a run row must either
 * move the generation or carry the memo forward itself. Inserting or deleting a run also clears
 * the rows filed under its ID and purges the cached series, and changes to a route or official
 * flag end with a check of the affected route. The live ride's calorie total is continued from a
 * kept tally instead of being summed again from the first point.
 */
#include "storage/Run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Units.h"
#include "ns/Clock.h"
#include "ns/NotificationCenter.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Calories.h"
#include "storage/Competitor.h"
#include "storage/LiveRun.h"
#include "storage/Route.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/RunCoordsByTime.h"
#include "storage/RunRowCounts.h"
#include "storage/RunState.h"
#include "storage/RunStateLog.h"
#include "storage/RunStopDetection.h"
#include "storage/SQLStatement.h"
#include "xml/PropertyList.h"

namespace kelvo {

namespace {

// The value SQLStatement::step() returns when a row is ready. With any other result there is no
// row, and the column reads that follow give zeros.
constexpr int kRowResult = 100;

// The index of a name is its bit in RunFieldBitMask: bit 0 is routeID, bit 4 runTime, bit 7
// distance. The UPDATE text is built in this order and the update binds its values in the same
// order, so a new column needs the same place in this table, in the INSERT and SELECT lists and in
// the bind sequences.
constexpr const char* kRunColumns[30] = {
    "routeID",
    "activityID",
    "startTime",
    "startTimeZone",
    "runTime",
    "stoppedTime",
    "badGPSTime",
    "distance",
    "ascent",
    "descent",
    "calories",
    "maxSpeed",
    "minPace",
    "weight",
    "official",
    "runEditFlags",
    "dontLoadRunData",
    "batteryUsage",
    "competitorID",
    "pathOnly",
    "import",
    "importDict",
    "stopDetection",
    "calendarEventID",
    "coordinateHasSpeed",
    "altitudeHasDistanceDelta",
    "altitudeHasClimbSpeed",
    "userHash",
    "dailymileEntryID",
    "notes",
};

// Thirty placeholders in the order of kRunColumns. Both places that insert a run share this one
// prepared statement and bind by position, so adding a column here means adding a bind to both of
// them.
constexpr const char* kInsertRunSQL =
    "INSERT INTO run (routeID, activityID, startTime, startTimeZone, runTime, stoppedTime, badGPSTime, distance, "
    "ascent, descent, calories, maxSpeed, minPace, weight, official, runEditFlags, dontLoadRunData, batteryUsage, "
    "competitorID, pathOnly, import, importDict, stopDetection, calendarEventID, coordinateHasSpeed, "
    "altitudeHasDistanceDelta, altitudeHasClimbSpeed, userHash, dailymileEntryID, notes) VALUES (?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The per-run tables, in the order their rows are deleted.
constexpr const char* kRunDataTables[5] = {"coordinate", "altitude", "runState", "stopDetection", "locationBlob"};

// Prepared statements kept between calls, filled one by one through lazy(). As they are shared,
// each use ends with reset(), because SQLite refuses new bindings on a statement that has been
// stepped and not reset.
struct RunGlobals {
  std::unique_ptr<SQLStatement> selectAllFromRunStmt;
  std::unique_ptr<SQLStatement> insertRunStmt;
  std::unique_ptr<SQLStatement> countLocationRecordsStmt;
  std::unique_ptr<SQLStatement> deleteRunFromRunStmt;
  std::unique_ptr<SQLStatement> deleteRunFromCoordinateStmt;
  std::unique_ptr<SQLStatement> deleteRunFromAltitudeStmt;
  std::unique_ptr<SQLStatement> deleteRunFromLocationStmt;
  std::unique_ptr<SQLStatement> deleteRunFromRunStateStmt;
  std::unique_ptr<SQLStatement> deleteRunFromStopDetectionStmt;
};

std::unique_ptr<RunGlobals> gRunGlobals;

// Creates the set on first use, so statements can be used before classInit() and again after
// classRelease().
RunGlobals& globals() {
  if (!gRunGlobals) gRunGlobals = std::make_unique<RunGlobals>();
  return *gRunGlobals;
}

// A static inside the function is built on the first call, so a hook can be registered from
// another file's static initialiser whatever the order of initialisation.
std::vector<Run::DeletionHook>& deletionHooks() {
  static std::vector<Run::DeletionHook> hooks;
  return hooks;
}

// The SQL text counts only on the first call for a slot; later calls get the statement already
// prepared. A slot must therefore be paired with the same text at each call site.
SQLStatement& lazy(std::unique_ptr<SQLStatement>& stmt, const char* sql) {
  if (!stmt) stmt = std::make_unique<SQLStatement>(sql);
  return *stmt;
}

// Values kept from the run rows of the last few runs read, so that a ride's own row stays kept while the
// races, lists and messages read others: each is read again only once the run table has been written, or,
// for a row other than the one set apart (the live ride's), once another row than that has.
template <class Memo>
class RecentRunMemos {
 public:
  // The run's memo while it holds; nullptr when it must be read again.
  Memo* holding(std::int32_t runID) {
    // A stale memo stays in its slot, where find() can still reach it and keep() will overwrite
    // it. A hit gets a new stamp, which protects it from being the next one replaced.
    for (std::size_t i = 0; i < kRuns; ++i) {
      Memo& m = memos_[i];
      if (!m.valid || m.runID != runID) continue;
      // Say run 7 is the row set apart and run 3 is an older one. A write to row 7 moves the full
      // generation but not the apart one, so run 3's memo still holds by the second test. Run 7
      // itself has to match the full generation, since the apart one says nothing about its own
      // row.
      const bool holds =
          m.generation == SQLStatement::runTableGeneration() ||
          (runID != SQLStatement::runRowApart() && m.apartGeneration == SQLStatement::runTableGenerationApart());
      if (!holds) return nullptr;
      used_[i] = ++clock_;
      return &m;
    }
    return nullptr;
  }
  // The run's memo as it stands, held or not; nullptr when there is none.
  Memo* find(std::int32_t runID) {
    // Neither checks the generations nor stamps the slot. The functions that carry a memo over a
    // known write use this, as by then its generation is already one behind.
    for (Memo& m : memos_)
      if (m.valid && m.runID == runID) return &m;
    return nullptr;
  }
  // Keeps `read` (read at the generations of now) in the run's place, or in that of the run read longest ago.
  Memo& keep(Memo read) {
    std::size_t at = 0;
    // Slots fill from the front and are not emptied again, so the first invalid slot means the run
    // has no memo further on. The same run always gets its own slot back, which keeps two memos of
    // one run from existing side by side.
    for (std::size_t i = 0; i < kRuns; ++i) {
      if (memos_[i].runID == read.runID || !memos_[i].valid) {
        at = i;
        break;
      }
      // Without a match or a free slot the loop ends with the lowest stamp, the run used longest
      // ago. With stamps 9, 4 and 6 in the first three slots, `at` moves from 0 to 1 and stays
      // there past the third.
      if (used_[i] < used_[at]) at = i;
    }
    read.valid = true;
    // The generations are taken here and not before the query, so a memo must be passed in
    // straight after its read, with no write to the run table in between.
    read.generation = SQLStatement::runTableGeneration();
    read.apartGeneration = SQLStatement::runTableGenerationApart();
    memos_[at] = read;
    used_[at] = ++clock_;
    return memos_[at];
  }

 private:
  // The lookups scan the slots one after another, so this number also bounds the cost of a miss.
  static constexpr std::size_t kRuns = 8;
  std::array<Memo, kRuns> memos_{};
  // Value of clock_ at the last use of the slot with the same index. A larger number means more
  // recent use.
  std::array<std::uint64_t, kRuns> used_{};
  std::uint64_t clock_ = 0;
};

// The run row the screens and the calorie total read every tick.
struct RunRowMemo {
  std::int32_t runID = 0;
  std::uint64_t generation = 0, apartGeneration = 0;
  bool valid = false;
  // A missing row is kept as well, with found false, so repeated questions about a run that does
  // not exist do not query again until the table changes.
  bool found = false;
  std::int32_t routeID = 0, activityID = 0;
  // Empty when the column gives no date. The summary read then hands out a default date, and UTC
  // in place of a missing time zone.
  std::optional<ns::Date> startTime;
  std::optional<ns::TimeZone> startTimeZone;
  double runTime = 0, stoppedTime = 0, distance = 0, ascent = 0, descent = 0, calories = 0, weight = 0;
  double maxSpeed = 0, minPace = 0;
  bool official = false;
};

RecentRunMemos<RunRowMemo> gRunRowMemos;

// Returns the kept row, querying only when the memo no longer holds. The reference points into one
// of the shared slots, and reading enough other runs can overwrite it, so callers copy what they
// need before they do anything that may read another run.
const RunRowMemo& runRow(std::int32_t runID) {
  if (const RunRowMemo* held = gRunRowMemos.holding(runID)) return *held;
  // Read aside: a read another process's lock puts off leaves what is kept as it was.
  RunRowMemo memo;
  // The column readers take no index: each call takes the next column. The reads below must
  // therefore stay in exactly the order of this SELECT list.
  SQLStatement stmt(
      "SELECT routeID, activityID, startTime, startTimeZone, runTime, stoppedTime, distance, ascent, descent, "
      "calories, weight, official, maxSpeed, minPace FROM run WHERE runID=?");
  stmt.bindInt(runID);
  memo.found = stmt.step() == kRowResult;
  // Without a row every column reads as its zero, as a lookup of one column would.
  memo.routeID = stmt.columnInt();
  memo.activityID = stmt.columnInt();
  memo.startTime = stmt.columnNSDate();
  memo.startTimeZone = stmt.columnNSTimeZone();
  memo.runTime = stmt.columnDouble();
  memo.stoppedTime = stmt.columnDouble();
  memo.distance = stmt.columnDouble();
  memo.ascent = stmt.columnDouble();
  memo.descent = stmt.columnDouble();
  memo.calories = stmt.columnDouble();
  memo.weight = stmt.columnDouble();
  memo.official = stmt.columnBOOL();
  memo.maxSpeed = stmt.columnDouble();
  memo.minPace = stmt.columnDouble();
  memo.runID = runID;
  return gRunRowMemos.keep(memo);
}

// The run columns the live series, the calorie total and the races look at on
// every refresh, kept the same way and read together: one read a change of the
// run table instead of one per column. Older schemas lack some of them; there
// (nullptr) each is read on its own.
struct RunFlagsMemo {
  std::int32_t runID = 0;
  std::uint64_t generation = 0, apartGeneration = 0;
  bool valid = false;
  std::int32_t activityID = 0;
  double weight = 0;
  bool stopDetection = false;
  bool dontLoadRunData = false;
  std::int32_t routeID = 0;
  bool pathOnly = false;
  std::int32_t competitorID = 0;
  // Lets exists() be answered from the memo, since zeros in the other fields can come from a real
  // row just as well as from a missing one.
  bool found = false;  // the run has a row
};

// The names the schema is tested for. They have to match the SELECT in runFlags(), or a table
// lacking one of the columns would pass the test and the combined read would fail.
constexpr const char* kRunFlagColumns =
    "activityID, weight, stopDetection, dontLoadRunData, routeID, pathOnly, competitorID";

RecentRunMemos<RunFlagsMemo> gRunFlagsMemos;

// Returns the kept flag columns of a run, or nullptr when the table lacks one of them, and the
// getters then fall back to a query of their own. A run without a row still gives a memo, with
// zeros and found false. The pointer leads into a shared slot and should be used at once.
const RunFlagsMemo* runFlags(std::int32_t runID) {
  // Whether the run table has every column, checked again when the schema may
  // have changed: a schema change or a reopening moves every table's generation.
  static struct {
    bool checked = false;
    std::uint64_t generation = 0;
    bool complete = false;
  } schema;
  // The runState table's generation serves as the sign of a schema change because it does not move
  // with ordinary writes to the run row, which would make the column check run far more often.
  const std::uint64_t stateGeneration = SQLStatement::tableGeneration(SQLStatement::kRunStateTable);
  if (!schema.checked || schema.generation != stateGeneration) {
    schema.complete = SQLStatement::column_inTable(kRunFlagColumns, "run");
    // Without an open database the answer means nothing, so it is not marked as checked and the
    // next call tests again.
    schema.checked = gSQL != nullptr;
    schema.generation = stateGeneration;
  }
  if (!schema.complete) return nullptr;

  if (const RunFlagsMemo* held = gRunFlagsMemos.holding(runID)) return held;
  RunFlagsMemo memo;
  SQLStatement stmt(
      "SELECT activityID, weight, stopDetection, dontLoadRunData, routeID, pathOnly, competitorID FROM run WHERE "
      "runID=?");
  stmt.bindInt(runID);
  memo.found = stmt.step() == kRowResult;
  // Without a row every column reads as its zero.
  memo.activityID = stmt.columnInt();
  memo.weight = stmt.columnDouble();
  memo.stopDetection = stmt.columnInt() != 0;
  memo.dontLoadRunData = stmt.columnInt() != 0;
  memo.routeID = stmt.columnInt();
  memo.pathOnly = stmt.columnInt() != 0;
  memo.competitorID = stmt.columnInt();
  memo.runID = runID;
  return &gRunFlagsMemos.keep(memo);
}

// ---- single columns ----

void setIntColumn(const char* sql, std::int32_t value, std::int32_t runID) {
  // The value is bound before the run ID, so the SQL passed in must have its SET placeholder first
  // and the WHERE one second. A run ID without a row changes nothing and is not reported.
  SQLStatement stmt(sql);
  stmt.bindInt(value);
  stmt.bindInt(runID);
  stmt.step();
}

void setBoolColumn(const char* sql, bool value, std::int32_t runID) {
  SQLStatement stmt(sql);
  stmt.bindBOOL(value);
  stmt.bindInt(runID);
  stmt.step();
}

void setStringColumn(const char* sql, const std::string& value, std::int32_t runID) {
  SQLStatement stmt(sql);
  stmt.bindNSString(value);
  stmt.bindInt(runID);
  stmt.step();
}

// The result of step() is ignored on purpose in these getters: without a row the column reads as
// its zero, so callers cannot tell a missing run from a stored 0.
std::int32_t getIntColumn(const char* sql, std::int32_t runID) {
  SQLStatement stmt(sql);
  stmt.bindInt(runID);
  stmt.step();
  return stmt.columnInt();
}

double getDoubleColumn(const char* sql, std::int32_t runID) {
  SQLStatement stmt(sql);
  stmt.bindInt(runID);
  stmt.step();
  return stmt.columnDouble();
}

bool getBoolColumn(const char* sql, std::int32_t runID) {
  SQLStatement stmt(sql);
  stmt.bindInt(runID);
  stmt.step();
  return stmt.columnBOOL();
}

std::string getStringColumn(const char* sql, std::int32_t runID) {
  SQLStatement stmt(sql);
  stmt.bindInt(runID);
  stmt.step();
  return stmt.columnNSString();
}

// The property-list text of an import dictionary; "" (logged) when there is none to write.
std::string importDictText(const std::optional<ns::Value>& importDict, const char* tag) {
  if (!importDict || importDict->isNull()) return "";
  // Only a dictionary at the top level is written. Any other value is logged and stored as empty
  // text, which later reads back as no dictionary.
  if (!importDict->asDict()) {
    applog(tag, "serialization failed, %@", "not a dictionary");
    return "";
  }
  return xml::PropertyList::dataFromValue(*importDict);
}

std::optional<ns::Value> importDictFromText(const std::string& text, const char* tag) {
  // Empty text is what importDictText() writes when there is no dictionary, so it counts as a
  // normal state and is not logged. Text that cannot be parsed is logged and gives the same empty
  // result.
  if (text.empty()) return std::nullopt;
  auto value = xml::PropertyList::valueFromData(text);
  if (!value) {
    applog(tag, "serialization failed, %@", "not a property list");
    return std::nullopt;
  }
  return value;
}

// Run time and distance (and activity) of the summary read.
bool summaryRead(std::int32_t runID, std::int32_t* pActivityID, double* pRunTime, double* pDistance) {
  return Run::
      getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
          runID, nullptr, pActivityID, nullptr, nullptr, pRunTime, nullptr, pDistance, nullptr, nullptr, nullptr,
          nullptr, nullptr);
}

// Takes the unit of the run's own activity, and falls back to the app-wide setting when the
// activity cannot be found.
std::int32_t distanceMeasureForRun(std::int32_t runID) {
  auto activity = Run::activityForRun(runID);
  return activity ? activity->distanceMeasure() : gAppDistanceMeasure;
}

// Pace (or speed) over the last full major unit of distance.
bool lastRunSplit(std::int32_t runID, bool speed, double* pValue) {
  // Returns false only when the run has no row. With no run time, or when the series by time
  // cannot be had, it returns true and leaves *pValue as it was, so a caller should set a starting
  // value first.
  double runTime = 0, distance = 0;
  if (!summaryRead(runID, nullptr, &runTime, &distance)) return false;
  if (runTime <= 0) return true;
  // DistanceMajor() turns a stored distance into major units, so the inverse is the stored length
  // of one unit. If it gave 0.001 for 1.0, the unit would be 1000.
  double unit = 1.0 / DistanceMajor(distanceMeasureForRun(runID), 1.0);
  double value;
  // A run no longer than one unit has no full split yet, so the whole run is used.
  if (distance <= unit) {
    value = speed ? ComputeSpeed(distance, runTime) : ComputePace(distance, runTime);
  } else {
    auto view = RunCoordsByTime::initWithRunID(runID);
    if (!view) return true;
    // The time at which the last unit began. With a unit of 1000 and a distance of 5300, this asks
    // for the run time at 4300; if that is 1500 s and the run time is 1800 s, the split is 1000 in
    // 300 s.
    double t = view->getRunTimeForDistance(distance - unit);
    value = speed ? ComputeSpeed(unit, runTime - t) : ComputePace(unit, runTime - t);
  }
  if (pValue) *pValue = value;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// RunFieldUpdateMask

RunFieldUpdateMask::RunFieldUpdateMask(RunFieldBitMask runFieldBitMask) : runFieldBitMask_(runFieldBitMask) {
  // A mask may hold nothing but derived fields such as the end time, which have no column. No
  // statement is made then, as the SET list would be empty and the SQL invalid; the update method
  // checks for this and writes nothing.
  if ((runFieldBitMask & kRunFieldAllColumns) == 0) {
    applog("RunFieldUpdateMask initWithRunFieldBitMask", "no column in mask 0x%llx",
           static_cast<unsigned long long>(runFieldBitMask));
    return;
  }
  sqlStmt_ = std::make_unique<SQLStatement>(sqlForRunFieldBitMask(runFieldBitMask).c_str());
}

RunFieldUpdateMask::~RunFieldUpdateMask() = default;

// Walks the bits from low to high, which fixes the order of the placeholders. For 0x90, bits 4 and
// 7, the result is "UPDATE run SET runTime=?, distance=? WHERE runID=?", with the run ID as the
// last parameter.
std::string RunFieldUpdateMask::sqlForRunFieldBitMask(RunFieldBitMask runFieldBitMask) {
  std::string sql = "UPDATE run SET ";
  bool first = true;
  for (int bit = 0; bit < 30; ++bit) {
    if (!(runFieldBitMask & (RunFieldBitMask{1} << bit))) continue;
    if (!first) sql += ", ";
    sql += kRunColumns[bit];
    sql += "=?";
    first = false;
  }
  sql += " WHERE runID=?";
  return sql;
}

// Takes over the statement. Values are still bound by the bits of the mask, so the new statement
// needs the same placeholders in the same order, with the run ID at the end.
void RunFieldUpdateMask::setSqlStmt(std::unique_ptr<SQLStatement> stmt) { sqlStmt_ = std::move(stmt); }

// ---------------------------------------------------------------------------------------------------------
// The record

Run::Run() = default;

Run::Run(std::int32_t runID, RunFieldBitMask runFieldBitMask) { loadWithRunID_runFieldBitMask(runID, runFieldBitMask); }

std::shared_ptr<Run> Run::runWithRunID_runFieldBitMask(std::int32_t runID, RunFieldBitMask runFieldBitMask) {
  return std::make_shared<Run>(runID, runFieldBitMask);
}

// Reads the row with one shared statement that selects all thirty columns, and takes or skips each
// column by the mask. Members whose bit is not set keep the value they had before. A missing row
// is not reported: the wanted members then read as empty or zero.
void Run::loadWithRunID_runFieldBitMask(std::int32_t runID, RunFieldBitMask mask) {
  SQLStatement& stmt = lazy(globals().selectAllFromRunStmt,
                            "SELECT routeID, activityID, startTime, startTimeZone, runTime, stoppedTime, badGPSTime, "
                            "distance, ascent, descent, calories, maxSpeed, minPace, weight, official, runEditFlags, "
                            "dontLoadRunData, batteryUsage, competitorID, pathOnly, import, importDict, "
                            "stopDetection, calendarEventID, coordinateHasSpeed, altitudeHasDistanceDelta, "
                            "altitudeHasClimbSpeed, userHash, dailymileEntryID, notes FROM run WHERE runID=?");
  runID_ = runID;
  stmt.bindInt(runID);
  stmt.step();
  // Derived fields pull in the columns they are worked out from. 0x34 is bits 2, 4 and 5:
  // startTime, runTime and stoppedTime. 0x90 is bits 4 and 7: runTime and distance. Without this
  // an end time asked for alone would be computed from members that were not loaded.
  if (mask & kRunFieldEndTime) mask |= 0x34;
  if (mask & (kRunFieldAverageSpeedAndPace | kRunFieldAveragePace)) mask |= 0x90;
  auto want = [mask](RunFieldBitMask bit) { return (mask & bit) != 0; };
  auto readDouble = [&](RunFieldBitMask bit, double& field) {
    if (want(bit)) {
      field = stmt.columnDouble();
    } else {
      // An unwanted column still has to be stepped over, or each later read would take the value
      // of the column before its own.
      stmt.columnSkip();
    }
  };
  auto readBool = [&](RunFieldBitMask bit, bool& field) {
    if (want(bit)) {
      field = stmt.columnBOOL();
    } else {
      stmt.columnSkip();
    }
  };
  auto readString = [&](RunFieldBitMask bit, std::string& field) {
    if (want(bit)) {
      field = stmt.columnNSString();
    } else {
      stmt.columnSkip();
    }
  };

  if (want(kRunFieldRouteID)) {
    routeID_ = stmt.columnInt();
    // A route ID of 0 or less means the run has no route, so no lookup is made and an earlier
    // route is dropped.
    route_ = routeID_ > 0 ? Route::routeWithRouteID(routeID_) : nullptr;
  } else {
    stmt.columnSkip();
  }
  if (want(kRunFieldActivityID)) {
    activityID_ = stmt.columnInt();
    activity_ = Activity::activityWithID(activityID_);
  } else {
    stmt.columnSkip();
  }
  if (want(kRunFieldStartTime)) {
    startTime_ = stmt.columnNSDate();
  } else {
    stmt.columnSkip();
  }
  if (want(kRunFieldStartTimeZone)) {
    startTimeZone_ = stmt.columnNSTimeZone();
  } else {
    stmt.columnSkip();
  }
  readDouble(kRunFieldRunTime, runTime_);
  readDouble(kRunFieldStoppedTime, stoppedTime_);
  readDouble(kRunFieldBadGPSTime, badGPSTime_);
  readDouble(kRunFieldDistance, distance_);
  readDouble(kRunFieldAscent, ascent_);
  readDouble(kRunFieldDescent, descent_);
  readDouble(kRunFieldCalories, calories_);
  readDouble(kRunFieldMaxSpeed, maxSpeed_);
  readDouble(kRunFieldMinPace, minPace_);
  readDouble(kRunFieldWeight, weight_);
  readBool(kRunFieldOfficial, official_);
  if (want(kRunFieldRunEditFlags)) {
    runEditFlags_ = stmt.columnInt();
  } else {
    stmt.columnSkip();
  }
  readBool(kRunFieldDontLoadRunData, dontLoadRunData_);
  readDouble(kRunFieldBatteryUsage, batteryUsage_);
  if (want(kRunFieldCompetitorID)) {
    competitorID_ = stmt.columnInt();
    competitor_ = Competitor::competitorWithCompetitorID(competitorID_);
  } else {
    stmt.columnSkip();
  }
  readBool(kRunFieldPathOnly, pathOnly_);
  readBool(kRunFieldImport, import_);
  if (want(kRunFieldImportDict)) {
    importDict_ = importDictFromText(stmt.columnNSString(), "Run initWithRunID");
  } else {
    stmt.columnSkip();
  }
  readBool(kRunFieldStopDetection, stopDetection_);
  readString(kRunFieldCalendarEventID, calendarEventID_);
  readBool(kRunFieldCoordinateHasSpeed, coordinateHasSpeed_);
  readBool(kRunFieldAltitudeHasDistanceDelta, altitudeHasDistanceDelta_);
  readBool(kRunFieldAltitudeHasClimbSpeed, altitudeHasClimbSpeed_);
  readString(kRunFieldUserHash, userHash_);
  readString(kRunFieldDailymileEntryID, dailymileEntryID_);
  readString(kRunFieldNotes, notes_);
  // Ends the read before the count below, and readies the shared statement for the next load.
  stmt.reset();

  if (want(kRunFieldHasLocationRecords)) {
    SQLStatement& count = lazy(globals().countLocationRecordsStmt, "SELECT COUNT(*) FROM locationBlob WHERE runID=?");
    count.bindInt(runID);
    count.step();
    hasLocationRecords_ = count.columnInt() > 0;
    count.reset();
  }
  if (want(kRunFieldEndTime)) {
    // The end counts the pauses too. A start at 10:00:00 with 1800 s of run time and 300 s stopped
    // gives 10:35:00. Without a start time there is no end time.
    endTime_ = startTime_ ? std::optional<ns::Date>(startTime_->dateByAddingTimeInterval(runTime_ + stoppedTime_))
                          : std::nullopt;
  }
  if (want(kRunFieldAverageSpeedAndPace)) {
    averageSpeed_ = ComputeSpeed(distance_, runTime_);
    averagePace_ = ComputePace(distance_, runTime_);
  }
}

// Inserts a row of defaults first and then writes the masked members over it, so that the same
// update path serves new and existing runs. Members outside the mask do not reach the table: the
// row keeps its default there, such as the current time, the selected activity or zero.
std::int32_t Run::createWithRunFieldUpdateMask(RunFieldUpdateMask& mask) {
  SQLStatement& stmt = lazy(globals().insertRunStmt, kInsertRunSQL);
  stmt.bindInt(0);
  stmt.bindInt(Activity::selectedActivityID());
  stmt.bindNSDate(ns::Clock::now());
  stmt.bindDefaultTimeZone();
  for (int i = 0; i < 10; ++i) stmt.bindDouble(0);  // runTime … weight
  stmt.bindBOOL(false);                             // official
  stmt.bindInt(0);                                  // runEditFlags
  stmt.bindBOOL(false);                             // dontLoadRunData
  stmt.bindDouble(0);                               // batteryUsage
  stmt.bindInt(0);                                  // competitorID
  stmt.bindBOOL(false);                             // pathOnly
  stmt.bindBOOL(false);                             // import
  stmt.bindNSString("");                            // importDict
  stmt.bindBOOL(false);                             // stopDetection
  stmt.bindNSString("");                            // calendarEventID
  stmt.bindBOOL(false);                             // coordinateHasSpeed
  stmt.bindBOOL(false);                             // altitudeHasDistanceDelta
  stmt.bindBOOL(false);                             // altitudeHasClimbSpeed
  stmt.bindNSString("");                            // userHash
  stmt.bindNSString("");                            // dailymileEntryID
  stmt.bindNSString("");                            // notes
  stmt.step();
  stmt.reset();
  // Read before any further statement, as another insert on the same connection would change it.
  std::int32_t runID = SQLStatement::lastInsertRowID();
  runID_ = runID;
  // Clears any rows that already carry the new ID in the per-run tables, so the new run does not
  // start with data that is not its own.
  deleteRunData(runID);
  applog("Run createWithRunFieldUpdateMask", "runID=%d", runID);
  updateWithRunID_runFieldUpdateMask(runID, mask);
  return runID;
}

// Writes the masked members to the row, then repairs the official flags of the routes involved.
// The mask's statement is reset at the end, so one mask can be used for many updates. A mask
// without columns is logged and leaves the table alone.
void Run::updateWithRunID_runFieldUpdateMask(std::int32_t runID, RunFieldUpdateMask& mask) {
  runID_ = runID;
  SQLStatement* stmt = mask.sqlStmt();
  RunFieldBitMask bits = mask.runFieldBitMask();
  if (!stmt || (bits & kRunFieldAllColumns) == 0) {
    applog("Run updateWithRunFieldUpdateMask", "runID=%d, no column to write", runID);
    return;
  }
  auto has = [bits](RunFieldBitMask bit) { return (bits & bit) != 0; };

  bool routeChanged = false;
  bool wasOfficial = false;
  std::int32_t oldRouteID = 0;
  // The old route and flag have to be read before the UPDATE overwrites them; they decide
  // afterwards which route needs a new check.
  if (has(kRunFieldRouteID)) {
    oldRouteID = getRouteForRun(runID);
    if (oldRouteID != routeID_ && routeID_ >= 0) {
      routeChanged = true;
      wasOfficial = getOfficialForRun(runID);
    }
  }

  // The binds follow the bit order used for the SQL text. A bind that is moved, or left out while
  // its bit is set, would shift the values after it into the wrong columns.
  if (has(kRunFieldRouteID)) stmt->bindInt(routeID_);
  if (has(kRunFieldActivityID)) stmt->bindInt(activityID_);
  if (has(kRunFieldStartTime)) stmt->bindNSDate(startTime_);
  if (has(kRunFieldStartTimeZone)) {
    if (startTimeZone_) {
      stmt->bindNSString(startTimeZone_->name());
    } else {
      // A missing time zone is written as NULL, but it still needs its bind to fill the
      // placeholder.
      stmt->bindText(nullptr);
    }
  }
  if (has(kRunFieldRunTime)) stmt->bindDouble(runTime_);
  if (has(kRunFieldStoppedTime)) stmt->bindDouble(stoppedTime_);
  if (has(kRunFieldBadGPSTime)) stmt->bindDouble(badGPSTime_);
  if (has(kRunFieldDistance)) stmt->bindDouble(distance_);
  if (has(kRunFieldAscent)) stmt->bindDouble(ascent_);
  if (has(kRunFieldDescent)) stmt->bindDouble(descent_);
  if (has(kRunFieldCalories)) stmt->bindDouble(calories_);
  if (has(kRunFieldMaxSpeed)) stmt->bindDouble(maxSpeed_);
  if (has(kRunFieldMinPace)) stmt->bindDouble(minPace_);
  if (has(kRunFieldWeight)) stmt->bindDouble(weight_);
  if (has(kRunFieldOfficial)) stmt->bindBOOL(official_);
  if (has(kRunFieldRunEditFlags)) stmt->bindInt(runEditFlags_);
  if (has(kRunFieldDontLoadRunData)) stmt->bindBOOL(dontLoadRunData_);
  if (has(kRunFieldBatteryUsage)) stmt->bindDouble(batteryUsage_);
  if (has(kRunFieldCompetitorID)) stmt->bindInt(competitorID_);
  if (has(kRunFieldPathOnly)) stmt->bindBOOL(pathOnly_);
  if (has(kRunFieldImport)) stmt->bindBOOL(import_);
  if (has(kRunFieldImportDict)) stmt->bindNSString(importDictText(importDict_, "Run updateWithRunFieldUpdateMask"));
  if (has(kRunFieldStopDetection)) stmt->bindBOOL(stopDetection_);
  if (has(kRunFieldCalendarEventID)) stmt->bindNSString(calendarEventID_);
  if (has(kRunFieldCoordinateHasSpeed)) stmt->bindBOOL(coordinateHasSpeed_);
  if (has(kRunFieldAltitudeHasDistanceDelta)) stmt->bindBOOL(altitudeHasDistanceDelta_);
  if (has(kRunFieldAltitudeHasClimbSpeed)) stmt->bindBOOL(altitudeHasClimbSpeed_);
  if (has(kRunFieldUserHash)) stmt->bindNSString(userHash_);
  if (has(kRunFieldDailymileEntryID)) stmt->bindNSString(dailymileEntryID_);
  if (has(kRunFieldNotes)) stmt->bindNSString(notes_);
  // The WHERE parameter comes last, after however many columns the mask has.
  stmt->bindInt(runID);
  stmt->step();
  stmt->reset();

  // The official flag belongs to a route: a run does not carry it into another
  // one, and a run made official here is the only official run of its route.
  bool madeOfficial = has(kRunFieldOfficial) && official_;
  // Read again after the write, because the mask may lack the route and the member routeID_ may
  // then differ from the row.
  std::int32_t routeNow = getRouteForRun(runID);
  if (madeOfficial && routeNow > 0) {
    SQLStatement clear("UPDATE run SET official=0 WHERE routeID=? AND runID<>?");
    clear.bindInt(routeNow);
    clear.bindInt(runID);
    clear.step();
  } else if (routeChanged && getOfficialForRun(runID)) {
    _setOfficial_forRun(false, runID);
  }

  if (has(kRunFieldRouteID)) {
    // The old route needs a check only if this run was its official one. The route now set is
    // checked whenever the mask has the route column, even when the value did not change.
    if (routeChanged && wasOfficial) Route::validateOfficialRunIDForRouteID(oldRouteID);
    Route::validateOfficialRunIDForRouteID(routeID_);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Class side

void Run::classInit() { gRunGlobals = std::make_unique<RunGlobals>(); }

// Drops the kept statements. A later use through globals() starts a new set and prepares them
// again on demand.
void Run::classRelease() { gRunGlobals.reset(); }

void Run::setDailymileEntryID_forRun(const std::string& entryID, std::int32_t runID) {
  setStringColumn("UPDATE run SET dailymileEntryID=? WHERE runID=?", entryID, runID);
}
std::string Run::getDailymileEntryIDForRun(std::int32_t runID) {
  return getStringColumn("SELECT dailymileEntryID FROM run WHERE runID=?", runID);
}
void Run::setCalendarEventID_forRun(const std::string& eventID, std::int32_t runID) {
  // No memo, ranking or list keeps it: they stay true.
  const SQLStatement::GenerationsStill still;
  setStringColumn("UPDATE run SET calendarEventID=? WHERE runID=?", eventID, runID);
}
std::string Run::getCalendarEventIDForRun(std::int32_t runID) {
  return getStringColumn("SELECT calendarEventID FROM run WHERE runID=?", runID);
}
void Run::setStopDetection_forRun(bool stopDetection, std::int32_t runID) {
  setBoolColumn("UPDATE run SET stopDetection=? WHERE runID=?", stopDetection, runID);
  // Posted after the write, so that an observer reading the flag in response gets the new value.
  ns::NotificationCenter::defaultCenter().post(kRunStopDetectionChangedNotification, ns::Value(runID));
}
bool Run::getStopDetection(std::int32_t runID) {
  // The getters for columns in the flags memo share this pattern: the memo when the schema is
  // complete, otherwise a query for the one column, which also gives zero for a missing row.
  if (const RunFlagsMemo* flags = runFlags(runID)) return flags->stopDetection;
  return getIntColumn("SELECT stopDetection FROM run WHERE runID=?", runID) != 0;
}
void Run::setImportDict_forRun(const std::optional<ns::Value>& importDict, std::int32_t runID) {
  setStringColumn("UPDATE run SET importDict=? WHERE runID=?", importDictText(importDict, "Run setImportDict"), runID);
}
std::optional<ns::Value> Run::getImportDictForRun(std::int32_t runID) {
  return importDictFromText(getStringColumn("SELECT importDict FROM run WHERE runID=?", runID),
                            "Run getImportDictForRun");
}
void Run::setImport_forRun(bool import, std::int32_t runID) {
  setBoolColumn("UPDATE run SET import=? WHERE runID=?", import, runID);
}
bool Run::getImportForRun(std::int32_t runID) { return getBoolColumn("SELECT import FROM run WHERE runID=?", runID); }
void Run::setPathOnly_forRun(bool pathOnly, std::int32_t runID) {
  setBoolColumn("UPDATE run SET pathOnly=? WHERE runID=?", pathOnly, runID);
}
bool Run::getPathOnlyForRun(std::int32_t runID) {
  if (const RunFlagsMemo* flags = runFlags(runID)) return flags->pathOnly;
  return getBoolColumn("SELECT pathOnly FROM run WHERE runID=?", runID);
}
void Run::setCompetitorID_forRun(std::int32_t competitorID, std::int32_t runID) {
  setIntColumn("UPDATE run SET competitorID=? WHERE runID=?", competitorID, runID);
}
std::int32_t Run::getCompetitorIDForRun(std::int32_t runID) {
  if (const RunFlagsMemo* flags = runFlags(runID)) return flags->competitorID;
  return getIntColumn("SELECT competitorID FROM run WHERE runID=?", runID);
}
void Run::setNotes_forRun(const std::string& notes, std::int32_t runID) {
  setStringColumn("UPDATE run SET notes=? WHERE runID=?", notes, runID);
}
std::string Run::getNotesForRun(std::int32_t runID) {
  return getStringColumn("SELECT notes FROM run WHERE runID=?", runID);
}
void Run::setShortenedURLUserHash_forRun(const std::string& userHash, std::int32_t runID) {
  setStringColumn("UPDATE run SET userHash=? WHERE runID=?", userHash, runID);
}
std::string Run::shortenedURLUserHashForRun(std::int32_t runID) {
  return getStringColumn("SELECT userHash FROM run WHERE runID=?", runID);
}
void Run::setActivityID_forRun(std::int32_t activityID, std::int32_t runID) {
  setIntColumn("UPDATE run SET activityID=? WHERE runID=?", activityID, runID);
}
std::int32_t Run::getRouteForRun(std::int32_t runID) {
  if (const RunFlagsMemo* flags = runFlags(runID)) return flags->routeID;
  return getIntColumn("SELECT routeID FROM run WHERE runID=?", runID);
}
bool Run::getDontLoadRunDataForRun(std::int32_t runID) {
  if (const RunFlagsMemo* flags = runFlags(runID)) return flags->dontLoadRunData;
  return getIntColumn("SELECT dontLoadRunData FROM run WHERE runID=?", runID) != 0;
}
std::int32_t Run::getRunEditFlagsForRun(std::int32_t runID) {
  return getIntColumn("SELECT runEditFlags FROM run WHERE runID=?", runID);
}
// Has no memo behind it and asks the table each time. The route changes rely on this to see the
// flag as it stands at that moment.
bool Run::getOfficialForRun(std::int32_t runID) {
  return getBoolColumn("SELECT official FROM run WHERE runID=?", runID);
}
void Run::setMaxSpeed_minPace_forRun(double maxSpeed, double minPace, std::int32_t runID) {
  SQLStatement stmt("UPDATE run SET maxSpeed=?, minPace=? WHERE runID=?");
  stmt.bindDouble(maxSpeed);
  stmt.bindDouble(minPace);
  stmt.bindInt(runID);
  stmt.step();
}

// Gives the summary of a run from the kept row. Any output pointer may be null and is then
// skipped. On false, for a run without a row, none of the outputs is written.
bool Run::
    getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
        std::int32_t runID, std::int32_t* pRouteID, std::int32_t* pActivityID, ns::Date* pStartTime,
        ns::TimeZone* pStartTimeZone, double* pRunTime, double* pStoppedTime, double* pDistance, double* pAscent,
        double* pDescent, double* pCalories, double* pWeight, bool* pOfficial) {
  const RunRowMemo& row = runRow(runID);
  if (!row.found) return false;
  const std::int32_t routeID = row.routeID;
  const std::int32_t activityID = row.activityID;
  const auto& startTime = row.startTime;
  const auto& startTimeZone = row.startTimeZone;
  const double runTime = row.runTime, stoppedTime = row.stoppedTime, distance = row.distance, ascent = row.ascent,
               descent = row.descent, calories = row.calories, weight = row.weight;
  const bool official = row.official;
  if (pRouteID) *pRouteID = routeID;
  if (pActivityID) *pActivityID = activityID;
  if (pStartTime) *pStartTime = startTime.value_or(ns::Date());
  if (pStartTimeZone) *pStartTimeZone = startTimeZone.value_or(ns::TimeZone::UTC());
  if (pRunTime) *pRunTime = runTime;
  if (pStoppedTime) *pStoppedTime = stoppedTime;
  if (pDistance) *pDistance = distance;
  if (pAscent) *pAscent = ascent;
  if (pDescent) *pDescent = descent;
  if (pCalories) *pCalories = calories;
  if (pWeight) *pWeight = weight;
  if (pOfficial) *pOfficial = official;
  return true;
}

std::int32_t Run::activityIDForRun(std::int32_t runID) {
  // 0 for a missing row, as the summary read leaves it.
  if (const RunFlagsMemo* flags = runFlags(runID)) return flags->activityID;
  return getIntColumn("SELECT activityID FROM run WHERE runID=?", runID);
}

// May return null, when the run has no row or its activity is not known. The callers here test for
// that and fall back to null, 0 or the app-wide unit.
std::shared_ptr<Activity> Run::activityForRun(std::int32_t runID) {
  return Activity::activityWithID(activityIDForRun(runID));
}

std::shared_ptr<ActivityType> Run::activityTypeForRun(std::int32_t runID) {
  auto activity = activityForRun(runID);
  return activity ? activity->activityType() : nullptr;
}

std::int32_t Run::activityTypeIDForRun(std::int32_t runID) {
  auto type = activityTypeForRun(runID);
  return type ? type->activityTypeID() : 0;
}

bool Run::exists(std::int32_t runID) {
  if (const RunFlagsMemo* flags = runFlags(runID)) return flags->found;
  SQLStatement stmt("SELECT runID FROM run WHERE runID=?");
  stmt.bindInt(runID);
  return stmt.step() == kRowResult;
}

std::int32_t Run::count() {
  SQLStatement stmt("SELECT COUNT(*) FROM run");
  stmt.step();
  return stmt.columnInt();
}

// Gives -1 when the table is empty, which cannot be mistaken for a stored ID, since IDs are handed
// out from 1.
std::int32_t Run::getMostRecentRun() {
  SQLStatement stmt("SELECT runID FROM run ORDER BY startTime DESC LIMIT 1");
  return stmt.step() == kRowResult ? stmt.columnInt() : -1;
}

std::int32_t Run::getMostRecentRunForRouteID_competitorID(std::int32_t routeID, std::int32_t competitorID) {
  if (routeID < 0) return -1;
  SQLStatement stmt("SELECT runID FROM run WHERE routeID=? AND competitorID=? ORDER BY startTime DESC LIMIT 1");
  stmt.bindInt(routeID);
  stmt.bindInt(competitorID);
  if (stmt.step() != kRowResult) return -1;
  std::int32_t runID = stmt.columnInt();
  // A match that is the live run itself counts as no match: the answer is -1, and the run before
  // it is not looked up.
  return runID == LiveRun::getCurrentLiveRunID() ? -1 : runID;
}

std::int32_t Run::
    addRunWithRouteID_activityID_startTime_runTime_stoppedTime_distance_ascent_descent_calories_weight_official_runEditFlags_coordinateHasSpeed_altitudeHasClimbSpeed(
        std::int32_t routeID, std::int32_t activityID, ns::Date startTime, double runTime, double stoppedTime,
        double distance, double ascent, double descent, double calories, double weight, bool official,
        std::int32_t runEditFlags, bool coordinateHasSpeed, bool altitudeHasClimbSpeed) {
  // Done before the insert, so the new row is left as the one official run of its route. A run
  // without a route has no others to clear.
  if (routeID > 0 && official) _clearOfficialInAllRunsOfRoute(routeID);
  SQLStatement& stmt = lazy(globals().insertRunStmt, kInsertRunSQL);
  stmt.bindInt(routeID);
  stmt.bindInt(activityID);
  stmt.bindNSDate(startTime);
  stmt.bindDefaultTimeZone();
  stmt.bindDouble(runTime);
  stmt.bindDouble(stoppedTime);
  stmt.bindDouble(0);  // badGPSTime
  stmt.bindDouble(distance);
  stmt.bindDouble(ascent);
  stmt.bindDouble(descent);
  stmt.bindDouble(calories);
  stmt.bindDouble(0);  // maxSpeed
  stmt.bindDouble(0);  // minPace
  stmt.bindDouble(weight);
  stmt.bindBOOL(official);
  stmt.bindInt(runEditFlags);
  stmt.bindBOOL(false);  // dontLoadRunData
  stmt.bindDouble(0);    // batteryUsage
  stmt.bindInt(0);       // competitorID
  stmt.bindBOOL(false);  // pathOnly
  stmt.bindBOOL(false);  // import
  stmt.bindNSString("");
  // Takes the app-wide setting at the time of adding; later changes to the setting do not reach
  // this row.
  stmt.bindBOOL(gStopDetectionEnabled);
  stmt.bindNSString("");
  stmt.bindBOOL(coordinateHasSpeed);
  stmt.bindBOOL(false);  // altitudeHasDistanceDelta
  stmt.bindBOOL(altitudeHasClimbSpeed);
  stmt.bindNSString("");
  stmt.bindNSString("");
  stmt.bindNSString("");
  stmt.step();
  stmt.reset();
  std::int32_t runID = SQLStatement::lastInsertRowID();
  // As with a run created from a mask, rows already filed under this ID are removed before the
  // caller adds its own.
  deleteRunData(runID);
  if (routeID > 0) Route::validateOfficialRunIDForRouteID(routeID);
  applog("Run addRun", "runID=%d", runID);
  return runID;
}

// Removes a run with its rows in the per-run tables. The order matters: the live model lets go of
// the run first, the flag and route are read and the hooks called while the row still exists, and
// the route check and screen update come after the commit.
void Run::deleteRun(std::int32_t runID) {
  applog("Run deleteRun", "runID=%d", runID);
  bool modelReset = false;
  if (runID == LiveRun::getCurrentRunID()) {
    std::int32_t state = LiveRun::getRunState();
    // A stopped ride is first ended through the live model and then reset, while one already done
    // needs just the reset. modelReset remembers this so that the screens are refreshed at the
    // end, when the row is gone.
    if (state == RunStateStopped) {
      LiveRun::doneAndWarn_discard_autoSendMessages(false, true, false);
      LiveRun::reset();
      modelReset = true;
    } else if (state == RunStateDone) {
      LiveRun::reset();
      modelReset = true;
    }
  }
  bool official = getOfficialForRun(runID);
  std::int32_t routeID = official ? getRouteForRun(runID) : 0;
  // Hooks run before the transaction and can still read the run. They are called while the list is
  // being walked, so a hook must not add or remove hooks itself.
  for (DeletionHook hook : deletionHooks()) hook(runID);
  // The run row and its data rows go in one transaction, so an interruption cannot leave data
  // behind without its run.
  SQLStatement::beginTransaction();
  SQLStatement& stmt = lazy(globals().deleteRunFromRunStmt, "DELETE FROM run WHERE runID=?");
  stmt.bindInt(runID);
  stmt.step();
  stmt.reset();
  deleteRunData(runID);
  SQLStatement::commit();
  if (official) Route::validateOfficialRunIDForRouteID(routeID);
  if (modelReset) LiveRun::updateVCs();
}

void Run::addDeletionHook(DeletionHook hook) {
  std::vector<DeletionHook>& hooks = deletionHooks();
  // A hook is registered once however often it is added, so it is called once per deletion and a
  // single removal is enough.
  if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

void Run::removeDeletionHook(DeletionHook hook) {
  std::vector<DeletionHook>& hooks = deletionHooks();
  hooks.erase(std::remove(hooks.begin(), hooks.end(), hook), hooks.end());
}

// Deletes the rows of a run from the five data tables but leaves the run row. It opens no
// transaction of its own, so deleteRun() can call it inside one.
void Run::deleteRunData(std::int32_t runID) {
  RunRowCounts::forget(runID);
  RunGlobals& g = globals();
  // Must list the statements in the order of kRunDataTables, as both are indexed by the same i. A
  // mismatch would prepare the SQL for one table in the slot named after another.
  std::unique_ptr<SQLStatement>* stmts[5] = {&g.deleteRunFromCoordinateStmt, &g.deleteRunFromAltitudeStmt,
                                             &g.deleteRunFromRunStateStmt, &g.deleteRunFromStopDetectionStmt,
                                             &g.deleteRunFromLocationStmt};
  for (int i = 0; i < 5; ++i) {
    std::string sql = std::string("DELETE FROM ") + kRunDataTables[i] + " WHERE runID=?";
    SQLStatement& stmt = lazy(*stmts[i], sql.c_str());
    stmt.bindInt(runID);
    stmt.step();
    stmt.reset();
  }
  // Comes after the deletes, so a series loaded again from here on finds no old rows.
  purgeRunDataForRun(runID);
}

// Drops the four cached series of a run without touching the database; the next request for one of
// them loads it anew.
void Run::purgeRunDataForRun(std::int32_t runID) {
  RunCoords::purgeCoordsWithRunID(runID);
  RunAltitude::purgeAltitudeWithRunID(runID);
  RunStateLog::purgeStateLogWithRunID(runID);
  RunStopDetection::purgeStopDetectionWithRunID(runID);
}

void Run::setDontLoadRunDataForRun(std::int32_t runID) {
  applog("Run setDontLoadRunDataForRun", "runID=%d", runID);
  SQLStatement stmt("UPDATE run SET dontLoadRunData=1 WHERE runID=?");
  stmt.bindInt(runID);
  stmt.step();
  // A series that is already cached would otherwise go on being served although the row now says
  // not to load it.
  purgeRunDataForRun(runID);
}

// Empties the location table for all runs, then has SQLite rebuild the file, since deleting rows
// alone does not make it smaller. SQLite refuses VACUUM inside a transaction, so this must not be
// called within one. The idle timer is off meanwhile, as the rebuild can take long.
void Run::deleteLocationRecords() {
  AppShell::idleTimerDisable();
  SQLStatement::executeWithSQL("DELETE FROM locationBlob");
  SQLStatement::vacuum();
  AppShell::idleTimerEnable();
}

void Run::setRoute_forRun(std::int32_t routeID, std::int32_t runID) {
  std::int32_t oldRouteID = getRouteForRun(runID);
  if (routeID == oldRouteID || routeID < 0) return;
  bool official = getOfficialForRun(runID);
  // The flag is cleared in the same UPDATE as the move, so at no point does the run count as
  // official in its new route. An unchanged or negative route ID returns before this and keeps the
  // flag.
  SQLStatement stmt("UPDATE run SET routeID=?, official=0 WHERE runID=?");
  stmt.bindInt(routeID);
  stmt.bindInt(runID);
  stmt.step();
  stmt.reset();
  if (official) Route::validateOfficialRunIDForRouteID(oldRouteID);
  Route::validateOfficialRunIDForRouteID(routeID);
}

// Finds the lowest ID from 1 up that is not in the list, on a sorted copy, so the caller's array
// keeps its order. {4, 1, 2} gives 3. Duplicates do no harm: with {1, 1, 2} the second 1 is below
// the candidate 2 and is passed over, and the result is 3. No list gives 1.
std::int32_t Run::findFirstFreeRunID_count(const std::int32_t* runIDs, std::int32_t count) {
  if (!runIDs || count <= 0) return 1;
  std::vector<std::int32_t> sorted(runIDs, runIDs + count);
  std::sort(sorted.begin(), sorted.end());
  std::int32_t candidate = 1;
  for (std::int32_t id : sorted) {
    if (id == candidate) {
      ++candidate;
    } else if (id > candidate) {
      break;
    }
  }
  return candidate;
}

// Renumbers the runs to 1 to n without gaps, keeping their order, and moves their data rows along.
// It does nothing while a current run is recorded, because that run's ID is in use by the live
// model.
void Run::compactRunIDs() {
  {
    SQLStatement stmt("SELECT currentRunID FROM kelvo WHERE key=1");
    stmt.step();
    if (stmt.columnInt() >= 1) {
      applog("Run compactRunIDs", "reset the current run");
      return;
    }
  }
  AppShell::idleTimerDisable();
  // The IDs actually read, however many the table holds by now.
  std::vector<std::int32_t> ids;
  {
    SQLStatement stmt("SELECT runID FROM run ORDER BY runID");
    while (stmt.step() == kRowResult) ids.push_back(stmt.columnInt());
  }
  const auto n = static_cast<std::int32_t>(ids.size());

  // All or nothing: a run is never left apart from its rows.
  RunRowCounts::forget(-1);
  RunStateLog::stateWritten(-1);
  SQLStatement::beginTransaction();
  // Rows filed under a target ID that belongs to no run would collide with the
  // rows moved there (or be adopted by the wrong run): they go first.
  for (const char* table : kRunDataTables) {
    // Only IDs from 1 to n can become targets, so orphaned rows above n are left alone. With an
    // empty run table the range is 1 to 0 and nothing is deleted.
    std::string sql =
        ns::format("DELETE FROM %s WHERE runID BETWEEN 1 AND ? AND runID NOT IN (SELECT runID FROM run)", table);
    SQLStatement stmt(sql.c_str());
    stmt.bindInt(n);
    stmt.step();
  }
  static constexpr const char* kRenumberSQL[6] = {
      "UPDATE run SET runID=? WHERE runID=?",        "UPDATE locationBlob SET runID=? WHERE runID=?",
      "UPDATE coordinate SET runID=? WHERE runID=?", "UPDATE altitude SET runID=? WHERE runID=?",
      "UPDATE runState SET runID=? WHERE runID=?",   "UPDATE stopDetection SET runID=? WHERE runID=?",
  };
  // These statements live just for this call, prepared when the first run has to move and then
  // reused. If the IDs have no gaps, none is prepared.
  std::unique_ptr<SQLStatement> renumber[6];
  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t oldID = ids[static_cast<std::size_t>(i)];
    // The list is ascending and positions before i already hold 1 to i, so the run at position i
    // belongs at i + 1. If it is there already, it and its rows need no write.
    if (oldID == i + 1) continue;
    // Traced with {2, 5, 7}: run 2 moves to 1, the list becomes {1, 5, 7}; run 5 moves to 2, then
    // run 7 to 3. A target is always free at its turn, so the run table does not get the same ID
    // twice.
    std::int32_t newID = findFirstFreeRunID_count(ids.data(), n);
    for (int k = 0; k < 6; ++k) {
      SQLStatement& stmt = lazy(renumber[k], kRenumberSQL[k]);
      stmt.bindInt(newID);
      stmt.bindInt(oldID);
      stmt.step();
      stmt.reset();
    }
    // The next search works on this list, so it has to show the move just made; otherwise the ID
    // given out would be found free again.
    ids[static_cast<std::size_t>(i)] = newID;
  }
  {
    // SQLite keeps the highest ID given out by an AUTOINCREMENT table here. Set to n, it makes the
    // next new run n + 1, so the numbering goes on without a gap.
    SQLStatement stmt("UPDATE sqlite_sequence SET seq=? WHERE name='run'");
    stmt.bindInt(n);
    stmt.step();
  }
  SQLStatement::commit();
  AppShell::idleTimerEnable();
}

// Reads the flags and writes them back with the new bits added, so bits set earlier stay: 5 with 2
// added becomes 7. Clearing works the same way, and 7 without 2 is 5 again.
void Run::addRunEditFlags_forRun(std::int32_t flags, std::int32_t runID) {
  setIntColumn("UPDATE run SET runEditFlags=? WHERE runID=?", getRunEditFlagsForRun(runID) | flags, runID);
}

void Run::clearRunEditFlags_forRun(std::int32_t flags, std::int32_t runID) {
  setIntColumn("UPDATE run SET runEditFlags=? WHERE runID=?", getRunEditFlagsForRun(runID) & ~flags, runID);
}

// ---------------------------------------------------------------------------------------------------------
// Derived values

bool Run::getLastTimeOffset_forRun(double* pTimeOffset, std::int32_t runID) {
  {
    // Counted first because MAX over no rows still returns a row, holding NULL, which would read
    // as an offset of 0. The count tells an empty log from one whose last entry is at 0.
    SQLStatement stmt("SELECT COUNT(*) FROM runState WHERE runID=?");
    stmt.bindInt(runID);
    stmt.step();
    if (stmt.columnInt() <= 0) return false;
  }
  SQLStatement stmt("SELECT MAX(timeOffset) FROM runState WHERE runID=?");
  stmt.bindInt(runID);
  stmt.step();
  if (pTimeOffset) *pTimeOffset = stmt.columnDouble();
  return true;
}

namespace {

// A double as a read of what was just bound would return it, when that is the same value: SQLite
// keeps no NaN (it binds as NULL) and no negative zero (a REAL column stores it as the integer 0).
bool readsBackAsBound(double value) { return !std::isnan(value) && !(value == 0 && std::signbit(value)); }

// After an UPDATE of a run's row that leaves the kept flags' columns alone: when it was the run
// table's only change (one generation on), the flags stay valid. The new generation, else 0.
std::uint64_t keepFlagsOverOwnUpdate(std::int32_t runID, std::uint64_t generationBefore) {
  const std::uint64_t generation = SQLStatement::runTableGeneration();
  if (generation != generationBefore + 1) return 0;
  RunFlagsMemo* flags = gRunFlagsMemos.find(runID);
  // A memo from an earlier generation may have missed other changes and is left stale. For
  // example, from 41 to 42 a memo of 41 is moved on to 42, but if the table is now at 43, another
  // write came in between and nothing is kept.
  if (flags && flags->generation == generationBefore) flags->generation = generation;
  return generation;
}

}  // namespace

// Called after an UPDATE of a run's totals to carry the memos over it, so the next read needs no
// query. The generation from just before the UPDATE has to be passed in. With `written` null, only
// the flags memo is carried on and the totals are read again from the table.
void Run::runTotalsWritten(std::int32_t runID, std::uint64_t generationBefore, const RunTotals* written) {
  const std::uint64_t generation = keepFlagsOverOwnUpdate(runID, generationBefore);
  if (!generation) return;
  RunRowMemo* row = gRunRowMemos.find(runID);
  if (!written || !row || !row->found || row->generation != generationBefore) return;
  const double values[] = {written->runTime, written->stoppedTime, written->distance, written->ascent,
                           written->descent, written->calories,    written->maxSpeed, written->minPace};
  // Tested for all values before the first is copied, so the memo is either updated as a whole or
  // left stale and read again.
  if (!std::all_of(std::begin(values), std::end(values), readsBackAsBound)) return;
  row->runTime = written->runTime;
  row->stoppedTime = written->stoppedTime;
  row->distance = written->distance;
  row->ascent = written->ascent;
  row->descent = written->descent;
  row->calories = written->calories;
  row->maxSpeed = written->maxSpeed;
  row->minPace = written->minPace;
  row->generation = generation;
}

// Gives the totals from the kept row, or from a fresh read if it no longer holds. *totals is
// written only when the run has a row.
bool Run::heldTotalsForRun(std::int32_t runID, RunTotals* totals) {
  const RunRowMemo& row = runRow(runID);
  if (!row.found) return false;
  *totals = {row.runTime, row.stoppedTime, row.distance, row.ascent,
             row.descent, row.calories,    row.maxSpeed, row.minPace};
  return true;
}

void Run::runUsageWritten(std::int32_t runID, std::uint64_t generationBefore) {
  const std::uint64_t generation = keepFlagsOverOwnUpdate(runID, generationBefore);
  if (!generation) return;
  RunRowMemo* row = gRunRowMemos.find(runID);
  // The whole row memo can be carried on without new values, provided the UPDATE touched none of
  // the columns it holds. Anyone adding a column to that write must check it against both memos.
  if (row && row->generation == generationBefore) row->generation = generation;
}

// Works out the times from the state log and the detected stops, not from the totals stored in the
// row. pStoppedTime is required, and a null there gives false; pRunTime may be null.
bool Run::computeRunTime_stoppedTime_forRun(double* pRunTime, double* pStoppedTime, std::int32_t runID) {
  // The live ride's writers purge its log as they write; any other run's is read again.
  if (!RunDataCacheEntry::isCurrentLiveRunID(runID)) RunStateLog::purgeStateLogWithRunID(runID);
  auto log = RunStateLog::stateLogWithRunID(runID);
  if (!log) return false;
  if (!pStoppedTime) return false;
  RunStateLogEntry* last = log->lastEntry();
  double endOffset = 0;
  // A log that ends in the running state has no closing entry, so the end is the live model's
  // current offset. Otherwise the last entry marks the end, and an empty log ends at 0.
  if (last && last->runState == RunStateRunning) {
    endOffset = LiveRun::getCurrentTimeOffset();
  } else if (last) {
    endOffset = last->timeOffset;
  }
  double stoppedTime = 0;
  // The stopped time comes from one source or the other, not from their sum: the detected stops if
  // the run uses stop detection, else the time the log spent in the stopped state. If the view
  // cannot be had, it stays 0.
  if (getStopDetection(runID)) {
    RunStopDetection::purgeStopDetectionUnlessLiveWithRunID(runID);
    if (auto view = StopDetectionByTime::initWithRunID(runID))
      view->getStoppedForTime_pStoppedTime(endOffset, &stoppedTime);
  } else {
    if (auto view = RunStateByTime::initWithRunID(runID))
      stoppedTime = view->timeInState_atTime(RunStateStopped, endOffset);
  }
  *pStoppedTime = stoppedTime;
  // With an end at 3600 s and 300 s stopped, the run time is 3300 s.
  if (pRunTime) *pRunTime = endOffset - stoppedTime;
  return true;
}

void Run::getMaxSpeed_minPace_forRun_recomputeAndUpdate(double* pMaxSpeed, double* pMinPace, std::int32_t runID,
                                                        bool recomputeAndUpdate) {
  double maxSpeed = 0, minPace = 0;
  {
    SQLStatement stmt("SELECT maxSpeed, minPace FROM run WHERE runID=?");
    stmt.bindInt(runID);
    stmt.step();
    maxSpeed = stmt.columnDouble();
    minPace = stmt.columnDouble();
  }
  // Worked out only when nothing is stored, the caller asks for it, and the edit flag for these
  // values is not set. The flag keeps an edited value, even a zero, from being replaced by a
  // computed one.
  if (maxSpeed <= 0 && recomputeAndUpdate && !(getRunEditFlagsForRun(runID) & kRunEditFlagMaxSpeedMinPace)) {
    auto coords = RunCoords::coordsWithRunID(runID);
    if (coords && coords->haveMinMaxRateWithoutCurrent()) {
      maxSpeed = coords->maxRateSpeedWithoutCurrent();
      minPace = coords->minRatePaceWithoutCurrent();
      // Stored so that the next call finds a value above zero and need not load the coordinates
      // again.
      setMaxSpeed_minPace_forRun(maxSpeed, minPace, runID);
    }
  }
  if (pMaxSpeed) *pMaxSpeed = maxSpeed;
  if (pMinPace) *pMinPace = minPace;
}

double Run::getDescentForRun_recomputeAndUpdate(std::int32_t runID, bool recomputeAndUpdate) {
  double descent = 0;
  {
    SQLStatement stmt("SELECT descent FROM run WHERE runID=?");
    stmt.bindInt(runID);
    stmt.step();
    descent = stmt.columnDouble();
  }
  if (descent <= 0 && recomputeAndUpdate && !(getRunEditFlagsForRun(runID) & kRunEditFlagDescent)) {
    auto altitude = RunAltitude::altitudeWithRunID(runID);
    if (altitude) {
      if (RunAltitudeEntry* last = altitude->lastEntry()) {
        // The altitude entries carry a running descent, so the last one holds the figure for the
        // whole run. It is written to the row under the same conditions as the maximum speed
        // above.
        descent = last->descent;
        SQLStatement stmt("UPDATE run SET descent=? WHERE runID=?");
        stmt.bindDouble(descent);
        stmt.bindInt(runID);
        stmt.step();
      }
    }
  }
  return descent;
}

bool Run::getAverageSpeed_forRun(double* pAverageSpeed, std::int32_t runID) {
  // While the ride is not done the live model answers, as the row may be behind it. Once it is
  // done, or for another run, the row's distance and run time are used.
  if (runID == LiveRun::getCurrentRunID() && LiveRun::getRunState() != RunStateDone)
    return LiveRun::getRunAverageSpeed(pAverageSpeed);
  double runTime = 0, distance = 0;
  if (!summaryRead(runID, nullptr, &runTime, &distance)) return false;
  if (pAverageSpeed) *pAverageSpeed = ComputeSpeed(distance, runTime);
  return true;
}

bool Run::getAveragePace_forRun(double* pAveragePace, std::int32_t runID) {
  if (runID == LiveRun::getCurrentRunID() && LiveRun::getRunState() != RunStateDone)
    return LiveRun::getRunAveragePace(pAveragePace);
  double runTime = 0, distance = 0;
  if (!summaryRead(runID, nullptr, &runTime, &distance)) return false;
  if (pAveragePace) *pAveragePace = ComputePace(distance, runTime);
  return true;
}

bool Run::getLastElevation_forRun(double* pElevation, std::int32_t runID) {
  auto altitude = RunAltitude::altitudeWithRunID(runID);
  if (!altitude) return false;
  RunAltitudeEntry* last = altitude->lastEntryWithoutCurrent();
  if (!last) return false;
  if (pElevation) *pElevation = last->altitude;
  return true;
}

bool Run::getLastRunSpeed_forRun(double* pSpeed, std::int32_t runID) {
  auto coords = RunCoords::coordsWithRunID(runID);
  if (!coords) return false;
  RunCoordsEntry* last = coords->lastEntryWithoutCurrent();
  // A negative rate is treated as no reading: the call returns false and leaves the output alone.
  // A speed of 0 is a valid answer.
  if (!last || last->rateSpeed < 0) return false;
  if (pSpeed) *pSpeed = last->rateSpeed;
  return true;
}

bool Run::getLastRunPace_forRun(double* pPace, std::int32_t runID) {
  double speed = 0;
  if (!getLastRunSpeed_forRun(&speed, runID)) return false;
  if (pPace) *pPace = ComputePaceFromSpeed(speed);
  return true;
}

bool Run::getLastRunSplitPace_forRun(double* pPace, std::int32_t runID) { return lastRunSplit(runID, false, pPace); }

bool Run::getLastRunSplitSpeed_forRun(double* pSpeed, std::int32_t runID) { return lastRunSplit(runID, true, pSpeed); }

// ---------------------------------------------------------------------------------------------------------
// Calories

std::optional<std::vector<std::int32_t>> Run::runsWithUncalculatedCalories() {
  std::vector<std::int32_t> ids;
  SQLStatement stmt("SELECT runID, activityID, runEditFlags, calories FROM run");
  while (stmt.step() == kRowResult) {
    std::int32_t runID = stmt.columnInt();
    std::int32_t activityID = stmt.columnInt();
    std::int32_t flags = stmt.columnInt();
    double calories = stmt.columnDouble();
    auto activity = Activity::activityWithID(activityID);
    // A run is listed if its activity supports calories, the figure was not edited by hand
    // according to its flags, and nothing above zero is stored.
    if (activity && activity->supportsCalories() && !(flags & kRunEditFlagCalories) && calories <= 0) {
      ids.push_back(runID);
    }
  }
  // No result at all, instead of an empty list, tells the caller there is nothing to calculate.
  if (ids.empty()) return std::nullopt;
  return ids;
}

namespace {

// What a calorie total is worked out from.
struct CalorieInputs {
  double weight = 0;
  std::int32_t activityTypeID = 0;
  // Points faster than this add no calories, and a climb speed above it counts as no climb.
  double speedLimit = 0;
  std::shared_ptr<RunCoords> coords;
  // Null for a flat calculation, and also when the view cannot be had; the climb is then taken as
  // 0.
  std::shared_ptr<RunAltitudeByDistance> altitudeView;
};

// Collects what both calorie calculations need and refuses runs without a weight, a supporting
// activity or coordinates. For the live ride it also brings the series up to date, so it should be
// called before their counts are read.
bool calorieInputs(std::int32_t runID, bool flat, CalorieInputs* in) {
  const RunFlagsMemo* flags = runFlags(runID);
  in->weight = flags ? flags->weight : getDoubleColumn("SELECT weight FROM run WHERE runID=?", runID);
  if (in->weight <= 0) return false;
  auto activity = Run::activityForRun(runID);
  if (!activity || !activity->supportsCalories()) return false;
  // The live ride's figure is worked out from its series as they are at this
  // moment. A cached entry is refreshed only once it is 5 s old, so without
  // this the figure would lack the rows stored since and carry the live point
  // of whenever someone last read the series: it would depend on who watches.
  // A series refreshed with nothing changed since (as the run screen's distance
  // does on the same tick) would read the same again.
  const bool live = RunDataCacheEntry::isCurrentLiveRunID(runID);
  in->coords = RunCoords::coordsWithRunID(runID);
  if (!in->coords) return false;
  if (live && !in->coords->readsAsLastRefresh()) in->coords->update();
  if (!flat) {
    if (live) {
      // Refreshed before the view by distance is made from it, so the view covers the newest
      // altitudes.
      if (auto altitude = RunAltitude::altitudeWithRunID(runID); altitude && !altitude->readsAsLastRefresh())
        altitude->update();
    }
    in->altitudeView = RunAltitudeByDistance::initWithRunID(runID);
  }
  // Converts the app-wide limit from major units into the unit of the stored speeds. If
  // SpeedMajor() gave 3.6 for 1.0, a limit of 72 would become 20.
  in->speedLimit = gMaxSpeedMajor / SpeedMajor(activity->distanceMeasure(), 1.0);
  in->activityTypeID = activity->activityTypeID();
  return true;
}

// Adds the calories of coordinates [from, n) to *total, writing each point's
// running figure. With `settled` given, it receives the first point whose
// figure a later call must work out again, with the total before it.
struct Settled {
  // Starts at 1 because a contribution needs the point before it; point 0 has none and its figure
  // is 0.
  std::int32_t next = 1;
  double total = 0;
};

void addCalories(const CalorieInputs& in, std::int32_t from, double* total, Settled* settledPart) {
  const bool trackFinal = settledPart != nullptr;
  RunCoords& coords = *in.coords;
  // The trailing live point, if present, is left out: it will be replaced, and a sum that included
  // it could not be continued.
  const std::int32_t n = coords.count() - (coords.lastEntryIsCurrent() ? 1 : 0);
  RunCoordsEntry* entries = coords.array();
  const std::int32_t finalCoords = coords.finalCount();
  bool allSettled = trackFinal;
  // Set in advance, so that a call with no new points hands back the position and total it was
  // given.
  if (trackFinal) *settledPart = {from, *total};
  for (std::int32_t j = from; j < n; ++j) {
    RunCoordsEntry& e = entries[j];
    // A point that adds nothing keeps the figure of the one before it. This reads entries[from -
    // 1], so `from` must be at least 1 and the earlier figures must already be in place.
    e.calories = entries[j - 1].calories;
    bool settled = j < finalCoords;
    const double before = *total;
    double v = e.rateSpeed;
    // A stop, an unknown rate or a speed above the limit adds nothing, and its time is lost to the
    // total as well.
    if (v > 0 && v <= in.speedLimit) {
      double dt = static_cast<double>(e.runTimeOffset) - entries[j - 1].runTimeOffset;
      double climb = 0;
      if (in.altitudeView) {
        // The climb speed may still change while altitudes come in. A point counts as settled only
        // if its coordinate is final and, where the climb matters, its climb speed is final too.
        climb = in.altitudeView->getClimbSpeedForRunTime(e.runTimeOffset);
        if (climb > in.speedLimit) climb = 0;
        // Without time passing the climb does not count.
        if (trackFinal && settled && dt != 0) settled = in.altitudeView->climbSpeedIsFinalForRunTime(e.runTimeOffset);
      }
      *total += dt * Calories::caloriesPerSecondForSpeed_weight_activityTypeID_climbSpeed(v, in.weight,
                                                                                          in.activityTypeID, climb);
      // The sum goes on in double, and the entry gets a rounded copy, so rounding does not build
      // up from point to point.
      e.calories = static_cast<float>(*total);
    }
    // The settled part ends at the first unsettled point, even if later ones are settled. Say
    // points 1 to 4 add 2, 3, 4 and 5 and the first three entries are final: the total is 14, but
    // next is 3 and the kept total is 5, so the next call adds points 3 and 4 again.
    if (allSettled) {
      if (settled) {
        *settledPart = {j + 1, *total};
      } else {
        *settledPart = {j, before};
        allSettled = false;
      }
    }
  }
}

// The live ride's running calorie total: contributions [1, next) summed in
// order, over series whose entries below `next` stay as they are.
struct CalorieTally {
  std::int32_t runID = -1;
  bool flat = false;
  double weight = 0, speedLimit = 0;
  std::int32_t activityTypeID = 0;
  // Held weakly, so the tally does not keep a purged series in memory. Once the series is gone,
  // lock() gives null and the tally no longer matches.
  std::weak_ptr<RunCoords> coords;
  std::uint64_t coordsGeneration = 0;
  std::weak_ptr<RunAltitude> altitude;
  bool hasAltitude = false;
  std::uint64_t altitudeGeneration = 0;
  std::int32_t next = 1;
  double total = 0;

  // The kept sum may be continued only if nothing it was built from has changed. The coordinates
  // may grow, as long as the entries below `next` are untouched, while the altitudes must be the
  // same object at the same generation, or absent both times.
  bool matches(std::int32_t id, bool f, const CalorieInputs& in) const {
    const std::shared_ptr<RunAltitude> a = in.altitudeView ? in.altitudeView->runAltitude() : nullptr;
    return id == runID && f == flat && in.weight == weight && in.speedLimit == speedLimit &&
           in.activityTypeID == activityTypeID && coords.lock() == in.coords &&
           in.coords->unchangedBelow(coordsGeneration, next) && hasAltitude == (a != nullptr) &&
           (!a || (altitude.lock() == a && a->generation() == altitudeGeneration));
  }
};

CalorieTally gCalorieTally;

}  // namespace

// Sums the whole run anew and neither reads nor changes the kept tally. Passing no Settled also
// skips the checks for final values.
bool Run::calculateCaloriesForRunFromScratch_flat_pCalories(std::int32_t runID, bool flat, double* pCalories) {
  CalorieInputs in;
  if (!calorieInputs(runID, flat, &in)) return false;
  const std::int32_t n = in.coords->count() - (in.coords->lastEntryIsCurrent() ? 1 : 0);
  double total = 0;
  if (n > 0) in.coords->array()[0].calories = 0;
  addCalories(in, 1, &total, nullptr);
  if (pCalories) *pCalories = total;
  return true;
}

// Gives the total up to the present point, but adds only what was not settled at the last call.
// There is one tally for the program, so switching between runs, or between flat and not flat,
// starts the sum again from point 1.
bool Run::calculateCaloriesForRun_flat_pCalories(std::int32_t runID, bool flat, double* pCalories) {
  CalorieInputs in;
  if (!calorieInputs(runID, flat, &in)) return false;
  CalorieTally& tally = gCalorieTally;
  const std::int32_t n = in.coords->count() - (in.coords->lastEntryIsCurrent() ? 1 : 0);
  // A `next` beyond the end means the series has become shorter than the part already summed. With
  // no points, max() gives 1, which accepts a fresh tally that starts at 1.
  if (!tally.matches(runID, flat, in) || tally.next > std::max(n, 1)) {
    tally = CalorieTally{};
    tally.runID = runID;
    tally.flat = flat;
    tally.weight = in.weight;
    tally.speedLimit = in.speedLimit;
    tally.activityTypeID = in.activityTypeID;
    tally.coords = in.coords;
    tally.coordsGeneration = in.coords->generation();
    if (in.altitudeView) {
      tally.hasAltitude = true;
      tally.altitude = in.altitudeView->runAltitude();
      tally.altitudeGeneration = in.altitudeView->runAltitude()->generation();
    }
  }
  if (n > 0) in.coords->array()[0].calories = 0;
  // The settled part is kept; the rest is added on top of it in the same order.
  double total = tally.total;
  Settled settled;
  addCalories(in, tally.next, &total, &settled);
  // Only the settled part is stored, while the caller gets the full total including the points
  // that may still change. The generation is taken after the pass, so the next match looks for
  // changes since this one.
  tally.next = settled.next;
  tally.total = settled.total;
  tally.coordsGeneration = in.coords->generation();
  if (pCalories) *pCalories = total;
  return true;
}

// Writes a figure for each run in the list, including 0 for those whose activity has no calories.
// Edit flags are not looked at here, so the caller should pass only runs that may be overwritten,
// such as those from runsWithUncalculatedCalories().
void Run::calculateCaloriesForRuns(const std::vector<std::int32_t>& runIDs) {
  SQLStatement update("UPDATE run SET calories=? WHERE runID=?");
  for (std::int32_t runID : runIDs) {
    double calories = 0;
    auto activity = activityForRun(runID);
    if (activity && activity->supportsCalories()) {
      // The altitudes are left out, which spares loading them for each run. The return value is
      // not needed: on failure calories stays 0 and is raised to 0.1 below, which is above zero
      // and so keeps the run off the uncalculated list.
      calculateCaloriesForRun_flat_pCalories(runID, true, &calories);
      // Counted as calculated from now on, even when nothing could be worked out.
      if (calories <= 0) calories = 0.1;
    }
    update.bindDouble(calories);
    update.bindInt(runID);
    update.step();
    update.reset();
  }
}

}  // namespace kelvo
