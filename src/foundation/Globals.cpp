/*
 * Holds the process-wide settings as plain globals with their built-in defaults, and can put the
 * settings back to them. Each of those defaults stands twice, at the definition and in
 * resetGlobalsToDefaults, so a change to one needs the same change in the other. Access takes no
 * lock.
 */
#include "foundation/Globals.h"

namespace kelvo {

ns::Date gAppStartTime;
// Null until it is set at launch; nothing here creates or frees the locale.
const ns::Locale* gUSLocale = nullptr;
bool gBackgroundSupported = false;
bool gPhoneSimulator = false;
// While this is empty, GetServerDataDirectoryURL has no address to give.
std::string gAppInstanceID;
bool gUse24HourTime = false;
std::string gDecimalSeparator = ".";
bool gSupportMode = false;

std::int32_t gAppDistanceMeasure = 1;
std::int32_t gAppWeightMeasure = 0;
bool gAppUseCalories = true;
std::int32_t gBestRunHas = 0;
std::int32_t gProximitySensingEnabled = 0;
std::int32_t gLandscapeModeEnabled = 0;
double gWeight = 0;
bool gRemoteControlEnabled = true;
std::int32_t gAppMapType = 0;
bool gDistanceMarkersEnabled = true;
bool gGraphsLimitEnabled = true;
bool gBadGPSTimeEnabled = true;
double gBadGPSTimeTimeLimit = 300;
std::int32_t gBadGPSTimePercentTime = 50;
bool gAppOffline = false;
double gBatterySaverTime = 300;
bool gStopDetectionEnabled = false;
bool gPeriodicMapUploadEnabled = true;
bool gUseLocationServices = true;
std::int32_t gScreenOn = 0;
bool gGPXImportUseLocalTimeZone = false;
double gNewRouteOfficialDistance = 0;
double gNewRouteOfficialRunTime = 0;
std::int32_t gDefaultRouteID = 0;
bool gImportCompetitorMe = false;

// When true, applogExceptionLine also raises its alert, which holds the failing thread for 10 s
// before the exception is thrown.
bool gDebugMode = false;
bool gShowRunID = false;
bool gDemoEnabled = false;
std::int32_t gDemoRunID = 0;
double gDemoTimeRatio = 1.0;
bool gFauxLMEnabled = false;
std::int32_t gFauxLMRunID = 0;
double gFauxLMTimeRatio = 1.0;
bool gLocationRecordsEnabled = true;

// Changes memory only and writes no settings row. The identity and environment values, from
// gAppStartTime to gSupportMode, are left alone, so a reset during a run does not lose them.
void resetGlobalsToDefaults() {
  gAppDistanceMeasure = 1;
  gAppWeightMeasure = 0;
  gAppUseCalories = true;
  gBestRunHas = 0;
  gProximitySensingEnabled = 0;
  gLandscapeModeEnabled = 0;
  gWeight = 0;
  gRemoteControlEnabled = true;
  gAppMapType = 0;
  gDistanceMarkersEnabled = true;
  gGraphsLimitEnabled = true;
  gBadGPSTimeEnabled = true;
  gBadGPSTimeTimeLimit = 300;
  gBadGPSTimePercentTime = 50;
  gAppOffline = false;
  gBatterySaverTime = 300;
  gStopDetectionEnabled = false;
  gPeriodicMapUploadEnabled = true;
  gUseLocationServices = true;
  gScreenOn = 0;
  gGPXImportUseLocalTimeZone = false;
  gNewRouteOfficialDistance = 0;
  gNewRouteOfficialRunTime = 0;
  gDefaultRouteID = 0;
  gImportCompetitorMe = false;
  gDebugMode = false;
  gShowRunID = false;
  gDemoEnabled = false;
  gDemoRunID = 0;
  gDemoTimeRatio = 1.0;
  gFauxLMEnabled = false;
  gFauxLMRunID = 0;
  gFauxLMTimeRatio = 1.0;
  gLocationRecordsEnabled = true;
}

}  // namespace kelvo
