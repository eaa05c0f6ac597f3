#pragma once
// SLTimestamp turns a sensor's short rolling event counter into the phone time
// of its latest event. The counter may roll over unseen while the sensor is
// silent, so after more than rolloverTime seconds without an event the time is
// re-based on "now" (ns::Clock) and rolloverOverflow says so.

#include <cstdint>

namespace sl {

class SLTimestamp {
 public:
  SLTimestamp() = default;

  // Seconds since the reference date of the latest event.
  double dataTime() const { return dataTime_; }
  void setDataTime(double t) { dataTime_ = t; }
  std::uint16_t rolloverTime() const { return rolloverTime_; }
  void setRolloverTime(std::uint16_t s) { rolloverTime_ = s; }
  double unitFactor() const { return unitFactor_; }
  void setUnitFactor(double f) { unitFactor_ = f; }
  bool rolloverOverflow() const { return rolloverOverflow_; }
  void setRolloverOverflow(bool b) { rolloverOverflow_ = b; }

  // A 16-bit counter in 1/unitFactor seconds.
  void updateTimestamp(std::uint16_t sensorTime);
  // A byte of whole seconds and a fraction in 1/unitFactor seconds.
  void updateTimestamp_withFractional(std::uint8_t whole, std::uint8_t fraction);

 private:
  // True (and re-based) when the last event is too long ago.
  bool rebaseIfStale();

  double baseTime_ = 0;
  double dataTime_ = 0;
  std::uint16_t rolloverTime_ = 64;
  double unitFactor_ = 1024.0;
  bool rolloverOverflow_ = true;
  std::uint16_t usPreviousSensorTime_ = 0;
  std::uint32_t ulAccumOffset_ = 0;
};

}  // namespace sl
