#include "ek/EventStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <random>

#include "Environment.h"
#include "ns/DateFormatter.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/HomeFiles.h"
#include "ns/Locale.h"
#include "ns/Log.h"
#include "ns/TimeZone.h"

namespace ek {

namespace {

// Calendar files are small; anything far larger is not one of ours.
constexpr std::int64_t kMaxCalendarFileBytes = 16 * 1024 * 1024;
constexpr std::size_t kMaxLineOctets = 75;
// The bytes a calendar file's name takes from its title.
constexpr std::size_t kMaxCalendarNameBytes = 160;

std::vector<std::shared_ptr<Calendar>>& addedCalendars() {
  static std::vector<std::shared_ptr<Calendar>> calendars;
  return calendars;
}

std::string newUUID() {
  static std::mt19937_64 generator{std::random_device{}()};
  std::uint64_t hi = generator(), lo = generator();
  hi = (hi & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;  // version 4
  lo = (lo & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;  // variant 1
  char text[37];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
  return text;
}

// Made once per pattern and zone: making a formatter costs more than the dates of a whole event.
const ns::DateFormatter& formatter(const char* pattern, bool utc) {
  struct Made {
    std::string pattern;
    std::string zone;
    ns::DateFormatter formatter;
  };
  // A deque: what was handed out stays where it is while more are made.
  thread_local std::deque<Made> made;
  const ns::TimeZone zone = utc ? ns::TimeZone::UTC() : ns::TimeZone::defaultTimeZone();
  for (const Made& m : made) {
    if (m.pattern == pattern && m.zone == zone.name()) return m.formatter;
  }
  ns::DateFormatter f;
  f.setLocale(ns::Locale::localeWithLocaleIdentifier("en_US_POSIX"));
  f.setTimeZone(zone);
  f.setDateFormat(pattern);
  made.push_back(Made{pattern, zone.name(), std::move(f)});
  return made.back().formatter;
}

std::string utcStamp(ns::Date date) { return formatter("yyyyMMdd'T'HHmmss'Z'", true).stringFromDate(date); }
std::string localDay(ns::Date date) { return formatter("yyyyMMdd", false).stringFromDate(date); }

bool allDigits(const std::string& s, std::size_t from, std::size_t count) {
  if (s.size() < from + count) return false;
  for (std::size_t i = from; i < from + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  }
  return true;
}

// "20110504T073000Z" (UTC), "20110504T073000" (local) or "20110504" (a day, local midnight).
std::optional<ns::Date> parseDate(const std::string& value, bool* pDay) {
  *pDay = false;
  if (value.size() == 8 && allDigits(value, 0, 8)) {
    *pDay = true;
    return formatter("yyyyMMdd", false).dateFromString(value);
  }
  if (value.size() >= 15 && allDigits(value, 0, 8) && value[8] == 'T' && allDigits(value, 9, 6)) {
    if (value.size() == 16 && value[15] == 'Z') return formatter("yyyyMMdd'T'HHmmss'Z'", true).dateFromString(value);
    if (value.size() == 15) return formatter("yyyyMMdd'T'HHmmss", false).dateFromString(value);
  }
  return std::nullopt;
}

std::string escapeText(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ';': out += "\\;"; break;
      case ',': out += "\\,"; break;
      case '\n': out += "\\n"; break;
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

std::string unescapeText(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out += (c == 'n' || c == 'N') ? '\n' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Folds at 75 octets without cutting a UTF-8 sequence.
void appendLine(std::string& out, const std::string& line) {
  std::size_t pos = 0;
  std::size_t limit = kMaxLineOctets;
  while (line.size() - pos > limit) {
    std::size_t cut = pos + limit;
    while (cut > pos + 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out += line.substr(pos, cut - pos) + "\r\n ";
    pos = cut;
    limit = kMaxLineOctets - 1;
  }
  out += line.substr(pos) + "\r\n";
}

std::vector<std::string> unfoldedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty()) {
      lines.back() += line.substr(1);
    } else if (!line.empty()) {
      lines.push_back(line);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// One event as the writer writes it, but for its DTSTAMP line: what comes before it
// ("BEGIN:VEVENT" and the UID) and what after (from DTSTART to "END:VEVENT").
struct EventText {
  std::string head;
  std::string tail;
};

EventText eventText(const Event& e) {
  EventText text;
  appendLine(text.head, "BEGIN:VEVENT");
  appendLine(text.head, "UID:" + escapeText(e.eventIdentifier()));
  ns::Date start = e.startDate().value_or(ns::Date());
  ns::Date end = e.endDate().value_or(start);
  std::string& out = text.tail;
  if (e.allDay()) {
    // The end of a day range is the day after its last day.
    ns::Date lastDay = formatter("yyyyMMdd", false).dateFromString(localDay(end)).value_or(end);
    appendLine(out, "DTSTART;VALUE=DATE:" + localDay(start));
    appendLine(out, "DTEND;VALUE=DATE:" + localDay(lastDay.dateByAddingTimeInterval(36 * 3600.0)));
  } else {
    appendLine(out, "DTSTART:" + utcStamp(start));
    appendLine(out, "DTEND:" + utcStamp(end));
  }
  appendLine(out, "SUMMARY:" + escapeText(e.title()));
  if (!e.location().empty()) appendLine(out, "LOCATION:" + escapeText(e.location()));
  if (!e.notes().empty()) appendLine(out, "DESCRIPTION:" + escapeText(e.notes()));
  appendLine(out, "END:VEVENT");
  return text;
}

std::string calendarHead(const Calendar& calendar) {
  std::string out;
  appendLine(out, "BEGIN:VCALENDAR");
  appendLine(out, "VERSION:2.0");
  appendLine(out, "PRODID:-//Kelvo//Event Store//EN");
  appendLine(out, "X-WR-CALNAME:" + escapeText(calendar.title()));
  return out;
}

constexpr const char* kCalendarEnd = "END:VCALENDAR\r\n";

// The DTSTAMP line: the moment the calendar is written, the same for all its events.
std::string stampLine(ns::Date now) { return "DTSTAMP:" + utcStamp(now) + "\r\n"; }

// A calendar file as this process last read or wrote it: its bytes and the
// events a read of them gives. A bulk sync writes hundreds of events into one
// file; parsing and formatting all of them again for every event would make
// the sync's cost grow with the square of the events.
struct KeptEvent {
  Event event;  // as a read of the file gives it, its calendar unset
  // What the writer writes for `event`; made on the first write after a read.
  std::optional<EventText> text;
  // Reading `text` gives `event` back, so a write leaves `event` as it is.
  // Until then a write reads the event back from what it wrote.
  bool settled = false;
};

struct CalendarFile {
  // The bytes could be read (and so kept): the file is there, of text, not too large.
  bool readable = false;
  std::string bytes;
  // The default time zone its local dates were read in.
  std::string zone;
  std::vector<KeptEvent> events;
  bool damaged = false;
};

std::map<std::string, CalendarFile>& keptFiles() {
  static std::map<std::string, CalendarFile> files;
  return files;
}

// Whether the file holds exactly `bytes`, compared a piece at a time.
bool holdsBytes(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) == bytes.size();
  char piece[64 * 1024];
  std::size_t at = 0;
  while (same) {
    const ssize_t n = ::read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      same = n == 0 && at == bytes.size();
      break;
    }
    const auto got = static_cast<std::size_t>(n);
    same = got <= bytes.size() - at && std::memcmp(piece, bytes.data() + at, got) == 0;
    at += got;
  }
  ::close(fd);
  return same;
}

// The calendar's file as it is now: kept from the last read or write while it
// holds the same bytes and the time zone is the same, else read again.
CalendarFile& loadCalendar(const Calendar& calendar) {
  const std::string path = EventStore::pathForCalendar(calendar);
  const std::string zone = ns::TimeZone::defaultTimeZone().name();
  CalendarFile& file = keptFiles()[path];
  if (file.readable && file.zone == zone && holdsBytes(path, file.bytes)) {
    if (file.damaged) ns::Log("ek::EventStore: calendar file %@ is damaged; kept %d events", path, file.events.size());
    return file;
  }
  file = CalendarFile();
  file.zone = zone;
  auto& fm = ns::FileManager::defaultManager();
  if (!fm.fileExistsAtPath(path)) return file;
  auto size = fm.fileSizeAtPath(path);
  std::optional<std::string> text;
  if (size && *size <= kMaxCalendarFileBytes) text = ns::stringWithContentsOfFile(path);
  if (!text) {
    ns::Log("ek::EventStore: calendar file %@ cannot be read; read as empty", path);
    file.damaged = true;
    return file;
  }
  for (Event& e : readICalendar(*text, &file.damaged)) file.events.push_back(KeptEvent{std::move(e), {}, false});
  if (file.damaged) ns::Log("ek::EventStore: calendar file %@ is damaged; kept %d events", path, file.events.size());
  file.readable = true;
  file.bytes = std::move(*text);
  return file;
}

ns::Error makeError(int code, const std::string& description) {
  ns::Error error;
  error.code = code;
  error.domain = kErrorDomain;
  error.localizedDescription = description;
  return error;
}

bool fail(ns::Error* error, int code, const std::string& description) {
  if (error) *error = makeError(code, description);
  return false;
}

// What a read of the event's own text gives; nothing when that is not the one
// whole event (the caller then reads the whole file again).
std::optional<Event> readBackEvent(const EventText& text, const std::string& stamp) {
  bool damaged = false;
  std::vector<Event> events =
      readICalendar("BEGIN:VCALENDAR\r\n" + text.head + stamp + text.tail + kCalendarEnd, &damaged);
  if (damaged || events.size() != 1) return std::nullopt;
  return std::move(events[0]);
}

// Writes the calendar's file with one change: `put` in place of the event at
// `index`, or after the others when `index` is -1; without `put`, the event
// at `index` left out. Only the changed event is formatted; the others are
// written as they were. On failure nothing kept changes but the file, which
// the next load then reads again.
bool storeCalendar(const Calendar& calendar, CalendarFile& file, std::int32_t index, const Event* put,
                   ns::Error* error) {
  auto& fm = ns::FileManager::defaultManager();
  // The home's calendar folder as opened from the home down: one exchanged for a link (to a user's folder)
  // is never written into, nor is a file of it moved aside.
  const ns::HeldFolder folder(EventStore::calendarsDirectory(), true, false);
  if (!folder.isOpen()) {
    ns::Log("ek::EventStore: %@", folder.problem());
    return fail(error, kErrorInternalFailure, "The calendar folder cannot be made.");
  }
  const std::string path =
      folder.path() + "/" + std::filesystem::path(EventStore::pathForCalendar(calendar)).filename().string();
  if (file.damaged && fm.fileExistsAtPath(path)) {
    // Keep what could not be read for whoever wants to look at it.
    std::string aside = path + ".damaged";
    for (int n = 2; fm.fileExistsAtPath(aside); ++n) aside = ns::format("%@.damaged%d", path, n);
    if (!fm.moveItemAtPath_toPath(path, aside)) {
      return fail(error, kErrorInternalFailure, "The damaged calendar file cannot be moved aside.");
    }
    ns::Log("ek::EventStore: damaged calendar file moved to %@", ns::pathThroughDescriptor(aside));
    file.readable = false;
  }

  const std::size_t changed = index < 0 ? file.events.size() : static_cast<std::size_t>(index);
  std::optional<EventText> putText;
  if (put) putText = eventText(*put);
  const std::string stamp = stampLine(ns::Date::date());
  std::string head = calendarHead(calendar);
  std::size_t size = head.size() + std::strlen(kCalendarEnd);
  for (std::size_t i = 0; i < file.events.size(); ++i) {
    KeptEvent& e = file.events[i];
    if (i != changed && !e.text) e.text = eventText(e.event);
    if (i != changed) size += e.text->head.size() + stamp.size() + e.text->tail.size();
  }
  if (putText) size += putText->head.size() + stamp.size() + putText->tail.size();
  std::string bytes;
  bytes.reserve(size);
  bytes += head;
  auto append = [&bytes, &stamp](const EventText& text) {
    bytes += text.head;
    bytes += stamp;
    bytes += text.tail;
  };
  for (std::size_t i = 0; i < file.events.size(); ++i) {
    if (i != changed) {
      append(*file.events[i].text);
    } else if (putText) {
      append(*putText);
    }
  }
  if (putText && changed == file.events.size()) append(*putText);
  bytes += kCalendarEnd;
  if (!ns::writeStringToFile(path, bytes, true)) {
    file.readable = false;
    return fail(error, kErrorInternalFailure, "The calendar file cannot be written.");
  }

  if (!put) {
    file.events.erase(file.events.begin() + static_cast<std::ptrdiff_t>(changed));
  } else if (changed == file.events.size()) {
    file.events.push_back(KeptEvent{*put, std::move(putText), false});
  } else {
    file.events[changed] = KeptEvent{*put, std::move(putText), false};
  }
  file.readable = true;
  file.damaged = false;
  file.bytes = std::move(bytes);
  // The events are kept as a read of the new file gives them, each with what
  // the next write writes for it.
  for (KeptEvent& e : file.events) {
    if (e.settled) continue;
    std::optional<Event> read = readBackEvent(*e.text, stamp);
    if (!read) {
      // Not one whole event of its own: the whole file says what a read gives.
      file.readable = false;
      break;
    }
    e.event = std::move(*read);
    e.event.setCalendar(nullptr);
    EventText again = eventText(e.event);
    e.settled = again.head == e.text->head && again.tail == e.text->tail;
    e.text = std::move(again);
  }
  return true;
}

std::int32_t indexOfEvent(const CalendarFile& file, const std::string& identifier) {
  for (std::size_t i = 0; i < file.events.size(); ++i) {
    if (file.events[i].event.eventIdentifier() == identifier) return static_cast<std::int32_t>(i);
  }
  return -1;
}

}  // namespace

// ---- codec ----

std::string writeICalendar(const Calendar& calendar, const std::vector<Event>& events) {
  std::string out = calendarHead(calendar);
  std::string stamp = stampLine(ns::Date::date());
  for (const Event& e : events) {
    EventText text = eventText(e);
    out += text.head;
    out += stamp;
    out += text.tail;
  }
  out += kCalendarEnd;
  return out;
}

std::vector<Event> readICalendar(const std::string& text, bool* pDamaged) {
  bool damaged = false;
  std::vector<Event> events;
  std::vector<std::string> lines = unfoldedLines(text);
  if (lines.empty() || upper(lines[0]) != "BEGIN:VCALENDAR") {
    if (pDamaged) *pDamaged = !text.empty();
    return events;
  }
  bool ended = false;
  bool inEvent = false;
  bool eventBroken = false;
  int otherDepth = 0;  // components we do not read (alarms, time zones)
  Event event;
  bool haveStart = false;
  for (std::size_t i = 1; i < lines.size() && !ended; ++i) {
    const std::string& line = lines[i];
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
      damaged = true;
      if (inEvent) eventBroken = true;
      continue;
    }
    std::string head = line.substr(0, colon);
    std::string value = line.substr(colon + 1);
    std::size_t semi = head.find(';');
    std::string name = upper(head.substr(0, semi));
    std::string params = semi == std::string::npos ? "" : upper(head.substr(semi + 1));
    if (name == "BEGIN") {
      if (upper(value) == "VEVENT" && otherDepth == 0) {
        if (inEvent) damaged = true;  // an event without its end is dropped
        inEvent = true;
        eventBroken = false;
        event = Event();
        haveStart = false;
      } else {
        ++otherDepth;
      }
      continue;
    }
    if (name == "END") {
      if (otherDepth > 0) {
        --otherDepth;
      } else if (upper(value) == "VEVENT" && inEvent) {
        inEvent = false;
        if (eventBroken || event.eventIdentifier().empty() || !haveStart) {
          damaged = true;
        } else {
          if (!event.endDate()) event.setEndDate(event.startDate());
          events.push_back(event);
        }
      } else if (upper(value) == "VCALENDAR" && !inEvent) {
        ended = true;
      } else {
        damaged = true;
      }
      continue;
    }
    if (!inEvent || otherDepth > 0) continue;
    if (name == "UID") {
      event.setEventIdentifier(unescapeText(value));
    } else if (name == "SUMMARY") {
      event.setTitle(unescapeText(value));
    } else if (name == "LOCATION") {
      event.setLocation(unescapeText(value));
    } else if (name == "DESCRIPTION") {
      event.setNotes(unescapeText(value));
    } else if (name == "DTSTART" || name == "DTEND") {
      bool day = false;
      std::optional<ns::Date> date = parseDate(value, &day);
      if (!date) {
        eventBroken = true;
        continue;
      }
      if (name == "DTSTART") {
        event.setStartDate(date);
        event.setAllDay(day || params.find("VALUE=DATE") != std::string::npos);
        haveStart = true;
      } else {
        // The last second of the day before the exclusive end day.
        event.setEndDate(day ? date->dateByAddingTimeInterval(-1) : *date);
      }
    }
  }
  if (!ended || inEvent) damaged = true;
  if (pDamaged) *pDamaged = damaged;
  return events;
}

// ---- store ----

std::shared_ptr<Event> Event::eventWithEventStore(EventStore&) { return std::make_shared<Event>(); }

std::string EventStore::newEventIdentifier() { return newUUID(); }

std::vector<std::shared_ptr<Calendar>> EventStore::calendars() const {
  std::vector<std::shared_ptr<Calendar>> all;
  all.push_back(defaultCalendarForNewEvents());
  for (const auto& c : platform::Environment::current().calendars)
    all.push_back(std::make_shared<Calendar>(c.title, c.type, c.writable));
  for (const auto& c : addedCalendars()) all.push_back(c);
  return all;
}

std::shared_ptr<Calendar> EventStore::defaultCalendarForNewEvents() const {
  return std::make_shared<Calendar>("Calendar", kCalendarTypeLocal, true);
}

std::string EventStore::calendarsDirectory() { return ns::FileManager::homeDirectory() + "/Calendars"; }

std::string EventStore::pathForCalendar(const Calendar& calendar) {
  std::string name;
  for (char c : calendar.title()) {
    name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
  }
  if (name.empty()) name = "_";
  // A file name holds at most 255 bytes, with room kept for what a writer puts beside it (".NAME.tmp-PID-N",
  // ".damaged2"): a longer title keeps its start and, for telling it from other long titles, a hash of it.
  if (name.size() > kMaxCalendarNameBytes) {
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a: the same name in every process
    for (char c : calendar.title()) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    name = ns::format("%@-%016llx", name.substr(0, kMaxCalendarNameBytes - 17), static_cast<unsigned long long>(hash));
  }
  // Titles may repeat across types.
  return ns::format("%@/%@-%d.ics", calendarsDirectory(), name, calendar.type());
}

std::shared_ptr<Event> EventStore::eventWithIdentifier(const std::string& identifier) const {
  if (identifier.empty()) return nullptr;
  for (const auto& calendar : calendars()) {
    const CalendarFile& file = loadCalendar(*calendar);
    std::int32_t i = indexOfEvent(file, identifier);
    if (i < 0) continue;
    auto event = std::make_shared<Event>(file.events[static_cast<std::size_t>(i)].event);
    event->setCalendar(calendar);
    return event;
  }
  return nullptr;
}

bool EventStore::saveEvent_span_error(const std::shared_ptr<Event>& event, Span, ns::Error* error) {
  if (!event) return fail(error, kErrorInternalFailure, "No event to save.");
  if (!event->calendar()) return fail(error, kErrorNoCalendar, "The event has no calendar.");
  std::shared_ptr<Calendar> target;
  std::vector<std::shared_ptr<Calendar>> all = calendars();
  for (const auto& c : all) {
    if (c->isSameCalendar(*event->calendar())) target = c;
  }
  if (!target) return fail(error, kErrorNoCalendar, "The event's calendar is not in the store.");
  if (!target->allowsContentModifications()) {
    return fail(error, kErrorCalendarReadOnly, "The calendar is read-only.");
  }
  if (!event->startDate()) return fail(error, kErrorNoStartDate, "The event has no start date.");
  if (!event->endDate()) return fail(error, kErrorNoEndDate, "The event has no end date.");
  if (*event->endDate() < *event->startDate()) {
    return fail(error, kErrorDatesInverted, "The event ends before it starts.");
  }

  std::string identifier = event->eventIdentifier().empty() ? newUUID() : event->eventIdentifier();
  Event stored = *event;
  stored.setEventIdentifier(identifier);
  CalendarFile& file = loadCalendar(*target);
  if (!storeCalendar(*target, file, indexOfEvent(file, identifier), &stored, error)) return false;
  event->setEventIdentifier(identifier);
  event->setCalendar(target);

  // An event moved to another calendar leaves its old one; written after the
  // new copy so that a failure leaves the event twice rather than nowhere.
  for (const auto& c : all) {
    if (c->isSameCalendar(*target)) continue;
    CalendarFile& other = loadCalendar(*c);
    std::int32_t j = indexOfEvent(other, identifier);
    if (j < 0) continue;
    if (!c->allowsContentModifications() || !storeCalendar(*c, other, j, nullptr, nullptr)) {
      ns::Log("ek::EventStore: event %@ stays in calendar %@ too", identifier, c->title());
    }
  }
  return true;
}

bool EventStore::removeEvent_span_error(const std::shared_ptr<Event>& event, Span, ns::Error* error) {
  if (!event || event->eventIdentifier().empty()) return fail(error, kErrorEventNotFound, "The event is not saved.");
  for (const auto& c : calendars()) {
    CalendarFile& file = loadCalendar(*c);
    std::int32_t i = indexOfEvent(file, event->eventIdentifier());
    if (i < 0) continue;
    if (!c->allowsContentModifications()) return fail(error, kErrorCalendarReadOnly, "The calendar is read-only.");
    return storeCalendar(*c, file, i, nullptr, error);
  }
  return fail(error, kErrorEventNotFound, "The event is not in the store.");
}

void EventStore::addCalendarForTesting(std::shared_ptr<Calendar> calendar) {
  if (calendar) addedCalendars().push_back(std::move(calendar));
}

void EventStore::resetForTesting() {
  addedCalendars().clear();
  keptFiles().clear();
}

}  // namespace ek
