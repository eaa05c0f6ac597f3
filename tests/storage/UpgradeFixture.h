#pragma once
// A database file of the oldest format (version 1), for the upgrade tests and
// the benchmark. No file of that age exists anywhere: the schema is
// reconstructed from the upgrade steps themselves (a column that no step adds
// was there at version 1; the runState table is not, step 1 creates it), and
// the rows are made up to exercise the steps.

#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

namespace kelvo::test {

inline constexpr const char* kVersion1SchemaSQL = R"SQL(
CREATE TABLE kelvo (key INTEGER PRIMARY KEY, dbVersion INTEGER, selectedTabIndex INTEGER, runState INTEGER,
  previousRunState INTEGER);
CREATE TABLE route (routeID INTEGER PRIMARY KEY, selected BOOLEAN, name TEXT);
CREATE TABLE run (runID INTEGER PRIMARY KEY, routeID INTEGER, startTimeUTC TIMESTAMP, startTimeZone TEXT,
  runTime DOUBLE, pauseTime DOUBLE, distance DOUBLE, elevationGain DOUBLE, inProgress BOOLEAN);
CREATE TABLE location (runID INTEGER, timeOffset DOUBLE, latitude DOUBLE, longitude DOUBLE, altitude DOUBLE,
  horizontalAccuracy DOUBLE, verticalAccuracy DOUBLE);
CREATE TABLE coordinate (runID INTEGER, timeOffset DOUBLE, latitude DOUBLE, longitude DOUBLE);
CREATE TABLE altitude (runID INTEGER, timeOffset DOUBLE, altitude DOUBLE);
INSERT INTO kelvo VALUES (1, 1, 2, 1, 0);
)SQL";

// Three routes, route 0 among them, and four runs: three on "Hill loop" with
// paces 0.30, 0.36 and 0.24 s/m, one on route 0 (step 6 deletes it with its rows).
inline constexpr const char* kVersion1RowsSQL = R"SQL(
INSERT INTO route VALUES (0, 0, 'Unfiled');
INSERT INTO route VALUES (1, 1, 'Hill loop');
INSERT INTO route VALUES (2, 0, 'River path');
INSERT INTO run VALUES (1, 1, '2011-04-01 07:00:00.000', 'Europe/Zurich', 1500.0, 60.0, 5000.0, 120.0, 0);
INSERT INTO run VALUES (2, 1, '2011-04-02 07:00:00.000', 'Europe/Zurich', 1800.0, 0.0, 5000.0, 118.0, 0);
INSERT INTO run VALUES (3, 2, '2011-04-03 07:00:00.000', 'Europe/Zurich', 900.0, 30.0, 3000.0, 10.0, 0);
INSERT INTO run VALUES (4, 0, '2011-04-04 07:00:00.000', 'Europe/Zurich', 600.0, 0.0, 2000.0, 5.0, 0);
INSERT INTO run VALUES (5, 1, '2011-04-05 07:00:00.000', 'Europe/Zurich', 1200.0, 0.0, 5000.0, 121.0, 0);
INSERT INTO coordinate VALUES (1, 20.0, 47.0002, 8.0);
INSERT INTO coordinate VALUES (1, 0.0, 47.0, 8.0);
INSERT INTO coordinate VALUES (1, 10.0, 47.0001, 8.0);
INSERT INTO coordinate VALUES (1, 1560.0, 47.0003, 8.0);
INSERT INTO coordinate VALUES (1, 1600.0, 47.0004, 8.0);
INSERT INTO coordinate VALUES (3, 0.0, 46.5, 7.5);
INSERT INTO coordinate VALUES (3, 5.0, 46.5, 7.5001);
INSERT INTO coordinate VALUES (4, 0.0, 46.0, 7.0);
INSERT INTO altitude VALUES (1, 0.0, 410.0);
INSERT INTO altitude VALUES (1, 10.0, 412.5);
INSERT INTO altitude VALUES (4, 0.0, 300.0);
INSERT INTO location VALUES (1, 0.0, 47.0, 8.0, 410.0, 5.0, 8.0);
INSERT INTO location VALUES (4, 0.0, 46.0, 7.0, 300.0, 5.0, 8.0);
)SQL";

// Writes a version-1 file at `path`; false when SQLite refuses.
inline bool writeVersion1Database(const std::string& path, bool withRows = true, std::string* error = nullptr) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    if (error) *error = db ? sqlite3_errmsg(db) : "cannot open";
    sqlite3_close(db);
    return false;
  }
  std::string script = std::string("BEGIN;") + kVersion1SchemaSQL + (withRows ? kVersion1RowsSQL : "") + "COMMIT;";
  char* message = nullptr;
  bool ok = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  if (!ok && error) *error = message ? message : "exec failed";
  sqlite3_free(message);
  sqlite3_close(db);
  return ok;
}

// ---- the normalised schema of a file ----

struct ColumnShape {
  std::string name, type;
  int pk = 0;
  bool operator==(const ColumnShape&) const = default;
  bool operator<(const ColumnShape& o) const { return name < o.name; }
};

struct TableShape {
  std::vector<ColumnShape> columns;  // in table order
  bool autoincrement = false;
  // index name -> "unique/origin: col, col"; SQLite's own key indexes by table and columns
  std::map<std::string, std::string> indexes;
};

inline std::vector<std::vector<std::string>> rawRows(sqlite3* db, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return rows;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      const unsigned char* t = sqlite3_column_text(stmt, c);
      row.emplace_back(t ? reinterpret_cast<const char*>(t) : "NULL");
    }
    rows.push_back(row);
  }
  sqlite3_finalize(stmt);
  return rows;
}

// Tables by exact name. Names of SQLite's automatic indexes depend on the
// table's history, so they are keyed by what they index instead.
inline std::map<std::string, TableShape> schemaOf(sqlite3* db) {
  std::map<std::string, TableShape> tables;
  for (const auto& t : rawRows(db, "SELECT name, sql FROM sqlite_master WHERE type='table' ORDER BY name")) {
    TableShape& shape = tables[t[0]];
    std::string sql = t[1];
    for (char& c : sql) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    shape.autoincrement = sql.find("AUTOINCREMENT") != std::string::npos;
    for (const auto& c : rawRows(db, "PRAGMA table_info('" + t[0] + "')")) {
      shape.columns.push_back({c[1], c[2], std::stoi(c[5])});
    }
    for (const auto& i : rawRows(db, "PRAGMA index_list('" + t[0] + "')")) {
      std::string columns;
      for (const auto& ic : rawRows(db, "PRAGMA index_info('" + i[1] + "')"))
        columns += (columns.empty() ? "" : ", ") + ic[2];
      std::string key = i[3] == "c" ? i[1] : "(" + i[3] + " key of " + t[0] + ")";
      shape.indexes[key] = (i[2] == "1" ? "unique " : "") + i[3] + ": " + columns;
    }
  }
  return tables;
}

// Every table's rows as text, to compare a file before and after.
inline std::string dumpOf(sqlite3* db) {
  std::string out;
  for (const auto& t : rawRows(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name")) {
    out += t[0] + " " + t[1] + " " + t[3] + "\n";
    if (t[0] != "table") continue;
    for (const auto& row : rawRows(db, "SELECT * FROM \"" + t[1] + "\" ORDER BY rowid")) {
      out += "  ";
      for (const auto& v : row) out += v + "|";
      out += "\n";
    }
  }
  return out;
}

}  // namespace kelvo::test
