// Splits of small hand-made rides, checked against values worked out here by
// plain interpolation over the rides' own tables.

#include <cmath>
#include <vector>

#include "RunSeriesTestSupport.h"
#include "foundation/Units.h"
#include "ns/Format.h"
#include "storage/RunSplits.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

struct Row {
  double time;
  double distance;  // cumulative metres
  double speed;     // -1: no rate
};

// Piecewise-linear y(x) over rows, clamped at both ends.
double interpolate(const std::vector<double>& xs, const std::vector<double>& ys, double x) {
  if (x <= xs.front()) return ys.front();
  for (std::size_t i = 1; i < xs.size(); ++i) {
    if (x <= xs[i]) {
      if (xs[i] == xs[i - 1]) return ys[i];
      return ys[i - 1] + (ys[i] - ys[i - 1]) * (x - xs[i - 1]) / (xs[i] - xs[i - 1]);
    }
  }
  return ys.back();
}

class RunSplitsTest : public RunSeriesTest {
 protected:
  void SetUp() override {
    RunSeriesTest::SetUp();
    gAppDistanceMeasure = 2;  // activity 1 follows the application's measure
  }

  // A ride filed the way the recorder files it, states given as (time, state).
  static void addRide(std::int32_t runID, const std::vector<Row>& rows,
                      const std::vector<std::pair<double, std::int32_t>>& states) {
    addRun(runID);
    for (const auto& [t, s] : states) addState(runID, t, s);
    double previous = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      addCoord(runID, static_cast<std::int32_t>(i), rows[i].time, 45.0 + rows[i].distance * 1e-5,
               7.0 + rows[i].distance * 2e-5, rows[i].distance - previous, rows[i].speed);
      previous = rows[i].distance;
    }
  }
};

TEST_F(RunSplitsTest, CountFollowsTheWholeUnitRule) {
  struct Case {
    std::int32_t measure;
    double meters;
    std::int32_t count;
  };
  const Case cases[] = {
      {2, 800, 0},        {2, 1000, 0},     {2, 1010, 2},         {2, 2300, 3}, {2, 3000, 3},
      {2, 1500000, 1000}, {1, 1609.344, 0}, {1, 3 * 1609.344, 3}, {1, 1700, 2}, {3, 1852 * 2.5, 3},
  };
  std::int32_t runID = 1;
  for (const Case& c : cases) {
    gAppDistanceMeasure = c.measure;
    addRide(runID, {{0, 0, -1}, {600, c.meters, 3}}, {{0, 1}, {600, 2}});
    RunSplits splits(runID);
    EXPECT_EQ(splits.count(), c.count) << c.meters << " m in measure " << c.measure;
    ++runID;
  }

  addRun(runID);  // no coordinates at all
  addState(runID, 0, 1);
  EXPECT_EQ(RunSplits(runID).count(), 0);
}

// Thousands of small steps adding up to 2,999.99998 m: their single-precision running distance passes
// 3,000 m, but a split is counted only for distance covered.
TEST_F(RunSplitsTest, ManySmallStepsMakeNoSplitOfNothing) {
  std::int32_t runID = 1;
  for (int steps : {3001, 10000, 12001}) {
    std::vector<Row> rows;
    for (int i = 0; i <= steps; ++i) rows.push_back({static_cast<double>(i), 2999.99998 * i / steps, 5});
    SQLStatement::executeWithSQL("BEGIN");
    addRide(runID, rows, {{0, 1}, {static_cast<double>(steps), 2}});
    SQLStatement::executeWithSQL("COMMIT");
    RunSplits splits(runID);
    EXPECT_EQ(splits.count(), 3) << steps << " steps";
    ++runID;
  }
}

// A long ride at 20 fixes a second: 150,000 steps of 0.45 m (9 m/s). Each kilometre's split ends when the
// ride reaches it, and the last one where the ride ends, not where a running sum of small steps drifted to.
TEST_F(RunSplitsTest, ALongHighRateRidesSplitsEndWhereItsDistanceIs) {
  constexpr int kSteps = 150000;
  SQLStatement::beginTransaction();
  addRun(1);
  addState(1, 0, 1);
  addState(1, kSteps * 0.05, 2);
  SQLStatement::executeWithSQL(
      ns::format("WITH RECURSIVE i(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM i WHERE k + 1 <= %d) INSERT INTO "
                 "coordinate (runID, sequenceID, timeOffset, latitude, longitude, distanceDelta, speed) SELECT 1, k, "
                 "k * 0.05, 45.0 + k * 4e-6, 7.0, CASE WHEN k > 0 THEN 0.45 ELSE 0 END, 9 FROM i",
                 kSteps)
          .c_str());
  SQLStatement::commit();
  RunSplits splits(1);
  ASSERT_EQ(splits.count(), 68);
  RunSplitInfo info;
  for (std::int32_t i = 0; i < splits.count(); ++i) {
    splits.getInfo_forSplitWithIndex(&info, i);
    const double end = i + 1 < splits.count() ? 1000.0 * (i + 1) : 0.45 * kSteps;
    ASSERT_NEAR(info.distance, end, 0.01) << "split " << i;
    ASSERT_NEAR(info.totalTime, end / 9, 0.01) << "split " << i;
  }
}

TEST_F(RunSplitsTest, LastSplitRunsToTheRunsEnd) {
  addRide(1, {{0, 0, -1}, {600, 1010, 2}}, {{0, 1}, {600, 2}});
  addRide(2, {{0, 0, -1}, {100000, 1500000, 15}}, {{0, 1}, {100000, 2}});

  RunSplits shortRide(1);
  ASSERT_EQ(shortRide.count(), 2);
  RunSplitInfo info;
  shortRide.getInfo_forSplitWithIndex(&info, 1);
  EXPECT_NEAR(info.distance, 1010, 1e-3);
  // 10 m of a constant 1010 m in 600 s.
  EXPECT_NEAR(info.runTime - 1000 * 600.0 / 1010, 10 * 600.0 / 1010, 1e-3);
  EXPECT_NEAR(info.speed, 1010 / 600.0, 1e-3);

  RunSplits longRide(2);
  ASSERT_EQ(longRide.count(), 1000);
  longRide.getInfo_forSplitWithIndex(&info, 998);
  EXPECT_NEAR(info.distance, 999000, 1e-3);
  longRide.getInfo_forSplitWithIndex(&info, 999);
  EXPECT_NEAR(info.distance, 1500000, 1e-3);
  EXPECT_NEAR(info.speed, 15, 1e-3);
  EXPECT_NEAR(info.totalTime, 100000, 1e-2);
}

// 2.5 km with a user stop from 600 s to 720 s inside the third kilometre; the
// second kilometre ends exactly on a point.
TEST_F(RunSplitsTest, SplitValuesMatchTheRideTable) {
  const std::vector<Row> rows = {{0, 0, -1},        {100, 400, 4},    {200, 900, 5},    {300, 1300, 4},
                                 {600, 2000, 2.33}, {780, 2100, 0.5}, {900, 2500, 3.33}};
  addRide(1, rows, {{0, 1}, {600, 2}, {720, 1}, {900, 2}});

  std::vector<double> ds, ts, runTimes, speeds;
  for (const Row& r : rows) {
    ds.push_back(r.distance);
    ts.push_back(r.time);
    runTimes.push_back(r.time > 600 ? r.time - std::min(120.0, r.time - 600) : r.time);
    speeds.push_back(r.speed);
  }
  auto stoppedAt = [](double t) { return std::clamp(t - 600, 0.0, 120.0); };
  auto maxSpeedBetween = [&](double from, double to) {
    double best = interpolate(ds, speeds, from);
    for (std::size_t i = 0; i < ds.size(); ++i) {
      if (ds[i] >= from && ds[i] <= to) best = std::max(best, speeds[i]);
    }
    return best;
  };

  RunSplits splits(1);
  ASSERT_EQ(splits.count(), 3);
  const double ends[] = {1000, 2000, 2500};
  double previousEnd = 0;
  for (std::int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    RunSplitInfo info;
    splits.getInfo_forSplitWithIndex(&info, i);
    double end = ends[i], start = previousEnd;
    double tEnd = interpolate(ds, ts, end), tStart = i ? interpolate(ds, ts, start) : 0;
    double rEnd = interpolate(ds, runTimes, end), rStart = i ? interpolate(ds, runTimes, start) : 0;
    EXPECT_NEAR(info.distance, end, 1e-3);
    EXPECT_NEAR(info.totalTime, tEnd, 1e-3);
    EXPECT_NEAR(info.runTime, rEnd, 1e-3);
    EXPECT_NEAR(info.stoppedTime, stoppedAt(tEnd) - stoppedAt(tStart), 1e-3);
    EXPECT_NEAR(info.speed, (end - start) / (rEnd - rStart), 1e-4);
    EXPECT_NEAR(info.pace, (rEnd - rStart) / (end - start), 1e-6);
    EXPECT_NEAR(info.maxSpeed, maxSpeedBetween(start, end), 1e-3);
    EXPECT_NEAR(info.minPace, 1 / maxSpeedBetween(start, end), 1e-4);
    EXPECT_NEAR(info.latitude, 45.0 + end * 1e-5, 1e-7);
    EXPECT_NEAR(info.longitude, 7.0 + end * 2e-5, 1e-7);
    // No altitude rows and no weight: nothing climbed, nothing burnt.
    EXPECT_EQ(info.altitude, 0);
    EXPECT_EQ(info.ascent, 0);
    EXPECT_EQ(info.calories, 0);
    previousEnd = end;
  }

  // The split that holds the stop: 120 s stopped, and only its moving time in the speed.
  RunSplitInfo third;
  splits.getInfo_forSplitWithIndex(&third, 2);
  EXPECT_NEAR(third.stoppedTime, 120, 1e-3);
  EXPECT_NEAR(third.speed, 500 / 180.0, 1e-4);
}

// Fixes dropped as too fast leave a long span between two slow points: a split inside it is covered faster
// than any point's rate, and its fastest is then its average, never slower.
TEST_F(RunSplitsTest, NoSplitsFastestIsSlowerThanItsAverage) {
  addRide(1, {{0, 0, -1}, {100, 400, 4}, {200, 3000, 0.05}, {300, 3400, 4}}, {{0, 1}, {300, 2}});
  RunSplits splits(1);
  ASSERT_EQ(splits.count(), 4);
  for (std::int32_t i = 0; i < splits.count(); ++i) {
    SCOPED_TRACE(i);
    RunSplitInfo info;
    splits.getInfo_forSplitWithIndex(&info, i);
    EXPECT_GE(info.maxSpeed, info.speed - 1e-9);
    EXPECT_LE(info.minPace, info.pace + 1e-9);
    if (i == 1) {
      EXPECT_NEAR(info.speed, 26, 1e-3) << "1 km of the 2600 m covered in 100 s";
      EXPECT_NEAR(info.maxSpeed, info.speed, 1e-9);
      EXPECT_NEAR(info.minPace, info.pace, 1e-9);
    }
  }
}

TEST_F(RunSplitsTest, StopDetectionLogGivesTheStoppedTimeWhenTheRunUsesIt) {
  // The user never stopped; stop detection saw 60 s standing still in the second kilometre.
  addRun(1, true, true);
  addState(1, 0, 1);
  addState(1, 600, 2);
  addStopDetection(1, 0, 0, 0);
  addStopDetection(1, 1, 300, 3);
  addStopDetection(1, 2, 360, 2);
  const double rows[][2] = {{0, 0}, {200, 1000}, {300, 1400}, {420, 1600}, {600, 2500}};
  double previous = 0;
  for (std::int32_t i = 0; i < 5; ++i) {
    addCoord(1, i, rows[i][0], 45, 7, rows[i][1] - previous, 3);
    previous = rows[i][1];
  }
  RunSplits splits(1);
  ASSERT_EQ(splits.count(), 3);
  RunSplitInfo info;
  splits.getInfo_forSplitWithIndex(&info, 1);
  EXPECT_NEAR(info.stoppedTime, 60, 1e-3);
  splits.getInfo_forSplitWithIndex(&info, 0);
  EXPECT_NEAR(info.stoppedTime, 0, 1e-3);
}

TEST_F(RunSplitsTest, AltitudeValuesAddUpOverTheSplits) {
  addRide(1, {{0, 0, -1}, {300, 1000, 3}, {600, 2000, 3}, {900, 3000, 3}}, {{0, 1}, {900, 2}});
  addAltitude(1, 0, 0, 100);
  addAltitude(1, 1, 300, 140);
  addAltitude(1, 2, 600, 120);
  addAltitude(1, 3, 900, 150);
  RunSplits splits(1);
  ASSERT_EQ(splits.count(), 3);
  ASSERT_TRUE(splits.runAltitudeByDistance());
  double ascent = 0, descent = 0;
  for (std::int32_t i = 0; i < 3; ++i) {
    RunSplitInfo info;
    splits.getInfo_forSplitWithIndex(&info, i);
    EXPECT_GE(info.ascent, 0);
    EXPECT_GE(info.descent, 0);
    EXPECT_NEAR(info.altitude, splits.runAltitudeByDistance()->getAltitudeForDistance(info.distance), 1e-6);
    ascent += info.ascent;
    descent += info.descent;
  }
  EXPECT_NEAR(ascent, splits.runAltitudeByDistance()->getAscentForDistance(3000), 1e-3);
  EXPECT_NEAR(descent, splits.runAltitudeByDistance()->getDescentForDistance(3000), 1e-3);
  EXPECT_GT(ascent, 0);
}

TEST_F(RunSplitsTest, ARunWhoseActivityIsGoneIsSplitInTheApplicationsMeasure) {
  addRide(1, {{0, 0, -1}, {600, 2300, 3}}, {{0, 1}, {600, 2}});
  SQLStatement::executeWithSQL("UPDATE run SET activityID=99 WHERE runID=1");
  for (std::int32_t measure : {2, 1}) {
    gAppDistanceMeasure = measure;
    RunSplits splits(1);
    ASSERT_FALSE(splits.activity());
    ASSERT_EQ(splits.count(), measure == 2 ? 3 : 2) << "measure " << measure;
    RunSplitInfo info;
    splits.getInfo_forSplitWithIndex(&info, 0);
    EXPECT_NEAR(info.distance, measure == 2 ? 1000 : gMetersPerMile, 1e-3);
    EXPECT_EQ(info.calories, 0);
  }
}

TEST_F(RunSplitsTest, ARunWithoutStateEntriesHasNoSplits) {
  // Without entries there is no state view, so no split can read the log's "none" (-1) as time stopped.
  addRide(1, {{0, 0, -1}, {300, 1000, 3}, {600, 2300, 3}}, {});
  RunSplits splits(1);
  EXPECT_FALSE(splits.runStateByTime());
  EXPECT_EQ(splits.count(), 0);
}

TEST_F(RunSplitsTest, BadIndexLeavesTheRecordAlone) {
  addRide(1, {{0, 0, -1}, {600, 2300, 3}}, {{0, 1}, {600, 2}});
  RunSplits splits(1);
  ASSERT_EQ(splits.count(), 3);
  for (std::int32_t index : {-1, 3, 1000}) {
    RunSplitInfo info;
    info.distance = -7;
    splits.getInfo_forSplitWithIndex(&info, index);
    EXPECT_EQ(info.distance, -7) << index;
  }
  splits.getInfo_forSplitWithIndex(nullptr, 0);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
