// How much climb altitude noise on a flat ride becomes: 10 km at 5 m/s, 1 Hz,
// the altitude wandering around 250 m (uniform within +-4 m, and Gaussian with
// a 5 m sigma), recorded end to end through the Model and the processor chain
// on the fake clock. Prints the climb of the stored altitude rows, their
// number and the raw fixes' own climb; the true climb is 0. The bounds the
// recorder must keep are tests (LPCullTest); these are the figures.
//
//   climb_noise_bench
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../tests/recording/RideTrack.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "loc/ScriptedSource.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/RunLoop.h"
#include "recording/Model.h"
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

namespace {

using namespace kelvo;

// The fake clock is set to this instant, 2011-05-01 08:00:00 UTC, and the first fix comes one
// second after it.
const ns::Date kStart = ns::Date::dateWithTimeIntervalSince1970(1304236800.0);
// 2,001 fixes have 2,000 steps of 5 m between them, so the track is exactly 10 km long.
constexpr int kFixes = 2001;
constexpr double kSpeed = 5.0;

struct Figures {
  double ascent = 0;
  std::size_t rows = 0;
};

// Adds up the rises and ignores the falls: 250, 253, 251, 252 gives 3 + 1 = 4 m. With no altitude
// or just one the result is 0. The stored rows and the raw fixes both go through it, so their
// figures compare directly.
double rawClimb(const std::vector<double>& altitudes) {
  double up = 0;
  for (std::size_t i = 1; i < altitudes.size(); ++i) up += std::max(0.0, altitudes[i] - altitudes[i - 1]);
  return up;
}

// Each fix is placed from the origin, not from the fix before it, so rounding does not add up
// along the track: fix 100 lies 500 m out and is stamped kStart + 101 s.
std::vector<loc::Location> flatTrack(const std::vector<double>& altitudes) {
  std::vector<loc::Location> track;
  const loc::Coordinate2D origin{47.0, 8.0};
  for (std::size_t i = 0; i < altitudes.size(); ++i) {
    track.emplace_back(test::Destination(origin, 90.0, kSpeed * static_cast<double>(i)), altitudes[i], 5.0, 10.0,
                       kStart.dateByAddingTimeInterval(1.0 + static_cast<double>(i)));
  }
  return track;
}

// Records one ride from an empty home and tears everything down again, so that a second call in
// the same process inherits nothing from the first. The altitudes must not be empty, because the
// first and last fix set the times the run loop runs to.
Figures rideOnce(const std::vector<double>& altitudes, const std::string& home) {
  std::filesystem::remove_all(home);
  ns::FileManager::setupHome(home);
  ns::Clock::setFake(kStart);
  applogInit();
  resetGlobalsToDefaults();
  gWeight = 75;
  SQLStatement::classInit();
  // SQLite then no longer waits for the disk, which costs nothing here as the home is thrown away.
  // It has to come before the transaction, since SQLite does not change this setting inside one.
  SQLStatement::executeWithSQL("PRAGMA synchronous=OFF");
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
  const std::vector<loc::Location> track = flatTrack(altitudes);
  loc::ScriptedSource::shared().addLocations(track);

  // One transaction spans the ride, so the rows are not committed one statement at a time.
  SQLStatement::beginTransaction();
  // The loop first reaches the first fix's time, kStart + 1 s, and recording starts there. It then
  // runs to the last fix at kStart + 2,001 s, which leaves 2,000 s between start and stop.
  ns::RunLoop::main().runUntil(track.front().timestamp());
  Model::startAndWarn(false);
  ns::RunLoop::main().runUntil(track.back().timestamp());
  Model::stopAndWarn(false);
  SQLStatement::commit();

  Figures f;
  // The order matters: the climb is a sum over neighbouring rows, so rows in another order would
  // give another figure.
  SQLStatement s("SELECT altitude FROM altitude WHERE runID=? ORDER BY sequenceID");
  s.bindInt(Model::getCurrentRunID());
  std::vector<double> stored;
  while (s.step() == 100) stored.push_back(s.columnDouble());
  f.ascent = rawClimb(stored);
  f.rows = stored.size();

  // The releases run in the exact reverse of the order of initialisation above; keep the two lists
  // in step when adding a class.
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

int main() {
  // The process number keeps two benches running at once from deleting each other's home.
  const std::string home =
      (std::filesystem::temp_directory_path() / ("kelvo-climb-bench-" + std::to_string(::getpid()))).string();
  std::printf("climb_noise_bench: %d fixes at 1 Hz, %.0f km flat at %.0f m/s (true climb 0)\n", kFixes,
              kFixes * kSpeed / 1000, kSpeed);

  // Fixed seeds repeat the same noise on each run with the same standard library. Each variant has
  // its own generator, so changing one leaves the other's altitudes as they were.
  std::mt19937 uniformRng(12345);
  std::uniform_real_distribution<double> uniform(-4.0, 4.0);
  std::mt19937 gaussianRng(2024);
  std::normal_distribution<double> normal(0.0, 5.0);
  struct Variant {
    const char* name;
    std::vector<double> altitudes;
  } variants[] = {{"uniform +-4 m", {}}, {"gaussian sigma 5 m", {}}};
  for (int i = 0; i < kFixes; ++i) {
    variants[0].altitudes.push_back(250.0 + uniform(uniformRng));
    variants[1].altitudes.push_back(250.0 + normal(gaussianRng));
  }
  // Two uniform draws 8 m apart at most differ by 8/3 m on average, half of it upward, so the raw
  // climb should be near 2,000 x 1.33 = 2,700 m; for the Gaussian noise it is about 5,600 m.
  for (const Variant& v : variants) {
    const Figures f = rideOnce(v.altitudes, home);
    std::printf("  %-20s climb %7.2f m in %5zu altitude rows  (raw fixes %6.0f m)\n", v.name, f.ascent, f.rows,
                rawClimb(v.altitudes));
  }
  std::filesystem::remove_all(home);
  return 0;
}
