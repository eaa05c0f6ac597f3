#pragma once
// CalendarSettings: the settings of copying finished runs into the device
// calendar (the single-row table "calendar"): whether to copy, into which
// calendar, the item lists of the event's title and notes, all-day events.
// Loaded at launch, written back one column at a time by the setters.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ek {
class Calendar;
class EventStore;
}  // namespace ek

namespace kelvo {

class CalendarSettings {
 public:
  // The device calendar store (CalendarSettings+Store.cpp); nullptr when the
  // system has none.
  static ek::EventStore* eventStore();
  // The writable calendar of the stored title and type (exact title); nullptr
  // when none is stored or it is gone: the default calendar then.
  static std::shared_ptr<ek::Calendar> calendar();
  // Stores the calendar's title and type; nullptr stores "" and 0.
  static void setCalendar(const std::shared_ptr<ek::Calendar>& calendar);
  static std::shared_ptr<ek::Calendar> defaultCalendar();
  // The store's writable calendars, in its order.
  static std::vector<std::shared_ptr<ek::Calendar>> calendars();
  // The name shown for a calendar: its title, with its kind for CalDAV,
  // Exchange, subscribed and birthday calendars; the default's name for none.
  static std::string displayNameForCalendar(const std::shared_ptr<ek::Calendar>& calendar);

  static bool allDayEnabled();
  static void setAllDayEnabled(bool on);
  static bool syncEnabled();
  static void setSyncEnabled(bool on);
  // Comma-separated automatic-message item numbers.
  static std::string titleItems();
  static void setTitleItems(const std::optional<std::string>& items);
  static std::string noteItems();
  static void setNoteItems(const std::optional<std::string>& items);
  static bool calendarSettingsTitleHasMapLink();
  static bool calendarSettingsNoteHasMapLink();

  static void classInit();
  static void classRelease();
  // Whether the system has a calendar store: its major version is above 3.
  static bool osSupportsCalendar();

 private:
  // The row's load at launch and its release (CalendarSettings+Sync.cpp).
  static void loadRow();
  static void releaseRow();
};

}  // namespace kelvo
