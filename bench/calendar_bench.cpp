// The calendar store on calendar files of two sizes (17 and 200 MB by default, events of about 3.5 KB as
// long rides have them): another program's file with LF lines, which the first save writes whole, and one
// the store wrote, which it changes in place. Each run is a process of its own: a read of the calendar (one
// event found), then one event saved. Printed: processor seconds and peak resident memory above an empty
// process's, against the file's size (the goal: memory at most about once the file, and both growing in
// proportion to it from one size to the other).
//
//   calendar_bench [--mb N,N]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
  std::vector<unsigned long> sizesMB = {17, 200};
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--mb") == 0) {
      sizesMB.clear();
      for (const char* p = argv[++i]; *p;) {
        char* end = nullptr;
        sizesMB.push_back(std::strtoul(p, &end, 10));
        p = *end == ',' ? end + 1 : end;
        if (end == p && *p) break;
      }
    }
  }
  const std::string home = std::filesystem::temp_directory_path() / ("calendar_bench." + std::to_string(::getpid()));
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
    for (unsigned long mb : sizesMB) {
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
  std::filesystem::remove_all(home);
  return 0;
}
