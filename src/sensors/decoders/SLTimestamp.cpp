/*
 * Adds up the differences between sensor times on top of a phone-time base, and starts a new base
 * when the last event is too old for a difference to be trusted.
 */
#include "decoders/SLTimestamp.h"

#include <cmath>

#include "ns/Clock.h"

namespace sl {

bool SLTimestamp::rebaseIfStale() {
  const double now = ns::Clock::now().timeIntervalSinceReferenceDate();
  const double since = now - dataTime_;
  // dataTime_ starts at 0, so the first event is also re-based on the current time.
  if (std::isnan(since) || since >= rolloverTime_) {
    baseTime_ = dataTime_ = now;
    ulAccumOffset_ = 0;
    rolloverOverflow_ = true;
    return true;
  }
  return false;
}

void SLTimestamp::updateTimestamp(std::uint16_t sensorTime) {
  if (!rebaseIfStale()) {
    ulAccumOffset_ += static_cast<std::uint16_t>(sensorTime - usPreviousSensorTime_);
    dataTime_ = baseTime_ + ulAccumOffset_ / unitFactor_;
    rolloverOverflow_ = false;
  }
  // Stored after a re-base too, so the next difference starts from this event.
  usPreviousSensorTime_ = sensorTime;
}

void SLTimestamp::updateTimestamp_withFractional(std::uint8_t whole, std::uint8_t fraction) {
  const auto factor = static_cast<std::uint32_t>(unitFactor_);
  const auto sensorTime = static_cast<std::uint16_t>(fraction + whole * factor);
  if (!rebaseIfStale()) {
    // With a factor of 200, going from 51100 (255.5 s) to 200 (1 s) gives 200 - 51100 + 51200 =
    // 300, or 1.5 s.
    std::uint32_t diff = static_cast<std::uint32_t>(sensorTime) - usPreviousSensorTime_;
    // The whole seconds are one byte: a smaller value went past 255 s.
    if (sensorTime < usPreviousSensorTime_) diff += 256 * factor;
    ulAccumOffset_ += static_cast<std::uint16_t>(diff);
    dataTime_ = baseTime_ + ulAccumOffset_ / unitFactor_;
    rolloverOverflow_ = false;
  }
  usPreviousSensorTime_ = sensorTime;
}

}  // namespace sl
