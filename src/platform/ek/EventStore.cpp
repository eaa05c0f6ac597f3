#include "ek/EventStore.h"

namespace ek {

namespace {

std::vector<std::shared_ptr<Calendar>>& addedCalendars() {
  static std::vector<std::shared_ptr<Calendar>> calendars;
  return calendars;
}

}  // namespace

std::vector<std::shared_ptr<Calendar>> EventStore::calendars() const {
  std::vector<std::shared_ptr<Calendar>> all;
  all.push_back(std::make_shared<Calendar>("Calendar", kCalendarTypeLocal, true));
  for (const auto& c : addedCalendars()) all.push_back(c);
  return all;
}

void EventStore::addCalendarForTesting(std::shared_ptr<Calendar> calendar) {
  if (calendar) addedCalendars().push_back(std::move(calendar));
}

void EventStore::resetForTesting() { addedCalendars().clear(); }

}  // namespace ek
