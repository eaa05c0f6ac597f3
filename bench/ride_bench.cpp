// A 2 h ride at 1 Hz recorded end to end: fixes from the scripted location
// source through the Model and the processor chain into SQLite, on the fake
// clock. Prints fixes per second and the total time of the ride's work.
//
//   ride_bench [--durable]
//
// Two ways of committing: every row on its own as on the device (with the
// database told not to wait for the disk, which is what the device's flash
// makes cheap), and the whole ride as one transaction, as `kelvo ride` records
// a replay. --durable adds the device's way with a wait for the disk at each
// commit, to show what that costs on this machine.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/recording/RideTrack.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "loc/ScriptedSource.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/RunLoop.h"
#include "recording/Model.h"
#include "recording/RunStateLog.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/RunStopDetection.h"
#include "storage/SQLStatement.h"

namespace {

using namespace kelvo;
using SteadyClock = std::chrono::steady_clock;

constexpr double kRideSeconds = 7200;
const ns::Date kStart = ns::Date::dateWithTimeIntervalSince1970(1304236800.0);

enum class Commit { Autocommit, Durable, OneTransaction };

struct Figures {
  double seconds = 0;
  double distance = 0;
  std::int64_t coordinates = 0, records = 0;
};

std::int64_t count(const char* sql) {
  SQLStatement s(sql);
  s.step();
  return s.columnInt();
}

Figures rideOnce(const std::vector<loc::Location>& track, Commit commit, const std::string& home) {
  std::filesystem::remove_all(home);
  ns::FileManager::setupHome(home);
  ns::Clock::setFake(kStart.dateByAddingTimeInterval(-1));
  applogInit();
  resetGlobalsToDefaults();
  gWeight = 75;
  SQLStatement::classInit();
  if (commit != Commit::Durable) SQLStatement::executeWithSQL("PRAGMA synchronous=OFF");
  Run::classInit();
  ActivityType::classInit();
  Activity::classInit();
  Route::classInit();
  Competitor::classInit();
  RunCoords::classInit();
  RunAltitude::classInit();
  RunStateLog::classInit();
  RunStopDetection::classInit();
  Model::classInit();
  Activity::setSelectedActivityID(4);
  Model::loadLocationManager();
  loc::ScriptedSource::shared().addLocations(track);

  const auto begin = SteadyClock::now();
  if (commit == Commit::OneTransaction) SQLStatement::beginTransaction();
  ns::RunLoop::main().runUntil(track.front().timestamp());
  Model::startAndWarn(false);
  ns::RunLoop::main().runUntil(track.back().timestamp());
  Model::stopAndWarn(false);
  if (commit == Commit::OneTransaction) SQLStatement::commit();
  Figures f;
  f.seconds = std::chrono::duration<double>(SteadyClock::now() - begin).count();

  const std::int32_t runID = Model::getCurrentRunID();
  SQLStatement s("SELECT distance FROM run WHERE runID=?");
  s.bindInt(runID);
  s.step();
  f.distance = s.columnDouble();
  f.coordinates = count("SELECT COUNT(*) FROM coordinate");
  SQLStatement b("SELECT SUM(LENGTH(blob)) / 40 FROM locationBlob");
  b.step();
  f.records = b.columnInt();

  Model::classRelease();
  RunStopDetection::classRelease();
  RunStateLog::classRelease();
  RunAltitude::classRelease();
  RunCoords::classRelease();
  Competitor::classRelease();
  Route::classRelease();
  Activity::classRelease();
  ActivityType::classRelease();
  Run::classRelease();
  SQLStatement::classRelease();
  applogRelease();
  loc::ScriptedSource::resetShared();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const bool durable = argc > 1 && std::string(argv[1]) == "--durable";
  const std::string home =
      (std::filesystem::temp_directory_path() / ("kelvo-ride-bench-" + std::to_string(::getpid()))).string();
  // Two hours with stands: north, a stop, east, a stop, back south-west.
  const auto track = kelvo::test::MakeTrack(kStart, {45.0, 7.0}, 200.0,
                                            {{2400, 0, 6.0, 320}, {120, 0, 0, 320}, {2400, 90, 7.0, 250},
                                             {120, 0, 0, 250}, {2160, 225, 6.5, 200}});
  std::printf("ride_bench: %zu fixes at 1 Hz (%.0f s of riding)\n", track.size(), kRideSeconds);
  struct Variant {
    const char* name;
    Commit commit;
  } variants[] = {{"autocommit, no wait for the disk", Commit::Autocommit},
                  {"one transaction (kelvo ride)", Commit::OneTransaction},
                  {"autocommit, durable", Commit::Durable}};
  for (const Variant& v : variants) {
    if (v.commit == Commit::Durable && !durable) continue;
    double best = 1e9;
    Figures f;
    for (int i = 0; i < (v.commit == Commit::Durable ? 1 : 3); ++i) {
      f = rideOnce(track, v.commit, home);
      best = std::min(best, f.seconds);
    }
    std::printf("  %-34s %8.3f s  %9.0f fixes/s  (%.0f m, %lld coordinates, %lld raw records)\n", v.name, best,
                static_cast<double>(track.size()) / best, f.distance, static_cast<long long>(f.coordinates),
                static_cast<long long>(f.records));
  }
  std::filesystem::remove_all(home);
  return 0;
}
