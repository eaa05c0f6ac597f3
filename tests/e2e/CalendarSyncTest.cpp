// Calendar sync from `kelvo ride`: a calendar of any title gets the ride's event (a file name that fits
// whatever the title), and an event that cannot be written is said on standard error, by the ride and by
// every later command that tries it again, until one writes it. The bulk actions of the calendar screen
// ended by the kernel half-way through an event leave a calendar the next command finds whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "E2ESupport.h"
#include "EndedKelvo.h"
#include "HeldDatabase.h"
#include "TestPaths.h"
#include "platform/BigCalendar.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

namespace fs = std::filesystem;

// A file as it is on disk, mapped to be read ("" when it cannot be): read through a stream into the sanitized
// test's memory, a 200 MB calendar cost seconds each look.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0) {
      void* at = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (at != MAP_FAILED) {
        data_ = at;
        size_ = static_cast<std::size_t>(st.st_size);
      }
    }
    if (fd >= 0) ::close(fd);
  }
  ~MappedFile() {
    if (data_) ::munmap(data_, size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::string_view text() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

class CalendarSyncTest : public ::testing::Test {
 protected:
  Result kelvo(const std::string& args) { return runKelvo("--home " + home_ + " " + args); }
  Result ride(const std::string& global = "") {
    return kelvo(global + "ride --gpx " + std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx --every 0");
  }
  // The events of every calendar file.
  std::size_t events() const {
    std::size_t n = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(home_ + "/Calendars", ec))
      if (entry.path().extension() == ".ics") n += count(MappedFile(entry.path()).text(), "BEGIN:VEVENT");
    return n;
  }

  ScratchDir dir_{"kelvo-calendar-sync"};
  const std::string home_ = dir_.path();
  const std::string db_ = home_ + "/Documents/Kelvo.db";
};

// Titles of 300 letters, of 100 CJK characters (300 bytes) and of emoji: each ride's event is written into
// its calendar, the ride says nothing of it, and the event is the ride's.
TEST_F(CalendarSyncTest, ACalendarOfAnyTitleGetsTheEvent) {
  std::string cjk, emoji;
  for (int i = 0; i < 100; ++i) cjk += "\xE8\xB7\xAF";
  for (int i = 0; i < 70; ++i) emoji += "\xF0\x9F\x9A\xB4";
  const std::string titles[] = {std::string(300, 'r'), cjk, emoji};
  ASSERT_EQ(kelvo("launch").status, 0);
  std::size_t rides = 0;
  for (const std::string& title : titles) {
    SCOPED_TRACE(title);
    sqlExec(db_,
            ("UPDATE calendar SET syncEnabled=1, calendarType=1, calendarTitle='" + title + "' WHERE key=1").c_str());
    const Result r = ride("--calendar '" + title + ":1:rw' ");
    ++rides;
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "run " + std::to_string(rides) + ": done")) << r.out;
    EXPECT_FALSE(has(r.out, "could not be done")) << r.out;
    EXPECT_EQ(events(), rides);
    EXPECT_EQ(sqlInt(db_, "SELECT COUNT(*) FROM run WHERE calendarEventID<>''"), static_cast<int>(rides));
  }
  EXPECT_EQ(fs::exists(home_ + "/Calendars/Calendar-0.ics"), false) << "every event went to the calendar chosen";
}

// The calendar folder cannot be made (a file stands in its place): the ride says its event is left for the
// next command; each later command tries it again and says so while it fails, whatever the command; once
// the folder can be made, the next command writes the event, once, and says nothing.
TEST_F(CalendarSyncTest, AnEventThatCannotBeWrittenIsSaidByEveryCommandThatTriesIt) {
  ASSERT_EQ(kelvo("launch").status, 0);
  sqlExec(db_, "UPDATE calendar SET syncEnabled=1 WHERE key=1");
  std::ofstream(home_ + "/Calendars") << "not a folder";
  const Result r = ride();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "run 1: done")) << r.out;
  EXPECT_TRUE(has(r.out,
                  "kelvo ride: ride 1 was stored, but its calendar event could not be done now; the next kelvo "
                  "command does it\n"))
      << r.out;
  for (const char* command : {"runs", "routes", "launch"}) {
    SCOPED_TRACE(command);
    const Result later = kelvo(command);
    EXPECT_EQ(later.status, 0) << later.out;
    EXPECT_TRUE(has(later.out, std::string("kelvo ") + command +
                                   ": ride 1's calendar event could not be done (The calendar folder cannot be "
                                   "made.); the next kelvo command tries again\n"))
        << later.out;
  }
  fs::remove(home_ + "/Calendars");
  const Result fixed = kelvo("runs");
  EXPECT_FALSE(has(fixed.out, "calendar")) << fixed.out;
  EXPECT_EQ(events(), 1u);
  EXPECT_EQ(kelvo("runs").out, fixed.out);
  EXPECT_EQ(events(), 1u);
}

// A calendar of 17 MB of another program's events (LF lines, 5,000 events) through each calendar action as
// whole commands, an entry each: a ride with sync on, "Add All Rides Now", an edit of the ride, "Remove All
// Rides Now", and the ride deleted. Every other event stays, nothing is set aside or said, and the file the
// action leaves reads whole.
struct BigCalendarAction {
  const char* name;
  bool syncedRide;    // the ride is ridden with sync on
  const char* steps;  // the script of the action after it; none for the ride itself
  std::size_t ours;   // the ride's events after the action
};

class CalendarBigFileTest : public CalendarSyncTest, public ::testing::WithParamInterface<BigCalendarAction> {};

TEST_P(CalendarBigFileTest, EveryOtherEventIsKept) {
  const BigCalendarAction& action = GetParam();
  ASSERT_EQ(kelvo("launch").status, 0);
  const std::string ics = home_ + "/Calendars/Calendar-0.ics";
  fs::create_directories(home_ + "/Calendars");
  const std::size_t theirs = kelvo::test::writeBigCalendar(ics, 17u << 20, kelvo::test::CalendarWriter::otherLF);
  if (action.syncedRide) sqlExec(db_, "UPDATE calendar SET syncEnabled=1 WHERE key=1");
  Result r = ride();
  ASSERT_EQ(r.status, 0) << r.out;
  if (action.steps[0] != '\0') {
    const std::string path = dir_.path() + "/action.script";
    std::ofstream(path) << action.steps;
    r = kelvo("script " + path);
  }
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(has(r.out, "calendar")) << r.out;
  EXPECT_FALSE(has(r.out, "damaged")) << r.out;
  EXPECT_FALSE(fs::exists(ics + ".damaged"));
  EXPECT_EQ(events(), theirs + action.ours);
  const std::string text = readAll(ics);
  EXPECT_TRUE(has(text, "UID:" + kelvo::test::bigCalendarIdentifier(0)));
  EXPECT_TRUE(has(text, "UID:" + kelvo::test::bigCalendarIdentifier(theirs - 1)));
  EXPECT_EQ(text.substr(text.size() - 14), "END:VCALENDAR\n") << "another program's last line as it wrote it";
}

INSTANTIATE_TEST_SUITE_P(
    Actions, CalendarBigFileTest,
    ::testing::Values(
        BigCalendarAction{"Ride", true, "", 1},
        BigCalendarAction{"AddAll", false, "launch\ntap More\ntap Settings\nrow 2 6\nrow 1 0\nalert 1\nwait 60s\n", 1},
        BigCalendarAction{"Edit", true,
                          "launch\ntab 3\nrow 0 0\nrow 0 0\nrow 0 0\ntap Edit\nrow 0 0\nspin-date 60\nback\n", 1},
        BigCalendarAction{"RemoveAll", true, "launch\ntap More\ntap Settings\nrow 2 6\nrow 1 1\nalert 1\nwait 60s\n",
                          0},
        BigCalendarAction{"Delete", true, "launch\ntab 3\nrow 0 0\nrow 0 0\nrow 0 0\ntap Edit\nrow 1 0\nalert 1\n", 0}),
    [](const ::testing::TestParamInfo<BigCalendarAction>& info) { return std::string(info.param.name); });

// A calendar that is truly damaged (cut short) is moved aside before the ride's event is written, and the
// ride says so on standard error, naming both files; the events it could read are written anew.
TEST_F(CalendarSyncTest, ADamagedCalendarSetAsideIsSaidByTheCommand) {
  ASSERT_EQ(kelvo("launch").status, 0);
  sqlExec(db_, "UPDATE calendar SET syncEnabled=1 WHERE key=1");
  fs::create_directories(home_ + "/Calendars");
  const std::string ics = home_ + "/Calendars/Calendar-0.ics";
  const std::string cut = "BEGIN:VCALENDAR\nBEGIN:VEVENT\nUID:kept\nDTSTART:20110501T080000Z\nEND:VEVENT\nBEGIN:VEV";
  std::ofstream(ics) << cut;
  const Result r = ride();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "kelvo ride: the calendar file " + ics + " could not be read whole: it was moved to " + ics +
                             ".damaged, and the calendar was written anew with the 1 events read from it\n"))
      << r.out;
  EXPECT_EQ(readAll(ics + ".damaged"), cut);
  EXPECT_EQ(events(), 2u);
  EXPECT_TRUE(has(readAll(ics), "UID:kept"));
  const Result next = kelvo("runs");
  EXPECT_FALSE(has(next.out, "calendar")) << next.out;
}

// "Add All Rides Now" or "Remove All Rides Now" ended by the kernel in the middle of an event's change (its
// undo file written, or the change made and the undo file not yet gone, or the event taken out and its ride
// still naming it): the next command puts the calendar back as it was before that change, or finishes the
// removal, whole, read alike by another reader, and agreeing with the rides; doing the action again gives
// every ride one event, or none.
struct EndedBulkAction {
  const char* name;
  const char* row;
  const char* point;
  bool undoLeft = true;
};

class CalendarBulkEndedTest : public CalendarSyncTest, public ::testing::WithParamInterface<EndedBulkAction> {
 protected:
  std::string script(const std::string& row) {
    const std::string path = dir_.path() + "/bulk-" + row.substr(2) + ".script";
    std::ofstream(path) << "launch\ntap More\ntap Settings\nrow 2 6\nrow " << row << "\nalert 1\nwait 60s\n";
    return path;
  }
  // The events python's icalendar reads in the calendar file; -1 without it.
  int eventsAnotherReaderReads() const {
    if (std::system("/usr/bin/python3 -c 'import icalendar' >/dev/null 2>&1") != 0) return -1;
    const Result r = runShell(
        "/usr/bin/python3 -c 'import sys, icalendar; print(len(icalendar.Calendar.from_ical("
        "open(sys.argv[1], \"rb\").read()).walk(\"VEVENT\")))' " +
        home_ + "/Calendars/Calendar-0.ics 2>&1");
    return r.status == 0 ? std::atoi(r.out.c_str()) : -2;
  }
};

TEST_P(CalendarBulkEndedTest, TheNextCommandFindsTheCalendarWhole) {
  ASSERT_EQ(ride().status, 0);
  std::string copies = "CREATE TEMP TABLE c AS SELECT * FROM run WHERE runID=1; UPDATE c SET runID=NULL;";
  for (int i = 0; i < 11; ++i) copies += "INSERT INTO run SELECT * FROM c;";
  sqlExec(db_, copies.c_str());
  const std::string row = GetParam().row;
  const bool removing = row == "1 1";
  const std::string ics = home_ + "/Calendars/Calendar-0.ics";
  if (removing) {
    ASSERT_EQ(kelvo("script " + script("1 0")).status, 0);
    ASSERT_EQ(events(), 12u);
  }
  const std::string out = dir_.path() + "/ended.out";
  ASSERT_TRUE(endKelvoPausedAt({"--home", home_, "script", script(row)}, GetParam().point, SIGKILL, out))
      << readAll(out);
  ASSERT_EQ(fs::exists(home_ + "/Calendars/.Calendar-0.undo"), GetParam().undoLeft);

  const Result next = kelvo("runs");
  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_FALSE(fs::exists(home_ + "/Calendars/.Calendar-0.undo"));
  const std::string text = readAll(ics);
  EXPECT_EQ(text.substr(text.size() - 15), "END:VCALENDAR\r\n");
  const int synced = sqlInt(db_, "SELECT COUNT(*) FROM run WHERE calendarEventID<>''");
  EXPECT_EQ(events(), static_cast<std::size_t>(synced)) << text;
  EXPECT_GT(synced, 0);
  EXPECT_LT(synced, 12);
  const int read = eventsAnotherReaderReads();
  if (read != -1) {
    EXPECT_EQ(read, synced) << text;
  }

  ASSERT_EQ(kelvo("script " + script(row)).status, 0);
  EXPECT_EQ(events(), removing ? 0u : 12u) << readAll(ics);
  EXPECT_EQ(sqlInt(db_, "SELECT COUNT(DISTINCT calendarEventID) FROM run WHERE calendarEventID<>''"),
            removing ? 0 : 12);
  if (read != -1) {
    EXPECT_EQ(eventsAnotherReaderReads(), removing ? 0 : 12);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, CalendarBulkEndedTest,
    ::testing::Values(EndedBulkAction{"AddUndoWritten", "1 0", "calendar-undo-written:7"},
                      EndedBulkAction{"AddChanged", "1 0", "calendar-changed:7"},
                      EndedBulkAction{"RemoveChanged", "1 1", "calendar-changed:7"},
                      EndedBulkAction{"RemoveEventGone", "1 1", "calendar-event-removed:7", false}),
    [](const ::testing::TestParamInfo<EndedBulkAction>& info) { return std::string(info.param.name); });

// Every action of the calendar screen and of a ride's editor ended by Ctrl-C or TERM, over another program's
// calendar with LF or CRLF lines: the action's change of the calendar is made whole before the signal ends the
// command, so no temporary or undo file stays, another program's events keep their bytes, and every ride's
// event ID names an event of the calendar, one each; the next command finds it so and says nothing of it.
struct SignalledAction {
  const char* name;
  kelvo::test::CalendarWriter writer;
  bool synced;        // every ride has its event before the action
  const char* steps;  // the action's script
  const char* point;  // where it is signalled (none: at seeded moments)
  int signal;         // 0: INT and TERM in turn
  std::uint64_t theirBytes = 1u << 20;
  std::size_t theirNotes = 3300;
  bool whileWriting = false;  // signalled while the calendar's change is under way, not after it
};

class CalendarSignalledTest : public CalendarSyncTest, public ::testing::WithParamInterface<SignalledAction> {
 protected:
  // The rides' event IDs, those of rides without one left out. Opened to write: a transaction a signal ended
  // is rolled back first, as the next command does.
  std::vector<std::string> eventIDs(const std::string& home) const {
    std::vector<std::string> ids;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((home + "/Documents/Kelvo.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT calendarEventID FROM run WHERE calendarEventID<>''", -1, &stmt, nullptr) ==
          SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
          ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return ids;
  }

  // Another program's calendar and six rides, each with its event when the action wants them synced. The
  // calendar as the other program wrote it.
  std::string arrange(const SignalledAction& action) {
    EXPECT_EQ(kelvo("launch").status, 0);
    fs::create_directories(home_ + "/Calendars");
    theirs_ = kelvo::test::writeBigCalendar(ics_, action.theirBytes, action.writer, action.theirNotes);
    const std::string written(MappedFile(ics_).text());
    EXPECT_EQ(ride().status, 0);
    std::string copies = "CREATE TEMP TABLE c AS SELECT * FROM run WHERE runID=1; UPDATE c SET runID=NULL;";
    for (int i = 0; i < 5; ++i) copies += "INSERT INTO run SELECT * FROM c;";
    sqlExec(db_, copies.c_str());
    if (action.synced) {
      std::ofstream(script_) << "launch\ntap More\ntap Settings\nrow 2 6\nrow 1 0\nalert 1\nwait 60s\n";
      EXPECT_EQ(kelvo("script " + script_).status, 0);
      EXPECT_EQ(events(), theirs_ + 6);
    }
    std::ofstream(script_, std::ios::trunc) << action.steps;
    return written;
  }

  // The calendar folder, the calendar and the rides agree, and another program's events are as it wrote them.
  void expectAgreeing(const std::string& written) { expectAgreeing(home_, written); }
  void expectAgreeing(const std::string& home, const std::string& written) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(home + "/Calendars")) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"Calendar-0.ics"});
    const MappedFile file(home + "/Calendars/Calendar-0.ics");
    const std::string_view text = file.text();
    // Theirs come first: ours are added after them, and a whole write keeps the order.
    const std::size_t end = written.rfind("END:VCALENDAR");
    EXPECT_EQ(text.compare(0, end, written, 0, end), 0) << "another program's bytes changed";
    EXPECT_EQ(text.substr(std::min(text.rfind("END:VCALENDAR"), text.size())), written.substr(end));
    const std::vector<std::string> ids = eventIDs(home);
    EXPECT_EQ(count(text, "BEGIN:VEVENT"), theirs_ + ids.size())
        << "theirs " << theirs_ << ", rides with an event " << ids.size() << ", rides "
        << sqlInt(home + "/Documents/Kelvo.db", "SELECT COUNT(*) FROM run", SQLITE_OPEN_READWRITE);
    for (const std::string& id : ids) EXPECT_EQ(count(text, "UID:" + id + "\r\n"), 1u) << id;
  }

  const std::string ics_ = home_ + "/Calendars/Calendar-0.ics";
  const std::string script_ = dir_.path() + "/action.script";
  std::size_t theirs_ = 0;
};

TEST_P(CalendarSignalledTest, TheChangeIsWholeAndTheRidesAgreeWithIt) {
  const SignalledAction& action = GetParam();
  const std::string written = arrange(action);
  const std::string out = dir_.path() + "/signalled.out";
  int status = 0;
  ASSERT_TRUE(signalKelvoPausedAt({"--home", home_, "script", script_}, action.point, action.signal, out, &status))
      << readAll(out);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == action.signal) << status << readAll(out);
  expectAgreeing(written);
  const Result next = kelvo("runs");
  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_FALSE(has(next.out, "calendar")) << next.out;
  expectAgreeing(written);
}

constexpr const char* kAddAll = "launch\ntap More\ntap Settings\nrow 2 6\nrow 1 0\nalert 1\nwait 60s\n";
constexpr const char* kRemoveAll = "launch\ntap More\ntap Settings\nrow 2 6\nrow 1 1\nalert 1\nwait 60s\n";
constexpr const char* kEdit = "launch\ntab 3\nrow 0 0\nrow 0 0\nrow 0 0\ntap Edit\nrow 0 0\nspin-date 60\nback\n";
constexpr const char* kDelete = "launch\ntab 3\nrow 0 0\nrow 0 0\nrow 0 0\ntap Edit\nrow 1 0\nalert 1\n";
const std::string kAddAllSteps = kAddAll, kRemoveAllSteps = kRemoveAll, kEditSteps = kEdit, kDeleteSteps = kDelete;
using Writer = kelvo::test::CalendarWriter;

// The same at seeded moments of the action: a moment the action passes (a ride's owed work begun or done,
// an undo file written, a change made, an event saved), the how-manieth time, and up to 60 ms after it,
// whatever the command does then (the next ride begun, a ride's event ID stored, the calendar read), INT and
// TERM in turn. Over another program's 200 MB calendar the signal comes while the command is held in the
// middle of a change (its undo file written, or the change made and the undo file still there): the moments a
// signal must not cut, each costing reads of the whole file, so no others.
class CalendarSignalledAnyMomentTest : public CalendarSignalledTest {};

TEST_P(CalendarSignalledAnyMomentTest, TheChangeIsWholeAndTheRidesAgreeWithIt) {
  const SignalledAction& action = GetParam();
  const std::string written = arrange(action);
  // A row of one signal has one moment; otherwise INT and TERM in turn, each from the home as arranged.
  const int moments = action.signal == 0 ? 2 : 1;
  // Removed however the test ends: it may hold 200 MB.
  const ScratchDir kept("kelvo-calendar-base");
  const std::string base = kept.path() + "/home";
  if (moments > 1) fs::copy(home_, base, fs::copy_options::recursive);
  const std::string out = dir_.path() + "/signalled.out";
  // The moments each action passes, and how many times (a ride each for the screen's actions).
  const bool bulk = action.steps == std::string(kAddAll) || action.steps == std::string(kRemoveAll);
  const bool saving = action.steps == std::string(kAddAll) || action.steps == std::string(kEdit);
  std::vector<std::string> points = {"calendar-undo-written", "calendar-changed"};
  if (saving && !action.whileWriting)
    points.insert(points.end(), {"owed-work", "calendar-event-saved", "owed-work-done"});

  std::mt19937 seeded(20110501u + static_cast<unsigned>(std::strlen(action.name)));
  for (int moment = 0; moment < moments; ++moment) {
    const int signal = action.signal != 0 ? action.signal : moment % 2 == 0 ? SIGINT : SIGTERM;
    const std::string point = points[seeded() % points.size()] + ":" + std::to_string(bulk ? 1 + seeded() % 6 : 1);
    const std::chrono::microseconds delay{action.whileWriting ? 0 : seeded() % 60000};
    SCOPED_TRACE(std::string(signal == SIGINT ? "INT " : "TERM ") +
                 (action.whileWriting ? "at " : std::to_string(delay.count()) + " us after ") + point);
    if (moment > 0) {
      fs::remove_all(home_);
      fs::copy(base, home_, fs::copy_options::recursive);
    }
    bool paused = false, ended = false;
    int status = 0;
    const pid_t pid =
        startKelvoUntilPausedAt({"--home", home_, "script", script_}, point, out, &paused, &ended, &status);
    ASSERT_TRUE(pid > 0 && paused) << readAll(out);
    // Sent before it goes on, the signal is pending at the latest when it does.
    if (action.whileWriting) ::kill(pid, signal);
    ::kill(pid, SIGUSR1);
    std::this_thread::sleep_for(delay);
    if (!action.whileWriting) ::kill(pid, signal);
    ::waitpid(pid, &status, 0);
    // Past its end the command has ended by itself; in the middle of a change, only by the signal.
    const bool signalled = WIFSIGNALED(status) && WTERMSIG(status) == signal;
    EXPECT_TRUE(signalled || (!action.whileWriting && WIFEXITED(status) && WEXITSTATUS(status) == 0))
        << status << readAll(out);
    {
      SCOPED_TRACE("as the signal left it");
      expectAgreeing(written);
    }
    const Result next = kelvo("runs");
    EXPECT_EQ(next.status, 0) << next.out;
    EXPECT_FALSE(has(next.out, "calendar")) << next.out;
    expectAgreeing(written);
  }
}

// Another program (a backup, a database shell) taking the database at every moment of each action, from the
// command's start to the middle of a ride's change of the calendar, for a second or for longer than the
// command waits: a second is waited out wherever it comes and the action is done whole; a longer one either
// comes where the command no longer needs the database, or fails the command saying the wait it made, and the
// next command finishes the ride's change it was making. Then the calendar and the rides agree, and the action
// run again is done.
class CalendarLockedTest : public CalendarSignalledTest {};

TEST_P(CalendarLockedTest, ALockAtAnyMomentIsWaitedOutOrSaid) {
  const SignalledAction& action = GetParam();
  const std::string written = arrange(action);
  const std::string steps = action.steps;
  const bool saving = steps == kAddAllSteps || steps == kEditSteps;
  std::vector<std::string> points = {"command-start", "calendar-undo-written", "calendar-changed"};
  points.push_back(saving ? "calendar-event-saved" : "calendar-event-removed");
  if (saving) points.insert(points.end(), {"owed-work", "owed-work-done"});
  // The rides with an event once the action is done.
  const std::size_t after = steps == kRemoveAllSteps ? 0 : steps == kDeleteSteps ? 5 : 6;
  struct Case {
    std::string point, home;
    int holdMs;
    pid_t kelvo = -1, holder = -1;
    bool paused = false;
  };
  std::vector<Case> cases;
  const ScratchDir homes("kelvo-calendar-locked");
  for (const std::string& point : points) {
    // The third ride's moment of a bulk action, while others are still to come.
    const bool bulk = steps == kAddAllSteps || steps == kRemoveAllSteps;
    const std::string at = point + (bulk && point != "command-start" ? ":3" : "");
    for (int holdMs : {1000, 6000}) {
      const std::string home = homes.path() + "/" + std::to_string(cases.size());
      fs::copy(home_, home, fs::copy_options::recursive);
      cases.push_back({at, home, holdMs});
    }
  }
  // Every case held at its moment side by side; then the lock taken, and the command let go once it is (or at
  // once where the command's own transaction is open there: the lock is then taken as soon as it ends).
  for (Case& c : cases)
    c.kelvo = spawnKelvo({"--home", c.home, "script", script_}, c.home + "/said.txt", {"KELVO_PAUSE_AT=" + c.point});
  bool allPaused = true;
  for (Case& c : cases) {
    const std::string paused = "kelvo: paused at " + c.point.substr(0, c.point.find(':'));
    for (int i = 0; i < 1200 && c.kelvo > 0 && !c.paused; ++i) {
      c.paused = has(readAll(c.home + "/said.txt"), paused);
      if (!c.paused) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(c.paused) << c.point << readAll(c.home + "/said.txt");
    allPaused = allPaused && c.paused;
  }
  if (!allPaused) {
    for (Case& c : cases) {
      if (c.kelvo > 0) ::kill(c.kelvo, SIGKILL);
      if (c.kelvo > 0) ::waitpid(c.kelvo, nullptr, 0);
    }
    return;
  }
  for (Case& c : cases)
    c.holder = holdTheDatabaseAfter(c.home + "/Documents/Kelvo.db", c.home + "/holder", "", c.holdMs);
  for (Case& c : cases) {
    for (int i = 0; i < 20 && !fs::exists(c.home + "/holder.locked"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ::kill(c.kelvo, SIGUSR1);
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.point + ", held " + std::to_string(c.holdMs) + " ms");
    int status = 0;
    ::waitpid(c.kelvo, &status, 0);
    int held = 0;
    ::waitpid(c.holder, &held, 0);
    EXPECT_TRUE(WIFEXITED(held) && WEXITSTATUS(held) == 0) << readAll(c.home + "/holder.failed");
    const std::string said = readAll(c.home + "/said.txt");
    ASSERT_TRUE(WIFEXITED(status)) << status << said;
    EXPECT_FALSE(has(said, "sqlite3_err")) << said;
    if (c.holdMs < 5000 || WEXITSTATUS(status) == 0) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << said;
      EXPECT_FALSE(has(said, "locked")) << said;
      EXPECT_EQ(eventIDs(c.home).size(), after) << said;
      expectAgreeing(c.home, written);
    } else {
      // The ride's change it was making when it gave up is owed to the next command, which says nothing of it.
      EXPECT_EQ(WEXITSTATUS(status), 1) << said;
      EXPECT_TRUE(has(said,
                      "held locked by another program (a backup or a database shell, say) for longer than kelvo "
                      "waits (5 s)"))
          << said;
    }
    const Result next = runKelvo("--home " + c.home + " runs");
    EXPECT_EQ(next.status, 0) << next.out;
    EXPECT_FALSE(has(next.out, "calendar")) << next.out;
    expectAgreeing(c.home, written);
    // Once given up, the action run again is done (a ride deleted again would be another one).
    if (WEXITSTATUS(status) != 0 && steps != kDeleteSteps) {
      const Result again = runKelvo("--home " + c.home + " script " + script_);
      EXPECT_EQ(again.status, 0) << again.out;
      EXPECT_EQ(eventIDs(c.home).size(), after) << again.out;
      expectAgreeing(c.home, written);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, CalendarSignalledTest,
    ::testing::Values(
        // Theirs small enough that taking ours out has the file written whole.
        SignalledAction{"RemoveAllWholeWriteLF", Writer::otherLF, true, kRemoveAll, "calendar-piece-written:1", SIGINT,
                        1, 100},
        SignalledAction{"AddAllInPlaceCRLF", Writer::otherCRLF, false, kAddAll, "calendar-changed:4", SIGTERM},
        SignalledAction{"AddAllInPlaceLF", Writer::otherLF, false, kAddAll, "calendar-undo-written:4", SIGTERM},
        SignalledAction{"RemoveAllLF", Writer::otherLF, true, kRemoveAll, "calendar-undo-written:4", SIGINT},
        SignalledAction{"RemoveAllCRLF", Writer::otherCRLF, true, kRemoveAll, "calendar-changed:3", SIGTERM},
        SignalledAction{"EditCRLF", Writer::otherCRLF, true, kEdit, "calendar-undo-written:1", SIGINT},
        SignalledAction{"DeleteLF", Writer::otherLF, true, kDelete, "calendar-changed:1", SIGTERM}),
    [](const ::testing::TestParamInfo<SignalledAction>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Held, CalendarLockedTest,
    ::testing::Values(SignalledAction{"AddAll", Writer::otherLF, false, kAddAll, "", 0, 64u << 10},
                      SignalledAction{"RemoveAll", Writer::otherCRLF, true, kRemoveAll, "", 0, 64u << 10},
                      SignalledAction{"Edit", Writer::otherLF, true, kEdit, "", 0, 64u << 10},
                      SignalledAction{"Delete", Writer::otherCRLF, true, kDelete, "", 0, 64u << 10}),
    [](const ::testing::TestParamInfo<SignalledAction>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Seeded, CalendarSignalledAnyMomentTest,
    ::testing::Values(
        SignalledAction{"AddAllLF", Writer::otherLF, false, kAddAll, "", 0},
        SignalledAction{"AddAllCRLF", Writer::otherCRLF, false, kAddAll, "", 0},
        SignalledAction{"RemoveAllLF", Writer::otherLF, true, kRemoveAll, "", 0},
        SignalledAction{"RemoveAllCRLF", Writer::otherCRLF, true, kRemoveAll, "", 0},
        SignalledAction{"EditLF", Writer::otherLF, true, kEdit, "", 0},
        SignalledAction{"EditCRLF", Writer::otherCRLF, true, kEdit, "", 0},
        SignalledAction{"DeleteLF", Writer::otherLF, true, kDelete, "", 0},
        SignalledAction{"DeleteCRLF", Writer::otherCRLF, true, kDelete, "", 0},
        // Notes of 48 KB: fewer events, so that the sanitized build reads 200 MB in seconds.
        SignalledAction{"AddAll200MBLF", Writer::otherLF, false, kAddAll, "", 0, 200u << 20, 48 * 1024, true},
        // The other actions and line ends, one signal each (the two of an action over LF and CRLF in turn).
        SignalledAction{"AddAll200MBCRLF", Writer::otherCRLF, false, kAddAll, "", SIGTERM, 200u << 20, 48 * 1024, true},
        SignalledAction{"RemoveAll200MBLF", Writer::otherLF, true, kRemoveAll, "", SIGINT, 200u << 20, 48 * 1024, true},
        SignalledAction{"RemoveAll200MBCRLF", Writer::otherCRLF, true, kRemoveAll, "", 0, 200u << 20, 48 * 1024, true},
        SignalledAction{"Edit200MBLF", Writer::otherLF, true, kEdit, "", SIGINT, 200u << 20, 48 * 1024, true},
        SignalledAction{"Edit200MBCRLF", Writer::otherCRLF, true, kEdit, "", SIGTERM, 200u << 20, 48 * 1024, true},
        SignalledAction{"Delete200MBLF", Writer::otherLF, true, kDelete, "", SIGTERM, 200u << 20, 48 * 1024, true},
        SignalledAction{"Delete200MBCRLF", Writer::otherCRLF, true, kDelete, "", SIGINT, 200u << 20, 48 * 1024, true}),
    [](const ::testing::TestParamInfo<SignalledAction>& info) { return std::string(info.param.name); });

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
