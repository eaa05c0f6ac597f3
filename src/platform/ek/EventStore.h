#pragma once
// ek::EventStore: the device's calendar store. Calendars have a title, a type
// and a writable flag; there is always one writable local calendar
// "Calendar", the default for new events, then those platform::Environment
// offers (calendars), then any a test adds. Events are
// kept as one iCalendar file per calendar under <home>/Calendars/, written and
// read by our own small codec, so the files can be looked at or imported
// elsewhere. Every call looks at the files afresh: two stores of one process
// see each other's writes, and a change made outside is seen. What was read
// or written last is kept per process and used again while the file is the
// same (its identity, size and dates).
//
// A save or removal writes its own event where it lies in the file, or after
// the others, and leaves free space (a component readers pass over) where an
// event went; the file is written whole only once that space outweighs the
// rest, or when it was not laid out by this store. So a bulk sync of
// thousands of events writes each about once. While a change is made in
// place, what it overwrites waits beside the file (".NAME.undo"): a process
// ended in the middle has its change undone by the next look at the calendar.
//
// A calendar file is read in pieces whatever its size, holding its events and
// no more. A damaged one (not iCalendar text, or not UTF-8) is logged and read
// as holding the events that could be parsed; before it is written again it is
// moved aside (".damaged"), so nothing stored is lost, and the store keeps a
// line saying so for the command. A file that cannot be read at all (no
// regular file, a read that fails) is never written over. There is no
// permission prompt. Only one span exists: this event. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ns/Date.h"
#include "ns/Error.h"

namespace ek {

enum CalendarType : std::int32_t {
  kCalendarTypeLocal = 0,
  kCalendarTypeCalDAV = 1,
  kCalendarTypeExchange = 2,
  kCalendarTypeSubscription = 3,
  kCalendarTypeBirthday = 4,
};

enum Span : std::int32_t {
  kSpanThisEvent = 0,
};

inline constexpr const char* kErrorDomain = "EKErrorDomain";
inline constexpr int kErrorNoCalendar = 1;
inline constexpr int kErrorNoStartDate = 2;
inline constexpr int kErrorNoEndDate = 3;
inline constexpr int kErrorDatesInverted = 4;
inline constexpr int kErrorInternalFailure = 5;
inline constexpr int kErrorCalendarReadOnly = 6;
inline constexpr int kErrorEventNotFound = 7;

class Calendar {
 public:
  Calendar(std::string title, std::int32_t type, bool allowsContentModifications)
      : title_(std::move(title)), type_(type), allowsContentModifications_(allowsContentModifications) {}

  const std::string& title() const { return title_; }
  std::int32_t type() const { return type_; }
  bool allowsContentModifications() const { return allowsContentModifications_; }
  // The same calendar of the store: same title and type.
  bool isSameCalendar(const Calendar& other) const { return title_ == other.title_ && type_ == other.type_; }

 private:
  std::string title_;
  std::int32_t type_;
  bool allowsContentModifications_;
};

class EventStore;

class Event {
 public:
  // A new, unsaved event of the store: no identifier until it is saved.
  static std::shared_ptr<Event> eventWithEventStore(EventStore& store);
  Event() = default;

  // A UUID once saved; "" before.
  const std::string& eventIdentifier() const { return eventIdentifier_; }
  const std::string& title() const { return title_; }
  void setTitle(std::string v) { title_ = std::move(v); }
  const std::string& location() const { return location_; }
  void setLocation(std::string v) { location_ = std::move(v); }
  const std::string& notes() const { return notes_; }
  void setNotes(std::string v) { notes_ = std::move(v); }
  const std::optional<ns::Date>& startDate() const { return startDate_; }
  void setStartDate(std::optional<ns::Date> v) { startDate_ = v; }
  const std::optional<ns::Date>& endDate() const { return endDate_; }
  void setEndDate(std::optional<ns::Date> v) { endDate_ = v; }
  bool allDay() const { return allDay_; }
  void setAllDay(bool v) { allDay_ = v; }
  const std::shared_ptr<Calendar>& calendar() const { return calendar_; }
  void setCalendar(std::shared_ptr<Calendar> v) { calendar_ = std::move(v); }

  // The store sets the identifier when it saves or reads an event.
  void setEventIdentifier(std::string v) { eventIdentifier_ = std::move(v); }

 private:
  std::string eventIdentifier_;
  std::string title_;
  std::string location_;
  std::string notes_;
  std::optional<ns::Date> startDate_;
  std::optional<ns::Date> endDate_;
  bool allDay_ = false;
  std::shared_ptr<Calendar> calendar_;
};

class EventStore {
 public:
  // The built-in local calendar first, then those added, in the order added.
  std::vector<std::shared_ptr<Calendar>> calendars() const;
  // The built-in local calendar "Calendar".
  std::shared_ptr<Calendar> defaultCalendarForNewEvents() const;

  // The saved event with the identifier, read from its calendar's file;
  // nullptr when no calendar holds it.
  std::shared_ptr<Event> eventWithIdentifier(const std::string& identifier) const;
  // Writes the event into its calendar's file (taking it out of any other
  // calendar) and gives a new event its identifier. False with the error for
  // a missing or read-only calendar, missing or inverted dates, or a file
  // that cannot be written; nothing stored changes then.
  bool saveEvent_span_error(const std::shared_ptr<Event>& event, Span span, ns::Error* error);
  // False with the error when no calendar holds the event or its calendar is
  // read-only or cannot be written.
  bool removeEvent_span_error(const std::shared_ptr<Event>& event, Span span, ns::Error* error);

  // A new identifier, as a saved event gets: an event given it before its first save is saved under it, so
  // a save done again (after a process ended half-way) finds the same event instead of adding one.
  static std::string newEventIdentifier();

  // <home>/Calendars/
  static std::string calendarsDirectory();
  // The iCalendar file of a calendar.
  static std::string pathForCalendar(const Calendar& calendar);

  // Undoes the changes processes that ended half-way through them left in the calendar files (each is
  // also undone when its calendar is next looked at).
  static void recoverInterruptedChanges();

  // What the store did with calendar files it could not read whole since last asked, one line each (a
  // damaged file moved aside before its calendar was written anew), for the command to say.
  static std::vector<std::string> takeSetAsideNotices();

  // Tests: more calendars for every store of the process, and back to the built-in one.
  static void addCalendarForTesting(std::shared_ptr<Calendar> calendar);
  static void resetForTesting();
};

// The iCalendar text of a calendar's events, and back. The reader never
// fails: it returns the events it could read and tells whether anything was
// left out or broken.
std::string writeICalendar(const Calendar& calendar, const std::vector<Event>& events);
std::vector<Event> readICalendar(const std::string& text, bool* pDamaged);

}  // namespace ek
