// Least behaviour until the calendar settings land: sync is off.
#include "history/CalendarSettings.h"

namespace kelvo {

bool CalendarSettings::syncEnabled() { return false; }
bool CalendarSettings::calendarSettingsTitleHasMapLink() { return false; }
bool CalendarSettings::calendarSettingsNoteHasMapLink() { return false; }

}  // namespace kelvo
