#pragma once
// Process-wide settings and identity values: loaded at launch from the settings
// rows, read everywhere, written back by the settings screens.

#include <cstdint>
#include <string>

#include "ns/Date.h"

namespace ns {
class Locale;
}

namespace kelvo {

// Identity and environment, set by main and the launch.
extern ns::Date gAppStartTime;
extern const ns::Locale* gUSLocale;  // fixed-format dates; owned by main
extern bool gBackgroundSupported;
extern bool gPhoneSimulator;  // device model 1
extern std::string gAppInstanceID;
extern bool gUse24HourTime;
extern std::string gDecimalSeparator;
extern bool gSupportMode;

// The settings row.
extern std::int32_t gAppDistanceMeasure;
extern std::int32_t gAppWeightMeasure;
extern bool gAppUseCalories;
extern std::int32_t gBestRunHas;
extern std::int32_t gProximitySensingEnabled;
extern std::int32_t gLandscapeModeEnabled;
extern double gWeight;
extern bool gRemoteControlEnabled;
extern std::int32_t gAppMapType;
extern bool gDistanceMarkersEnabled;
extern bool gGraphsLimitEnabled;
extern bool gBadGPSTimeEnabled;
extern double gBadGPSTimeTimeLimit;
extern std::int32_t gBadGPSTimePercentTime;
extern bool gAppOffline;
extern double gBatterySaverTime;
extern bool gStopDetectionEnabled;
extern bool gPeriodicMapUploadEnabled;
extern bool gUseLocationServices;
extern std::int32_t gScreenOn;
extern bool gGPXImportUseLocalTimeZone;
extern double gNewRouteOfficialDistance;
extern double gNewRouteOfficialRunTime;
extern std::int32_t gDefaultRouteID;
extern bool gImportCompetitorMe;

// The support row.
extern bool gDebugMode;
extern bool gShowRunID;
extern bool gDemoEnabled;
extern std::int32_t gDemoRunID;
extern double gDemoTimeRatio;
extern bool gFauxLMEnabled;
extern std::int32_t gFauxLMRunID;
extern double gFauxLMTimeRatio;
extern bool gLocationRecordsEnabled;

// Back to the built-in defaults (the launch does this when the settings table is missing; tests too).
void resetGlobalsToDefaults();

}  // namespace kelvo
