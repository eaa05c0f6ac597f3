// The run control's events: until the event log keeps its own records, each is
// an event line with the run ID and the time.
#include "foundation/Analytics.h"
#include "ns/Format.h"

namespace kelvo {

static void logRunEvent(const char* name, std::int32_t runID, ns::Date when) {
  Analytics::logEvent(ns::format("%s, runID=%d, when=%.0f", name, runID, when.timeIntervalSince1970()));
}

void Analytics::logEventRunStart_when(std::int32_t runID, ns::Date when) { logRunEvent("runStart", runID, when); }
void Analytics::logEventRunStop_when(std::int32_t runID, ns::Date when) { logRunEvent("runStop", runID, when); }
void Analytics::logEventRunDone_when(std::int32_t runID, ns::Date when) { logRunEvent("runDone", runID, when); }
void Analytics::logEventRunReset_when(std::int32_t runID, ns::Date when) { logRunEvent("runReset", runID, when); }
void Analytics::logEventRunReview_when(std::int32_t runID, ns::Date when) { logRunEvent("runReview", runID, when); }

}  // namespace kelvo
