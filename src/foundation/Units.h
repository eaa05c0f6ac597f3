#pragma once
// Conversions from base units (metres, seconds, metres per second, seconds per
// metre, kilocalories) to the user's distance measure, guarded division, and the
// fixed text forms every screen, message and export uses.
//
// Distance measure: 1 miles, 2 kilometres, anything else nautical miles.

#include <cstdint>
#include <string>

namespace kelvo {

inline constexpr double gMetersPerMile = 1609.344;
inline constexpr double gMetersPerNauticalMile = 1852.0;
inline constexpr double gMetersPerYard = 0.9144;
inline constexpr double gMetersPerFoot = 0.3048;
inline constexpr double gKilogramsPerPound = 0.45359237;
inline constexpr double gKilojoulesPerCalorie = 4.1868;
inline constexpr double gCaloriesPerKilojouleSlightlyLess = 0.2388;
inline constexpr double gSecsPerMinute = 60;
inline constexpr double gSecondsPerMinute = 60;
inline constexpr double gSecsPerHour = 3600;
inline constexpr double gSecondsPerHour = 3600;
inline constexpr double gSecondsPerDay = 86400;
inline constexpr double gMaxTimeInterval = 359999.0;
inline constexpr double gMaxDistanceMajor = 999.99;
inline constexpr double gMaxDistanceMinor = 99999.0;
inline constexpr double gMaxSpeedMajor = 999.99;
inline constexpr double gMinimumAltitudeMove = 10.0;
inline constexpr std::int32_t gTwitterMaxMessageLength = 140;
inline constexpr std::int32_t gFacebookMaxMessageLength = 255;
inline constexpr std::int32_t gDailymileMaxTitleLength = 510;
inline constexpr std::int32_t gDailymileMaxMessageLength = 510;

// "No pace": the largest single-precision value, held as a double.
inline constexpr double kNoPace = 3.4028234663852886e38;

double DistanceMajor(std::int32_t measure, double meters);
double DistanceMinor(std::int32_t measure, double meters);
double SpeedMajor(std::int32_t measure, double metersPerSecond);
double SpeedMinor(std::int32_t measure, double metersPerSecond);
double PaceMajor(std::int32_t measure, double secondsPerMeter);
double RateMajor(bool speedBased, std::int32_t measure, double value);

double ComputeSpeed(double distance, double time);
double ComputePace(double distance, double time);
double ComputeSpeedFromPace(double pace);
double ComputePaceFromSpeed(double speed);

// Rounds to `places` decimals, halves away from zero.
double roundp(double value, int places);

std::string DistanceMajorString(std::int32_t measure, double meters, bool longLabel, bool shortLabel, bool unlimited);
std::string DistanceMinorString(std::int32_t measure, double meters, bool withLabel, bool unlimited);
std::string SpeedMajorString(std::int32_t measure, double metersPerSecond, bool withLabel);
std::string SpeedMinorString(std::int32_t measure, double metersPerSecond, bool withLabel);
std::string PaceMajorString(std::int32_t measure, double secondsPerMeter, bool withLabel);
std::string CaloriesString(double kilocalories, bool withLabel);
std::string ZeroDecimalsNumberString(double value);
std::string OneDecimalNumberString(double value);
std::string FormatTimeIntervalForCSV(double seconds);
// Writes the value with seven decimals into the caller's 32-byte buffer.
void CoordPrecisionStringFromDouble(double value, bool decimalComma, char* buffer);

std::string PaceMajorLabel(std::int32_t measure);
std::string SpeedMajorLabel(std::int32_t measure);
std::string DistanceMinorLabel(std::int32_t measure);
std::string DistanceMajorLabelShortSingular(std::int32_t measure);
std::string DistanceMajorLabelShort(std::int32_t measure);
std::string DistanceMajorLabelLongSingular(std::int32_t measure);
std::string DistanceMajorLabelLong(std::int32_t measure);

class TimeIntervalFormatter {
 public:
  // "h:mm:ss", "m:ss" or "0:ss"; "0:00" above 359,999 s unless unlimited.
  static std::string stringFromTimeInterval_unlimited(double seconds, bool unlimited);
  // "one day", "2 hours", ... through the localised rough formats.
  static std::string roughStringFromTimeInterval(double seconds);
};

}  // namespace kelvo
