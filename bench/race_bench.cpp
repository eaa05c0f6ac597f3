// The race against earlier rides, as homes grow: `kelvo ride --every 60s --route 1` as a whole process on
// homes that differ only in how many rides they hold and how many of them are on the ride's route.
//
//   race_bench [--kelvo PATH] [--runs N] [--hours H,H,...] [--keep DIR]
//
// The homes (made once, each ride runs on a fresh copy):
//   small:       18 rides stored, 4 of them on the route;
//   large:       2,000 rides stored, 600 of them on the route;
//   competitors: 4 own rides and 61 competitors' rides on the route, 79 stored.
// The route's rides are copies of one ride recorded by `kelvo ride` on the route (their run times spread, so
// that they rank), the others copies of a short ride on twenty other routes, each with its series.
//
// For every home and ride length: the processor seconds (user + system) of the whole process, the best of N
// runs; then the large home against the small one (the goal: at most 2x for a 1-hour ride) and the cost of
// each further hour of riding between the lengths (the goal: about the same whatever the length).
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchHome.h"

namespace {

namespace fs = std::filesystem;
using namespace benchhome;

struct HomePlan {
  const char* name;
  int routeRides;       // own rides on route 1, the recorded one among them
  int competitorRides;  // competitors' rides on route 1, one competitor each
  int otherRides;       // rides on the other routes, the recorded short one among them
};

std::string kelvoPath;

// A home as the plan says, made through `kelvo` and copies of its rows; false when something failed.
bool makeHome(const std::string& home, const HomePlan& plan, const std::string& routeTrack,
              const std::string& shortTrack) {
  fs::remove_all(home);
  const std::vector<std::string> global = {kelvoPath, "--home", home, "--now", "2011-01-01T08:00:00Z"};
  auto kelvo = [&](std::vector<std::string> args) {
    std::vector<std::string> all = global;
    all.insert(all.end(), args.begin(), args.end());
    return run(all) >= 0;
  };
  if (!kelvo({"launch"})) return false;
  const std::string database = home + "/Documents/Kelvo.db";
  sqlite3* db = nullptr;
  if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) return false;
  bool ok = exec(db, "BEGIN");
  for (int r = 1; ok && r <= 21; ++r) {
    ok = exec(db,
              "INSERT INTO route (routeID, name, bmwEnabled, competitorsEnabled, officialEnabled, showMapIcons, "
              "showGraphsIcons, officialDistance, officialTime, useOfficialDistance) VALUES (" +
                  std::to_string(r) + ", 'Route " + std::to_string(r) + "', 1, 1, 1, 1, 1, 0, 0, 0)");
  }
  for (int c = 1; ok && c <= plan.competitorRides; ++c) {
    ok = exec(db, "INSERT INTO competitor (competitorID, competitorIconID, name, initials, share) VALUES (" +
                      std::to_string(c) + ", 0, 'Rider " + std::to_string(c) + "', 'R', 0)");
  }
  ok = ok && exec(db, "COMMIT");
  sqlite3_close(db);
  // Run 1 on the route, run 2 on route 2.
  if (!ok || !kelvo({"ride", "--gpx", routeTrack, "--route", "1", "--every", "0"}) ||
      !kelvo({"ride", "--gpx", shortTrack, "--route", "2", "--every", "0"}))
    return false;
  if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) return false;
  Copier copier(db);
  ok = exec(db, "BEGIN");
  // Spread over the days before, run times from 0.85 to 1.15 of the recorded one.
  const std::string day = "strftime('%Y-%m-%d %H:%M:%f', startTime, '-' || ($i * 7 % 1500 + 1) || ' days')";
  const std::string spread = "runTime * (0.85 + 0.3 * (($i * 37) % 101) / 100.0)";
  ok = ok && copier.copy(1, plan.routeRides - 1, {{"startTime", day}, {"runTime", spread}, {"official", "0"}});
  for (int c = 1; ok && c <= plan.competitorRides; ++c) {
    ok = copier.copy(1, 1,
                     {{"startTime", day}, {"runTime", spread}, {"official", "0"}, {"competitorID", std::to_string(c)}});
  }
  ok = ok && copier.copy(2, plan.otherRides - 1,
                         {{"startTime", day}, {"routeID", "2 + $i % 20"}, {"runTime", spread}, {"official", "0"}});
  ok = ok && exec(db, "COMMIT");
  sqlite3_close(db);
  return ok;
}

double bestRide(const std::string& home, const std::string& scratch, const std::string& track, int runs) {
  double best = -1;
  const std::string copy = scratch + "/ride-home";
  for (int i = 0; i < runs; ++i) {
    fs::remove_all(copy);
    fs::copy(home, copy, fs::copy_options::recursive);
    const double t = run({kelvoPath, "--home", copy, "--now", "2011-05-01T08:00:00Z", "ride", "--gpx", track, "--route",
                          "1", "--every", "60s"});
    if (t < 0) return -1;
    if (best < 0 || t < best) best = t;
  }
  fs::remove_all(copy);
  return best;
}

std::vector<double> parseHours(const std::string& text) {
  std::vector<double> hours;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    hours.push_back(std::atof(text.substr(at, end - at).c_str()));
    at = end + 1;
  }
  return hours;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  std::vector<double> hours = {1, 6, 24};
  std::string keep;
  kelvoPath = kelvoBesideBench();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--kelvo" && i + 1 < argc) {
      kelvoPath = argv[++i];
    } else if (a == "--hours" && i + 1 < argc) {
      hours = parseHours(argv[++i]);
    } else if (a == "--keep" && i + 1 < argc) {
      keep = argv[++i];
    } else {
      std::fprintf(stderr, "usage: race_bench [--kelvo PATH] [--runs N] [--hours H,H,...] [--keep DIR]\n");
      return 2;
    }
  }
  if (::access(kelvoPath.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "race_bench: no kelvo program at %s (--kelvo PATH)\n", kelvoPath.c_str());
    return 1;
  }
  std::string scratch = keep;
  if (scratch.empty()) {
    std::string pattern = "/tmp/kelvo-race-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    scratch = pattern;
  }
  fs::create_directories(scratch);

  const std::string routeTrack = scratch + "/route-ride.gpx", shortTrack = scratch + "/short-ride.gpx";
  // The homes' rides are recorded on 2011-01-01 (then copied to the days before), the ride timed on 2011-05-01.
  writeTrack(routeTrack, 3600, 1, 1293868800.0);
  writeTrack(shortTrack, 600, 2, 1293868800.0);
  std::vector<std::string> tracks;
  for (double h : hours) {
    tracks.push_back(scratch + "/ride-" + std::to_string(static_cast<int>(h * 60)) + "min.gpx");
    writeTrack(tracks.back(), static_cast<int>(h * 3600), 3, 1304236800.0);
  }

  const HomePlan plans[] = {
      {"18 rides, 4 on the route", 4, 0, 14},
      {"2,000 rides, 600 on the route", 600, 0, 1400},
      {"79 rides, 4 + 61 competitors'", 4, 61, 14},
  };
  std::printf("== race: kelvo ride --every 60s --route 1 (%s), processor seconds, best of %d\n", kelvoPath.c_str(),
              runs);
  std::printf("%-32s", "home");
  for (double h : hours) std::printf(" %9g h", h);
  std::printf("   cost of one more hour\n");
  std::vector<std::vector<double>> figures;
  for (const HomePlan& plan : plans) {
    const std::string home =
        scratch + "/home-" + std::to_string(plan.routeRides) + "-" + std::to_string(plan.competitorRides);
    if (!fs::exists(home + "/Documents/Kelvo.db") && !makeHome(home, plan, routeTrack, shortTrack)) {
      std::fprintf(stderr, "race_bench: cannot make the home \"%s\"\n", plan.name);
      return 1;
    }
    std::printf("%-32s", plan.name);
    std::vector<double> row;
    for (const std::string& track : tracks) {
      row.push_back(bestRide(home, scratch, track, runs));
      std::printf(" %9.3f s", row.back());
      std::fflush(stdout);
    }
    for (std::size_t i = 1; i < hours.size(); ++i)
      std::printf("  %.3f s (%g-%g h)", (row[i] - row[i - 1]) / (hours[i] - hours[i - 1]), hours[i - 1], hours[i]);
    std::printf("\n");
    figures.push_back(row);
  }
  for (std::size_t i = 0; i < hours.size(); ++i) {
    std::printf(
        "%g h ride: 600 earlier rides against 4: %.2fx (goal: at most 2x); 61 competitors' against none: "
        "%.2fx\n",
        hours[i], figures[1][i] / figures[0][i], figures[2][i] / figures[0][i]);
  }
  if (keep.empty()) fs::remove_all(scratch);
  return 0;
}
