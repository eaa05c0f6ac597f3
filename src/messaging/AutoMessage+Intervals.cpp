// The time and distance intervals of automatic messages, by their stored IDs.
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "messaging/AutoMessage.h"
#include "ns/Format.h"

namespace kelvo {

namespace {

// Seconds, indexed by the stored time interval ID, with 0 for off. The order must match the name
// table below, and stored IDs rely on it.
constexpr double kTimeIntervals[] = {0, 60, 120, 180, 300, 600, 900, 1200, 1800, 3600};
// Multiples of the user's major distance unit, not metres, indexed by the stored distance interval
// ID.
constexpr double kDistanceIntervalUnits[] = {0, 0.25, 1.0 / 3.0, 0.5, 1, 2, 5, 10, 20, 25, 50, 100};

const char* const gAutoMessageTimeIntervalIDToName[] = {
    "AutoMessageTimeIntervalOff",       "AutoMessageTimeInterval1Minute",   "AutoMessageTimeInterval2Minutes",
    "AutoMessageTimeInterval3Minutes",  "AutoMessageTimeInterval5Minutes",  "AutoMessageTimeInterval10Minutes",
    "AutoMessageTimeInterval15Minutes", "AutoMessageTimeInterval20Minutes", "AutoMessageTimeInterval30Minutes",
    "AutoMessageTimeInterval1Hour",
};

// Format keys in the order of kDistanceIntervalUnits; each localized text is given the unit's
// name.
const char* const gAutoMessageDistanceIntervalIDToNameFmt[] = {
    "AutoMessageDistanceIntervalOffFmt",    "AutoMessageDistanceIntervalQuarterFmt",
    "AutoMessageDistanceIntervalThirdFmt",  "AutoMessageDistanceIntervalHalfFmt",
    "AutoMessageDistanceIntervalOneFmt",    "AutoMessageDistanceIntervalTwoFmt",
    "AutoMessageDistanceIntervalFiveFmt",   "AutoMessageDistanceIntervalTenFmt",
    "AutoMessageDistanceIntervalTwentyFmt", "AutoMessageDistanceIntervalTwentyFiveFmt",
    "AutoMessageDistanceIntervalFiftyFmt",  "AutoMessageDistanceIntervalOneHundredFmt",
};

}  // namespace

double AutoMessage::timeIntervalForTimeIntervalID(std::int32_t timeIntervalID) {
  // Off and an ID out of range both give 0, so a caller can't tell them apart. ID 4 gives 300
  // seconds.
  if (timeIntervalID < 1 || timeIntervalID >= AutoMessageTimeIntervalLimit) return 0;
  return kTimeIntervals[timeIntervalID];
}

double AutoMessage::distanceIntervalForDistanceIntervalID(std::int32_t distanceIntervalID) {
  if (distanceIntervalID < 1 || distanceIntervalID >= AutoMessageDistanceIntervalLimit) return 0;
  // DistanceMajor converts one metre to major units, so its reciprocal is the metres in one unit.
  // With kilometres that is 1 / 0.001 = 1000, and ID 3 gives 500 metres. It is worked out at each
  // call, so the same ID means another length once the measure changes.
  double metersPerMajor = 1.0 / DistanceMajor(gAppDistanceMeasure, 1.0);
  return metersPerMajor * kDistanceIntervalUnits[distanceIntervalID];
}

std::string AutoMessage::timeIntervalNameForRow(std::int32_t row) {
  // Row 0 is let through here, unlike in the value lookups, because off has a name to show too.
  if (row < 0 || row >= AutoMessageTimeIntervalLimit) return "";
  return LocStr(gAutoMessageTimeIntervalIDToName[row]);
}

std::string AutoMessage::distanceIntervalNameForRow(std::int32_t row) {
  if (row < 0 || row >= AutoMessageDistanceIntervalLimit) return "";
  // Rows up to 4 are off, the fractions and one, which take the singular; row 5, two units, is the
  // first plural.
  std::string unit =
      row <= 4 ? DistanceMajorLabelLongSingular(gAppDistanceMeasure) : DistanceMajorLabelLong(gAppDistanceMeasure);
  return ns::format(LocStr(gAutoMessageDistanceIntervalIDToNameFmt[row]).c_str(), unit);
}

}  // namespace kelvo
