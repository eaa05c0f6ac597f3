#pragma once
// Calendar files of a given size, written in pieces (never held whole) into a folder of the test's or the
// bench's: events of about 3.5 KB with long folded notes, as another program writes them (LF or CRLF lines,
// a time zone, alarms and properties the store does not read) or as the store's codec writes them.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ek/EventStore.h"

namespace kelvo::test {

enum class CalendarWriter { otherLF, otherCRLF, kelvo };

inline std::string bigCalendarIdentifier(std::size_t i) {
  char text[32];
  std::snprintf(text, sizeof text, "big-%07zu@another.example", i);
  return text;
}

// The notes of every event of a big calendar: about 3.3 KB, as a long ride's lap list, or `bytes`.
inline std::string bigCalendarNotes(std::size_t bytes = 3300) {
  std::string notes;
  for (int lap = 1; notes.size() < bytes; ++lap) notes += "Lap " + std::to_string(lap) + ": 4.2 km, 12:31; climbing. ";
  return notes;
}

// "20110501T060000Z": the UTC stamp of `seconds` since 1970.
inline std::string bigCalendarStamp(long long seconds) {
  const long long days = seconds / 86400;
  // Days to a civil date (proleptic Gregorian).
  const long long z = days + 719468, era = z / 146097, doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9, y = yoe + era * 400 + (m <= 2);
  char stamp[128];
  std::snprintf(stamp, sizeof stamp, "%04lld%02lld%02lldT%02lld%02lld%02lldZ", y, m, d, seconds % 86400 / 3600,
                seconds % 3600 / 60, seconds % 60);
  return stamp;
}

// Writes a calendar of at least `bytes` (and less than one event more) to `path`, each event's notes
// bigCalendarNotes(noteBytes); the number of events, each named by bigCalendarIdentifier(i), starting an hour
// apart from 2011-05-01T06:00:00Z and lasting half an hour. One event's text is made once, by the store's
// codec or as another program writes it, and the others are that text with their identifier and times.
inline std::size_t writeBigCalendar(const std::string& path, std::uint64_t bytes, CalendarWriter writer,
                                    std::size_t noteBytes = 3300) {
  const std::string eol = writer == CalendarWriter::otherLF ? "\n" : "\r\n";
  const std::string notes = bigCalendarNotes(noteBytes);
  constexpr long long kStart = 1304229600;  // 2011-05-01T06:00:00Z
  std::string head, event;
  if (writer == CalendarWriter::kelvo) {
    const ek::Calendar calendar("Calendar", ek::kCalendarTypeLocal, true);
    ek::Event e;
    e.setEventIdentifier(bigCalendarIdentifier(0));
    e.setTitle("Cycling 1:02:03 25.4 km");
    e.setLocation("Hill loop");
    e.setNotes(notes);
    e.setStartDate(ns::Date::dateWithTimeIntervalSince1970(static_cast<double>(kStart)));
    e.setEndDate(e.startDate()->dateByAddingTimeInterval(1800));
    const std::string text = ek::writeICalendar(calendar, {e});
    const std::size_t begin = text.find("BEGIN:VEVENT"), end = text.rfind("END:VCALENDAR");
    head = text.substr(0, begin);
    event = text.substr(begin, end - begin);
  } else {
    // Folded at 75 octets, as the format asks.
    const auto line = [&eol](std::string& text, const std::string& whole) {
      for (std::size_t at = 0; at < whole.size(); at += at == 0 ? 75 : 74) {
        if (at > 0) text += ' ';
        text.append(whole, at, at == 0 ? 75 : 74);
        text += eol;
      }
    };
    for (const char* l :
         {"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Another Program//Planner 4.1//EN", "CALSCALE:GREGORIAN",
          "BEGIN:VTIMEZONE", "TZID:Europe/Zurich", "BEGIN:STANDARD", "DTSTART:19701025T030000", "TZOFFSETFROM:+0200",
          "TZOFFSETTO:+0100", "END:STANDARD", "END:VTIMEZONE"})
      line(head, l);
    for (const std::string& l :
         {std::string("BEGIN:VEVENT"), "UID:" + bigCalendarIdentifier(0), std::string("DTSTAMP:20110501T060000Z"),
          "DTSTART:" + bigCalendarStamp(kStart), "DTEND:" + bigCalendarStamp(kStart + 1800),
          std::string("SUMMARY:Club ride\\, hills"), "DESCRIPTION:" + notes,
          std::string("X-ANOTHER-PROGRAM-COLOUR:teal"), std::string("BEGIN:VALARM"), std::string("ACTION:DISPLAY"),
          std::string("TRIGGER:-PT15M"), std::string("END:VALARM"), std::string("END:VEVENT")})
      line(event, l);
  }
  const std::size_t uid = event.find(bigCalendarIdentifier(0));
  const std::size_t start = event.find("DTSTART:") + 8, end = event.find("DTEND:") + 6;
  const std::string calendarEnd = "END:VCALENDAR" + eol;

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string text = head;
  std::uint64_t written = 0;
  std::size_t count = 0;
  while (written + text.size() + calendarEnd.size() < bytes) {
    const long long at = kStart + 3600LL * static_cast<long long>(count);
    const std::size_t from = text.size();
    text += event;
    text.replace(from + uid, bigCalendarIdentifier(0).size(), bigCalendarIdentifier(count));
    text.replace(from + start, 16, bigCalendarStamp(at));
    text.replace(from + end, 16, bigCalendarStamp(at + 1800));
    ++count;
    if (text.size() >= 1024 * 1024) {
      out << text;
      written += text.size();
      text.clear();
    }
  }
  out << text << calendarEnd;
  return count;
}

}  // namespace kelvo::test
