/*
 * Reads the beat time, beat count and heart rate from every message, whatever its page, and
 * background data only once SLLegacyPages reports paging.
 */
#include "decoders/SLHeartrateSensor.h"

namespace sl {

SLHeartrateSensor::SLHeartrateSensor() {
  sensorType_ = SLSensorTypeHeartrate;
  reset();
}

void SLHeartrateSensor::reset() {
  pages_.reset();
  beatTime_ = 0;
  beatCount_ = 0;
  computedHeartrate_ = 0;
  previousBeatTime_ = 0;
  accumBeatCount_ = 0;
  timestamp_ = SLTimestamp();
  timestamp_.setRolloverTime(64);
  timestamp_.setUnitFactor(1024.0);
}

void SLHeartrateSensor::processMessage(const SLAntMessage& m) {
  if (pages_.step(m.at(3))) {
    // decode handles pages 1 to 3, with the device number ORed into the serial number; page 4 is
    // tested only after it declines.
    if (!pages_.decode(m, deviceNumber_) && (m.at(3) & 0x7F) == 4) previousBeatTime_ = m.le16(5);
  }
  beatTime_ = m.le16(7);
  const std::uint8_t count = m.at(9);
  // The 8-bit difference survives the wrap: from 254 to 3 adds 5 beats.
  accumBeatCount_ += static_cast<std::uint8_t>(count - beatCount_);
  beatCount_ = count;
  computedHeartrate_ = m.at(10);
  timestamp_.updateTimestamp(beatTime_);
}

bool SLHeartrateSensor::getHeartrateData(SLHeartrateData* data) const {
  if (!data) return true;
  *data = {};
  pages_.fill(&data->common);
  data->beatTime = beatTime_;
  data->beatCount = beatCount_;
  data->computedHeartrate = computedHeartrate_;
  data->previousBeatTime = previousBeatTime_;
  data->accumBeatCount = accumBeatCount_;
  data->dataTime = timestamp_.dataTime();
  data->rolloverOverflow = timestamp_.rolloverOverflow();
  return true;
}

}  // namespace sl
