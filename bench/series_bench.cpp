// Lookups by time and by distance on a long ride (10 h at 1 Hz, 36,000 points)
// beside a ten-times shorter one, the cost of loading the ride's series, and
// the memory the series caches hold for it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchRide.h"
#include "Environment.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Run.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/RunCoordsByTime.h"
#include "storage/RunStateLog.h"
#include "storage/RunStopDetection.h"
#include "storage/SQLStatement.h"

namespace {

using namespace kelvo;

// A temporary home with the seed database and a ride per length (the run ID
// is the number of points), filed as the recorder files them: one point a
// second at about 5 m/s, a gently rolling altitude, one stop in the middle.
class Rides {
 public:
  static Rides& shared() {
    static Rides rides;
    return rides;
  }

  ~Rides() {
    RunStopDetection::classRelease();
    RunStateLog::classRelease();
    RunCoords::classRelease();
    RunAltitude::classRelease();
    Activity::classRelease();
    ActivityType::classRelease();
    Run::classRelease();
    SQLStatement::classRelease();
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }

 private:
  Rides() {
    char pattern[] = "/tmp/kelvo-bench-XXXXXX";
    home_ = ::mkdtemp(pattern) ? pattern : "/tmp";
    ns::FileManager::setupHome(home_);
    ns::Clock::setFake(ns::Date::dateWithTimeIntervalSince1970(1304236800.0));
    resetGlobalsToDefaults();
    SQLStatement::classInit();
    Run::classInit();
    ActivityType::classInit();
    Activity::classInit();
    RunAltitude::classInit();
    RunCoords::classInit();
    RunStateLog::classInit();
    RunStopDetection::classInit();
    addRide(3600);
    addRide(36000);
  }

  static void addRide(std::int32_t points) {
    SQLStatement::beginTransaction();
    {
      SQLStatement run(
          "INSERT INTO run (runID, routeID, activityID, startTime, coordinateHasSpeed, dontLoadRunData) "
          "VALUES (?, 0, 4, ?, 1, 0)");
      run.bindInt(points);
      run.bindNSDate(ns::Clock::now());
      run.step();
      bench::insertRideSeries(points, points);
    }
    SQLStatement::commit();
  }

  std::string home_;
};

// A fixed pseudo-random walk over [0, span) so that lookups do not hit the cache lines of the last one.
class Probe {
 public:
  explicit Probe(double span) : span_(span) {}
  double next() {
    seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed_ >> 11) / static_cast<double>(1ull << 53) * span_;
  }

 private:
  double span_;
  std::uint64_t seed_ = 42;
};

void BM_LoadSeries(benchmark::State& state) {
  Rides::shared();
  std::int32_t runID = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    Run::purgeRunDataForRun(runID);
    auto coords = RunCoords::coordsWithRunID(runID);
    auto altitude = RunAltitude::altitudeWithRunID(runID);
    benchmark::DoNotOptimize(coords);
    benchmark::DoNotOptimize(altitude);
  }
  auto coords = RunCoords::coordsWithRunID(runID);
  auto altitude = RunAltitude::altitudeWithRunID(runID);
  auto log = RunStateLog::stateLogWithRunID(runID);
  state.counters["points"] = coords->count();
  state.counters["coordsBytes"] = coords->size();
  state.counters["altitudeBytes"] = altitude->size();
  state.counters["stateLogBytes"] = log->size();
  // The ride's own series, and all that the caches hold (both rides).
  state.counters["rideBytes"] = coords->size() + altitude->size() + log->size();
  state.counters["cacheBytes"] = gRunCoordsCache->size() + gRunAltitudeCache->size() + gRunStateLogCache->size();
}
BENCHMARK(BM_LoadSeries)->Arg(3600)->Arg(36000)->Unit(benchmark::kMillisecond);

void BM_RunTimeForTime(benchmark::State& state) {
  Rides::shared();
  std::int32_t runID = static_cast<std::int32_t>(state.range(0));
  auto view = RunCoordsByTime::initWithRunID(runID);
  Probe probe(runID + 300.0);
  for (auto _ : state) benchmark::DoNotOptimize(view->getRunTimeForTime(probe.next()));
  state.counters["points"] = view->count();
}
BENCHMARK(BM_RunTimeForTime)->Arg(3600)->Arg(36000);

void BM_SpeedForDistance(benchmark::State& state) {
  Rides::shared();
  std::int32_t runID = static_cast<std::int32_t>(state.range(0));
  auto view = RunSpeedByDistance::initWithRunID(runID);
  Probe probe(view->distanceOffsetAtIndex(view->count() - 1));
  double speed = 0;
  for (auto _ : state) benchmark::DoNotOptimize(view->getSpeedForDistance_pSpeed(probe.next(), &speed));
  state.counters["points"] = view->count();
}
BENCHMARK(BM_SpeedForDistance)->Arg(3600)->Arg(36000);

void BM_PositionForDistance(benchmark::State& state) {
  Rides::shared();
  std::int32_t runID = static_cast<std::int32_t>(state.range(0));
  auto view = RunCoordsByTime::initWithRunID(runID);
  Probe probe(view->distanceOffsetAtIndex(view->count() - 1));
  double latitude = 0, longitude = 0;
  for (auto _ : state) {
    view->getLatitude_longitude_forDistance(&latitude, &longitude, probe.next());
    benchmark::DoNotOptimize(latitude);
  }
}
BENCHMARK(BM_PositionForDistance)->Arg(3600)->Arg(36000);

void BM_AltitudeForDistance(benchmark::State& state) {
  Rides::shared();
  std::int32_t runID = static_cast<std::int32_t>(state.range(0));
  auto view = RunAltitudeByDistance::initWithRunID(runID);
  Probe probe(view->distanceOffsetAtIndex(view->count() - 1));
  for (auto _ : state) benchmark::DoNotOptimize(view->getAltitudeForDistance(probe.next()));
  state.counters["points"] = view->count();
}
BENCHMARK(BM_AltitudeForDistance)->Arg(3600)->Arg(36000);

void BM_CachedLookupOfTheSeries(benchmark::State& state) {
  Rides::shared();
  std::int32_t runID = static_cast<std::int32_t>(state.range(0));
  RunCoords::coordsWithRunID(runID);
  for (auto _ : state) benchmark::DoNotOptimize(RunCoords::coordsWithRunID(runID));
}
BENCHMARK(BM_CachedLookupOfTheSeries)->Arg(36000);

}  // namespace

BENCHMARK_MAIN();
