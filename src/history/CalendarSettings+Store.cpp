// The event store and the chosen calendar, read from the calendar row until
// the calendar settings load it at launch.
#include <sqlite3.h>
#include "ek/EventStore.h"
#include "history/CalendarSettings.h"

#include "storage/SQLStatement.h"

namespace kelvo {

ek::EventStore* CalendarSettings::eventStore() {
  if (!osSupportsCalendar()) return nullptr;
  static ek::EventStore store;
  return &store;
}

std::shared_ptr<ek::Calendar> CalendarSettings::calendar() {
  ek::EventStore* store = eventStore();
  if (!store) return nullptr;
  SQLStatement stmt("SELECT calendarTitle, calendarType FROM calendar WHERE key=1");
  if (stmt.step() != SQLITE_ROW) return nullptr;
  std::string title = stmt.columnNSString();
  std::int32_t type = stmt.columnInt();
  if (title.empty()) return nullptr;
  for (const auto& c : store->calendars()) {
    if (c->allowsContentModifications() && c->title() == title && c->type() == type) return c;
  }
  return nullptr;
}

std::shared_ptr<ek::Calendar> CalendarSettings::defaultCalendar() {
  ek::EventStore* store = eventStore();
  return store ? store->defaultCalendarForNewEvents() : nullptr;
}

bool CalendarSettings::allDayEnabled() {
  SQLStatement stmt("SELECT allDayEnabled FROM calendar WHERE key=1");
  return stmt.step() == SQLITE_ROW && stmt.columnBOOL();
}

}  // namespace kelvo
