// Upgrades a reconstructed version-1 database holding many long rides to
// version 140 and reports the time: once through the launch's loop (one
// transaction), beside its floor measured in the same run, and once step by
// step to show which steps cost the most. The floor is the copying the chain
// cannot avoid: four rebuilds of the coordinate table (the chain rebuilds it at
// steps 3, 39, 41 and 48), each a plain INSERT ... SELECT of every row into a
// table of the final form with its primary key and its (runID, timeOffset)
// index, in one transaction on a copy of the upgraded file. Both are given in
// wall seconds and in processor seconds (user + system), the fairer figure on
// a machine other work shares.
//
//   upgrade_bench [rides=1000] [coordinates per ride=3600]
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "UpgradeFixture.h"
#include "foundation/Applog.h"
#include "ns/FileManager.h"
#include "storage/SQLStatement.h"
#include "storage/SQLUpgradeFuncs.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// This process's processor time so far (user + system), in seconds.
double cpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Took {
  double wall = -1, cpu = -1;
};

bool writeRides(const std::string& path, int rides, int points) {
  if (!kelvo::test::writeVersion1Database(path, false)) return false;
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "INSERT INTO route VALUES (1, 1, 'Hill loop'), (2, 0, 'River path')", nullptr, nullptr, nullptr);
  sqlite3_stmt* run = nullptr;
  sqlite3_stmt* coordinate = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO run VALUES (?, ?, '2011-04-01 07:00:00.000', 'Europe/Zurich', ?, 60.0, ?, 50.0, 0)",
                     -1, &run, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO coordinate VALUES (?, ?, ?, ?)", -1, &coordinate, nullptr);
  for (int r = 1; r <= rides; ++r) {
    sqlite3_bind_int(run, 1, r);
    sqlite3_bind_int(run, 2, 1 + r % 2);
    sqlite3_bind_double(run, 3, points - 1.0);
    sqlite3_bind_double(run, 4, points * 4.0);
    sqlite3_step(run);
    sqlite3_reset(run);
    for (int i = 0; i < points; ++i) {
      sqlite3_bind_int(coordinate, 1, r);
      sqlite3_bind_double(coordinate, 2, i);
      sqlite3_bind_double(coordinate, 3, 47.0 + i * 3.6e-5);
      sqlite3_bind_double(coordinate, 4, 8.0 + r * 1e-4);
      sqlite3_step(coordinate);
      sqlite3_reset(coordinate);
    }
  }
  sqlite3_finalize(run);
  sqlite3_finalize(coordinate);
  bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// The floor on the upgraded file at `path`; wall -1 when it failed.
Took copyFloor(const std::string& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return {};
  auto exec = [db](const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::fprintf(stderr, "floor: %s: %s\n", sql.c_str(), message ? message : "");
      sqlite3_free(message);
      return false;
    }
    return true;
  };
  auto start = Clock::now();
  const double cpuStart = cpuSeconds();
  bool ok = exec("BEGIN");
  for (int copy = 0; ok && copy < 4; ++copy) {
    ok = exec(
             "CREATE TABLE floorCoordinate (runID INTEGER, sequenceID INTEGER, timeOffset DOUBLE, latitude DOUBLE, "
             "longitude DOUBLE, distanceDelta DOUBLE, speed DOUBLE, PRIMARY KEY (runID, sequenceID))") &&
         exec("CREATE INDEX idxFloorRunIDTimeOffset ON floorCoordinate (runID, timeOffset)") &&
         exec(
             "INSERT INTO floorCoordinate SELECT runID, sequenceID, timeOffset, latitude, longitude, distanceDelta, "
             "speed FROM coordinate") &&
         exec("DROP TABLE coordinate") && exec("ALTER TABLE floorCoordinate RENAME TO coordinate") &&
         exec("DROP INDEX idxFloorRunIDTimeOffset");
  }
  ok = exec("COMMIT") && ok;
  const Took took{secondsSince(start), cpuSeconds() - cpuStart};
  sqlite3_close(db);
  return ok ? took : Took{};
}

}  // namespace

int main(int argc, char** argv) {
  int rides = argc > 1 ? std::atoi(argv[1]) : 1000;
  int points = argc > 2 ? std::atoi(argv[2]) : 3600;
  char pattern[] = "/tmp/kelvo-upgrade-bench-XXXXXX";
  if (!::mkdtemp(pattern)) return 1;
  std::string home = pattern;
  ns::FileManager::setupHome(home);
  const std::string db = ns::FileManager::documentsDirectory() + "/Kelvo.db";
  const std::string original = home + "/version1.db";

  auto start = Clock::now();
  if (!writeRides(original, rides, points)) {
    std::fprintf(stderr, "cannot write the version-1 file\n");
    return 1;
  }
  std::printf("version-1 file: %d rides x %d coordinates, %.1f MB, written in %.2f s\n", rides, points,
              std::filesystem::file_size(original) / 1e6, secondsSince(start));

  int status = 0;
  try {
    // The launch's loop: every step in one transaction.
    std::filesystem::copy_file(original, db, std::filesystem::copy_options::overwrite_existing);
    kelvo::SQLStatement::classInit();
    start = Clock::now();
    const double cpuStart = cpuSeconds();
    kelvo::SQLStatement::upgradeDatabase();
    const Took total{secondsSince(start), cpuSeconds() - cpuStart};
    kelvo::SQLStatement::classRelease();
    std::printf("upgrade 1 -> 140 in one transaction: %.2f s, %.2f s cpu (%.1f MB after)\n", total.wall, total.cpu,
                std::filesystem::file_size(db) / 1e6);
    const std::string floorFile = home + "/floor.db";
    std::filesystem::copy_file(db, floorFile, std::filesystem::copy_options::overwrite_existing);
    const Took floor = copyFloor(floorFile);
    std::filesystem::remove(floorFile);
    if (floor.wall > 0 && floor.cpu > 0) {
      std::printf(
          "floor, four copies of the coordinate table: %.2f s, %.2f s cpu; upgrade / floor = %.2f, %.2f (cpu)\n",
          floor.wall, floor.cpu, total.wall / floor.wall, total.cpu / floor.cpu);
    } else {
      status = 1;
    }

    // Step by step, to see where the time goes.
    std::filesystem::copy_file(original, db, std::filesystem::copy_options::overwrite_existing);
    kelvo::SQLStatement::classInit();
    std::vector<std::pair<double, int>> steps;
    for (int v = 1; v < kelvo::kSQLCurrentDatabaseVersion; ++v) {
      start = Clock::now();
      kelvo::SQLUpgradeRunSteps(v, v + 1);
      steps.emplace_back(secondsSince(start), v);
    }
    kelvo::SQLStatement::classRelease();
    std::sort(steps.rbegin(), steps.rend());
    std::printf("slowest steps (each in its own transaction):\n");
    for (std::size_t i = 0; i < 12 && i < steps.size(); ++i) {
      std::printf("  step %3d %-40s %7.3f s\n", steps[i].second, kelvo::SQLUpgradeFuncName(steps[i].second),
                  steps[i].first);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "upgrade failed: %s\n", e.what());
    status = 1;
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return status;
}
