#pragma once
// Pieces the decoders share: the common header of their records, the
// background pages of the legacy-paged sensors (heart rate, speed, cadence),
// and the common pages 80, 81 and 82 of the newer profiles.

#include <cstdint>

#include "ant/SLAntTypes.h"

namespace sl {

// First field of every record but speed-and-cadence and calorimeter.
struct SLCommonData {
  std::uint32_t operatingTime;  // s
  std::uint8_t manufacturerId;
  std::uint16_t modelNumber;
  std::uint8_t hardwareVersion;
  std::uint8_t softwareVersion;
  std::uint16_t serialNumberLow;
  std::uint16_t serialNumberHigh;
};

// Background pages of a legacy-paged sensor. Its first message and a page
// number that never toggles mean the sensor sends no background pages.
class SLLegacyPages {
 public:
  // Call on every message with its page byte; true when the background page is to be decoded.
  bool step(std::uint8_t pageByte);
  // Pages 1-3 (operating time, manufacturer and serial, versions); serialOr is
  // ORed into the serial number of page 2. False for other pages.
  bool decode(const SLAntMessage& m, std::uint32_t serialOr = 0);
  void fill(SLCommonData* common) const;
  void reset() { *this = SLLegacyPages(); }

  struct {
    std::uint32_t ulOperatingTime;
  } stPage1Data{};
  struct {
    std::uint8_t ucManId;
    std::uint32_t ulSerialNumber;
  } stPage2Data{};
  struct {
    std::uint8_t ucHwVersion;
    std::uint8_t ucSwVersion;
    std::uint8_t ucModelNumber;
  } stPage3Data{};

 private:
  int eThePageState_ = 0;  // 0 first message, 1 page number seen once, 2 paged
  std::uint8_t ucOldPage_ = 0;
};

// Common pages 80, 81 and (foot pod, power) 82.
struct SLCommonPages {
  struct {
    std::uint8_t ucHwVersion;
    std::uint16_t usManId;
    std::uint16_t usModelNumber;
  } stPage80Data{};
  struct {
    std::uint8_t ucSwVersion;
    std::uint32_t ulSerialNumber;
  } stPage81Data{};
  struct {
    std::uint32_t ulCumOperatingTime;
    std::uint8_t ucBattVoltage256;
    std::uint8_t ucBattVoltage;
    std::uint8_t ucBattStatus;
    std::uint8_t ucCumOperatingTimeRes;
  } stPage82Data{};

  // Pages 80, 81, 82; false for others.
  bool decode(const SLAntMessage& m);
  // Everything but the operating time, whose scale differs per profile.
  void fill(SLCommonData* common) const;
  float batteryVoltage() const { return stPage82Data.ucBattVoltage + stPage82Data.ucBattVoltage256 / 256.0f; }
};

}  // namespace sl
