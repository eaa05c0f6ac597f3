#pragma once
// Calorimeter decoder (ANT device type 21); values pass through in the sensor's own units.

#include <cstdint>

#include "ant/SLAntDevice.h"

namespace sl {

struct SLCalorieData {
  std::uint16_t burnRate;
  std::uint16_t totalCalories;
  std::uint16_t elapsedTime;
  std::int32_t confidence;  // 0, 1, 2, or 3 for any other value
  std::uint16_t averageBurnRate;
  std::uint16_t smartCalories;
};

class SLCalorieSensor : public SLAntDevice {
 public:
  SLCalorieSensor();
  void processMessage(const SLAntMessage& message) override;
  void reset() override;
  bool getCalorieData(SLCalorieData* data) const;

 private:
  SLCalorieData data_{};
};

}  // namespace sl
