/*
 * Declares the heart-rate record and the decoder that fills it on request from the state kept
 * between messages.
 */
#pragma once
// Heart-rate decoder (ANT device type 120).

#include <cstdint>

#include "ant/SLAntDevice.h"
#include "decoders/SLCommonPages.h"
#include "decoders/SLTimestamp.h"

namespace sl {

struct SLHeartrateData {
  SLCommonData common;
  std::uint16_t beatTime;  // 1/1024 s
  std::uint8_t beatCount;
  std::uint8_t computedHeartrate;  // beats per minute, 0 = none
  std::uint16_t previousBeatTime;
  // Running total since the last reset, which goes on growing when the 8-bit beatCount wraps.
  std::uint32_t accumBeatCount;
  double dataTime;
  std::uint8_t rolloverOverflow;
};

class SLHeartrateSensor : public SLAntDevice {
 public:
  SLHeartrateSensor();
  void processMessage(const SLAntMessage& message) override;
  void reset() override;
  bool getHeartrateData(SLHeartrateData* data) const;

 private:
  SLLegacyPages pages_;
  std::uint16_t beatTime_ = 0;
  // Last raw count received; the next message's count is subtracted from it to extend
  // accumBeatCount_.
  std::uint8_t beatCount_ = 0;
  std::uint8_t computedHeartrate_ = 0;
  std::uint16_t previousBeatTime_ = 0;
  std::uint32_t accumBeatCount_ = 0;
  SLTimestamp timestamp_;
};

}  // namespace sl
