// The run's device-calendar event and sharing helpers. Only the calendar event
// removal that deleting a run needs is here so far: runs are not copied into the
// device calendar yet, so there is no event to remove.
#include "storage/Run.h"

namespace kelvo {

void Run::deleteCalendarEventForRun(std::int32_t) {}

}  // namespace kelvo
