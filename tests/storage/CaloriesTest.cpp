// Calories by metabolic equivalents: table lookups, interpolation, climb quanta.
#include <gtest/gtest.h>

#include "foundation/Units.h"
#include "storage/Calories.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Checks the calorie arithmetic in its parts: the metabolic equivalent for a speed, climb and
// activity type, the whole step a climb speed falls into, and the calories per second for a given
// weight. The functions expect metres per second while the cases are written in miles per hour and
// feet per minute, so these constants convert the inputs on the way in. Everything is passed as an
// argument, so no database or set-up is needed.
constexpr double kMph = 1609.344 / 3600.0;   // metres per second in one mile per hour
constexpr double kFtPerMin = 0.3048 / 60.0;  // metres per second in one foot per minute

TEST(CaloriesTest, MetsFromTheTables) {
  struct Case {
    const char* what;
    double mph;
    double climbFtPerMin;
    int type;
    // Between two rows the value is interpolated: 5.5 mph lies 0.3 of the 0.8 between 5.2 and 6,
    // giving 9.375. Speeds outside the table take its first or last row, but standing still gives
    // 0, not the first row.
    double mets;
  } cases[] = {
      {"running 6 mph level", 6, 0, 0, 10},
      {"running 5.5 mph level, between 5.2 and 6", 5.5, 0, 0, 9 + (5.5 - 5.2) / (6 - 5.2) * (10 - 9)},
      {"walking below the first row", 0.5, 0, 1, 3},
      {"hiking above the last row", 12, 0, 2, 18},
      {"cycling 25 mph, last row", 25, 0, 3, 16},
      {"cycling 3 mph, first row", 3, 0, 3, 3},
      {"cycling 11 mph climbing", 11, 30, 3, 9 + 0.5 * (12 - 9)},
      {"mountain cycling 10 mph steep climb", 10, 60, 15, 20},
      {"skating 7.5 mph", 7.5, 0, 6, 7 + 0.5 * 5},
      {"swimming 2 mph", 2, 0, 4, 8 + (2 - 1.7) / (2.56 - 1.7) * 3},
      {"running 7.5 mph, +1 above +2", 7.5, 30, 0, 18.75},
      {"skiing has no table", 10, 0, 5, 0},
      {"driving has no table", 50, 0, 9, 0},
      {"standing still", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(Calories::metsForSpeed_climbSpeed_activityTypeID(c.mph * kMph, c.climbFtPerMin * kFtPerMin, c.type),
                c.mets, 1e-9);
  }
}

TEST(CaloriesTest, ClimbQuantaAtTheirEdges) {
  struct Case {
    double ftPerMin;
    int quantum;
  } cases[] = {{-80, -2}, {-50, -2}, {-49.9, -1}, {-25.1, -1}, {-25, 0}, {0, 0},
               {24.9, 0}, {25, 1},   {30, 1},     {49.9, 1},   {50, 2},  {200, 2}};
  // A step includes its lower edge from 0 upwards: -25 is already 0, 25 is 1 and 50 is 2.
  // Downhill, -50 itself belongs to -2, so the two sides are not mirror images.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ftPerMin);
    EXPECT_EQ(Calories::quantumForClimbSpeed(c.ftPerMin * kFtPerMin), c.quantum);
  }
}

TEST(CaloriesTest, CaloriesPerSecondNeedWeightAndACalorieType) {
  // 70 kg at 10 METs burn 700 kilocalories an hour, about 0.194 a second.
  EXPECT_NEAR(Calories::caloriesPerSecondForSpeed_weight_activityTypeID_climbSpeed(6 * kMph, 70, 0, 0),
              70.0 * 10 / 3600, 1e-12);
  EXPECT_EQ(Calories::caloriesPerSecondForSpeed_weight_activityTypeID_climbSpeed(6 * kMph, 0, 0, 0), 0.0);
  EXPECT_EQ(Calories::caloriesPerSecondForSpeed_weight_activityTypeID_climbSpeed(6 * kMph, -5, 3, 0), 0.0);
  for (int type : {5, 7, 9, 12}) {
    EXPECT_EQ(Calories::caloriesPerSecondForSpeed_weight_activityTypeID_climbSpeed(6 * kMph, 70, type, 0), 0.0) << type;
  }
  // 99 is no activity type at all, and gives zero just as the types without calories do.
  EXPECT_EQ(Calories::caloriesPerSecondForSpeed_weight_activityTypeID_climbSpeed(6 * kMph, 70, 99, 0), 0.0);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
