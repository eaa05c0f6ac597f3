// The most-recently-used cache of per-run series: eviction by count, holders
// outliving purges and memory warnings, the 5 s expiry of the live ride and
// its incremental refresh, checked against a fresh load of the same rows.
#include <cmath>
#include <limits>

#include "RunSeriesTestSupport.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "storage/RunCoordsByTime.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Several tests state absolute cache sizes, which holds only if the global caches are empty when a
// test starts. Where a test loads several rides in turn, it may measure growth instead.
class RunDataCacheTest : public RunSeriesTest {
 protected:
  // One coordinate makes a series of exactly one entry, so the cache's size in bytes can be stated
  // as a number of runs times the entry size.
  static void addSmallRun(std::int32_t runID) {
    addRun(runID);
    addState(runID, 0, 1);
    addCoord(runID, 0, 0, 45, 7, 0, 1);
  }

  // Values are compared exactly, not within a tolerance, because a refresh has to arrive at the
  // same bits as a fresh load. A failed ASSERT leaves only this helper, and the calling test goes
  // on.
  static void expectSameCoords(const RunCoords& a, const RunCoords& b) {
    ASSERT_EQ(a.count(), b.count());
    ASSERT_EQ(a.realCount(), b.realCount());
    EXPECT_EQ(a.lastEntryIsCurrent(), b.lastEntryIsCurrent());
    // Both counts were found equal above, so this loop stays within the filled part of either
    // array.
    for (std::int32_t i = 0; i < a.realCount(); ++i) {
      SCOPED_TRACE(i);
      const RunCoordsEntry& x = a.array()[i];
      const RunCoordsEntry& y = b.array()[i];
      EXPECT_EQ(x.latitude, y.latitude);
      EXPECT_EQ(x.longitude, y.longitude);
      EXPECT_EQ(x.timeOffset, y.timeOffset);
      EXPECT_EQ(x.distanceDelta, y.distanceDelta);
      EXPECT_EQ(x.runTimeOffset, y.runTimeOffset);
      EXPECT_EQ(x.distance, y.distance);
      EXPECT_EQ(x.rateSpeed, y.rateSpeed);
      EXPECT_EQ(x.averageSpeed, y.averageSpeed);
      EXPECT_EQ(x.stoppedSinceLast, y.stoppedSinceLast);
    }
    EXPECT_EQ(a.haveMinMaxRate(), b.haveMinMaxRate());
    EXPECT_EQ(a.maxRateSpeed(), b.maxRateSpeed());
    EXPECT_EQ(a.minRatePace(), b.minRatePace());
    EXPECT_EQ(a.maxRateSpeedWithoutCurrent(), b.maxRateSpeedWithoutCurrent());
    EXPECT_EQ(a.maxLatitude(), b.maxLatitude());
  }

  static void expectSameAltitude(const RunAltitude& a, const RunAltitude& b) {
    ASSERT_EQ(a.count(), b.count());
    EXPECT_EQ(a.lastEntryIsCurrent(), b.lastEntryIsCurrent());
    for (std::int32_t i = 0; i < a.count(); ++i) {
      SCOPED_TRACE(i);
      const RunAltitudeEntry& x = a.array()[i];
      const RunAltitudeEntry& y = b.array()[i];
      EXPECT_EQ(x.timeOffset, y.timeOffset);
      EXPECT_EQ(x.runTimeOffset, y.runTimeOffset);
      EXPECT_EQ(x.distance, y.distance);
      EXPECT_EQ(x.ascent, y.ascent);
      EXPECT_EQ(x.descent, y.descent);
      EXPECT_EQ(x.climbSpeed, y.climbSpeed);
      EXPECT_EQ(x.altitude, y.altitude);
    }
    EXPECT_EQ(a.minAltitude(), b.minAltitude());
    EXPECT_EQ(a.maxAltitude(), b.maxAltitude());
  }

  // The fix is stamped with the test clock, so its time depends on whether it is made before or
  // after a call of advanceBy.
  static loc::Location locationAt(double latitude, double longitude, double altitude) {
    return loc::Location({latitude, longitude}, altitude, 5, 5, ns::Clock::now());
  }
};

// A finished ride's series is read whole into room for its rows, counted
// first, every row in its place, also when the room runs to megabytes; a run
// without rows of a table gets no series of it and no other.
TEST_F(RunDataCacheTest, AFinishedRideLoadsWholeIntoRoomForItsRows) {
  struct Ride {
    std::int32_t runID, rows;
  };
  // Run 2 is missing here on purpose: it is added below with a coordinate but no altitude rows.
  constexpr Ride kRides[] = {{1, 3000}, {3, 45000}};
  // A single transaction spares a commit for each of the statements that follow.
  SQLStatement::beginTransaction();
  for (const Ride& ride : kRides) {
    addRun(ride.runID);
    addState(ride.runID, 0, 1);
    addState(ride.runID, ride.rows, 2);
    // The recursion yields k from 0 to rows - 1: with 3000 rows, 2999 is the last value that
    // passes k + 1 < 3000. Both inserts below start with this text.
    const std::string rows =
        ns::format("WITH RECURSIVE i(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM i WHERE k + 1 < %d) ", ride.rows);
    // Sequence ID and time offset are both k, so the entry at index k can be checked from its
    // index alone.
    SQLStatement::executeWithSQL(
        (rows + ns::format("INSERT INTO coordinate (runID, sequenceID, timeOffset, latitude, longitude, "
                           "distanceDelta, speed) SELECT %d, k, k, 45.0 + k * 1e-5, 7.0, CASE WHEN k > 0 THEN 1.1 "
                           "ELSE 0 END, 3 FROM i",
                           ride.runID))
            .c_str());
    // This text passes through format, so the modulo sign is doubled and reaches SQL as a single
    // one.
    SQLStatement::executeWithSQL((rows + ns::format("INSERT INTO altitude (runID, sequenceID, timeOffset, altitude, "
                                                    "distanceDelta, climbSpeed) SELECT %d, k, k, 100 + k %% 50, 0, 0 "
                                                    "FROM i",
                                                    ride.runID))
                                     .c_str());
  }
  addRun(2);
  addState(2, 0, 1);
  addCoord(2, 0, 0, 45, 7, 0, 1);
  SQLStatement::commit();

  for (const Ride& ride : kRides) {
    SCOPED_TRACE(ride.rows);
    // Sizes are taken before each load, since the second ride is cached on top of the first and
    // only the growth belongs to it.
    const std::int32_t cachedCoords = gRunCoordsCache->size(), cachedAltitude = gRunAltitudeCache->size();
    auto coords = RunCoords::coordsWithRunID(ride.runID);
    auto altitude = RunAltitude::altitudeWithRunID(ride.runID);
    ASSERT_TRUE(coords && altitude);
    EXPECT_EQ(coords->count(), ride.rows);
    // A finished ride gets no spare room, because nothing will be appended. A live ride's capacity
    // may exceed its count.
    EXPECT_EQ(coords->capacity(), ride.rows);
    EXPECT_EQ(altitude->count(), ride.rows);
    EXPECT_EQ(altitude->capacity(), ride.rows);
    EXPECT_EQ(gRunCoordsCache->size() - cachedCoords, ride.rows * static_cast<std::int32_t>(sizeof(RunCoordsEntry)));
    EXPECT_EQ(gRunAltitudeCache->size() - cachedAltitude,
              ride.rows * static_cast<std::int32_t>(sizeof(RunAltitudeEntry)));
    // The indices cover both ends, the early rows and the second half, so a block of rows put in
    // the wrong place would show.
    for (std::int32_t k : {0, 1, 1000, 1501, ride.rows / 2 + 1, ride.rows - 1}) {
      SCOPED_TRACE(k);
      EXPECT_EQ(coords->array()[k].timeOffset, k);
      // Exact equality is fair here, as SQLite evaluates the same expression in doubles.
      EXPECT_EQ(coords->array()[k].latitude, 45.0 + k * 1e-5);
      EXPECT_EQ(altitude->array()[k].timeOffset, k);
      EXPECT_EQ(altitude->array()[k].altitude, 100 + k % 50);
    }
  }

  // Run 2 has a coordinate but no altitude. Asking for its altitude must return null and must not
  // load its coordinates into the other cache along the way.
  const std::size_t coordEntries = gRunCoordsCache->cache().size();
  EXPECT_FALSE(RunAltitude::altitudeWithRunID(2));
  EXPECT_EQ(gRunCoordsCache->cache().size(), coordEntries);
}

#if defined(__SANITIZE_ADDRESS__)
// Room of 2 MB or more is mapped apart from the heap; the address checker
// still sees a write past its end.
TEST(SeriesRoomTest, AWritePastALargeRoomIsCaught) {
  // The size ends 12 bytes past a page boundary, so the first byte beyond the room still falls in
  // the page that holds its end. The memory system alone would let that write through, and only
  // the poisoning of the rest can catch it.
  const std::size_t bytes = (std::size_t{2} << 20) + 12;
  // The statement runs in a child process that is expected to die, so the room is not released.
  // The write to the last valid byte comes first and must pass, as the message expected is the one
  // for the byte after it.
  EXPECT_DEATH(
      {
        char* room = static_cast<char*>(seriesRoomAllocate(bytes));
        room[bytes - 1] = 1;
        room[bytes] = 1;
      },
      "use-after-poison");
}
#endif

TEST_F(RunDataCacheTest, KeepsTwentyRunsAndDropsTheLeastRecentlyUsed) {
  for (std::int32_t runID = 1; runID <= 21; ++runID) addSmallRun(runID);
  std::shared_ptr<RunCoords> fifth;
  // Loading in ascending order makes run 1 the least recently used when run 21 arrives, so run 1
  // has to go and run 2 becomes the last.
  for (std::int32_t runID = 1; runID <= 21; ++runID) {
    auto coords = RunCoords::coordsWithRunID(runID);
    ASSERT_TRUE(coords);
    // The pointer is kept to compare identity later, since equal contents would not prove that the
    // cache returned the same object.
    if (runID == 5) fifth = coords;
  }
  const auto& cache = gRunCoordsCache->cache();
  ASSERT_EQ(cache.size(), 20u);
  EXPECT_EQ(cache.front()->runID(), 21);
  EXPECT_EQ(cache.back()->runID(), 2);
  for (const auto& e : cache) EXPECT_NE(e->runID(), 1);
  EXPECT_EQ(gRunCoordsCache->size(), 20 * static_cast<std::int32_t>(sizeof(RunCoordsEntry)));
  // The oldest entry leaves before the newest comes in.
  EXPECT_EQ(gRunCoordsCache->maxSize(), 20 * static_cast<std::int32_t>(sizeof(RunCoordsEntry)));

  // A hit is the same object, moved to the front without reading the table.
  SQLStatement::executeWithSQL("DELETE FROM coordinate WHERE runID=5");
  // The row is gone by now, so a lookup that went to the table would find nothing and return null.
  EXPECT_EQ(RunCoords::coordsWithRunID(5), fifth);
  EXPECT_EQ(cache.front()->runID(), 5);
  EXPECT_EQ(cache.size(), 20u);
}

TEST_F(RunDataCacheTest, MissWithoutRowsCachesNothingAndAsksAgain) {
  addSmallRun(1);
  addRun(2);
  ASSERT_TRUE(RunCoords::coordsWithRunID(1));
  EXPECT_FALSE(RunCoords::coordsWithRunID(2));
  EXPECT_EQ(gRunCoordsCache->cache().size(), 1u);
  // If the miss had been remembered, this point would stay hidden until a purge. The next lookup
  // has to ask the table again.
  addCoord(2, 0, 0, 45, 7, 0, 1);
  EXPECT_TRUE(RunCoords::coordsWithRunID(2));
  EXPECT_EQ(gRunCoordsCache->cache().size(), 2u);
}

TEST_F(RunDataCacheTest, MemoryWarningDropsOnlyWhatNobodyElseHolds) {
  addRideWithStop();
  for (std::int32_t runID = 2; runID <= 4; ++runID) addSmallRun(runID);
  // The two graphs keep run 1's coordinates and altitude in use through the warnings below.
  auto graph = RunSpeedByDistance::initWithRunID(1);
  auto altitudeGraph = RunAltitudeByDistance::initWithRunID(1);
  // The pointers returned here are dropped at once, so runs 2 to 4 are held by the cache alone and
  // can be released.
  for (std::int32_t runID = 2; runID <= 4; ++runID) ASSERT_TRUE(RunCoords::coordsWithRunID(runID));
  ASSERT_TRUE(RunStateLog::stateLogWithRunID(2));
  ASSERT_EQ(gRunCoordsCache->cache().size(), 4u);

  RunAltitude::classMemoryWarning();
  RunCoords::classMemoryWarning();
  RunStateLog::classMemoryWarning();
  RunStopDetection::classMemoryWarning();

  ASSERT_EQ(gRunCoordsCache->cache().size(), 1u);
  EXPECT_EQ(gRunCoordsCache->cache()[0], graph->runCoords());
  // The byte count has to fall along with the entries, down to the size of the one series still
  // held.
  EXPECT_EQ(gRunCoordsCache->size(), graph->runCoords()->size());
  ASSERT_EQ(gRunAltitudeCache->cache().size(), 1u);
  // Run 2's state log was looked up without keeping the pointer, so the warning may drop it, and
  // no other log is left either.
  EXPECT_TRUE(gRunStateLogCache->cache().empty());
  double speed = 0;
  // The graph must still answer from its series after the warning, not merely keep a pointer to
  // it.
  EXPECT_TRUE(graph->getSpeedForDistance_pSpeed(175, &speed));
  EXPECT_NEAR(speed, 2.5, 1e-6);
}

TEST_F(RunDataCacheTest, PurgedSeriesKeepsServingItsHolderAndIsRebuiltOnNextLookup) {
  addRideWithStop();
  auto view = RunCoordsByTime::initWithRunID(1);
  ASSERT_TRUE(view);
  // The purge takes the series out of the cache, while the view's own pointer keeps the object
  // alive and unchanged.
  kelvo::Run::purgeRunDataForRun(1);
  EXPECT_TRUE(gRunCoordsCache->cache().empty());
  addCoord(1, 7, 600, 45.01, 7.01, 100, 5);
  EXPECT_EQ(view->count(), 7);
  // A run time far beyond the end gives the final distance. It stays at 730, because the row added
  // after the purge is not part of the view's series.
  EXPECT_DOUBLE_EQ(view->getDistanceForRunTime(1e6), 730);
  auto fresh = RunCoords::coordsWithRunID(1);
  ASSERT_TRUE(fresh);
  // The new lookup builds another object with the eighth point and leaves the view's seven alone.
  EXPECT_NE(fresh, view->runCoords());
  EXPECT_EQ(fresh->count(), 8);
}

TEST_F(RunDataCacheTest, LiveRideRefreshesInPlaceEveryFiveSecondsAndMatchesAFreshLoad) {
  // Without stored speeds the rate comes from the rate meter, which a refresh
  // must replay up to where it starts reading again.
  addRun(1, false);
  addState(1, 0, 1);
  // Points lie 5 s apart, the last at 195. Steps vary between 15 and 17 and the altitude runs
  // through 100 to 106 and back, so rate, ascent and descent all have something to get wrong.
  for (std::int32_t i = 0; i < 40; ++i) {
    addCoord(1, i, i * 5.0, 45 + i * 0.0001, 7, i == 0 ? 0 : 15 + i % 3, 0);
    addAltitude(1, i, i * 5.0, 100 + (i % 7));
  }
  LiveRun::TestDouble live;
  live.runState = 1;
  live.currentRunID = 1;
  live.currentTimeOffset = 200;
  live.runTime = 200;
  live.runSpeed = 3.5;
  live.currentLocation = locationAt(45.0041, 7, 104);
  LiveRun::setTestDouble(&live);

  auto coords = RunCoords::coordsWithRunID(1);
  auto altitude = RunAltitude::altitudeWithRunID(1);
  ASSERT_TRUE(coords && altitude);
  // 40 stored points and the live one.
  EXPECT_EQ(coords->count(), 41);
  EXPECT_TRUE(coords->lastEntryIsCurrent());
  // The coordinates get 1000 spare entries from the start, while the altitude has just its 41. The
  // refresh below therefore covers both ways: filling spare room and having to grow.
  EXPECT_EQ(coords->capacity(), 41 + 1000);
  EXPECT_EQ(altitude->capacity(), 41);
  // Index 40 is the live point, so the last stored one is at 39.
  EXPECT_EQ(coords->lastEntryWithoutCurrent(), &coords->array()[39]);
  double expires = coords->expires();
  EXPECT_DOUBLE_EQ(expires, ns::Clock::now().timeIntervalSinceReferenceDate() + 5.0);

  // The recorder files three more points; within 5 s nobody reads them.
  for (std::int32_t i = 40; i < 43; ++i) {
    addCoord(1, i, i * 5.0, 45 + i * 0.0001, 7, 15 + i % 3, 0);
    addAltitude(1, i, i * 5.0, 100 + (i % 7));
  }
  live.currentTimeOffset = 216;
  live.runTime = 216;
  live.currentLocation = locationAt(45.0044, 7.0001, 99);
  // 4.9 s is still within the expiry, so the old count must come back although the table has three
  // more rows.
  ns::Clock::advanceBy(4.9);
  EXPECT_EQ(RunCoords::coordsWithRunID(1), coords);
  EXPECT_EQ(coords->count(), 41);

  // This brings the total to 5.1 s, just past the expiry.
  ns::Clock::advanceBy(0.2);
  EXPECT_EQ(RunCoords::coordsWithRunID(1), coords);
  EXPECT_EQ(RunAltitude::altitudeWithRunID(1), altitude);
  // 43 stored points and one live point. The stored row 40 takes the place where the live point
  // stood before, which moves to the end.
  EXPECT_EQ(coords->count(), 44);
  EXPECT_EQ(altitude->count(), 44);
  EXPECT_GT(coords->expires(), expires);
  // Three more entries did not fit into 41, so the altitude grew to its new count plus 500 spare
  // ones. The object is still the same, so holders see the longer series.
  EXPECT_EQ(altitude->capacity(), 44 + 500);
  // size() counts the reserved room, not only the entries in use, so the cache's total reflects
  // the memory really taken.
  EXPECT_EQ(altitude->size(), (44 + 500) * static_cast<std::int32_t>(sizeof(RunAltitudeEntry)));

  // _initWithRunID builds a separate object instead of returning the cached one. Clock and live
  // ride have not changed since the refresh, so the live points must agree too.
  auto freshCoords = RunCoords::_initWithRunID(1);
  auto freshAltitude = RunAltitude::_initWithRunID(1);
  ASSERT_TRUE(freshCoords && freshAltitude);
  expectSameCoords(*coords, *freshCoords);
  expectSameAltitude(*altitude, *freshAltitude);
  EXPECT_GE(coords->array()[30].rateSpeed, 0);
}

// Where the rider is now (a fix culling may yet drop, kilometres off) is drawn, but counts no distance: the
// path's distance is the kept points', the run screen's.
TEST_F(RunDataCacheTest, TheLiveLocationAddsNoDistance) {
  addRun(1);
  addState(1, 0, 1);
  for (std::int32_t i = 0; i < 3; ++i) addCoord(1, i, i * 10.0, 45 + i * 0.001, 7, i == 0 ? 0 : 111, 11);
  LiveRun::TestDouble live;
  live.runState = 1;
  live.currentRunID = 1;
  live.currentTimeOffset = 60;
  live.runTime = 60;
  // The live fix is 0.048 degrees north of the last stored point, more than 5 km, so any distance
  // counted for it could not be missed beside the 222 of the two stored steps.
  live.currentLocation = locationAt(45.05, 7, 100);
  LiveRun::setTestDouble(&live);
  auto coords = RunCoords::coordsWithRunID(1);
  ASSERT_TRUE(coords);
  ASSERT_TRUE(coords->lastEntryIsCurrent());
  EXPECT_NEAR(coords->lastEntry()->latitude, 45.05, 1e-9);
  // The live entry carries the distance of the last stored point unchanged.
  EXPECT_FLOAT_EQ(coords->lastEntry()->distance, 222);
  EXPECT_FLOAT_EQ(coords->lastEntryWithoutCurrent()->distance, 222);
  auto byTime = RunCoordsByTime::initWithRunID(1);
  ASSERT_TRUE(byTime);
  // Run time 60 is that of the live point itself, so the view by time has to stay at 222 as well.
  EXPECT_NEAR(byTime->getDistanceForRunTime(60), 222, 1e-3);
}

// A long ride at 20 fixes a second: 150,000 steps of 0.45 m (67.5 km) and a height that wavers by 5 cm from
// fix to fix while it climbs. Each point's distance, ascent and descent stay within a float's rounding of the
// sums of their steps, read whole and refreshed live a few rows at a time alike.
TEST_F(RunDataCacheTest, ALongRidesRunningTotalsStayWithTheSumsOfTheirSteps) {
  constexpr std::int32_t kRows = 150000;
  // Each value depends on k alone, so rows added later in small batches continue the same ride
  // without a seam.
  auto addRows = [](std::int32_t from, std::int32_t to) {
    const std::string rows =
        ns::format("WITH RECURSIVE i(k) AS (SELECT %d UNION ALL SELECT k + 1 FROM i WHERE k + 1 < %d) ", from, to);
    SQLStatement::executeWithSQL((rows + "INSERT INTO coordinate (runID, sequenceID, timeOffset, latitude, longitude, "
                                         "distanceDelta, speed) SELECT 1, k, k * 0.05, 45.0 + k * 4e-6, 7.0, CASE "
                                         "WHEN k > 0 THEN 0.45 ELSE 0 END, 9 FROM i")
                                     .c_str());
    // This text does not pass through format, so the modulo sign stands single. A step to an odd k
    // climbs 0.052 and a step to an even k falls 0.048. Over 150,000 rows that makes about 3900 up
    // and 3600 down, hence the bound of 3000 checked below.
    SQLStatement::executeWithSQL((rows + "INSERT INTO altitude (runID, sequenceID, timeOffset, altitude, "
                                         "distanceDelta, climbSpeed) SELECT 1, k, k * 0.05, 100 + k * 0.002 + "
                                         "(k % 2) * 0.05, CASE WHEN k > 0 THEN 0.45 ELSE 0 END, 0 FROM i")
                                     .c_str());
  };
  SQLStatement::beginTransaction();
  addRun(1, true, false, true, true);
  addState(1, 0, 1);
  addRows(0, kRows);
  SQLStatement::commit();

  // The reference sums are kept in double and built from the steps stored in the entries, so only
  // the rounding of the running total is judged. Above 65,536 a float moves in steps of 1/128, so
  // adding 0.45 to a float total would really add 58/128, about 0.453. The tolerance at 67,500 is
  // only about 0.008.
  auto expectSums = [](const RunCoords& coords, const RunAltitude& altitude) {
    const float epsilon = std::numeric_limits<float>::epsilon();
    double distance = 0;
    for (std::int32_t i = 1; i < coords.count(); ++i) {
      distance += coords.array()[i].distanceDelta;
      ASSERT_NEAR(coords.array()[i].distance, distance, distance * epsilon) << "point " << i;
    }
    double along = 0, up = 0, down = 0;
    for (std::int32_t i = 1; i < altitude.count(); ++i) {
      const RunAltitudeEntry& p = altitude.array()[i - 1];
      const RunAltitudeEntry& e = altitude.array()[i];
      along += e.distanceDelta;
      // The step is taken between neighbouring entries as stored, so rounding in the altitudes
      // themselves does not count against the totals.
      const float h = e.altitude - p.altitude;
      (h > 0 ? up : down) += std::fabs(h);
      ASSERT_NEAR(e.distance, along, along * epsilon) << "altitude " << i;
      ASSERT_NEAR(e.ascent, up, up * epsilon) << "altitude " << i;
      ASSERT_NEAR(e.descent, down, down * epsilon) << "altitude " << i;
    }
    EXPECT_GT(up, 3000);
    EXPECT_GT(down, 3000);
  };
  {
    // The block lets go of both series before the purge, so the live part below starts with
    // objects of its own.
    SCOPED_TRACE("read whole");
    auto coords = RunCoords::coordsWithRunID(1);
    auto altitude = RunAltitude::altitudeWithRunID(1);
    ASSERT_TRUE(coords && altitude);
    ASSERT_EQ(coords->count(), kRows);
    EXPECT_NEAR(coords->lastEntry()->distance, 0.45 * (kRows - 1), 1);
    expectSums(*coords, *altitude);
  }

  // The same ride live, refreshed as the recorder files a few rows every 5 s.
  RunCoords::purgeCoordsWithRunID(1);
  // Both series were cached as those of a stored ride and would not expire, so without the purges
  // the live ride would go on using them unrefreshed.
  RunAltitude::purgeAltitudeWithRunID(1);
  LiveRun::TestDouble live;
  live.runState = 1;
  live.currentRunID = 1;
  live.currentTimeOffset = kRows * 0.05;
  LiveRun::setTestDouble(&live);
  auto coords = RunCoords::coordsWithRunID(1);
  auto altitude = RunAltitude::altitudeWithRunID(1);
  ASSERT_TRUE(coords && altitude);
  // Three rounds of 100 rows, each worth 5 s of riding. Advancing the clock by 6 s makes both
  // entries expire every round, and the same pointers show that they were refreshed in place.
  for (std::int32_t rows = kRows; rows < kRows + 300; rows += 100) {
    addRows(rows, rows + 100);
    live.currentTimeOffset = (rows + 100) * 0.05;
    ns::Clock::advanceBy(6);
    ASSERT_EQ(RunCoords::coordsWithRunID(1), coords);
    ASSERT_EQ(RunAltitude::altitudeWithRunID(1), altitude);
  }
  SCOPED_TRACE("refreshed");
  // The live ride has no location set, so no live point is added and the count is that of the
  // rows.
  ASSERT_EQ(coords->count(), kRows + 300);
  expectSums(*coords, *altitude);
  auto freshCoords = RunCoords::_initWithRunID(1);
  auto freshAltitude = RunAltitude::_initWithRunID(1);
  ASSERT_TRUE(freshCoords && freshAltitude);
  // The totals must match to the last bit. A refresh that resumed from the rounded float of the
  // last entry, instead of the precise sum, could end on a different value.
  EXPECT_EQ(coords->lastEntry()->distance, freshCoords->lastEntry()->distance);
  EXPECT_EQ(altitude->lastEntry()->ascent, freshAltitude->lastEntry()->ascent);
  EXPECT_EQ(altitude->lastEntry()->descent, freshAltitude->lastEntry()->descent);
}

TEST_F(RunDataCacheTest, RefreshOfARideNumberedWithGapsStaysInBoundsAndMatchesAFreshLoad) {
  // A repaired ride: sequence IDs 0, 5, 6, 7, so row k is not entry k.
  addRun(1);
  addState(1, 0, 1);
  // Entry 1 has sequence ID 5, so using the ID as an index would already miss the four entries
  // loaded.
  const std::int32_t seqs[4] = {0, 5, 6, 7};
  for (std::int32_t i = 0; i < 4; ++i) {
    addCoord(1, seqs[i], i * 10.0, 45 + i * 0.001, 7, i == 0 ? 0 : 100, 2 + i);
    addAltitude(1, seqs[i], i * 10.0, 100 + i);
  }
  LiveRun::TestDouble live;
  live.runState = 1;
  live.currentRunID = 1;
  live.currentTimeOffset = 40;
  LiveRun::setTestDouble(&live);
  auto coords = RunCoords::coordsWithRunID(1);
  auto altitude = RunAltitude::altitudeWithRunID(1);
  ASSERT_TRUE(coords && altitude);
  // The altitude has no spare room, so an access by sequence ID would go past its end instead of
  // landing in reserved entries.
  ASSERT_EQ(altitude->capacity(), 4);

  // IDs 8 to 10 continue after the gap at offsets 40, 50 and 60, and force the altitude to grow
  // while it refreshes.
  for (std::int32_t k = 0; k < 3; ++k) {
    addCoord(1, 8 + k, 40.0 + k * 10, 45.004 + k * 0.001, 7, 100, 6);
    addAltitude(1, 8 + k, 40.0 + k * 10, 104 + k);
  }
  ns::Clock::advanceBy(6);
  EXPECT_EQ(RunCoords::coordsWithRunID(1), coords);
  EXPECT_EQ(RunAltitude::altitudeWithRunID(1), altitude);
  EXPECT_EQ(coords->count(), 7);
  EXPECT_EQ(altitude->count(), 7);
  auto freshCoords = RunCoords::_initWithRunID(1);
  auto freshAltitude = RunAltitude::_initWithRunID(1);
  ASSERT_TRUE(freshCoords && freshAltitude);
  expectSameCoords(*coords, *freshCoords);
  expectSameAltitude(*altitude, *freshAltitude);
  EXPECT_FLOAT_EQ(coords->lastEntry()->timeOffset, 60);
  // Seven points make six steps of 100, the gap in the numbering adding none.
  EXPECT_FLOAT_EQ(coords->lastEntry()->distance, 600);
}

TEST_F(RunDataCacheTest, StateAndStopLogsOfTheLiveRideAreRebuiltAfterExpiry) {
  addRun(1, true, true);
  addState(1, 0, 1);
  addStopDetection(1, 0, 0, 0);
  LiveRun::TestDouble live;
  // State 2 with run 1 still the current one: its logs have to expire in this state too.
  live.runState = 2;
  live.currentRunID = 1;
  LiveRun::setTestDouble(&live);
  auto log = RunStateLog::stateLogWithRunID(1);
  auto stops = RunStopDetection::stopDetectionWithRunID(1);
  ASSERT_TRUE(log && stops);
  addState(1, 100, 2);
  addStopDetection(1, 1, 50, 3);
  // The new row is already in the table, but within 5 s the cached log is returned as it is.
  EXPECT_EQ(RunStateLog::stateLogWithRunID(1), log);
  ns::Clock::advanceBy(5.5);
  auto newLog = RunStateLog::stateLogWithRunID(1);
  auto newStops = RunStopDetection::stopDetectionWithRunID(1);
  // Unlike the coordinates, an expired state log is replaced by a new object, so anyone holding
  // the old one keeps the old contents.
  EXPECT_NE(newLog, log);
  EXPECT_EQ(newLog->count(), 2);
  EXPECT_EQ(newStops->count(), 2);
  // The new log takes the place of the old one instead of standing beside it.
  EXPECT_EQ(gRunStateLogCache->cache().size(), 1u);
  // Two entries of 20 bytes each.
  EXPECT_EQ(gRunStateLogCache->size(), 2 * 20);
}

// The recorder's stop rows extend the live ride's cached stop log in place; a
// row it cannot simply take on its end (one of an offset already logged, or
// before it, other rows written meanwhile, a log someone else holds) drops
// the log instead. Either way the log is, to the last bit, the one a read of
// the table gives; and an expired log is kept while no row was written.
TEST_F(RunDataCacheTest, TheRecordersStopRowsExtendTheStopLogAsAReadOfTheTableGivesIt) {
  addRun(1, true, true);
  addRun(2, true, true);
  addState(1, 0, 1);
  addStopDetection(1, 0, 0, 0);
  LiveRun::TestDouble live;
  live.runState = 1;
  live.currentRunID = 1;
  // The live ride's time lies beyond all offsets used below, and it is the time up to which the
  // stopped time is computed at the end.
  live.currentTimeOffset = 20000;
  LiveRun::setTestDouble(&live);
  struct Step {
    const char* name;
    double timeOffset;
    std::int32_t action;
    // Whether the cached object itself takes the row; otherwise the next lookup has to build a new
    // one.
    bool extended;
    bool otherRowFirst = false;
    bool held = false;
  };
  // Offsets such as 100.1 and 12345.678 have no exact binary value, so a row appended with other
  // rounding than a read of the table would show up in the exact comparison.
  const Step steps[] = {
      {"detected stop", 100.1, 3, true},
      {"moving again", 160.7, 2, true},
      {"at the offset of the last", 160.7, 3, false},
      {"moving again, much later", 12345.678, 2, true},
      {"user stop", 12400.02, 1, true},
      {"another ride's row written first", 12500, 0, false, true},
      {"before the last", 12450, 3, false},
      {"held by a view", 13000, 2, false, false, true},
      {"once more", 13001.5, 3, true},
  };
  std::int32_t sequenceID = 1;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // A weak pointer is needed here, since a shared one would make this loop a holder of the log
    // and so prevent the extension it checks.
    std::weak_ptr<RunStopDetection> before = RunStopDetection::stopDetectionWithRunID(1);
    ASSERT_FALSE(before.expired());
    const std::int32_t countBefore = before.lock()->count();
    std::shared_ptr<StopDetectionByTime> holder;
    // The view shares the cached log, so extending that log would change it under the view.
    if (step.held) holder = StopDetectionByTime::initWithRunID(1);
    // The row goes to run 2 but is written after run 1's log was read, which is enough for that
    // log not to be extended.
    if (step.otherRowFirst) addStopDetection(2, sequenceID, 5, 3);
    addStopDetection(1, sequenceID++, step.timeOffset, step.action);
    // The row has to be in the table before it is announced, as the log may be dropped and read
    // again from there.
    RunStopDetection::rowWritten(1, step.timeOffset, step.action);
    auto after = RunStopDetection::stopDetectionWithRunID(1);
    const auto read = RunStopDetection::_initWithRunID(1);
    ASSERT_TRUE(after && read);
    // If the log was dropped with no holder, before is empty and differs from the new one. If a
    // view kept it alive, before still gives the old object, which differs as well.
    EXPECT_EQ(after == before.lock(), step.extended);
    ASSERT_EQ(after->count(), read->count());
    EXPECT_EQ(after->count(), countBefore + 1);
    for (std::int32_t i = 0; i < read->count(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(after->array()[i].timeOffset, read->array()[i].timeOffset);
      EXPECT_EQ(after->array()[i].stoppedTime, read->array()[i].stoppedTime);
      EXPECT_EQ(after->array()[i].action, read->array()[i].action);
    }
    EXPECT_EQ(after->size(), after->count() * 12);
    if (holder) {
      // The view must still see the log as it was when it was made, without the new row.
      EXPECT_EQ(holder->count(), countBefore);
    }
  }

  // Expired, the log stays while no row is written; a row written by anyone else is read.
  const auto kept = RunStopDetection::stopDetectionWithRunID(1);
  ns::Clock::advanceBy(5.5);
  // The expiry alone does not force a read, since nothing was written since the log was last known
  // to match the table.
  EXPECT_EQ(RunStopDetection::stopDetectionWithRunID(1), kept);
  // This row is written without calling rowWritten, so only the lookup after the next expiry can
  // find it.
  addStopDetection(1, sequenceID, 14000, 2);
  ns::Clock::advanceBy(5.5);
  const auto readAgain = RunStopDetection::stopDetectionWithRunID(1);
  EXPECT_NE(readAgain, kept);
  EXPECT_EQ(readAgain->count(), kept->count() + 1);

  // The run record's save takes the live ride's stopped time from the log as it stands; a stored ride's log
  // is read again.
  double runTime = 0, stoppedTime = 0, expected = 0;
  ASSERT_TRUE(kelvo::Run::computeRunTime_stoppedTime_forRun(&runTime, &stoppedTime, 1));
  // Computing the times of the live ride leaves its cached log in place, so the same object comes
  // back.
  EXPECT_EQ(RunStopDetection::stopDetectionWithRunID(1), readAgain);
  // The expected value comes from a log read freshly from the table, up to the live ride's current
  // offset of 20000.
  StopDetectionByTime(1, RunStopDetection::_initWithRunID(1)).getStoppedForTime_pStoppedTime(20000, &expected);
  EXPECT_EQ(stoppedTime, expected);
  EXPECT_EQ(runTime, 20000 - expected);
  // With run 2 now live, run 1 counts as a stored ride and its log must be read anew, which the
  // different pointer shows.
  live.currentRunID = 2;
  ASSERT_TRUE(kelvo::Run::computeRunTime_stoppedTime_forRun(&runTime, &stoppedTime, 1));
  EXPECT_NE(RunStopDetection::stopDetectionWithRunID(1), readAgain);
}

TEST_F(RunDataCacheTest, DemoAndStoredRunsNeverExpire) {
  addSmallRun(1);
  LiveRun::TestDouble demo;
  demo.runState = 1;
  demo.currentRunID = 1;
  demo.demoMode = true;
  LiveRun::setTestDouble(&demo);
  auto coords = RunCoords::coordsWithRunID(1);
  ASSERT_TRUE(coords);
  // A value of -1 marks an entry without expiry; live entries carry an absolute time instead.
  EXPECT_EQ(coords->expires(), -1.0);
  EXPECT_FALSE(coords->lastEntryIsCurrent());
  addCoord(1, 1, 10, 45.001, 7, 100, 2);
  // An hour is far beyond the 5 s of a live entry, yet the added point must stay unseen.
  ns::Clock::advanceBy(3600);
  EXPECT_EQ(RunCoords::coordsWithRunID(1), coords);
  EXPECT_EQ(coords->count(), 1);
}

TEST_F(RunDataCacheTest, StopDetectionChangesRecalculateTheCachedSeries) {
  addRun(1, true, false);
  addState(1, 0, 1);
  addState(1, 400, 2);
  addStopDetection(1, 0, 0, 0);
  addStopDetection(1, 1, 100, 3);
  addStopDetection(1, 2, 160, 2);
  // One point lies before the stop from 100 to 160 and one after it, so only the second can lose
  // stopped time.
  addCoord(1, 0, 50, 45, 7, 0, 1);
  addCoord(1, 1, 200, 45.001, 7, 50, 1);
  auto coords = RunCoords::coordsWithRunID(1);
  ASSERT_TRUE(coords);
  // Stop detection is off for this run, so the logged stop is ignored and run time equals time
  // offset.
  EXPECT_FLOAT_EQ(coords->array()[1].runTimeOffset, 200);
  kelvo::Run::setStopDetection_forRun(true, 1);
  // Switching it on takes the 60 s stop off: 200 - 60 = 140. The pointer taken earlier sees this,
  // so the cached series is recalculated and not replaced.
  EXPECT_FLOAT_EQ(coords->array()[1].runTimeOffset, 140);
  EXPECT_FLOAT_EQ(coords->array()[0].runTimeOffset, 50);

  // A stop-detection action of the live ride recalculates the points after it.
  LiveRun::TestDouble live;
  live.runState = 1;
  live.currentRunID = 1;
  LiveRun::setTestDouble(&live);
  // A second stop from 180 to 190, also before the point at 200, adds 10 s of stopped time.
  addStopDetection(1, 3, 180, 3);
  addStopDetection(1, 4, 190, 2);
  // The cached stop log was read before these two rows existed. It has to go before the
  // notification, or the recalculation could work from the old log.
  RunStopDetection::purgeStopDetectionWithRunID(1);
  ns::NotificationCenter::defaultCenter().post("LPStopDetectionChangedNotification", ns::Value(190.0));
  // 200 less 60 and 10 gives 130. The point at 50 lies before the offset sent with the
  // notification and keeps its value.
  EXPECT_FLOAT_EQ(coords->array()[1].runTimeOffset, 130);
  EXPECT_FLOAT_EQ(coords->array()[0].runTimeOffset, 50);
}

// Calories skip a refresh that would read the same; anything a refresh reads
// (a stored row, the clock, the live point, the run state) makes it read again.
TEST_F(RunDataCacheTest, ALiveEntryTellsWhetherARefreshWouldReadTheSame) {
  addSmallRun(1);
  addAltitude(1, 0, 0, 100);
  LiveRun::TestDouble live;
  live.runState = 1;
  live.currentRunID = 1;
  live.currentTimeOffset = 10;
  live.currentLocation = locationAt(45.001, 7, 101);
  LiveRun::setTestDouble(&live);
  auto coords = RunCoords::coordsWithRunID(1);
  auto altitude = RunAltitude::altitudeWithRunID(1);
  ASSERT_TRUE(coords && altitude);
  EXPECT_TRUE(coords->readsAsLastRefresh());
  EXPECT_TRUE(altitude->readsAsLastRefresh());

  addCoord(1, 1, 10, 45.001, 7, 111, 2);
  EXPECT_FALSE(coords->readsAsLastRefresh());
  // A coordinate row makes the altitude doubtful too: the check does not tell which table was
  // written, and errs towards reading again.
  EXPECT_FALSE(altitude->readsAsLastRefresh());
  coords->update();
  EXPECT_TRUE(coords->readsAsLastRefresh());

  // One second is well within the 5 s expiry, so this answer is stricter than the expiry: any
  // movement of the clock counts.
  ns::Clock::advanceBy(1);
  EXPECT_FALSE(coords->readsAsLastRefresh());
  coords->update();
  // The clock stands still here, so the changed location alone has to be noticed.
  live.currentLocation = locationAt(45.002, 7, 102);
  EXPECT_FALSE(coords->readsAsLastRefresh());
  coords->update();
  // Rows read inside a transaction that is then rolled back are gone again.
  SQLStatement::beginTransaction();
  addCoord(1, 2, 11, 45.002, 7, 111, 2);
  // The update reads the uncommitted row, so after the rollback the series holds a point that the
  // table no longer has.
  coords->update();
  SQLStatement::rollback();
  EXPECT_FALSE(coords->readsAsLastRefresh());
  coords->update();
  // Two stored points and the live one; the row that was rolled back has left the series again.
  EXPECT_EQ(coords->realCount(), 3);
  live.runState = 2;
  EXPECT_FALSE(coords->readsAsLastRefresh());

  // Another run's entries never expire and are not the live ride's.
  addSmallRun(2);
  EXPECT_FALSE(RunCoords::coordsWithRunID(2)->readsAsLastRefresh());
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
