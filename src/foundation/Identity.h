#pragma once
// Which edition runs, what the application and device are called, the offline
// switch, the user-interface language and localised text (LocStr).

#include <cstdint>
#include <optional>
#include <string>

#include "ns/Date.h"
#include "ns/TimeZone.h"

namespace kelvo {

// App kinds: 0 running, 1 walking, 3 cycling edition, -1 none.
std::string GetAppName();
std::int32_t GetAppKind();
std::string GetAppID();
std::string GetProductURL();
std::string GetAppVersion();
std::string GetAppBuildNumber();
void TimeLogStart(ns::Date* out);

// Device models: 1 simulator, 2 media player, 3/4/5/7 phone generations, 6 tablet, 0 other.
std::uint8_t GetDeviceModel(bool* multitasking);
std::int32_t GetOSMajorVersionNumber();
// The device calendar came with OS 4.
bool OSSupportsCalendar();

bool IsAppOffline(bool showAlert);

std::string LocStr(const std::string& key);
std::string GetPreferredLanguage();
std::string GetSupportedLanguage();
// "Today", "Yesterday", a weekday name, ... or nullopt a week away or more.
std::optional<std::string> RelativeDayStringFromDate(ns::Date date, const ns::TimeZone& timeZone);

}  // namespace kelvo
