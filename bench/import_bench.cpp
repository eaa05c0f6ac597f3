// Imports a 100,000-point GPX ride (about 28 h at 1 Hz, one stop), as the
// import does it: the type check (the ".gpx" name answers it without a parse),
// the analysis and the import itself, two parses, every row in one
// transaction; then the same ride with its own block. Reports the times beside
// gpsbabel converting the same file to KML. A timed driver: one import is a
// whole file, not a loop body.
//
//   import_bench [points=100000]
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
#include "transfer/Import.h"
#include "transfer/ImportGPX.h"
#include "transfer/RunGPX.h"

namespace {

using namespace kelvo;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
  const std::int32_t points = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (points < 2) {
    std::fprintf(stderr, "usage: import_bench [points >= 2]\n");
    return 2;
  }
  const std::string home = bench::homeWithStoredRide("import-bench", points);

  int status = 0;
  std::string plainFile;
  for (bool tavix : {false, true}) {
    auto writer = RunGPX::initWithRunID_includeTavixXML(1, tavix);
    if (!writer) {
      std::fprintf(stderr, "import_bench: no GPX written\n");
      status = 1;
      break;
    }
    const std::string file = home + (tavix ? "/block.gpx" : "/plain.gpx");
    std::filesystem::copy_file(writer->filePath(), file, std::filesystem::copy_options::overwrite_existing);
    if (!tavix) plainFile = file;
    const double bytes = static_cast<double>(std::filesystem::file_size(file));
    const ns::URL url = ns::URL::fileURLWithPath(file);
    Clock::time_point start = Clock::now();
    ImportGPX importer;
    const bool accepted = importer.canImportFileURL_url_mimeType(url, std::nullopt, std::nullopt);
    if (accepted) importer.importFileURL(url);
    const double seconds = secondsSince(start);
    if (!accepted || importer.errorStr() || importer.runID() <= 0) {
      std::fprintf(stderr, "import_bench: import failed: %s\n", importer.errorStr().value_or("not GPX").c_str());
      status = 1;
      break;
    }
    SQLStatement rows("SELECT COUNT(*) FROM coordinate WHERE runID=?");
    rows.bindInt(importer.runID());
    rows.step();
    std::printf("ImportGPX%-8s %7d points  %8.1f ms  %6.1f MB  %6.1f MB/s  (%d rows)\n", tavix ? " +block" : "", points,
                seconds * 1e3, bytes / 1e6, bytes / 1e6 / seconds, rows.columnInt());
    Import::deleteImports();
  }

  if (status == 0 && ::access("/usr/bin/gpsbabel", X_OK) == 0) {
    const std::string command = "/usr/bin/gpsbabel -i gpx -f " + plainFile + " -o kml -F " + home + "/out.kml";
    Clock::time_point start = Clock::now();
    int result = std::system(command.c_str());
    const double seconds = secondsSince(start);
    std::printf("gpsbabel gpx->kml %7d points  %8.1f ms%s\n", points, seconds * 1e3, result == 0 ? "" : "  (failed)");
  } else if (status == 0) {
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
  return status;
}
