// Costs that must grow in proportion to their work, as whole `kelvo` processes:
//
//   calendar  "Add All Rides Now" and "Remove All Rides Now" (kelvo script) on homes of 100, 400, 1,250 and
//             5,000 rides, beside the same script without the action; a 1-hour ride with calendar sync on in
//             those homes, beside none and beside all of their rides' events. Processor and wall seconds and
//             the bytes the process wrote, with the exponent of each from one size to the next: about 1
//             when the cost is in proportion to the rides, 2 when it grows with their square;
//   segments  a track of 10,000 and of 30,000 two-point segments, and a 1 Hz track written one point per
//             segment of 3 h and of 12 h: import, `run`, CSV export, GPX export;
//   stops     rides that move 30 s and stand 25 s, of 6 h and of 12 h, with stop detection on: `ride` and
//             `replay` of the ride;
//   ride      `ride --every 5m` of a 1 Hz track of 2 h and of 24 h on a new home, taken in turn with Debian's
//             python3 and gpxpy working out the same track's length, moving time and climb (when it is
//             there): the median of N runs (at least 7) of each, and how many times gpxpy's time kelvo's is.
//
// The segments and stops lines give processor seconds (user + system, the best of N runs) at both sizes and
// their ratio beside the ratio of the work.
//
//   growth_bench [--kelvo PATH] [--runs N] [--only calendar|segments|stops|ride] [--rides N,N,...] [--keep DIR]
//
// --rides sets the calendar's homes (100,400,1250,5000 by default).
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BenchHome.h"

namespace {

namespace fs = std::filesystem;
using namespace benchhome;

std::string kelvoPath;
std::string scratch;
int runs = 2;
std::vector<int> rideCounts = {100, 400, 1250, 5000};

// 2011-05-01T08:00:00Z, the tracks' start.
constexpr double kTrackStart = 1304236800.0;

// ---- tracks ----

// A GPX track of `seconds` at 1 Hz heading north-east at `speed(t)` metres a second; standing still (speed
// 0) its fixes wander by a few decimetres, as a receiver's do. `cut(t)` starts a new segment before the point
// of second t.
void writeSegmentedTrack(const std::string& path, int seconds, const std::function<double(int)>& speed,
                         const std::function<bool(int)>& cut) {
  std::ofstream out(path);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gpx version=\"1.1\" creator=\"kelvo bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
         "<trk><trkseg>\n";
  constexpr double kMetresPerDegree = 111195.0;
  double north = 0, east = 0;
  for (int t = 0; t <= seconds; ++t) {
    if (t > 0 && cut(t)) out << "</trkseg><trkseg>\n";
    const double step = speed(t);
    north += step * 0.8;
    east += step * 0.6;
    const double wander = step == 0 ? ((t * 37) % 7 - 3) * 0.1 : 0.0;
    const double lat = 45.0 + (north + wander) / kMetresPerDegree;
    const double lon = 7.0 + (east - wander) / (kMetresPerDegree * std::cos(45.0 * M_PI / 180.0));
    out << trackPoint(lat, lon, 300.0 + 20.0 * std::sin(t / 600.0), kTrackStart + t);
  }
  out << "</trkseg></trk>\n</gpx>\n";
}

// ---- processes ----

std::vector<std::string> kelvo(const std::string& home, std::vector<std::string> args) {
  std::vector<std::string> all = {kelvoPath, "--home", home, "--now", "2011-06-01T08:00:00Z"};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// The best of `runs` runs of the command, each on a fresh copy of `home` (on no home when it is empty); -1
// when a run failed.
double best(const std::string& home, const std::vector<std::string>& args) {
  double result = -1;
  const std::string copy = scratch + "/run-home";
  for (int i = 0; i < runs; ++i) {
    fs::remove_all(copy);
    if (!home.empty()) fs::copy(home, copy, fs::copy_options::recursive);
    const double t = run(kelvo(copy, args));
    if (t < 0) {
      std::fprintf(stderr, "growth_bench: failed: kelvo");
      for (const std::string& a : args) std::fprintf(stderr, " %s", a.c_str());
      std::fprintf(stderr, "\n");
      return -1;
    }
    if (result < 0 || t < result) result = t;
  }
  fs::remove_all(copy);
  return result;
}

void sql(const std::string& home, const std::string& text) {
  sqlite3* db = nullptr;
  if (sqlite3_open((home + "/Documents/Kelvo.db").c_str(), &db) == SQLITE_OK) exec(db, text);
  sqlite3_close(db);
}

int sqlInt(const std::string& home, const std::string& text) {
  sqlite3* db = nullptr;
  int value = -1;
  if (sqlite3_open((home + "/Documents/Kelvo.db").c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, text.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      value = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return value;
}

std::string writeScript(const std::string& name, const std::string& steps) {
  const std::string path = scratch + "/" + name;
  std::ofstream(path) << steps;
  return path;
}

void printRow(const char* what, double small, double large, double work) {
  std::printf("  %-44s %9.3f s %9.3f s %8.1fx   (work %.1fx)\n", what, small, large, small > 0 ? large / small : 0.0,
              work);
  std::fflush(stdout);
}

// ---- calendar ----

// A home of `rides` rides: one recorded 20-minute ride and copies of it, a day apart.
bool makeRidesHome(const std::string& home, int rides, const std::string& track) {
  fs::remove_all(home);
  if (run(kelvo(home, {"ride", "--gpx", track, "--every", "0"})) < 0) return false;
  sqlite3* db = nullptr;
  if (sqlite3_open((home + "/Documents/Kelvo.db").c_str(), &db) != SQLITE_OK) return false;
  Copier copier(db);
  bool ok =
      exec(db, "BEGIN") &&
      copier.copy(1, rides - 1, {{"startTime", "strftime('%Y-%m-%d %H:%M:%f', startTime, '-' || $i || ' days')"}}) &&
      exec(db, "COMMIT");
  sqlite3_close(db);
  return ok && sqlInt(home, "SELECT COUNT(*) FROM run WHERE competitorID=0 AND pathOnly=0") == rides;
}

// The run of `runs` with the least processor time, each on a fresh copy of `home`; cpu -1 when one failed.
Cost cheapest(const std::string& home, const std::vector<std::string>& args) {
  Cost result;
  const std::string copy = scratch + "/run-home";
  for (int i = 0; i < runs; ++i) {
    fs::remove_all(copy);
    fs::copy(home, copy, fs::copy_options::recursive);
    const Cost c = measure(kelvo(copy, args));
    if (c.cpu < 0) {
      std::fprintf(stderr, "growth_bench: failed: kelvo");
      for (const std::string& a : args) std::fprintf(stderr, " %s", a.c_str());
      std::fprintf(stderr, "\n");
      return Cost();
    }
    if (result.cpu < 0 || c.cpu < result.cpu) result = c;
  }
  fs::remove_all(copy);
  return result;
}

// One action's costs at every size, with the exponent from each size to the next.
void printCosts(const char* what, const std::vector<Cost>& costs) {
  const auto row = [&](const char* unit, auto value, const char* format) {
    std::printf("  %-38s %-8s", what, unit);
    for (const Cost& c : costs) std::printf(format, value(c));
    std::printf("   exponents");
    for (std::size_t k = 1; k < costs.size(); ++k) {
      const double a = value(costs[k - 1]), b = value(costs[k]);
      if (a > 0 && b > 0) {
        std::printf(" %5.2f", std::log(b / a) / std::log(static_cast<double>(rideCounts[k]) / rideCounts[k - 1]));
      } else {
        std::printf("     -");
      }
    }
    std::printf("\n");
    what = "";
  };
  row(
      "cpu s", [](const Cost& c) { return c.cpu; }, " %10.2f");
  row(
      "wall s", [](const Cost& c) { return c.wall; }, " %10.2f");
  row(
      "MB", [](const Cost& c) { return c.written / 1e6; }, " %10.2f");
  std::fflush(stdout);
}

void calendarBench() {
  const std::string shortTrack = scratch + "/ride-20min.gpx", hourTrack = scratch + "/ride-1h.gpx";
  auto steady = [](int t) { return 5.0 + std::sin(t / 300.0); };
  auto never = [](int) { return false; };
  writeSegmentedTrack(shortTrack, 1200, steady, never);
  writeSegmentedTrack(hourTrack, 3600, steady, never);
  const std::string toScreen = "launch\ntap More\ntap Settings\nrow 2 6\n";
  const std::string open = writeScript("calendar-open.script", toScreen);
  const std::string addAll = writeScript("calendar-add.script", toScreen + "row 1 0\nalert 1\nwait 60s\n");
  const std::string removeAll = writeScript("calendar-remove.script", toScreen + "row 1 1\nalert 1\nwait 60s\n");

  std::printf("== calendar: kelvo script and kelvo ride, the run of least processor time of %d\n", runs);
  std::printf("  %-38s %-8s", "rides in the home", "");
  for (int n : rideCounts) std::printf(" %10d", n);
  std::printf("\n");
  const std::size_t sizes = rideCounts.size();
  std::vector<std::vector<Cost>> costs(5, std::vector<Cost>(sizes));
  std::vector<long long> calendarBytes(sizes);
  for (std::size_t k = 0; k < sizes; ++k) {
    const std::string home = scratch + "/rides-" + std::to_string(rideCounts[k]);
    const std::string synced = home + "-synced";
    if (!fs::exists(home + "/Documents/Kelvo.db") && !makeRidesHome(home, rideCounts[k], shortTrack)) {
      std::fprintf(stderr, "growth_bench: cannot make a home of %d rides\n", rideCounts[k]);
      return;
    }
    sql(home, "UPDATE calendar SET syncEnabled=1 WHERE key=1");
    fs::remove_all(synced);
    fs::copy(home, synced, fs::copy_options::recursive);
    if (run(kelvo(synced, {"script", addAll})) < 0 ||
        sqlInt(synced, "SELECT COUNT(*) FROM run WHERE calendarEventID<>''") != rideCounts[k]) {
      std::fprintf(stderr, "growth_bench: the sync of %d rides did not end with an event each\n", rideCounts[k]);
      return;
    }
    std::error_code ec;
    calendarBytes[k] = static_cast<long long>(fs::file_size(synced + "/Calendars/Calendar-0.ics", ec));
    costs[0][k] = cheapest(home, {"script", open});
    costs[1][k] = cheapest(home, {"script", addAll});
    costs[2][k] = cheapest(synced, {"script", removeAll});
    costs[3][k] = cheapest(home, {"ride", "--gpx", hourTrack, "--every", "0"});
    costs[4][k] = cheapest(synced, {"ride", "--gpx", hourTrack, "--every", "0"});
  }
  std::printf("  %-38s %-8s", "calendar of every ride", "MB");
  for (long long b : calendarBytes) std::printf(" %10.2f", b / 1e6);
  std::printf("\n");
  printCosts("calendar screen opened (no action)", costs[0]);
  printCosts("Add All Rides Now", costs[1]);
  printCosts("Remove All Rides Now", costs[2]);
  printCosts("1 h ride, sync on, no events", costs[3]);
  printCosts("1 h ride, sync on, an event per ride", costs[4]);
}

// ---- segments ----

void seriesRows(const char* name, const std::string& small, const std::string& large, double work) {
  std::printf("  %s\n", name);
  const std::string tracks[2] = {small, large};
  const char* steps[4] = {"import --route 0 --confirm", "run ID", "export ID --format csv", "export ID --format gpx"};
  double figures[4][2] = {};
  for (int k = 0; k < 2; ++k) {
    const std::string home = scratch + "/imported-" + std::to_string(k);
    fs::remove_all(home);
    const std::vector<std::string> import = {"import", tracks[k], "--route", "0", "--confirm"};
    figures[0][k] = best("", import);
    if (run(kelvo(home, import)) < 0) return;
    const std::string id = std::to_string(sqlInt(home, "SELECT MAX(runID) FROM run"));
    figures[1][k] = best(home, {"run", id});
    figures[2][k] = best(home, {"export", id, "--format", "csv", "--out", scratch + "/out.csv"});
    figures[3][k] = best(home, {"export", id, "--format", "gpx", "--out", scratch + "/out.gpx"});
    fs::remove_all(home);
  }
  for (int i = 0; i < 4; ++i) printRow(steps[i], figures[i][0], figures[i][1], work);
}

void segmentsBench() {
  std::printf("== segments: kelvo import, run and export, processor seconds, best of %d\n", runs);
  const std::string pairs[2] = {scratch + "/pairs-10000.gpx", scratch + "/pairs-30000.gpx"};
  const int pairCounts[2] = {10000, 30000};
  for (int k = 0; k < 2; ++k) {
    // Two points 10 s apart, then a gap of 10 s: a segment every 20 s.
    writeSegmentedTrack(
        pairs[k], pairCounts[k] * 20 - 1, [](int) { return 5.0; }, [](int t) { return t % 20 == 0; });
  }
  seriesRows("two-point segments, 10,000 | 30,000", pairs[0], pairs[1], 3);
  const std::string single[2] = {scratch + "/single-3h.gpx", scratch + "/single-12h.gpx"};
  const int hours[2] = {3, 12};
  for (int k = 0; k < 2; ++k) {
    writeSegmentedTrack(
        single[k], hours[k] * 3600, [](int) { return 5.0; }, [](int) { return true; });
  }
  seriesRows("1 Hz, a point per segment, 3 h | 12 h", single[0], single[1], 4);
}

// ---- stops ----

void stopsBench() {
  std::printf("== stops: kelvo ride and replay with stop detection on, processor seconds, best of %d\n", runs);
  const int hours[2] = {6, 12};
  double figures[2][2] = {};
  int stops[2] = {};
  for (int k = 0; k < 2; ++k) {
    const std::string track = scratch + "/stops-" + std::to_string(hours[k]) + "h.gpx";
    // Moves 30 s, stands 25 s: about 65 stops an hour.
    writeSegmentedTrack(
        track, hours[k] * 3600, [](int t) { return t % 55 < 30 ? 5.0 : 0.0; }, [](int) { return false; });
    const std::string home = scratch + "/stops-home";
    fs::remove_all(home);
    if (run(kelvo(home, {"launch"})) < 0) return;
    sql(home, "UPDATE settings SET stopDetection=1 WHERE key=1");
    figures[0][k] = best(home, {"ride", "--gpx", track, "--every", "0"});
    if (run(kelvo(home, {"ride", "--gpx", track, "--every", "0"})) < 0) return;
    const std::string id = std::to_string(sqlInt(home, "SELECT MAX(runID) FROM run"));
    stops[k] = sqlInt(home, "SELECT COUNT(*) FROM stopDetection WHERE action=3");
    figures[1][k] = best(home, {"replay", "--run", id, "--every", "0"});
    fs::remove_all(home);
  }
  std::printf("  %-44s %9d h %9d h\n", "move 30 s, stand 25 s", hours[0], hours[1]);
  std::printf("  %-44s %11d %11d\n", "stops detected", stops[0], stops[1]);
  printRow("ride", figures[0][0], figures[0][1], 2);
  printRow("replay", figures[1][0], figures[1][1], 2);
}

// ---- ride ----

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void rideBench() {
  // The machine may be shared: each pair runs in turn, so both meet the same load, and the median is kept.
  const int turns = std::max(runs, 7);
  const std::string gpxFigures = std::string(KELVO_BENCH_DIR) + "/gpx_figures.py";
  const bool haveGpxpy =
      ::access("/usr/bin/python3", X_OK) == 0 && run({"/usr/bin/python3", "-c", "import gpxpy"}) >= 0;
  std::printf("== ride: kelvo ride --every 5m on a new home%s, processor seconds, median of %d\n",
              haveGpxpy ? " and gpxpy in turn" : " (no gpxpy)", turns);
  const int hours[2] = {2, 24};
  double ride[2] = {}, gpxpy[2] = {};
  for (int k = 0; k < 2; ++k) {
    const std::string track = scratch + "/ride-" + std::to_string(hours[k]) + "h.gpx";
    writeTrack(track, hours[k] * 3600, 0, kTrackStart);
    const std::string home = scratch + "/ride-home";
    std::vector<double> ours, theirs;
    for (int i = 0; i < turns; ++i) {
      fs::remove_all(home);
      const double t = run(kelvo(home, {"ride", "--gpx", track, "--every", "5m"}));
      if (t < 0) {
        std::fprintf(stderr, "growth_bench: failed: kelvo ride --gpx %s\n", track.c_str());
        return;
      }
      ours.push_back(t);
      if (haveGpxpy) theirs.push_back(run({"/usr/bin/python3", gpxFigures, track}));
    }
    fs::remove_all(home);
    ride[k] = median(ours);
    gpxpy[k] = median(theirs);
  }
  std::printf("  %-44s %9d h %9d h\n", "1 Hz track", hours[0], hours[1]);
  printRow("kelvo ride", ride[0], ride[1], static_cast<double>(hours[1]) / hours[0]);
  if (haveGpxpy) {
    printRow("gpxpy, the same track", gpxpy[0], gpxpy[1], static_cast<double>(hours[1]) / hours[0]);
    std::printf("  %-44s %9.1fx %10.1fx\n", "kelvo faster than gpxpy", gpxpy[0] / ride[0], gpxpy[1] / ride[1]);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string only, keep;
  kelvoPath = kelvoBesideBench();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--kelvo" && i + 1 < argc) {
      kelvoPath = argv[++i];
    } else if (a == "--rides" && i + 1 < argc) {
      rideCounts.clear();
      for (const char* p = argv[++i]; *p;) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < 1) break;
        rideCounts.push_back(static_cast<int>(n));
        p = *end == ',' ? end + 1 : end;
      }
      if (rideCounts.size() < 2) {
        std::fprintf(stderr, "growth_bench: --rides takes two or more numbers of rides, N,N,...\n");
        return 2;
      }
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (a == "--keep" && i + 1 < argc) {
      keep = argv[++i];
    } else {
      std::fprintf(
          stderr,
          "usage: growth_bench [--kelvo PATH] [--runs N] [--only calendar|segments|stops|ride] [--rides N,N,...] "
          "[--keep DIR]\n");
      return 2;
    }
  }
  if (::access(kelvoPath.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "growth_bench: no kelvo program at %s (--kelvo PATH)\n", kelvoPath.c_str());
    return 1;
  }
  scratch = keep;
  if (scratch.empty()) {
    std::string pattern = "/tmp/kelvo-growth-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    scratch = pattern;
  }
  fs::create_directories(scratch);
  std::printf("growth_bench: %s\n", kelvoPath.c_str());
  if (only.empty() || only == "calendar") calendarBench();
  if (only.empty() || only == "segments") segmentsBench();
  if (only.empty() || only == "stops") stopsBench();
  if (only.empty() || only == "ride") rideBench();
  if (keep.empty()) fs::remove_all(scratch);
  return 0;
}
