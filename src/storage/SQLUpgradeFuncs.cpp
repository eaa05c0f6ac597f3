/*
 * Takes a database file from one schema version to the next, one function per version, and has a
 * whole chain of such steps succeed or fail together. SQLUpgradeRunSteps opens a transaction,
 * calls the entries of gSQLUpgradeFuncs in version order, stores the new dbVersion, has the owed
 * file work noted, commits, and then lets the renames and removals run. The steps are mostly short
 * calls to building blocks that look up a table's columns at versions v and v + 1 and create,
 * extend or rebuild it from the difference. A step may rely on what an earlier one left, such as a
 * column name, the stored order of rows, or gOldFacebookEnabled, so their order is fixed. File
 * changes are staged through SQLUpgradeFileWork, because a rollback cannot undo them.
 */
#include "storage/SQLUpgradeFuncs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ek/EventStore.h"
#include "foundation/Applog.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/SupportKey.h"
#include "foundation/Units.h"
#include "loc/Location.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/StringEncoding.h"
#include "storage/ActivityType.h"
#include "storage/RunStateLog.h"
#include "storage/RunViewSlots.h"
#include "storage/SQLSchemaHistory.h"
#include "storage/SQLStatement.h"
#include "storage/SQLUpgradeFileWork.h"

namespace kelvo {

// Raised by steps such as AddSpeed2 and BringBackRateDistanceThreshold, which leave activityType
// without rows. No step reads it or lowers it again.
bool gResetActivityTypes = false;
// Carries support.facebookEnabled from RebuildSupportTable, which reads it before its rebuild, to
// AddFacebook3, which writes it back.
bool gOldFacebookEnabled = false;
// Set by AddFacebookUID: true when the facebook row is enabled and has a user name.
bool gSQLFacebookLogin = false;

namespace {

// Gives pairs of a file name in Documents and its new text to FixRegisterUploadFiles; while it is
// null that step changes nothing.
SQLUpgradeRequestRewrite gRegisterUploadFilesFix = nullptr;
// While true, the file work stays pending after the commit instead of being run; it is not dropped
// by the hold itself.
bool gAfterCommitWorkHeld = false;

// ---------------------------------------------------------------------------
// Building blocks. Every DDL statement comes from the schema history.

std::string formAt(const char* table, std::int32_t version) {
  // A null form must raise here, since building a std::string from a null pointer is undefined. It
  // means that a step names a table or version the schema history does not have.
  const char* columns = SQLSchemaHistoryColumns(table, version);
  if (!columns) {
    applogWithException("SQLUpgradeFuncs", "no form of table %s at version %d", table, version);
  }
  return columns;
}

// Tables whose first column is named key hold one row, stored with key=1. The name of that first
// column is the whole test, so the column order in the schema history matters here.
bool isSingleRowTable(const std::vector<SQLColumnDef>& columns) { return !columns.empty() && columns[0].name == "key"; }

// Turns "route" into "newRoute". The callbacks of BigDatabaseCleanUp and ConfigureStopwatch spell
// out newRun and newSettings by hand, so a change of this rule must reach them too.
std::string newTableName(const char* table) {
  std::string name = table;
  // std::toupper is undefined for a negative char, hence the cast to unsigned char first.
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return "new" + name;
}

// The text runs as it stands, with no parameters bound, so callers may pass only fixed names,
// literals and numbers. Values read from the database go through a bound SQLStatement instead.
void exec(const std::string& sql) { SQLStatement::executeWithSQL(sql.c_str()); }

// A column value set after the column is made: an SQL literal, single-quoted for text.
struct Value {
  const char* column;
  // Pasted into the SQL unchanged, so text brings its own quotes: "'-1'" stores a text and "-1" a
  // number.
  const char* literal;
};

void setValues(const char* table, std::int32_t version, const std::vector<Value>& values) {
  // An UPDATE with nothing after SET is a syntax error, and the rebuild and add helpers call this
  // with no values by default.
  if (values.empty()) return;
  // The form is needed only to tell a one-row table from the others. Callers that have just
  // changed the table pass v + 1, and steps that change values alone may pass v.
  bool singleRow = isSingleRowTable(SQLParseColumns(formAt(table, version).c_str()));
  std::string sql = std::string("UPDATE ") + table + " SET ";
  for (std::size_t i = 0; i < values.size(); ++i) {
    sql += std::string(i ? ", " : "") + values[i].column + "=" + values[i].literal;
  }
  // In a table without the key column the values go to every row, which is how the rows already
  // there get the starting value of a new column.
  if (singleRow) sql += " WHERE key=1";
  exec(sql);
}

// CREATE TABLE `as` with the form `table` has at `version`.
void createTableAs(const char* table, const std::string& as, std::int32_t version) {
  // The form is looked up under one name and created under another, so that the old table can stay
  // in place while its rows are copied.
  exec("CREATE TABLE " + as + " (" + formAt(table, version) + ")");
}

// Step v creates `table` (its form at v + 1); `row` is the VALUES text of row 1.
void createTable(std::int32_t v, const char* table, const char* row = nullptr) {
  createTableAs(table, table, v + 1);
  // The INSERT names no columns, so the row text must give one value for each column of the form
  // at v + 1, in that form's order. In a one-row table the leading 1 is the key that later WHERE
  // key=1 clauses look for.
  if (row) exec(std::string("INSERT INTO ") + table + " VALUES (" + row + ")");
}

// Step v drops `table` and creates its form at v + 1 afresh; old rows are lost.
void recreateTable(std::int32_t v, const char* table, const char* row = nullptr) {
  // IF EXISTS lets the step pass on a file that does not have the table. Dropping a table also
  // drops its indexes.
  exec(std::string("DROP TABLE IF EXISTS ") + table);
  createTable(v, table, row);
}

// Step v adds the columns `table` gains between v and v + 1, at its end.
void addColumns(std::int32_t v, const char* table, const std::vector<Value>& values = {}) {
  // The columns to add are found by comparing the two forms by name, so a step names only the
  // starting values. Columns given no value read as NULL, or as the default in their definition.
  std::vector<SQLColumnDef> before = SQLParseColumns(formAt(table, v).c_str());
  std::vector<SQLColumnDef> after = SQLParseColumns(formAt(table, v + 1).c_str());
  for (const SQLColumnDef& column : after) {
    // A table constraint, such as a key over two columns, is an entry of the parsed form but not a
    // column, and ALTER TABLE ADD cannot take it.
    if (column.constraint) continue;
    bool present =
        std::any_of(before.begin(), before.end(), [&](const SQLColumnDef& c) { return c.name == column.name; });
    // SQLite refuses to add a PRIMARY KEY or UNIQUE column this way, and it cannot place a column
    // in the middle. Steps that need either go through rebuildTable.
    if (!present) exec(std::string("ALTER TABLE ") + table + " ADD " + column.definition);
  }
  // Run after the ALTER statements because the columns exist only now. The values may also name a
  // column that was there before, as AddTwitter5 does.
  setValues(table, v + 1, values);
}

// Step v rebuilds `table` into its form at v + 1. Columns of the new form are
// copied from the old column of the same name, or from the one `renames` maps
// them from (new name -> old name); the others stay NULL until `values`.
// `beforeDrop` runs with both tables present.
void rebuildTable(std::int32_t v, const char* table, const std::map<std::string, std::string>& renames = {},
                  const std::vector<Value>& values = {}, const std::function<void()>& beforeDrop = {}) {
  // Works by creating the new form beside the old table, copying the shared columns, dropping the
  // old table and giving the new one its name. With {"ascent", "climb"} the lists become "...
  // ascent" and "... climb", so the old climb values land in ascent.
  std::vector<SQLColumnDef> before = SQLParseColumns(formAt(table, v).c_str());
  std::vector<SQLColumnDef> after = SQLParseColumns(formAt(table, v + 1).c_str());
  std::string target = newTableName(table);
  createTableAs(table, target, v + 1);
  std::string into, from;
  for (const SQLColumnDef& column : after) {
    // Constraints are already part of the CREATE TABLE text and have nothing to copy.
    if (column.constraint) continue;
    auto renamed = renames.find(column.name);
    std::string source = renamed != renames.end() ? renamed->second : column.name;
    // The old form is searched for the source name, not the new one, so a renamed column is found.
    // One old column can feed two new ones: fetchTime takes lastUseTime without stopping
    // lastUseTime from being copied as well.
    bool present = std::any_of(before.begin(), before.end(), [&](const SQLColumnDef& c) { return c.name == source; });
    if (!present) continue;
    into += (into.empty() ? "" : ", ") + column.name;
    from += (from.empty() ? "" : ", ") + source;
  }
  // With no column in common the INSERT would have empty lists and fail to parse, so the new table
  // is left without rows.
  if (!into.empty()) exec("INSERT INTO " + target + " (" + into + ") SELECT " + from + " FROM " + table);
  // The last moment at which columns missing from the new form can still be read. The callback
  // must write to the new table under its temporary name.
  if (beforeDrop) beforeDrop();
  // Indexes on the old table go with it and are not made again here; a step that needs them must
  // create them after the rebuild.
  exec(std::string("DROP TABLE ") + table);
  // The name is free only after the drop, so these two statements cannot change places.
  exec("ALTER TABLE " + target + " RENAME TO " + table);
  setValues(table, v + 1, values);
}

void setActivityTypeResetFlag() { gResetActivityTypes = true; }

// ---------------------------------------------------------------------------
// Official runs on files older than the route records: the validation of the
// route records in SQL that fits the columns of the file at that point. Columns
// that do not exist yet read as the values later steps give them: routes
// compare and have official runs enabled (compareRuns where it exists), no run
// is a path or a competitor's, and no run is live during an upgrade.

struct RankedRun {
  std::int32_t runID;
  double runTime;
  double distance;
  // Speed and pace are worked out once when the run is read, so that the comparisons of the sort
  // need no further computing.
  double averageSpeed;
  double averagePace;
};

// Counts the runs of each activity, takes the activity with the highest count and asks its record
// whether it is speed based. A route without runs, or an activity without a record, gives false,
// and then pace is compared.
bool routeActivityIsSpeedBased(std::int32_t routeID) {
  // The most used activity of the route's runs.
  std::vector<std::pair<std::int32_t, std::int32_t>> counts;
  {
    SQLStatement stmt("SELECT activityID FROM run WHERE routeID=?");
    stmt.bindInt(routeID);
    while (stmt.step() == SQLITE_ROW) {
      std::int32_t id = stmt.columnInt();
      auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& p) { return p.first == id; });
      if (it == counts.end()) {
        counts.emplace_back(id, 1);
      } else {
        ++it->second;
      }
    }
  }
  if (counts.empty()) return false;
  // The stable sort leaves activities with equal counts in the order they were met. Reading 3, 1,
  // 1, 3 counts two of each, and 3 is taken because it came first.
  std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  SQLStatement stmt("SELECT speedBased FROM activity WHERE activityID=?");
  stmt.bindInt(counts[0].first);
  return stmt.step() == SQLITE_ROW && stmt.columnBOOL();
}

// A missing settings row reads as 0, the choice that ranks by speed or pace.
std::int32_t storedBestRunHas() {
  SQLStatement stmt("SELECT bestRunHas FROM settings WHERE key=1");
  return stmt.step() == SQLITE_ROW ? stmt.columnInt() : 0;
}

// Returns the run to flag as official, or -1 when the route has none to offer. With comparing on,
// the runs are ranked best first and picked by position; otherwise the first run the query returns
// will do.
std::int32_t legacyChooseOfficialRun(std::int32_t routeID, bool compareEnabled) {
  if (compareEnabled) {
    std::vector<RankedRun> runs;
    std::int32_t bestRunHas = storedBestRunHas();
    {
      SQLStatement stmt("SELECT runID, runTime, distance FROM run WHERE routeID=?");
      stmt.bindInt(routeID);
      while (stmt.step() == SQLITE_ROW) {
        RankedRun r{};
        r.runID = stmt.columnInt();
        r.runTime = stmt.columnDouble();
        r.distance = stmt.columnDouble();
        r.averageSpeed = ComputeSpeed(r.distance, r.runTime);
        r.averagePace = ComputePace(r.distance, r.runTime);
        runs.push_back(r);
      }
    }
    bool speedBased = routeActivityIsSpeedBased(routeID);
    std::stable_sort(runs.begin(), runs.end(), [&](const RankedRun& a, const RankedRun& b) {
      // Best comes first: a higher speed but a lower pace for 0, the shorter time for 1, the
      // longer time for 2 and the longer distance for other values. The order decides the result,
      // since the caller picks by index.
      switch (bestRunHas) {
        case 0: return speedBased ? a.averageSpeed > b.averageSpeed : a.averagePace < b.averagePace;
        case 1: return a.runTime < b.runTime;
        case 2: return a.runTime > b.runTime;
        default: return a.distance > b.distance;
      }
    });
    std::int32_t n = static_cast<std::int32_t>(runs.size());
    if (n > 0) {
      // The median needs at least three runs. With five runs m is 2, so runs[2] is the median and
      // runs[1] the one below it; with two runs m is -1 and both count as missing.
      std::int32_t m = n > 2 ? n / 2 : -1;
      std::int32_t median = m >= 0 ? runs[m].runID : -1;
      std::int32_t belowMedian = m >= 0 ? runs[m - 1].runID : -1;
      std::int32_t best = runs[0].runID;
      std::int32_t worst = n > 1 ? runs[n - 1].runID : -1;
      // The first candidate with a positive ID wins. With three or more runs that is normally the
      // median, and with one or two it is the best run; -1 marks a missing place and is passed
      // over.
      for (std::int32_t candidate : {median, belowMedian, best, worst}) {
        if (candidate > 0) return candidate;
      }
    }
  }
  // Reached when the route does not compare its runs, or when ranking gave no positive ID. The
  // query has no order, so which run comes back is up to SQLite.
  SQLStatement stmt("SELECT runID FROM run WHERE routeID=? AND runID<>?");
  stmt.bindInt(routeID);
  stmt.bindInt(-1);
  return stmt.step() == SQLITE_ROW ? stmt.columnInt() : -1;
}

// `officialColumn` is the run column of the official flag at this version.
void legacyValidateOfficialRuns(const char* officialColumn, bool hasCompareRuns) {
  // The IDs are gathered first so that the read of route has ended before runs are looked up and
  // updated for each of them.
  std::vector<std::int32_t> routeIDs;
  {
    SQLStatement stmt("SELECT routeID FROM route");
    while (stmt.step() == SQLITE_ROW) routeIDs.push_back(stmt.columnInt());
  }
  for (std::int32_t routeID : routeIDs) {
    // Route IDs of 0 and below stand for no real route; AddCompare, for example, treats runs with
    // routeID 0 as unfiled.
    if (routeID <= 0) continue;
    // Before the compareRuns column exists each route counts as comparing, which is why the caller
    // says whether the column is there.
    bool compareEnabled = true;
    if (hasCompareRuns) {
      SQLStatement stmt("SELECT compareRuns FROM route WHERE routeID=?");
      stmt.bindInt(routeID);
      compareEnabled = stmt.step() == SQLITE_ROW && stmt.columnBOOL();
    }
    // A comparing route that already has an official run keeps it. A route that does not compare
    // gets its flag assigned again each time.
    if (compareEnabled) {
      // A column name cannot be a bound parameter, so it is put into the text; it comes from the
      // calling step, not from data.
      std::string sql = ns::format("SELECT runID FROM run WHERE routeID=? AND %s=1", officialColumn);
      SQLStatement stmt(sql.c_str());
      stmt.bindInt(routeID);
      if (stmt.step() == SQLITE_ROW && stmt.columnInt() >= 0) continue;
    }
    std::int32_t chosen = legacyChooseOfficialRun(routeID, compareEnabled);
    if (chosen <= 0) continue;
    // Clearing the route's flags before setting one leaves exactly one official run. In the other
    // order the chosen run would be cleared again.
    exec(ns::format("UPDATE run SET %s=0 WHERE routeID=%d", officialColumn, routeID));
    exec(ns::format("UPDATE run SET %s=1 WHERE runID=%d", officialColumn, chosen));
  }
}

double distanceBetween(double lat1, double lon1, double lat2, double lon2) {
  // Both points get the same fixed values beside their coordinates, so they differ only in
  // latitude and longitude.
  loc::Location a(loc::Coordinate2D{lat1, lon1}, 0.0, 0.0, -1.0, ns::Date(0.0));
  loc::Location b(loc::Coordinate2D{lat2, lon2}, 0.0, 0.0, -1.0, ns::Date(0.0));
  return a.distanceFromLocation(b);
}

// SQL functions a step's statement calls, registered on the open file for the
// length of the step.
class StepFunctions {
 public:
  StepFunctions() = default;
  // A copy would remove the same functions a second time, perhaps while the first object still
  // needs them.
  StepFunctions(const StepFunctions&) = delete;
  StepFunctions& operator=(const StepFunctions&) = delete;
  // Registering a name with null callbacks removes it in SQLite, and the argument count must match
  // the one it was added with. The contexts are locals of the step, so this object must be
  // declared after them: it is then destroyed first and no function is left with a dead pointer.
  ~StepFunctions() {
    for (const auto& [name, args] : registered_)
      sqlite3_create_function_v2(gSQL, name, args, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  // The name is kept as a pointer, not copied, so it must outlive this object; the callers pass
  // string literals.
  void add(const char* name, int args, void* context, void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
    if (sqlite3_create_function_v2(gSQL, name, args, SQLITE_UTF8, context, fn, nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
      applogWithException("SQLUpgradeFuncs", "cannot register the SQL function %s", name);
    }
    // Noted only after SQLite accepted the function, so the destructor removes nothing that was
    // not added.
    registered_.emplace_back(name, args);
  }

 private:
  std::vector<std::pair<const char*, int>> registered_;
};

// sequenceInStoredOrder(runID, timeOffset), called row by row in rowid order:
// the row's number in its run from 0, counted in stored order. Notes a row that
// the order by (runID, timeOffset, rowid) would put elsewhere (keys not plain
// numbers, or before the previous row's), since the numbers then belong to that
// order instead.
struct SequenceWalk {
  // Once true it stays true for the rest of the walk, and tells copyWithSequenceIDs to make the
  // copy again.
  bool broken = false;
  // False until the first row has passed, since the zeros in the last fields could be taken for a
  // real run and time.
  bool haveLast = false;
  sqlite3_int64 lastRun = 0, sequence = 0;
  double lastTime = 0;
};

// Rows (1, 0.0), (1, 2.5), (2, 0.0) come out as 0, 1, 0. If (1, 3.0) followed, its run would be
// smaller than the last one, and the walk would be marked broken. The result depends on the rows
// seen before, so the statement must feed them in rowid order.
void sqlSequenceInStoredOrder(sqlite3_context* context, int, sqlite3_value** argv) {
  auto* walk = static_cast<SequenceWalk*>(sqlite3_user_data(context));
  const int timeType = sqlite3_value_type(argv[1]);
  const sqlite3_int64 run = sqlite3_value_int64(argv[0]);
  const double time = sqlite3_value_double(argv[1]);
  // Integer times beyond a double's exact range would compare apart from SQLite's order.
  constexpr sqlite3_int64 kExact = sqlite3_int64{1} << 53;
  // SQLite sorts NULL before numbers and text after them, whatever number the text would convert
  // to. Comparing converted values would miss that, so a row with such keys counts as out of
  // order.
  const bool plain =
      sqlite3_value_type(argv[0]) == SQLITE_INTEGER &&
      (timeType == SQLITE_FLOAT || (timeType == SQLITE_INTEGER && std::llabs(sqlite3_value_int64(argv[1])) <= kExact));
  // An equal time in the same run is no break: ties are settled by rowid, and the rows arrive in
  // that order.
  if (!plain || (walk->haveLast && (run < walk->lastRun || (run == walk->lastRun && time < walk->lastTime)))) {
    walk->broken = true;
  }
  // Once the order is broken, the copy is only carried to its end: numbers
  // below 0 keep its rows from clashing on the key.
  if (walk->broken) {
    // The counter keeps falling across runs: a break when sequence was 4 gives -5, -6, -7 and so
    // on. No two of these rows share a number, so a key over runID and sequenceID holds until the
    // copy is deleted.
    sqlite3_result_int64(context, -++walk->sequence);
    return;
  }
  // The first row of the walk and the first row of a new run start at 0; other rows take the
  // number after the one before.
  walk->sequence = walk->haveLast && run == walk->lastRun ? walk->sequence + 1 : 0;
  walk->haveLast = true;
  walk->lastRun = run;
  walk->lastTime = time;
  sqlite3_result_int64(context, walk->sequence);
}

// Numbers rows per run from 0, ordered by runID, then timeOffset (ties in
// their stored order); `values` are literals for columns the copy sets at once.
// A row's runID is written as the integer it reads as (NULL as 0), as the
// row-by-row copy did. Rows the earlier copies left in that order are numbered
// in one walk of the table; otherwise the copy is made again by the order.
void copyWithSequenceIDs(std::int32_t v, const char* table, const std::vector<Value>& values = {}) {
  std::vector<SQLColumnDef> after = SQLParseColumns(formAt(table, v + 1).c_str());
  std::vector<SQLColumnDef> before = SQLParseColumns(formAt(table, v).c_str());
  std::string target = newTableName(table);
  createTableAs(table, target, v + 1);
  std::string into = "runID, sequenceID";
  // Each piece begins with a comma because the list follows the expression that makes sequenceID.
  // It must stay in step with `into`, which already starts with runID and sequenceID.
  std::string select;
  for (const SQLColumnDef& c : after) {
    if (c.constraint || c.name == "sequenceID" || c.name == "runID") continue;
    // A given literal wins over an old column of the same name, so that column's stored values are
    // not copied.
    auto value = std::find_if(values.begin(), values.end(), [&](const Value& x) { return c.name == x.column; });
    if (value != values.end()) {
      into += ", " + c.name;
      select += std::string(", ") + value->literal;
      continue;
    }
    bool present = std::any_of(before.begin(), before.end(), [&](const SQLColumnDef& b) { return b.name == c.name; });
    // A new column with neither a literal nor an old column is left out of the INSERT and gets its
    // default or NULL.
    if (!present) continue;
    into += ", " + c.name;
    select += ", " + c.name;
  }
  const std::string insert = "INSERT INTO " + target + " (" + into + ") SELECT ifnull(CAST(runID AS INTEGER), 0), ";
  bool broken = false;
  {
    // Declared before the functions that point to it, so it is destroyed after they are removed.
    // The verdict is copied to `broken` because the walk ends with this block.
    SequenceWalk walk;
    StepFunctions functions;
    functions.add("sequenceInStoredOrder", 2, &walk, sqlSequenceInStoredOrder);
    // ORDER BY rowid gives the function the rows in stored order. It gets the raw runID rather
    // than the converted one, so that a runID that is not an integer is noticed.
    exec(insert + "sequenceInStoredOrder(runID, timeOffset)" + select + " FROM " + table + " ORDER BY rowid");
    broken = walk.broken;
  }
  if (broken) {
    // The first copy holds negative numbers after the break and may have counted a run wrongly, so
    // nothing of it is kept.
    exec("DELETE FROM " + target);
    // row_number starts at 1, hence the - 1. A run stored with times 3.0 and then 1.0 gets 0 for
    // 1.0 and 1 for 3.0. The final ORDER BY also stores the rows in key order, which lets
    // AddDistanceToCoordinate do with one walk later.
    exec(insert + "row_number() OVER (PARTITION BY runID ORDER BY timeOffset, rowid) - 1" + select + " FROM " + table +
         " ORDER BY runID, timeOffset, rowid");
  }
  exec(std::string("DROP TABLE ") + table);
  exec("ALTER TABLE " + target + " RENAME TO " + table);
}

// The column's value as a 32-bit integer reads it (NULL as 0, the low 32 bits
// of a larger number), in SQL.
std::string int32Of(const char* column) {
  // Keeps the low 32 bits, then shifts by 2147483648 and back to restore the sign. 4294967295
  // becomes 6442450943, masked 2147483647, and less 2147483648 that is -1; 5 comes out as 5.
  return std::string("((((ifnull(CAST(") + column + " AS INTEGER), 0) & 4294967295) + 2147483648) & 4294967295) - " +
         "2147483648)";
}

// GetDistanceBetweenLocations(lat1, lon1, lat2, lon2) in metres.
void sqlDistanceBetween(sqlite3_context* context, int, sqlite3_value** argv) {
  // A NULL argument would read as 0.0 here. The query in AddDistanceToCoordinate keeps the first
  // row, which has no row before it, away from this call.
  sqlite3_result_double(context, distanceBetween(sqlite3_value_double(argv[0]), sqlite3_value_double(argv[1]),
                                                 sqlite3_value_double(argv[2]), sqlite3_value_double(argv[3])));
}

// oldGetStateForTimeDontUseAnymore(runID, timeOffset): the run's state at the
// offset by its state log, 0 without a log. Rows come run by run, so one run's
// view is kept at a time.
struct RunStateLookup {
  // Needed beside runID because 0 is a run that can occur: a NULL runID reads as 0.
  bool haveRun = false;
  std::int32_t runID = 0;
  std::shared_ptr<RunStateByTime> states;

  // Loads the state log when the run changes and answers from it until the next change. Rows that
  // jump between runs would still be answered, but with a reload at each jump.
  std::int32_t stateAt(std::int32_t run, double timeOffset) {
    if (!haveRun || run != runID) {
      // The log of the run just left is let go, so the memory used does not grow with the number
      // of runs.
      if (states) RunStateLog::purgeStateLogWithRunID(runID);
      states = RunStateByTime::initWithRunID(run);
      runID = run;
      haveRun = true;
    }
    return states ? states->oldGetStateForTimeDontUseAnymore(timeOffset) : 0;
  }
};

void sqlRunStateAt(sqlite3_context* context, int, sqlite3_value** argv) {
  auto* lookup = static_cast<RunStateLookup*>(sqlite3_user_data(context));
  try {
    sqlite3_result_int(context, lookup->stateAt(sqlite3_value_int(argv[0]), sqlite3_value_double(argv[1])));
  } catch (const std::exception& e) {
    // Nothing may unwind through SQLite: the statement fails instead.
    sqlite3_result_error(context, e.what(), -1);
  }
}

void setActivityTypeDefault(const char* sql,
                            const std::function<void(SQLStatement&, const ActivityTypeDefaults&)>& bind) {
  // The callback binds the leading parameters and the type ID is bound after it, so the statement
  // must end with WHERE activityTypeID=?. One UPDATE runs for each ID from 0 to kActivityTypeCount
  // - 1; an ID without a row changes nothing.
  SQLStatement stmt(sql);
  for (std::int32_t id = 0; id < kActivityTypeCount; ++id) {
    bind(stmt, gActivityTypeDefaults[id]);
    stmt.bindInt(id);
    stmt.step();
    // SQLite does not accept new bindings on a statement that has been stepped until it is reset.
    stmt.reset();
  }
}

// ---------------------------------------------------------------------------
// The steps, in order. Step v takes a file from version v to v + 1.

bool AddRunStateTable(std::int32_t v, std::int32_t) {
  // Each run gets a log of one row, state 1 at offset 0. The next step relies on that single row
  // to recognise the logs that still lack an end.
  createTable(v, "runState");
  SQLStatement read("SELECT runID FROM run");
  SQLStatement insert("INSERT INTO runState(runID, timeOffset, runState) VALUES(?, 0.0, 1)");
  while (read.step() == SQLITE_ROW) {
    insert.bindInt(read.columnInt());
    insert.step();
    insert.reset();
  }
  return true;
}

// Closes the logs that have a start but no end. A run of 600 seconds with 30 seconds of pause gets
// a row with state 4 at offset 630.
bool AppendStopToRunStateTableRuns(std::int32_t, std::int32_t) {
  SQLStatement read("SELECT runID, runTime, pauseTime FROM run");
  SQLStatement count("SELECT COUNT(*) FROM runState WHERE runID=?");
  SQLStatement insert("INSERT INTO runState(runID, timeOffset, runState) VALUES(?, ?, 4)");
  while (read.step() == SQLITE_ROW) {
    std::int32_t runID = read.columnInt();
    double runTime = read.columnDouble();
    double pauseTime = read.columnDouble();
    count.bindInt(runID);
    count.step();
    std::int32_t n = count.columnInt();
    count.reset();
    // Logs with more than one row already go beyond the start, and a run with no row has nothing
    // to close; both are left alone.
    if (n != 1) continue;
    insert.bindInt(runID);
    insert.bindDouble(runTime + pauseTime);
    insert.step();
    insert.reset();
  }
  return true;
}

bool BigDatabaseCleanUp(std::int32_t v, std::int32_t) {
  // Start times are rewritten in the UTC text format; one that does not read as
  // a date is kept as it was rather than lost.
  rebuildTable(v, "run", {{"climb", "elevationGain"}}, {}, [] {
    // Reads run and writes newRun, so the updates do not touch the table being read. rebuildTable
    // has already copied the text, which stays for the rows skipped below.
    SQLStatement read("SELECT runID, startTimeUTC FROM run");
    SQLStatement write("UPDATE newRun SET startTimeUTC=? WHERE runID=?");
    while (read.step() == SQLITE_ROW) {
      std::int32_t runID = read.columnInt();
      std::optional<ns::Date> date = read.columnNSDate();
      if (!date) continue;
      write.bindNSDate(date);
      write.bindInt(runID);
      write.step();
      write.reset();
    }
  });
  rebuildTable(v, "location", {{"hAccuracy", "horizontalAccuracy"}, {"vAccuracy", "verticalAccuracy"}});
  rebuildTable(v, "coordinate");
  rebuildTable(v, "altitude");
  return true;
}

bool CreateIndexes(std::int32_t, std::int32_t) {
  exec("CREATE INDEX IF NOT EXISTS idxRunRunTime ON run (runTime)");
  exec("CREATE INDEX IF NOT EXISTS idxRunStartTimeUTC ON run (startTimeUTC)");
  exec("CREATE INDEX IF NOT EXISTS idxRouteName ON route (name)");
  return true;
}

// The kelvo row is dropped with its table, so the values to keep are read first and inserted
// again. Columns not read here start afresh.
bool AddSuspendUnderLockAndAppLaunchCount(std::int32_t v, std::int32_t) {
  SQLStatement read("SELECT dbVersion, selectedTabIndex, runState, previousRunState FROM kelvo WHERE key=1");
  read.step();
  std::int32_t dbVersion = read.columnInt();
  std::int32_t selectedTabIndex = read.columnInt();
  std::int32_t runState = read.columnInt();
  std::int32_t previousRunState = read.columnInt();
  // Ends the read; SQLite refuses to drop a table while a statement is still reading it.
  read.reset();
  recreateTable(v, "kelvo");
  SQLStatement insert(
      "INSERT INTO kelvo (key, dbVersion, appLaunchCount, selectedTabIndex, runState, previousRunState, "
      "suspendUnderLock) VALUES (1, ?, 1, ?, ?, ?, 0)");
  // Still the number from before the chain. SQLUpgradeRunSteps replaces it once the steps are
  // through, but the row must hold it until then.
  insert.bindInt(dbVersion);
  insert.bindInt(selectedTabIndex);
  insert.bindInt(runState);
  insert.bindInt(previousRunState);
  insert.step();
  return true;
}

bool AutoIncrementRunIDAndOthers(std::int32_t v, std::int32_t) {
  rebuildTable(v, "run");
  addColumns(v, "kelvo", {{"lastStoppedRunID", "-1"}});
  // The point and state rows go before the runs, because the subquery finds them through run. With
  // the runs deleted first it would match nothing and those rows would stay behind. A NULL routeID
  // is not below 1, so such runs are kept.
  for (const char* table : {"location", "coordinate", "altitude", "runState"}) {
    exec(std::string("DELETE FROM ") + table + " WHERE runID IN (SELECT runID FROM run WHERE routeID<1)");
  }
  exec("DELETE FROM run WHERE routeID<1");
  return true;
}

// Only dbVersion, appLaunchCount and selectedTabIndex survive in kelvo; runState restarts at 0 and
// currentRunID at -1. The state logs are written anew from the totals of each run.
bool StopStart(std::int32_t v, std::int32_t) {
  SQLStatement read("SELECT dbVersion, appLaunchCount, selectedTabIndex FROM kelvo WHERE key=1");
  read.step();
  std::int32_t dbVersion = read.columnInt();
  std::int32_t appLaunchCount = read.columnInt();
  std::int32_t selectedTabIndex = read.columnInt();
  // The statement must be finished before recreateTable drops the table it reads.
  read.reset();
  recreateTable(v, "kelvo");
  {
    SQLStatement insert(
        "INSERT INTO kelvo (key, dbVersion, appLaunchCount, selectedTabIndex, runState, currentRunID) "
        "VALUES (1, ?, ?, ?, 0, -1)");
    insert.bindInt(dbVersion);
    insert.bindInt(appLaunchCount);
    insert.bindInt(selectedTabIndex);
    insert.step();
  }
  rebuildTable(v, "run", {{"stopTime", "pauseTime"}});
  // The old rows use the earlier state numbers, such as the closing 4, so they are removed rather
  // than mixed with the new ones.
  exec("DELETE FROM runState");
  {
    // Each run gets two rows: state 1 at 0.0 and state 2 at runTime + stopTime, for example 630
    // for 600 and 30. stopTime exists because the rebuild above filled it from pauseTime, so this
    // has to come after it.
    SQLStatement runs("SELECT runID, runTime, stopTime FROM run");
    SQLStatement insert("INSERT INTO runState(runID, timeOffset, runState) VALUES(?, ?, ?)");
    while (runs.step() == SQLITE_ROW) {
      std::int32_t runID = runs.columnInt();
      double runTime = runs.columnDouble();
      double stopTime = runs.columnDouble();
      insert.bindInt(runID);
      insert.bindDouble(0.0);
      insert.bindInt(1);
      insert.step();
      insert.reset();
      insert.bindInt(runID);
      insert.bindDouble(runTime + stopTime);
      insert.bindInt(2);
      insert.step();
      insert.reset();
    }
  }
  rebuildTable(v, "route");
  return true;
}

// The rebuilds of run and route dropped the indexes made by CreateIndexes, so they are made again.
// IF NOT EXISTS passes over those that are still there.
bool CreateIndexes2(std::int32_t, std::int32_t) {
  exec("CREATE INDEX IF NOT EXISTS idxRunRunTime ON run (runTime)");
  exec("CREATE INDEX IF NOT EXISTS idxRunStartTimeUTC ON run (startTimeUTC)");
  exec("CREATE INDEX IF NOT EXISTS idxRouteName ON route (name)");
  exec("CREATE INDEX IF NOT EXISTS idxCoordinateRunIDTimeOffset ON coordinate (runID, timeOffset)");
  exec("CREATE INDEX IF NOT EXISTS idxAltitudeRunIDTimeOffset ON altitude (runID, timeOffset)");
  exec("CREATE INDEX IF NOT EXISTS idxLocationRunIDTimeOffset ON location (runID, timeOffset)");
  return true;
}

bool AddAutoRoute(std::int32_t v, std::int32_t) {
  // The form is looked up as "Route", with a capital, because that is the table's name at this one
  // version; the next step changes it back.
  createTableAs("Route", "newRoute", v + 1);
  {
    SQLStatement read("SELECT routeID, selected, name FROM route");
    SQLStatement insert("INSERT INTO newRoute (routeID, selected, name, auto) VALUES (?, ?, ?, 0)");
    while (read.step() == SQLITE_ROW) {
      insert.bindInt(read.columnInt());
      insert.bindBOOL(read.columnBOOL());
      const char* name = read.columnText();
      insert.bindText(name);
      insert.step();
      insert.reset();
    }
  }
  exec("DROP TABLE route");
  exec("ALTER TABLE newRoute RENAME TO Route");
  // Made again because the index on name went with the dropped table.
  exec("CREATE INDEX IF NOT EXISTS idxRouteName ON Route (name)");
  return true;
}

bool LowercaseRouteTableName(std::int32_t, std::int32_t) {
  // SQLite compares table names without regard to case, so renaming Route straight to route would
  // meet a name already in use. The detour through tmp avoids that.
  exec("ALTER TABLE Route RENAME TO tmp");
  exec("ALTER TABLE tmp RENAME TO route");
  return true;
}

bool CreateMapTable(std::int32_t v, std::int32_t) {
  createTable(v, "map");
  exec("CREATE INDEX IF NOT EXISTS idxMapZoom ON map (zoom)");
  exec("CREATE INDEX IF NOT EXISTS idxMapLastUseTime ON map (lastUseTime)");
  return true;
}

bool AddTabOrder(std::int32_t v, std::int32_t) {
  rebuildTable(v, "kelvo", {}, {{"tabOrder", "'0,1,2,3,4,5,6,7,8'"}});
  return true;
}

bool AddStopRunColumns(std::int32_t v, std::int32_t) {
  rebuildTable(v, "run", {}, {{"stopPace", "0.0"}, {"stopElevation", "0.0"}});
  return true;
}

bool AddSettingsAndDebug(std::int32_t v, std::int32_t) {
  createTable(v, "settings", "1, 0, 0");
  createTable(v, "debug", "1, 0, 0, 0, 0, 1.0");
  return true;
}

bool RemoveAutoRoute(std::int32_t v, std::int32_t) {
  // A column the new form lacks is simply not copied. The steps that take columns away need no
  // more than this, as RemoveStopColumns, RemoveVoice and RemoveEvery show.
  rebuildTable(v, "route");
  return true;
}

bool AddFetchTimeAndExcludeFromTotals(std::int32_t v, std::int32_t) {
  // The maps have no fetch time yet, so their last use stands in for it.
  rebuildTable(v, "map", {{"fetchTime", "lastUseTime"}});
  rebuildTable(v, "run", {{"startTime", "startTimeUTC"}}, {{"excludeFromTotals", "0"}});
  return true;
}

bool AddProximitySensingEnabledAndLandscapeModeEnabled(std::int32_t v, std::int32_t) {
  rebuildTable(v, "settings", {}, {{"proximitySensingEnabled", "1"}, {"landscapeModeEnabled", "1"}});
  return true;
}

bool AddActivity(std::int32_t v, std::int32_t) {
  createTable(v, "activity");
  return true;
}

bool AddActivityToRun(std::int32_t v, std::int32_t) {
  rebuildTable(v, "run", {}, {{"activityID", "-1"}});
  return true;
}

bool ChangeMPHToSpeedBased(std::int32_t v, std::int32_t) {
  rebuildTable(v, "activity", {{"speedBased", "mph"}});
  return true;
}

bool RemoveStopColumns(std::int32_t v, std::int32_t) {
  rebuildTable(v, "run");
  return true;
}

bool AddedSelectedActivityID(std::int32_t v, std::int32_t) {
  rebuildTable(v, "kelvo", {}, {{"selectedActivityID", "0"}});
  return true;
}

bool ChangeToAppDistanceMeasure(std::int32_t v, std::int32_t) {
  rebuildTable(v, "settings", {}, {{"appDistanceMeasure", "1"}});
  return true;
}

bool RevampActivities(std::int32_t v, std::int32_t) {
  // The old activities are lost and the table is left empty, so the runs' old activity IDs would
  // point at nothing; the statement below gives them all ID 1.
  recreateTable(v, "activity");
  exec("UPDATE run SET activityID=1");
  rebuildTable(v, "kelvo");
  return true;
}

bool AddPixelsToMaps(std::int32_t v, std::int32_t) {
  recreateTable(v, "map");
  return true;
}

// Has no work but must keep its place: a step's position in kSteps is the version it starts from,
// and removing it would shift each later one.
bool RebuildIndexes(std::int32_t, std::int32_t) { return true; }

bool AddRegister(std::int32_t v, std::int32_t) {
  createTable(v, "register", "1, '', '', ''");
  return true;
}

bool AddStatusAndOptOutNews(std::int32_t v, std::int32_t) {
  rebuildTable(v, "register", {}, {{"status", "0"}, {"optOutNews", "0"}});
  return true;
}

bool ChangeNewsAddRegEmail(std::int32_t v, std::int32_t) {
  recreateTable(v, "register", "1, 0, '', '', '', 1, ''");
  return true;
}

bool AddSupportKey(std::int32_t v, std::int32_t) {
  rebuildTable(v, "settings", {}, {{"supportKey", "''"}});
  return true;
}

bool MoveSelectedToKelvo(std::int32_t v, std::int32_t) {
  // 0 stands for no selected route, and is what stays when no row has selected=1.
  std::int32_t selectedRouteID = 0;
  {
    SQLStatement read("SELECT routeID FROM route WHERE selected=1");
    if (read.step() == SQLITE_ROW) selectedRouteID = read.columnInt();
  }
  // Gives kelvo its selectedRouteID column before the UPDATE writes to it. The selection was read
  // earlier, as the rebuild of route at the end is where it leaves that table.
  rebuildTable(v, "kelvo");
  {
    SQLStatement update("UPDATE kelvo SET selectedRouteID=?");
    update.bindInt(selectedRouteID);
    update.step();
  }
  rebuildTable(v, "route");
  return true;
}

bool AddOfficialRoute(std::int32_t v, std::int32_t) {
  rebuildTable(v, "run", {}, {{"officialRoute", "0"}});
  return true;
}

bool SetOfficialRunForEachRoute(std::int32_t, std::int32_t) {
  // compareRuns does not exist until AddCompare, so each route is taken as comparing its runs
  // here.
  legacyValidateOfficialRuns("officialRoute", false);
  return true;
}

bool MoveSupportKeyToFile(std::int32_t v, std::int32_t) {
  std::string key;
  {
    SQLStatement read("SELECT supportKey FROM settings WHERE key=1");
    read.step();
    key = read.columnNSString();
  }
  // The key leaves the database, so it must reach its file: staged now (a disk that cannot take it fails the
  // upgrade), put in place once the upgrade is in.
  if (!key.empty() && SQLUpgradeFileWorkAllowed())
    SQLUpgradeStageFile(std::filesystem::path(SupportKeyPath()).filename().string(), ns::format("%@\n", key));
  // This is where the key leaves the table, so it has to be read and staged before. If staging
  // raises, the rebuild is not reached and the chain rolls back with the key still stored.
  rebuildTable(v, "settings");
  return true;
}

bool RenameDebugToSupport(std::int32_t, std::int32_t) {
  exec("ALTER TABLE debug RENAME TO support");
  return true;
}

bool AddDemoMode(std::int32_t v, std::int32_t) {
  rebuildTable(v, "location", {}, {{"demoWaypoint", "0"}});
  rebuildTable(v, "support", {}, {{"demoMode", "0"}});
  return true;
}

bool AddBackSequenceIDs(std::int32_t v, std::int32_t) {
  copyWithSequenceIDs(v, "location");
  return true;
}

bool AddCompare(std::int32_t v, std::int32_t) {
  // Existing routes get compareRuns 1 before the "No Route" row is inserted; afterwards the same
  // UPDATE would overwrite that row's 0.
  rebuildTable(v, "route", {}, {{"compareRuns", "1"}});
  std::int64_t unfiled = 0;
  {
    SQLStatement count("SELECT COUNT(*) FROM run WHERE routeID=0");
    count.step();
    unfiled = count.columnInt();
  }
  // The extra route is made only when there are runs with routeID 0 to put in it.
  if (unfiled > 0) {
    exec("INSERT INTO route (name, compareRuns) VALUES ('No Route', 0)");
    SQLStatement update("UPDATE run SET routeID=? WHERE routeID=0");
    // Must be read before another INSERT runs, since it is the ID of the last row inserted, here
    // the new route.
    update.bindInt(SQLStatement::lastInsertRowID());
    update.step();
  }
  // Comes last so that the new route is covered too. With compareRuns 0 its runs are not ranked,
  // and one of them is simply flagged.
  legacyValidateOfficialRuns("officialRoute", true);
  return true;
}

bool MoreSequenceIDs(std::int32_t v, std::int32_t) {
  // location got its sequence numbers in AddBackSequenceIDs, so only a column is renamed here,
  // while coordinate and altitude are numbered now.
  rebuildTable(v, "location", {{"waypoint", "demoWaypoint"}});
  copyWithSequenceIDs(v, "coordinate", {{"waypoint", "0"}});
  copyWithSequenceIDs(v, "altitude", {{"waypoint", "0"}});
  return true;
}

bool MoreDemoSupport(std::int32_t v, std::int32_t) {
  rebuildTable(v, "support", {}, {{"demo", "0"}, {"demoRunID", "0"}, {"demoTimeRatio", "0.0"}});
  return true;
}

bool RemoveSomeWaypoints(std::int32_t v, std::int32_t) {
  rebuildTable(v, "altitude");
  rebuildTable(v, "coordinate");
  return true;
}

bool DeleteLocationRecords(std::int32_t v, std::int32_t) {
  rebuildTable(v, "support", {}, {{"locationRecords", "0"}});
  exec("DELETE FROM location");
  return true;
}

bool AddRunEditFlags(std::int32_t v, std::int32_t) {
  rebuildTable(v, "run", {}, {{"runEditFlags", "31"}});
  return true;
}

bool RemoveMapsDirectory(std::int32_t, std::int32_t) {
  // A home that must stay as found, or a database without a file, leaves the folders alone, and
  // the step still counts as done.
  if (!SQLUpgradeFileWorkAllowed()) return true;
  for (const char* folder : {"Documents/Maps", "Library/Caches/Maps"}) {
    std::error_code ec;
    const std::string path = ns::FileManager::homeDirectory() + "/" + folder;
    // Nothing is removed here, as a rollback could not bring the folder back. symlink_status looks
    // at the entry itself, so a link whose target is gone counts as present. When neither folder
    // exists no work is owed by this step.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) SQLUpgradeOweRemoval(folder);
  }
  return true;
}

bool AddFilterLocations(std::int32_t v, std::int32_t) {
  rebuildTable(v, "activity", {}, {{"filterLocations", "1"}});
  return true;
}

bool AddCaloriesAndRunViewDisplay(std::int32_t v, std::int32_t) {
  rebuildTable(v, "run", {}, {{"calories", "0.0"}, {"weight", "0.0"}});
  rebuildTable(v, "settings", {}, {{"appWeightMeasure", "0"}, {"weight", "0.0"}, {"runViewDisplay", "0"}});
  return true;
}

bool AddNoLoadRunData(std::int32_t v, std::int32_t) {
  rebuildTable(v, "run", {}, {{"dontLoadRunData", "0"}});
  return true;
}

// distanceFromLast(runID, sequenceID, r, s, t, lat, lon), called row by row in
// rowid order with the row's keys as stored and its values as read (r, s, t,
// lat, lon): the distance from the row before when that one is of the same run
// and its run was running at its time, else 0. Notes a row whose keys are not
// integers or come before the previous row's, since the distances then belong
// to the key's order instead.
struct DistanceWalk {
  RunStateLookup lookup;
  bool broken = false;
  bool haveLast = false;
  // The first two are the stored keys and serve to check the order; lastRun is the converted run
  // number and serves to tell whether two points belong together.
  sqlite3_int64 lastKey1 = 0, lastKey2 = 0, lastRun = 0;
  double lastTime = 0, lastLat = 0, lastLon = 0;
};

// Take points of one run at times 0, 5 and 9, with state 1 at time 0 and state 2 at time 5. The
// first gets 0, the second its distance from the first, and the third 0, because the run was not
// running when the second was taken.
void sqlDistanceFromLast(sqlite3_context* context, int, sqlite3_value** argv) {
  auto* walk = static_cast<DistanceWalk*>(sqlite3_user_data(context));
  const bool integers = sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER;
  const sqlite3_int64 key1 = sqlite3_value_int64(argv[0]), key2 = sqlite3_value_int64(argv[1]);
  // Rows with equal keys do not break the order, as rowid settles them and they arrive by rowid.
  // Keys of other types are sorted apart from integers by SQLite, so they count as a break.
  if (!integers || (walk->haveLast && (key1 < walk->lastKey1 || (key1 == walk->lastKey1 && key2 < walk->lastKey2))))
    walk->broken = true;
  const sqlite3_int64 run = sqlite3_value_int64(argv[2]), sequence = sqlite3_value_int64(argv[3]);
  const double time = sqlite3_value_double(argv[4]), lat = sqlite3_value_double(argv[5]),
               lon = sqlite3_value_double(argv[6]);
  double distance = 0.0;
  // After a break the copy will be thrown away, so no more distances or state logs are worked out
  // for it. Sequence 0 is the start of a run and has no point before it.
  if (!walk->broken && sequence > 0 && walk->haveLast && walk->lastRun == run) {
    try {
      // The state is asked at the previous point's time, since that tells whether the stretch from
      // there was run.
      if (walk->lookup.stateAt(static_cast<std::int32_t>(run), walk->lastTime) == 1)
        distance = distanceBetween(walk->lastLat, walk->lastLon, lat, lon);
    } catch (const std::exception& e) {
      sqlite3_result_error(context, e.what(), -1);
      return;
    }
  }
  // Remembered for each row, also one that got 0, since the next distance is measured from the
  // point directly before it.
  walk->haveLast = true;
  walk->lastKey1 = key1;
  walk->lastKey2 = key2;
  walk->lastRun = run;
  walk->lastTime = time;
  walk->lastLat = lat;
  walk->lastLon = lon;
  sqlite3_result_double(context, distance);
}

bool AddDistanceToCoordinate(std::int32_t v, std::int32_t) {
  createTableAs("coordinate", "newCoordinate", v + 1);
  // Both ways of copying read state logs, so this stays paired with classRelease on the normal way
  // out and in the catch block.
  RunStateLog::classInit();
  try {
    // A point gets the distance from the one before it in its run when the run
    // was running at that one's time; values read as the row-by-row copy read
    // them (NULL as 0). Rows go by (runID, sequenceID, rowid). The copies of
    // earlier steps store them in that order, and then the table is walked
    // once in its own order, remembering the row before; when a row turns out
    // to break that order, the copy is made again by the key.
    static const char* const kValues =
        "ifnull(CAST(runID AS INTEGER), 0) AS r, ifnull(CAST(sequenceID AS INTEGER), 0) AS s, "
        "ifnull(CAST(timeOffset AS REAL), 0.0) AS t, ifnull(CAST(latitude AS REAL), 0.0) AS lat, "
        "ifnull(CAST(longitude AS REAL), 0.0) AS lon";
    static const char* const kInsert =
        "INSERT INTO newCoordinate (runID, sequenceID, timeOffset, latitude, longitude, distanceDelta) ";
    bool broken = false;
    {
      DistanceWalk walk;
      StepFunctions functions;
      functions.add("distanceFromLast", 7, &walk, sqlDistanceFromLast);
      // The function gets the stored keys for the order check and the converted values for the
      // arithmetic. ORDER BY k, the rowid, makes the row before in the walk the row before in the
      // table.
      exec(std::string(kInsert) + "SELECT r, s, t, lat, lon, distanceFromLast(runID, sequenceID, r, s, t, lat, lon) " +
           "FROM (SELECT runID, sequenceID, " + kValues + ", rowid AS k FROM coordinate) ORDER BY k");
      broken = walk.broken;
    }
    if (broken) {
      // Clears the first copy, whose distances stop at the break, before the rows are inserted
      // again.
      exec("DELETE FROM newCoordinate");
      RunStateLookup lookup;
      StepFunctions functions;
      functions.add("GetDistanceBetweenLocations", 4, nullptr, sqlDistanceBetween);
      functions.add("oldGetStateForTimeDontUseAnymore", 2, &lookup, sqlRunStateAt);
      // Here lag() supplies the previous row by key instead of the walk's memory. The state is
      // worked out for each row at its own time and then handed to the next row as lastState. The
      // first row has NULL in lastR, so the CASE falls to 0.0. Sorting uses the stored keys k1 to
      // k3, while r and s are the converted ones.
      exec(std::string(kInsert) +
           "SELECT r, s, t, lat, lon, "
           "CASE WHEN s > 0 AND lastR = r AND lastState = 1 THEN GetDistanceBetweenLocations(lastLat, lastLon, "
           "lat, lon) ELSE 0.0 END "
           "FROM (SELECT r, s, t, lat, lon, lag(r) OVER w AS lastR, lag(lat) OVER w AS lastLat, "
           "lag(lon) OVER w AS lastLon, lag(oldGetStateForTimeDontUseAnymore(r, t)) OVER w AS lastState "
           "FROM (SELECT " +
           kValues + ", runID AS k1, sequenceID AS k2, rowid AS k3 FROM coordinate) " +
           "WINDOW w AS (ORDER BY k1, k2, k3))");
    }
  } catch (...) {
    // An error must not leave the logs' shared state behind; the exception then goes on and
    // SQLUpgradeRunSteps rolls back.
    RunStateLog::classRelease();
    throw;
  }
  RunStateLog::classRelease();
  exec("DROP TABLE coordinate");
  exec("ALTER TABLE newCoordinate RENAME TO coordinate");
  return true;
}

bool AddAnnouncements(std::int32_t v, std::int32_t) {
  createTable(v, "announcements", "1, 1, 0, 0, 0, 0, '-1'");
  return true;
}

bool AddRemote(std::int32_t v, std::int32_t) {
  rebuildTable(v, "announcements", {{"whenMusicPaused", "onDemand"}});
  rebuildTable(v, "settings", {}, {{"remoteControl", "1"}});
  return true;
}

bool AddIntervals(std::int32_t v, std::int32_t) {
  rebuildTable(v, "announcements", {{"everyTimeInterval", "every5Minutes"}, {"everyDistanceInterval", "everyMile"}},
               {{"timeInterval", "0.0"}, {"distanceInterval", "0.0"}});
  return true;
}

bool AddVoiceAndMapType(std::int32_t v, std::int32_t) {
  rebuildTable(v, "announcements", {}, {{"voice", "0"}});
  rebuildTable(v, "settings", {}, {{"appMapType", "0"}});
  return true;
}

bool RemoveVoice(std::int32_t v, std::int32_t) {
  rebuildTable(v, "announcements");
  return true;
}

bool RemoveEvery(std::int32_t v, std::int32_t) {
  rebuildTable(v, "announcements");
  return true;
}

bool StaticIntervals(std::int32_t v, std::int32_t) {
  rebuildTable(v, "announcements", {}, {{"timeIntervalID", "0"}, {"distanceIntervalID", "0"}});
  return true;
}

bool AnnouncementRemoteControl(std::int32_t v, std::int32_t) {
  // The interval IDs are not copied: they become NULL.
  createTableAs("announcements", "newAnnouncements", v + 1);
  exec(
      "INSERT INTO newAnnouncements (key, onPassingEvent, shorten, itemList) "
      "SELECT key, onPassingEvent, shorten, itemList FROM announcements");
  exec("DROP TABLE announcements");
  exec("ALTER TABLE newAnnouncements RENAME TO announcements");
  // Runs after the rename because it addresses the table by its final name.
  setValues("announcements", v + 1, {{"remoteControl", "1"}});
  return true;
}

bool AddTabNumber(std::int32_t v, std::int32_t) {
  rebuildTable(v, "kelvo", {}, {{"selectedTabNumber", "0"}});
  return true;
}

bool AddAnnouncementsVolume(std::int32_t v, std::int32_t) {
  rebuildTable(v, "announcements", {}, {{"volume", "1.0"}});
  return true;
}

bool AddTwitter1(std::int32_t v, std::int32_t) {
  createTable(v, "twitter", "1, '', ''");
  return true;
}

bool AddTwitter2(std::int32_t v, std::int32_t) {
  addColumns(v, "twitter",
             {{"accessToken", "''"}, {"accessTokenSecret", "''"}, {"userID", "''"}, {"screenName", "''"}});
  return true;
}

bool AddTwitter3(std::int32_t v, std::int32_t) {
  addColumns(v, "twitter",
             {{"twitterEnabled", "1"},
              {"tweetOnStart", "1"},
              {"tweetOnStartItems", "'-1'"},
              {"tweetOnStop", "0"},
              {"tweetOnStopItems", "'-1'"},
              {"tweetOnContinue", "0"},
              {"tweetOnContinueItems", "'-1'"},
              {"tweetOnDone", "1"},
              {"tweetOnDoneItems", "'-1'"},
              {"tweetAtTimeInterval", "0"},
              {"tweetAtTimeIntervalItems", "'-1'"},
              {"tweetAtDistanceInterval", "0"},
              {"tweetAtDistanceIntervalItems", "'-1'"},
              {"announceMentions", "1"}});
  return true;
}

bool AddTwitter4(std::int32_t v, std::int32_t) {
  rebuildTable(v, "twitter", {}, {{"twitterAnnouncementsType", "2"}});
  return true;
}

bool AddTwitter5(std::int32_t v, std::int32_t) {
  // twitterAnnouncementsType was set to 2 by the step before; this list sets it to 1 again,
  // because the values are written whether or not the column is new.
  addColumns(v, "twitter", {{"userWhiteList", "''"}, {"twitterAnnouncementsType", "1"}});
  return true;
}

bool AddAppInstanceID(std::int32_t v, std::int32_t) {
  addColumns(v, "kelvo", {{"appInstanceID", "''"}});
  return true;
}

bool AddShortenURL(std::int32_t v, std::int32_t) {
  addColumns(v, "run", {{"userHash", "''"}});
  return true;
}

bool TurnOffRemoteControl(std::int32_t v, std::int32_t) {
  // The step changes a value and no column, so the form at v serves to find that settings is a
  // one-row table.
  setValues("settings", v, {{"remoteControl", "0"}});
  return true;
}

bool AddNameIsType(std::int32_t v, std::int32_t) {
  static constexpr const char* kTypeWords[] = {"Run",  "Walk",  "Hike",  "Cycle",      "Swim",
                                               "Ski",  "Skate", "Row",   "Wheelchair", "Car",
                                               "Boat", "Sail",  "Train", "Plane",      "Motorcycle"};
  addColumns(v, "activity");
  SQLStatement read("SELECT activityID, type, name FROM activity");
  SQLStatement update("UPDATE activity SET nameIsType=? WHERE activityID=?");
  while (read.step() == SQLITE_ROW) {
    std::int32_t activityID = read.columnInt();
    std::int32_t type = read.columnInt();
    std::string name = read.columnNSString();
    bool nameIsType = false;
    // The type is the index into kTypeWords, so the order of the words is fixed. Type 3 compares
    // the name with the text stored under DefaultActivityNameForCycle, ignoring case. A type
    // outside 0 to 14 has no word and gives false.
    if (type >= 0 && type <= 14) {
      nameIsType =
          ns::caseInsensitiveCompare(name, LocStr(std::string("DefaultActivityNameFor") + kTypeWords[type])) == 0;
    }
    update.bindBOOL(nameIsType);
    update.bindInt(activityID);
    update.step();
    update.reset();
  }
  return true;
}

bool AddLangFlags(std::int32_t v, std::int32_t) {
  addColumns(v, "support", {{"langFlags", "0"}});
  // IF EXISTS is needed because rebuilding or recreating map in earlier steps has already dropped
  // these indexes on files that came that way.
  exec("DROP INDEX IF EXISTS idxMapZoom");
  exec("DROP INDEX IF EXISTS idxMapLastUseTime");
  return true;
}

// A start time written as 12-hour text, in 24-hour form; nullopt when the text
// is not one to repair.
std::optional<std::string> twentyFourHourStartTime(const std::string& text) {
  // 23 characters is the length of a time in the right form, "YYYY-MM-DD 15:04:05.250", which
  // needs no repair.
  if (text.size() == 23) return std::nullopt;
  if (text.size() < 19) return std::nullopt;
  // The last dot starts the fraction. Searching from the front would stop inside a marker such as
  // " p.m.".
  std::size_t dot = text.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  // For "YYYY-MM-DD 03:04:05 PM.250" this takes the date and its space, then hour 3, middle
  // "04:05" and tail ".250". The marker makes the hour 15, and the pieces join to "YYYY-MM-DD
  // 15:04:05.250", with the marker left out.
  std::string prefix = text.substr(0, 11);
  std::int32_t hour = std::atoi(text.substr(11, 2).c_str());
  std::string middle = text.substr(14, 5);
  std::string tail = text.substr(dot);
  // An hour above 12 is already in 24-hour form; the text is still put together again, which drops
  // what stands between the seconds and the fraction.
  if (hour <= 12) {
    bool afternoon = false;
    for (const char* marker : {" PM", " nachm.", " p.m.", " p."}) {
      if (text.find(marker) != std::string::npos) {
        afternoon = true;
        break;
      }
    }
    // Noon stays 12 and midnight becomes 0; the other afternoon hours gain 12.
    if (afternoon && hour != 12) hour += 12;
    if (!afternoon && hour == 12) hour = 0;
  }
  return ns::format("%@%@:%@%@", prefix, ns::format("%02d", hour), middle, tail);
}

bool FixAMPMTimes(std::int32_t, std::int32_t) {
  // Repairs are gathered first and written after the read has ended, so the table is not changed
  // while it is being walked.
  std::vector<std::pair<std::int32_t, std::string>> fixes;
  {
    SQLStatement read("SELECT runID, startTime FROM run");
    while (read.step() == SQLITE_ROW) {
      std::int32_t runID = read.columnInt();
      const char* text = read.columnText();
      if (!text) continue;
      std::string startTime = text;
      // Too short to cut into its parts, so it is logged and kept. The helper would return nullopt
      // for it as well, but without a word in the log.
      if (startTime.size() != 23 && startTime.size() < 19) {
        applog("SQLStatement FixAMPMTimes", "start time \"%@\" of run %d left as it is", startTime, runID);
        continue;
      }
      if (auto fixed = twentyFourHourStartTime(startTime)) fixes.emplace_back(runID, *fixed);
    }
  }
  // Only repaired runs have their userHash emptied; the others keep theirs.
  SQLStatement update("UPDATE run SET startTime=?, userHash='' WHERE runID=?");
  for (const auto& [runID, startTime] : fixes) {
    update.bindNSString(startTime);
    update.bindInt(runID);
    update.step();
    update.reset();
  }
  return true;
}

bool AddEmailEveryRun(std::int32_t v, std::int32_t) {
  bool status = false;
  {
    SQLStatement read("SELECT status FROM register WHERE key=1");
    read.step();
    status = read.columnBOOL();
  }
  addColumns(v, "register");
  // The new setting is the opposite of status: a row with status set gets 0, another gets 1. The
  // column must be added first, hence the read before and the UPDATE after.
  exec(status ? "UPDATE register SET emailEveryRun=0 WHERE key=1" : "UPDATE register SET emailEveryRun=1 WHERE key=1");
  return true;
}

bool AddFacebook1(std::int32_t v, std::int32_t) {
  createTable(v, "facebook", "1, 1, '', 1, '-1', 1, ''");
  return true;
}

bool AddNotes(std::int32_t v, std::int32_t) {
  addColumns(v, "run", {{"notes", "''"}});
  setValues("support", v + 1, {{"locationRecords", "0"}});
  exec("UPDATE run SET userHash='' WHERE userHash IS NULL");
  return true;
}

bool AddDistanceMarkersSetting(std::int32_t v, std::int32_t) {
  addColumns(v, "settings", {{"distanceMarkersEnabled", "1"}});
  return true;
}

bool AddGraphsLimitSetting(std::int32_t v, std::int32_t) {
  addColumns(v, "settings", {{"graphsLimitEnabled", "1"}});
  return true;
}

bool AddFastest(std::int32_t v, std::int32_t) {
  rebuildTable(v, "run", {}, {{"maxSpeed", "0.0"}, {"minPace", "0.0"}});
  return true;
}

bool AddBadGPSTime(std::int32_t v, std::int32_t) {
  rebuildTable(v, "run", {}, {{"badGPSTime", "0.0"}});
  return true;
}

bool AddBadGPSTimeSetting(std::int32_t v, std::int32_t) {
  addColumns(v, "settings", {{"badGPSTimeEnabled", "0"}});
  return true;
}

bool AddBatteryUsage(std::int32_t v, std::int32_t) {
  rebuildTable(v, "run", {}, {{"batteryUsage", "0.0"}});
  return true;
}

bool EnableLocationRecords(std::int32_t v, std::int32_t) {
  setValues("support", v, {{"locationRecords", "1"}});
  return true;
}

bool CreateLocationBlob(std::int32_t v, std::int32_t) {
  createTable(v, "locationBlob");
  return true;
}

bool AddActivityType(std::int32_t v, std::int32_t) {
  createTable(v, "activityType");
  return true;
}

bool AddFacebook2(std::int32_t v, std::int32_t) {
  recreateTable(v, "facebook", "1, 1, '', 1, '-1', 0, '-1', 0, '-1', 1, '-1', 0, '-1', 0, '-1', 1, ''");
  createTable(v, "email", "1, 1, 1, '-1', 0, '-1', 0, '-1', 1, '-1', 0, '-1', 0, '-1', ''");
  return true;
}

bool AddSupport1(std::int32_t v, std::int32_t) {
  addColumns(v, "support", {{"facebookEnabled", "0"}});
  return true;
}

bool DeleteLocationTable(std::int32_t, std::int32_t) {
  exec("DROP TABLE location");
  return true;
}

bool AddAutoEmail(std::int32_t v, std::int32_t) {
  // The old row is not carried over: the table under the new name starts with default values.
  // AddEmailUpdates does the same with autoEmail.
  exec("DROP TABLE email");
  createTable(v, "autoEmail", "1, 1, 1, '-1', 0, '-1', 0, '-1', 1, '-1', 0, '-1', 0, '-1', ''");
  return true;
}

bool AddEmailUpdates(std::int32_t v, std::int32_t) {
  exec("DROP TABLE autoEmail");
  createTable(v, "emailUpdates", "1, 1, 1, '-1', 0, '-1', 0, '-1', 1, '-1', 0, '-1', 0, '-1', ''");
  createTable(v, "emailUpdatesMailbox");
  return true;
}

bool AddEmailUpdatesMailbox(std::int32_t v, std::int32_t) {
  exec("DROP TABLE map");
  recreateTable(v, "emailUpdatesMailbox");
  return true;
}

bool AddOnStartPostID(std::int32_t v, std::int32_t) {
  addColumns(v, "kelvo", {{"onStartPostID", "''"}});
  return true;
}

bool AddBadGPSTime2(std::int32_t v, std::int32_t) {
  addColumns(v, "settings", {{"badGPSTimeTimeLimit", "300.0"}, {"badGPSTimePercentTime", "20"}});
  return true;
}

bool RebuildSupportTable(std::int32_t v, std::int32_t) {
  {
    // Read before the rebuild so that the value does not depend on the column being in the new
    // form. AddFacebook3 puts it back in the next step.
    SQLStatement read("SELECT facebookEnabled FROM support WHERE key=1");
    read.step();
    gOldFacebookEnabled = read.columnBOOL();
  }
  rebuildTable(v, "support");
  return true;
}

bool AddFacebook3(std::int32_t v, std::int32_t) {
  addColumns(v, "support");
  exec(gOldFacebookEnabled ? "UPDATE support SET facebookEnabled=1" : "UPDATE support SET facebookEnabled=0");
  // Types that have no row in activityType are left without one, since these are UPDATEs. The
  // binds below follow the question marks of the statement one by one.
  setActivityTypeDefault(
      "UPDATE activityType SET maxSpeed=?, rateTimeThreshold=?, rateDistanceThreshold=?, stoppedTimeThreshold=?, "
      "stoppedLocationCountThreshold=?, stoppedDistanceThreshold=?, modified=0 WHERE activityTypeID=?",
      [](SQLStatement& stmt, const ActivityTypeDefaults& d) {
        stmt.bindDouble(d.maxSpeed);
        stmt.bindDouble(d.rateTimeThreshold);
        stmt.bindDouble(d.rateDistanceThreshold);
        stmt.bindDouble(d.stoppedTimeThreshold);
        // The location count is the same for each type and does not come from the defaults table.
        stmt.bindInt(10);
        stmt.bindDouble(d.stoppedDistanceThreshold);
      });
  return true;
}

bool AddAppOffline(std::int32_t v, std::int32_t) {
  addColumns(v, "settings", {{"appOffline", "0"}});
  return true;
}

bool FixRegisterUploadFiles(std::int32_t, std::int32_t) {
  if (!gRegisterUploadFilesFix || !SQLUpgradeFileWorkAllowed()) return true;
  // The new texts are only staged beside the queued files. Those files keep their old content
  // until the commit, so a failed chain leaves them as they were.
  for (const auto& [request, text] : gRegisterUploadFilesFix()) SQLUpgradeStageFile(request, text);
  return true;
}

bool AddBatterySaverTime(std::int32_t v, std::int32_t) {
  addColumns(v, "settings", {{"batterySaverTime", "1800.0"}});
  return true;
}

bool AddInterruptMusicAndCompetitorID(std::int32_t v, std::int32_t) {
  addColumns(v, "announcements", {{"interruptMusic", "1"}});
  rebuildTable(v, "run", {}, {{"competitorID", "0"}});
  return true;
}

bool AddNoNoGPSWarning(std::int32_t v, std::int32_t) {
  std::int32_t selectedRouteID = 0;
  {
    SQLStatement read("SELECT selectedRouteID FROM kelvo WHERE key=1");
    read.step();
    // Kept here across the rebuild and written back as an integer afterwards, so the result does
    // not rest on what the copy made of the column.
    selectedRouteID = read.columnInt();
  }
  rebuildTable(v, "kelvo");
  SQLStatement update("UPDATE kelvo SET selectedRouteID=?, noNoGPSWarning=0 WHERE key=1");
  update.bindInt(selectedRouteID);
  update.step();
  return true;
}

bool AddMaxABDistance(std::int32_t v, std::int32_t) {
  addColumns(v, "activityType");
  setActivityTypeDefault("UPDATE activityType SET maxABDistance=? WHERE activityTypeID=?",
                         [](SQLStatement& stmt, const ActivityTypeDefaults& d) { stmt.bindDouble(d.maxABDistance); });
  return true;
}

bool AddCompetitorTable(std::int32_t v, std::int32_t) {
  createTable(v, "competitor");
  return true;
}

bool AddStopDetection(std::int32_t v, std::int32_t) {
  addColumns(v, "settings", {{"stopDetection", "0"}});
  createTable(v, "stopDetection");
  rebuildTable(v, "run", {}, {{"stopDetection", "0"}});
  return true;
}

bool AddMaxStoppedTimeThreshold(std::int32_t v, std::int32_t) {
  rebuildTable(v, "activityType", {{"minStoppedTimeThreshold", "stoppedTimeThreshold"}},
               {{"maxStoppedTimeThreshold", "60.0"}});
  return true;
}

bool RecreateActivityTypeTable(std::int32_t v, std::int32_t) {
  recreateTable(v, "activityType");
  return true;
}

bool AddPeriodicMapUpload(std::int32_t v, std::int32_t) {
  addColumns(v, "settings", {{"periodicMapUpload", "1"}});
  // Asks for the activity types to be reset; the step itself does not touch their rows.
  setActivityTypeResetFlag();
  return true;
}

bool AddUseLocationServices(std::int32_t v, std::int32_t) {
  addColumns(v, "settings", {{"useLocationServices", "1"}});
  setActivityTypeResetFlag();
  return true;
}

bool AddCalendar(std::int32_t v, std::int32_t) {
  createTable(v, "calendar", "1, 0, '', '-1', '-1'");
  rebuildTable(v, "run", {}, {{"calendarEventID", "''"}});
  return true;
}

bool AddCalendar2(std::int32_t v, std::int32_t) {
  addColumns(v, "calendar", {{"allDayEnabled", "0"}});
  setValues("announcements", v + 1, {{"interruptMusic", "0"}});
  return true;
}

bool AdjustForImport(std::int32_t v, std::int32_t) {
  rebuildTable(v, "run", {}, {{"pathOnly", "0"}, {"import", "0"}, {"importDict", "''"}});
  recreateTable(v, "competitor");
  return true;
}

bool AddScreenOn(std::int32_t v, std::int32_t) {
  addColumns(v, "settings", {{"screenOn", "0"}});
  recreateTable(v, "competitor");
  return true;
}

bool UpdateCalendar(std::int32_t v, std::int32_t) {
  // The title comes from the old column named calendar. calendarType starts at 0, which stays if
  // no match is found below.
  rebuildTable(v, "calendar", {{"calendarTitle", "calendar"}}, {{"calendarType", "0"}});
  if (!OSSupportsCalendar()) return true;
  std::string title;
  {
    SQLStatement read("SELECT calendarTitle FROM calendar WHERE key=1");
    read.step();
    title = read.columnNSString();
  }
  if (title.empty()) return true;
  ek::EventStore store;
  for (const std::shared_ptr<ek::Calendar>& calendar : store.calendars()) {
    // The first calendar that can be changed and has the same title decides the type. Later ones
    // with that title are not looked at.
    if (!calendar->allowsContentModifications() || calendar->title() != title) continue;
    SQLStatement update("UPDATE calendar SET calendarType=? WHERE key=1");
    update.bindInt(calendar->type());
    update.step();
    break;
  }
  return true;
}

bool AddMountain(std::int32_t v, std::int32_t) {
  rebuildTable(v, "activity", {{"nameIsDefaultName", "nameIsType"}});
  std::int32_t all = 0, mountain = 0;
  {
    SQLStatement count("SELECT COUNT(*) FROM activityType");
    count.step();
    all = count.columnInt();
  }
  {
    SQLStatement count("SELECT COUNT(*) FROM activityType WHERE activityTypeID=?");
    count.bindInt(15);
    count.step();
    mountain = count.columnInt();
  }
  // An empty table stays empty: adding this one row would leave it holding a single type. A file
  // that passed RecreateActivityTypeTable in this chain is in that state, while one that started
  // later may have its rows and lack type 15.
  if (all > 0 && mountain == 0) {
    const ActivityTypeDefaults& d = gActivityTypeDefaults[15];
    SQLStatement insert(
        "INSERT INTO activityType(activityTypeID, maxSpeed, rateTimeThreshold, rateDistanceThreshold, "
        "stoppedTimeThreshold, stoppedDistanceThreshold, maxABDistance, modified) VALUES (?, ?, ?, ?, ?, ?, ?, 0)");
    insert.bindInt(15);
    insert.bindDouble(d.maxSpeed);
    insert.bindDouble(d.rateTimeThreshold);
    insert.bindDouble(d.rateDistanceThreshold);
    insert.bindDouble(d.stoppedTimeThreshold);
    insert.bindDouble(d.stoppedDistanceThreshold);
    insert.bindDouble(d.maxABDistance);
    insert.step();
  }
  return true;
}

bool UpdateCompetitor1(std::int32_t v, std::int32_t) {
  rebuildTable(v, "competitor", {{"initials", "shortName"}}, {{"share", "1"}});
  return true;
}

bool AddDistanceToAltitude(std::int32_t v, std::int32_t) {
  addColumns(v, "altitude", {{"distanceDelta", "0.0"}});
  return true;
}

bool AddRouteSettings(std::int32_t v, std::int32_t) {
  createTableAs("route", "newRoute", v + 1);
  {
    SQLStatement read("SELECT routeID, name, compareRuns FROM route");
    SQLStatement insert(
        "INSERT INTO newRoute (routeID, name, bmwEnabled, competitorsEnabled, officialRouteEnabled, showMapIcons, "
        "showGraphsIcons) VALUES (?, ?, ?, ?, ?, ?, ?)");
    while (read.step() == SQLITE_ROW) {
      insert.bindInt(read.columnInt());
      insert.bindText(read.columnText());
      bool compare = read.columnBOOL();
      // The single compareRuns flag becomes five separate ones, so a route with 1 has all five on
      // and a route with 0 has them off. The count must match the flag columns named in the
      // INSERT.
      for (int i = 0; i < 5; ++i) insert.bindBOOL(compare);
      insert.step();
      insert.reset();
    }
  }
  exec("DROP TABLE route");
  exec("ALTER TABLE newRoute RENAME TO route");
  return true;
}

bool AddSpeed(std::int32_t v, std::int32_t) {
  addColumns(v, "altitude", {{"climbSpeed", "0.0"}});
  addColumns(v, "coordinate", {{"speed", "0.0"}});
  return true;
}

bool AddMoreRunFlags(std::int32_t v, std::int32_t) {
  // Points already stored have only the 0.0 that AddDistanceToAltitude and AddSpeed filled in, so
  // existing runs are marked as not having these values.
  rebuildTable(v, "run", {},
               {{"coordinateHasSpeed", "0"}, {"altitudeHasDistanceDelta", "0"}, {"altitudeHasClimbSpeed", "0"}});
  rebuildTable(v, "settings", {}, {{"gpxImportUseLocalTimeZone", "0"}});
  return true;
}

bool AddSpeed2(std::int32_t v, std::int32_t) {
  recreateTable(v, "activityType");
  // The table has just been emptied, so the flag asks for its rows to be made again.
  setActivityTypeResetFlag();
  return true;
}

// Take three rows of one run at the same offset, all with stopped 0, where the state log has that
// offset. Each alone would be a start, so plain is 0, 0, 0; they form one stretch with k 0, 1, 2,
// and the actions come out as 0, 2, 0. At an offset the log does not have, a stop becomes 3 and a
// restart 2.
bool ConvertStopDetection(std::int32_t v, std::int32_t) {
  // The query reads from the inside out. n numbers the rows in key order, and the join with the
  // log finds plain; its DISTINCT keeps a repeated log row from doubling a row. The running sum
  // starts a new stretch unless the row before has the same run and offset and a plain of 0. k
  // then counts within the stretch, and odd rows take the detected value.
  createTableAs("stopDetection", "newStopDetection", v + 1);
  // A row at a moment its run's state log names was a start (0) or a stop by
  // the user (1); any other a detected restart (2) or stop (3). A row on the
  // offset of the row before it in its run, when that one came out a start, is
  // a detected one instead; so along rows that each would be a start on the
  // offset of the one before, every second one is. Rows are read in key order
  // (ties in their stored order) and their values as 32-bit integers and
  // doubles, NULL as 0, as the row-by-row conversion read them.
  exec(std::string(
           "INSERT INTO newStopDetection (runID, sequenceID, timeOffset, action) "
           "SELECT r, s, t, CASE WHEN k % 2 = 1 THEN 2 + stopped ELSE plain END FROM ("
           "SELECT r, s, t, stopped, plain, n, row_number() OVER (PARTITION BY stretch ORDER BY n) - 1 AS k FROM ("
           "SELECT r, s, t, stopped, plain, n, "
           "sum(CASE WHEN s > 0 AND lastR = r AND lastT = t AND lastPlain = 0 THEN 0 ELSE 1 END) OVER (ORDER BY n) "
           "AS stretch FROM ("
           "SELECT r, s, t, stopped, plain, n, lag(r) OVER w AS lastR, lag(t) OVER w AS lastT, "
           "lag(plain) OVER w AS lastPlain FROM ("
           "SELECT r, s, t, stopped, CASE WHEN logged.r2 IS NULL THEN 2 + stopped ELSE stopped END AS plain, n FROM ("
           "SELECT ") +
       int32Of("runID") + " AS r, " + int32Of("sequenceID") + " AS s, " +
       "ifnull(CAST(timeOffset AS REAL), 0.0) AS t, " + int32Of("stopped") + " <> 0 AS stopped, " +
       "row_number() OVER (ORDER BY runID, sequenceID, rowid) AS n FROM stopDetection) "
       "LEFT JOIN (SELECT DISTINCT runID AS r2, ifnull(CAST(timeOffset AS REAL), 0.0) AS t2 FROM runState) AS logged "
       "ON logged.r2 = r AND logged.t2 = t) "
       "WINDOW w AS (ORDER BY n)))) "
       "ORDER BY n");
  exec("DROP TABLE stopDetection");
  exec("ALTER TABLE newStopDetection RENAME TO stopDetection");
  return true;
}

bool AddOfficialDistanceTime(std::int32_t v, std::int32_t) {
  addColumns(v, "route", {{"officialDistance", "0.0"}, {"officialTime", "0.0"}});
  addColumns(v, "settings", {{"newRouteOfficialDistance", "0.0"}, {"newRouteOfficialTime", "0.0"}});
  return true;
}

bool AddDefaultRoute(std::int32_t v, std::int32_t) {
  addColumns(v, "settings");
  SQLStatement update("UPDATE settings SET defaultRouteID=? WHERE key=1");
  update.bindInt(0);
  update.step();
  return true;
}

bool AddUseOfficialDistance(std::int32_t v, std::int32_t) {
  addColumns(v, "route", {{"useOfficialDistance", "0"}});
  return true;
}

bool BringBackRateDistanceThreshold(std::int32_t v, std::int32_t) {
  // Thresholds changed by the user are lost with the old rows.
  recreateTable(v, "activityType");
  setActivityTypeResetFlag();
  return true;
}

bool ConfigureStopwatch(std::int32_t v, std::int32_t) {
  // runViewDisplay is read from the old table and its successor written to newSettings while both
  // exist; after the drop the old choice could no longer be relied on.
  rebuildTable(v, "settings", {}, {}, [] {
    std::int32_t display = 0;
    {
      SQLStatement read("SELECT runViewDisplay FROM settings WHERE key=1");
      read.step();
      display = read.columnInt();
    }
    SQLStatement update("UPDATE newSettings SET runViewSlots=? WHERE key=1");
    // The one value chosen before becomes the bottom right slot, and the other slots take their
    // defaults.
    update.bindNSString(ItemListFromItemNumberArray(DefaultRunViewSlotsWithBottomRightID(display)));
    update.step();
  });
  return true;
}

bool AddDescent(std::int32_t v, std::int32_t) {
  rebuildTable(v, "run", {{"ascent", "climb"}}, {{"descent", "0.0"}});
  return true;
}

bool AddAskedToFollow(std::int32_t v, std::int32_t) {
  addColumns(v, "kelvo", {{"askedToFollow", "0"}});
  return true;
}

bool AddNotesToKelvo(std::int32_t v, std::int32_t) {
  addColumns(v, "kelvo", {{"notes", "''"}});
  return true;
}

bool AddDailymile1(std::int32_t v, std::int32_t) {
  createTable(v, "dailymile", "1, 0, '', ''");
  return true;
}

bool AddDailymile2(std::int32_t v, std::int32_t) {
  // Nothing of the old row is kept. The row text is positional, so each change of this table's
  // columns needs the text written out again in full.
  recreateTable(v, "dailymile", "1, 0, '', '', 1, '-1', '-1', 1, '-1', '-1'");
  return true;
}

bool AddDailymile3(std::int32_t v, std::int32_t) {
  // From here on the run flag is named official, so SQL in later steps can no longer use
  // officialRoute.
  rebuildTable(v, "run", {{"stoppedTime", "stopTime"}, {"official", "officialRoute"}}, {{"dailymileFeelID", "0"}});
  rebuildTable(v, "route", {{"officialEnabled", "officialRouteEnabled"}});
  return true;
}

bool AddDailymile4(std::int32_t v, std::int32_t) {
  recreateTable(v, "dailymile", "1, 0, '', '', 1, '-1', '-1', 1, '-1', '-1', 1, ''");
  rebuildTable(v, "support", {}, {{"dailymileEnabled", "0"}});
  return true;
}

bool AddDailymile5(std::int32_t v, std::int32_t) {
  recreateTable(v, "dailymile", "1, 1, '', '', '', 1, '-1', '-1', 1, '-1', '-1', 1, ''");
  return true;
}

bool ImportCompetitorMe(std::int32_t v, std::int32_t) {
  addColumns(v, "settings", {{"importCompetitorMe", "0"}});
  setActivityTypeResetFlag();
  return true;
}

bool AddLastImportCompetitorID(std::int32_t v, std::int32_t) {
  addColumns(v, "kelvo", {{"lastImportCompetitorID", "-1"}});
  return true;
}

bool AddDailymile6(std::int32_t v, std::int32_t) {
  // Without promptOnDone: the next step adds it.
  recreateTable(v, "dailymile",
                "1, 1, '', '', '', 1, '-1', '-1', 0, '-1', '-1', 0, '-1', '-1', 1, '-1', '-1', 0, '-1', '-1', 0, "
                "'-1', '-1', 1, ''");
  rebuildTable(v, "run", {}, {{"dailymileEntryID", "''"}});
  rebuildTable(v, "support");
  return true;
}

bool AddPromptOnDone(std::int32_t v, std::int32_t) {
  addColumns(v, "twitter", {{"promptOnDone", "0"}});
  addColumns(v, "facebook", {{"promptOnDone", "0"}});
  // dailymile is the only one of the four that starts with the prompt on.
  addColumns(v, "dailymile", {{"promptOnDone", "1"}});
  addColumns(v, "emailUpdates", {{"promptOnDone", "0"}});
  return true;
}

bool AddAppUseCalories(std::int32_t v, std::int32_t) {
  addColumns(v, "settings", {{"appUseCalories", "1"}});
  return true;
}

bool AddFromNoReply(std::int32_t v, std::int32_t) {
  addColumns(v, "emailUpdates", {{"fromNoReply", "0"}});
  return true;
}

bool AddFacebookUID(std::int32_t v, std::int32_t) {
  addColumns(v, "facebook", {{"accessToken", "''"}, {"expirationInterval", "0.0"}, {"uid", "''"}});
  SQLStatement read("SELECT facebookEnabled, userName FROM facebook WHERE key=1");
  read.step();
  bool enabled = read.columnBOOL();
  std::string userName = read.columnNSString();
  // The access token was set to empty just above, so this records whether an account was in use
  // before the step.
  gSQLFacebookLogin = enabled && !userName.empty();
  return true;
}

bool AddVoice1(std::int32_t v, std::int32_t) {
  createTable(v, "voice");
  addColumns(v, "kelvo", {{"selectedVoiceID", "''"}});
  return true;
}

bool AddVoice2(std::int32_t v, std::int32_t) {
  recreateTable(v, "voice");
  return true;
}

bool AddVoice3(std::int32_t v, std::int32_t) {
  recreateTable(v, "voice");
  return true;
}

struct NamedStep {
  SQLUpgradeFunc func;
  // The name is taken from the function itself by the STEP macro, so the two cannot drift apart.
  const char* name;
};

#define STEP(f) \
  { f, #f }
// Entry i takes a file from version i + 1 to i + 2, so the order is the numbering of versions and
// new steps belong at the end. Too many entries do not compile, but too few do, and would leave
// null entries behind them.
constexpr NamedStep kSteps[kSQLUpgradeFuncCount] = {
    STEP(AddRunStateTable),
    STEP(AppendStopToRunStateTableRuns),
    STEP(BigDatabaseCleanUp),
    STEP(CreateIndexes),
    STEP(AddSuspendUnderLockAndAppLaunchCount),
    STEP(AutoIncrementRunIDAndOthers),
    STEP(StopStart),
    STEP(CreateIndexes2),
    STEP(AddAutoRoute),
    STEP(LowercaseRouteTableName),
    STEP(CreateMapTable),
    STEP(AddTabOrder),
    STEP(AddStopRunColumns),
    STEP(AddSettingsAndDebug),
    STEP(RemoveAutoRoute),
    STEP(AddFetchTimeAndExcludeFromTotals),
    STEP(AddProximitySensingEnabledAndLandscapeModeEnabled),
    STEP(AddActivity),
    STEP(AddActivityToRun),
    STEP(ChangeMPHToSpeedBased),
    STEP(RemoveStopColumns),
    STEP(AddedSelectedActivityID),
    STEP(ChangeToAppDistanceMeasure),
    STEP(RevampActivities),
    STEP(AddPixelsToMaps),
    STEP(RebuildIndexes),
    STEP(AddRegister),
    STEP(AddStatusAndOptOutNews),
    STEP(ChangeNewsAddRegEmail),
    STEP(AddSupportKey),
    STEP(MoveSelectedToKelvo),
    STEP(AddOfficialRoute),
    STEP(SetOfficialRunForEachRoute),
    STEP(MoveSupportKeyToFile),
    STEP(RenameDebugToSupport),
    STEP(AddDemoMode),
    STEP(AddBackSequenceIDs),
    STEP(AddCompare),
    STEP(MoreSequenceIDs),
    STEP(MoreDemoSupport),
    STEP(RemoveSomeWaypoints),
    STEP(DeleteLocationRecords),
    STEP(AddRunEditFlags),
    STEP(RemoveMapsDirectory),
    STEP(AddFilterLocations),
    STEP(AddCaloriesAndRunViewDisplay),
    STEP(AddNoLoadRunData),
    STEP(AddDistanceToCoordinate),
    STEP(AddAnnouncements),
    STEP(AddRemote),
    STEP(AddIntervals),
    STEP(AddVoiceAndMapType),
    STEP(RemoveVoice),
    STEP(RemoveEvery),
    STEP(StaticIntervals),
    STEP(AnnouncementRemoteControl),
    STEP(AddTabNumber),
    STEP(AddAnnouncementsVolume),
    STEP(AddTwitter1),
    STEP(AddTwitter2),
    STEP(AddTwitter3),
    STEP(AddTwitter4),
    STEP(AddTwitter5),
    STEP(AddAppInstanceID),
    STEP(AddShortenURL),
    STEP(TurnOffRemoteControl),
    STEP(AddNameIsType),
    STEP(AddLangFlags),
    STEP(FixAMPMTimes),
    STEP(AddEmailEveryRun),
    STEP(AddFacebook1),
    STEP(AddNotes),
    STEP(AddDistanceMarkersSetting),
    STEP(AddGraphsLimitSetting),
    STEP(AddFastest),
    STEP(AddBadGPSTime),
    STEP(AddBadGPSTimeSetting),
    STEP(AddBatteryUsage),
    STEP(EnableLocationRecords),
    STEP(CreateLocationBlob),
    STEP(AddActivityType),
    STEP(AddFacebook2),
    STEP(AddSupport1),
    STEP(DeleteLocationTable),
    STEP(AddAutoEmail),
    STEP(AddEmailUpdates),
    STEP(AddEmailUpdatesMailbox),
    STEP(AddOnStartPostID),
    STEP(AddBadGPSTime2),
    STEP(RebuildSupportTable),
    STEP(AddFacebook3),
    STEP(AddAppOffline),
    STEP(FixRegisterUploadFiles),
    STEP(AddBatterySaverTime),
    STEP(AddInterruptMusicAndCompetitorID),
    STEP(AddNoNoGPSWarning),
    STEP(AddMaxABDistance),
    STEP(AddCompetitorTable),
    STEP(AddStopDetection),
    STEP(AddMaxStoppedTimeThreshold),
    STEP(RecreateActivityTypeTable),
    STEP(AddPeriodicMapUpload),
    STEP(AddUseLocationServices),
    STEP(AddCalendar),
    STEP(AddCalendar2),
    STEP(AdjustForImport),
    STEP(AddScreenOn),
    STEP(UpdateCalendar),
    STEP(AddMountain),
    STEP(UpdateCompetitor1),
    STEP(AddDistanceToAltitude),
    STEP(AddRouteSettings),
    STEP(AddSpeed),
    STEP(AddMoreRunFlags),
    STEP(AddSpeed2),
    STEP(ConvertStopDetection),
    STEP(AddOfficialDistanceTime),
    STEP(AddDefaultRoute),
    STEP(AddUseOfficialDistance),
    STEP(BringBackRateDistanceThreshold),
    STEP(ConfigureStopwatch),
    STEP(AddDescent),
    STEP(AddAskedToFollow),
    STEP(AddNotesToKelvo),
    STEP(AddDailymile1),
    STEP(AddDailymile2),
    STEP(AddDailymile3),
    STEP(AddDailymile4),
    STEP(AddDailymile5),
    STEP(ImportCompetitorMe),
    STEP(AddLastImportCompetitorID),
    STEP(AddDailymile6),
    STEP(AddPromptOnDone),
    STEP(AddAppUseCalories),
    STEP(AddFromNoReply),
    STEP(AddFacebookUID),
    STEP(AddVoice1),
    STEP(AddVoice2),
    STEP(AddVoice3),
};
#undef STEP

}  // namespace

// Spelled out by index up to 138, so a further step in kSteps also needs its F(i) here. Without it
// the last pointer is null, and SQLUpgradeRunSteps would call it.
SQLUpgradeFunc gSQLUpgradeFuncs[kSQLUpgradeFuncCount] = {
#define F(i) kSteps[i].func
#define F10(i) F(i), F(i + 1), F(i + 2), F(i + 3), F(i + 4), F(i + 5), F(i + 6), F(i + 7), F(i + 8), F(i + 9)
    F10(0),   F10(10),  F10(20), F10(30), F10(40), F10(50), F10(60), F10(70), F10(80), F10(90), F10(100),
    F10(110), F10(120), F(130),  F(131),  F(132),  F(133),  F(134),  F(135),  F(136),  F(137),  F(138),
#undef F10
#undef F
};

// The version is the one the step starts from: 1 gives "AddRunStateTable". Numbers outside the
// table give an empty string rather than null.
const char* SQLUpgradeFuncName(std::int32_t version) {
  if (version < 1 || version > kSQLUpgradeFuncCount) return "";
  return kSteps[version - 1].name;
}

void SQLUpgradeRunAfterCommitWork() {
  // While held, the work stays pending with its note, and a later call with the hold lifted does
  // it. Without pending work the call has no effect.
  if (!gAfterCommitWorkHeld) SQLUpgradeRunFileWork();
}

void SQLUpgradeDiscardAfterCommitWork() { SQLUpgradeDiscardFileWork(); }

void SQLUpgradeHoldAfterCommitWork(bool hold) { gAfterCommitWorkHeld = hold; }

void SQLUpgradeSetRegisterUploadFilesFix(SQLUpgradeRequestRewrite fix) { gRegisterUploadFilesFix = fix; }

// Runs the steps fromVersion to toVersion - 1: from 5 to 8 it calls steps 5, 6 and 7, at indexes 4
// to 6. The index is not checked here, so fromVersion must be at least 1 and toVersion at most
// kSQLUpgradeFuncCount + 1.
void SQLUpgradeRunSteps(std::int32_t fromVersion, std::int32_t toVersion) {
  // File work pending from an earlier chain, including work that was held, is dropped first, so
  // that it cannot end up in this chain's note.
  SQLUpgradeDiscardAfterCommitWork();
  // SQLite takes CREATE, DROP and ALTER into the transaction as well, so a failure in a late step
  // brings back the tables the earlier steps replaced.
  SQLStatement::beginTransaction();
  try {
    for (std::int32_t v = fromVersion; v < toVersion; ++v) {
      // A step that returns false is turned into an exception, so both ways of failing take the
      // same path through the catch block.
      if (!gSQLUpgradeFuncs[v - 1](v, v + 1)) {
        applogWithException("SQLUpgradeRunSteps", "step %d failed", v);
      }
    }
    // Written once after the loop, because some steps rebuild the kelvo row and carry the old
    // number along.
    SQLStatement update("UPDATE kelvo SET dbVersion=? WHERE key=1");
    update.bindInt(toVersion);
    update.step();
    // Must come before the commit. A process that ends between the commit and the file work then
    // leaves a note with this version, by which a later run can tell that the work is still to be
    // done. If the note cannot be written, the chain fails and is rolled back.
    SQLUpgradeOweFileWork(toVersion);
  } catch (...) {
    SQLUpgradeDiscardAfterCommitWork();
    // SQLite ends a transaction by itself on some errors, and autocommit is then on again, so a
    // ROLLBACK would fail. The plain sqlite3_exec reports by return value, which keeps the
    // exception in flight from being replaced.
    if (gSQL && !sqlite3_get_autocommit(gSQL)) sqlite3_exec(gSQL, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  SQLStatement::commit();
  // Staged files are put in place and folders removed only now, so a chain that failed before the
  // commit has not changed the files they replace.
  SQLUpgradeRunAfterCommitWork();
}

}  // namespace kelvo
