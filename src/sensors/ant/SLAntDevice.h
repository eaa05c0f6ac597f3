#pragma once
// SLAntDevice: the base of the sensor decoders. A channel creates one when it
// has identified its sensor, gives it the ANT interface and channel number, and
// feeds it every data message and channel event. Main thread only.

#include <cstdint>
#include <memory>

#include "ant/SLAntTypes.h"

namespace sl {

class SLAntInterface;

class SLAntDevice {
 public:
  SLAntDevice() = default;
  virtual ~SLAntDevice() = default;
  SLAntDevice(const SLAntDevice&) = delete;
  SLAntDevice& operator=(const SLAntDevice&) = delete;

  const std::shared_ptr<SLAntInterface>& antInterface() const { return antInterface_; }
  void setAntInterface(std::shared_ptr<SLAntInterface> antInterface) { antInterface_ = std::move(antInterface); }
  std::uint8_t channelNumber() const { return channelNumber_; }
  void setChannelNumber(std::uint8_t n) { channelNumber_ = n; }
  std::uint16_t deviceNumber() const { return deviceNumber_; }
  void setDeviceNumber(std::uint16_t n) { deviceNumber_ = n; }
  std::int32_t sensorType() const { return sensorType_; }

  // A broadcast, acknowledged or burst data message.
  virtual void processMessage(const SLAntMessage& message) { (void)message; }
  // A channel response or event; true when the decoder consumed it.
  virtual bool processResponse(const SLAntMessage& message) {
    (void)message;
    return false;
  }
  virtual void reset() {}

  // The ANT device type of a sensor-type bit and back (0 for anything else).
  static std::uint8_t deviceTypeFromSensorType(std::int32_t sensorType);
  static std::int32_t sensorTypeFromDeviceType(std::uint8_t deviceType);
  // A fresh decoder of the class for the sensor type (nullptr for types without one).
  static std::shared_ptr<SLAntDevice> decoderForSensorType(std::int32_t sensorType);

 protected:
  std::shared_ptr<SLAntInterface> antInterface_;
  std::uint8_t channelNumber_ = 0;
  std::uint16_t deviceNumber_ = 0;
  std::int32_t sensorType_ = SLSensorTypeNone;
};

}  // namespace sl
