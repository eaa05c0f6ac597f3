#pragma once
// ek::EventStore: the device's calendar store. Only the list of calendars is
// here so far: one writable local calendar "Calendar", plus any a test adds.
// Events, saving and the files of the calendars come with the calendar sync.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ek {

enum CalendarType : std::int32_t {
  kCalendarTypeLocal = 0,
  kCalendarTypeCalDAV = 1,
  kCalendarTypeExchange = 2,
  kCalendarTypeSubscription = 3,
  kCalendarTypeBirthday = 4,
};

class Calendar {
 public:
  Calendar(std::string title, std::int32_t type, bool allowsContentModifications)
      : title_(std::move(title)), type_(type), allowsContentModifications_(allowsContentModifications) {}

  const std::string& title() const { return title_; }
  std::int32_t type() const { return type_; }
  bool allowsContentModifications() const { return allowsContentModifications_; }

 private:
  std::string title_;
  std::int32_t type_;
  bool allowsContentModifications_;
};

class EventStore {
 public:
  // The built-in local calendar first, then those added, in the order added.
  std::vector<std::shared_ptr<Calendar>> calendars() const;

  // Tests: more calendars for every store of the process, and back to the built-in one.
  static void addCalendarForTesting(std::shared_ptr<Calendar> calendar);
  static void resetForTesting();
};

}  // namespace ek
