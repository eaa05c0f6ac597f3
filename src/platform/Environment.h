#pragma once
// platform::Environment: every default of the substitute layer in one place.
// Tests (TestHost) and the command-line front set it before anything reads it;
// the platform classes read it on each call, so changes take effect at once.
// Not thread-safe: set it on the main thread before work starts.

#include <string>
#include <vector>

namespace platform {

struct Environment {
  std::string home;          // application home (Documents/, tmp/, Library/Preferences/ inside)
  std::string resourcesDir;  // resources folder (en.lproj/ ...); empty: next to the executable, else the source tree
  std::string appName = "Pedaltrace";  // the executable's edition name (GetAppName reads it)
  std::string bundleIdentifier;        // empty: "com.kelvo." + appName
  std::string localeIdentifier = "en_US";
  std::string timeZoneName = "UTC";
  std::vector<std::string> preferredLanguages = {"en"};
  // device
  std::string deviceModel = "Phone";        // ui::Device model text
  std::string deviceMachine = "Phone3,1";   // hardware machine identifier (a phone with GPS)
  std::string systemName = "Phone OS";      // OS name text
  std::string systemVersion = "4.3";        // OS version text; major >= 4
  float batteryLevel = 1.0f;                // -1 unknown
  bool gpsAvailable = true, backgroundSupported = true, isSimulator = false;
  std::string uniqueIdentifier;  // 40 hex digits; made once and kept in <home>/.device-id
  // network and others are added by later developers

  static Environment& current();
  static void reset();  // back to defaults (tests)
};

}  // namespace platform
