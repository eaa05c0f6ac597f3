// Any bytes as a calendar file under the event store: an event added, one the file held written again
// longer and taken out, and the added one taken out. After every step the file reads whole, holds exactly
// the events expected, and nothing is left beside it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ek/EventStore.h"
#include "ns/FileManager.h"
#include "ns/StringEncoding.h"

namespace {

namespace fs = std::filesystem;

// The static flag makes this run once per process. The path buffer is static too: mkdtemp writes
// the real folder name over the X's, and the exit handler can then read it without a capture.
void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  static char home[] = "/tmp/kelvo-calendar-fuzz-XXXXXX";
  if (!::mkdtemp(home)) std::abort();
  ns::FileManager::setupHome(home);
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(home, ignored);
  });
}

// A file that can't be opened gives an empty string, so a missing calendar reads as one without
// events.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sorting makes the comparison ignore the order of events in the file. Repeated identifiers are
// kept, so a lost or doubled event still shows.
std::vector<std::string> identifiers(const std::string& text, bool* damaged) {
  std::vector<std::string> ids;
  for (const ek::Event& e : ek::readICalendar(text, damaged)) ids.push_back(e.eventIdentifier());
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The expected list comes by value because it is sorted here, which leaves the caller's own list
// in its order. Damage reported by the reader fails the check even when the identifiers match.
void expectFile(const std::string& path, std::vector<std::string> expected) {
  bool damaged = false;
  std::sort(expected.begin(), expected.end());
  if (identifiers(readFile(path), &damaged) != expected || damaged) std::abort();
  for (const auto& entry : fs::directory_iterator(ek::EventStore::calendarsDirectory())) {
    if (entry.path().extension() == ".undo") std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setUpOnce();
  const std::string directory = ek::EventStore::calendarsDirectory();
  std::error_code ec;
  // The folder is emptied and the reset called before a store is constructed, so that one input's
  // events don't reach the next.
  fs::remove_all(directory, ec);
  fs::create_directories(directory, ec);
  ek::EventStore::resetForTesting();
  ek::EventStore store;
  const auto calendar = store.defaultCalendarForNewEvents();
  const std::string path = ek::EventStore::pathForCalendar(*calendar);
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the first save.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  // What the store reads of it: nothing of a file that is not UTF-8 text.
  bool damaged = false;
  // The damage flag is ignored here, since raw input may well be damaged. Only what the store has
  // written must read whole.
  std::vector<std::string> expected = ns::isValidUTF8(text) ? identifiers(text, &damaged) : std::vector<std::string>();

  auto added = ek::Event::eventWithEventStore(store);
  added->setTitle("Added");
  // The two times are 3600 seconds apart, an event of one hour.
  added->setStartDate(ns::Date::dateWithTimeIntervalSince1970(1304236800.0));
  added->setEndDate(ns::Date::dateWithTimeIntervalSince1970(1304240400.0));
  added->setCalendar(calendar);
  if (!store.saveEvent_span_error(added, ek::kSpanThisEvent, nullptr)) std::abort();
  expected.push_back(added->eventIdentifier());
  expectFile(path, expected);

  const auto held = std::find_if(expected.begin(), expected.end(),
                                 [&](const std::string& id) { return !id.empty() && id != added->eventIdentifier(); });
  if (held != expected.end()) {
    const std::string id = *held;
    auto event = store.eventWithIdentifier(id);
    if (!event) std::abort();
    event->setTitle(event->title() + ", and a little more");
    // An event read from arbitrary bytes may have no end, or one before its start. It is given its
    // start as its end, because the save below must succeed.
    if (!event->endDate() || *event->endDate() < *event->startDate()) event->setEndDate(event->startDate());
    if (!store.saveEvent_span_error(event, ek::kSpanThisEvent, nullptr)) std::abort();
    // The edit changes the title but not the identifier, so the same list is expected again.
    expectFile(path, expected);
    if (!store.removeEvent_span_error(event, ek::kSpanThisEvent, nullptr)) std::abort();
    // This erases one occurrence only: if the file held the same identifier twice, the second is
    // still expected after the removal.
    expected.erase(std::find(expected.begin(), expected.end(), id));
    expectFile(path, expected);
  }
  if (!store.removeEvent_span_error(added, ek::kSpanThisEvent, nullptr)) std::abort();
  expected.erase(std::find(expected.begin(), expected.end(), added->eventIdentifier()));
  expectFile(path, expected);
  return 0;
}
