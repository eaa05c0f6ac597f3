#pragma once
// A recorder on a fresh seed database and the fake clock: the record classes
// and the Model set up in launch order, the scripted location source empty,
// neighbour calls noted, and helpers to move time and read rows.

#include <string>
#include <vector>

#include "../storage/RecordsTestSupport.h"
#include "app/RideNeighboursHost.h"
#include "foundation/NeighbourCalls.h"
#include "loc/ScriptedSource.h"
#include "ns/Clock.h"
#include "ns/RunLoop.h"
#include "recording/Model.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/RunStateLog.h"
#include "storage/RunStopDetection.h"
#include "ui/AlertView.h"
#include "ui/Application.h"

namespace kelvo::test {

class ModelTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    setUpRecorder();
  }
  void TearDown() override {
    tearDownRecorder();
    RecordsTest::TearDown();
  }

  // The recorder's part of SetUp and TearDown, for fixtures that set up at
  // other times.
  static void setUpRecorder() {
    loc::ScriptedSource::resetShared();
    RunCoords::classInit();
    RunAltitude::classInit();
    RunStateLog::classInit();
    RunStopDetection::classInit();
    Model::classInit();
    // The neighbours the recorder tells, as the application shell registers them.
    registerRideNeighboursHost();
    NeighbourCalls::setRecording(true);
    gModelLocationAccessState = 0;
    gWarnedLocationAccessDenied = false;
  }
  static void tearDownRecorder() {
    NeighbourCalls::setRecording(false);
    Model::classRelease();
    RunStopDetection::classRelease();
    RunStateLog::classRelease();
    RunAltitude::classRelease();
    RunCoords::classRelease();
    loc::ScriptedSource::resetShared();
  }

  static ns::Date at(double seconds) { return TestHost::kDefaultStart.dateByAddingTimeInterval(seconds); }
  static void runUntil(double seconds) { ns::RunLoop::main().runUntil(at(seconds)); }
  static double now() { return ns::Clock::now().timeIntervalSinceDate(TestHost::kDefaultStart); }

  static std::vector<std::string> stateLogRows(std::int32_t runID) {
    std::vector<std::string> rows;
    SQLStatement stmt("SELECT runState, timeOffset FROM runState WHERE runID=? ORDER BY timeOffset");
    stmt.bindInt(runID);
    while (stmt.step() == SQLITE_ROW) {
      std::int32_t state = stmt.columnInt();
      rows.push_back(ns::format("%d@%g", state, stmt.columnDouble()));
    }
    return rows;
  }
  static double runColumn(const char* column, std::int32_t runID) {
    SQLStatement stmt(ns::format("SELECT %s FROM run WHERE runID=?", column).c_str());
    stmt.bindInt(runID);
    stmt.step();
    return stmt.columnDouble();
  }
  static std::pair<int, int> kelvoRow() {
    SQLStatement stmt("SELECT runState, currentRunID FROM kelvo WHERE key=1");
    stmt.step();
    int s = stmt.columnInt();
    return {s, stmt.columnInt()};
  }
  static ui::AlertView* topAlert() {
    return dynamic_cast<ui::AlertView*>(ui::Application::sharedApplication().topAlert());
  }
  static std::vector<std::string> callsStartingWith(const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const std::string& c : NeighbourCalls::calls()) {
      for (const std::string& p : prefixes) {
        if (c.rfind(p, 0) == 0) {
          out.push_back(c);
          break;
        }
      }
    }
    return out;
  }
};

}  // namespace kelvo::test
