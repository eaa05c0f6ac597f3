#pragma once
// What the whole-process benchmarks share: a kelvo process timed in processor
// seconds, a synthetic 1 Hz GPX track, and a home's database filled with
// copies of the rides recorded into it.

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace benchhome {

// ---- processes ----

// What a process cost: processor seconds (user + system), wall seconds and the bytes it handed to write
// calls (the kernel's count, whatever file or pipe they went to); cpu -1 when it failed.
struct Cost {
  double cpu = -1, wall = 0;
  long long written = 0;
};

// Runs `args` with its output thrown away.
inline Cost measure(const std::vector<std::string>& args) {
  Cost cost;
  std::fflush(stdout);
  timespec began{}, ended{};
  ::clock_gettime(CLOCK_MONOTONIC, &began);
  const pid_t pid = ::fork();
  if (pid < 0) return cost;
  if (pid == 0) {
    if (std::FILE* null = std::freopen("/dev/null", "w", stdout)) (void)null;
    if (std::FILE* null = std::freopen("/dev/null", "w", stderr)) (void)null;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Its count of bytes written is read while the ended process is still there to be read.
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
      if (key == "wchar:") cost.written = value;
    }
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return cost;
  ::clock_gettime(CLOCK_MONOTONIC, &ended);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  cost.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  cost.wall = static_cast<double>(ended.tv_sec - began.tv_sec) + (ended.tv_nsec - began.tv_nsec) / 1e9;
  return cost;
}

// Runs `args` with its output thrown away; the processor seconds it took, or -1 when it failed.
inline double run(const std::vector<std::string>& args) { return measure(args).cpu; }

// The kelvo program of the build the benchmark belongs to: the one in the folder above its own.
inline std::string kelvoBesideBench() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path().parent_path() / "kelvo").string();
}

// ---- tracks ----

// One GPX track point at `when` (Unix seconds), with its line end.
inline std::string trackPoint(double lat, double lon, double ele, double when) {
  const auto at = static_cast<time_t>(when);
  tm utc{};
  ::gmtime_r(&at, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
  char line[200];
  std::snprintf(line, sizeof line, "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>%s</time></trkpt>\n", lat, lon,
                ele, stamp);
  return line;
}

// A 1 Hz ride of `seconds`: a gently turning path at 4 to 6 m/s over rolling hills. `seed` shifts the
// rhythm of speed and hills, so that two tracks of one length differ. It starts at `start` (Unix seconds).
inline void writeTrack(const std::string& path, int seconds, int seed, double start) {
  std::ofstream out(path);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gpx version=\"1.1\" creator=\"kelvo bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
         "<trk><trkseg>\n";
  double lat = 45.0, lon = 7.0, heading = 0.3, climbed = 0;
  for (int t = 0; t <= seconds; ++t) {
    if (t > 0) {
      const double speed = 5.0 + std::sin(t / (300.0 + 20.0 * seed));
      heading += 0.002 * std::sin(t / 900.0);
      lat += speed * std::cos(heading) / 111195.0;
      lon += speed * std::sin(heading) / (111195.0 * std::cos(lat * M_PI / 180.0));
      climbed += speed;
    }
    const double ele = 300.0 + 40.0 * std::sin(climbed / (2500.0 + 100.0 * seed)) + 10.0 * std::sin(climbed / 700.0);
    out << trackPoint(lat, lon, ele, start + t);
  }
  out << "</trkseg></trk>\n</gpx>\n";
}

// ---- homes ----

inline bool exec(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  std::fprintf(stderr, "bench: %s: %s\n", message ? message : "failed", sql.c_str());
  sqlite3_free(message);
  return false;
}

inline std::vector<std::string> columnsOf(sqlite3* db, const std::string& table) {
  std::vector<std::string> columns;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, ("PRAGMA table_info(" + table + ")").c_str(), -1, &s, nullptr) == SQLITE_OK) {
    while (sqlite3_step(s) == SQLITE_ROW)
      columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
  }
  sqlite3_finalize(s);
  return columns;
}

// Copies of ride `from`: each a new run row (the columns in `set` given as SQL over the copy's number i and
// the original's columns) with its series copied.
class Copier {
 public:
  explicit Copier(sqlite3* db) : db_(db) {
    for (const char* t : {"coordinate", "altitude", "runState", "stopDetection"}) series_[t] = columnsOf(db, t);
    runColumns_ = columnsOf(db, "run");
  }

  bool copy(int from, int count, const std::map<std::string, std::string>& set) {
    std::string names, values;
    for (const std::string& c : runColumns_) {
      if (c == "runID") continue;
      names += (names.empty() ? "" : ", ") + c;
      auto it = set.find(c);
      values += (values.empty() ? "" : ", ") + (it == set.end() ? c : it->second);
    }
    for (int i = 1; i <= count; ++i) {
      std::string sql =
          "INSERT INTO run (" + names + ") SELECT " + values + " FROM run WHERE runID=" + std::to_string(from);
      for (std::size_t at; (at = sql.find("$i")) != std::string::npos;) sql.replace(at, 2, std::to_string(i));
      if (!exec(db_, sql)) return false;
      const long long id = sqlite3_last_insert_rowid(db_);
      for (const auto& [table, columns] : series_) {
        std::string list, select;
        for (const std::string& c : columns) {
          list += (list.empty() ? "" : ", ") + c;
          select += (select.empty() ? "" : ", ") + (c == "runID" ? std::to_string(id) : c);
        }
        if (!exec(db_, "INSERT INTO " + table + " (" + list + ") SELECT " + select + " FROM " + table +
                           " WHERE runID=" + std::to_string(from)))
          return false;
      }
    }
    return true;
  }

 private:
  sqlite3* db_;
  std::map<std::string, std::vector<std::string>> series_;
  std::vector<std::string> runColumns_;
};

}  // namespace benchhome
