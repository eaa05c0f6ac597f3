#include "storage/RunRowCounts.h"

#include <cmath>
#include <vector>

#include "storage/SQLStatement.h"

namespace kelvo {

namespace {

// The rows kept: enough for several minutes between two reads; a read from
// further back asks the database.
constexpr std::size_t kKeptRows = 256;

// A REAL column keeps no negative zero (it is stored as the integer 0) and no
// NaN (stored as NULL, which reads as 0).
double asStored(double value) { return value == 0 || std::isnan(value) ? 0.0 : value; }

template <class Row>
struct Tail {
  SQLStatement::WatchedTable table = SQLStatement::kCoordinateTable;
  bool usable = false;
  std::int32_t first = 0;  // the sequence ID of rows[0]
  std::vector<Row> rows;
  std::uint64_t generation = 0;  // the table's, as the writer's last row left it

  void start(SQLStatement::WatchedTable watched, bool nothingAbove, std::int32_t next) {
    table = watched;
    usable = nothingAbove;
    first = next;
    rows.clear();
    generation = SQLStatement::tableGeneration(table);
  }
  void drop() {
    usable = false;
    rows.clear();
  }
  void written(const Row& row) {
    if (!usable) return;
    // Exactly one change since the last row: this one.
    const std::uint64_t now = SQLStatement::tableGeneration(table);
    if (now != generation + 1) return drop();
    generation = now;
    if (rows.size() >= 2 * kKeptRows) {
      const std::size_t gone = rows.size() - kKeptRows;
      rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(gone));
      first += static_cast<std::int32_t>(gone);
    }
    rows.push_back(row);
  }
  std::optional<std::span<const Row>> from(std::int32_t sequenceID) {
    if (!usable) return std::nullopt;
    if (SQLStatement::tableGeneration(table) != generation) {
      drop();
      return std::nullopt;
    }
    const std::int32_t end = first + static_cast<std::int32_t>(rows.size());
    if (sequenceID < first || sequenceID > end) return std::nullopt;
    return std::span<const Row>(rows).subspan(static_cast<std::size_t>(sequenceID - first));
  }
};

struct LiveCounts {
  std::int32_t runID = -1;
  std::int32_t rows[2] = {0, 0};
  // The tables' generations as the counts left them; a count holds while its table stands there.
  std::uint64_t counted[2] = {0, 0};
  bool held[2] = {false, false};
  Tail<RunRowCounts::CoordinateRow> coordinates;
  Tail<RunRowCounts::AltitudeRow> altitudes;
};

LiveCounts gLive;

// Whether the run has no row at or above `next`: the writer's rows are then
// the only ones a read from there finds.
bool nothingFrom(const char* sql, std::int32_t runID, std::int32_t next) {
  if (!gSQL) return false;
  SQLStatement stmt(sql);
  stmt.bindInt(runID);
  stmt.bindInt(next);
  stmt.step();
  return stmt.columnInt() == 0;
}

constexpr SQLStatement::WatchedTable kWatched[2] = {SQLStatement::kCoordinateTable, SQLStatement::kAltitudeTable};

// One row more of the table: the count holds on only when that row was the table's one change.
void counted(RunRowCounts::Table table) {
  ++gLive.rows[table];
  const std::uint64_t now = SQLStatement::tableGeneration(kWatched[table]);
  gLive.held[table] = gLive.held[table] && now == gLive.counted[table] + 1;
  gLive.counted[table] = now;
}

bool holds(RunRowCounts::Table table) {
  return gLive.held[table] && SQLStatement::tableGeneration(kWatched[table]) == gLive.counted[table];
}

}  // namespace

void RunRowCounts::startRun(std::int32_t runID, std::int32_t coordinates, std::int32_t altitudes) {
  // Nothing of an earlier run is kept, even when a check below fails.
  gLive = LiveCounts{};
  gLive.runID = runID;
  gLive.rows[kCoordinate] = coordinates;
  gLive.rows[kAltitude] = altitudes;
  for (const Table table : {kCoordinate, kAltitude}) {
    gLive.counted[table] = SQLStatement::tableGeneration(kWatched[table]);
    gLive.held[table] = true;
  }
  gLive.coordinates.start(
      SQLStatement::kCoordinateTable,
      nothingFrom("SELECT COUNT(*) FROM coordinate WHERE runID=? AND sequenceID>=?", runID, coordinates), coordinates);
  gLive.altitudes.start(SQLStatement::kAltitudeTable,
                        nothingFrom("SELECT COUNT(*) FROM altitude WHERE runID=? AND sequenceID>=?", runID, altitudes),
                        altitudes);
}

void RunRowCounts::rowWritten(Table table, std::int32_t runID) {
  if (runID != gLive.runID || runID <= 0) return;
  counted(table);
  // Rows whose values are not known leave a gap.
  if (table == kCoordinate)
    gLive.coordinates.drop();
  else
    gLive.altitudes.drop();
}

void RunRowCounts::coordinateWritten(std::int32_t runID, const CoordinateRow& row) {
  if (runID != gLive.runID || runID <= 0) return;
  counted(kCoordinate);
  gLive.coordinates.written({asStored(row.timeOffset), asStored(row.latitude), asStored(row.longitude),
                             asStored(row.distanceDelta), asStored(row.speed)});
}

void RunRowCounts::altitudeWritten(std::int32_t runID, const AltitudeRow& row) {
  if (runID != gLive.runID || runID <= 0) return;
  counted(kAltitude);
  gLive.altitudes.written(
      {asStored(row.timeOffset), asStored(row.altitude), asStored(row.distanceDelta), asStored(row.climbSpeed)});
}

void RunRowCounts::forget(std::int32_t runID) {
  if (runID == -1 || runID == gLive.runID) gLive = LiveCounts{};
}

std::optional<std::int32_t> RunRowCounts::count(Table table, std::int32_t runID) {
  if (runID != gLive.runID || runID <= 0 || !holds(table)) return std::nullopt;
  return gLive.rows[table];
}

std::optional<std::pair<std::int32_t, std::int32_t>> RunRowCounts::heldCounts(std::int32_t runID) {
  if (runID != gLive.runID || runID <= 0 || !holds(kCoordinate) || !holds(kAltitude)) return std::nullopt;
  return std::make_pair(gLive.rows[kCoordinate], gLive.rows[kAltitude]);
}

std::optional<std::span<const RunRowCounts::CoordinateRow>> RunRowCounts::coordinatesFrom(std::int32_t runID,
                                                                                          std::int32_t from) {
  if (runID != gLive.runID || runID <= 0) return std::nullopt;
  return gLive.coordinates.from(from);
}

std::optional<std::span<const RunRowCounts::AltitudeRow>> RunRowCounts::altitudesFrom(std::int32_t runID,
                                                                                      std::int32_t from) {
  if (runID != gLive.runID || runID <= 0) return std::nullopt;
  return gLive.altitudes.from(from);
}

}  // namespace kelvo
