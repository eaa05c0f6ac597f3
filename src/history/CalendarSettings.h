#pragma once
// CalendarSettings: the settings of the calendar sync. Only the platform check
// is here so far; the settings and their screen come with the calendar sync.

#include <memory>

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
  // The writable calendar of the stored title and type; nullptr when none is
  // stored or it is gone.
  static std::shared_ptr<ek::Calendar> calendar();
  static std::shared_ptr<ek::Calendar> defaultCalendar();
  // The calendar row's all-day setting.
  static bool allDayEnabled();

  static void classInit();
  static void classRelease();
  // Whether the system has a calendar store: its major version is above 3.
  static bool osSupportsCalendar();
  // Calendar sync (CalendarSettings+Sync.cpp): off until the calendar settings land.
  static bool syncEnabled();
  static bool calendarSettingsTitleHasMapLink();
  static bool calendarSettingsNoteHasMapLink();
};

}  // namespace kelvo
