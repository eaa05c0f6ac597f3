#pragma once
// platform::Environment: every default of the substitute layer in one place.
// Tests (TestHost) and the command-line front set it before anything reads it;
// the platform classes read it on each call, so changes take effect at once.
// Not thread-safe: set it on the main thread before work starts.

#include <map>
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
  std::string deviceModel = "Phone";       // ui::Device model text
  std::string deviceMachine = "Phone3,1";  // hardware machine identifier (a phone with GPS)
  std::string systemName = "Phone OS";     // OS name text
  std::string systemVersion = "4.3";       // OS version text; major >= 4
  float batteryLevel = 1.0f;               // -1 unknown
  bool gpsAvailable = true, backgroundSupported = true, isSimulator = false;
  std::string uniqueIdentifier;  // 40 hex digits; made once and kept in <home>/.device-id
  // network (net::NetworkConditions is the front to these). KELVO_NETWORK=loopback|all|none presets
  // the first two: none = offline, all = any host.
  bool networkOnline = networkPresetOnline();
  bool networkAllowAll = networkPresetAllowAll();  // false: loopback hosts only
  // Host name -> loopback port: requests for the name connect there, URL unchanged.
  std::map<std::string, int> networkHostOverrides;
  std::string networkExtraCAPem;      // PEM of a CA to trust (the tests' TLS server); "" none
  double networkTimeoutOverride = 0;  // > 0: replaces every request's timeout (tests)
  // Seconds a request without a whole-time bound of its own may take in all; KELVO_REQUEST_TIME_LIMIT presets it.
  double networkDefaultOverallTimeout = networkPresetOverallTimeout();
  // audio: the session's route name ("" when it cannot be read) and whether another application plays
  std::string audioRoute = "Speaker";
  bool otherAudioIsPlaying = false;
  // mail: whether the device can send mail, and the result a sent mail sheet reports
  // (0 cancelled, 1 saved, 2 sent, 3 failed with an error)
  bool canSendMail = true;
  int mailResult = 2;
  // calendar store: calendars besides its built-in local "Calendar", in this order. The type is an
  // ek::CalendarType (0 local, 1 CalDAV, 2 Exchange, 3 subscribed, 4 birthdays).
  struct Calendar {
    std::string title;
    int type = 0;
    bool writable = true;
  };
  std::vector<Calendar> calendars;
  // URL schemes of other applications installed on the device (openURL answers true for
  // them); none by default, like a phone without them.
  std::vector<std::string> installedURLSchemes;
  // others are added by later developers

  static bool networkPresetOnline();
  static bool networkPresetAllowAll();
  static double networkPresetOverallTimeout();

  static Environment& current();
  static void reset();  // back to defaults (tests)
};

}  // namespace platform
