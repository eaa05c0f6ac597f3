#pragma once
// CalendarSettings: the settings of the calendar sync. Only the platform check
// is here so far; the settings and their screen come with the calendar sync.

namespace kelvo {

class CalendarSettings {
 public:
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
