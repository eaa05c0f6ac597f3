#pragma once
// The series of a synthetic ride as the recorder files them, shared by the
// benchmarks that need a long stored ride: one point a second at about 5 m/s,
// a gently rolling altitude, stopped for five minutes half-way. The caller
// writes the run row and holds the transaction.

#include <unistd.h>

#include <cstdint>
#include <string>

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/RunStateLog.h"
#include "storage/RunStopDetection.h"
#include "storage/SQLStatement.h"

namespace kelvo::bench {

inline void insertRideSeries(std::int32_t runID, std::int32_t points) {
  SQLStatement state("INSERT INTO runState (runID, timeOffset, runState) VALUES (?, ?, ?)");
  const double changes[4][2] = {{0, 1}, {points / 2.0, 2}, {points / 2.0 + 300, 1}, {points + 300.0, 2}};
  for (const auto& c : changes) {
    state.bindInt(runID);
    state.bindDouble(c[0]);
    state.bindInt(static_cast<std::int32_t>(c[1]));
    state.step();
    state.reset();
  }
  SQLStatement coord(
      "INSERT INTO coordinate (runID, sequenceID, timeOffset, latitude, longitude, distanceDelta, speed) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)");
  SQLStatement altitude(
      "INSERT INTO altitude (runID, sequenceID, timeOffset, altitude, distanceDelta, climbSpeed) "
      "VALUES (?, ?, ?, ?, 0, 0)");
  for (std::int32_t i = 0; i < points; ++i) {
    double t = i < points / 2 ? i : i + 300.0;
    coord.bindInt(runID);
    coord.bindInt(i);
    coord.bindDouble(t);
    coord.bindDouble(45.0 + i * 0.00004);
    coord.bindDouble(7.0 + (i % 600) * 0.00001);
    coord.bindDouble(i == 0 ? 0.0 : 4.5 + (i % 7) * 0.1);
    coord.bindDouble(4.5 + (i % 7) * 0.1);
    coord.step();
    coord.reset();
    altitude.bindInt(runID);
    altitude.bindInt(i);
    altitude.bindDouble(t);
    altitude.bindDouble(200.0 + 30.0 * ((i % 1200) < 600 ? (i % 600) / 600.0 : 1.0 - (i % 600) / 600.0));
    altitude.step();
    altitude.reset();
  }
}

// Ride `runID` stored whole: its run row and its series, in one transaction.
inline void addStoredRide(std::int32_t runID, std::int32_t points) {
  SQLStatement::beginTransaction();
  {
    SQLStatement run(
        "INSERT INTO run (runID, routeID, activityID, startTime, coordinateHasSpeed, dontLoadRunData, competitorID, "
        "pathOnly, runTime, distance) VALUES (?, 0, 4, ?, 1, 0, 0, 0, ?, ?)");
    run.bindInt(runID);
    run.bindNSDate(ns::Clock::now());
    run.bindDouble(points);
    run.bindDouble(points * 4.8);
    run.step();
    insertRideSeries(runID, points);
  }
  SQLStatement::commit();
}

// A fresh home under /tmp (named after `name`) on the fake clock, its database and record classes set up,
// with ride 1 of `points` points stored in it. Returns the home.
inline std::string homeWithStoredRide(const char* name, std::int32_t points) {
  std::string pattern = std::string("/tmp/kelvo-") + name + "-XXXXXX";
  const std::string home = ::mkdtemp(pattern.data()) ? pattern : "/tmp";
  ns::FileManager::setupHome(home);
  ns::Clock::setFake(ns::Date::dateWithTimeIntervalSince1970(1304236800.0));
  resetGlobalsToDefaults();
  applogInit();
  SQLStatement::classInit();
  Run::classInit();
  ActivityType::classInit();
  Activity::classInit();
  Route::classInit();
  Competitor::classInit();
  RunAltitude::classInit();
  RunCoords::classInit();
  RunStateLog::classInit();
  RunStopDetection::classInit();
  addStoredRide(1, points);
  return home;
}

}  // namespace kelvo::bench
