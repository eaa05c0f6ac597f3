#pragma once
// Bike speed (type 123), cadence (122) and combined speed-and-cadence (121)
// decoders. Each half keeps the same revolution/event-time arithmetic.

#include <cstdint>

#include "ant/SLAntDevice.h"
#include "decoders/SLCommonPages.h"
#include "decoders/SLTimestamp.h"

namespace sl {

struct SLSpeedData {
  SLCommonData common;
  std::uint16_t eventTime;  // 1/1024 s
  std::uint16_t cumRevolutions;
  std::uint32_t accumWheelRevolutions;
  float accumSpeedTime;  // s
  std::uint16_t instantWheelRPM;
  double dataTime;
  std::uint8_t rolloverOverflow;
};

struct SLCadenceData {
  SLCommonData common;
  std::uint16_t eventTime;
  std::uint16_t cumRevolutions;
  std::uint32_t accumCrankRevolutions;
  float accumCadenceTime;  // s
  std::uint8_t instantCrankRPM;
  double dataTime;
  std::uint8_t rolloverOverflow;
};

struct SLSpeedCadenceData {
  std::uint16_t cadenceEventTime;
  std::uint16_t cumCadenceRevolutions;
  std::uint32_t accumCrankRevolutions;
  float accumCadenceTime;
  std::uint8_t instantCrankRPM;
  double cadenceDataTime;
  std::uint8_t cadenceRolloverOverflow;
  std::uint16_t speedEventTime;
  std::uint16_t cumSpeedRevolutions;
  std::uint32_t accumWheelRevolutions;
  float accumSpeedTime;
  std::uint16_t instantWheelRPM;
  double speedDataTime;
  std::uint8_t speedRolloverOverflow;
};

// One revolution counter with its event time: accumulates revolutions and time
// and gives the instant RPM between events.
struct SLRevolutionCounter {
  std::uint16_t eventTime = 0;
  std::uint16_t cumRevolutions = 0;
  std::uint32_t accumRevolutions = 0;
  std::uint32_t accumTime = 0;  // 1/1024 s
  std::uint32_t instantRPM = 0;
  bool dataSeen = false;
  SLTimestamp timestamp;

  SLRevolutionCounter();
  void update(std::uint16_t newEventTime, std::uint16_t newRevolutions);
  float accumSeconds() const { return static_cast<float>(accumTime) / 1024.0f; }
};

class SLBikeSpeedSensor : public SLAntDevice {
 public:
  SLBikeSpeedSensor();
  void processMessage(const SLAntMessage& message) override;
  void reset() override;
  bool getSpeedData(SLSpeedData* data) const;

 private:
  // The main fields every page carries, whatever its page number.
  void decodeDefault(const SLAntMessage& m);

  SLLegacyPages pages_;
  SLRevolutionCounter wheel_;
};

class SLBikeCadenceSensor : public SLAntDevice {
 public:
  SLBikeCadenceSensor();
  void processMessage(const SLAntMessage& message) override;
  void reset() override;
  bool getCadenceData(SLCadenceData* data) const;

 private:
  // The main fields every page carries, whatever its page number.
  void decodeDefault(const SLAntMessage& m);

  SLLegacyPages pages_;
  SLRevolutionCounter crank_;
};

class SLBikeSpeedCadenceSensor : public SLAntDevice {
 public:
  SLBikeSpeedCadenceSensor();
  void processMessage(const SLAntMessage& message) override;
  void reset() override;
  bool getSpeedCadenceData(SLSpeedCadenceData* data) const;

 private:
  SLRevolutionCounter crank_;
  SLRevolutionCounter wheel_;
};

}  // namespace sl
