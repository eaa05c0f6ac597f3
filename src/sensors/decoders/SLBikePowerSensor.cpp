/*
 * Turns the raw pages of a bike power meter into averages, running totals and calibration state.
 * processMessage picks a decoder by page number; the power and torque decoders use their first
 * page only as a reference, then work from the differences between each page's counters and the
 * stored ones. getPowerData copies the outcome into one record and changes nothing. A calibration
 * request stays pending from setCalibration until processResponse sees it done or reset drops it,
 * and both processResponse and processMessage can send it again in between.
 */
#include "decoders/SLBikePowerSensor.h"

#include <cstring>
#include <limits>
#include <numbers>

#include "ant/SLAntInterface.h"
#include "ns/Clock.h"
#include "ns/NotificationCenter.h"

namespace sl {

namespace {

// Five pages are counted while the kind is unknown, and the sixth settles it as power only.
constexpr int kPowerOnlyPagesBeforeKind = 5;
// Pages in a row without a new event before the torque results are cleared.
constexpr int kZeroSpeedPages = 12;
constexpr double kCalibrationResendSeconds = 2.0;

double now() { return ns::Clock::now().timeIntervalSinceReferenceDate(); }

// Unsigned fields cannot carry a negative result (light pedalling under a
// drifted offset): it is reported as 0, not as a wrapped huge number. A quotient
// beyond the field (a garbled page: many events in one tick) stays at the field's
// largest value; converting it as is would be undefined.
template <typename T>
T truncateToField(double v) {
  // The negated test also catches NaN, for which v > 0 is false.
  if (!(v > 0)) return 0;
  constexpr double kMax = static_cast<double>(std::numeric_limits<T>::max());
  return v >= kMax ? std::numeric_limits<T>::max() : static_cast<T>(v);
}

std::uint32_t truncateNonNegative(double v) { return truncateToField<std::uint32_t>(v); }

}  // namespace

// reset leaves the four fields set after it alone, so a calibration offset or auto-zero status
// learned later survives a reset and only a new object starts from these defaults.
SLBikePowerSensor::SLBikePowerSensor() {
  sensorType_ = SLSensorTypeBikePower;
  reset();
  usCTFOffset_ = 100;
  ucLocalAutoZeroStatus_ = 255;
  ucLocalCTF_ID_ = 255;
  ssCalibrationTimeOut_ = -1;
}

// Puts the first-page flags back, so the next page of each kind is a new reference and no
// difference spans the reset. Clearing the waiting flag also ends the resending of a pending
// calibration.
void SLBikePowerSensor::reset() {
  stPage16Data_ = {};
  stPage17Data_ = {};
  stPage18Data_ = {};
  stPage32Data_ = {};
  stPage1Data_ = {};
  common_ = SLCommonPages();
  stCalculatedStdPowerData_ = {};
  stCalculatedStdWheelTorqueData_ = {};
  fpWTAccumCrankRevs_ = 0;
  stCalculatedStdCrankTorqueData_ = {};
  stCalculatedStdCTFData_ = {};
  bPOFirstPageCheck_ = true;
  ucPOEventCountPrev_ = 0;
  usPOAccumulatedPowerPrev_ = 0;
  WT_ = TorqueState();
  CT_ = TorqueState();
  CTF_ = {};
  stAccumWheel_ = {};
  stAccumCrank_ = {};
  stAccumCTF_ = {};
  stPrevAccumWT_ = {};
  stPrevAccumCT_ = {};
  powerSensorType_ = SLPowerSensorKindUnknown;
  ucPowerOnlyMessageCount_ = 0;
  ucLocalSpeedFactor_ = 1;
  bWaitingForCalibrationACK_ = false;
  timestamp_ = SLTimestamp();
  // A 16-bit counter of 1/2048 s wraps after 65536 / 2048 = 32 seconds.
  timestamp_.setRolloverTime(32);
  timestamp_.setUnitFactor(2048.0);
}

void SLBikePowerSensor::processMessage(const SLAntMessage& m) {
  switch (m.at(3)) {
    case 16: decodePowerOnly(m); break;
    case 17: decodeTorque(m, true); break;
    case 18: decodeTorque(m, false); break;
    case 32: decodeCTF(m); break;
    case 1: decodeCalibration(m); break;
    default: common_.decode(m); break;
  }
  // The resend check runs only when a message arrives, so a silent sensor triggers no resend.
  // sendCalibration restarts the two seconds.
  if (bWaitingForCalibrationACK_ && now() - msgSentTime_ > kCalibrationResendSeconds) sendCalibration();
}

void SLBikePowerSensor::decodePowerOnly(const SLAntMessage& m) {
  // The kind is settled late so that an early page 17, 18 or 32 can decide it first. Once it is
  // known, page 16 does not change it, while a torque page sets it each time.
  if (powerSensorType_ == SLPowerSensorKindUnknown) {
    if (ucPowerOnlyMessageCount_ >= kPowerOnlyPagesBeforeKind) {
      powerSensorType_ = SLPowerSensorKindPowerOnly;
    } else {
      ++ucPowerOnlyMessageCount_;
    }
  }
  stPage16Data_.ucPOEventCount = m.at(4);
  stPage16Data_.ucPOInstantCadence = m.at(6);
  stPage16Data_.usPOAccumulatedPower = m.le16(7);
  stPage16Data_.usPOInstantPower = m.le16(9);
  // The accumulated power counts from an unknown start, so the first page yields no average.
  if (bPOFirstPageCheck_) {
    bPOFirstPageCheck_ = false;
    ucPOEventCountPrev_ = stPage16Data_.ucPOEventCount;
    usPOAccumulatedPowerPrev_ = stPage16Data_.usPOAccumulatedPower;
    return;
  }
  // The casts keep the differences right across a counter wrap: from 254 to 2 events gives 4, not
  // -252.
  const auto events = static_cast<std::uint8_t>(stPage16Data_.ucPOEventCount - ucPOEventCountPrev_);
  const auto power = static_cast<std::uint16_t>(stPage16Data_.usPOAccumulatedPower - usPOAccumulatedPowerPrev_);
  // A repeated page has no new event: the last average stays and the division by zero is avoided.
  if (events == 0) return;
  // 600 W accumulated over 4 events gives an average of 150 W; fractions are dropped.
  stCalculatedStdPowerData_.ulAvgStandardPower = power / events;
  ucPOEventCountPrev_ = stPage16Data_.ucPOEventCount;
  usPOAccumulatedPowerPrev_ = stPage16Data_.usPOAccumulatedPower;
}

// Both torque pages have the same layout, with 16-bit fields low byte first, so one reader serves
// wheel and crank.
SLBikePowerSensor::TorquePage SLBikePowerSensor::readTorquePage(const SLAntMessage& m) {
  return TorquePage{m.at(4), m.at(5), m.at(6), m.le16(7), m.le16(9)};
}

// Wheel and crank keep separate references and totals, chosen here once, so the arithmetic below
// is written only once. Results depend on the change since the last page that carried a new event.
void SLBikePowerSensor::decodeTorque(const SLAntMessage& m, bool wheel) {
  powerSensorType_ = wheel ? SLPowerSensorKindWheelTorque : SLPowerSensorKindCrankTorque;
  TorqueState& s = wheel ? WT_ : CT_;
  AccumTotals& total = wheel ? stAccumWheel_ : stAccumCrank_;
  PrevAccum& ref = wheel ? stPrevAccumWT_ : stPrevAccumCT_;
  const TorquePage page = readTorquePage(m);
  if (wheel) {
    stPage17Data_ = {page.eventCount, page.ticks, page.instantCadence, page.accumPeriod, page.accumTorque};
  } else {
    stPage18Data_ = {page.eventCount, page.ticks, page.instantCadence, page.accumPeriod, page.accumTorque};
  }
  // Runs before the first-page return, so the reference page also counts for the data time.
  timestamp_.updateTimestamp(page.accumPeriod);
  const std::uint8_t factor = ucLocalSpeedFactor_;
  if (s.firstPage) {
    s.firstPage = false;
    s.prevEventCount = page.eventCount;
    s.prevPeriod = static_cast<std::uint16_t>(page.accumPeriod * factor);
    s.prevTorque = static_cast<std::uint16_t>(page.accumTorque * factor);
    s.prevTicks = static_cast<std::uint8_t>(page.ticks * factor);
    ref = {page.accumPeriod, page.accumTorque, page.ticks};
    return;
  }
  // Differences wrap at the width of each field: a period going from 65000 to 1512 gives 2048,
  // which is one second. A gap of exactly 256 events looks like none.
  const std::uint32_t e = static_cast<std::uint8_t>(page.eventCount - s.prevEventCount);
  const std::uint32_t p = static_cast<std::uint16_t>(page.accumPeriod - s.prevPeriod);
  const std::uint32_t k = static_cast<std::uint8_t>(page.ticks - s.prevTicks);
  const std::uint32_t q = static_cast<std::uint16_t>(page.accumTorque - s.prevTorque);

  // With no new event the references stay where they are, so the next event is measured from the
  // last one. On the twelfth such page the calculated values are cleared; the running totals are
  // kept.
  if (e == 0) {
    if (++s.zeroSpeedCount == kZeroSpeedPages) {
      if (wheel) {
        stCalculatedStdWheelTorqueData_ = {};
        s.zeroSpeedCount = 0;
      } else {
        stCalculatedStdCrankTorqueData_ = {};
      }
    }
    return;
  }
  s.zeroSpeedCount = 0;
  ucLocalSpeedFactor_ = 1;
  // The totals are 32 bits wide and add up the wrapped differences from the raw reference, so they
  // go on growing when the sensor's 8-bit and 16-bit counters start over.
  total.ulAccumPeriod += static_cast<std::uint16_t>(page.accumPeriod - ref.usAccumPeriod);
  total.ulAccumTorque += static_cast<std::uint16_t>(page.accumTorque - ref.usAccumTorque);
  total.ulAccumTicks += static_cast<std::uint8_t>(page.ticks - ref.ucAccumTicks);
  ref = {page.accumPeriod, page.accumTorque, page.ticks};

  const std::uint32_t sf = ucLocalSpeedFactor_;
  // A new event with no elapsed period gives no usable rate, so the results are cleared instead of
  // dividing by zero.
  if (p != 0) {
    // 12864 is 2048 times 6.28125, close to two pi, so the result is in whole radians per second.
    // Two events in 2048 ticks give 25728 / 2048 = 12.
    const std::uint32_t angularVelocity = e * 12864 / p * sf;
    // Torque arrives in 1/32 Nm: 640 units over 2 events give 640 / 64 = 10 Nm.
    const std::uint32_t averageTorque = q / (e * 32) * sf;
    // Torque times angular velocity in integer form, independent of the event count. 640 units in
    // 2048 ticks give 320 * 804 / 2048 = 125 W.
    const std::uint32_t averagePower = (q / 2) * 804 / p * sf;
    if (wheel) {
      // Two events in 2048 ticks are 120 rpm. Many events in one tick would exceed 16 bits, hence
      // the limit.
      stCalculatedStdWheelTorqueData_.usWheelRPM =
          truncateToField<std::uint16_t>(static_cast<double>(e) * 2048.0 / p * 60.0 * sf);
      stCalculatedStdWheelTorqueData_.ulWTAvgSpeed = e * 147456 / (p * 10) * sf;  // 147456 / 10 = 2048 * 3.6 * 2.0 m
      // Distance covered since the last event page, with 2 m for each wheel tick: 3 ticks give 6
      // m. It is not a running total.
      stCalculatedStdWheelTorqueData_.ulWTDistance = k * 2 * sf;
      stCalculatedStdWheelTorqueData_.ulWTAngularVelocity = angularVelocity;
      stCalculatedStdWheelTorqueData_.ulWTAverageTorque = averageTorque;
      stCalculatedStdWheelTorqueData_.ulWTAveragePower = averagePower;
      // 122880 is 2048 * 60, turning rpm and ticks into revolutions: 90 rpm for 2048 ticks adds
      // 1.5. The sum is a double so that fractions are not lost between pages.
      fpWTAccumCrankRevs_ += page.instantCadence * static_cast<double>(p) / 122880.0;
    } else {
      // Three crank events in 4096 ticks give 368640 / 4096 = 90 rpm.
      stCalculatedStdCrankTorqueData_.ulCTAverageCadence = e * 122880 / p * sf;
      stCalculatedStdCrankTorqueData_.ulCTAngularVelocity = angularVelocity;
      stCalculatedStdCrankTorqueData_.ulCTAverageTorque = averageTorque;
      stCalculatedStdCrankTorqueData_.ulCTAveragePower = averagePower;
    }
  } else {
    ucLocalSpeedFactor_ = 0;
    if (wheel) {
      stCalculatedStdWheelTorqueData_ = {};
    } else {
      stCalculatedStdCrankTorqueData_ = {};
    }
  }
  const std::uint8_t after = ucLocalSpeedFactor_;
  s.prevEventCount = page.eventCount;
  s.prevPeriod = static_cast<std::uint16_t>(page.accumPeriod * after);
  s.prevTorque = static_cast<std::uint16_t>(page.accumTorque * after);
  s.prevTicks = static_cast<std::uint8_t>(page.ticks * after);
}

void SLBikePowerSensor::decodeCTF(const SLAntMessage& m) {
  powerSensorType_ = SLPowerSensorKindCrankTorqueFrequency;
  stPage32Data_.ucCTFEventCount = m.at(4);
  // The 16-bit fields of this page come high byte first, unlike those of pages 16 to 18.
  stPage32Data_.usCTFSlope = static_cast<std::uint16_t>(m.at(5) << 8 | m.at(6));
  stPage32Data_.usCTFTimestamp = static_cast<std::uint16_t>(m.at(7) << 8 | m.at(8));
  stPage32Data_.usCTFTorqueTickStamp = static_cast<std::uint16_t>(m.at(9) << 8 | m.at(10));
  if (CTF_.bCTFFirstPageCheck) {
    CTF_.bCTFFirstPageCheck = false;
    // This page counts time in 1/2000 s, so the timestamp is started afresh with that unit before
    // its first value goes in.
    timestamp_ = SLTimestamp();
    timestamp_.setRolloverTime(32);
    timestamp_.setUnitFactor(2000.0);
    timestamp_.updateTimestamp(stPage32Data_.usCTFTimestamp);
    CTF_.ucCTFEventCountPrev = stPage32Data_.ucCTFEventCount;
    CTF_.usCTFTimestampPrev = stPage32Data_.usCTFTimestamp;
    CTF_.usCTFTorqueTickStampPrev = stPage32Data_.usCTFTorqueTickStamp;
    return;
  }
  timestamp_.updateTimestamp(stPage32Data_.usCTFTimestamp);
  const std::uint32_t e = static_cast<std::uint8_t>(stPage32Data_.ucCTFEventCount - CTF_.ucCTFEventCountPrev);
  const std::uint32_t t = static_cast<std::uint16_t>(stPage32Data_.usCTFTimestamp - CTF_.usCTFTimestampPrev);
  const std::uint32_t s =
      static_cast<std::uint16_t>(stPage32Data_.usCTFTorqueTickStamp - CTF_.usCTFTorqueTickStampPrev);
  // As for the torque pages, the results are held until the twelfth page without an event, and the
  // references do not move.
  if (e == 0) {
    if (++CTF_.ucCTFZeroSpeedCount == kZeroSpeedPages) stCalculatedStdCTFData_ = {};
    return;
  }
  CTF_.ucCTFZeroSpeedCount = 0;
  // A time difference or slope of 0 has no meaningful quotient: cadence, frequency,
  // torque and power are then reported as 0.
  double cadence = 0, frequency = 0, torque = 0, power = 0;
  if (t != 0) {
    // Cadence is cut to whole rpm before it enters the power. With e = 3, t = 4000, s = 1200,
    // offset 100 and slope 200: cadence is 90 rpm, frequency 600 - 100 = 500 Hz, torque 5000 / 200
    // = 25 Nm and power 235 W.
    cadence = static_cast<double>(truncateNonNegative(e * 120000.0 / t));
    frequency = s * 2000.0 / t - usCTFOffset_;
    if (stPage32Data_.usCTFSlope != 0) {
      torque = frequency * 10.0 / stPage32Data_.usCTFSlope;
      power = cadence * torque * std::numbers::pi / 30.0;
    }
  }
  stCalculatedStdCTFData_.ulCTFAverageCadence = truncateNonNegative(cadence);
  stCalculatedStdCTFData_.ulCTFTorqueFrequency = truncateNonNegative(frequency);
  stCalculatedStdCTFData_.ulCTFAverageTorque = truncateNonNegative(torque);
  stCalculatedStdCTFData_.ulCTFAveragePower = truncateNonNegative(power);
  CTF_.ucCTFEventCountPrev = stPage32Data_.ucCTFEventCount;
  CTF_.usCTFTimestampPrev = stPage32Data_.usCTFTimestamp;
  CTF_.usCTFTorqueTickStampPrev = stPage32Data_.usCTFTorqueTickStamp;
  // The total takes the torque before truncation, so a frequency below the offset lowers it
  // although the reported torque is 0. The tick total counts events, not torque ticks.
  stAccumCTF_.fpAccumTorque += static_cast<float>(e * torque);
  stAccumCTF_.ulAccumTicks += e;
}

void SLBikePowerSensor::decodeCalibration(const SLAntMessage& m) {
  auto& c = stPage1Data_;
  c.ucCalibrationID = m.at(4);
  // Keeps the six bytes after the ID for getPowerData; the cases below overwrite some of them.
  for (int i = 0; i < 6; ++i) c.data[i] = m.at(5 + i);
  switch (c.ucCalibrationID) {
    case 0xAC:  // success
    case 0xAF:  // failure
      c.data[1] = c.data[2] = c.data[3] = 255;
      ucLocalAutoZeroStatus_ = m.at(5);
      break;
    case 0x10:  // torque-frequency defined message
      ucLocalCTF_ID_ = m.at(5);
      if (m.at(5) == 0x01) {
        c.data[4] = m.at(9);
        c.data[5] = m.at(10);
        // Bytes 0x01 and 0xF4 give an offset of 500 Hz, used from the next page 32 on. It replaces
        // a value given through setCalibrationOffset.
        usCTFOffset_ = static_cast<std::uint16_t>(m.at(9) << 8 | m.at(10));
      }
      break;
    case 0x12: {  // auto-zero support
      const bool enabled = m.at(5) & 0x01;
      const bool status = m.at(5) & 0x02;
      // 0x03 gives 1, 0x01 gives 0, and without the enabled bit the status bit is ignored and the
      // result is 255.
      ucLocalAutoZeroStatus_ = enabled ? (status ? 1 : 0) : 255;
      break;
    }
    default: break;
  }
  // Posted last, after the fields are updated, and for unrecognised IDs too.
  ns::NotificationCenter::defaultCenter().post(kSLBikePowerCalibrationNotification);
}

// The caller must supply seven readable bytes; they are copied, and a request still pending is
// replaced. The flag is raised before sending because processResponse ignores confirmations while
// it is down.
void SLBikePowerSensor::setCalibration(const std::uint8_t calibration[7]) {
  std::memcpy(calibrationData_, calibration, sizeof calibrationData_);
  bWaitingForCalibrationACK_ = true;
  sendCalibration();
}

void SLBikePowerSensor::sendCalibration() {
  // The time is noted even without an interface, so the request stays pending and is tried again
  // later.
  msgSentTime_ = now();
  std::uint8_t page[8] = {0x01};
  std::memcpy(page + 1, calibrationData_, sizeof calibrationData_);
  if (antInterface_) antInterface_->ANT_AcknowledgedData_dataBuffer(channelNumber_, page);
}

// Sends nothing to the sensor; it only changes the offset that decodeCTF subtracts.
bool SLBikePowerSensor::setCalibrationOffset(std::uint16_t offset) {
  usCTFOffset_ = offset;
  return true;
}

// Answers true only when the message concerned a pending calibration and was handled here. A
// failed transfer is sent again at once, with no limit on attempts.
bool SLBikePowerSensor::processResponse(const SLAntMessage& m) {
  if (!bWaitingForCalibrationACK_ || m.at(3) != 1) return false;
  switch (m.at(4)) {
    case 0x05:  // transfer done
      bWaitingForCalibrationACK_ = false;
      return true;
    case 0x06:  // transfer failed
    case 0xAA: sendCalibration(); return true;
    default: return false;
  }
}

// Answers true even for a null record. A given record is cleared first, so fields without a source
// for the kind seen read as zero.
bool SLBikePowerSensor::getPowerData(SLBikePowerData* data) const {
  if (!data) return true;
  *data = {};
  common_.fill(&data->common);
  data->common.operatingTime = common_.stPage82Data.ulCumOperatingTime;
  data->batteryVoltage = common_.batteryVoltage();
  data->batteryStatus = common_.stPage82Data.ucBattStatus;
  data->calibrationId = stPage1Data_.ucCalibrationID;
  std::memcpy(data->calibrationData, stPage1Data_.data, sizeof data->calibrationData);

  auto& po = data->powerOnly;
  po.eventCount = stPage16Data_.ucPOEventCount;
  po.instantCadence = stPage16Data_.ucPOInstantCadence;
  po.accumPower = stPage16Data_.usPOAccumulatedPower;
  po.instantPower = stPage16Data_.usPOInstantPower;
  po.averageStandardPower = stCalculatedStdPowerData_.ulAvgStandardPower;

  auto& wt = data->wheelTorque;
  wt.eventCount = stPage17Data_.ucWTEventCount;
  wt.wheelTicks = stPage17Data_.ucWTWheelTicks;
  wt.instantCadence = stPage17Data_.ucWTInstantCadence;
  wt.accumPeriod = stAccumWheel_.ulAccumPeriod;
  // The total is kept in units of 1/32 Nm, so 640 becomes 20 Nm.
  wt.accumTorque = static_cast<float>(stAccumWheel_.ulAccumTorque) * 0.03125f;
  wt.accumTicks = stAccumWheel_.ulAccumTicks;
  wt.accumCrankRevolutions = static_cast<std::uint32_t>(fpWTAccumCrankRevs_);
  wt.averageSpeed = stCalculatedStdWheelTorqueData_.ulWTAvgSpeed;
  wt.distance = stCalculatedStdWheelTorqueData_.ulWTDistance;
  wt.angularVelocity = stCalculatedStdWheelTorqueData_.ulWTAngularVelocity;
  wt.averageTorque = stCalculatedStdWheelTorqueData_.ulWTAverageTorque;
  wt.averagePower = stCalculatedStdWheelTorqueData_.ulWTAveragePower;
  wt.wheelRPM = stCalculatedStdWheelTorqueData_.usWheelRPM;

  auto& ct = data->crankTorque;
  ct.eventCount = stPage18Data_.ucCTEventCount;
  ct.crankTicks = stPage18Data_.ucCTCrankTicks;
  ct.instantCadence = stPage18Data_.ucCTInstantCadence;
  ct.accumPeriod = stAccumCrank_.ulAccumPeriod;
  ct.accumTorque = static_cast<float>(stAccumCrank_.ulAccumTorque) * 0.03125f;
  ct.accumTicks = stAccumCrank_.ulAccumTicks;
  ct.averageCadence = stCalculatedStdCrankTorqueData_.ulCTAverageCadence;
  ct.angularVelocity = stCalculatedStdCrankTorqueData_.ulCTAngularVelocity;
  ct.averageTorque = stCalculatedStdCrankTorqueData_.ulCTAverageTorque;
  ct.averagePower = stCalculatedStdCrankTorqueData_.ulCTAveragePower;

  auto& f = data->ctf;
  f.eventCount = stPage32Data_.ucCTFEventCount;
  f.slope = stPage32Data_.usCTFSlope;
  f.timeStamp = stPage32Data_.usCTFTimestamp;
  f.torqueTickStamp = stPage32Data_.usCTFTorqueTickStamp;
  f.averageCadence = stCalculatedStdCTFData_.ulCTFAverageCadence;
  f.torqueFrequency = stCalculatedStdCTFData_.ulCTFTorqueFrequency;
  f.averageTorque = stCalculatedStdCTFData_.ulCTFAverageTorque;
  f.averagePower = stCalculatedStdCTFData_.ulCTFAveragePower;
  f.accumTicks = stAccumCTF_.ulAccumTicks;
  f.accumTorque = stAccumCTF_.fpAccumTorque;
  f.offset = usCTFOffset_;

  // The summary repeats the block of the kind seen. The default covers both power only and a kind
  // not settled yet, and leaves the torque, tick and revolution totals at zero.
  switch (powerSensorType_) {
    case SLPowerSensorKindCrankTorqueFrequency:
      data->accumTorque = f.accumTorque;
      data->accumTicks = f.accumTicks;
      data->cadence = static_cast<std::uint8_t>(f.averageCadence);
      data->averagePower = f.averagePower;
      data->eventCount = f.eventCount;
      break;
    case SLPowerSensorKindWheelTorque:
      data->accumTorque = wt.accumTorque;
      data->accumTicks = wt.accumTicks;
      data->accumCrankRevolutions = wt.accumCrankRevolutions;
      data->cadence = wt.instantCadence;
      data->averagePower = wt.averagePower;
      data->eventCount = wt.eventCount;
      break;
    case SLPowerSensorKindCrankTorque:
      data->accumTorque = ct.accumTorque;
      data->accumTicks = ct.accumTicks;
      data->cadence = ct.instantCadence;
      data->averagePower = ct.averagePower;
      data->eventCount = ct.eventCount;
      break;
    default:
      data->cadence = po.instantCadence;
      data->averagePower = po.averageStandardPower;
      data->eventCount = po.eventCount;
      break;
  }
  // Only the torque and torque-frequency pages advance this time; page 16 carries no time for it.
  data->dataTime = timestamp_.dataTime();
  data->rolloverOverflow = timestamp_.rolloverOverflow();
  data->powerSensorType = powerSensorType_;
  return true;
}

}  // namespace sl
