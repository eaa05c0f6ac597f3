/*
 * Keeps the latest values of calorimeter pages 1 and 2 in one record, which getCalorieData copies
 * out whole; other pages leave it unchanged.
 */
#include "decoders/SLCalorieSensor.h"

namespace sl {

SLCalorieSensor::SLCalorieSensor() {
  sensorType_ = SLSensorTypeCalorimeter;
  reset();
}

void SLCalorieSensor::reset() { data_ = {}; }

void SLCalorieSensor::processMessage(const SLAntMessage& m) {
  switch (m.at(3)) {
    case 1:
      data_.burnRate = m.le16(5);
      data_.totalCalories = m.le16(7);
      data_.elapsedTime = m.le16(9);
      break;
    case 2:
      // Anything above 2 is folded into 3, so a byte of 7 is stored as 3.
      data_.confidence = m.at(4) <= 2 ? m.at(4) : 3;
      data_.averageBurnRate = m.le16(5);
      data_.smartCalories = m.le16(7);
      break;
    default: break;
  }
}

bool SLCalorieSensor::getCalorieData(SLCalorieData* data) const {
  if (data) *data = data_;
  return true;
}

}  // namespace sl
