// Lookups of the per-run series by time, run time and distance: clamping at
// the first and last point, exact hits, interpolation across gaps and stops,
// rates that are missing, and rides of one point or of no visible point.
#include <cmath>
#include <limits>
#include <vector>

#include "RunSeriesTestSupport.h"
#include "storage/RunCoordsByTime.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Files small rides in the test database and checks what the series and their views answer about
// them. The state log or the stop detection log turns clock time into run time, the coordinates
// add up distance and rates, and the altitudes can take their distance from the coordinates. Views
// of one run share one cached series, so a run-time limit set through one view shows in the
// others. Expected numbers come from rows a reader can follow by hand, or from a second, simpler
// way to the same answer.
constexpr double kNoPaceValue = 3.4028234663852886e38;

using RunSeriesViewsTest = RunSeriesTest;

// Run time is clock time less the 120 s of the user's stop: the point at 480 s has run time 360.
// The stop lies between points 4 and 5, so index 5 alone is marked as stopped since the last.
TEST_F(RunSeriesViewsTest, CoordinateSeriesWorksOutRunTimeDistanceAndStopsPerPoint) {
  addRideWithStop();
  auto coords = RunCoords::coordsWithRunID(1);
  ASSERT_TRUE(coords);
  ASSERT_EQ(coords->count(), 7);
  EXPECT_FALSE(coords->lastEntryIsCurrent());
  EXPECT_EQ(coords->capacity(), 7);

  const float runTimes[7] = {0, 60, 120, 240, 300, 360, 420};
  const float distances[7] = {0, 100, 250, 450, 550, 610, 730};
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const RunCoordsEntry& e = coords->array()[i];
    EXPECT_FLOAT_EQ(e.runTimeOffset, runTimes[i]);
    EXPECT_FLOAT_EQ(e.distance, distances[i]);
    EXPECT_EQ(e.stoppedSinceLast, i == 5);
    EXPECT_EQ(e.calories, 0);
  }
  // With stored speeds the average waits for 60 s of clock time.
  EXPECT_EQ(coords->array()[0].averageSpeed, -1);
  // 100 m in the first 60 s; the point at 0 s has no average yet and holds -1.
  EXPECT_FLOAT_EQ(coords->array()[1].averageSpeed, 100.0f / 60.0f);

  EXPECT_TRUE(coords->haveMinMaxRate());
  // Points with a speed of -1 are left out, or the minimum would be -1. Pace is the inverse of
  // speed, so the extremes swap: the top speed of 4 gives the lowest pace, 0.25.
  EXPECT_DOUBLE_EQ(coords->minRateSpeed(), 1);
  EXPECT_DOUBLE_EQ(coords->maxRateSpeed(), 4);
  EXPECT_DOUBLE_EQ(coords->minRatePace(), 0.25);
  EXPECT_DOUBLE_EQ(coords->maxRatePace(), 1);
  // No live ride is set up, so there is no current entry to leave out and both calls give the same
  // last point.
  EXPECT_EQ(coords->lastEntry(), coords->lastEntryWithoutCurrent());
  EXPECT_DOUBLE_EQ(coords->maxRateSpeedWithoutCurrent(), 4);
  EXPECT_DOUBLE_EQ(coords->minLatitude(), 45.0);
  EXPECT_DOUBLE_EQ(coords->maxLongitude(), 7.012);

  // At 240 the first search takes the point itself, index 3, while the search before an offset is
  // strict and takes index 2. Both give -1 when no point qualifies.
  EXPECT_EQ(coords->findIndexAtOrAfterTimeOffset(240), 3);
  EXPECT_EQ(coords->findIndexAtOrAfterTimeOffset(241), 4);
  EXPECT_EQ(coords->findIndexAtOrAfterTimeOffset(541), -1);
  EXPECT_EQ(coords->findIndexBeforeTimeOffset(240), 2);
  EXPECT_EQ(coords->findIndexBeforeTimeOffset(0), -1);
}

// A series without stored speeds (an imported ride) has its rate from the points; the metres of a point
// stamped with the second of the one before count in it as they do in the distance, so a ride at 3 m/s
// shows 3 m/s however many points share each second, before and after a user stop.
TEST_F(RunSeriesViewsTest, PointsSharingASecondKeepTheirMetresInTheRate) {
  struct Case {
    const char* what;
    int perSecond[2];  // points in even and odd seconds
  } cases[] = {
      {"one a second", {1, 1}},
      {"every other second twice", {1, 2}},
      {"pairs in every second", {2, 2}},
      {"10 in every second", {10, 10}},
  };
  std::int32_t runID = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With the speed flag off, the -1 filed with each point below is no obstacle to a rate: it is
    // worked out from time and distance.
    addRun(runID, false);
    addState(runID, 0, 1);
    addState(runID, 300, 2);
    addState(runID, 400, 1);
    addState(runID, 700, 2);
    std::int32_t seq = 0;
    double metres = 0;
    // One transaction holds all the inserts of a case; with 10 points a second there are almost
    // 6000 of them.
    SQLStatement::executeWithSQL("BEGIN");
    for (int k = 0; k <= 700; ++k) {
      // No points are filed inside the user's stop, while its two edges at 300 s and 400 s are
      // kept.
      if (k > 300 && k < 400) continue;
      // The edges of both moving parts get a single point, so the ride ends exactly on 3 * 600 =
      // 1800 m.
      const int n = k == 0 || k == 300 || k == 400 || k == 700 ? 1 : c.perSecond[k % 2];
      for (int j = 0; j < n; ++j) {
        // 3 m/s of moving time, the points of a second spread evenly over it: the stop adds no metres.
        const double at = 3.0 * ((k < 400 ? k : k - 100) + static_cast<double>(j) / n);
        // The division turns metres into degrees of latitude. For two points in second 1, the
        // totals are 3.0 and 4.5 m under the same stamp. The point at 400 s repeats the 900 m of
        // the one at 300 s, so its step is 0.
        addCoord(runID, seq++, k, 45.0 + at / 111194.93, 7.0, at - metres, -1);
        metres = at;
      }
    }
    SQLStatement::executeWithSQL("COMMIT");
    auto coords = RunCoords::coordsWithRunID(runID);
    ASSERT_TRUE(coords);
    // The tolerance leaves room for rounding while thousands of small steps are added up.
    EXPECT_NEAR(coords->lastEntry()->distance, 1800, 0.2);
    ASSERT_TRUE(coords->haveMinMaxRate());
    // If the metres between points of equal time were dropped, the rate would fall below 3; if
    // they were counted against too little time, it would rise above. Checking both extremes
    // catches either.
    EXPECT_NEAR(coords->maxRateSpeed(), 3.0, 1e-3);
    EXPECT_NEAR(coords->minRateSpeed(), 3.0, 1e-3);
    EXPECT_NEAR(coords->lastEntry()->rateSpeed, 3.0, 1e-3);
    // Each case gets a run of its own, as the rows and series of the earlier ones are still there.
    ++runID;
  }
}

TEST_F(RunSeriesViewsTest, PlainLookupsClampHitAndInterpolate) {
  addRideWithStop();
  auto view = RunCoordsByTime::initWithRunID(1);
  ASSERT_TRUE(view);
  using Fn = double (RunCoordsByTime::*)(double) const;
  struct Case {
    const char* what;
    Fn fn;
    double x;
    double expected;
  };
  // 390 s is halfway between the points at 300 and 480 s, so the run time is halfway from 300 to
  // 360, which is 330, and the way back from 330 gives 390. By distance, 580 m is halfway from 550
  // to 610 and gives the same 390 s. A run time of 300 is an exact hit and gives the time of that
  // point, not the end of the stop.
  const Case cases[] = {
      {"run time before the start", &RunCoordsByTime::getRunTimeForTime, -5, 0},
      {"run time at the first point", &RunCoordsByTime::getRunTimeForTime, 0, 0},
      {"run time between points", &RunCoordsByTime::getRunTimeForTime, 90, 90},
      {"run time across the stop", &RunCoordsByTime::getRunTimeForTime, 390, 330},
      {"run time at the last point", &RunCoordsByTime::getRunTimeForTime, 540, 420},
      {"run time after the end", &RunCoordsByTime::getRunTimeForTime, 10000, 420},
      {"run time at distance 0", &RunCoordsByTime::getRunTimeForDistance, 0, 0},
      {"run time halfway between", &RunCoordsByTime::getRunTimeForDistance, 175, 90},
      {"run time beyond the distance", &RunCoordsByTime::getRunTimeForDistance, 5000, 420},
      {"time at an exact run time", &RunCoordsByTime::getTimeForRunTime, 300, 300},
      {"time between points", &RunCoordsByTime::getTimeForRunTime, 330, 390},
      {"time for a distance", &RunCoordsByTime::getTimeForDistance, 580, 390},
      {"distance halfway in run time", &RunCoordsByTime::getDistanceForRunTime, 330, 580},
      {"distance at an exact run time", &RunCoordsByTime::getDistanceForRunTime, 240, 450},
      {"distance after the end", &RunCoordsByTime::getDistanceForRunTime, 1e6, 730},
      {"calories before any calculation", &RunCoordsByTime::getCaloriesForDistance, 300, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(((*view).*c.fn)(c.x), c.expected, 1e-3) << c.what;
  }
}

TEST_F(RunSeriesViewsTest, RateLookupsAnswerNoWhereThePointsHaveNoRate) {
  addRideWithStop();
  auto view = RunCoordsByTime::initWithRunID(1);
  auto paceView = RunPaceByDistance::initWithRunID(1);
  ASSERT_TRUE(view && paceView);
  struct Case {
    const char* what;
    double distance;
    bool ok;
    double speed;
  };
  // The lower point decides whether there is a rate. At 175 m both neighbours have one and 2 and 3
  // blend to 2.5; at 350 m the upper one has none and the lower one's 3 is used as it is; at 50 m
  // the lower one has none and the answer is no.
  const Case cases[] = {
      {"before the start, no rate at the first point", -1, false, 0},
      {"lower point without a rate", 50, false, 0},
      {"both points with a rate", 175, true, 2.5},
      {"upper point without a rate: the lower one", 350, true, 3},
      {"exact hit on a point without a rate", 450, false, 0},
      {"lower point without a rate again", 500, false, 0},
      {"after the stop", 580, true, 1.5},
      {"at the last point", 730, true, 4},
      {"beyond the end", 99999, true, 4},
  };
  for (const Case& c : cases) {
    // The odd start value proves that a refused lookup still writes 0 to its output.
    double speed = -7;
    EXPECT_EQ(view->getSpeedForDistance_pSpeed(c.distance, &speed), c.ok) << c.what;
    EXPECT_NEAR(speed, c.speed, 1e-5) << c.what;
    double pace = -7;
    EXPECT_EQ(paceView->getPaceForDistance_pPace(c.distance, &pace), c.ok) << c.what;
    // Pace is the inverse of the blended speed, not a blend of two paces: at 175 m it is 1 / 2.5 =
    // 0.4, where the mean of 1/2 and 1/3 would be about 0.417.
    EXPECT_NEAR(pace, c.ok ? 1.0 / c.speed : 0.0, 1e-5) << c.what;
  }
  double speed = 0;
  // Run time 330 is halfway between the points at 300 and 360, with speeds 1 and 2.
  EXPECT_TRUE(view->getSpeedForRunTime_pSpeed(330, &speed));
  EXPECT_NEAR(speed, 1.5, 1e-6);
  // The output pointer may be null when the caller wants just the yes or no.
  EXPECT_TRUE(view->getSpeedForDistance_pSpeed(175, nullptr));
}

TEST_F(RunSeriesViewsTest, PaceOfAnAlmostStillRateIsTheNoPaceValue) {
  addRun(2);
  addState(2, 0, 1);
  addState(2, 100, 2);
  addCoord(2, 0, 0, 45, 7, 0, 0.05);
  addCoord(2, 1, 50, 45.0001, 7, 2, 0.05);
  auto view = RunCoordsByTime::initWithRunID(2);
  ASSERT_TRUE(view);
  double pace = 0;
  // The rate of 0.05 exists, so the lookup says yes, but the pace is the fixed value instead of 1
  // / 0.05 = 20.
  EXPECT_TRUE(view->getPaceForDistance_pPace(1, &pace));
  EXPECT_EQ(pace, kNoPaceValue);
  auto coords = view->runCoords();
  // The series keeps speeds in single precision, so the expected value has to be rounded the same
  // way before an exact comparison.
  EXPECT_DOUBLE_EQ(coords->minRateSpeed(), static_cast<float>(0.05));
  EXPECT_EQ(coords->maxRatePace(), kNoPaceValue);
}

TEST_F(RunSeriesViewsTest, SplitExtremesTakeThePointsInsideAndTheRateAtTheStart) {
  addRideWithStop();
  auto view = RunCoordsByTime::initWithRunID(1);
  ASSERT_TRUE(view);
  double best = -7;
  // The point at 250 m has the best rate, 3 m/s; the one at 450 m has none and is passed over. The
  // lowest pace is the inverse of the same rate.
  EXPECT_TRUE(view->getMaxSpeed_betweenDistanceOffset_andDistanceOffset(&best, 100, 450));
  EXPECT_DOUBLE_EQ(best, 3);
  EXPECT_TRUE(view->getMinPace_betweenDistanceOffset_andDistanceOffset(&best, 100, 450));
  EXPECT_NEAR(best, 1.0 / 3.0, 1e-6);
  // No point inside (560, 600): the interpolated rate at its start.
  EXPECT_TRUE(view->getMaxSpeed_betweenDistanceOffset_andDistanceOffset(&best, 560, 600));
  // 560 m lies 10 m into the 60 m between the points at 550 (1 m/s) and 610 (2 m/s).
  EXPECT_NEAR(best, 1.0 + 10.0 / 60.0, 1e-5);
  // No point inside and no rate at the start: the output stays as it was.
  best = -7;
  // 460 m follows the point at 450 m, which has no rate. Unlike the single lookups, which write 0
  // on a no, these two leave the output alone, so a caller must look at the result first.
  EXPECT_FALSE(view->getMaxSpeed_betweenDistanceOffset_andDistanceOffset(&best, 460, 540));
  EXPECT_FALSE(view->getMinPace_betweenDistanceOffset_andDistanceOffset(&best, 460, 540));
  EXPECT_EQ(best, -7);
}

TEST_F(RunSeriesViewsTest, PathAndGraphsBreakAtStopsAndAroundMissingRates) {
  addRideWithStop();
  auto path = RunCoordsByTime::initWithRunID(1);
  auto speed = RunSpeedByDistance::initWithRunID(1);
  auto average = RunAverageSpeedByDistance::initWithRunID(1);
  auto averagePace = RunAveragePaceByDistance::initWithRunID(1);
  ASSERT_TRUE(path && speed && average && averagePace);
  for (int i = 0; i < 7; ++i) {
    // The path breaks at the first point after the stop, where the rider may have been moved, and
    // not at index 0.
    EXPECT_EQ(path->beginNewSegmentAtIndex(i), i == 5) << i;
    EXPECT_TRUE(path->drawPointAtIndex(i));
    // Points 0 and 3 have no rate and are not drawn. They begin new segments, which keeps the line
    // from bridging the gap; the stop before index 5 causes no break in this graph.
    EXPECT_EQ(speed->drawPointAtIndex(i), i != 0 && i != 3) << i;
    EXPECT_EQ(speed->beginNewSegmentAtIndex(i), i == 0 || i == 3) << i;
    // The average is missing at index 0 alone. It is worked out from totals, so the missing speed
    // at index 3 does not matter.
    EXPECT_EQ(average->drawPointAtIndex(i), i != 0) << i;
  }
  // A point without a rate still has a place, at height 0 and not at -1, although it is not drawn.
  EXPECT_EQ(speed->pointAtIndex(3), gfx::PointMake(450, 0));
  EXPECT_EQ(speed->pointAtIndex(2), gfx::PointMake(250, 3));
  // The height runs from the lowest rate of 1 to the highest of 4, so the 0 of the undrawn points
  // does not stretch the graph.
  EXPECT_EQ(speed->bounds(), gfx::RectMake(0, 1, 730, 3));
  // On the path x is the longitude and y the latitude.
  EXPECT_EQ(path->pointAtIndex(1), gfx::PointMake(7.002f, 45.001f));
  gfx::Rect b = path->bounds();
  EXPECT_FLOAT_EQ(b.origin.x, 7.0f);
  // The subtraction is done in double and rounded afterwards. Floats near 45 lie about 4e-6 apart,
  // so a difference of two of them would be too coarse for this comparison.
  EXPECT_FLOAT_EQ(b.size.height, static_cast<float>(45.006 - 45.0));

  double value = 0;
  EXPECT_TRUE(average->getAverageSpeedForDistance_pAverageSpeed(100, &value));
  EXPECT_NEAR(value, 100.0 / 60.0, 1e-5);
  // 50 m lies between point 0, which has no average, and point 1: as with the speeds, a lower
  // point without a value means no.
  EXPECT_FALSE(average->getAverageSpeedForDistance_pAverageSpeed(50, &value));
  EXPECT_TRUE(averagePace->getAveragePaceForDistance_pAveragePace(100, &value));
  EXPECT_NEAR(value, 0.6, 1e-5);

  double latitude = 0, longitude = 0;
  // 175 m is halfway between points 1 and 2, so both coordinates are halfway too.
  path->getLatitude_longitude_forDistance(&latitude, &longitude, 175);
  EXPECT_NEAR(latitude, 45.0015, 1e-9);
  EXPECT_NEAR(longitude, 7.003, 1e-9);
  // Positions clamp like the other lookups: before the start the first point answers, after the
  // end the last.
  path->getLatitude_longitude_forRunTime(&latitude, &longitude, -1);
  EXPECT_DOUBLE_EQ(latitude, 45.0);
  EXPECT_EQ(path->getPointForRunTime(1e6), gfx::PointMake(7.012f, 45.006f));
}

TEST_F(RunSeriesViewsTest, RideOfOnePointAnswersThatPointEverywhere) {
  addRun(2);
  addState(2, 0, 1);
  addState(2, 20, 2);
  // The one point is at 10 s, not 0, so a clamped answer of 10 can be told from a default of 0.
  addCoord(2, 0, 10, 45, 7, 0, 1.5);
  auto view = RunCoordsByTime::initWithRunID(2);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->count(), 1);
  // With one point there is no pair to interpolate between; values before, on and after it must
  // all end on the point itself.
  for (double x : {-1.0, 0.0, 10.0, 1e6}) {
    EXPECT_DOUBLE_EQ(view->getRunTimeForTime(x), 10) << x;
    EXPECT_DOUBLE_EQ(view->getDistanceForRunTime(x), 0) << x;
    double speed = 0;
    EXPECT_TRUE(view->getSpeedForDistance_pSpeed(x, &speed)) << x;
    EXPECT_DOUBLE_EQ(speed, 1.5);
  }
  // The rectangle sits on the point and has no size, so code that scales by it has to expect a
  // width and height of 0.
  EXPECT_EQ(view->bounds(), gfx::RectMake(7, 45, 0, 0));
}

TEST_F(RunSeriesViewsTest, RunWithoutRowsHasNoSeriesAndNoViews) {
  addRun(3);
  EXPECT_FALSE(RunCoords::coordsWithRunID(3));
  EXPECT_FALSE(RunCoordsByTime::initWithRunID(3));
  EXPECT_FALSE(RunSpeedByDistance::initWithRunID(3));
  EXPECT_FALSE(RunAltitudeByDistance::initWithRunID(3));
  EXPECT_FALSE(StopDetectionByTime::initWithRunID(3));
  EXPECT_FALSE(RunStateByTime::initWithRunID(3));
  // A load that finds no rows leaves no entry behind in the cache.
  EXPECT_TRUE(gRunCoordsCache->cache().empty());
  // Rows whose run is marked not to be loaded count as none.
  addCoord(3, 0, 0, 45, 7, 0, 1);
  // The run has a coordinate by now, so the refusal below comes from the flag and not from an
  // empty table.
  SQLStatement::executeWithSQL("UPDATE run SET dontLoadRunData=1 WHERE runID=3");
  EXPECT_FALSE(RunCoords::coordsWithRunID(3));
}

TEST_F(RunSeriesViewsTest, RunTimeLimitBeforeTheFirstPointLeavesNoValueToRead) {
  addRideWithStop();
  addRun(2);
  addState(2, 0, 1);
  addState(2, 100, 2);
  // The first point is at 30 s, which leaves room for a limit that hides the whole ride.
  addCoord(2, 0, 30, 45, 7, 0, 2);
  addCoord(2, 1, 60, 45.001, 7, 100, 3);
  addAltitude(2, 0, 30, 200);
  addAltitude(2, 1, 60, 210);
  auto view = RunCoordsByTime::initWithRunID(2);
  auto speed = RunSpeedByDistance::initWithRunID(2);
  auto altitude = RunAltitudeByDistance::initWithRunID(2);
  ASSERT_TRUE(view && speed && altitude);

  // The limit belongs to the series, not to the view: the speed view, made separately for the same
  // run, is empty below as well. The altitudes are another series and need their own call.
  view->runCoords()->setRunTimeOffsetLimit(10);
  altitude->runAltitude()->setRunTimeOffsetLimit(10);
  EXPECT_EQ(view->count(), 0);
  EXPECT_EQ(altitude->count(), 0);
  // With nothing visible there is no last entry and the result is null, so callers have to check
  // before reading it.
  EXPECT_EQ(view->runCoords()->lastEntry(), nullptr);
  EXPECT_EQ(view->runCoords()->lastEntryWithoutCurrent(), nullptr);
  EXPECT_EQ(altitude->runAltitude()->lastEntry(), nullptr);
  // Plain lookups fall back to 0, rate lookups say no, and the index search gives -1, so none of
  // them reads a hidden point.
  EXPECT_DOUBLE_EQ(view->getRunTimeForTime(45), 0);
  EXPECT_DOUBLE_EQ(view->getDistanceForRunTime(45), 0);
  double value = -7;
  EXPECT_FALSE(view->getSpeedForDistance_pSpeed(50, &value));
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(view->getMaxSpeed_betweenDistanceOffset_andDistanceOffset(&value, 0, 100));
  EXPECT_EQ(speed->bounds(), gfx::Rect{});
  EXPECT_EQ(view->bounds(), gfx::Rect{});
  EXPECT_DOUBLE_EQ(altitude->getAltitudeForDistance(50), 0);
  EXPECT_DOUBLE_EQ(altitude->getClimbSpeedForRunTime(45), 0);
  EXPECT_EQ(view->getIndexForTime(45), -1);

  // A limit between the points shows the first one only; -1 shows them all.
  view->runCoords()->setRunTimeOffsetLimit(45);
  EXPECT_EQ(view->count(), 1);
  // Clamping stops at the last visible point, which is at 0 m, and not at the hidden one at 100 m.
  EXPECT_DOUBLE_EQ(view->getDistanceForRunTime(1e6), 0);
  view->runCoords()->setRunTimeOffsetLimit(-1);
  EXPECT_EQ(view->count(), 2);
}

TEST_F(RunSeriesViewsTest, AltitudeSeriesClimbsOnlyWhileMoving) {
  addRideWithStop();
  auto view = RunAltitudeByDistance::initWithRunID(1);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->count(), 5);
  const float runTimes[5] = {0, 120, 240, 360, 420};
  // Right after the stop the distance stays where it was; otherwise it is the
  // coordinates' distance at the same run time.
  const float distances[5] = {0, 250, 450, 450, 730};
  // The steps are +5, -2, +7 and +2 m. The +7 from 103 to 110 happened across the stop and counts
  // neither as ascent nor as climb speed, so the ascent ends at 5 + 2 = 7.
  const float ascents[5] = {0, 5, 5, 5, 7};
  const float descents[5] = {0, 0, 2, 2, 2};
  // The climb speed is the height step over the run-time step: the last point rose 2 m in the 60 s
  // from 360 to 420.
  const float climbSpeeds[5] = {0, 5.0f / 120, -2.0f / 120, 0, 2.0f / 60};
  const RunAltitudeEntry* a = view->runAltitude()->array();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(a[i].runTimeOffset, runTimes[i]);
    EXPECT_FLOAT_EQ(a[i].distance, distances[i]);
    EXPECT_FLOAT_EQ(a[i].ascent, ascents[i]);
    EXPECT_FLOAT_EQ(a[i].descent, descents[i]);
    EXPECT_NEAR(a[i].climbSpeed, climbSpeeds[i], 1e-6);
    EXPECT_EQ(a[i].stoppedSinceLast, i == 3);
  }
  // The box spans the altitudes themselves, 100 to 112, including the height gained across the
  // stop.
  EXPECT_EQ(view->bounds(), gfx::RectMake(0, 100, 730, 12));

  struct Case {
    const char* what;
    double (RunAltitudeByDistance::*fn)(double) const;
    double x;
    double expected;
  };
  // At run time 180 the climb speed is halfway between 5/120 and -2/120, which is 0.0125. The last
  // one holds for less than 30 s after the final point at run time 420 and is 0 from 450 on. By
  // clock time, 360 s is halfway between 240 and 480, so the altitude is halfway from 103 to 110.
  const Case cases[] = {
      {"climb speed at run time 0", &RunAltitudeByDistance::getClimbSpeedForRunTime, 0, 0},
      {"climb speed between points", &RunAltitudeByDistance::getClimbSpeedForRunTime, 180, 0.0125},
      {"climb speed 29 s after the end", &RunAltitudeByDistance::getClimbSpeedForRunTime, 449, 2.0 / 60},
      {"climb speed 30 s after the end", &RunAltitudeByDistance::getClimbSpeedForRunTime, 450, 0},
      {"ascent beyond the distance", &RunAltitudeByDistance::getAscentForDistance, 99999, 7},
      {"descent before the start", &RunAltitudeByDistance::getDescentForDistance, -1, 0},
      {"altitude across the stop by time", &RunAltitudeByDistance::getAltitudeForTime, 360, 106.5},
      {"altitude at an exact run time", &RunAltitudeByDistance::getAltitudeForRunTime, 240, 103},
      {"ascent between run times", &RunAltitudeByDistance::getAscentForRunTime, 60, 2.5},
      {"descent between run times", &RunAltitudeByDistance::getDescentForRunTime, 180, 1},
      {"distance by run time", &RunAltitudeByDistance::getDistanceForRunTime, 390, 590},
  };
  for (const Case& c : cases) EXPECT_NEAR(((*view).*c.fn)(c.x), c.expected, 1e-4) << c.what;
}

// An imported climb of 0.3 m/s has that climb speed at every point, however its fixes are stamped: several
// sharing each second (their heights go with the next step that has time), or a few hundredths of a second
// apart (too short a step for a speed of its own).
TEST_F(RunSeriesViewsTest, AltitudesSharingASecondOrTooCloseInTimeKeepTheClimbSpeed) {
  struct Case {
    const char* what;
    int hz;
    bool whole;  // stamped with their whole second only
  } cases[] = {
      {"1 Hz", 1, false},
      {"5 Hz", 5, false},
      {"5 Hz in whole seconds", 5, true},
      {"20 Hz", 20, false},
      {"20 Hz in whole seconds", 20, true},
      {"50 Hz", 50, false},
  };
  std::int32_t runID = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The flags say that the distance steps are stored and the climb speeds are not, so the latter
    // must be worked out from heights and times.
    addRun(runID, false, false, true, false);
    addState(runID, 0, 1);
    addState(runID, 60, 2);
    SQLStatement::executeWithSQL("BEGIN");
    for (int i = 0; i <= 60 * c.hz; ++i) {
      const double t = static_cast<double>(i) / c.hz;
      // The height follows the exact time even when the stamp is cut to the second. At 20 Hz the
      // 20 fixes of a second share one stamp while they rise by 0.285 m, which has to be counted
      // in a later step.
      addAltitude(runID, i, c.whole ? std::floor(t) : t, 200.0 + 0.3 * t, 1.0);
    }
    SQLStatement::executeWithSQL("COMMIT");
    auto view = RunAltitudeByDistance::initWithRunID(runID);
    ASSERT_TRUE(view);
    const RunAltitudeEntry* a = view->runAltitude()->array();
    // From the first whole second on, when there is a step behind each point.
    for (int i = c.hz; i < view->count(); ++i) ASSERT_NEAR(a[i].climbSpeed, 0.3, 1e-3) << i;
    // 10.5 and 59.99 fall between whole seconds, so with whole stamps they test the lookup between
    // groups of points.
    for (double r : {10.0, 10.5, 59.99}) EXPECT_NEAR(view->getClimbSpeedForRunTime(r), 0.3, 1e-3) << r;
    ++runID;
  }
}

TEST_F(RunSeriesViewsTest, AltitudesWithStoredDistancesAndClimbSpeedsUseThem) {
  addRun(4, true, false, true, true);
  addState(4, 0, 1);
  addState(4, 100, 2);
  // No coordinates are filed for this run, so the distances can come from the stored steps alone.
  // The last stored climb speed, -0.1, differs on purpose from the -5 / 40 = -0.125 that the
  // heights would give.
  addAltitude(4, 0, 0, 10, 0, 0.5);
  addAltitude(4, 1, 50, 20, 30, 0.2);
  addAltitude(4, 2, 90, 15, 40, -0.1);
  auto view = RunAltitudeByDistance::initWithRunID(4);
  ASSERT_TRUE(view);
  const RunAltitudeEntry* a = view->runAltitude()->array();
  EXPECT_FLOAT_EQ(a[0].distance, 0);
  EXPECT_FLOAT_EQ(a[1].distance, 30);
  EXPECT_FLOAT_EQ(a[2].distance, 70);
  EXPECT_FLOAT_EQ(a[0].climbSpeed, 0.5);
  EXPECT_FLOAT_EQ(a[2].climbSpeed, -0.1f);
  // The steps add up to 30 and 70 m; 50 m is halfway, and so is the altitude between 20 and 15.
  EXPECT_DOUBLE_EQ(view->getAltitudeForDistance(50), 17.5);
}

TEST_F(RunSeriesViewsTest, StopDetectionLogAccumulatesStoppedTime) {
  addRun(5, true, true);
  // The rider stops at 100 s, moves on at 160 s and stops again at 300 s; the last stop has no
  // end.
  addStopDetection(5, 0, 0, 0);
  addStopDetection(5, 1, 100, 3);
  addStopDetection(5, 2, 160, 2);
  addStopDetection(5, 3, 300, 1);
  auto view = StopDetectionByTime::initWithRunID(5);
  ASSERT_TRUE(view);
  ASSERT_EQ(view->count(), 4);
  // Each entry holds the stopped time up to its own offset, so the stop begun at 100 shows its 60
  // s at the entry for 160.
  const float stoppedTimes[4] = {0, 0, 60, 60};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(view->runStopDetection()->array()[i].stoppedTime, stoppedTimes[i]);

  struct Case {
    double t;
    bool stopped;
    double stoppedTime;
  };
  // During a stop the time grows with the question: 130 gives 30. Past the last entry it does not:
  // 400 still gives 60, though the state is stopped.
  const Case cases[] = {{-5, false, 0},   {0, false, 0},    {100, true, 0},  {130, true, 30},
                        {160, false, 60}, {200, false, 60}, {300, true, 60}, {400, true, 60}};
  for (const Case& c : cases) {
    double stoppedTime = -1;
    EXPECT_EQ(view->getStoppedForTime_pStoppedTime(c.t, &stoppedTime), c.stopped) << c.t;
    EXPECT_NEAR(stoppedTime, c.stoppedTime, 1e-4) << c.t;
  }
  EXPECT_TRUE(view->getStoppedForTime_pStoppedTime(130, nullptr));
  // What counts is a stop that begins in the range, with the end left out. From 110 to 300 the
  // rider is at first still standing, but that stop began at 100 and the next begins right on the
  // end.
  EXPECT_TRUE(view->stopBetweenTime_andTime(90, 110));
  EXPECT_FALSE(view->stopBetweenTime_andTime(110, 300));
  EXPECT_TRUE(view->stopBetweenTime_andTime(110, 301));

  // With stop detection on, moving time comes from this log.
  addState(5, 0, 1);
  addState(5, 400, 2);
  addCoord(5, 0, 50, 45, 7, 0, 1);
  addCoord(5, 1, 130, 45.001, 7, 50, 1);
  addCoord(5, 2, 200, 45.002, 7, 50, 1);
  auto coords = RunCoords::coordsWithRunID(5);
  ASSERT_TRUE(coords);
  // Run time is the offset less the stopped time at that moment: 50 - 0, 130 - 30 and 200 - 60.
  EXPECT_FLOAT_EQ(coords->array()[0].runTimeOffset, 50);
  EXPECT_FLOAT_EQ(coords->array()[1].runTimeOffset, 100);
  EXPECT_FLOAT_EQ(coords->array()[2].runTimeOffset, 140);

  StopLog stopLog(5);
  // The stop log draws on the detection log for a run with stop detection, and on the run states
  // for a run without it.
  EXPECT_TRUE(stopLog.runStopDetection());
  EXPECT_EQ(stopLog.count(), 4);
}

TEST_F(RunSeriesViewsTest, StopDetectionLogOfOneRowAnswersMovingAlways) {
  addRun(6, true, true);
  addStopDetection(6, 0, 0, 0);
  auto view = StopDetectionByTime::initWithRunID(6);
  ASSERT_TRUE(view);
  for (double t : {-1.0, 0.0, 50.0, 1e6}) {
    double stoppedTime = -1;
    // One entry gives no second one to measure to; the output must still be written, as 0 in place
    // of the -1 it starts with.
    EXPECT_FALSE(view->getStoppedForTime_pStoppedTime(t, &stoppedTime));
    EXPECT_EQ(stoppedTime, 0);
  }
  // A run with stop detection but no rows: an empty stop log.
  addRun(7, true, true);
  // Unlike the views, which are null without rows, the stop log is an object that can be asked;
  // its array is null, so the count has to be looked at first.
  StopLog empty(7);
  EXPECT_EQ(empty.count(), 0);
  EXPECT_EQ(empty.array(), nullptr);
}

TEST_F(RunSeriesViewsTest, RunStateLogGivesTimeInStateAndTheUsersStopLog) {
  addRun(8);
  addState(8, 0, 1);
  addState(8, 600, 2);
  addState(8, 900, 1);
  addState(8, 1500, 2);
  auto view = RunStateByTime::initWithRunID(8);
  ASSERT_TRUE(view);
  // Moving time is 600 + (1500 - 900) = 1200 and stopped time 900 - 600 = 300. The log ends at
  // 1500, and a question for 5000 adds nothing more.
  EXPECT_DOUBLE_EQ(view->timeInState_atTime(2, 1500), 300);
  EXPECT_DOUBLE_EQ(view->timeInState_atTime(1, 1500), 1200);
  EXPECT_DOUBLE_EQ(view->timeInState_atTime(1, 700), 600);
  EXPECT_DOUBLE_EQ(view->timeInState_atTime(1, 5000), 1200);
  // A stop that begins exactly at the lower bound counts, one that begins at the upper bound does
  // not.
  EXPECT_TRUE(view->stopBetweenTime_andTime(600, 900));
  EXPECT_FALSE(view->stopBetweenTime_andTime(601, 900));
  EXPECT_FALSE(view->stopBetweenTime_andTime(0, 600));
  // On an inner entry's own offset this still gives the state before it, 2 at 900, and the new
  // state just after. The last entry is different: at 1500 its own state is given. Before the log
  // the first state answers.
  EXPECT_EQ(view->oldGetStateForTimeDontUseAnymore(900), 2);
  EXPECT_EQ(view->oldGetStateForTimeDontUseAnymore(901), 1);
  EXPECT_EQ(view->oldGetStateForTimeDontUseAnymore(1500), 2);
  EXPECT_EQ(view->oldGetStateForTimeDontUseAnymore(-1), 1);

  StopLog stopLog(8);
  ASSERT_TRUE(stopLog.runStateLog());
  ASSERT_EQ(stopLog.count(), 4);
  // Columns are offset, stopped time so far and action. State 1 becomes action 0 and state 2
  // becomes action 1.
  const float expected[4][3] = {{0, 0, 0}, {600, 0, 1}, {900, 300, 0}, {1500, 300, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(stopLog.array()[i].timeOffset, expected[i][0]);
    EXPECT_FLOAT_EQ(stopLog.array()[i].stoppedTime, expected[i][1]);
    EXPECT_EQ(stopLog.array()[i].action, static_cast<int>(expected[i][2]));
  }
  EXPECT_EQ(view->runStateLog()->lastEntry()->runState, 2);
  EXPECT_EQ(view->runStateLog()->size(), 4 * 20);
}

TEST_F(RunSeriesViewsTest, RunStateLogOfTheLiveRideRunsOnPastItsLastEntry) {
  addRun(9);
  addState(9, 0, 1);
  addState(9, 600, 2);
  addState(9, 900, 1);
  LiveRun::TestDouble live;
  live.runState = 1;
  live.currentRunID = 9;
  // The numbers agree with the states: 1300 s on the clock less the 300 s stop make 1000 s of run
  // time.
  live.runTime = 1000;
  live.currentTimeOffset = 1300;
  // Set before the log is asked for, so that the run counts as live from the start.
  LiveRun::setTestDouble(&live);
  auto view = RunStateByTime::initWithRunID(9);
  ASSERT_TRUE(view);
  // The last entry, at 900, is still open: 600 s of the first part plus 1200 - 900 make 900. For
  // the finished ride in the test above, time after the last entry added nothing.
  EXPECT_DOUBLE_EQ(view->timeInState_atTime(1, 1200), 900);
  EXPECT_DOUBLE_EQ(view->timeInState_atTime(2, 1200), 300);

  addRun(10);
  addState(10, 0, 1);
  auto single = RunStateByTime::initWithRunID(10);
  ASSERT_TRUE(single);
  // With a single entry the time since it counts as well, although the live ride is run 9 and not
  // this one.
  EXPECT_DOUBLE_EQ(single->timeInState_atTime(1, 77), 77);
  EXPECT_DOUBLE_EQ(single->timeInState_atTime(2, 77), 0);
  // A state outside 0..3 has no total.
  EXPECT_DOUBLE_EQ(single->timeInState_atTime(7, 77), 0);
}

// A series asks for the time in a state point after point, and the view goes
// on from the place the last question reached. Whatever the order of the
// questions (on, back, the same again, jumps, outside the log), each answer
// is the walk of the log from its start, to the last bit; so is a log whose
// offsets are out of order (rows without an offset read as 0 and come first).
TEST_F(RunSeriesViewsTest, TimeInStateFromTheKeptPlaceIsTheWalkFromTheStart) {
  // The walk from the start, as the log's own entries give it.
  auto walked = [](const RunStateLog& log, std::int32_t state, double t) {
    const RunStateLogEntry* a = log.array();
    const std::int32_t n = log.count();
    double totals[4] = {0, 0, 0, 0};
    auto add = [&totals](std::int32_t s, double span) {
      // States outside 0 to 3 are dropped, which also keeps the index inside the four totals.
      if (s >= 0 && s < 4) totals[s] += span;
    };
    std::int32_t i = 1;
    // Adds the full span of each entry passed. The comparison is strict, so a question right on an
    // entry gets that span from the line below instead, with the same total.
    for (; i < n && t > a[i].timeOffset; ++i) add(a[i - 1].runState, a[i].timeOffset - a[i - 1].timeOffset);
    // Adds the part of the span the question falls in; past the last entry nothing is added. A NaN
    // question ends the loop at once and comes through here as a NaN total.
    if (i < n) add(a[i - 1].runState, t - a[i - 1].timeOffset);
    return totals[state];
  };
  // Starts and stops at offsets a float cannot hold, two at one offset, a
  // state outside 0..3 and a done.
  addRun(1);
  for (std::int32_t i = 0; i < 60; ++i) addState(1, i * 61.37 + (i % 7 == 3 ? 0.5 : 0), i % 2 == 0 ? 1 : 2);
  // The same offset as the entry for i = 3, which makes a span of length 0.
  addState(1, 3 * 61.37 + 0.5, 2);
  addState(1, 61.37 * 60, 7);
  addState(1, 61.37 * 61, 3);
  // Out of order as read.
  addRun(2);
  addState(2, 0, 1);
  addState(2, 100, 2);
  addState(2, -50, 1);
  // Written out because the helper can file just a number. This row is read first as 0 with -50
  // after it, so the first span is negative.
  SQLStatement("INSERT INTO runState (runID, timeOffset, runState) VALUES (2, NULL, 2)").step();
  addState(2, 160, 1);

  std::vector<double> questions;
  // Steps of 13.3 put several questions inside each span of about 61 s, so the kept place is used
  // both without moving and when moving on.
  for (double t = -10; t < 61.37 * 63; t += 13.3) questions.push_back(t);  // on
  for (double t = 61.37 * 63; t > -10; t -= 29.9) questions.push_back(t);  // back
  for (std::int32_t i = 0; i < 62; ++i) {
    const double at = static_cast<float>(i * 61.37);  // on the entries, each twice
    // The repeat asks with the place already there; the thousandths either side make it step over
    // an entry and back.
    questions.insert(questions.end(), {at, at, at + 0.001, at - 0.001});
  }
  for (std::int32_t i = 0; i < 200; ++i) questions.push_back(std::fmod(i * 977.7, 61.37 * 64) - 20);  // jumps
  // The ends hold values far outside the log and a NaN, then ordinary questions again, which must
  // not suffer from the place those left behind.
  questions.insert(questions.end(), {1e300, -1e300, std::nan(""), 100, -50, 0, 200});

  for (std::int32_t runID : {1, 2}) {
    SCOPED_TRACE(runID);
    auto view = RunStateByTime::initWithRunID(runID);
    ASSERT_TRUE(view);
    for (double t : questions) {
      // All four states are asked at one time before it moves on, so a change of state must not
      // disturb the kept place either.
      for (std::int32_t state = 0; state < 4; ++state) {
        const double expected = walked(*view->runStateLog(), state, t);
        const double got = view->timeInState_atTime(state, t);
        if (std::isnan(expected)) {
          // NaN is not equal to itself, so an ordinary comparison would fail even on the right
          // answer.
          EXPECT_TRUE(std::isnan(got)) << t << " " << state;
        } else {
          // Exact on purpose: the same spans must be added in the same order, as a rounding
          // difference would show here.
          EXPECT_EQ(got, expected) << t << " " << state;
        }
      }
    }
  }
}

// A replay moves the run-time limit on a little at a time and lifts it between
// readings; each scan may go on from where an earlier one stopped. Whatever
// the order of the limits, the visible points and their extremes are those a
// fresh series shows at the same limit.
TEST_F(RunSeriesViewsTest, ALimitMovedAboutShowsWhatAFreshSeriesShows) {
  addRun(1);
  addState(1, 0, 1);
  addState(1, 200, 2);
  addState(1, 260, 1);
  for (std::int32_t i = 0; i < 40; ++i) {
    // The last point is at 390 s, which is run time 330 after the 60 s stop, so the limits 340,
    // 345 and 1e9 below hide nothing.
    const double t = i * 10;
    // Out and back, with a speed that rises and falls and is now and then missing.
    const double along = i < 20 ? i : 40 - i;
    // Varied values make the extremes change as points come into view: the latitude peaks at i =
    // 20, and each ninth speed is missing.
    addCoord(1, i, t, 45.0 + along * 0.001, 7.0 - along * 0.0015 * (i % 3), 50 + i % 7,
             i % 9 == 4 ? -1 : 2 + std::sin(i * 0.7) * 1.5);
    if (i % 2 == 0) addAltitude(1, i / 2, t, 100 + std::cos(i * 0.5) * 8 + i % 5);
  }
  auto coords = RunCoords::coordsWithRunID(1);
  auto altitude = RunAltitude::altitudeWithRunID(1);
  ASSERT_TRUE(coords && altitude);
  // The list has small steps forward, repeats, jumps back such as 150 to 30, limits between two
  // points, and -1 both between small limits and at the end.
  const double limits[] = {0,  5,   10, 11,  11,  -1,  12,  60,  70,  70, 69,  -1,  71, 150,
                           30, 155, -1, 1e9, 180, 181, 182, 250, 262, -1, 340, 345, 0,  -1};
  for (double limit : limits) {
    SCOPED_TRACE(limit);
    coords->setRunTimeOffsetLimit(limit);
    altitude->setRunTimeOffsetLimit(limit);
    // Dropping the cached series makes the next request load a new one. The old objects stay
    // usable because this test still holds them, and they keep what their earlier scans left.
    RunCoords::purgeCoordsWithRunID(1);
    RunAltitude::purgeAltitudeWithRunID(1);
    auto freshCoords = RunCoords::coordsWithRunID(1);
    auto freshAltitude = RunAltitude::altitudeWithRunID(1);
    // Were the two the same object, each comparison below would hold trivially.
    ASSERT_TRUE(freshCoords && freshAltitude && freshCoords != coords);
    freshCoords->setRunTimeOffsetLimit(limit);
    freshAltitude->setRunTimeOffsetLimit(limit);

    ASSERT_EQ(coords->count(), freshCoords->count());
    ASSERT_EQ(altitude->count(), freshAltitude->count());
    // Extremes mean something just when a point is visible; the counts are already known to be
    // equal here.
    if (coords->count() > 0) {
      EXPECT_EQ(coords->minLatitude(), freshCoords->minLatitude());
      EXPECT_EQ(coords->maxLatitude(), freshCoords->maxLatitude());
      EXPECT_EQ(coords->minLongitude(), freshCoords->minLongitude());
      EXPECT_EQ(coords->maxLongitude(), freshCoords->maxLongitude());
    }
    // The flags must agree first, since the values are compared on the strength of one of them.
    ASSERT_EQ(coords->haveMinMaxRate(), freshCoords->haveMinMaxRate());
    if (coords->haveMinMaxRate()) {
      EXPECT_EQ(coords->minRateSpeed(), freshCoords->minRateSpeed());
      EXPECT_EQ(coords->maxRateSpeed(), freshCoords->maxRateSpeed());
      EXPECT_EQ(coords->minRatePace(), freshCoords->minRatePace());
      EXPECT_EQ(coords->maxRatePace(), freshCoords->maxRatePace());
    }
    ASSERT_EQ(coords->haveMinMaxAverageRate(), freshCoords->haveMinMaxAverageRate());
    if (coords->haveMinMaxAverageRate()) {
      EXPECT_EQ(coords->minAverageRateSpeed(), freshCoords->minAverageRateSpeed());
      EXPECT_EQ(coords->maxAverageRateSpeed(), freshCoords->maxAverageRateSpeed());
      EXPECT_EQ(coords->minAverageRatePace(), freshCoords->minAverageRatePace());
      EXPECT_EQ(coords->maxAverageRatePace(), freshCoords->maxAverageRatePace());
    }
    ASSERT_EQ(coords->haveMinMaxRateWithoutCurrent(), freshCoords->haveMinMaxRateWithoutCurrent());
    if (coords->haveMinMaxRateWithoutCurrent()) {
      EXPECT_EQ(coords->maxRateSpeedWithoutCurrent(), freshCoords->maxRateSpeedWithoutCurrent());
      EXPECT_EQ(coords->minRatePaceWithoutCurrent(), freshCoords->minRatePaceWithoutCurrent());
    }
    if (altitude->count() > 0) {
      // The altitude series has its own limit and its own scan, so it is compared separately from
      // the coordinates.
      EXPECT_EQ(altitude->minAltitude(), freshAltitude->minAltitude());
      EXPECT_EQ(altitude->maxAltitude(), freshAltitude->maxAltitude());
    }
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
