/*
 * Converts metres, metres per second and seconds per metre into the chosen measure and turns them
 * into display text. Measure 1 is miles, 2 is kilometres and any other value means nautical miles.
 * The numeric conversions come first; the string functions build on them, round, apply the limits
 * from Globals where they have one, and add labels or whole formats localised through LocStr.
 * Paces are shown as times, so PaceMajorString ends in TimeIntervalFormatter.
 */
#include "foundation/Units.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "ns/Format.h"
#include "ns/NumberFormatter.h"

namespace kelvo {
namespace {

double metersPerMajor(std::int32_t measure) {
  if (measure == 1) return gMetersPerMile;
  if (measure == 2) return 1000.0;
  return gMetersPerNauticalMile;
}

ns::NumberFormatter formatterWithPattern(const char* pattern) {
  ns::NumberFormatter f;
  f.setPositiveFormat(pattern);
  return f;
}

// Made once, each on its first use: these run for every label of the run
// screen each second. Patterns "0", "0.0" and "0.00" by their fraction digits.
const ns::NumberFormatter& formatter(int fractionDigits) {
  // Any count other than 1 or 2 gives no decimals. The returned references stay valid because the
  // formatters are function-local statics.
  switch (fractionDigits) {
    case 2: {
      static const ns::NumberFormatter twoDecimals = formatterWithPattern("0.00");
      return twoDecimals;
    }
    case 1: {
      static const ns::NumberFormatter oneDecimal = formatterWithPattern("0.0");
      return oneDecimal;
    }
    default: {
      static const ns::NumberFormatter zeroDecimals = formatterWithPattern("0");
      return zeroDecimals;
    }
  }
}

// Must choose by the same rule as metersPerMajor, or a number would appear with another measure's
// unit.
std::string byMeasure(std::int32_t measure, const char* miles, const char* kilometers, const char* nautical) {
  if (measure == 1) return LocStr(miles);
  if (measure == 2) return LocStr(kilometers);
  return LocStr(nautical);
}

}  // namespace

double DistanceMajor(std::int32_t measure, double meters) { return meters / metersPerMajor(measure); }

// Metres for kilometres; miles and nautical miles both use feet.
double DistanceMinor(std::int32_t measure, double meters) { return measure == 2 ? meters : meters / gMetersPerFoot; }

// From seconds to hours: 2.5 m/s in kilometres is 2.5 / 1000 * 3600 = 9 km/h.
double SpeedMajor(std::int32_t measure, double metersPerSecond) {
  return metersPerSecond / metersPerMajor(measure) * 3600.0;
}

// Minor speeds are per minute, not per hour: 2.5 m/s is 150 metres a minute.
double SpeedMinor(std::int32_t measure, double metersPerSecond) {
  return (measure == 2 ? metersPerSecond : metersPerSecond / gMetersPerFoot) * 60.0;
}

// Pace is time per distance, so it multiplies where speed divides: 0.3 s/m is 300 seconds per
// kilometre.
double PaceMajor(std::int32_t measure, double secondsPerMeter) { return secondsPerMeter * metersPerMajor(measure); }

// The value's unit follows the flag: metres per second when speed-based, otherwise seconds per
// metre.
double RateMajor(bool speedBased, std::int32_t measure, double value) {
  return speedBased ? SpeedMajor(measure, value) : PaceMajor(measure, value);
}

// A NaN divisor passes these guards on purpose and yields NaN.
double ComputeSpeed(double distance, double time) { return std::fabs(time) < 0.1 ? 0.0 : distance / time; }
// Under 0.1 m the quotient would be huge or undefined, so kNoPace stands in; 50 m in 15 s gives
// 0.3 s/m.
double ComputePace(double distance, double time) { return std::fabs(distance) < 0.1 ? kNoPace : time / distance; }
double ComputeSpeedFromPace(double pace) { return std::fabs(pace) < 0.1 ? 0.0 : 1.0 / pace; }
double ComputePaceFromSpeed(double speed) { return std::fabs(speed) < 0.1 ? kNoPace : 1.0 / speed; }

// With two places the scale is 100: 3.14159 becomes 314.159, then 314, then 3.14. Halves round
// away from zero.
double roundp(double value, int places) {
  double scale = std::pow(10.0, places);
  return std::round(value * scale) / scale;
}

std::string DistanceMajorString(std::int32_t measure, double meters, bool longLabel, bool shortLabel, bool unlimited) {
  // Rounding comes before the label is chosen, so the singular follows the printed number: 1004 m
  // is 1.004 km, shown as 1.00 with the singular label. When both label flags are set, the long
  // one wins.
  double v = roundp(DistanceMajor(measure, meters), 2);
  if (!unlimited && v > gMaxDistanceMajor) v = gMaxDistanceMajor;
  std::string number = formatter(2).stringFromNumber(v);
  if (longLabel) {
    return ns::format("%@ %@", number,
                      v == 1.0 ? DistanceMajorLabelLongSingular(measure) : DistanceMajorLabelLong(measure));
  }
  if (shortLabel) {
    return ns::format("%@ %@", number,
                      v == 1.0 ? DistanceMajorLabelShortSingular(measure) : DistanceMajorLabelShort(measure));
  }
  return number;
}

std::string DistanceMinorString(std::int32_t measure, double meters, bool withLabel, bool unlimited) {
  double v = roundp(DistanceMinor(measure, meters), 0);
  if (!unlimited) {
    // Minor distances can be negative, so the limit holds on both sides.
    if (v > gMaxDistanceMinor) v = gMaxDistanceMinor;
    if (v < -gMaxDistanceMinor) v = -gMaxDistanceMinor;
  }
  std::string number = formatter(0).stringFromNumber(v);
  return withLabel ? ns::format("%@ %@", number, DistanceMinorLabel(measure)) : number;
}

std::string SpeedMajorString(std::int32_t measure, double metersPerSecond, bool withLabel) {
  double v = roundp(SpeedMajor(measure, metersPerSecond), 2);
  // A speed over the limit shows as 0, not as the limit, unlike the distances.
  if (v > gMaxSpeedMajor) v = 0;
  std::string number = formatter(2).stringFromNumber(v);
  if (!withLabel) return number;
  // The localised text is a whole format that takes the number, so each translation can place the
  // unit where it belongs.
  std::string fmt = byMeasure(measure, "majorSpeedMeasureMilesWithValue", "majorSpeedMeasureKilometersWithValue",
                              "majorSpeedMeasureNauticalMilesWithValue");
  return ns::format(fmt.c_str(), number);
}

std::string SpeedMinorString(std::int32_t measure, double metersPerSecond, bool withLabel) {
  double v = std::round(SpeedMinor(measure, metersPerSecond));
  std::string number = formatter(0).stringFromNumber(v);
  if (!withLabel) return number;
  std::string fmt = byMeasure(measure, "minorSpeedMeasureMilesWithValue", "minorSpeedMeasureKilometersWithValue",
                              "minorSpeedMeasureNauticalMilesWithValue");
  return ns::format(fmt.c_str(), number);
}

std::string PaceMajorString(std::int32_t measure, double secondsPerMeter, bool withLabel) {
  double p = PaceMajor(measure, secondsPerMeter);
  // A pace over the limit becomes 0 and is shown as "0:00".
  if (p > gMaxTimeInterval) p = 0;
  std::string text = TimeIntervalFormatter::stringFromTimeInterval_unlimited(std::round(p), false);
  return withLabel ? ns::format("%@ %@", text, PaceMajorLabel(measure)) : text;
}

// The input is in kilocalories and is converted only when the user has chosen kilojoules. The
// label flag has an effect only then; calories come back as a bare number.
std::string CaloriesString(double kilocalories, bool withLabel) {
  double v = gAppUseCalories ? kilocalories : kilocalories * gKilojoulesPerCalorie;
  std::string number = formatter(0).stringFromNumber(std::round(v));
  if (!gAppUseCalories && withLabel) return number + ns::format(" %@", LocStr("SettingsKilojoulesAbbrev"));
  return number;
}

// Rounded before formatting, so halves go away from zero whatever the formatter does with ties:
// 2.5 gives 3.
std::string ZeroDecimalsNumberString(double value) { return formatter(0).stringFromNumber(std::round(value)); }

std::string OneDecimalNumberString(double value) { return formatter(1).stringFromNumber(value); }

std::string FormatTimeIntervalForCSV(double seconds) {
  double r = std::round(seconds);
  // Out-of-range values are clamped rather than left undefined by the conversion.
  if (!(r == r)) r = 0;
  if (r > 2147483647.0) r = 2147483647.0;
  if (r < -2147483648.0) r = -2147483648.0;
  std::int32_t n = static_cast<std::int32_t>(r);
  // Hours are neither padded nor wrapped into days: 3725 gives "1:02:05" and 90000 gives
  // "25:00:00".
  return ns::format("%d:%02d:%02d", n / 3600, (n % 3600) / 60, n % 60);
}

// The buffer must have room for 32 bytes, the size passed to snprintf. Seven decimals resolve
// about 1 cm of latitude; 8.5 becomes "8.5000000", or "8,5000000" with the decimal comma.
void CoordPrecisionStringFromDouble(double value, bool decimalComma, char* buffer) {
  char fmt[16];
  std::snprintf(fmt, sizeof fmt, "%%.%df", 7);
  std::snprintf(buffer, 32, fmt, value);
  if (decimalComma) {
    if (char* dot = std::strchr(buffer, '.')) *dot = ',';
  }
}

std::string PaceMajorLabel(std::int32_t m) {
  return byMeasure(m, "majorPaceMeasureMiles", "majorPaceMeasureKilometers", "majorPaceMeasureNauticalMiles");
}
std::string SpeedMajorLabel(std::int32_t m) {
  return byMeasure(m, "majorSpeedMeasureMiles", "majorSpeedMeasureKilometers", "majorSpeedMeasureNauticalMiles");
}
std::string DistanceMinorLabel(std::int32_t m) {
  return byMeasure(m, "minorDistanceMeasureMiles", "minorDistanceMeasureKilometers",
                   "minorDistanceMeasureNauticalMiles");
}
// The singular labels, short here and long below, are used by DistanceMajorString when the rounded
// value is exactly 1.
std::string DistanceMajorLabelShortSingular(std::int32_t m) {
  return byMeasure(m, "majorDistanceMeasureMileShort", "majorDistanceMeasureKilometerShort",
                   "majorDistanceMeasureNauticalMileShort");
}
std::string DistanceMajorLabelShort(std::int32_t m) {
  return byMeasure(m, "majorDistanceMeasureMilesShort", "majorDistanceMeasureKilometersShort",
                   "majorDistanceMeasureNauticalMilesShort");
}
std::string DistanceMajorLabelLongSingular(std::int32_t m) {
  return byMeasure(m, "majorDistanceMeasureMileLong", "majorDistanceMeasureKilometerLong",
                   "majorDistanceMeasureNauticalMileLong");
}
std::string DistanceMajorLabelLong(std::int32_t m) {
  return byMeasure(m, "majorDistanceMeasureMilesLong", "majorDistanceMeasureKilometersLong",
                   "majorDistanceMeasureNauticalMilesLong");
}

// Over the limit the text is "0:00" unless unlimited is set. Otherwise the hours appear only when
// needed: 3725 gives "1:02:05", 65 gives "1:05" and 5 gives "0:05".
std::string TimeIntervalFormatter::stringFromTimeInterval_unlimited(double seconds, bool unlimited) {
  if (!unlimited && seconds > gMaxTimeInterval) return "0:00";
  double r = std::round(seconds);
  // Negative or absurd intervals are clamped: callers pass magnitudes, but a NaN must not become garbage.
  if (!(r >= 0)) r = 0;
  // The largest 32-bit unsigned value, so the cast below stays defined.
  if (r > 4294967295.0) r = 4294967295.0;
  unsigned n = static_cast<unsigned>(r);
  unsigned h = n / 3600, m = (n % 3600) / 60, s = n % 60;
  // Written by hand: the run screen shows several of these every second.
  char buf[24];
  // The longest text has seven hour digits, 1193046 at the cap, plus ":mm:ss", 13 characters in
  // all. The buffer therefore always has room, and the error codes from to_chars can be ignored.
  char* p = buf;
  auto two = [&p](unsigned v) {
    *p++ = static_cast<char>('0' + v / 10);
    *p++ = static_cast<char>('0' + v % 10);
  };
  if (h > 0) {
    auto [end, ec] = std::to_chars(p, buf + sizeof buf, h);
    p = end;
    *p++ = ':';
    two(m);
  } else if (m > 0) {
    auto [end, ec] = std::to_chars(p, buf + sizeof buf, m);
    p = end;
  } else {
    *p++ = '0';
  }
  *p++ = ':';
  two(s);
  return std::string(buf, static_cast<std::size_t>(p - buf));
}

// Takes the largest unit whose rounded count is at least 1, so a unit starts at half its length:
// 43200 seconds is already 1 day, while 40000 seconds is 11 hours. The singular format is chosen
// by the rounded count, not by the exact time.
std::string TimeIntervalFormatter::roughStringFromTimeInterval(double seconds) {
  long d = std::lround(seconds / 86400.0);
  if (d >= 1) return ns::format(LocStr(d == 1 ? "TimeIntervalRoughDayFmt" : "TimeIntervalRoughDaysFmt").c_str(), d);
  long h = std::lround(seconds / 3600.0);
  if (h >= 1) return ns::format(LocStr(h == 1 ? "TimeIntervalRoughHourFmt" : "TimeIntervalRoughHoursFmt").c_str(), h);
  long m = std::lround(seconds / 60.0);
  if (m >= 1) {
    return ns::format(LocStr(m == 1 ? "TimeIntervalRoughMinuteFmt" : "TimeIntervalRoughMinutesFmt").c_str(), m);
  }
  // Reached only below half a minute, and the one unit that may show 0.
  long s = std::lround(seconds);
  return ns::format(LocStr(s == 1 ? "TimeIntervalRoughSecondFmt" : "TimeIntervalRoughSecondsFmt").c_str(), s);
}

}  // namespace kelvo
