// The calendar event store: events saved to, found in, moved between and
// removed from per-calendar iCalendar files, and damaged files read safely.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "BigCalendar.h"
#include "ek/EventStore.h"
#include "ns/DateFormatter.h"
#include "ns/DiskFaults.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/HomeFiles.h"
#include "ns/Locale.h"
#include "ns/TimeZone.h"
#include "support/TestHost.h"

namespace KELVO_FILE_NS {

using kelvo::test::TestHost;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& text) {
  ns::FileManager::defaultManager().createDirectoryAtPath(ek::EventStore::calendarsDirectory(), true);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The bytes this process has handed to write calls so far.
std::uint64_t bytesWritten() {
  std::ifstream in("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (in >> key >> value) {
    if (key == "wchar:") return value;
  }
  ADD_FAILURE() << "no wchar in /proc/self/io";
  return 0;
}

// Runs `work` in a child process held at the pause point `point` and ended there by the kernel (SIGKILL).
// True when it was held there.
bool endedAt(const char* point, const std::function<void()>& work) {
  int pipe[2];
  if (::pipe(pipe) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    ::dup2(pipe[1], STDERR_FILENO);
    ::setenv("KELVO_PAUSE_AT", point, 1);
    work();
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string said;
  char piece[256];
  for (ssize_t n; said.find("kelvo: paused at") == std::string::npos && (n = ::read(pipe[0], piece, sizeof piece)) > 0;)
    said.append(piece, static_cast<std::size_t>(n));
  ::close(pipe[0]);
  if (child > 0) ::kill(child, SIGKILL);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  return child > 0 && said.find("kelvo: paused at") != std::string::npos && WIFSIGNALED(status);
}

// The identifiers of the calendar file's events, as a fresh read gives them; a damaged file fails.
std::vector<std::string> identifiersInFile(const std::string& path) {
  bool damaged = false;
  std::vector<std::string> ids;
  for (const ek::Event& e : ek::readICalendar(readFile(path), &damaged)) ids.push_back(e.eventIdentifier());
  EXPECT_FALSE(damaged) << readFile(path);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The text without the store's free space: the components it leaves where an event was taken out.
std::string withoutFreeSpace(std::string text) {
  for (std::size_t at; (at = text.find("BEGIN:X-KELVO-FREE\r\n")) != std::string::npos;) {
    const std::size_t end = text.find("END:X-KELVO-FREE\r\n", at);
    if (end == std::string::npos) break;
    text.erase(at, end + std::strlen("END:X-KELVO-FREE\r\n") - at);
  }
  return text;
}

class EventStoreTest : public ::testing::Test {
 protected:
  ~EventStoreTest() override { ek::EventStore::resetForTesting(); }

  std::shared_ptr<ek::Event> newEvent(std::shared_ptr<ek::Calendar> calendar) {
    auto event = ek::Event::eventWithEventStore(store_);
    event->setTitle("Morning ride");
    event->setStartDate(TestHost::kDefaultStart);
    event->setEndDate(TestHost::kDefaultStart.dateByAddingTimeInterval(3600));
    event->setCalendar(std::move(calendar));
    return event;
  }

  TestHost host_;
  ek::EventStore store_;
};

TEST_F(EventStoreTest, DefaultCalendarIsOneWritableLocalCalendar) {
  auto calendars = store_.calendars();
  ASSERT_EQ(calendars.size(), 1u);
  EXPECT_EQ(calendars[0]->title(), "Calendar");
  EXPECT_EQ(calendars[0]->type(), ek::kCalendarTypeLocal);
  EXPECT_TRUE(calendars[0]->allowsContentModifications());
  EXPECT_TRUE(store_.defaultCalendarForNewEvents()->isSameCalendar(*calendars[0]));
}

TEST_F(EventStoreTest, SavedEventRoundTripsThroughItsFile) {
  auto event = newEvent(store_.defaultCalendarForNewEvents());
  // Text that needs escaping and folding, and a multi-byte character at a fold.
  event->setTitle("Ride; fast, then slow \\ done");
  event->setLocation("Hill Loop");
  event->setNotes("Line one\nLine two " + std::string(80, 'x') + "\xC3\xA9" + std::string(70, 'y'));
  ns::Error error;
  ASSERT_TRUE(store_.saveEvent_span_error(event, ek::kSpanThisEvent, &error)) << error.localizedDescription;
  ASSERT_EQ(event->eventIdentifier().size(), 36u);

  std::string text = readFile(ek::EventStore::pathForCalendar(*store_.defaultCalendarForNewEvents()));
  EXPECT_EQ(text.rfind("BEGIN:VCALENDAR\r\n", 0), 0u);
  EXPECT_NE(text.find("DTSTART:20110501T080000Z\r\n"), std::string::npos);
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    EXPECT_LE(end - start, 75u);
  }

  ek::EventStore other;
  auto found = other.eventWithIdentifier(event->eventIdentifier());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->title(), event->title());
  EXPECT_EQ(found->location(), "Hill Loop");
  EXPECT_EQ(found->notes(), event->notes());
  EXPECT_EQ(found->startDate(), event->startDate());
  EXPECT_EQ(found->endDate(), event->endDate());
  EXPECT_FALSE(found->allDay());
  EXPECT_EQ(found->calendar()->title(), "Calendar");

  // Saving again updates in place.
  found->setTitle("Evening ride");
  ASSERT_TRUE(other.saveEvent_span_error(found, ek::kSpanThisEvent, nullptr));
  EXPECT_EQ(store_.eventWithIdentifier(event->eventIdentifier())->title(), "Evening ride");
  EXPECT_EQ(found->eventIdentifier(), event->eventIdentifier());
}

TEST_F(EventStoreTest, AllDayEventKeepsItsDay) {
  auto event = newEvent(store_.defaultCalendarForNewEvents());
  event->setAllDay(true);
  ASSERT_TRUE(store_.saveEvent_span_error(event, ek::kSpanThisEvent, nullptr));
  auto found = store_.eventWithIdentifier(event->eventIdentifier());
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->allDay());
  ASSERT_TRUE(found->startDate() && found->endDate());
  EXPECT_LE(*found->startDate(), *event->startDate());
  EXPECT_GE(*found->endDate(), *event->endDate());
  EXPECT_LT(found->endDate()->timeIntervalSinceDate(*found->startDate()), 86400);
}

TEST_F(EventStoreTest, SaveFailuresChangeNothing) {
  auto readOnly = std::make_shared<ek::Calendar>("Holidays", ek::kCalendarTypeSubscription, false);
  ek::EventStore::addCalendarForTesting(readOnly);
  struct Case {
    const char* name;
    std::function<void(ek::Event&)> spoil;
    int code;
  };
  const Case cases[] = {
      {"no calendar", [](ek::Event& e) { e.setCalendar(nullptr); }, ek::kErrorNoCalendar},
      {"unknown calendar", [](ek::Event& e) { e.setCalendar(std::make_shared<ek::Calendar>("Nope", 0, true)); },
       ek::kErrorNoCalendar},
      {"read-only", [&](ek::Event& e) { e.setCalendar(readOnly); }, ek::kErrorCalendarReadOnly},
      {"no start", [](ek::Event& e) { e.setStartDate(std::nullopt); }, ek::kErrorNoStartDate},
      {"no end", [](ek::Event& e) { e.setEndDate(std::nullopt); }, ek::kErrorNoEndDate},
      {"inverted", [](ek::Event& e) { e.setEndDate(e.startDate()->dateByAddingTimeInterval(-1)); },
       ek::kErrorDatesInverted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto event = newEvent(store_.defaultCalendarForNewEvents());
    c.spoil(*event);
    ns::Error error;
    EXPECT_FALSE(store_.saveEvent_span_error(event, ek::kSpanThisEvent, &error));
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.domain, ek::kErrorDomain);
    EXPECT_FALSE(error.localizedDescription.empty());
    EXPECT_EQ(event->eventIdentifier(), "");
  }
  EXPECT_FALSE(ns::FileManager::defaultManager().fileExistsAtPath(ek::EventStore::calendarsDirectory()));
}

TEST_F(EventStoreTest, MovedEventLeavesItsOldCalendarAndRemoveDeletesIt) {
  auto work = std::make_shared<ek::Calendar>("Work", ek::kCalendarTypeCalDAV, true);
  ek::EventStore::addCalendarForTesting(work);
  auto event = newEvent(store_.defaultCalendarForNewEvents());
  ASSERT_TRUE(store_.saveEvent_span_error(event, ek::kSpanThisEvent, nullptr));
  event->setCalendar(work);
  ASSERT_TRUE(store_.saveEvent_span_error(event, ek::kSpanThisEvent, nullptr));
  auto found = store_.eventWithIdentifier(event->eventIdentifier());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->calendar()->title(), "Work");
  EXPECT_EQ(readFile(ek::EventStore::pathForCalendar(*store_.defaultCalendarForNewEvents())).find("BEGIN:VEVENT"),
            std::string::npos);

  ns::Error error;
  ASSERT_TRUE(store_.removeEvent_span_error(found, ek::kSpanThisEvent, &error));
  EXPECT_FALSE(store_.eventWithIdentifier(event->eventIdentifier()));
  EXPECT_FALSE(store_.removeEvent_span_error(found, ek::kSpanThisEvent, &error));
  EXPECT_EQ(error.code, ek::kErrorEventNotFound);
  EXPECT_FALSE(store_.eventWithIdentifier(""));
}

// Whatever its title, a calendar gets a file its events are written to, read back from and removed from:
// the name counts bytes, not characters (a CJK or emoji title takes three or four each). Titles short
// enough keep the name they always had; two long ones alike but for their end keep files of their own.
TEST_F(EventStoreTest, EveryTitleGetsAFileOfItsOwn) {
  std::string cjk, emoji;
  for (int i = 0; i < 100; ++i) cjk += "\xE8\xB7\xAF";       // 路
  for (int i = 0; i < 80; ++i) emoji += "\xF0\x9F\x9A\xB4";  // bicycle
  const std::vector<std::string> titles = {
      "Rides", std::string(150, 'r'), std::string(300, 'r'),  std::string(299, 'r') + "s", cjk,
      emoji,   std::string(250, ' '), std::string(4000, 'x'),
  };
  std::vector<std::string> paths;
  for (const std::string& title : titles) {
    SCOPED_TRACE(title.size());
    auto calendar = std::make_shared<ek::Calendar>(title, ek::kCalendarTypeCalDAV, true);
    ek::EventStore::addCalendarForTesting(calendar);
    const std::string path = ek::EventStore::pathForCalendar(*calendar);
    const std::string name = path.substr(path.rfind('/') + 1);
    EXPECT_LE(name.size(), 200u) << name;
    EXPECT_EQ(std::count(paths.begin(), paths.end(), path), 0) << name;
    paths.push_back(path);
    auto event = newEvent(calendar);
    ns::Error error;
    ASSERT_TRUE(store_.saveEvent_span_error(event, ek::kSpanThisEvent, &error)) << error.localizedDescription;
    EXPECT_NE(readFile(path).find("BEGIN:VEVENT"), std::string::npos);
    auto found = store_.eventWithIdentifier(event->eventIdentifier());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->calendar()->title(), title);
    EXPECT_TRUE(store_.removeEvent_span_error(found, ek::kSpanThisEvent, &error)) << error.localizedDescription;
  }
  EXPECT_EQ(paths[0], ek::EventStore::calendarsDirectory() + "/Rides-1.ics");
  EXPECT_EQ(paths[1], ek::EventStore::calendarsDirectory() + "/" + std::string(150, 'r') + "-1.ics");
}

TEST_F(EventStoreTest, DamagedFilesAreReadSafelyAndKeptAside) {
  const std::string good =
      "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:good\r\nDTSTART:20110501T080000Z\r\nDTEND:20110501T090000Z\r\n"
      "SUMMARY:Kept\r\nBEGIN:VALARM\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n";
  struct Case {
    const char* name;
    std::string text;
    bool keepsGood;
  };
  const Case cases[] = {
      {"not a calendar", "hello\nworld", false},
      {"binary", std::string("\x00\xff\xfe BEGIN:VCALENDAR", 20), false},
      {"truncated", good, true},
      {"event without end", good + "BEGIN:VEVENT\r\nUID:half\r\nDTSTART:2011", true},
      {"bad date", good + "BEGIN:VEVENT\r\nUID:bad\r\nDTSTART:2011-05-01\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", true},
      {"no uid", good + "BEGIN:VEVENT\r\nDTSTART:20110501\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", true},
      {"line without colon", good + "garbage line\r\nEND:VCALENDAR\r\n", true},
      {"stray end", "BEGIN:VCALENDAR\r\nEND:VEVENT\r\nEND:VEVENT\r\n", false},
      {"empty", "", false},
  };
  const std::string path = ek::EventStore::pathForCalendar(*store_.defaultCalendarForNewEvents());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path, c.text);
    ::testing::internal::CaptureStderr();
    auto kept = store_.eventWithIdentifier("good");
    EXPECT_EQ(static_cast<bool>(kept), c.keepsGood);
    if (kept) {
      EXPECT_EQ(kept->title(), "Kept");
    }

    // Writing into the calendar keeps the damaged original beside it.
    auto event = newEvent(store_.defaultCalendarForNewEvents());
    EXPECT_TRUE(store_.saveEvent_span_error(event, ek::kSpanThisEvent, nullptr));
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(store_.eventWithIdentifier(event->eventIdentifier()));
    EXPECT_EQ(static_cast<bool>(store_.eventWithIdentifier("good")), c.keepsGood);
    const std::vector<std::string> said = ek::EventStore::takeSetAsideNotices();
    if (!c.text.empty()) {
      EXPECT_NE(log.find("damaged"), std::string::npos) << log;
      EXPECT_EQ(readFile(path + ".damaged"), c.text);
      // Said for the command to say, naming both files.
      ASSERT_EQ(said.size(), 1u);
      EXPECT_NE(said[0].find(path + " could not be read whole: it was moved to " + path + ".damaged"),
                std::string::npos)
          << said[0];
    } else {
      EXPECT_TRUE(said.empty());
    }
    ns::FileManager::defaultManager().removeItemAtPath(path + ".damaged");
    ns::FileManager::defaultManager().removeItemAtPath(path);
  }
}

// What the store writes reads back: text that is not UTF-8 goes as U+FFFD. A file that cannot be read at all
// (a folder in its place) is never written over or moved aside: the save fails and says why.
TEST_F(EventStoreTest, WhatIsWrittenReadsBackAndWhatCannotBeReadIsLeft) {
  const auto home = store_.defaultCalendarForNewEvents();
  const std::string path = ek::EventStore::pathForCalendar(*home);
  auto event = newEvent(home);
  event->setTitle("Caf\xE9 ride");
  event->setNotes("bytes \xFF\xFE of no text");
  ASSERT_TRUE(store_.saveEvent_span_error(event, ek::kSpanThisEvent, nullptr));
  EXPECT_EQ(identifiersInFile(path), std::vector<std::string>{event->eventIdentifier()});
  ek::EventStore::resetForTesting();
  auto read = store_.eventWithIdentifier(event->eventIdentifier());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->title(), "Caf\xEF\xBF\xBD ride");
  EXPECT_EQ(read->notes(), "bytes \xEF\xBF\xBD\xEF\xBF\xBD of no text");

  auto& fm = ns::FileManager::defaultManager();
  ASSERT_TRUE(fm.removeItemAtPath(path));
  ASSERT_TRUE(fm.createDirectoryAtPath(path, false));
  ::testing::internal::CaptureStderr();
  auto another = newEvent(home);
  ns::Error error;
  EXPECT_FALSE(store_.saveEvent_span_error(another, ek::kSpanThisEvent, &error));
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(error.code, ek::kErrorInternalFailure);
  EXPECT_EQ(error.localizedDescription, "The calendar file cannot be read.");
  EXPECT_NE(log.find("cannot be read"), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_FALSE(fm.fileExistsAtPath(path + ".damaged"));
  EXPECT_TRUE(ek::EventStore::takeSetAsideNotices().empty());
}

// The store keeps what it read and wrote and writes only the event that
// changed: after every call a read of the file must give what reading the
// file before it, changing the one event and writing all again gives, other
// writers' events are left as they were written, and every event must be
// found as a fresh read of the file gives it, also after the file or the
// time zone changed outside the store.
TEST_F(EventStoreTest, EveryCallWritesAndReadsAsAFreshReadOfTheFileWould) {
  auto work = std::make_shared<ek::Calendar>("Work", ek::kCalendarTypeCalDAV, true);
  ek::EventStore::addCalendarForTesting(work);
  const auto home = store_.defaultCalendarForNewEvents();
  const std::string homePath = ek::EventStore::pathForCalendar(*home);
  const std::string workPath = ek::EventStore::pathForCalendar(*work);
  // Another writer's file: an alarm, a local start without an end, an all-day
  // event that ends at a moment, escapes and a folded line.
  writeFile(homePath,
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:alarm\r\nDTSTART:20110502T060000Z\r\n"
            "DTEND:20110502T070000Z\r\nSUMMARY:With\\, an alarm\r\nBEGIN:VALARM\r\nTRIGGER:-PT15M\r\n"
            "END:VALARM\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:local\r\nDTSTART:20110503T073000\r\n"
            "SUMMARY:Local st\r\n art\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:day\r\nDTSTART;VALUE=DATE:20110504\r\n"
            "DTEND:20110504T100000Z\r\nSUMMARY:A day\r\nDESCRIPTION:two\\nlines\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");

  // The events a read of the file gives, whatever their order; a damaged file fails.
  auto eventsOf = [](const std::string& text) {
    bool damaged = false;
    std::vector<std::string> events;
    for (const ek::Event& e : ek::readICalendar(text, &damaged)) {
      events.push_back(ns::format("%@|%@|%@|%@|%.3f|%.3f|%d", e.eventIdentifier(), e.title(), e.location(), e.notes(),
                                  e.startDate().value_or(ns::Date()).timeIntervalSince1970(),
                                  e.endDate().value_or(ns::Date()).timeIntervalSince1970(), e.allDay()));
    }
    EXPECT_FALSE(damaged) << text;
    std::sort(events.begin(), events.end());
    return events;
  };
  // What a read of the file gives after a change to the one event: the others as before it, the one as the
  // store writes it.
  auto expectedAfter = [&eventsOf](const std::string& before, const ek::Calendar& calendar,
                                   const std::string& identifier, const ek::Event* put) {
    std::vector<std::string> events;
    for (const std::string& e : eventsOf(before)) {
      if (e.rfind(identifier + "|", 0) != 0) events.push_back(e);
    }
    if (put) {
      for (const std::string& e : eventsOf(ek::writeICalendar(calendar, {*put}))) events.push_back(e);
    }
    std::sort(events.begin(), events.end());
    return events;
  };
  auto expectFoundAsRead = [this](const std::string& path, const std::string& calendarTitle) {
    const std::vector<ek::Event> read = ek::readICalendar(readFile(path), nullptr);
    for (const ek::Event& e : read) {
      SCOPED_TRACE(e.eventIdentifier());
      auto found = store_.eventWithIdentifier(e.eventIdentifier());
      if (!found) {
        ADD_FAILURE() << "not found";
        continue;
      }
      EXPECT_EQ(found->title(), e.title());
      EXPECT_EQ(found->location(), e.location());
      EXPECT_EQ(found->notes(), e.notes());
      EXPECT_EQ(found->startDate(), e.startDate());
      EXPECT_EQ(found->endDate(), e.endDate());
      EXPECT_EQ(found->allDay(), e.allDay());
      EXPECT_EQ(found->calendar()->title(), calendarTitle);
    }
    return read.size();
  };
  auto save = [&](const std::shared_ptr<ek::Event>& event) {
    const std::string before = readFile(ek::EventStore::pathForCalendar(*event->calendar()));
    ASSERT_TRUE(store_.saveEvent_span_error(event, ek::kSpanThisEvent, nullptr));
    EXPECT_EQ(eventsOf(readFile(ek::EventStore::pathForCalendar(*event->calendar()))),
              expectedAfter(before, *event->calendar(), event->eventIdentifier(), event.get()));
  };

  EXPECT_EQ(expectFoundAsRead(homePath, "Calendar"), 3u);
  // A start between two seconds, and text the file cannot keep as it is.
  auto ride = newEvent(home);
  ride->setStartDate(TestHost::kDefaultStart.dateByAddingTimeInterval(0.5));
  ride->setTitle("Ride\r\n; 2" + std::string(90, 'x'));
  save(ride);
  EXPECT_EQ(expectFoundAsRead(homePath, "Calendar"), 4u);
  auto day = newEvent(home);
  day->setAllDay(true);
  day->setLocation("Hill, Loop");
  save(day);
  ride->setTitle("Ride, again");
  ride->setNotes("Notes");
  save(ride);
  EXPECT_EQ(expectFoundAsRead(homePath, "Calendar"), 5u);

  // Taken out of its calendar, and moved to another.
  {
    const std::string before = readFile(homePath);
    ASSERT_TRUE(store_.removeEvent_span_error(store_.eventWithIdentifier("local"), ek::kSpanThisEvent, nullptr));
    EXPECT_EQ(eventsOf(readFile(homePath)), expectedAfter(before, *home, "local", nullptr));
  }
  {
    const std::string before = readFile(homePath);
    day->setCalendar(work);
    save(day);
    EXPECT_EQ(eventsOf(readFile(homePath)), expectedAfter(before, *home, day->eventIdentifier(), nullptr));
  }
  EXPECT_NE(readFile(homePath).find("SUMMARY:With\\, an alarm\r\nBEGIN:VALARM\r\nTRIGGER:-PT15M\r\n"),
            std::string::npos)
      << "another writer's event as it was written";
  EXPECT_EQ(expectFoundAsRead(homePath, "Calendar"), 3u);
  EXPECT_EQ(expectFoundAsRead(workPath, "Work"), 1u);

  // Changed outside the store, in place and to the same size: read again.
  {
    std::string text = readFile(homePath);
    const std::size_t at = text.find("Ride\\, again");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 4, "Hike");
    writeFile(homePath, text);
    EXPECT_EQ(store_.eventWithIdentifier(ride->eventIdentifier())->title(), "Hike, again");
    EXPECT_EQ(expectFoundAsRead(homePath, "Calendar"), 3u);
  }

  // Another time zone: the local days are read and written in it.
  ns::TimeZone::setDefaultTimeZone(ns::TimeZone::timeZoneWithName("Pacific/Auckland"));
  EXPECT_EQ(expectFoundAsRead(workPath, "Work"), 1u);
  EXPECT_EQ(expectFoundAsRead(homePath, "Calendar"), 3u);
  auto late = newEvent(work);
  save(late);
  EXPECT_EQ(expectFoundAsRead(workPath, "Work"), 2u);
  ns::TimeZone::resetDefaultTimeZone();
}

// However many events the calendar holds, adding, changing or removing one writes about that event, not
// the calendar: the same at 400 events as at 100. A bulk add or removal of every event writes a few times
// the calendar, never the calendar once per event. The file reads whole after the steps.
TEST_F(EventStoreTest, EachEventCostsAboutItsOwnWrite) {
  const auto home = store_.defaultCalendarForNewEvents();
  const std::string path = ek::EventStore::pathForCalendar(*home);
  for (int count : {100, 400}) {
    SCOPED_TRACE(count);
    std::vector<std::shared_ptr<ek::Event>> events;
    std::vector<std::string> ids;
    std::uint64_t before = bytesWritten();
    for (int i = 0; i < count; ++i) {
      auto event = newEvent(home);
      event->setTitle("Ride " + std::to_string(i));
      event->setNotes(std::string(200, 'n'));
      event->setStartDate(TestHost::kDefaultStart.dateByAddingTimeInterval(86400.0 * i));
      event->setEndDate(event->startDate()->dateByAddingTimeInterval(3600));
      ASSERT_TRUE(store_.saveEvent_span_error(event, ek::kSpanThisEvent, nullptr));
      events.push_back(event);
      ids.push_back(event->eventIdentifier());
      if (i % 97 == 0) {
        std::vector<std::string> sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(identifiersInFile(path), sorted);
      }
    }
    const std::uint64_t size = readFile(path).size();
    const std::uint64_t eventBytes = size / count;
    EXPECT_LE(bytesWritten() - before, 3 * size) << "adding every event";

    auto extra = newEvent(home);
    struct Step {
      const char* name;
      std::function<bool()> run;
    };
    const Step steps[] = {
        {"one more", [&] { return store_.saveEvent_span_error(extra, ek::kSpanThisEvent, nullptr); }},
        {"the same again", [&] { return store_.saveEvent_span_error(events[count / 2], ek::kSpanThisEvent, nullptr); }},
        {"a longer title",
         [&] {
           events[1]->setTitle("Ride 1, and then some more");
           return store_.saveEvent_span_error(events[1], ek::kSpanThisEvent, nullptr);
         }},
        {"a shorter title",
         [&] {
           events[2]->setTitle("R");
           return store_.saveEvent_span_error(events[2], ek::kSpanThisEvent, nullptr);
         }},
        {"one removed", [&] { return store_.removeEvent_span_error(events[3], ek::kSpanThisEvent, nullptr); }},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      before = bytesWritten();
      ASSERT_TRUE(step.run());
      EXPECT_LE(bytesWritten() - before, 4 * eventBytes + 256);
    }
    ids.push_back(extra->eventIdentifier());
    ids.erase(ids.begin() + 3);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(identifiersInFile(path), ids);
    EXPECT_EQ(store_.eventWithIdentifier(events[1]->eventIdentifier())->title(), "Ride 1, and then some more");
    EXPECT_EQ(store_.eventWithIdentifier(events[2]->eventIdentifier())->title(), "R");

    before = bytesWritten();
    events.erase(events.begin() + 3);
    events.push_back(extra);
    for (std::size_t i = 0; i < events.size(); ++i) {
      ASSERT_TRUE(store_.removeEvent_span_error(events[i], ek::kSpanThisEvent, nullptr));
      if (i % 97 == 0) {
        EXPECT_EQ(identifiersInFile(path).size(), events.size() - i - 1);
      }
    }
    EXPECT_LE(bytesWritten() - before, 4 * size) << "removing every event";
    EXPECT_EQ(identifiersInFile(path), std::vector<std::string>{});
    EXPECT_LT(readFile(path).size(), 256u) << "an empty calendar is small again";
  }
}

// Events taken out and added again, 40 times over, beside another program's events: each added event goes
// where one was taken out, so the file keeps about its size, whatever the order and however the events'
// lengths differ; shorter ones leave free space after them that later ones use. A process ended half-way
// through such a change leaves the calendar as it was before it.
TEST_F(EventStoreTest, SpaceTakenOutIsUsedAgain) {
  const auto home = store_.defaultCalendarForNewEvents();
  const std::string path = ek::EventStore::pathForCalendar(*home);
  for (kelvo::test::CalendarWriter writer :
       {kelvo::test::CalendarWriter::otherLF, kelvo::test::CalendarWriter::otherCRLF}) {
    SCOPED_TRACE(writer == kelvo::test::CalendarWriter::otherLF ? "LF" : "CRLF");
    ek::EventStore::resetForTesting();
    writeFile(path, "");
    const std::size_t theirs = kelvo::test::writeBigCalendar(path, 100u << 10, writer);
    const auto addAll = [&](int shorter) {
      std::vector<std::shared_ptr<ek::Event>> events;
      for (int i = 0; i < 12; ++i) {
        auto event = newEvent(home);
        event->setNotes(std::string(static_cast<std::size_t>(300 + 37 * (i % 5) - shorter), 'n'));
        event->setStartDate(TestHost::kDefaultStart.dateByAddingTimeInterval(86400.0 * i));
        event->setEndDate(event->startDate()->dateByAddingTimeInterval(3600));
        EXPECT_TRUE(store_.saveEvent_span_error(event, ek::kSpanThisEvent, nullptr));
        events.push_back(event);
      }
      return events;
    };
    std::uint64_t full = 0;
    for (int cycle = 0; cycle < 40; ++cycle) {
      SCOPED_TRACE(cycle);
      // The last cycles add shorter events, in the space of longer ones.
      std::vector<std::shared_ptr<ek::Event>> events = addAll(cycle < 30 ? 0 : 60);
      const std::uint64_t size = readFile(path).size();
      if (cycle == 0) full = size;
      EXPECT_LE(size, full) << "the events added go where others were taken out";
      ASSERT_EQ(identifiersInFile(path).size(), theirs + 12);
      // Taken out in another order than added.
      std::rotate(events.begin(), events.begin() + cycle % 12, events.end());
      for (const auto& event : events) ASSERT_TRUE(store_.removeEvent_span_error(event, ek::kSpanThisEvent, nullptr));
      ASSERT_EQ(identifiersInFile(path).size(), theirs);
    }

    const std::string before = readFile(path);
    const std::vector<std::string> idsBefore = identifiersInFile(path);
    ASSERT_TRUE(endedAt("calendar-changed", [&] {
      auto event = newEvent(home);
      event->setNotes(std::string(300, 'n'));
      store_.saveEvent_span_error(event, ek::kSpanThisEvent, nullptr);
    }));
    ek::EventStore::resetForTesting();  // as the next process
    ek::EventStore::recoverInterruptedChanges();
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(identifiersInFile(path), idsBefore);
  }
}

// Another program's calendar, whatever its lines end with, is changed only where the store's own events go:
// its events (their DTSTAMP, alarms, unknown properties and folded lines), its head with its time zone and
// what follows its closing line keep their bytes through events added, edited and removed and through the
// whole writes that take back the space freed, and once the store's events are gone the file is again the one
// the other program wrote (with no more than free space besides, where its text after the end outweighs them).
// Whatever lies between its components (a component of its own ended by another name too), after the first
// change ours are changed in place; a calendar's first and last lines the store does not write so (lower case,
// folded, a parameter, empty lines before it) are written once in the store's form, which every reader reads
// as the same lines.
TEST_F(EventStoreTest, AnotherProgramsBytesStayWhateverItsLineEnds) {
  struct Form {
    const char* name;
    std::function<std::string(int line)> eol;
    const char* fold;                                // what folds a long line
    const char* after;                               // what follows "END:VCALENDAR"
    const char* between = "";                        // what lies between their events
    const char* property = "X-PLANNER-COLOUR:teal";  // a property of their events no reader here knows
    bool crInHead = false;
    const char* begin = "BEGIN:VCALENDAR";
    const char* end = "END:VCALENDAR";
    // What follows the end outweighs our events, so that the space they took stays free once they are gone.
    bool keepsFree = false;
  };
  const auto always = [](const char* eol) { return [eol](int) { return std::string(eol); }; };
  const std::string longAfter = "\n" + std::string(80 * 1024, 'p') + "\n";
  const Form forms[] = {
      {"LF", always("\n"), "\n ", "\n"},
      {"CRLF", always("\r\n"), "\r\n ", "\r\n"},
      {"mixed", [](int line) { return std::string(line % 3 == 1 ? "\n" : "\r\n"); }, "\n\t", "\r\n"},
      {"LF, last line without its end", always("\n"), "\n ", ""},
      {"CRLF, last line without its end", always("\r\n"), "\r\n ", ""},
      {"LF, empty lines after the end", always("\n"), "\n ", "\n\n\n"},
      {"LF, a CR inside a line", always("\n"), "\n ", "\n", "", "X-PLANNER-NOTE:kept\rwhole"},
      {"CRLF, a CR inside a line", always("\r\n"), "\r\n ", "\r\n", "", "X-PLANNER-NOTE:kept\rwhole"},
      {"LF, an empty line between events", always("\n"), "\n ", "\n", "\n"},
      {"CRLF, empty lines between events", always("\r\n"), "\r\n ", "\r\n", "\r\n\r\n"},
      {"LF, text after the end", always("\n"), "\n ", "\nPrinted by the planner\n"},
      {"CRLF, text after the end", always("\r\n"), "\r\n ", "\r\n\r\nPrinted by the planner"},
      {"LF, calendar lines between events", always("\n"), "\n ", "\n", "X-WR-CALDESC:Planner\n"},
      {"LF, a CR inside a line of the head", always("\n"), "\n ", "\n", "", "X-PLANNER-COLOUR:teal", true},
      {.name = "LF, a long text after the end",
       .eol = always("\n"),
       .fold = "\n ",
       .after = longAfter.c_str(),
       .keepsFree = true},
      {.name = "LF, a component between events ended by another name",
       .eol = always("\n"),
       .fold = "\n ",
       .after = "\n",
       .between = "BEGIN:VTODO\nUID:todo@another.example\nEND:VJOURNAL\n"},
      {.name = "LF, the calendar's lines in lower case",
       .eol = always("\n"),
       .fold = "\n ",
       .after = "\n",
       .begin = "begin:vcalendar",
       .end = "end:vcalendar"},
      {.name = "CRLF, the calendar's lines folded",
       .eol = always("\r\n"),
       .fold = "\r\n ",
       .after = "\r\n",
       .begin = "BEGIN:VCAL\r\n ENDAR",
       .end = "END:VCALEN\r\n\tDAR"},
      {.name = "CRLF, empty lines before the calendar, a parameter on its end",
       .eol = always("\r\n"),
       .fold = "\r\n ",
       .after = "",
       .begin = "\r\n\r\nBEGIN:VCALENDAR",
       .end = "END;X-PLANNER=4:VCALENDAR"},
      {.name = "LF, a lower-case end and a long text after it",
       .eol = always("\n"),
       .fold = "\n ",
       .after = longAfter.c_str(),
       .end = "End:VCalendar",
       .keepsFree = true},
  };
  const auto home = store_.defaultCalendarForNewEvents();
  const std::string path = ek::EventStore::pathForCalendar(*home);
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    ek::EventStore::resetForTesting();
    int n = 0;
    std::string text;
    std::vector<std::string> theirs;  // each of their components' bytes
    const auto lines = [&](std::initializer_list<std::string> list) {
      std::string out;
      for (const std::string& l : list) out += l + form.eol(n++);
      return out;
    };
    const std::string product =
        form.crInHead ? "PRODID:-//Another Program//Planner\r4.1//EN" : "PRODID:-//Another Program//Planner 4.1//EN";
    const std::string firstEol = form.eol(n++);
    const std::string rest =
        lines({"VERSION:2.0", product, "BEGIN:VTIMEZONE", "TZID:Atlantic/Azores", "BEGIN:STANDARD",
               "DTSTART:19701025T010000", "TZOFFSETFROM:+0000", "TZOFFSETTO:-0100", "END:STANDARD", "END:VTIMEZONE"});
    text = form.begin + firstEol + rest;
    const std::string head = "BEGIN:VCALENDAR" + firstEol + rest;  // as it is after the first change
    std::string expected = head;
    for (const char* uid : {"dentist@another.example", "club@another.example"}) {
      theirs.push_back(lines({"BEGIN:VEVENT", std::string("UID:") + uid, "DTSTAMP:20100101T101010Z",
                              "DTSTART:20110502T060000Z", "DTEND:20110502T070000Z", "SUMMARY:Booked\\, twice",
                              "DESCRIPTION:A description long enough to be folded by the program that wrote it" +
                                  std::string(form.fold) + "as the format asks",
                              "CATEGORIES:HEALTH", form.property, "BEGIN:VALARM", "TRIGGER:-PT15M", "ACTION:DISPLAY",
                              "END:VALARM", "END:VEVENT"}));
      text += theirs.back() + (theirs.size() == 1 ? form.between : "");
      expected += theirs.back() + (theirs.size() == 1 ? form.between : "");
    }
    text += form.end + std::string(form.after);
    expected += "END:VCALENDAR" + std::string(form.after);
    writeFile(path, text);

    const auto expectTheirsKept = [&] {
      const std::string now = readFile(path);
      EXPECT_EQ(now.rfind(head, 0), 0u) << now;
      for (const std::string& component : theirs) EXPECT_NE(now.find(component), std::string::npos) << now;
      EXPECT_EQ(now.substr(now.size() - std::strlen(form.after) - 13), "END:VCALENDAR" + std::string(form.after));
    };
    // A whole write renames a new file over the calendar's; the old one, held open, keeps its number its own.
    int held = -1;
    const auto sameFile = [&] {
      struct stat now {};
      struct stat before {};
      return ::stat(path.c_str(), &now) == 0 && ::fstat(held, &before) == 0 && now.st_ino == before.st_ino;
    };
    // Ours are longer than theirs together, so that removing them frees more than the rest: a whole write.
    std::vector<std::shared_ptr<ek::Event>> ours;
    for (int i = 0; i < 3; ++i) {
      auto event = newEvent(home);
      event->setNotes(std::string(1500 + 10 * static_cast<std::size_t>(i), 'n'));
      ASSERT_TRUE(store_.saveEvent_span_error(event, ek::kSpanThisEvent, nullptr));
      ours.push_back(event);
      expectTheirsKept();
      if (i == 0) held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(held, 0);
    }
    ours[1]->setTitle("Edited");
    ASSERT_TRUE(store_.saveEvent_span_error(ours[1], ek::kSpanThisEvent, nullptr));
    expectTheirsKept();
    EXPECT_TRUE(sameFile()) << "changed in place after the first change";
    ::close(held);
    EXPECT_EQ(identifiersInFile(path).size(), 5u);
    ek::EventStore::resetForTesting();  // as the next process
    EXPECT_EQ(store_.eventWithIdentifier(ours[1]->eventIdentifier())->title(), "Edited");
    EXPECT_EQ(store_.eventWithIdentifier("club@another.example")->title(), "Booked, twice");
    for (const auto& event : ours) {
      ASSERT_TRUE(store_.removeEvent_span_error(event, ek::kSpanThisEvent, nullptr));
      expectTheirsKept();
    }
    const std::string now = readFile(path);
    if (form.keepsFree) {
      EXPECT_EQ(withoutFreeSpace(now), expected);
      EXPECT_LE(now.size(), expected.size() * 3 / 2);
    } else {
      EXPECT_EQ(now, expected);
    }
    EXPECT_TRUE(ek::EventStore::takeSetAsideNotices().empty());
  }
}

// UTC stamps read as the date formatter reads them: leap days, centuries, the first and last years, and
// stamps of no real moment.
TEST_F(EventStoreTest, UTCStampsReadAsTheFormatterReadsThem) {
  ns::DateFormatter formatter;
  formatter.setLocale(ns::Locale::localeWithLocaleIdentifier("en_US_POSIX"));
  formatter.setTimeZone(ns::TimeZone::UTC());
  formatter.setDateFormat("yyyyMMdd'T'HHmmss'Z'");
  for (const char* stamp : {"20110501T080000Z", "20000229T235959Z", "19000301T000000Z", "19691231T235959Z",
                            "21000228T120000Z", "00010101T000000Z", "99991231T235959Z", "20110229T000000Z",
                            "20111301T000000Z", "20110501T246000Z", "20110431T000000Z", "00000101T000000Z"}) {
    SCOPED_TRACE(stamp);
    const std::string text = std::string("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:") + stamp +
                             "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const std::vector<ek::Event> events = ek::readICalendar(text, nullptr);
    const std::optional<ns::Date> expected = formatter.dateFromString(stamp);
    if (!expected) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].startDate(), expected);
  }
}

// The changes a calendar gets, each on a file of a few events: one added, one written again as long, one
// made longer (its old place freed, the new text added after the others) and one taken out.
struct Change {
  const char* name;
  std::function<bool(ek::EventStore&, std::vector<std::shared_ptr<ek::Event>>&)> make;
};

std::vector<Change> changes(const std::function<std::shared_ptr<ek::Event>()>& newEvent) {
  return {
      {"added", [newEvent](ek::EventStore& store,
                           auto&) { return store.saveEvent_span_error(newEvent(), ek::kSpanThisEvent, nullptr); }},
      {"same length",
       [](ek::EventStore& store, auto& events) {
         events[1]->setTitle("Morning ridf");
         return store.saveEvent_span_error(events[1], ek::kSpanThisEvent, nullptr);
       }},
      {"longer",
       [](ek::EventStore& store, auto& events) {
         events[1]->setTitle("Morning ride, and a long way home");
         return store.saveEvent_span_error(events[1], ek::kSpanThisEvent, nullptr);
       }},
      {"removed", [](ek::EventStore& store,
                     auto& events) { return store.removeEvent_span_error(events[1], ek::kSpanThisEvent, nullptr); }},
  };
}

// A disk that refuses a change at any of its bytes, or refuses its undo file, and a home the process must
// leave as found: the change fails as a file that cannot be written, the calendar keeps every byte it had,
// nothing is left beside it, and the same change goes through once the disk takes it.
TEST_F(EventStoreTest, AChangeTheDiskRefusesLeavesTheFileAsItWas) {
  const auto home = store_.defaultCalendarForNewEvents();
  const std::string path = ek::EventStore::pathForCalendar(*home);
  // Budgets in bytes of one event's text: none, one, half, all but one, and into the text added after the
  // others (the changes that write only where the event lies write no more than it).
  struct Refusal {
    const char* name;
    std::function<void(std::int64_t eventBytes)> arm;
    bool afterTheEvent;
  };
  const auto full = [](ns::DiskFaults::Kind kind, std::int64_t bytes) {
    ns::DiskFaults::inject(kind, bytes, "Calendar-0.ics");
  };
  const Refusal refusals[] = {
      {"full at once", [&](std::int64_t) { full(ns::DiskFaults::Kind::full, 0); }, false},
      {"full after a byte", [&](std::int64_t) { full(ns::DiskFaults::Kind::full, 1); }, false},
      {"failing half-way", [&](std::int64_t e) { full(ns::DiskFaults::Kind::ioError, e / 2); }, false},
      {"full at its last byte", [&](std::int64_t e) { full(ns::DiskFaults::Kind::full, e - 1); }, false},
      {"full in what follows", [&](std::int64_t e) { full(ns::DiskFaults::Kind::full, e + 10); }, true},
      {"undo file refused", [](std::int64_t) { ns::DiskFaults::inject(ns::DiskFaults::Kind::full, 20, ".undo"); },
       false},
      {"home left as found", [](std::int64_t) { ns::setHomeReadOnly(true); }, false},
  };
  for (const Change& change : changes([&] { return newEvent(home); })) {
    for (const Refusal& refusal : refusals) {
      const std::string name = change.name;
      if (refusal.afterTheEvent && (name == "same length" || name == "removed")) continue;
      SCOPED_TRACE(name + ", " + refusal.name);
      ns::FileManager::defaultManager().removeItemAtPath(path);
      ek::EventStore::resetForTesting();
      std::vector<std::shared_ptr<ek::Event>> events;
      for (int i = 0; i < 3; ++i) {
        events.push_back(newEvent(home));
        ASSERT_TRUE(store_.saveEvent_span_error(events.back(), ek::kSpanThisEvent, nullptr));
      }
      const std::string before = readFile(path);
      const std::size_t begin = before.find("BEGIN:VEVENT");
      refusal.arm(static_cast<std::int64_t>(before.find("END:VEVENT\r\n") + 12 - begin));
      ::testing::internal::CaptureStderr();
      EXPECT_FALSE(change.make(store_, events));
      ::testing::internal::GetCapturedStderr();
      ns::DiskFaults::clear();
      ns::setHomeReadOnly(false);
      EXPECT_EQ(readFile(path), before);
      EXPECT_EQ(ns::FileManager::defaultManager().contentsOfDirectoryAtPath(ek::EventStore::calendarsDirectory()),
                std::vector<std::string>{"Calendar-0.ics"});
      EXPECT_TRUE(change.make(store_, events));
      EXPECT_NE(readFile(path), before);
    }
  }
}

// A process ended by the kernel in the middle of a change: with its undo file written and the calendar not
// yet changed, with the change half written (the kernel ends a write between pages), and with the change
// whole but its undo file not yet gone. Whichever comes next, a command clearing what ended commands left
// or the store looking at the calendar, finds the calendar as it was before that change, byte for byte.
TEST_F(EventStoreTest, AChangeEndedHalfWayIsUndoneByTheNextLook) {
  const auto home = store_.defaultCalendarForNewEvents();
  const std::string path = ek::EventStore::pathForCalendar(*home);
  const std::string undo = ek::EventStore::calendarsDirectory() + "/.Calendar-0.undo";
  struct Moment {
    const char* name;
    const char* point;
    bool halfWritten;
  };
  const Moment moments[] = {
      {"undo written", "calendar-undo-written", false},
      {"half written", "calendar-changed", true},
      {"change written", "calendar-changed", false},
  };
  int n = 0;
  for (const Change& change : changes([&] { return newEvent(home); })) {
    for (const Moment& moment : moments) {
      SCOPED_TRACE(std::string(change.name) + ", " + moment.name);
      ns::FileManager::defaultManager().removeItemAtPath(path);
      ek::EventStore::resetForTesting();
      std::vector<std::shared_ptr<ek::Event>> events;
      for (int i = 0; i < 3; ++i) {
        events.push_back(newEvent(home));
        ASSERT_TRUE(store_.saveEvent_span_error(events.back(), ek::kSpanThisEvent, nullptr));
      }
      const std::string before = readFile(path);
      ASSERT_TRUE(endedAt(moment.point, [&] { change.make(store_, events); }));
      ASSERT_TRUE(ns::FileManager::defaultManager().fileExistsAtPath(undo));
      if (moment.halfWritten) {
        // What a write cut short leaves: the change, which goes from the start of the file to its end, up to
        // a byte half-way through it, and the bytes there before after that.
        const std::string after = readFile(path);
        std::size_t first = 0;
        while (first < before.size() && before[first] == after[first]) ++first;
        const std::size_t cut = first + (after.size() - first) / 2;
        writeFile(path, after.substr(0, cut) + (cut < before.size() ? before.substr(cut) : ""));
      }
      ek::EventStore::resetForTesting();  // as the next process
      if (++n % 2 == 0) {
        ek::EventStore::recoverInterruptedChanges();
      } else {
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(store_.eventWithIdentifier(events[0]->eventIdentifier()));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("undone"), std::string::npos);
      }
      EXPECT_EQ(readFile(path), before);
      EXPECT_FALSE(ns::FileManager::defaultManager().fileExistsAtPath(undo));
      EXPECT_EQ(identifiersInFile(path).size(), 3u);
    }
  }
}

// An undo file is used only for the change it was made for: one its writer still holds (another process at
// work) is left to it, one cut short (its change had not begun) and one made for a file since replaced are
// removed, and the calendar is left as it is.
TEST_F(EventStoreTest, AnUndoFileIsUsedOnlyForItsOwnChange) {
  const auto home = store_.defaultCalendarForNewEvents();
  const std::string path = ek::EventStore::pathForCalendar(*home);
  const std::string undo = ek::EventStore::calendarsDirectory() + "/.Calendar-0.undo";
  auto first = newEvent(home);
  ASSERT_TRUE(store_.saveEvent_span_error(first, ek::kSpanThisEvent, nullptr));
  const std::string whole = readFile(path);
  ASSERT_TRUE(endedAt("calendar-changed", [&] {
    auto second = newEvent(home);
    store_.saveEvent_span_error(second, ek::kSpanThisEvent, nullptr);
  }));
  const std::string changed = readFile(path);
  const std::string left = readFile(undo);
  ASSERT_NE(changed, whole);

  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string after;
    bool undoStays;
  };
  int held = -1;
  const Case cases[] = {
      {"held by its writer",
       [&] {
         ns::FileManager::defaultManager().removeItemAtPath(undo);
         held = ns::createHeldFile(undo);
         ASSERT_TRUE(ns::writeHeldFile(held, undo, left));
       },
       changed, true},
      {"cut short", [&] { writeFile(undo, left.substr(0, left.size() - 1)); }, changed, false},
      {"its own", [&] { writeFile(undo, left); }, whole, false},
      {"for a replaced file",
       [&] {
         writeFile(undo, left);
         ASSERT_TRUE(ns::writeStringToFile(path, changed));
       },
       changed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path, changed);
    c.arrange();
    ek::EventStore::resetForTesting();
    ::testing::internal::CaptureStderr();
    ek::EventStore::recoverInterruptedChanges();
    store_.eventWithIdentifier(first->eventIdentifier());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(path), c.after);
    EXPECT_EQ(ns::FileManager::defaultManager().fileExistsAtPath(undo), c.undoStays);
    if (held >= 0) {
      ns::releaseHeldFile(held);
      held = -1;
    }
  }
}

// ---- calendars of any size ----

using kelvo::test::bigCalendarIdentifier;
using kelvo::test::CalendarWriter;

std::uint64_t fileSize(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size;
}

// The "BEGIN:VEVENT" lines of a file, read in pieces.
std::size_t eventLines(const std::string& path) {
  static constexpr std::string_view kLine = "\nBEGIN:VEVENT";
  std::ifstream in(path, std::ios::binary);
  std::string piece(1 << 20, '\0');
  std::size_t n = 0, carried = 0;
  while (in.read(piece.data() + carried, static_cast<std::streamsize>(piece.size() - carried)) || in.gcount() > 0) {
    const std::string_view text(piece.data(), carried + static_cast<std::size_t>(in.gcount()));
    for (std::size_t at = 0; (at = text.find(kLine, at)) != std::string_view::npos; at += kLine.size()) ++n;
    carried = std::min(text.size(), kLine.size() - 1);
    std::memmove(piece.data(), text.data() + text.size() - carried, carried);
  }
  return n;
}

struct BigCase {
  int megabytes;
  CalendarWriter writer;
};

class BigCalendarTest : public EventStoreTest, public ::testing::WithParamInterface<BigCase> {};

// A calendar that is only big is read and kept whole through every action on it: another program's events
// found, a ride's event added, several rides synced at once (taking the 16 MB one past 16 MiB), another
// program's event and one of ours edited, one deleted, and all of ours removed. Nothing is set aside or said
// damaged, and a fresh read (another process) finds every event that should be there and reads the file whole.
TEST_P(BigCalendarTest, EveryEventIsKeptThroughEveryAction) {
  const BigCase c = GetParam();
  const auto home = store_.defaultCalendarForNewEvents();
  const std::string path = ek::EventStore::pathForCalendar(*home);
  ns::FileManager::defaultManager().createDirectoryAtPath(ek::EventStore::calendarsDirectory(), true);
  const std::uint64_t bytes =
      c.megabytes == 16 ? (16u << 20) - (256u << 10) : static_cast<std::uint64_t>(c.megabytes) << 20;
  // Events as long rides have them up to 17 MB (5,000 events at 17 MB); past it, notes of 48 KB, so that the
  // sanitizer build reads 200 MB in seconds (what tens of thousands of events cost is the bench's).
  const std::size_t noteBytes = c.megabytes > 17 ? 48 * 1024 : 3300;
  const std::size_t count = kelvo::test::writeBigCalendar(path, bytes, c.writer, noteBytes);
  ASSERT_GE(fileSize(path), bytes);
  const std::string notes = kelvo::test::bigCalendarNotes(noteBytes);

  ::testing::internal::CaptureStderr();
  for (std::size_t i : {std::size_t{0}, count / 2, count - 1}) {
    auto found = store_.eventWithIdentifier(bigCalendarIdentifier(i));
    ASSERT_TRUE(found) << i;
    EXPECT_EQ(found->notes(), notes);
  }
  auto ride = newEvent(home);
  ASSERT_TRUE(store_.saveEvent_span_error(ride, ek::kSpanThisEvent, nullptr));
  std::vector<std::shared_ptr<ek::Event>> ours = {ride};
  for (int i = 0; i < 4; ++i) {
    auto synced = newEvent(home);
    synced->setNotes(std::string(100 * 1024, 'n'));
    ASSERT_TRUE(store_.saveEvent_span_error(synced, ek::kSpanThisEvent, nullptr));
    ours.push_back(synced);
  }
  if (c.megabytes == 16) {
    EXPECT_GT(fileSize(path), 16u << 20);
  }
  auto theirs = store_.eventWithIdentifier(bigCalendarIdentifier(count / 3));
  ASSERT_TRUE(theirs);
  theirs->setTitle("Club ride, hills, and the pass after them");
  ASSERT_TRUE(store_.saveEvent_span_error(theirs, ek::kSpanThisEvent, nullptr));
  ours[1]->setTitle("Edited");
  ASSERT_TRUE(store_.saveEvent_span_error(ours[1], ek::kSpanThisEvent, nullptr));
  auto gone = store_.eventWithIdentifier(bigCalendarIdentifier(count / 4));
  ASSERT_TRUE(gone);
  ASSERT_TRUE(store_.removeEvent_span_error(gone, ek::kSpanThisEvent, nullptr));
  EXPECT_EQ(store_.eventWithIdentifier(ours[1]->eventIdentifier())->title(), "Edited");
  for (const auto& e : ours) ASSERT_TRUE(store_.removeEvent_span_error(e, ek::kSpanThisEvent, nullptr));

  // Another process reads it afresh: whole (a save sets nothing aside), with every event but the one deleted.
  ek::EventStore::resetForTesting();
  auto after = newEvent(home);
  ASSERT_TRUE(store_.saveEvent_span_error(after, ek::kSpanThisEvent, nullptr));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("damaged"), std::string::npos) << said.substr(0, 2000);
  EXPECT_EQ(said.find("cannot"), std::string::npos) << said.substr(0, 2000);
  EXPECT_TRUE(ek::EventStore::takeSetAsideNotices().empty());
  EXPECT_FALSE(ns::FileManager::defaultManager().fileExistsAtPath(path + ".damaged"));
  if (c.megabytes <= 17) {
    EXPECT_EQ(eventLines(path), count);
  }
  EXPECT_FALSE(store_.eventWithIdentifier(bigCalendarIdentifier(count / 4)));
  EXPECT_FALSE(store_.eventWithIdentifier(ride->eventIdentifier()));
  EXPECT_EQ(store_.eventWithIdentifier(bigCalendarIdentifier(count / 3))->title(),
            "Club ride, hills, and the pass after them");
  for (std::size_t i : {std::size_t{0}, count / 2, count - 1}) {
    auto found = store_.eventWithIdentifier(bigCalendarIdentifier(i));
    ASSERT_TRUE(found) << i;
    EXPECT_EQ(found->notes(), notes);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BigCalendarTest,
                         ::testing::Values(BigCase{1, CalendarWriter::otherLF}, BigCase{1, CalendarWriter::otherCRLF},
                                           BigCase{1, CalendarWriter::kelvo}, BigCase{16, CalendarWriter::kelvo},
                                           BigCase{17, CalendarWriter::otherLF}, BigCase{17, CalendarWriter::otherCRLF},
                                           BigCase{17, CalendarWriter::kelvo}, BigCase{64, CalendarWriter::otherLF},
                                           BigCase{200, CalendarWriter::otherCRLF}),
                         [](const ::testing::TestParamInfo<BigCase>& info) {
                           const char* writer = info.param.writer == CalendarWriter::otherLF     ? "OtherLF"
                                                : info.param.writer == CalendarWriter::otherCRLF ? "OtherCRLF"
                                                                                                 : "Kelvo";
                           return std::to_string(info.param.megabytes) + "MB" + writer;
                         });

}  // namespace KELVO_FILE_NS
