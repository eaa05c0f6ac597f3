#include "ek/EventStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Environment.h"
#include "ns/DateFormatter.h"
#include "ns/DiskFaults.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/HomeFiles.h"
#include "ns/Locale.h"
#include "ns/Log.h"
#include "ns/PausePoints.h"
#include "ns/Process.h"
#include "ns/StringEncoding.h"
#include "ns/Text.h"
#include "ns/TimeZone.h"

namespace ek {

namespace {

// A calendar file is read and written in pieces of this size, whatever its size.
constexpr std::size_t kPieceBytes = 1024 * 1024;
// A longer tail after the calendar's end is neither held nor moved with each event added: a whole write that
// puts an event makes free space before it (see rewriteCalendar).
constexpr std::uint64_t kMaxTailBytes = 64 * 1024;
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

int digitsAt(const std::string& s, std::size_t from, std::size_t count) {
  int n = 0;
  for (std::size_t i = from; i < from + count; ++i) n = n * 10 + (s[i] - '0');
  return n;
}

// A UTC stamp of a real moment, worked out without a formatter (a calendar's load reads two per event);
// nothing for any other, which the formatter then reads as it always did.
std::optional<ns::Date> plainUTCStamp(const std::string& value) {
  const int year = digitsAt(value, 0, 4), month = digitsAt(value, 4, 2), day = digitsAt(value, 6, 2);
  const int hour = digitsAt(value, 9, 2), minute = digitsAt(value, 11, 2), second = digitsAt(value, 13, 2);
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // Earlier years are on the Julian calendar, as the formatter counts them.
  if (year < 1600 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && leap) || hour > 23 ||
      minute > 59 || second > 59)
    return std::nullopt;
  // Days since 1970-01-01 on the proleptic Gregorian calendar.
  const int y = year - (month <= 2);
  const int era = y / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const std::int64_t days = era * 146097LL + dayOfEra - 719468;
  return ns::Date::dateWithTimeIntervalSince1970(
      static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second));
}

// "20110504T073000Z" (UTC), "20110504T073000" (local) or "20110504" (a day, local midnight).
std::optional<ns::Date> parseDate(const std::string& value, bool* pDay) {
  *pDay = false;
  if (value.size() == 8 && allDigits(value, 0, 8)) {
    *pDay = true;
    return formatter("yyyyMMdd", false).dateFromString(value);
  }
  if (value.size() >= 15 && allDigits(value, 0, 8) && value[8] == 'T' && allDigits(value, 9, 6)) {
    if (value.size() == 16 && value[15] == 'Z') {
      if (std::optional<ns::Date> plain = plainUTCStamp(value)) return plain;
      return formatter("yyyyMMdd'T'HHmmss'Z'", true).dateFromString(value);
    }
    if (value.size() == 15) return formatter("yyyyMMdd'T'HHmmss", false).dateFromString(value);
  }
  return std::nullopt;
}

std::string escapeText(const std::string& given) {
  // Bytes that are not UTF-8 go as U+FFFD: a file that is not UTF-8 text would not read back.
  std::string replaced;
  if (!ns::isValidUTF8(given)) replaced = ns::fromUTF16(ns::toUTF16(given));
  const std::string_view s = replaced.empty() ? std::string_view(given) : std::string_view(replaced);
  std::string out;
  out.reserve(s.size() + 16);
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t special = s.find_first_of("\\;,\n\r", i);
    out.append(s.substr(i, special == std::string_view::npos ? std::string_view::npos : special - i));
    if (special == std::string_view::npos) break;
    switch (s[special]) {
      case '\\': out += "\\\\"; break;
      case ';': out += "\\;"; break;
      case ',': out += "\\,"; break;
      case '\n': out += "\\n"; break;
      default: break;  // '\r'
    }
    i = special + 1;
  }
  return out;
}

std::string unescapeText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t slash = s.find('\\', i);
    out.append(s.substr(i, slash == std::string_view::npos ? std::string_view::npos : slash - i));
    if (slash == std::string_view::npos) break;
    if (slash + 1 < s.size()) {
      const char c = s[slash + 1];
      out += (c == 'n' || c == 'N') ? '\n' : c;
      i = slash + 2;
    } else {
      out += '\\';
      i = slash + 1;
    }
  }
  // A CR inside a value cannot be written back (escapeText leaves it out): read without it, an event written
  // again keeps the identifier and texts it was read with.
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
  return out;
}

// Folds at 75 octets without cutting a UTF-8 sequence.
void appendLine(std::string& out, const std::string& line) {
  std::size_t pos = 0;
  std::size_t limit = kMaxLineOctets;
  while (line.size() - pos > limit) {
    std::size_t cut = pos + limit;
    while (cut > pos + 1 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    out.append(line, pos, cut - pos);
    out += "\r\n ";
    pos = cut;
    limit = kMaxLineOctets - 1;
  }
  out.append(line, pos, std::string::npos);
  out += "\r\n";
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Whether `s` is `upperText` but for the case of its letters, as upper() tells.
bool equalsUpper(std::string_view s, std::string_view upperText) {
  if (s.size() != upperText.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(s[i])) != static_cast<unsigned char>(upperText[i])) return false;
  }
  return true;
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

// The DTSTAMP line: the moment the event is written.
std::string stampLine(ns::Date now) { return "DTSTAMP:" + utcStamp(now) + "\r\n"; }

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

// Where an event was taken out of a file that is changed in place: a component of our own that every reader
// passes over (the format allows any "X-" component), as long as the event was. The space is taken back
// when the file is next written whole.
constexpr const char* kFreeBegin = "BEGIN:X-KELVO-FREE\r\n";
constexpr const char* kFreeEnd = "END:X-KELVO-FREE\r\n";
constexpr const char* kPadName = "X-PAD:";
constexpr std::size_t kShortestPadLine = 8;  // "X-PAD:\r\n"
constexpr std::size_t kMinFreeBytes = 20 + 18 + kShortestPadLine;

std::string freeSpace(std::size_t length) {
  std::string out = kFreeBegin;
  std::size_t left = length - std::strlen(kFreeBegin) - std::strlen(kFreeEnd);
  constexpr std::size_t kLongest = kMaxLineOctets + 2;
  while (left > 0) {
    std::size_t line = left;
    if (line > kLongest) line = left - kLongest >= kShortestPadLine ? kLongest : left - kShortestPadLine;
    out += kPadName;
    out.append(line - kShortestPadLine, '0');
    out += "\r\n";
    left -= line;
  }
  out += kFreeEnd;
  return out;
}

// What a read of one event's block gives; nothing when the block is not one whole event.
std::optional<Event> readBlock(const std::string& block) {
  bool damaged = false;
  std::vector<Event> events = readICalendar("BEGIN:VCALENDAR\r\n" + block + kCalendarEnd, &damaged);
  if (damaged || events.size() != 1) return std::nullopt;
  return std::move(events[0]);
}

// Which file, with which contents, a path led to: a file changed, replaced or touched since reads differently.
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified = 0, changed = 0;  // nanoseconds
  bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.modified = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  stamp.changed = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
  return stamp;
}

FileStamp stampAtPath(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? stampOf(st) : FileStamp();
}

// One component at the top of a calendar file: an event, space left by one, or another writer's (a time
// zone, a to-do), which is kept as it is.
struct Slot {
  enum Kind : std::uint8_t { kEvent, kFree, kOther };
  Kind kind = kEvent;
  // Where its bytes lie: of a laid-out file, any component; of another whole one, an event.
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  // Its bytes are not held: a change reads what it overwrites, and a whole write copies what it keeps, from
  // the file itself once it has made sure the file is still the one read.
  Event event;  // an event's, as a read of the file gives it, its calendar unset
};

// A calendar file as this process last read or wrote it. A bulk sync writes thousands of events into one
// file: each is written where it goes, and the file is read and written whole only when it was changed
// outside the store, is not laid out as the store writes it, or holds more free space than events.
struct CalendarFile {
  // The rest tells what the file at the path holds while its stamp is the one below.
  bool known = false;
  FileStamp stamp;
  // The default time zone its local dates were read in.
  std::string zone;
  bool damaged = false;
  // The file is there but cannot be read (no regular file, a read that fails): nothing is written over it.
  bool unreadable = false;
  // Whole, opened by "BEGIN:VCALENDAR" and ended by an "END:VCALENDAR" line as the store writes them, with
  // a short tail after it: its events can then be changed, taken out or added where they lie, and every
  // other byte (whatever lies between components, a stray CR in another program's lines) is kept where it is.
  bool laidOut = false;
  // Whole but not laid out: a whole write copies every byte but the event it changes, and puts an event
  // added before the calendar's end, so that what another program wrote is never written anew.
  bool keptWhole = false;
  // Of a file kept whole: where its first line ends, and where its last begins and ends, with what ended them.
  std::uint64_t beginEnd = 0, calendarEnd = 0, calendarEndEnd = 0;
  std::string beginEol, endEol;
  std::string head;
  // From "END:VCALENDAR" to the file's end, as it was written (with or without a line end); held while no
  // longer than kMaxTailBytes.
  std::uint64_t tailLength = 0;
  std::string tail;
  std::vector<Slot> slots;
  // The first event of each identifier, as a read in file order finds it.
  std::unordered_map<std::string, std::size_t> byIdentifier;
  bool repeatedIdentifiers = false;
  // The free space's components by their length, so that an event added goes where one was taken out.
  std::multimap<std::uint64_t, std::size_t> freeByLength;
  std::uint64_t size = 0;
  std::uint64_t freeBytes = 0;
};

std::map<std::string, CalendarFile>& keptFiles() {
  static std::map<std::string, CalendarFile> files;
  return files;
}

std::optional<std::size_t> slotOfEvent(const CalendarFile& file, const std::string& identifier) {
  auto it = file.byIdentifier.find(identifier);
  if (it == file.byIdentifier.end()) return std::nullopt;
  return it->second;
}

void indexSlots(CalendarFile& file) {
  file.byIdentifier.clear();
  file.freeByLength.clear();
  file.repeatedIdentifiers = false;
  for (std::size_t i = 0; i < file.slots.size(); ++i) {
    if (file.slots[i].kind == Slot::kFree) file.freeByLength.emplace(file.slots[i].length, i);
    if (file.slots[i].kind != Slot::kEvent) continue;
    if (!file.byIdentifier.emplace(file.slots[i].event.eventIdentifier(), i).second) file.repeatedIdentifiers = true;
  }
}

// A calendar's bytes read as they come, in pieces of any size, holding no more than the events read and the
// line being read. It gives what a read of the whole text gives: the events (UID and DTSTART required;
// components it does not know passed over) and whether anything was left out or broken. Asked to, it also
// tells whether the file is laid out as the store changes it in place (see CalendarFile::laidOut), and where
// each of its components lies: lines are taken as every reader unfolds them, so a component begins and ends
// where every reader sees it begin and end, and an event counts as laid out only when it reads alone.
class CalendarReader {
 public:
  CalendarReader(bool layout, bool utf8) : layoutOK_(layout), utf8_(utf8) {}

  void feed(const char* p, std::size_t n) {
    if (notUTF8_) return;
    total_ += n;
    while (n > 0) {
      const void* nl = std::memchr(p, '\n', n);
      const std::size_t take = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - p) : n;
      raw_.append(p, take);
      if (!nl) break;
      rawLine(true);
      p += take + 1;
      n -= take + 1;
    }
  }

  void finish() {
    if (!raw_.empty()) rawLine(false);
    if (havePending_) logicalLine();
    havePending_ = false;
    if (notUTF8_ || notCalendar_ || lines_ == 0) {
      slots_.clear();
      damaged_ = notUTF8_ || total_ > 0;
    } else if (!ended_ || inEvent_) {
      damaged_ = true;
    }
    layoutOK_ = layoutOK_ && !damaged_ && endSeen_ && depth_ == 0;
    if (!layoutOK_) return;
    // The events go into their components, in file order.
    std::vector<Slot> slots;
    slots.reserve(components_.size());
    for (const Component& c : components_) {
      Slot slot;
      slot.kind = c.kind == Slot::kFree && c.length < kMinFreeBytes ? Slot::kOther : c.kind;
      slot.offset = c.offset;
      slot.length = c.length;
      if (c.kind == Slot::kEvent) slot.event = std::move(slots_[c.firstEvent].event);
      slots.push_back(std::move(slot));
    }
    slots_ = std::move(slots);
    components_.clear();
  }

  bool notUTF8() const { return notUTF8_; }
  bool damaged() const { return damaged_; }
  bool laidOut() const { return layoutOK_; }
  std::uint64_t size() const { return total_; }
  // Where the first component (or "END:VCALENDAR") of a laid-out file begins.
  std::uint64_t headLength() const { return headLength_; }
  // Where its "END:VCALENDAR" line begins: from there to the end, the file's tail.
  std::uint64_t endOffset() const { return endOffset_; }
  // Where the line ending the calendar begins and ends, as this reader reads it, laid out or not, and what
  // ended it; and where the calendar's first line ends (from the file's start: empty lines may come before it).
  std::uint64_t calendarEnd() const { return calendarEnd_; }
  std::uint64_t calendarEndEnd() const { return calendarEndEnd_; }
  const std::string& endEol() const { return endEol_; }
  std::uint64_t beginEnd() const { return beginEnd_; }
  const std::string& beginEol() const { return beginEol_; }
  // The events read, each as a slot with where this reader saw it begin and end; of a laid-out file, every
  // component with where it lies.
  std::vector<Slot>& slots() { return slots_; }

 private:
  struct Component {
    Slot::Kind kind = Slot::kOther;
    std::uint64_t offset = 0, length = 0;
    std::size_t firstEvent = 0;  // the events read before it
    int damageBefore = 0;
  };

  // One raw line, without its "\n": folded onto the line before, or a line of its own.
  void rawLine(bool hadNewline) {
    const std::uint64_t start = offset_;
    offset_ += raw_.size() + (hadNewline ? 1 : 0);
    if (utf8_ && !ns::isValidUTF8(raw_)) {
      notUTF8_ = true;
      layoutOK_ = false;
      raw_.clear();
      pending_.clear();
      havePending_ = false;
      return;
    }
    // A line ends at its LF, with or without a CR before it (another program's file may mix them), and the
    // last may end the file without either: every reader ends it there. A CR anywhere else ends a line for
    // some readers and not for others.
    const bool endedByCR = !raw_.empty() && raw_.back() == '\r';
    if (endedByCR) raw_.pop_back();
    const std::string_view eol = hadNewline ? (endedByCR ? "\r\n" : "\n") : (endedByCR ? "\r" : "");
    const bool strict = !raw_.empty() && raw_.find('\r') == std::string::npos;
    if (!raw_.empty() && (raw_[0] == ' ' || raw_[0] == '\t') && havePending_) {
      pending_.append(raw_, 1, std::string::npos);
      pendingEnd_ = offset_;
      pendingStrict_ = pendingStrict_ && strict;
      pendingEol_ = eol;
      ++pendingRaws_;
    } else if (!raw_.empty()) {
      if (havePending_) logicalLine();
      pending_.swap(raw_);
      havePending_ = true;
      pendingStart_ = start;
      pendingEnd_ = offset_;
      pendingStrict_ = strict;
      pendingEol_ = eol;
      pendingRaws_ = 1;
    }
    raw_.clear();
  }

  void logicalLine() {
    const std::size_t eventsBefore = slots_.size();
    const int damageBefore = damage_;
    readLine(pending_);
    if (layoutOK_) layoutLine(pending_, eventsBefore, damageBefore);
    ++lines_;
  }

  void damage() {
    damaged_ = true;
    ++damage_;
  }

  // The reader proper: the calendar's events and whether anything was left out.
  void readLine(const std::string& line) {
    if (lines_ == 0) {
      notCalendar_ = !equalsUpper(line, "BEGIN:VCALENDAR");
      beginEnd_ = pendingEnd_;
      beginEol_ = pendingEol_;
      return;
    }
    if (notCalendar_ || ended_) return;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
      damage();
      if (inEvent_) eventBroken_ = true;
      return;
    }
    const std::string_view head(line.data(), colon);
    const std::string_view value(line.data() + colon + 1, line.size() - colon - 1);
    const std::size_t semi = head.find(';');
    const std::string_view name = head.substr(0, semi);
    if (equalsUpper(name, "BEGIN")) {
      if (equalsUpper(value, "VEVENT") && otherDepth_ == 0) {
        if (inEvent_) damage();  // an event without its end is dropped
        inEvent_ = true;
        eventBroken_ = false;
        eventStart_ = pendingStart_;
        event_ = Event();
        haveStart_ = false;
      } else {
        ++otherDepth_;
      }
      return;
    }
    if (equalsUpper(name, "END")) {
      if (otherDepth_ > 0) {
        --otherDepth_;
      } else if (equalsUpper(value, "VEVENT") && inEvent_) {
        inEvent_ = false;
        if (eventBroken_ || event_.eventIdentifier().empty() || !haveStart_) {
          damage();
        } else {
          if (!event_.endDate()) event_.setEndDate(event_.startDate());
          Slot slot;
          slot.offset = eventStart_;
          slot.length = pendingEnd_ - eventStart_;
          slot.event = std::move(event_);
          slots_.push_back(std::move(slot));
          event_ = Event();
        }
      } else if (equalsUpper(value, "VCALENDAR") && !inEvent_) {
        ended_ = true;
        calendarEnd_ = pendingStart_;
        calendarEndEnd_ = pendingEnd_;
        endEol_ = pendingEol_;
      } else {
        damage();
      }
      return;
    }
    if (!inEvent_ || otherDepth_ > 0) return;
    if (equalsUpper(name, "UID")) {
      event_.setEventIdentifier(unescapeText(value));
    } else if (equalsUpper(name, "SUMMARY")) {
      event_.setTitle(unescapeText(value));
    } else if (equalsUpper(name, "LOCATION")) {
      event_.setLocation(unescapeText(value));
    } else if (equalsUpper(name, "DESCRIPTION")) {
      event_.setNotes(unescapeText(value));
    } else if (equalsUpper(name, "DTSTART") || equalsUpper(name, "DTEND")) {
      bool day = false;
      std::optional<ns::Date> date = parseDate(std::string(value), &day);
      if (!date) {
        eventBroken_ = true;
        return;
      }
      if (equalsUpper(name, "DTSTART")) {
        const std::string params = semi == std::string_view::npos ? "" : upper(std::string(head.substr(semi + 1)));
        event_.setStartDate(date);
        event_.setAllDay(day || params.find("VALUE=DATE") != std::string::npos);
        haveStart_ = true;
      } else {
        // The last second of the day before the exclusive end day.
        event_.setEndDate(day ? date->dateByAddingTimeInterval(-1) : *date);
      }
    }
  }

  // Whether the file is still laid out after this line, and where its components lie. Only the calendar's first and
  // last lines need be as the store writes them: a change in place touches only the event it changes and where events
  // are added, leaving every other byte where a whole write would, so another program's lines (a stray CR in them,
  // empty lines, calendar lines between components, text after the calendar's end) are kept as they lie, in the head,
  // between components, or in the tail.
  void layoutLine(const std::string& line, std::size_t eventsBefore, int damageBefore) {
    if (endSeen_) return;
    if (lines_ == 0) {
      layoutOK_ = pendingStrict_ && pendingStart_ == 0 && pendingRaws_ == 1 && line == "BEGIN:VCALENDAR";
      return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
      layoutOK_ = false;
      return;
    }
    const std::string_view name(line.data(), std::min(colon, line.find(';')));
    const std::string_view value(line.data() + colon + 1, line.size() - colon - 1);
    if (equalsUpper(name, "BEGIN")) {
      if (depth_++ > 0) return;
      if (inHead_) headLength_ = pendingStart_;
      inHead_ = false;
      keepBetween();
      Component c;
      closing_ = upper(std::string(value));
      c.kind = closing_ == "VEVENT" ? Slot::kEvent : closing_ == "X-KELVO-FREE" ? Slot::kFree : Slot::kOther;
      c.offset = pendingStart_;
      c.firstEvent = eventsBefore;
      c.damageBefore = damageBefore;
      components_.push_back(c);
    } else if (equalsUpper(name, "END")) {
      if (depth_ == 0) {
        // Only the calendar's own end, as the store writes it: where events added go.
        if (!pendingStrict_ || pendingRaws_ != 1 || line != "END:VCALENDAR") {
          layoutOK_ = false;
          return;
        }
        endSeen_ = true;
        endOffset_ = pendingStart_;
        if (inHead_) headLength_ = pendingStart_;
        if (!inHead_) keepBetween();
        return;
      }
      // Another program's component ended by another name: every reader here ends it there, and the store
      // changes only its own events, so it is kept as it lies like any component the store does not read.
      if (depth_ == 1 && upper(std::string(value)) != closing_) components_.back().kind = Slot::kOther;
      if (--depth_ > 0) return;
      Component& c = components_.back();
      c.length = pendingEnd_ - c.offset;
      componentsEnd_ = pendingEnd_;
      // An event reads alone as the one event it holds; any other component holds none.
      const std::size_t events = c.kind == Slot::kEvent ? 1 : 0;
      if (slots_.size() - c.firstEvent != events || damage_ != c.damageBefore) layoutOK_ = false;
    }
  }

  // What lies between the last component and this line, kept as a component of its own.
  void keepBetween() {
    if (components_.empty() || pendingStart_ <= componentsEnd_) return;
    Component c;
    c.offset = componentsEnd_;
    c.length = pendingStart_ - componentsEnd_;
    c.firstEvent = slots_.size();
    c.damageBefore = damage_;
    components_.push_back(c);
  }

  bool layoutOK_;
  const bool utf8_;
  bool notUTF8_ = false;
  std::uint64_t total_ = 0, offset_ = 0;
  std::string raw_, pending_;
  bool havePending_ = false, pendingStrict_ = false;
  std::uint64_t pendingStart_ = 0, pendingEnd_ = 0;
  std::string pendingEol_;  // what ended its last raw line
  int pendingRaws_ = 0;
  std::uint64_t lines_ = 0;
  // The reader's state.
  bool notCalendar_ = false, ended_ = false, inEvent_ = false, eventBroken_ = false, haveStart_ = false;
  bool damaged_ = false;
  int damage_ = 0;
  int otherDepth_ = 0;  // components we do not read (alarms, time zones)
  Event event_;
  std::uint64_t eventStart_ = 0, calendarEnd_ = 0, calendarEndEnd_ = 0, beginEnd_ = 0;
  std::string beginEol_, endEol_;
  std::vector<Slot> slots_;
  // The layout's state.
  bool inHead_ = true, endSeen_ = false;
  int depth_ = 0;
  std::string closing_;
  std::uint64_t headLength_ = 0, endOffset_ = 0, componentsEnd_ = 0;
  std::vector<Component> components_;
};

// ---- changes in place, and their undo file ----
//
// Before a file is changed where it lies, what the change overwrites is written beside it (".NAME.undo",
// held while its writer runs); once the change is whole the undo file goes. A process that ended in the
// middle leaves it, and the next to look at the calendar puts the old bytes back first. The file is never
// read half-changed.

struct Region {
  std::uint64_t offset = 0;
  std::string bytes;
  std::string before;  // what lies there now (less where `bytes` runs past the file's end)
};

constexpr char kUndoMagic[8] = {'K', 'E', 'L', 'V', 'O', 'U', 'N', '1'};

std::string undoPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string name = path.substr(slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ics") == 0) name.resize(name.size() - 4);
  return path.substr(0, slash + 1) + "." + name + ".undo";
}

void putLE(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t getLE(const std::string& in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return value;
}

std::uint64_t checksum(const char* p, std::size_t n) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (std::size_t i = 0; i < n; ++i) hash = (hash ^ static_cast<unsigned char>(p[i])) * 1099511628211ULL;
  return hash;
}

struct Undo {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::vector<Region> regions;  // only `offset` and `before`
};

std::string undoBytes(const Undo& undo) {
  std::string out(kUndoMagic, sizeof kUndoMagic);
  putLE(out, undo.device, 8);
  putLE(out, undo.inode, 8);
  putLE(out, undo.size, 8);
  putLE(out, undo.regions.size(), 4);
  for (const Region& r : undo.regions) {
    putLE(out, r.offset, 8);
    putLE(out, r.before.size(), 4);
    out += r.before;
  }
  putLE(out, checksum(out.data(), out.size()), 8);
  return out;
}

// Nothing for an undo file cut short: its change had not begun.
std::optional<Undo> readUndo(const std::string& in) {
  constexpr std::size_t kHead = sizeof kUndoMagic + 8 + 8 + 8 + 4;
  if (in.size() < kHead + 8 || in.compare(0, sizeof kUndoMagic, kUndoMagic, sizeof kUndoMagic) != 0 ||
      getLE(in, in.size() - 8, 8) != checksum(in.data(), in.size() - 8))
    return std::nullopt;
  Undo undo;
  undo.device = getLE(in, 8, 8);
  undo.inode = getLE(in, 16, 8);
  undo.size = getLE(in, 24, 8);
  std::uint64_t count = getLE(in, 32, 4);
  std::size_t at = kHead;
  for (; count > 0; --count) {
    if (in.size() - 8 - at < 12) return std::nullopt;
    Region r;
    r.offset = getLE(in, at, 8);
    const std::uint64_t length = getLE(in, at + 8, 4);
    at += 12;
    if (in.size() - 8 - at < length || r.offset + length > undo.size) return std::nullopt;
    r.before = in.substr(at, length);
    at += length;
    undo.regions.push_back(std::move(r));
  }
  if (at != in.size() - 8) return std::nullopt;
  return undo;
}

bool writeAllAt(int fd, const char* p, std::size_t n, std::uint64_t offset) {
  while (n > 0) {
    const ssize_t done = ::pwrite(fd, p, n, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = EIO;
      return false;
    }
    p += done;
    n -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
  return true;
}

// Puts the bytes before a change back. It writes only over bytes the file already has, so a full disk
// does not stop it.
bool putBack(int fd, const Undo& undo) {
  for (const Region& r : undo.regions) {
    if (!writeAllAt(fd, r.before.data(), r.before.size(), r.offset)) return false;
  }
  return ::ftruncate(fd, static_cast<off_t>(undo.size)) == 0;
}

// Reads `n` bytes at `offset`; false (errno EIO at the file's end) when it cannot.
bool readAllAt(int fd, char* p, std::size_t n, std::uint64_t offset) {
  while (n > 0) {
    const ssize_t done = ::pread(fd, p, n, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = EIO;
      return false;
    }
    p += done;
    n -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
  return true;
}

std::optional<std::string> readAll(int fd, std::uint64_t limit) {
  std::string bytes;
  char piece[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(piece, static_cast<std::size_t>(n));
    if (bytes.size() > limit) return std::nullopt;
  }
}

// Undoes the change a process that ended left half-made in the calendar file at `path`, if any.
void recoverInterruptedChange(const std::string& path) {
  struct stat st {};
  if (::lstat(undoPath(path).c_str(), &st) != 0) return;
  if (ns::homeReadOnly() && ns::isInHome(path)) return;
  // Put back only through the calendar folder as opened from the home down, never through a link.
  const ns::HeldFolder folder(EventStore::calendarsDirectory(), false, false);
  if (!folder.isOpen()) {
    ns::Log("ek::EventStore: %@", folder.problem());
    return;
  }
  const std::string inFolder = folder.path() + "/" + std::filesystem::path(path).filename().string();
  const std::string undoFile = undoPath(inFolder);
  // Held: its writer still runs (another process of the home) and finishes the change itself.
  const int held = ns::takeAbandonedFile(undoFile);
  if (held < 0) return;
  // As long as what its change overwrote: one event's bytes, however long the event.
  std::optional<std::string> bytes = readAll(held, std::numeric_limits<std::uint64_t>::max());
  std::optional<Undo> undo = bytes ? readUndo(*bytes) : std::nullopt;
  bool done = true;
  if (undo) {
    const int fd = ::open(inFolder.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat now {};
    if (fd >= 0 && ::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == undo->device &&
        now.st_ino == undo->inode && static_cast<std::uint64_t>(now.st_size) >= undo->size) {
      done = putBack(fd, *undo);
      if (done) {
        ns::FileManager::touchWithClock(fd, path);
        ns::Log("ek::EventStore: %@ was changed by a process that ended half-way; its change was undone", path);
      } else {
        ns::Log("ek::EventStore: the half-made change of %@ cannot be undone yet: %s", path, std::strerror(errno));
      }
    } else {
      // The file was replaced or removed since: the undo is for another file.
      ns::Log("ek::EventStore: %@ is not the file %@ was made for; removed", undoPath(path), path);
    }
    if (fd >= 0) ::close(fd);
  }
  if (done) ::unlink(undoFile.c_str());
  ns::releaseHeldFile(held);
}

enum class Written { done, failed, stale, notInPlace };

// Changes the laid-out file in place, region by region, with an undo file beside it while it does.
Written writeInPlace(const std::string& path, CalendarFile& file, std::vector<Region>& regions, ns::Error* error) {
  const auto failed = [&](const std::string& why, int err) {
    ns::Log("ek::EventStore: %@ cannot be written: %@ (%s)", path, why, std::strerror(err));
    if (error) *error = makeError(kErrorInternalFailure, "The calendar file cannot be written.");
    return Written::failed;
  };
  if (ns::refusedInReadOnlyHome(path)) return failed("the home is not changed", EROFS);
  // Through the calendar folder as opened from the home down: one exchanged for a link is never written
  // into (the whole write that follows says why).
  const ns::HeldFolder folder(EventStore::calendarsDirectory(), false, false);
  if (!folder.isOpen()) return Written::notInPlace;
  const std::string inFolder = folder.path() + "/" + std::filesystem::path(path).filename().string();
  const int fd = ::open(inFolder.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? Written::stale : Written::notInPlace;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Written::notInPlace;
  }
  if (!(stampOf(st) == file.stamp)) {
    ::close(fd);
    return Written::stale;
  }
  // What the change overwrites, from the file as read (the stamp says it is); not what lies past its end.
  for (Region& r : regions) {
    const std::uint64_t there =
        r.offset < file.size ? std::min<std::uint64_t>(r.bytes.size(), file.size - r.offset) : 0;
    r.before.resize(there);
    if (!readAllAt(fd, r.before.data(), there, r.offset)) {
      const int err = errno;
      ::close(fd);
      return failed("what it overwrites cannot be read", err);
    }
  }
  Undo undo;
  undo.device = st.st_dev;
  undo.inode = st.st_ino;
  undo.size = file.size;
  for (const Region& r : regions) undo.regions.push_back(Region{r.offset, {}, r.before});
  const std::string undoFile = undoPath(inFolder);
  const int held = ns::createHeldFile(undoFile);
  if (held < 0) {
    const int err = errno;
    ::close(fd);
    return failed("its undo file cannot be made", err);
  }
  const auto finish = [&] {
    ns::releaseHeldFile(held);
    ::close(fd);
  };
  // Written into the new, empty file as it is: a cut to length 0 first would have the file system flush
  // it when it is closed, which costs more than the change.
  const std::string bytes = undoBytes(undo);
  int failure = 0;
  const std::size_t allowed = ns::DiskFaults::allowWrite(undoFile, bytes.size(), &failure);
  if (!writeAllAt(held, bytes.data(), allowed, 0) || failure != 0) {
    if (failure != 0) errno = failure;
    const int err = errno;
    ::unlink(undoFile.c_str());
    finish();
    return failed("its undo file cannot be written", err);
  }
  ns::PausePoints::reach("calendar-undo-written");
  for (const Region& r : regions) {
    int refused = 0;
    const std::size_t through = ns::DiskFaults::allowWrite(path, r.bytes.size(), &refused);
    if (!writeAllAt(fd, r.bytes.data(), through, r.offset) || refused != 0) {
      const int err = refused != 0 ? refused : errno;
      // Left for the next reader to undo when it cannot be undone now.
      if (putBack(fd, undo)) ::unlink(undoFile.c_str());
      file.known = false;
      finish();
      return failed("the disk refused the change", err);
    }
  }
  ns::PausePoints::reach("calendar-changed");
  ns::FileManager::touchWithClock(fd, path);
  // An undo file that stayed would undo a change already made.
  if (::unlink(undoFile.c_str()) != 0 && ::ftruncate(held, 0) != 0) {
    const int err = errno;
    if (putBack(fd, undo)) ::unlink(undoFile.c_str());
    file.known = false;
    finish();
    return failed("its undo file cannot be removed", err);
  }
  if (::fstat(fd, &st) == 0) {
    file.stamp = stampOf(st);
  } else {
    file.known = false;
  }
  finish();
  return Written::done;
}

// The calendar's file as it is now: kept from the last read or write while the file and the time zone are
// the same, else read again, in pieces: a calendar of any size is read, holding its events and no more.
CalendarFile& loadCalendar(const Calendar& calendar) {
  const std::string path = EventStore::pathForCalendar(calendar);
  const std::string zone = ns::TimeZone::defaultTimeZone().name();
  recoverInterruptedChange(path);
  CalendarFile& file = keptFiles()[path];
  if (file.known && file.zone == zone && stampAtPath(path) == file.stamp) {
    if (file.damaged) ns::Log("ek::EventStore: calendar file %@ is damaged; kept %d events", path, file.slots.size());
    return file;
  }
  file = CalendarFile();
  file.zone = zone;
  const auto unreadable = [&](int err) -> CalendarFile& {
    ns::Log("ek::EventStore: calendar file %@ cannot be read (%s); nothing is written over it", path,
            std::strerror(err));
    file.unreadable = true;
    file.known = false;
    return file;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Told apart from a file made in its place: the next look reads that one. No folder (or a file in its
    // place) holds no calendar either; the write says why it cannot make one.
    if (errno == ENOENT || errno == ENOTDIR) {
      file.known = errno == ENOENT;
      return file;
    }
    return unreadable(errno);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : errno != 0 ? errno : EINVAL;
    ::close(fd);
    return unreadable(err);
  }
  CalendarReader reader(true, true);
  std::string piece(kPieceBytes, '\0');
  for (;;) {
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      ::close(fd);
      return unreadable(err);
    }
    if (n == 0) break;
    reader.feed(piece.data(), static_cast<std::size_t>(n));
    if (reader.notUTF8()) break;
  }
  piece = std::string();
  reader.finish();
  struct stat after {};
  file.known = ::fstat(fd, &after) == 0 && stampOf(st) == stampOf(after);
  file.stamp = stampOf(st);
  if (reader.laidOut()) {
    file.head.resize(reader.headLength());
    file.tailLength = reader.size() - reader.endOffset();
    file.tail.resize(file.tailLength <= kMaxTailBytes ? file.tailLength : 0);
    if (!readAllAt(fd, file.head.data(), file.head.size(), 0) ||
        !readAllAt(fd, file.tail.data(), file.tail.size(), reader.endOffset())) {
      const int err = errno;
      ::close(fd);
      return unreadable(err);
    }
  }
  ::close(fd);
  if (reader.notUTF8()) {
    ns::Log("ek::EventStore: calendar file %@ is not UTF-8 text; read as empty", path);
    file.damaged = true;
    return file;
  }
  file.slots = std::move(reader.slots());
  if (reader.laidOut()) {
    file.laidOut = true;
    file.size = reader.size();
    for (const Slot& slot : file.slots) file.freeBytes += slot.kind == Slot::kFree ? slot.length : 0;
  } else {
    file.damaged = reader.damaged();
    file.keptWhole = !file.damaged && reader.size() > 0;
    file.size = reader.size();
    file.beginEnd = reader.beginEnd();
    file.beginEol = reader.beginEol();
    file.calendarEnd = reader.calendarEnd();
    file.calendarEndEnd = reader.calendarEndEnd();
    file.endEol = reader.endEol();
    if (file.damaged) ns::Log("ek::EventStore: calendar file %@ is damaged; kept %d events", path, file.slots.size());
  }
  indexSlots(file);
  return file;
}

std::vector<std::string>& setAsideNotices() {
  static std::vector<std::string> notices;
  return notices;
}

// A file written whole: made beside the calendar file in its folder, held while it is written, and renamed
// over it once whole. Written in pieces, so writing a calendar holds no copy of it.
class WholeWrite {
 public:
  WholeWrite(const ns::HeldFolder& folder, std::string name, std::string shownPath)
      : folder_(folder), name_(std::move(name)), shown_(std::move(shownPath)) {
    static unsigned serial = 0;
    // Another writer's sibling of the same name (a process of the same number in another namespace) stays.
    for (int tries = 0; tries < 100000 && fd_ < 0; ++tries) {
      temporary_ = ns::format("%@.tmp-%d-%u", name_, static_cast<int>(::getpid()), serial++);
      fd_ = ns::createHeldFileAt(folder_.descriptor(), temporary_, shown_ + temporary_.substr(name_.size()));
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) error_ = errno;
    buffer_.reserve(kPieceBytes);
  }
  ~WholeWrite() {
    if (fd_ < 0) return;
    ::unlinkat(folder_.descriptor(), temporary_.c_str(), 0);
    ns::releaseHeldFile(fd_);
  }
  WholeWrite(const WholeWrite&) = delete;
  WholeWrite& operator=(const WholeWrite&) = delete;

  bool ok() const { return error_ == 0; }
  int error() const { return error_; }

  void put(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kPieceBytes) flush();
  }
  // `length` bytes of the open file `from` at `offset`.
  void copy(int from, std::uint64_t offset, std::uint64_t length) {
    while (length > 0 && ok()) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, kPieceBytes));
      const std::size_t at = buffer_.size();
      buffer_.resize(at + n);
      if (!readAllAt(from, buffer_.data() + at, n, offset)) {
        error_ = errno;
        return;
      }
      offset += n;
      length -= n;
      if (buffer_.size() >= kPieceBytes) flush();
    }
  }
  // Puts the file in place of the calendar's.
  bool finish() {
    flush();
    if (!ok()) return false;
    if (::renameat(folder_.descriptor(), temporary_.c_str(), folder_.descriptor(), name_.c_str()) != 0) {
      error_ = errno;
      return false;
    }
    ns::releaseHeldFile(fd_);
    fd_ = -1;
    ns::FileManager::touchWithClock(folder_.path() + "/" + name_);
    return true;
  }

 private:
  void flush() {
    if (ok() && !buffer_.empty()) {
      int failure = 0;
      const std::size_t allowed = ns::DiskFaults::allowWrite(shown_, buffer_.size(), &failure);
      if (!writeAllAt(fd_, buffer_.data(), allowed, written_)) {
        error_ = errno;
      } else if (failure != 0) {
        error_ = failure;
      }
      written_ += buffer_.size();
      ns::PausePoints::reach("calendar-piece-written");
    }
    buffer_.clear();
  }

  const ns::HeldFolder& folder_;
  const std::string name_, shown_;
  std::string temporary_;
  int fd_ = -1;
  int error_ = 0;
  std::uint64_t written_ = 0;
  std::string buffer_;
};

// Writes the calendar's file whole with one change: `put` in place of the event `identifier`, or after the
// others when the file has no such event; without `put`, that event taken out. Events and other components
// of a laid-out file are copied as they were written, and of another whole file every byte but the changed
// event's; only a damaged file has its events written as the store writes them. Free space goes. On failure nothing
// kept changes but the file, which the next load then reads again.
bool rewriteCalendar(const Calendar& calendar, const std::string& identifier, const Event* put, ns::Error* error) {
  auto& fm = ns::FileManager::defaultManager();
  // The home's calendar folder as opened from the home down: one exchanged for a link (to a user's folder)
  // is never written into, nor is a file of it moved aside.
  const ns::HeldFolder folder(EventStore::calendarsDirectory(), true, false);
  if (!folder.isOpen()) {
    ns::Log("ek::EventStore: %@", folder.problem());
    return fail(error, kErrorInternalFailure, "The calendar folder cannot be made.");
  }
  const std::string shown = EventStore::pathForCalendar(calendar);
  const std::string name = std::filesystem::path(shown).filename().string();
  const std::string path = folder.path() + "/" + name;
  for (int attempt = 0;; ++attempt) {
    CalendarFile& file = loadCalendar(calendar);
    const std::optional<std::size_t> at = slotOfEvent(file, identifier);
    if (!put && !at) return fail(error, kErrorEventNotFound, "The event is not in the store.");
    if (file.unreadable) return fail(error, kErrorInternalFailure, "The calendar file cannot be read.");
    // What a file keeps is copied from it: only while it is the file read.
    int old = -1;
    if (file.laidOut || file.keptWhole) {
      old = ::openat(folder.descriptor(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
      struct stat st {};
      if (old < 0 || ::fstat(old, &st) != 0 || !(stampOf(st) == file.stamp)) {
        if (old >= 0) ::close(old);
        file.known = false;
        if (attempt < 3) continue;
        return fail(error, kErrorInternalFailure, "The calendar file is being changed by another program.");
      }
    }
    const auto closeOld = [&old] {
      if (old >= 0) ::close(old);
      old = -1;
    };

    if (file.damaged && fm.fileExistsAtPath(path)) {
      // Keep what could not be read for whoever wants to look at it, and say so.
      std::string aside = path + ".damaged";
      for (int n = 2; fm.fileExistsAtPath(aside); ++n) aside = ns::format("%@.damaged%d", path, n);
      if (!fm.moveItemAtPath_toPath(path, aside)) {
        closeOld();
        return fail(error, kErrorInternalFailure, "The damaged calendar file cannot be moved aside.");
      }
      const std::string shownAside = ns::pathThroughDescriptor(aside);
      ns::Log("ek::EventStore: damaged calendar file moved to %@", shownAside);
      setAsideNotices().push_back(
          ns::format("the calendar file %@ could not be read whole: it was moved to %@, and the calendar was written "
                     "anew with the %d events read from it",
                     shown, shownAside, file.slots.size()));
      file.known = false;
    }

    WholeWrite out(folder, name, shown);
    const std::string stamp = stampLine(ns::Date::date());
    std::vector<Slot> slots;
    slots.reserve(file.slots.size() + 1);
    const std::string head = file.laidOut ? file.head : calendarHead(calendar);
    // A laid-out file's tail is copied from it when it is too long to be held.
    const std::string tail = file.laidOut ? file.tail : kCalendarEnd;
    const std::uint64_t tailLength = file.laidOut ? file.tailLength : tail.size();
    std::uint64_t size = 0, freeBytes = 0;
    bool readAlone = true;
    // The events written anew are kept as a read of the new file gives them.
    const auto format = [&](Event event) {
      EventText parts = eventText(event);
      const std::string text = parts.head + stamp + parts.tail;
      Slot slot;
      slot.offset = size;
      slot.length = text.size();
      if (std::optional<Event> read = readBlock(text)) {
        slot.event = std::move(*read);
      } else {
        readAlone = false;  // not one whole event of its own: the whole file says what a read gives
      }
      out.put(text);
      size += text.size();
      slots.push_back(std::move(slot));
    };
    const auto copy = [&](Slot& slot) {
      out.copy(old, slot.offset, slot.length);
      slot.offset = size;
      size += slot.length;
      slots.push_back(std::move(slot));
    };
    // Free space before a tail too long to move with each event added, so that the events added next go there
    // in place: a quarter of the file, so that the whole writes that make room cost in proportion to the events
    // added, and the file keeps at most a quarter more than it holds. In components no longer than a tail that
    // is moved, as an event added into one writes what is left of it after the event.
    const auto pad = [&](std::uint64_t length) {
      while (length >= kMinFreeBytes && out.ok()) {
        std::uint64_t piece = std::min<std::uint64_t>(length, kMaxTailBytes);
        if (length - piece < kMinFreeBytes) piece = length;
        Slot slot;
        slot.kind = Slot::kFree;
        slot.offset = size;
        slot.length = piece;
        out.put(freeSpace(static_cast<std::size_t>(piece)));
        size += piece;
        freeBytes += piece;
        slots.push_back(std::move(slot));
        length -= piece;
      }
    };
    const auto write = [&](std::string_view bytes) {
      out.put(bytes);
      size += bytes.size();
    };
    if (file.keptWhole) {
      // Every byte but the changed event's, whatever the other program wrote between and around its events.
      // Only the calendar's first and last lines are written in the store's form (the same lines to every
      // reader, with the line ends they had), so that from then on the file is changed in place.
      std::uint64_t from = file.beginEnd;
      const auto copyTo = [&](std::uint64_t to) {
        out.copy(old, from, to - from);
        size += to - from;
        from = to;
      };
      write("BEGIN:VCALENDAR" + file.beginEol);
      if (at) {
        copyTo(file.slots[*at].offset);
        from += file.slots[*at].length;
        if (put) format(*put);
      }
      copyTo(file.calendarEnd);
      if (put && !at) format(*put);
      if (put && file.size - file.calendarEnd > kMaxTailBytes) pad((size + file.size - file.calendarEnd) / 4);
      write("END:VCALENDAR" + file.endEol);
      from = file.calendarEndEnd;
      copyTo(file.size);
    } else {
      write(head);
      for (std::size_t i = 0; i < file.slots.size() && out.ok(); ++i) {
        if (at && i == *at) {
          if (put) format(*put);
        } else if (file.slots[i].kind != Slot::kFree) {
          if (file.laidOut) {
            copy(file.slots[i]);
          } else {
            format(std::move(file.slots[i].event));
          }
        }
      }
      if (put && !at) format(*put);
      if (put && tailLength > kMaxTailBytes) pad((size + tailLength) / 4);
      if (tail.size() == tailLength) {
        write(tail);
      } else {
        out.copy(old, file.size - tailLength, tailLength);
        size += tailLength;
      }
    }
    closeOld();
    // What was moved out of the kept file is no longer what it holds.
    file.known = false;
    if (!out.finish()) {
      ns::Log("ek::EventStore: %@ cannot be written: %s", shown, std::strerror(out.error()));
      return fail(error, kErrorInternalFailure, "The calendar file cannot be written.");
    }

    // Read again before it is changed next: its events now lie elsewhere.
    file.laidOut = readAlone && !file.keptWhole;
    file.damaged = false;
    file.unreadable = false;
    file.head = head;
    file.tail = tail;
    file.tailLength = tailLength;
    file.slots = std::move(slots);
    file.size = size;
    file.freeBytes = freeBytes;
    file.stamp = stampAtPath(path);
    file.known = file.laidOut;
    indexSlots(file);
    return true;
  }
}

// The store's one change to a calendar: the event `identifier` written as `put`, or taken out without it.
// In place where the file allows, whole otherwise, and whole again once free space outweighs the rest.
bool changeCalendar(const Calendar& calendar, const std::string& identifier, const Event* put, ns::Error* error) {
  const std::string path = EventStore::pathForCalendar(calendar);
  for (int attempt = 0;; ++attempt) {
    CalendarFile& file = loadCalendar(calendar);
    const std::optional<std::size_t> at = slotOfEvent(file, identifier);
    if (!put && !at) return fail(error, kErrorEventNotFound, "The event is not in the store.");
    if (file.unreadable) return fail(error, kErrorInternalFailure, "The calendar file cannot be read.");
    if (!file.laidOut || !file.known || file.damaged) return rewriteCalendar(calendar, identifier, put, error);

    std::string text;
    std::optional<Event> read;
    if (put) {
      EventText parts = eventText(*put);
      text = parts.head + stampLine(ns::Date::date()) + parts.tail;
      read = readBlock(text);
      if (!read) return rewriteCalendar(calendar, identifier, put, error);
    }
    const Slot* old = at ? &file.slots[*at] : nullptr;
    const bool inItsPlace = old && put && old->length == text.size();
    // Space an event left that the new one fills, exactly or with room for free space after it. Not where an
    // identifier is repeated: the first of them in the file is the one read.
    auto into = file.freeByLength.end();
    if (put && !inItsPlace && !file.repeatedIdentifiers) {
      into = file.freeByLength.find(text.size());
      if (into == file.freeByLength.end()) into = file.freeByLength.lower_bound(text.size() + kMinFreeBytes);
    }
    const bool intoFree = into != file.freeByLength.end();
    const std::uint64_t rest = intoFree ? into->first - text.size() : 0;
    std::uint64_t freeAfter = file.freeBytes, sizeAfter = file.size;
    std::vector<Region> regions;
    if (inItsPlace) {
      regions.push_back(Region{old->offset, text, {}});
    } else {
      if (old) {
        if (old->length < kMinFreeBytes) return rewriteCalendar(calendar, identifier, put, error);
        regions.push_back(Region{old->offset, freeSpace(old->length), {}});
        freeAfter += old->length;
      }
      if (intoFree) {
        regions.push_back(Region{file.slots[into->second].offset, text + (rest > 0 ? freeSpace(rest) : ""), {}});
        freeAfter -= into->first - rest;
      } else if (put) {
        // A tail too long to move at each event goes once, with room made before it.
        if (file.tail.size() != file.tailLength) return rewriteCalendar(calendar, identifier, put, error);
        const std::uint64_t end = file.size - file.tailLength;
        regions.push_back(Region{end, text + file.tail, {}});
        sizeAfter += text.size();
      }
    }
    // Taken back once it outweighs the rest, the free space costs at most what made it.
    if (freeAfter > sizeAfter - freeAfter) return rewriteCalendar(calendar, identifier, put, error);

    const Written written = writeInPlace(path, file, regions, error);
    if (written == Written::stale && attempt == 0) continue;
    if (written == Written::stale || written == Written::notInPlace) {
      file.known = false;
      return rewriteCalendar(calendar, identifier, put, error);
    }
    if (written == Written::failed) return false;

    if (inItsPlace) {
      file.slots[*at].event = std::move(*read);
      return true;
    }
    if (at) {
      Slot& slot = file.slots[*at];
      slot.kind = Slot::kFree;
      slot.event = Event();
      file.freeByLength.emplace(slot.length, *at);
      file.byIdentifier.erase(identifier);
      if (file.repeatedIdentifiers) {
        for (std::size_t i = 0; i < file.slots.size(); ++i) {
          if (file.slots[i].kind == Slot::kEvent && file.slots[i].event.eventIdentifier() == identifier) {
            file.byIdentifier.emplace(identifier, i);
            break;
          }
        }
      }
    }
    if (intoFree) {
      const std::size_t index = into->second;
      file.freeByLength.erase(into);
      Slot& slot = file.slots[index];
      slot.kind = Slot::kEvent;
      slot.length = text.size();
      slot.event = std::move(*read);
      file.byIdentifier.emplace(identifier, index);
      if (rest > 0) {
        // Out of file order: only events' order counts, and a whole write leaves free space out.
        Slot after;
        after.kind = Slot::kFree;
        after.offset = slot.offset + text.size();
        after.length = rest;
        file.slots.push_back(std::move(after));
        file.freeByLength.emplace(rest, file.slots.size() - 1);
      }
    } else if (put) {
      Slot slot;
      slot.offset = file.size - file.tailLength;
      slot.length = text.size();
      slot.event = std::move(*read);
      file.slots.push_back(std::move(slot));
      file.byIdentifier.emplace(identifier, file.slots.size() - 1);
    }
    file.freeBytes = freeAfter;
    file.size = sizeAfter;
    return true;
  }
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
  CalendarReader reader(false, false);
  reader.feed(text.data(), text.size());
  reader.finish();
  if (pDamaged) *pDamaged = reader.damaged();
  std::vector<Event> events;
  events.reserve(reader.slots().size());
  for (Slot& slot : reader.slots()) events.push_back(std::move(slot.event));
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
    const std::optional<std::size_t> at = slotOfEvent(file, identifier);
    if (!at) continue;
    auto event = std::make_shared<Event>(file.slots[*at].event);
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
  // A file being written whole, or changed in place with its undo beside it, is finished before a signal
  // ends the command: it leaves neither behind.
  const ns::Process::EndingSignalsHeld held;
  Event stored = *event;
  stored.setEventIdentifier(identifier);
  stored.setCalendar(nullptr);
  if (!changeCalendar(*target, identifier, &stored, error)) return false;
  event->setEventIdentifier(identifier);
  event->setCalendar(target);

  // An event moved to another calendar leaves its old one; written after the
  // new copy so that a failure leaves the event twice rather than nowhere.
  for (const auto& c : all) {
    if (c->isSameCalendar(*target)) continue;
    if (!slotOfEvent(loadCalendar(*c), identifier)) continue;
    if (!c->allowsContentModifications() || !changeCalendar(*c, identifier, nullptr, nullptr)) {
      ns::Log("ek::EventStore: event %@ stays in calendar %@ too", identifier, c->title());
    }
  }
  return true;
}

bool EventStore::removeEvent_span_error(const std::shared_ptr<Event>& event, Span, ns::Error* error) {
  if (!event || event->eventIdentifier().empty()) return fail(error, kErrorEventNotFound, "The event is not saved.");
  const ns::Process::EndingSignalsHeld held;
  for (const auto& c : calendars()) {
    if (!slotOfEvent(loadCalendar(*c), event->eventIdentifier())) continue;
    if (!c->allowsContentModifications()) return fail(error, kErrorCalendarReadOnly, "The calendar is read-only.");
    return changeCalendar(*c, event->eventIdentifier(), nullptr, error);
  }
  return fail(error, kErrorEventNotFound, "The event is not in the store.");
}

void EventStore::recoverInterruptedChanges() {
  const std::string directory = calendarsDirectory();
  for (const std::string& name : ns::FileManager::defaultManager().contentsOfDirectoryAtPath(directory)) {
    if (name.size() > 6 && name[0] == '.' && name.compare(name.size() - 5, 5, ".undo") == 0)
      recoverInterruptedChange(directory + "/" + name.substr(1, name.size() - 6) + ".ics");
  }
}

std::vector<std::string> EventStore::takeSetAsideNotices() { return std::exchange(setAsideNotices(), {}); }

void EventStore::addCalendarForTesting(std::shared_ptr<Calendar> calendar) {
  if (calendar) addedCalendars().push_back(std::move(calendar));
}

void EventStore::resetForTesting() {
  addedCalendars().clear();
  keptFiles().clear();
  setAsideNotices().clear();
}

}  // namespace ek
