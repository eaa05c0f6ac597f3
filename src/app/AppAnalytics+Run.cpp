// The run control's events.
#include "app/AppAnalytics.h"
#include "foundation/Analytics.h"
#include "foundation/Globals.h"
#include "ns/Format.h"
#include "recording/Model.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Run.h"

namespace kelvo {
namespace {

// Events of a stored ride being replayed as simulated locations are not the user's.
bool skipRunEvent() { return Model::fauxLocationManagerLoaded(); }

// Shared by the start and stop events, which are dropped while simulated locations are loaded. The
// ID is sent as decimal text, so run 12 becomes "12".
void logRunEvent(const char* name, std::int32_t runID) {
  if (skipRunEvent()) return;
  Analytics::logEvent_withParameters(name, {{"runID", ns::format("%d", runID)}});
}

}  // namespace

// The date argument is unnamed and does not reach the event; the same holds for the other run
// events here.
void AppAnalytics::logEventRunStart_when(std::int32_t runID, ns::Date) { logRunEvent("runStart", runID); }
void AppAnalytics::logEventRunStop_when(std::int32_t runID, ns::Date) { logRunEvent("runStop", runID); }
// Calls Analytics directly, not through logRunEvent, so loaded simulated locations do not hold it
// back.
void AppAnalytics::logEventRunReset_when(std::int32_t runID, ns::Date) {
  Analytics::logEvent_withParameters("runReset", {{"runID", ns::format("%d", runID)}});
}
void AppAnalytics::logEventRunReview_when(std::int32_t runID, ns::Date) {
  Analytics::logEvent_withParameters("runReview", {{"runID", ns::format("%d", runID)}});
}

void AppAnalytics::logEventRunDone_when(std::int32_t runID, ns::Date) {
  // Tested before the run is looked up, so a replayed ride costs no read of its figures.
  if (skipRunEvent()) return;
  // Zero is what the event reports for any figure the lookup does not fill in.
  std::int32_t routeID = 0, activityID = 0;
  double runTime = 0, stoppedTime = 0, distance = 0, ascent = 0, descent = 0, calories = 0, weight = 0;
  bool official = false;
  // The arguments follow the order spelled out in the method's name. The two null pointers stand
  // for the start time and its time zone, which the event does not carry.
  Run::
      getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
          runID, &routeID, &activityID, nullptr, nullptr, &runTime, &stoppedTime, &distance, &ascent, &descent,
          &calories, &weight, &official);
  auto type = Activity::activityTypeForActivityID(activityID);
  // Figures go out as the lookup delivers them, without unit conversion, in six decimals: 5.5
  // becomes "5.500000". An activity type that is not found gives an empty code.
  Analytics::logEvent_withParameters("runDone", {{"activityType", type ? type->code() : ""},
                                                 {"runID", ns::format("%d", runID)},
                                                 {"runTime", ns::format("%f", runTime)},
                                                 {"stopTime", ns::format("%f", stoppedTime)},
                                                 {"distance", ns::format("%f", distance)},
                                                 {"ascent", ns::format("%f", ascent)},
                                                 {"descent", ns::format("%f", descent)},
                                                 {"calories", ns::format("%f", calories)},
                                                 {"weight", ns::format("%f", weight)}});
}

}  // namespace kelvo
