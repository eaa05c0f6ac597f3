#pragma once
// The event log: what the user does and every failure, as application log lines.

#include <cstdint>
#include <string>

#include "foundation/Exception.h"
#include "ns/Date.h"

namespace kelvo {

class Analytics {
 public:
  static void logEvent(const std::string& name);
  // "addActivity" with the type's code; "addRoute" (also on the simulator).
  static void logEventAddActivity(std::int32_t activityTypeID);
  static void logEventAddRoute();
  static void logError_message_exception(const std::string& name, const std::string& message,
                                         const Exception* exception);
  // The run control's events (Analytics+Run.cpp): "runStart" … "runReview" with the run ID.
  static void logEventRunStart_when(std::int32_t runID, ns::Date when);
  static void logEventRunStop_when(std::int32_t runID, ns::Date when);
  static void logEventRunDone_when(std::int32_t runID, ns::Date when);
  static void logEventRunReset_when(std::int32_t runID, ns::Date when);
  static void logEventRunReview_when(std::int32_t runID, ns::Date when);
};

}  // namespace kelvo
