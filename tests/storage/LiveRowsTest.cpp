// The rows the recorder hands over as it writes them, which the live ride's
// series read instead of asking the database: they must read exactly as the
// table does, and give way to a read of the table as soon as the table
// changes by any other path.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "RunSeriesTestSupport.h"
#include "ns/Clock.h"
#include "storage/RunRowCounts.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

using Row = RunRowCounts::CoordinateRow;

class LiveRowsTest : public RunSeriesTest {
 protected:
  // The recorder's way: the row goes to the table, then to the counts.
  static void write(std::int32_t runID, std::int32_t seq, const Row& r) {
    addCoord(runID, seq, r.timeOffset, r.latitude, r.longitude, r.distanceDelta, r.speed);
    RunRowCounts::coordinateWritten(runID, r);
  }
  static void writeAltitude(std::int32_t runID, std::int32_t seq, double t, double a, double climb) {
    addAltitude(runID, seq, t, a, 0.0, climb);
    RunRowCounts::altitudeWritten(runID, {t, a, 0.0, climb});
  }

  // The rows as the table gives them back, each value as its bits.
  static std::vector<std::uint64_t> tableRows(std::int32_t runID, std::int32_t from) {
    SQLStatement stmt(
        "SELECT timeOffset, latitude, longitude, distanceDelta, speed FROM coordinate WHERE runID=? AND "
        "sequenceID >= ? ORDER BY sequenceID ASC");
    stmt.bindInt(runID);
    stmt.bindInt(from);
    std::vector<std::uint64_t> bits;
    while (stmt.step() == kRowResult)
      for (int c = 0; c < 5; ++c) bits.push_back(bitsOf(stmt.columnDouble()));
    return bits;
  }
  static std::vector<std::uint64_t> keptRows(std::int32_t runID, std::int32_t from) {
    std::vector<std::uint64_t> bits;
    auto rows = RunRowCounts::coordinatesFrom(runID, from);
    if (!rows) return {~0ull};
    for (const Row& r : *rows)
      for (double v : {r.timeOffset, r.latitude, r.longitude, r.distanceDelta, r.speed}) bits.push_back(bitsOf(v));
    return bits;
  }
  static std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  }
  static constexpr int kRowResult = 100;  // SQLITE_ROW
};

TEST_F(LiveRowsTest, RowsHandedOverReadAsTheTableGivesThem) {
  addRun(1);
  RunRowCounts::startRun(1, 0, 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A negative zero and a NaN come back from the table as 0.
  const Row rows[] = {{0, 45, 7, 0, -1},
                      {5.25, 45.0001, 7.0002, 12.5, 3.25},
                      {10, 45.0002, 7, -0.0, nan},
                      {15, 45.0003, 7, 10.0, -0.0},
                      {1e9, -0.0, 1e-300, 3, 1e300}};
  for (std::int32_t i = 0; i < 5; ++i) write(1, i, rows[i]);
  for (std::int32_t from : {1, 3, 5}) {
    SCOPED_TRACE(from);
    EXPECT_EQ(keptRows(1, from), tableRows(1, from));
  }
  // Past the last row or another run: the table is asked.
  EXPECT_FALSE(RunRowCounts::coordinatesFrom(1, 6));
  EXPECT_FALSE(RunRowCounts::coordinatesFrom(2, 1));
  EXPECT_EQ(RunRowCounts::count(RunRowCounts::kCoordinate, 1), 5);

  // Hundreds of rows later only the last ones are kept; a read from further back asks the table.
  SQLStatement::beginTransaction();
  for (std::int32_t i = 5; i < 1000; ++i) write(1, i, {i * 5.0, 45 + i * 1e-5, 7, 6, 1.5});
  SQLStatement::commit();
  EXPECT_FALSE(RunRowCounts::coordinatesFrom(1, 100));
  EXPECT_EQ(keptRows(1, 990), tableRows(1, 990));
}

TEST_F(LiveRowsTest, AnyOtherWriteOfTheTableSendsTheReadToTheTable) {
  // Each way the table can change besides the recorder's own rows.
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"an edit of a row", [] { SQLStatement::executeWithSQL("UPDATE coordinate SET speed=9 WHERE sequenceID=3"); }},
      {"a row of another run", [] { addCoord(2, 0, 0, 1, 1, 0, 0); }},
      {"a deleted row", [] { SQLStatement::executeWithSQL("DELETE FROM coordinate WHERE sequenceID=3"); }},
      {"a table emptied", [] { SQLStatement::executeWithSQL("DELETE FROM coordinate"); }},
      {"a rolled-back edit",
       [] {
         SQLStatement::executeWithSQL("BEGIN");
         SQLStatement::executeWithSQL("UPDATE coordinate SET latitude=0 WHERE sequenceID=3");
         SQLStatement::executeWithSQL("ROLLBACK");
       }},
      {"a row the recorder wrote without its values", [] {
         addCoord(1, 4, 20, 45, 7, 0, 0);
         RunRowCounts::rowWritten(RunRowCounts::kCoordinate, 1);
       }}};
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    SQLStatement::executeWithSQL("DELETE FROM coordinate WHERE runID>0");
    RunRowCounts::startRun(1, 0, 0);
    for (std::int32_t i = 0; i < 4; ++i) write(1, i, {i * 5.0, 45 + i * 1e-4, 7, 11, 2});
    ASSERT_TRUE(RunRowCounts::coordinatesFrom(1, 2));
    change();
    EXPECT_FALSE(RunRowCounts::coordinatesFrom(1, 2));
    // Nor do rows written after it bring them back.
    write(1, 5, {25, 45, 7, 1, 1});
    EXPECT_FALSE(RunRowCounts::coordinatesFrom(1, 5));
  }
}

TEST_F(LiveRowsTest, ARunHoldingRowsAboveTheWritersStartIsReadFromTheTable) {
  addRun(1);
  // A repaired ride: three rows, one of them numbered past the count.
  addCoord(1, 0, 0, 45, 7, 0, 1);
  addCoord(1, 1, 5, 45, 7, 0, 1);
  addCoord(1, 7, 10, 45, 7, 0, 1);
  RunRowCounts::startRun(1, 3, 0);
  write(1, 3, {15, 45, 7, 1, 1});
  EXPECT_FALSE(RunRowCounts::coordinatesFrom(1, 3));
  // Without such a row the writer's rows are the table's.
  SQLStatement::executeWithSQL("DELETE FROM coordinate WHERE sequenceID=7");
  RunRowCounts::startRun(1, 4, 0);
  write(1, 4, {20, 45, 7, 1, 1});
  EXPECT_EQ(keptRows(1, 3), std::vector<std::uint64_t>{~0ull});
  EXPECT_EQ(keptRows(1, 4), tableRows(1, 4));
}

TEST_F(LiveRowsTest, LiveSeriesRefreshFromHandedOverRowsAsFromTheTable) {
  addRun(1, false);
  addState(1, 0, 1);
  LiveRun::TestDouble live;
  live.runState = 1;
  live.currentRunID = 1;
  live.runSpeed = 3.5;
  LiveRun::setTestDouble(&live);
  // The same ride recorded twice, its rows handed over or only counted (read
  // from the table); every entry of both series at every read, as bits.
  auto rideAndRead = [&](bool handOver) {
    SQLStatement::executeWithSQL("DELETE FROM coordinate WHERE runID=1");
    SQLStatement::executeWithSQL("DELETE FROM altitude WHERE runID=1");
    Run::purgeRunDataForRun(1);
    RunRowCounts::startRun(1, 0, 0);
    std::int32_t coords = 0, altitudes = 0;
    std::vector<std::uint64_t> reads;
    auto ride = [&](int seconds) {
      for (int k = 0; k < seconds; ++k) {
        const double t = coords * 5.0;
        if (k % 3 == 0) {
          const Row row{t, 45 + coords * 1e-4, 7 + coords * 1e-5, coords ? 15.0 + coords % 4 : 0, 0};
          if (handOver) {
            write(1, coords, row);
          } else {
            addCoord(1, coords, row.timeOffset, row.latitude, row.longitude, row.distanceDelta, row.speed);
            RunRowCounts::rowWritten(RunRowCounts::kCoordinate, 1);
          }
          ++coords;
        }
        const double a = 100 + altitudes % 9, climb = (altitudes % 5) * 0.25 - 0.5;
        if (handOver) {
          writeAltitude(1, altitudes, t + 1, a, climb);
        } else {
          addAltitude(1, altitudes, t + 1, a, 0, climb);
          RunRowCounts::rowWritten(RunRowCounts::kAltitude, 1);
        }
        ++altitudes;
        live.currentTimeOffset = t + 2;
        live.runTime = t + 2;
        live.currentLocation = loc::Location({45 + coords * 1e-4, 7}, 101, 5, 5, ns::Clock::now());
      }
      ns::Clock::advanceBy(5.5);
      auto c = RunCoords::coordsWithRunID(1);
      auto h = RunAltitude::altitudeWithRunID(1);
      reads.push_back(c && h ? 1 : 0);
      if (!c || !h) return;
      for (std::int32_t i = 0; i < c->count(); ++i) {
        const RunCoordsEntry& e = c->array()[i];
        for (double v : {e.latitude, e.longitude, double(e.timeOffset), double(e.distanceDelta),
                         double(e.runTimeOffset), double(e.distance), double(e.rateSpeed), double(e.averageSpeed)})
          reads.push_back(bitsOf(v));
      }
      for (std::int32_t i = 0; i < h->count(); ++i) {
        const RunAltitudeEntry& e = h->array()[i];
        for (double v : {double(e.timeOffset), double(e.altitude), double(e.climbSpeed), double(e.ascent),
                         double(e.descent), double(e.distance), double(e.runTimeOffset)})
          reads.push_back(bitsOf(v));
      }
    };
    for (int step = 0; step < 8; ++step) ride(2 + step);
    // The rows a refresh reads again (from two points before the last read's
    // end) edited by another path: the refresh must see the edit.
    EXPECT_EQ(coords, 17);
    EXPECT_EQ(altitudes, 44);
    SQLStatement::executeWithSQL("UPDATE coordinate SET speed=7.5, latitude=45.5 WHERE runID=1 AND sequenceID>=16");
    SQLStatement::executeWithSQL("UPDATE altitude SET altitude=300 WHERE runID=1 AND sequenceID>=43");
    ride(4);
    ride(3);
    return reads;
  };
  const std::vector<std::uint64_t> fromTable = rideAndRead(false);
  EXPECT_GT(fromTable.size(), 1000u);
  EXPECT_EQ(rideAndRead(true), fromTable);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
