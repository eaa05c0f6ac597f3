/*
 * Translates between sensor-type bits and ANT device types through one table, and creates the
 * decoder object that matches a sensor type.
 */
#include "ant/SLAntDevice.h"

#include "decoders/SLBikePowerSensor.h"
#include "decoders/SLBikeSpeedSensor.h"
#include "decoders/SLCalorieSensor.h"
#include "decoders/SLFootpodSensor.h"
#include "decoders/SLHeartrateSensor.h"
#include "decoders/SLWeightScaleSensor.h"

namespace sl {

namespace {

struct TypePair {
  std::int32_t sensorType;
  std::uint8_t deviceType;
};

// Searched in both directions, so a value must not repeat in either column. A new sensor type
// needs a row here and a case in decoderForSensorType.
constexpr TypePair kTypes[] = {
    {SLSensorTypeBikePower, 11},         {SLSensorTypeBikeSpeed, 123},  {SLSensorTypeBikeCadence, 122},
    {SLSensorTypeBikeSpeedCadence, 121}, {SLSensorTypeFootpod, 124},    {SLSensorTypeHeartrate, 120},
    {SLSensorTypeWeightScale, 119},      {SLSensorTypeCalorimeter, 21},
};

}  // namespace

// Compares whole values, so a mask combining several type bits matches no row and gives 0.
std::uint8_t SLAntDevice::deviceTypeFromSensorType(std::int32_t sensorType) {
  for (const auto& t : kTypes) {
    if (t.sensorType == sensorType) return t.deviceType;
  }
  return 0;
}

std::int32_t SLAntDevice::sensorTypeFromDeviceType(std::uint8_t deviceType) {
  for (const auto& t : kTypes) {
    if (t.deviceType == deviceType) return t.sensorType;
  }
  return 0;
}

// The decoder is built without arguments, so the caller must still give it the interface, channel
// number and device number.
std::shared_ptr<SLAntDevice> SLAntDevice::decoderForSensorType(std::int32_t sensorType) {
  switch (sensorType) {
    case SLSensorTypeBikePower: return std::make_shared<SLBikePowerSensor>();
    case SLSensorTypeBikeSpeed: return std::make_shared<SLBikeSpeedSensor>();
    case SLSensorTypeBikeCadence: return std::make_shared<SLBikeCadenceSensor>();
    case SLSensorTypeBikeSpeedCadence: return std::make_shared<SLBikeSpeedCadenceSensor>();
    case SLSensorTypeFootpod: return std::make_shared<SLFootpodSensor>();
    case SLSensorTypeHeartrate: return std::make_shared<SLHeartrateSensor>();
    case SLSensorTypeWeightScale: return std::make_shared<SLWeightScaleSensor>();
    case SLSensorTypeCalorimeter: return std::make_shared<SLCalorieSensor>();
    default: return nullptr;
  }
}

}  // namespace sl
