// Only the log lines that the failure route and the screens need so far.
#include "foundation/Analytics.h"

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "storage/ActivityType.h"

namespace kelvo {

void Analytics::logEvent(const std::string& name) {
  if (gPhoneSimulator) return;
  applog("Analytics logEvent", "%@", name);
}

void Analytics::logEventAddActivity(std::int32_t activityTypeID) {
  if (gPhoneSimulator) return;
  auto type = ActivityType::activityTypeWithID(activityTypeID);
  applog("Analytics logEvent", "%@", ns::format("%@, %@=%@", "addActivity", "activityType", type ? type->code() : ""));
}

void Analytics::logEventAddRoute() { applog("Analytics logEvent", "%@", "addRoute"); }

void Analytics::logError_message_exception(const std::string& name, const std::string& message,
                                           const Exception* exception) {
  if (gPhoneSimulator) return;
  std::string text = name;
  auto add = [&](const std::string& part) {
    if (part.empty()) return;
    text += text.empty() ? part : ", " + part;
  };
  add(message);
  if (exception) add(exception->name() + ", " + exception->reason());
  applog("Analytics logError", "%@", text);
}

}  // namespace kelvo
