// Writes a 100,000-point ride (about 28 h at 1 Hz, one stop) as GPX, with and
// without the run's own block, and reports the time beside gpsbabel reading
// the same file and converting it to CSV. A timed driver: one export is a
// whole file, not a loop body.
//
//   export_bench [points=100000]
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchRide.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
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
#include "transfer/RunGPX.h"

namespace {

using namespace kelvo;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
  const std::int32_t points = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (points < 2) {
    std::fprintf(stderr, "usage: export_bench [points >= 2]\n");
    return 2;
  }
  const std::string home = bench::homeWithStoredRide("export-bench", points);
  // Loading the series is the cache's cost, not the writer's: load once before timing.
  RunCoords::coordsWithRunID(1);
  RunAltitude::altitudeWithRunID(1);

  std::string kept;
  for (bool tavix : {false, true}) {
    Clock::time_point start = Clock::now();
    auto writer = RunGPX::initWithRunID_includeTavixXML(1, tavix);
    const double seconds = secondsSince(start);
    if (!writer) {
      std::fprintf(stderr, "export_bench: no GPX written\n");
      return 1;
    }
    const double bytes = static_cast<double>(std::filesystem::file_size(writer->filePath()));
    std::printf("RunGPX%-8s %7d points  %8.1f ms  %6.1f MB  %6.1f MB/s\n", tavix ? " +block" : "", points,
                seconds * 1e3, bytes / 1e6, bytes / 1e6 / seconds);
    if (!tavix) kept = writer->filePath();
  }

  // The points' ISO 8601 times: the writer's own way beside a date formatter per point.
  for (bool formatter : {false, true}) {
    Clock::time_point start = Clock::now();
    std::size_t length = 0;
    const ns::Date t0 = ns::Clock::now();
    for (std::int32_t i = 0; i < points; ++i) {
      ns::Date t = t0.dateByAddingTimeInterval(i);
      length += (formatter ? ISO8601StringFromDate(t) : GPXTimeStringFromDate(t)).size();
    }
    std::printf("  point times%-10s %7d      %8.1f ms  (%zu bytes)\n", formatter ? " (ICU)" : "", points,
                secondsSince(start) * 1e3, length);
  }

  if (::access("/usr/bin/gpsbabel", X_OK) == 0) {
    const std::string command = "/usr/bin/gpsbabel -t -i gpx -f " + kept + " -o unicsv -F /dev/null";
    Clock::time_point start = Clock::now();
    int status = std::system(command.c_str());
    const double seconds = secondsSince(start);
    std::printf("gpsbabel gpx->csv %7d points  %8.1f ms%s\n", points, seconds * 1e3, status == 0 ? "" : "  (failed)");
  } else {
    std::printf("gpsbabel not installed (package gpsbabel): no yardstick\n");
  }

  RunStopDetection::classRelease();
  RunStateLog::classRelease();
  RunCoords::classRelease();
  RunAltitude::classRelease();
  Competitor::classRelease();
  Route::classRelease();
  Activity::classRelease();
  ActivityType::classRelease();
  Run::classRelease();
  SQLStatement::classRelease();
  applogRelease();
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return 0;
}
