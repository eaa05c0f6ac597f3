#pragma once
// What the import fuzz targets share: one seed database in a throw-away home
// for the whole process, the input written to a file the importers read, and
// the checks every import must pass whatever the bytes: a failure says why and
// leaves no run, a success leaves one unconfirmed run whose rows hold only
// finite numbers, and deleting the imports leaves the database empty again.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
#include "transfer/Import.h"

namespace import_fuzz {

inline void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  static char home[] = "/tmp/kelvo-import-fuzz-XXXXXX";
  if (!::mkdtemp(home)) std::abort();
  ns::FileManager::setupHome(home);
  ns::Clock::setFake(ns::Date::dateWithTimeIntervalSince1970(1304236800.0));
  kelvo::resetGlobalsToDefaults();
  kelvo::applogInit();
  kelvo::SQLStatement::classInit();
  kelvo::Run::classInit();
  kelvo::ActivityType::classInit();
  kelvo::Activity::classInit();
  kelvo::RunAltitude::classInit();
  kelvo::RunCoords::classInit();
  kelvo::RunStateLog::classInit();
  kelvo::RunStopDetection::classInit();
  kelvo::Route::classInit();
  kelvo::Competitor::classInit();
  // Released before the classes' own statics go at exit, as the application does.
  std::atexit([] {
    kelvo::Competitor::classRelease();
    kelvo::Route::classRelease();
    kelvo::RunStopDetection::classRelease();
    kelvo::RunStateLog::classRelease();
    kelvo::RunCoords::classRelease();
    kelvo::RunAltitude::classRelease();
    kelvo::Activity::classRelease();
    kelvo::ActivityType::classRelease();
    kelvo::Run::classRelease();
    kelvo::SQLStatement::classRelease();
    kelvo::applogRelease();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  });
}

inline std::string writeInput(const std::uint8_t* data, std::size_t size, const char* name) {
  const std::string path = ns::FileManager::temporaryDirectory() + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

inline std::int32_t count(const char* sql) {
  kelvo::SQLStatement s(sql);
  s.step();
  return s.columnInt();
}

// No NaN, infinity or overflowing value in any row of the import's tables.
inline void checkFiniteRows() {
  // SQLite keeps infinities as reals beyond the largest double and NaN as NULL.
  const char* columns[][2] = {
      {"coordinate", "timeOffset"},
      {"coordinate", "latitude"},
      {"coordinate", "longitude"},
      {"coordinate", "distanceDelta"},
      {"coordinate", "speed"},
      {"altitude", "timeOffset"},
      {"altitude", "altitude"},
      {"altitude", "distanceDelta"},
      {"altitude", "climbSpeed"},
      {"runState", "timeOffset"},
      {"stopDetection", "timeOffset"},
      {"run", "runTime"},
      {"run", "stoppedTime"},
      {"run", "distance"},
      {"run", "ascent"},
      {"run", "descent"},
      {"run", "calories"},
      {"run", "weight"},
  };
  for (const auto& c : columns) {
    const std::string sql = std::string("SELECT COUNT(*) FROM ") + c[0] + " WHERE " + c[1] + " IS NULL OR abs(" + c[1] +
                            ") > 1.7976931348623157e308";
    if (count(sql.c_str()) != 0) std::abort();
  }
}

// Figures a ride can have: positions on Earth, times within the longest span an
// import takes, no negative run time or distance.
inline void checkRideBounds() {
  const std::string span = std::to_string(kelvo::kImportMaxSpan);
  const std::string checks[] = {
      "SELECT COUNT(*) FROM coordinate WHERE abs(latitude) > 90 OR abs(longitude) > 180",
      "SELECT COUNT(*) FROM run WHERE runTime < 0 OR distance < 0 OR ascent < 0 OR descent < 0",
      "SELECT COUNT(*) FROM coordinate WHERE abs(timeOffset) > " + span,
      "SELECT COUNT(*) FROM altitude WHERE abs(timeOffset) > " + span,
      "SELECT COUNT(*) FROM runState WHERE abs(timeOffset) > " + span,
      "SELECT COUNT(*) FROM stopDetection WHERE abs(timeOffset) > " + span,
  };
  for (const std::string& sql : checks)
    if (count(sql.c_str()) != 0) std::abort();
}

// An importer's outcome on any bytes.
template <class Importer>
inline void importAndCheck(const std::uint8_t* data, std::size_t size, const char* name) {
  setUpOnce();
  const std::string path = writeInput(data, size, name);
  {
    Importer importer;
    importer.importFileURL(ns::URL::fileURLWithPath(path));
    if (importer.errorStr()) {
      if (importer.errorStr()->empty() || importer.runID() != -1 || count("SELECT COUNT(*) FROM run") != 0)
        std::abort();
    } else {
      if (importer.runID() <= 0 || kelvo::Import::count() != 1) std::abort();
      // A ride rebuilt from the file's points has at least one.
      if (!importer.haveTavixXML() && count("SELECT COUNT(*) FROM coordinate") == 0) std::abort();
      checkFiniteRows();
      checkRideBounds();
    }
  }
  kelvo::Import::deleteImports();
  if (count("SELECT COUNT(*) FROM run") != 0 || count("SELECT COUNT(*) FROM coordinate") != 0) std::abort();
}

}  // namespace import_fuzz
