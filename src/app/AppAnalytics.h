#pragma once
// The event log's entries that read the whole system: the launch event, the
// active/resign events with the run state, the activity, register and run
// events, and at quit the sums of the whole database, queued as one query
// string for upload. Lines go through Analytics. Main thread.

#include <cstdint>

#include "ns/Date.h"

namespace kelvo {

class AppAnalytics {
 public:
  static void classInit();
  static void classRelease();
  // "appWillResignActive" (YES) or "appDidBecomeActive" with the run state; only after classInit.
  static void logEventActive(bool resigning);
  static void logEventAddActivity(std::int32_t activityTypeID);
  static void logEventRegister();
  // The run control's events (AppAnalytics+Run.cpp); the time is not used.
  static void logEventRunStart_when(std::int32_t runID, ns::Date when);
  static void logEventRunStop_when(std::int32_t runID, ns::Date when);
  static void logEventRunDone_when(std::int32_t runID, ns::Date when);
  static void logEventRunReset_when(std::int32_t runID, ns::Date when);
  static void logEventRunReview_when(std::int32_t runID, ns::Date when);
  // The quit summary: seven kinds of events and the queued upload of their values.
  static void logQuit();
  // Keeps which services are in use for the next quit summary: the release of all classes lets the
  // services go before the summary is made.
  static void noteServicesInUse();
};

}  // namespace kelvo
