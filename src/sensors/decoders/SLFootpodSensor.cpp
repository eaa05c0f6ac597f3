/*
 * Decodes foot pod messages by page number and keeps the latest fields of each page group. Page 1
 * also drives the distance and stride totals and the event time, which need the previous page 1
 * values. getFootpodData merges page 1, the status pages and the common pages into one record,
 * choosing between sources where two pages carry the same quantity.
 */
#include "decoders/SLFootpodSensor.h"

namespace sl {

SLFootpodSensor::SLFootpodSensor() {
  sensorType_ = SLSensorTypeFootpod;
  reset();
}

void SLFootpodSensor::reset() {
  stPage1Data_ = {};
  stPage2Data_ = {};
  common_ = SLCommonPages();
  page1Seen_ = false;
  accumSixteenths_ = 0;
  accumStrides_ = 0;
  timestamp_ = SLTimestamp();
  // The whole seconds are one byte, so the sensor's time wraps after 256 s; the fraction counts
  // 1/200 s.
  timestamp_.setRolloverTime(256);
  timestamp_.setUnitFactor(200.0);
}

void SLFootpodSensor::processMessage(const SLAntMessage& m) {
  const std::uint8_t page = m.at(3);
  if (page == 1) {
    // The old counts must be read before the fields below are overwritten, as the totals grow by
    // the difference.
    const unsigned oldSixteenths = stPage1Data_.ucDistance * 16u + stPage1Data_.ucDistanceFrac;
    const std::uint8_t oldStrides = stPage1Data_.ucStrideCount;
    stPage1Data_.ucLastTimeFrac = m.at(4);
    stPage1Data_.ucLastTime = m.at(5);
    stPage1Data_.ucDistance = m.at(6);
    // This byte is shared: 0x83 means 8/16 m in the high half and 3 m/s in the low half.
    stPage1Data_.ucDistanceFrac = m.at(7) >> 4;
    stPage1Data_.ucInstSpeed = m.at(7) & 0x0F;
    stPage1Data_.ucInstSpeedFrac = m.at(8);
    stPage1Data_.ucStrideCount = m.at(9);
    stPage1Data_.ucLatency = m.at(10);
    const unsigned sixteenths = stPage1Data_.ucDistance * 16u + stPage1Data_.ucDistanceFrac;
    // The first page 1 has no predecessor, so it only sets the baseline.
    if (page1Seen_) {
      // The distance is a 12-bit count of 1/16 m that wraps at 4096.
      accumSixteenths_ += sixteenths >= oldSixteenths ? sixteenths - oldSixteenths : sixteenths + 4096 - oldSixteenths;
      // The 8-bit cast handles the wrap at 256: from 250 to 4 adds 10 strides.
      accumStrides_ += static_cast<std::uint8_t>(stPage1Data_.ucStrideCount - oldStrides);
    }
    page1Seen_ = true;
    timestamp_.updateTimestamp_withFractional(stPage1Data_.ucLastTime, stPage1Data_.ucLastTimeFrac);
  } else if (page >= 2 && page <= 13) {
    // Pages 2 to 13 are all read with this one layout, so the latest of them overwrites the
    // fields.
    stPage2Data_.ucCadence = m.at(6);
    stPage2Data_.ucCadenceFrac = m.at(7) >> 4;
    stPage2Data_.ucInstSpeed = m.at(7) & 0x0F;
    stPage2Data_.ucInstSpeedFrac = m.at(8);
    stPage2Data_.ucLocation = m.at(10) >> 6;
    stPage2Data_.ucBattStatus = (m.at(10) >> 4) & 0x03;
    stPage2Data_.ucHealth = (m.at(10) >> 2) & 0x03;
    stPage2Data_.ucUseState = m.at(10) & 0x03;
  } else {
    common_.decode(m);
  }
}

bool SLFootpodSensor::getFootpodData(SLFootpodData* data) const {
  if (!data) return true;
  *data = {};
  common_.fill(&data->common);
  const auto& p82 = common_.stPage82Data;
  data->common.operatingTime = p82.ulCumOperatingTime * (p82.ucCumOperatingTimeRes ? 16 : 2);
  data->lastTime = stPage1Data_.ucLastTime + stPage1Data_.ucLastTimeFrac / 200.0f;
  data->distance = stPage1Data_.ucDistance + stPage1Data_.ucDistanceFrac / 16.0f;
  data->instantSpeed = stPage1Data_.ucInstSpeed + stPage1Data_.ucInstSpeedFrac / 256.0f;
  // A zero speed on page 1 falls back to the speed last received on pages 2 to 13.
  if (data->instantSpeed == 0) data->instantSpeed = stPage2Data_.ucInstSpeed + stPage2Data_.ucInstSpeedFrac / 256.0f;
  data->strideCount = stPage1Data_.ucStrideCount;
  data->latency = stPage1Data_.ucLatency;
  data->cadence = stPage2Data_.ucCadence + stPage2Data_.ucCadenceFrac / 16.0f;
  data->moduleLocation = stPage2Data_.ucLocation;
  // Zero in the two-bit status of pages 2 to 13 hands over to the status of common page 82.
  data->batteryStatus = stPage2Data_.ucBattStatus ? stPage2Data_.ucBattStatus : p82.ucBattStatus;
  data->unitHealth = stPage2Data_.ucHealth;
  data->useState = stPage2Data_.ucUseState;
  data->batteryVoltage = common_.batteryVoltage();
  data->accumDistance = static_cast<float>(accumSixteenths_) * 0.0625f;
  data->accumStrides = accumStrides_;
  data->dataTime = timestamp_.dataTime();
  data->rolloverOverflow = timestamp_.rolloverOverflow();
  return true;
}

}  // namespace sl
