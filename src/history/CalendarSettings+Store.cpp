// The device's event store and its calendars.
#include "ek/EventStore.h"
#include "history/CalendarSettings.h"

namespace kelvo {

// The store is built on the first call that passes the support check and lives until the program
// ends, so callers borrow the pointer and must not delete it.
ek::EventStore* CalendarSettings::eventStore() {
  if (!osSupportsCalendar()) return nullptr;
  static ek::EventStore ekEventStore;
  return &ekEventStore;
}

std::shared_ptr<ek::Calendar> CalendarSettings::defaultCalendar() {
  ek::EventStore* store = eventStore();
  return store ? store->defaultCalendarForNewEvents() : nullptr;
}

std::vector<std::shared_ptr<ek::Calendar>> CalendarSettings::calendars() {
  std::vector<std::shared_ptr<ek::Calendar>> writable;
  ek::EventStore* store = eventStore();
  // Without a store the list is empty rather than an error.
  if (!store) return writable;
  for (const auto& c : store->calendars())
    if (c->allowsContentModifications()) writable.push_back(c);
  return writable;
}

}  // namespace kelvo
