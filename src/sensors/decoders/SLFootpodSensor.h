#pragma once
// Foot pod decoder (ANT device type 124): speed and distance from page 1,
// cadence and status from pages 2-13, common pages 80-82.

#include <cstdint>

#include "ant/SLAntDevice.h"
#include "decoders/SLCommonPages.h"
#include "decoders/SLTimestamp.h"

namespace sl {

struct SLFootpodData {
  SLCommonData common;
  float lastTime;      // s
  float distance;      // m
  float instantSpeed;  // m/s
  std::uint8_t strideCount;
  std::uint8_t latency;
  float cadence;  // strides per minute
  std::uint8_t moduleLocation;
  std::uint8_t batteryStatus;
  std::uint8_t unitHealth;
  std::uint8_t useState;
  float batteryVoltage;  // V
  float accumDistance;   // m
  std::uint32_t accumStrides;
  double dataTime;
  std::uint8_t rolloverOverflow;
};

class SLFootpodSensor : public SLAntDevice {
 public:
  SLFootpodSensor();
  void processMessage(const SLAntMessage& message) override;
  void reset() override;
  bool getFootpodData(SLFootpodData* data) const;

 private:
  struct {
    std::uint8_t ucLastTimeFrac, ucLastTime, ucDistance, ucDistanceFrac, ucInstSpeed, ucInstSpeedFrac, ucStrideCount,
        ucLatency;
  } stPage1Data_{};
  struct {
    std::uint8_t ucCadence, ucCadenceFrac, ucInstSpeed, ucInstSpeedFrac, ucLocation, ucBattStatus, ucHealth, ucUseState;
  } stPage2Data_{};
  SLCommonPages common_;
  bool page1Seen_ = false;
  std::uint32_t accumSixteenths_ = 0;
  std::uint32_t accumStrides_ = 0;
  SLTimestamp timestamp_;
};

}  // namespace sl
