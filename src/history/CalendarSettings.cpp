#include "history/CalendarSettings.h"

#include "foundation/Identity.h"
#include "storage/Run.h"

namespace kelvo {

// A deleted ride's event leaves the device calendar with it.
static void deleteCalendarEventOfDeletedRun(std::int32_t runID) { Run::deleteCalendarEventForRun(runID); }

void CalendarSettings::classInit() {
  loadRow();
  Run::addDeletionHook(deleteCalendarEventOfDeletedRun);
}

void CalendarSettings::classRelease() {
  Run::removeDeletionHook(deleteCalendarEventOfDeletedRun);
  releaseRow();
}

bool CalendarSettings::osSupportsCalendar() { return OSSupportsCalendar(); }

}  // namespace kelvo
