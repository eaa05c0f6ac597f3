#pragma once
// The event log: what the user does and every failure, as application log lines.

#include <cstdint>
#include <string>

#include "foundation/Exception.h"

namespace kelvo {

class Analytics {
 public:
  static void logEvent(const std::string& name);
  // "addActivity" with the type's code; "addRoute" (also on the simulator).
  static void logEventAddActivity(std::int32_t activityTypeID);
  static void logEventAddRoute();
  static void logError_message_exception(const std::string& name, const std::string& message,
                                         const Exception* exception);
};

}  // namespace kelvo
