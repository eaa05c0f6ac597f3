// The calendar store on calendar files of two sizes (17 and 200 MB by default, events of about 3.5 KB as
// long rides have them): another program's file with LF lines, which the first save writes whole, and one
// the store wrote, which it changes in place. Each run is a process of its own: a read of the calendar (one
// event found), then one event saved. Printed: processor seconds and peak resident memory above an empty
// process's, against the file's size (the goal: memory at most about once the file, and both growing in
// proportion to it from one size to the other).
//
// Then events added one after another to another program's 5 MB calendar that the store does not write so (its
// last line in lower case, or 1 MB of text after it), 250 and 1,000 of them in a process (--adds): processor
// seconds and the exponent between the sizes (about 1 when each addition costs the same whatever the file has
// become, 2 when it costs the file).
//
// Then the calendar screen's actions as whole `kelvo script` processes on homes of 1,250 and 5,000 rides of one
// route, with every item the title and notes offer (the race against the route's best, median and worst, the
// competitors, the splits, the map and GPX links, whose uploads each ride queues), or with a new home's items
// (--items new): "Add All Rides Now", "Remove All Rides Now", an edit of a synced ride and its deletion, each
// beside the screen opened with no action. Printed: the median processor seconds of --runs (3) at each size,
// the sizes run in turn, and the exponent between them (about 1 when the cost grows with the rides, 2 with
// their square).
//
//   calendar_bench [--mb N,N] [--rides N,N] [--only files|irregular|rides] [--items every|new] [--kelvo PATH]
//                  [--runs N] [--actions N,N] (0 opened, 1 Add All, 2 Remove All, 3 edit, 4 delete) [--offline]
//                  [--adds N,N]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BenchHome.h"
#include "BigCalendar.h"
#include "ek/EventStore.h"
#include "ns/FileManager.h"

namespace {

struct Figures {
  double cpu = -1;  // processor seconds, -1 when the child failed
  double peakMB = 0;
};

// Runs `work` in a child process; its processor seconds and peak resident memory.
Figures inChild(const std::function<int()>& work) {
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) ::_exit(work());
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return {seconds(usage.ru_utime) + seconds(usage.ru_stime), static_cast<double>(usage.ru_maxrss) / 1024.0};
}

std::vector<unsigned long> numbers(const char* text) {
  std::vector<unsigned long> list;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    list.push_back(std::strtoul(p, &end, 10));
    if (end == p) break;
    p = *end == ',' ? end + 1 : end;
  }
  return list;
}

// ---- the screen's actions on homes of many rides ----

namespace fs = std::filesystem;

std::string gKelvo;

// With --offline the commands queue and send no upload: the calendar's own work, without the rides' map files,
// which no host of the bench takes, queued and tried again and again by the upload passes.
bool gOffline = false;

std::vector<std::string> kelvoIn(const std::string& home, const std::vector<std::string>& args) {
  std::vector<std::string> all = {gKelvo, "--home", home, "--now", "2026-06-01T08:00:00Z"};
  if (gOffline) all.emplace_back("--offline");
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

// Every item the calendar screen offers for the event's title, and for its notes.
constexpr const char* kEveryTitleItem = "16,11,0,2,3,4,5,12,9,10,18,19,7,6,1,8,20,14,15,21";
constexpr const char* kEveryNotesItem = "16,11,0,2,3,4,5,12,9,10,18,19,7,6,1,8,20,14,15,17,21,22";
bool gEveryItem = true;

// A home of `rides` rides of one route raced against its own rides, each of its own run time, a day apart,
// and calendar sync on with every item of the title and notes, or a new home's: one recorded 20-minute ride
// and copies of it.
bool makeRoutedHome(const std::string& home, int rides, const std::string& track) {
  fs::remove_all(home);
  if (benchhome::run(kelvoIn(home, {"ride", "--gpx", track, "--every", "0"})) < 0) return false;
  sqlite3* db = nullptr;
  if (sqlite3_open((home + "/Documents/Kelvo.db").c_str(), &db) != SQLITE_OK) return false;
  benchhome::Copier copier(db);
  bool ok = benchhome::exec(db, "BEGIN") &&
            benchhome::exec(db,
                            "INSERT INTO route (name, bmwEnabled, competitorsEnabled, officialEnabled, showMapIcons, "
                            "showGraphsIcons, officialDistance, officialTime, useOfficialDistance) "
                            "VALUES ('Loop', 1, 1, 0, 1, 1, 0, 0, 0)") &&
            benchhome::exec(db, "UPDATE run SET routeID=(SELECT MAX(routeID) FROM route), notes='Windy.'") &&
            copier.copy(1, rides - 1,
                        {{"startTime", "strftime('%Y-%m-%d %H:%M:%f', startTime, '-' || $i || ' days')"},
                         {"runTime", "runTime + ($i * 37) % 301"}}) &&
            benchhome::exec(db, "UPDATE calendar SET syncEnabled=1 WHERE key=1") &&
            (!gEveryItem || benchhome::exec(db, std::string("UPDATE calendar SET titleItems='") + kEveryTitleItem +
                                                    "', noteItems='" + kEveryNotesItem + "' WHERE key=1")) &&
            benchhome::exec(db, "COMMIT");
  sqlite3_close(db);
  return ok;
}

int countOf(const std::string& home, const char* sql) {
  sqlite3* db = nullptr;
  int value = -1;
  if (sqlite3_open((home + "/Documents/Kelvo.db").c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      value = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return value;
}

int gRuns = 3;
std::vector<unsigned long> gActions;  // the actions timed, by their place in the table; empty: all

bool timed(std::size_t action) {
  return gActions.empty() || std::find(gActions.begin(), gActions.end(), action) != gActions.end();
}

// The processor seconds of the script on a fresh copy of `home`; -1 when it failed.
double scriptCost(const std::string& scratch, const std::string& home, const std::string& script) {
  const std::string copy = scratch + "/run-home";
  fs::remove_all(copy);
  fs::copy(home, copy, fs::copy_options::recursive);
  const double cpu = benchhome::run(kelvoIn(copy, {"script", script}));
  fs::remove_all(copy);
  return cpu;
}

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  for (double v : values)
    if (v < 0) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t m = values.size() / 2;
  return values.size() % 2 ? values[m] : (values[m - 1] + values[m]) / 2;
}

// A row of costs at the sizes, and the exponent between the first and the last.
void printCosts(const char* name, const std::vector<double>& costs, const std::vector<unsigned long>& sizes) {
  std::printf("%-36s", name);
  for (double c : costs) c < 0 ? std::printf(" %10s", "failed") : std::printf(" %8.2f s", c);
  const std::size_t last = costs.size() - 1;
  if (last > 0 && costs[0] > 0 && costs[last] > 0) {
    std::printf("   %5.2f", std::log(costs[last] / costs[0]) /
                                std::log(static_cast<double>(sizes[last]) / static_cast<double>(sizes[0])));
  }
  std::printf("\n");
  std::fflush(stdout);
}

void irregularBench(const std::string& path, const std::vector<unsigned long>& adds) {
  struct Form {
    const char* name;
    std::function<void(std::string& end)> make;  // from the file's "END:VCALENDAR\n"
  };
  const Form forms[] = {
      {"its last line in lower case", [](std::string& end) { end = "end:vcalendar\n"; }},
      {"1 MB of text after its end", [](std::string& end) { end += std::string(1u << 20, 'p') + "\n"; }},
  };
  std::printf("\n%-36s", "adds to another program's 5 MB");
  for (unsigned long n : adds) std::printf(" %10lu", n);
  std::printf("   exponent   (processor s)\n");
  for (const Form& form : forms) {
    std::vector<double> costs;
    for (unsigned long n : adds) {
      kelvo::test::writeBigCalendar(path, 5u << 20, kelvo::test::CalendarWriter::otherLF);
      std::string end = "END:VCALENDAR\n";
      form.make(end);
      fs::resize_file(path, fs::file_size(path) - 14);
      std::ofstream(path, std::ios::binary | std::ios::app) << end;
      costs.push_back(inChild([&] {
                        ek::EventStore store;
                        for (unsigned long i = 0; i < n; ++i) {
                          auto event = ek::Event::eventWithEventStore(store);
                          event->setTitle("Cycling 1:02:03 25.4 km");
                          event->setNotes(kelvo::test::bigCalendarNotes());
                          event->setStartDate(ns::Date::dateWithTimeIntervalSince1970(1304229600.0 + 86400.0 * i));
                          event->setEndDate(event->startDate()->dateByAddingTimeInterval(3600));
                          event->setCalendar(store.defaultCalendarForNewEvents());
                          if (!store.saveEvent_span_error(event, ek::kSpanThisEvent, nullptr)) return 1;
                        }
                        return 0;
                      }).cpu);
    }
    printCosts(form.name, costs, adds);
  }
}

void ridesBench(const std::string& scratch, const std::vector<unsigned long>& rides) {
  const std::string track = scratch + "/ride-20min.gpx";
  benchhome::writeTrack(track, 1200, 1, 1304236800.0);
  const auto script = [&](const char* name, const std::string& steps) {
    const std::string path = scratch + "/" + name;
    std::ofstream(path) << steps;
    return path;
  };
  const std::string toScreen = "launch\ntap More\ntap Settings\nrow 2 6\n";
  const std::string toRide = "launch\ntab 3\nrow 0 0\nrow 0 0\nrow 0 0\ntap Edit\n";
  struct Action {
    const char* name;
    bool synced;  // on the home with every ride's event
    std::string script;
  };
  const std::vector<Action> actions = {
      {"calendar screen opened (no action)", false, script("open.script", toScreen)},
      {"Add All Rides Now", false, script("add.script", toScreen + "row 1 0\nalert 1\nwait 60s\n")},
      {"Remove All Rides Now", true, script("remove.script", toScreen + "row 1 1\nalert 1\nwait 60s\n")},
      {"a synced ride edited", true, script("edit.script", toRide + "row 0 0\nspin-date 60\nback\n")},
      {"a synced ride deleted", true, script("delete.script", toRide + "row 1 0\nalert 1\n")},
  };
  std::vector<std::string> homes;
  for (unsigned long n : rides) {
    const std::string home = scratch + "/rides-" + std::to_string(n), synced = home + "-synced";
    if (!makeRoutedHome(home, static_cast<int>(n), track)) {
      std::fprintf(stderr, "calendar_bench: cannot make a home of %lu rides\n", n);
      return;
    }
    fs::remove_all(synced);
    fs::copy(home, synced, fs::copy_options::recursive);
    if (benchhome::run(kelvoIn(synced, {"script", actions[1].script})) < 0 ||
        countOf(synced, "SELECT COUNT(*) FROM run WHERE calendarEventID<>''") != static_cast<int>(n)) {
      std::fprintf(stderr, "calendar_bench: the sync of %lu rides did not give each an event\n", n);
      return;
    }
    homes.push_back(home);
  }
  // The sizes in turn within each round, so that a machine busier at one moment weighs on both alike.
  std::vector<std::vector<std::vector<double>>> runs(actions.size(), std::vector<std::vector<double>>(rides.size()));
  for (int round = 0; round < gRuns; ++round)
    for (std::size_t a = 0; a < actions.size(); ++a)
      for (std::size_t i = 0; i < rides.size() && timed(a); ++i)
        runs[a][i].push_back(
            scriptCost(scratch, actions[a].synced ? homes[i] + "-synced" : homes[i], actions[a].script));
  for (const std::string& home : homes) {
    fs::remove_all(home);
    fs::remove_all(home + "-synced");
  }
  std::printf("\n%-36s", gEveryItem ? "rides of one route, every item" : "rides of one route, new home's items");
  for (unsigned long n : rides) std::printf(" %10lu", n);
  std::printf("   exponent   (processor s, median of %d, sizes in turn)\n", gRuns);
  for (std::size_t a = 0; a < actions.size(); ++a) {
    if (!timed(a)) continue;
    std::vector<double> costs;
    for (const std::vector<double>& r : runs[a]) costs.push_back(median(r));
    printCosts(actions[a].name, costs, rides);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<unsigned long> sizesMB = {17, 200};
  std::vector<unsigned long> rides = {1250, 5000};
  std::vector<unsigned long> adds = {250, 1000};
  std::string only;
  gKelvo = benchhome::kelvoBesideBench();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--offline") == 0) {
      gOffline = true;
      continue;
    }
    if (i + 1 >= argc) break;
    if (std::strcmp(argv[i], "--mb") == 0)
      sizesMB = numbers(argv[++i]);
    else if (std::strcmp(argv[i], "--rides") == 0)
      rides = numbers(argv[++i]);
    else if (std::strcmp(argv[i], "--only") == 0)
      only = argv[++i];
    else if (std::strcmp(argv[i], "--items") == 0)
      gEveryItem = std::strcmp(argv[++i], "new") != 0;
    else if (std::strcmp(argv[i], "--kelvo") == 0)
      gKelvo = argv[++i];
    else if (std::strcmp(argv[i], "--actions") == 0)
      gActions = numbers(argv[++i]);
    else if (std::strcmp(argv[i], "--adds") == 0)
      adds = numbers(argv[++i]);
    else if (std::strcmp(argv[i], "--runs") == 0)
      gRuns = std::atoi(argv[++i]);
  }
  const std::string home = std::filesystem::temp_directory_path() / ("calendar_bench." + std::to_string(::getpid()));
  if (only == "rides") {
    std::filesystem::create_directories(home);
    ridesBench(home, rides);
    std::filesystem::remove_all(home);
    return 0;
  }
  std::filesystem::create_directories(home + "/Calendars");
  ns::FileManager::setupHome(home);
  const std::string path = ek::EventStore::pathForCalendar(ek::Calendar("Calendar", ek::kCalendarTypeLocal, true));

  const Figures floor = inChild([] { return 0; });
  std::printf("empty process: %.1f MB peak\n", floor.peakMB);
  std::printf("%-28s %6s %8s %8s %10s %10s\n", "calendar", "MB", "events", "cpu s", "above MB", "x file");
  struct Kind {
    const char* name;
    kelvo::test::CalendarWriter writer;
  };
  for (const Kind& kind : {Kind{"another program's, LF", kelvo::test::CalendarWriter::otherLF},
                           Kind{"the store's own", kelvo::test::CalendarWriter::kelvo}}) {
    for (unsigned long mb : only == "irregular" ? std::vector<unsigned long>{} : sizesMB) {
      const std::size_t events = kelvo::test::writeBigCalendar(path, static_cast<std::uint64_t>(mb) << 20, kind.writer);
      const Figures f = inChild([&] {
        ek::EventStore store;
        if (!store.eventWithIdentifier(kelvo::test::bigCalendarIdentifier(events - 1))) return 1;
        auto event = ek::Event::eventWithEventStore(store);
        event->setTitle("Cycling 1:02:03 25.4 km");
        event->setStartDate(ns::Date::dateWithTimeIntervalSince1970(1304229600));
        event->setEndDate(event->startDate()->dateByAddingTimeInterval(3600));
        event->setCalendar(store.defaultCalendarForNewEvents());
        return store.saveEvent_span_error(event, ek::kSpanThisEvent, nullptr) ? 0 : 1;
      });
      if (f.cpu < 0) {
        std::printf("%-28s %6lu   failed\n", kind.name, mb);
        continue;
      }
      const double above = f.peakMB - floor.peakMB;
      std::printf("%-28s %6lu %8zu %8.2f %10.1f %10.2f\n", kind.name, mb, events, f.cpu, above,
                  above / static_cast<double>(mb));
    }
  }
  if (only.empty() || only == "irregular") irregularBench(path, adds);
  if (only.empty()) ridesBench(home, rides);
  std::filesystem::remove_all(home);
  return 0;
}
