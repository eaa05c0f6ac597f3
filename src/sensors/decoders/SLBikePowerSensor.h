#pragma once
// Bike power decoder (ANT device type 11) for the four kinds of power meter:
// power only (page 16), wheel torque (17), crank torque (18) and crank torque
// frequency (32). It learns the kind from the pages it sees, computes averages
// between events, keeps running totals, decodes calibration replies (page 1,
// each announced as the notification kSLBikePowerCalibrationNotification) and
// sends calibration requests as acknowledged data, resent when the sensor does
// not confirm them.

#include <cstdint>

#include "ant/SLAntDevice.h"
#include "decoders/SLCommonPages.h"
#include "decoders/SLTimestamp.h"

namespace sl {

inline constexpr const char* kSLBikePowerCalibrationNotification = "SLBikePowerCalibration";

enum SLPowerSensorKind : std::int32_t {
  SLPowerSensorKindUnknown = 0,
  SLPowerSensorKindPowerOnly = 1,
  SLPowerSensorKindCrankTorque = 2,
  SLPowerSensorKindWheelTorque = 3,
  SLPowerSensorKindCrankTorqueFrequency = 4,
};

struct SLBikePowerData {
  SLCommonData common;
  float batteryVoltage;  // V
  std::uint8_t batteryStatus;
  std::uint8_t calibrationId;
  std::uint8_t calibrationData[6];
  // Summary for the kind seen.
  float accumTorque;  // Nm
  std::uint32_t accumTicks;
  std::uint32_t accumCrankRevolutions;
  std::uint8_t cadence;        // rpm
  std::uint32_t averagePower;  // W
  std::uint8_t eventCount;
  struct {
    std::uint8_t eventCount;
    std::uint8_t instantCadence;
    std::uint16_t accumPower;
    std::uint16_t instantPower;
    std::uint32_t averageStandardPower;
  } powerOnly;
  struct {
    std::uint8_t eventCount;
    std::uint8_t wheelTicks;
    std::uint8_t instantCadence;
    std::uint32_t accumPeriod;  // 1/2048 s
    float accumTorque;          // Nm
    std::uint32_t accumTicks;
    std::uint32_t accumCrankRevolutions;
    std::uint32_t averageSpeed;  // km/h for a 2.0 m wheel
    std::uint32_t distance;      // m
    std::uint32_t angularVelocity;
    std::uint32_t averageTorque;
    std::uint32_t averagePower;
    std::uint16_t wheelRPM;
  } wheelTorque;
  struct {
    std::uint8_t eventCount;
    std::uint8_t crankTicks;
    std::uint8_t instantCadence;
    std::uint32_t accumPeriod;
    float accumTorque;
    std::uint32_t accumTicks;
    std::uint32_t averageCadence;
    std::uint32_t angularVelocity;
    std::uint32_t averageTorque;
    std::uint32_t averagePower;
  } crankTorque;
  struct {
    std::uint8_t eventCount;
    std::uint16_t slope;      // 1/10 Nm/Hz
    std::uint16_t timeStamp;  // 1/2000 s
    std::uint16_t torqueTickStamp;
    std::uint32_t averageCadence;
    std::uint32_t torqueFrequency;  // Hz
    std::uint32_t averageTorque;
    std::uint32_t averagePower;
    std::uint32_t accumTicks;
    float accumTorque;
    std::uint16_t offset;  // Hz
  } ctf;
  double dataTime;
  std::uint8_t rolloverOverflow;
  std::int32_t powerSensorType;  // SLPowerSensorKind
};

class SLBikePowerSensor : public SLAntDevice {
 public:
  SLBikePowerSensor();
  void processMessage(const SLAntMessage& message) override;
  bool processResponse(const SLAntMessage& message) override;
  void reset() override;
  bool getPowerData(SLBikePowerData* data) const;
  // Calibration ID and 6 bytes, sent as acknowledged data page 1 until confirmed.
  void setCalibration(const std::uint8_t calibration[7]);
  bool setCalibrationOffset(std::uint16_t offset);

  std::int32_t powerSensorType() const { return powerSensorType_; }
  bool isWaitingForCalibrationAck() const { return bWaitingForCalibrationACK_; }
  std::uint8_t localAutoZeroStatus() const { return ucLocalAutoZeroStatus_; }

 private:
  // Wheel and crank torque pages share their arithmetic through this view.
  struct TorquePage {
    std::uint8_t eventCount, ticks, instantCadence;
    std::uint16_t accumPeriod, accumTorque;
  };
  struct TorqueState {
    bool firstPage = true;
    std::uint8_t prevEventCount = 0, prevTicks = 0;
    std::uint16_t prevPeriod = 0, prevTorque = 0;
    std::uint8_t zeroSpeedCount = 0;
  };
  struct AccumTotals {
    std::uint32_t ulAccumPeriod, ulAccumTorque, ulAccumTicks;
  };
  struct PrevAccum {
    std::uint16_t usAccumPeriod, usAccumTorque;
    std::uint8_t ucAccumTicks;
  };
  struct CalculatedWheel {
    std::uint32_t ulWTAvgSpeed, ulWTDistance, ulWTAngularVelocity, ulWTAverageTorque, ulWTAveragePower;
    std::uint16_t usWheelRPM;
  };
  struct CalculatedCrank {
    std::uint32_t ulCTAverageCadence, ulCTAngularVelocity, ulCTAverageTorque, ulCTAveragePower;
  };
  struct CalculatedCTF {
    std::uint32_t ulCTFAverageCadence, ulCTFTorqueFrequency, ulCTFAverageTorque, ulCTFAveragePower;
  };

  void decodePowerOnly(const SLAntMessage& m);
  void decodeTorque(const SLAntMessage& m, bool wheel);
  void decodeCTF(const SLAntMessage& m);
  void decodeCalibration(const SLAntMessage& m);
  void sendCalibration();
  static TorquePage readTorquePage(const SLAntMessage& m);

  struct {
    std::uint8_t ucPOEventCount, ucPOInstantCadence;
    std::uint16_t usPOAccumulatedPower, usPOInstantPower;
  } stPage16Data_{};
  struct {
    std::uint8_t ucWTEventCount, ucWTWheelTicks, ucWTInstantCadence;
    std::uint16_t usWTAccumulatedWheelPeriod, usWTAccumulatedTorque;  // 1/2048 s, 1/32 Nm
  } stPage17Data_{};
  struct {
    std::uint8_t ucCTEventCount, ucCTCrankTicks, ucCTInstantCadence;
    std::uint16_t usCTAccumulatedCrankPeriod, usCTAccumulatedTorque;
  } stPage18Data_{};
  struct {
    std::uint8_t ucCTFEventCount;
    std::uint16_t usCTFSlope, usCTFTimestamp, usCTFTorqueTickStamp;
  } stPage32Data_{};
  struct {
    std::uint8_t ucCalibrationID;
    std::uint8_t data[6];
  } stPage1Data_{};
  SLCommonPages common_;

  struct {
    std::uint32_t ulAvgStandardPower;
  } stCalculatedStdPowerData_{};
  CalculatedWheel stCalculatedStdWheelTorqueData_{};
  double fpWTAccumCrankRevs_ = 0;
  CalculatedCrank stCalculatedStdCrankTorqueData_{};
  CalculatedCTF stCalculatedStdCTFData_{};

  bool bPOFirstPageCheck_ = true;
  std::uint8_t ucPOEventCountPrev_ = 0;
  std::uint16_t usPOAccumulatedPowerPrev_ = 0;
  TorqueState WT_;  // wheel torque
  TorqueState CT_;  // crank torque
  struct {
    bool bCTFFirstPageCheck = true;
    std::uint8_t ucCTFEventCountPrev = 0;
    std::uint16_t usCTFTimestampPrev = 0, usCTFTorqueTickStampPrev = 0;
    std::uint8_t ucCTFZeroSpeedCount = 0;
  } CTF_;
  AccumTotals stAccumWheel_{};
  AccumTotals stAccumCrank_{};
  struct {
    float fpAccumTorque;
    std::uint32_t ulAccumTicks;
  } stAccumCTF_{};
  // Raw values the running totals last took their differences from.
  PrevAccum stPrevAccumWT_{};
  PrevAccum stPrevAccumCT_{};

  std::int32_t powerSensorType_ = SLPowerSensorKindUnknown;
  std::uint8_t ucPowerOnlyMessageCount_ = 0;
  std::uint8_t ucLocalSpeedFactor_ = 1;
  std::uint16_t usCTFOffset_ = 100;
  std::uint8_t ucLocalCTF_ID_ = 255;
  std::uint8_t ucLocalAutoZeroStatus_ = 255;
  std::int16_t ssCalibrationTimeOut_ = -1;

  std::uint8_t calibrationData_[7] = {};
  bool bWaitingForCalibrationACK_ = false;
  double msgSentTime_ = 0;
  SLTimestamp timestamp_;
};

}  // namespace sl
