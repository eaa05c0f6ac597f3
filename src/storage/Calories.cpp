/*
 * Turns speed, climb speed and body weight into an energy rate by table lookup. The climb speed is
 * reduced to one of five steps, which picks a table column, the activity type picks the table, and
 * the speed is interpolated between its rows. The resulting METs are then scaled by weight. Zero
 * stands for "no estimate" throughout: it comes back for a speed or weight that isn't positive and
 * for an activity without a table.
 */
#include "storage/Calories.h"

#include <cmath>

#include "foundation/Units.h"
#include "storage/ActivityType.h"

namespace kelvo {

namespace {

// Speed in miles per hour, then the METs at the climb quanta -2 … +2.
using MetsRow = double[6];

// Rows must ascend by speed, because interpolate searches them in order and divides by the gap
// between neighbours.
constexpr MetsRow gRunWalkHikeMphToMets[] = {
    {1, 3, 3, 3, 3, 3},
    {2, 3, 3, 3, 3.75, 5},
    {2.5, 3, 3, 3, 4.5, 6},
    {3, 3, 3.14, 3.3, 4.95, 6.6},
    {3.5, 3.42, 3.61, 3.8, 5.7, 7.6},
    {4, 4.5, 4.75, 5, 7.5, 10},
    {4.5, 5.67, 5.99, 6.3, 9.45, 12.6},
    {5, 7.2, 7.6, 8, 12, 16},
    {5.2, 8.1, 8.55, 9, 13.5, 18},
    {6, 9, 9.5, 10, 15, 18},
    {6.7, 9.9, 10.45, 11, 16.5, 18},
    {7, 10.35, 10.93, 11.5, 17.25, 18},
    {7.5, 11.25, 11.88, 12.5, 18.75, 18},
    {8, 12.15, 12.83, 13.5, 18, 18},
    {8.6, 12.6, 13.3, 14, 18, 18},
    {9, 13.5, 14.25, 15, 18, 18},
    {10, 14.4, 15.2, 16, 18, 18},
    {10.9, 16.2, 17.1, 18, 18, 18},
};

constexpr MetsRow gCycleMphToMets[] = {
    {5, 3, 3, 3, 4.5, 8},   {10, 3, 3, 6, 9, 16},   {12, 3, 3, 8, 12, 16},
    {14, 3, 3, 10, 15, 20}, {16, 3, 3, 12, 16, 20}, {20, 3, 3, 16, 20, 20},
};

constexpr MetsRow gMountainCycleMphToMets[] = {
    {1, 3, 3, 3, 6, 10},    {5, 3, 3, 3, 9, 15},    {10, 3, 3, 6, 15, 20},  {12, 3, 3, 8, 20, 20},
    {14, 3, 3, 10, 20, 20}, {16, 3, 3, 12, 20, 20}, {20, 3, 3, 16, 20, 20},
};

constexpr MetsRow gSkateMphToMets[] = {{5, 7, 7, 7, 7, 7}, {10, 12, 12, 12, 12, 12}};

constexpr MetsRow gSwimMphToMets[] = {{1.7, 8, 8, 8, 8, 8}, {2.56, 11, 11, 11, 11, 11}};

template <std::size_t N>
double interpolate(const MetsRow (&table)[N], double mph, int column) {
  if (mph <= table[0][0]) return table[0][column];
  if (mph >= table[N - 1][0]) return table[N - 1][column];
  // The two returns above leave a speed strictly inside the table, so starting at the last row but
  // one keeps i + 1 valid.
  std::size_t i = N - 2;
  while (i > 0 && table[i][0] > mph) --i;
  double fraction = (mph - table[i][0]) / (table[i + 1][0] - table[i][0]);
  if (fraction == 0) return table[i][column];
  return table[i][column] + fraction * (table[i + 1][column] - table[i][column]);
}

}  // namespace

std::int32_t Calories::quantumForClimbSpeed(double climbSpeed) {
  // Rounded to a millionth so that speeds given in whole feet per minute land on
  // the thresholds despite the metric round trip (-50 ft/min is -0.254 m/s).
  double feetPerMinute = std::round(climbSpeed / gMetersPerFoot * 60.0 * 1e6) / 1e6;
  if (feetPerMinute <= -50) return -2;
  // The inner bounds differ by sign: exactly -25 ft/min still counts as level, while exactly 25 is
  // already a gentle climb.
  if (feetPerMinute < -25) return -1;
  if (feetPerMinute < 25) return 0;
  if (feetPerMinute < 50) return 1;
  return 2;
}

double Calories::metsForSpeed_climbSpeed_activityTypeID(double speed, double climbSpeed, std::int32_t activityTypeID) {
  if (!(speed > 0)) return 0.0;
  double mph = SpeedMajor(1, speed);
  int column = quantumForClimbSpeed(climbSpeed) + 3;  // the speed is column 0
  switch (activityTypeID) {
    case 0:
    case 1:
    case 2: return interpolate(gRunWalkHikeMphToMets, mph, column);
    case 3: return interpolate(gCycleMphToMets, mph, column);
    case 15: return interpolate(gMountainCycleMphToMets, mph, column);
    case 6: return interpolate(gSkateMphToMets, mph, column);
    case 4: return interpolate(gSwimMphToMets, mph, column);
    default: return 0.0;
  }
}

double Calories::caloriesPerSecondForSpeed_weight_activityTypeID_climbSpeed(double speed, double weight,
                                                                            std::int32_t activityTypeID,
                                                                            double climbSpeed) {
  if (!(weight > 0)) return 0.0;
  // The range test must stay first, as it guards the array index that follows it.
  if (activityTypeID < 0 || activityTypeID >= kActivityTypeCount ||
      !gActivityTypeDefaults[activityTypeID].supportsCalories) {
    return 0.0;
  }
  double mets = metsForSpeed_climbSpeed_activityTypeID(speed, climbSpeed, activityTypeID);
  if (!(mets > 0)) return 0.0;
  // METs are kilocalories per kilogram and hour, hence the 3600: 72 kg at 10 METs is 720 kcal per
  // hour, or 0.2 per second.
  return weight * mets / 3600.0;
}

}  // namespace kelvo
