#pragma once
// The event log: what the user does and every failure, as application log
// lines. At quit it also sums the whole database up and queues the sums, as one
// query string, for upload. Nothing is recorded on the simulator. Main thread.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Exception.h"
#include "ns/Date.h"

namespace kelvo {

class Analytics {
 public:
  // Parameters in the order they are written to the line.
  using Parameters = std::vector<std::pair<std::string, std::string>>;

  static void classInit();
  static void classRelease();
  static bool initialized();

  static void logEvent(const std::string& name);
  static void logEvent_withParameters(const std::string& name, const Parameters& parameters);
  static void logError_message_exception(const std::string& name, const std::string& message,
                                         const Exception* exception);
  // "appWillResignActive" (YES) or "appDidBecomeActive" with the run state; only after classInit.
  static void logEventActive(bool resigning);
  // The run control's events (Analytics+Run.cpp); the time is not used.
  static void logEventRunStart_when(std::int32_t runID, ns::Date when);
  static void logEventRunStop_when(std::int32_t runID, ns::Date when);
  static void logEventRunDone_when(std::int32_t runID, ns::Date when);
  static void logEventRunReset_when(std::int32_t runID, ns::Date when);
  static void logEventRunReview_when(std::int32_t runID, ns::Date when);
  // "addActivity" with the type's code; "addRoute" (also on the simulator).
  static void logEventAddActivity(std::int32_t activityTypeID);
  static void logEventAddRoute();
  static void logEventRegister();
  // The quit summary: seven kinds of events and the queued upload of their values.
  static void logQuit();
  // AES-128 under the fixed key, as Base64 without line breaks; "" when it cannot.
  static std::string encryptString(const std::string& text);
};

}  // namespace kelvo
