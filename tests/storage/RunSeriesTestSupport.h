/*
 * Gives the series tests a fixture that sets up the storage classes around each test and inserts
 * rows for runs, states, coordinates, altitudes and stop detection. The helpers write to the
 * tables and touch no series object, so a test files its rows first and then asks for a series or
 * a view. The flags stored with a run decide which columns of its points are used and which values
 * are worked out instead.
 */
#pragma once
// A seed database with the record classes and the four per-run series caches
// set up in launch order, a stand-in for the live answers, and helpers
// that file rows the way the recorder does (straight into the tables).

#include <cstdint>

#include "StorageTestSupport.h"
#include "foundation/Globals.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/LiveRun.h"
#include "storage/Run.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/RunStateLog.h"
#include "storage/RunStopDetection.h"

namespace kelvo::test {

class RunSeriesTest : public DatabaseTest {
 protected:
  void SetUp() override {
    resetGlobalsToDefaults();
    SQLStatement::classInit();
    kelvo::Run::classInit();
    ActivityType::classInit();
    Activity::classInit();
    RunAltitude::classInit();
    RunCoords::classInit();
    RunStateLog::classInit();
    RunStopDetection::classInit();
  }
  // The test double goes first: a test keeps it in a local variable, which is gone by the time
  // this runs. The classes are then released in the reverse order of their set-up, before the base
  // fixture is torn down.
  void TearDown() override {
    LiveRun::setTestDouble(nullptr);
    RunStopDetection::classRelease();
    RunStateLog::classRelease();
    RunCoords::classRelease();
    RunAltitude::classRelease();
    Activity::classRelease();
    ActivityType::classRelease();
    kelvo::Run::classRelease();
    DatabaseTest::TearDown();
  }

  // Activity 1 is running: rate time threshold 60 s, old thresholds 120 s and 400 m.
  static void addRun(std::int32_t runID, bool coordinateHasSpeed = true, bool stopDetection = false,
                     bool altitudeHasDistanceDelta = false, bool altitudeHasClimbSpeed = false) {
    // Values are bound by position, so the calls below must follow the question marks, not the
    // parameters: stopDetection is bound before coordinateHasSpeed although it comes after it in
    // the signature.
    SQLStatement stmt(
        "INSERT INTO run (runID, routeID, activityID, startTime, stopDetection, coordinateHasSpeed, "
        "altitudeHasDistanceDelta, altitudeHasClimbSpeed, dontLoadRunData) VALUES (?, 0, 1, ?, ?, ?, ?, ?, 0)");
    stmt.bindInt(runID);
    stmt.bindNSDate(TestHost::kDefaultStart);
    stmt.bindBOOL(stopDetection);
    stmt.bindBOOL(coordinateHasSpeed);
    stmt.bindBOOL(altitudeHasDistanceDelta);
    stmt.bindBOOL(altitudeHasClimbSpeed);
    stmt.step();
  }

  // State 1 counts as moving and state 2 as a user's stop; a state holds until the offset of the
  // next row.
  static void addState(std::int32_t runID, double timeOffset, std::int32_t state) {
    SQLStatement stmt("INSERT INTO runState (runID, timeOffset, runState) VALUES (?, ?, ?)");
    stmt.bindInt(runID);
    stmt.bindDouble(timeOffset);
    stmt.bindInt(state);
    stmt.step();
  }

  // The distance is the step in metres from the point before, not a total, and a speed of -1 marks
  // a point without a rate.
  static void addCoord(std::int32_t runID, std::int32_t seq, double timeOffset, double latitude, double longitude,
                       double distanceDelta, double speed) {
    SQLStatement stmt(
        "INSERT INTO coordinate (runID, sequenceID, timeOffset, latitude, longitude, distanceDelta, speed) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    stmt.bindInt(runID);
    stmt.bindInt(seq);
    stmt.bindDouble(timeOffset);
    stmt.bindDouble(latitude);
    stmt.bindDouble(longitude);
    stmt.bindDouble(distanceDelta);
    stmt.bindDouble(speed);
    stmt.step();
  }

  // The last two values matter when the run's altitudeHas flags are set; otherwise distance and
  // climb speed are worked out for the series.
  static void addAltitude(std::int32_t runID, std::int32_t seq, double timeOffset, double altitude,
                          double distanceDelta = 0, double climbSpeed = 0) {
    SQLStatement stmt(
        "INSERT INTO altitude (runID, sequenceID, timeOffset, altitude, distanceDelta, climbSpeed) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    stmt.bindInt(runID);
    stmt.bindInt(seq);
    stmt.bindDouble(timeOffset);
    stmt.bindDouble(altitude);
    stmt.bindDouble(distanceDelta);
    stmt.bindDouble(climbSpeed);
    stmt.step();
  }

  // Actions 1 and 3 begin a stop, 0 and 2 mean moving.
  static void addStopDetection(std::int32_t runID, std::int32_t seq, double timeOffset, std::int32_t action) {
    SQLStatement stmt("INSERT INTO stopDetection (runID, sequenceID, timeOffset, action) VALUES (?, ?, ?, ?)");
    stmt.bindInt(runID);
    stmt.bindInt(seq);
    stmt.bindDouble(timeOffset);
    stmt.bindInt(action);
    stmt.step();
  }

  // Run 1, a finished ride with a user stop from 300 s to 420 s (120 s) and
  // points without a rate:
  //   index  time  run time  distance  speed
  //   0        0      0         0       -1
  //   1       60     60       100        2
  //   2      120    120       250        3
  //   3      240    240       450       -1
  //   4      300    300       550        1
  //   5      480    360       610        2   (stopped since the last point)
  //   6      540    420       730        4
  // Altitudes 100, 105, 103 before the stop and 110, 112 after it.
  static void addRideWithStop() {
    addRun(1);
    addState(1, 0, 1);
    addState(1, 300, 2);
    addState(1, 420, 1);
    addState(1, 600, 2);
    // Each row holds the time, the metres since the last point, the speed and a step count that
    // moves the point 0.001 degrees of latitude and 0.002 of longitude per step.
    const double rows[7][4] = {{0, 0, -1, 0},    {60, 100, 2, 1}, {120, 150, 3, 2}, {240, 200, -1, 3},
                               {300, 100, 1, 4}, {480, 60, 2, 5}, {540, 120, 4, 6}};
    for (std::int32_t i = 0; i < 7; ++i) {
      addCoord(1, i, rows[i][0], 45.0 + rows[i][3] * 0.001, 7.0 + rows[i][3] * 0.002, rows[i][1], rows[i][2]);
    }
    addAltitude(1, 0, 0, 100);
    addAltitude(1, 1, 120, 105);
    addAltitude(1, 2, 240, 103);
    addAltitude(1, 3, 480, 110);
    addAltitude(1, 4, 540, 112);
  }
};

}  // namespace kelvo::test
