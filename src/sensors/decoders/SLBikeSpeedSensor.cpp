/*
 * Turns the rolling revolution and event-time counters of bike sensors into running totals, an
 * instant RPM and an event time. Each message goes through processMessage into one or two
 * SLRevolutionCounter objects, which hold the state between messages; the getters copy that state
 * into a caller's record. The single-purpose sensors also pass each message through SLLegacyPages
 * for the background pages, while the combined sensor has no page handling and reads both counters
 * from one message.
 */
#include "decoders/SLBikeSpeedSensor.h"

namespace sl {

SLRevolutionCounter::SLRevolutionCounter() {
  // A 16-bit counter of 1/1024 s wraps after 65536 / 1024 = 64 s, so a longer silence could hide a
  // whole turn of the counter.
  timestamp.setRolloverTime(64);
  timestamp.setUnitFactor(1024.0);
}

void SLRevolutionCounter::update(std::uint16_t newEventTime, std::uint16_t newRevolutions) {
  const std::uint16_t oldTime = eventTime;
  const std::uint16_t oldRevolutions = cumRevolutions;
  eventTime = newEventTime;
  cumRevolutions = newRevolutions;
  timestamp.updateTimestamp(newEventTime);
  // The first message only sets the baseline: a difference from the initial zeros would count
  // revolutions made before listening began.
  if (!dataSeen) {
    accumRevolutions = 0;
    accumTime = 0;
    instantRPM = 0;
    dataSeen = true;
    return;
  }
  // A repeated event time means no new event. Returning here keeps the last RPM and avoids a
  // division by zero below.
  if (newEventTime == oldTime) return;
  // The cast back to 16 bits makes the difference right across a wrap: from 65534 to 3 it gives 5.
  const auto revolutions = static_cast<std::uint16_t>(newRevolutions - oldRevolutions);
  const auto ticks = static_cast<std::uint16_t>(newEventTime - oldTime);
  accumRevolutions += revolutions;
  accumTime += ticks;
  // Two revolutions in 1024 ticks give 2 * 61440 / 1024 = 120 RPM. Even 65535 * 61440 still fits
  // in 32 bits.
  instantRPM = static_cast<std::uint32_t>(revolutions) * 61440 / ticks;  // 61440 = 1024 * 60
}

// ---------------------------------------------------------------------------------------------

SLBikeSpeedSensor::SLBikeSpeedSensor() {
  sensorType_ = SLSensorTypeBikeSpeed;
  reset();
}

void SLBikeSpeedSensor::reset() {
  pages_.reset();
  // A fresh counter also clears dataSeen, so the next message becomes a new baseline.
  wheel_ = SLRevolutionCounter();
}

void SLBikeSpeedSensor::processMessage(const SLAntMessage& m) {
  // step must see every message, since it compares each page number with the one before.
  if (pages_.step(m.at(3))) pages_.decode(m);
  decodeDefault(m);
}

void SLBikeSpeedSensor::decodeDefault(const SLAntMessage& m) { wheel_.update(m.le16(7), m.le16(9)); }

bool SLBikeSpeedSensor::getSpeedData(SLSpeedData* data) const {
  // A null pointer is accepted: nothing is written and the result is still true.
  if (!data) return true;
  *data = {};
  pages_.fill(&data->common);
  data->eventTime = wheel_.eventTime;
  data->cumRevolutions = wheel_.cumRevolutions;
  data->accumWheelRevolutions = wheel_.accumRevolutions;
  data->accumSpeedTime = wheel_.accumSeconds();
  data->instantWheelRPM = static_cast<std::uint16_t>(wheel_.instantRPM);
  data->dataTime = wheel_.timestamp.dataTime();
  data->rolloverOverflow = wheel_.timestamp.rolloverOverflow();
  return true;
}

// ---------------------------------------------------------------------------------------------

SLBikeCadenceSensor::SLBikeCadenceSensor() {
  sensorType_ = SLSensorTypeBikeCadence;
  reset();
}

void SLBikeCadenceSensor::reset() {
  pages_.reset();
  crank_ = SLRevolutionCounter();
}

void SLBikeCadenceSensor::processMessage(const SLAntMessage& m) {
  if (pages_.step(m.at(3))) pages_.decode(m);
  decodeDefault(m);
}

void SLBikeCadenceSensor::decodeDefault(const SLAntMessage& m) { crank_.update(m.le16(7), m.le16(9)); }

bool SLBikeCadenceSensor::getCadenceData(SLCadenceData* data) const {
  if (!data) return true;
  *data = {};
  pages_.fill(&data->common);
  data->eventTime = crank_.eventTime;
  data->cumRevolutions = crank_.cumRevolutions;
  data->accumCrankRevolutions = crank_.accumRevolutions;
  data->accumCadenceTime = crank_.accumSeconds();
  data->instantCrankRPM = static_cast<std::uint8_t>(crank_.instantRPM);
  data->dataTime = crank_.timestamp.dataTime();
  data->rolloverOverflow = crank_.timestamp.rolloverOverflow();
  return true;
}

// ---------------------------------------------------------------------------------------------

SLBikeSpeedCadenceSensor::SLBikeSpeedCadenceSensor() {
  sensorType_ = SLSensorTypeBikeSpeedCadence;
  reset();
}

void SLBikeSpeedCadenceSensor::reset() {
  crank_ = SLRevolutionCounter();
  wheel_ = SLRevolutionCounter();
}

void SLBikeSpeedCadenceSensor::processMessage(const SLAntMessage& m) {
  // The crank counter takes the first four payload bytes, from index 3, and the wheel counter the
  // last four, so no byte is left for a page number.
  crank_.update(m.le16(3), m.le16(5));
  wheel_.update(m.le16(7), m.le16(9));
}

bool SLBikeSpeedCadenceSensor::getSpeedCadenceData(SLSpeedCadenceData* data) const {
  if (!data) return true;
  *data = {};
  data->cadenceEventTime = crank_.eventTime;
  data->cumCadenceRevolutions = crank_.cumRevolutions;
  data->accumCrankRevolutions = crank_.accumRevolutions;
  data->accumCadenceTime = crank_.accumSeconds();
  data->instantCrankRPM = static_cast<std::uint8_t>(crank_.instantRPM);
  data->cadenceDataTime = crank_.timestamp.dataTime();
  data->cadenceRolloverOverflow = crank_.timestamp.rolloverOverflow();
  data->speedEventTime = wheel_.eventTime;
  data->cumSpeedRevolutions = wheel_.cumRevolutions;
  data->accumWheelRevolutions = wheel_.accumRevolutions;
  data->accumSpeedTime = wheel_.accumSeconds();
  data->instantWheelRPM = static_cast<std::uint16_t>(wheel_.instantRPM);
  data->speedDataTime = wheel_.timestamp.dataTime();
  data->speedRolloverOverflow = wheel_.timestamp.rolloverOverflow();
  return true;
}

}  // namespace sl
