// `kelvo ride` in process on GPX tracks, beside its floor.
//
//   ride_bench [--runs N] TRACK.gpx ...
//
// The ride: the whole command path (track read, launch on the fake clock,
// every fix through the recorder into SQLite, the Done prompt, the release),
// as `kelvo ride --gpx TRACK --every 5m` runs it, without the process start.
// The floor: the least any recorder could do with the same track: expat
// parsing the file and SQLite inserting the rows the ride wrote (as many
// coordinate, altitude, raw-record, state and run rows) in one transaction,
// into a database of the same schema.
//
// Each run happens in a child process of its own, on a copy of a home launched
// once before, so every ride starts as `kelvo ride` does on a rider's home;
// times are processor seconds (the machine may be shared), the best of N runs. For every
// track: fixes, ride and floor times, time per fix and the ratio to the floor;
// then how the time per fix of the longest track compares with the shortest.
#include <expat.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/LaunchCommand.h"
#include "cli/RideCommand.h"
#include "storage/SeedDatabase.h"

namespace {

// Processor time of the whole process (all its threads): on a shared machine
// waiting for the processor or the disk is not the ride's own cost.
struct Clock {
  struct time_point {
    double t;
  };
  static time_point now() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return {static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9};
  }
};

double seconds(Clock::time_point since) { return Clock::now().t - since.t; }

// What a ride left in its database: the rows the floor writes too.
struct Rows {
  long long coordinates = 0, altitudes = 0, states = 0, blobs = 0, blobBytes = 0;
};

long long count(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  long long n = 0;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    n = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return n;
}

Rows rowsOf(const std::string& database) {
  Rows r;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    r.coordinates = count(db, "SELECT COUNT(*) FROM coordinate");
    r.altitudes = count(db, "SELECT COUNT(*) FROM altitude");
    r.states = count(db, "SELECT COUNT(*) FROM runState");
    r.blobs = count(db, "SELECT COUNT(*) FROM locationBlob");
    r.blobBytes = count(db, "SELECT TOTAL(LENGTH(blob)) FROM locationBlob");
  }
  sqlite3_close(db);
  return r;
}

// Runs `work` in a child and answers the seconds it reports (negative on failure).
template <class Work>
double inChild(Work work) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const double t = work();
    ssize_t w = ::write(fds[1], &t, sizeof t);
    (void)w;
    ::_exit(0);
  }
  ::close(fds[1]);
  double t = -1;
  if (::read(fds[0], &t, sizeof t) != sizeof t) t = -1;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return t;
}

// ---- the ride ----

// A home that has been launched once, as a rider's is: the seed database is
// in place, as the floor's is before its clock starts.
bool prepareHome(const std::string& home) {
  std::filesystem::remove_all(home);
  return inChild([&] {
           if (std::FILE* null = std::freopen("/dev/null", "w", stdout)) (void)null;
           cli::Options o;
           o.edition = "Pedaltrace";
           o.home = home;
           if (!cli::setUpPlatform(o)) return -1.0;
           cli::openHome(o);
           return cli::runParsed(parseLaunchCommand({})) == 0 ? 0.0 : -1.0;
         }) == 0.0;
}

double rideOnce(const std::string& track, const std::string& home, const std::string& launched) {
  std::filesystem::remove_all(home);
  std::filesystem::copy(launched, home, std::filesystem::copy_options::recursive);
  return inChild([&] {
    // What the ride prints is not the point here.
    if (std::FILE* null = std::freopen("/dev/null", "w", stdout)) (void)null;
    if (std::FILE* null = std::freopen("/dev/null", "w", stderr)) (void)null;
    cli::Options o;
    o.edition = "Pedaltrace";
    o.home = home;
    const auto begin = Clock::now();
    if (!cli::setUpPlatform(o)) return -1.0;
    cli::openHome(o);
    const int status = cli::runParsed(parseRideCommand("ride", {"--gpx", track, "--every", "5m"}));
    return status == 0 ? seconds(begin) : -1.0;
  });
}

// ---- the floor ----

struct FloorParse {
  std::vector<double> lat, lon, ele, time;
  std::string text;
  bool inPoint = false, inText = false;
};

void floorStart(void* user, const XML_Char* name, const XML_Char** atts) {
  auto& p = *static_cast<FloorParse*>(user);
  if (std::strcmp(name, "trkpt") == 0) {
    double la = 0, lo = 0;
    for (int i = 0; atts[i]; i += 2) {
      if (std::strcmp(atts[i], "lat") == 0) la = std::strtod(atts[i + 1], nullptr);
      if (std::strcmp(atts[i], "lon") == 0) lo = std::strtod(atts[i + 1], nullptr);
    }
    p.lat.push_back(la);
    p.lon.push_back(lo);
    p.ele.push_back(0);
    p.time.push_back(0);
    p.inPoint = true;
  } else if (p.inPoint && (std::strcmp(name, "ele") == 0 || std::strcmp(name, "time") == 0)) {
    p.inText = true;
    p.text.clear();
  }
}

void floorEnd(void* user, const XML_Char* name) {
  auto& p = *static_cast<FloorParse*>(user);
  if (std::strcmp(name, "trkpt") == 0) {
    p.inPoint = false;
  } else if (p.inText && std::strcmp(name, "ele") == 0) {
    p.ele.back() = std::strtod(p.text.c_str(), nullptr);
  } else if (p.inText && std::strcmp(name, "time") == 0) {
    // "2011-05-01T08:00:00Z": seconds of the day are enough for offsets.
    const char* t = p.text.c_str();
    if (p.text.size() >= 19) p.time.back() = std::atoi(t + 11) * 3600.0 + std::atoi(t + 14) * 60.0 + std::atof(t + 17);
  }
  p.inText = false;
}

void floorText(void* user, const XML_Char* s, int len) {
  auto& p = *static_cast<FloorParse*>(user);
  if (p.inText) p.text.append(s, static_cast<std::size_t>(len));
}

double floorOnce(const std::string& track, const std::string& dir, const Rows& rows) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string database = dir + "/floor.db";
  std::string error;
  if (!kelvo::createSeedDatabaseAtPath(database, &error)) {
    std::fprintf(stderr, "ride_bench: %s\n", error.c_str());
    return -1;
  }
  return inChild([&] {
    const auto begin = Clock::now();
    FloorParse p;
    XML_Parser x = XML_ParserCreate(nullptr);
    XML_SetUserData(x, &p);
    XML_SetElementHandler(x, floorStart, floorEnd);
    XML_SetCharacterDataHandler(x, floorText);
    std::FILE* f = std::fopen(track.c_str(), "rb");
    if (!f) return -1.0;
    std::vector<char> buf(1 << 16);
    for (;;) {
      const std::size_t n = std::fread(buf.data(), 1, buf.size(), f);
      const bool last = n < buf.size();
      if (XML_Parse(x, buf.data(), static_cast<int>(n), last) != XML_STATUS_OK) return -1.0;
      if (last) break;
    }
    std::fclose(f);
    XML_ParserFree(x);
    if (p.lat.empty()) return -1.0;

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return -1.0;
    sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
    sqlite3_exec(db,
                 "INSERT INTO run (routeID, activityID, startTime, startTimeZone, runTime, distance) "
                 "VALUES (0, 4, '2011-05-01 08:00:00.000', 'UTC', 0, 0)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *coord = nullptr, *alt = nullptr, *blob = nullptr, *state = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO coordinate (runID, sequenceID, timeOffset, latitude, longitude, distanceDelta, "
                       "speed) VALUES (1, ?, ?, ?, ?, ?, ?)",
                       -1, &coord, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO altitude (runID, sequenceID, timeOffset, altitude, distanceDelta, climbSpeed) "
                       "VALUES (1, ?, ?, ?, 0.0, ?)",
                       -1, &alt, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO locationBlob (runID, blobID, blob) VALUES (1, ?, ?)", -1, &blob, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO runState (runID, timeOffset, runState) VALUES (1, ?, ?)", -1, &state, nullptr);
    const std::size_t n = p.lat.size();
    for (long long i = 0; i < rows.coordinates; ++i) {
      const std::size_t k = static_cast<std::size_t>(i) % n;
      sqlite3_bind_int64(coord, 1, i);
      sqlite3_bind_double(coord, 2, p.time[k] - p.time[0]);
      sqlite3_bind_double(coord, 3, p.lat[k]);
      sqlite3_bind_double(coord, 4, p.lon[k]);
      sqlite3_bind_double(coord, 5, 5.0);
      sqlite3_bind_double(coord, 6, 5.0);
      sqlite3_step(coord);
      sqlite3_reset(coord);
    }
    for (long long i = 0; i < rows.altitudes; ++i) {
      const std::size_t k = static_cast<std::size_t>(i) % n;
      sqlite3_bind_int64(alt, 1, i);
      sqlite3_bind_double(alt, 2, p.time[k] - p.time[0]);
      sqlite3_bind_double(alt, 3, p.ele[k]);
      sqlite3_bind_double(alt, 4, k > 0 ? p.ele[k] - p.ele[k - 1] : 0.0);
      sqlite3_step(alt);
      sqlite3_reset(alt);
    }
    // The raw records: five doubles a fix, in blobs of the ride's size.
    const long long perBlob = rows.blobs > 0 ? rows.blobBytes / rows.blobs : 0;
    std::vector<double> record;
    std::size_t next = 0;
    for (long long b = 0; b < rows.blobs; ++b) {
      record.clear();
      while (static_cast<long long>(record.size() * sizeof(double)) < perBlob) {
        const std::size_t k = next++ % n;
        record.insert(record.end(), {p.time[k], p.lat[k], p.lon[k], p.ele[k], 5.0});
      }
      sqlite3_bind_int64(blob, 1, b);
      sqlite3_bind_blob(blob, 2, record.data(), static_cast<int>(perBlob), SQLITE_TRANSIENT);
      sqlite3_step(blob);
      sqlite3_reset(blob);
    }
    for (long long i = 0; i < rows.states; ++i) {
      sqlite3_bind_double(state, 1, static_cast<double>(i));
      sqlite3_bind_int(state, 2, i % 2 == 0 ? 1 : 2);
      sqlite3_step(state);
      sqlite3_reset(state);
    }
    sqlite3_exec(db, "UPDATE run SET runTime=1 WHERE runID=1", nullptr, nullptr, nullptr);
    sqlite3_finalize(coord);
    sqlite3_finalize(alt);
    sqlite3_finalize(blob);
    sqlite3_finalize(state);
    const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK ? seconds(begin) : -1.0;
  });
}

long long fixesIn(const std::string& track) {
  std::FILE* f = std::fopen(track.c_str(), "rb");
  if (!f) return 0;
  long long n = 0;
  std::vector<char> buf(1 << 16);
  std::string carry;
  for (std::size_t got; (got = std::fread(buf.data(), 1, buf.size(), f)) > 0;) {
    carry.append(buf.data(), got);
    for (std::size_t at = 0; (at = carry.find("<trkpt", at)) != std::string::npos; at += 6) ++n;
    carry.erase(0, carry.size() > 5 ? carry.size() - 5 : 0);
  }
  std::fclose(f);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  std::vector<std::string> tracks;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      tracks.push_back(argv[i]);
    }
  }
  if (tracks.empty()) {
    std::fprintf(stderr, "usage: ride_bench [--runs N] TRACK.gpx ...\n");
    return 2;
  }
  const std::string scratch =
      (std::filesystem::temp_directory_path() / ("kelvo-ride-bench-" + std::to_string(::getpid()))).string();
  std::printf(
      "ride_bench: kelvo ride in process (launch, every fix, Done, release) beside the floor\n"
      "(expat parse + the same rows inserted in one transaction); best of %d\n",
      runs);
  std::printf("%-28s %8s %10s %10s %12s %12s %8s\n", "track", "fixes", "ride cpu s", "floor cpu s", "ride us/fix",
              "floor us/fix", "ride/floor");
  struct Result {
    long long fixes;
    double ride;
  };
  std::vector<Result> results;
  const std::string launched = scratch + "/launched";
  if (!prepareHome(launched)) {
    std::fprintf(stderr, "ride_bench: the first launch failed\n");
    return 1;
  }
  for (const std::string& track : tracks) {
    const long long fixes = fixesIn(track);
    double ride = 1e99, floor = 1e99;
    Rows rows;
    for (int r = 0; r < runs; ++r) {
      const double t = rideOnce(track, scratch + "/home", launched);
      if (t < 0) {
        std::fprintf(stderr, "ride_bench: the ride of %s failed\n", track.c_str());
        return 1;
      }
      ride = std::min(ride, t);
      if (r == 0) rows = rowsOf(scratch + "/home/Documents/Kelvo.db");
    }
    for (int r = 0; r < runs; ++r) {
      const double t = floorOnce(track, scratch + "/floor", rows);
      if (t < 0) {
        std::fprintf(stderr, "ride_bench: the floor of %s failed\n", track.c_str());
        return 1;
      }
      floor = std::min(floor, t);
    }
    const std::string name = std::filesystem::path(track).filename().string();
    std::printf("%-28s %8lld %10.3f %10.3f %12.1f %12.1f %8.1f\n", name.c_str(), fixes, ride, floor,
                ride / static_cast<double>(fixes) * 1e6, floor / static_cast<double>(fixes) * 1e6, ride / floor);
    std::printf("%-28s %8s rows: %lld coordinates, %lld altitudes, %lld raw-record blobs, %lld states\n", "", "",
                rows.coordinates, rows.altitudes, rows.blobs, rows.states);
    results.push_back({fixes, ride});
  }
  auto shortest = std::min_element(results.begin(), results.end(), [](auto& a, auto& b) { return a.fixes < b.fixes; });
  auto longest = std::max_element(results.begin(), results.end(), [](auto& a, auto& b) { return a.fixes < b.fixes; });
  if (longest->fixes > shortest->fixes) {
    const double perShort = shortest->ride / static_cast<double>(shortest->fixes);
    const double perLong = longest->ride / static_cast<double>(longest->fixes);
    const double marginal = (longest->ride - shortest->ride) / static_cast<double>(longest->fixes - shortest->fixes);
    std::printf("time per fix, %lld fixes vs %lld: %.1f us vs %.1f us, ratio %.2f (cost of one more fix: %.1f us)\n",
                longest->fixes, shortest->fixes, perLong * 1e6, perShort * 1e6, perLong / perShort, marginal * 1e6);
  }
  std::filesystem::remove_all(scratch);
  return 0;
}
