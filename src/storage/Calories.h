#pragma once
// Calories: energy spent, estimated by metabolic equivalents (1 MET is 1 kcal
// per kilogram of body weight per hour) from speed, climb speed, weight and the
// kind of movement. Stateless.

#include <cstdint>

namespace kelvo {

class Calories {
 public:
  // -2 steep descent … +2 steep climb.
  static std::int32_t quantumForClimbSpeed(double climbSpeed);
  static double metsForSpeed_climbSpeed_activityTypeID(double speed, double climbSpeed, std::int32_t activityTypeID);
  // Kilocalories per second.
  static double caloriesPerSecondForSpeed_weight_activityTypeID_climbSpeed(double speed, double weight,
                                                                           std::int32_t activityTypeID,
                                                                           double climbSpeed);
};

}  // namespace kelvo
