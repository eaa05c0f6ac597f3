#pragma once
// The event log: what the user does and every failure, as application log
// lines. Nothing is recorded on the simulator. The entries that read the whole
// system (launch, activity and run events, the quit summary) are composed by
// the application shell (app/AppAnalytics.h); the ones below forward to it.
// Main thread.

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

  // Set by the launch's event (AppAnalytics::classInit).
  static bool initialized();
  static void setInitialized(bool initialized);

  static void logEvent(const std::string& name);
  static void logEvent_withParameters(const std::string& name, const Parameters& parameters);
  static void logError_message_exception(const std::string& name, const std::string& message,
                                         const Exception* exception);
  // The run control's events; the time is not used.
  static void logEventRunStart_when(std::int32_t runID, ns::Date when);
  static void logEventRunStop_when(std::int32_t runID, ns::Date when);
  static void logEventRunDone_when(std::int32_t runID, ns::Date when);
  static void logEventRunReset_when(std::int32_t runID, ns::Date when);
  static void logEventRunReview_when(std::int32_t runID, ns::Date when);
  // "addActivity" with the type's code; "addRoute" (also on the simulator).
  static void logEventAddActivity(std::int32_t activityTypeID);
  static void logEventAddRoute();
  static void logEventRegister();
  // AES-128 under the fixed key, as Base64 without line breaks; "" when it cannot.
  static std::string encryptString(const std::string& text);
};

}  // namespace kelvo
