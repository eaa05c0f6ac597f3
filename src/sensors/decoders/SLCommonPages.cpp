/*
 * Decodes the identity, version, operating-time and battery pages that several sensor decoders
 * share. Each decode call stores one page's fields and returns false for a page it does not
 * handle, so a caller can try its own pages next. The fill methods then gather the stored pages
 * into one common header; fields of a page not yet received stay zero.
 */
#include "decoders/SLCommonPages.h"

namespace sl {

bool SLLegacyPages::step(std::uint8_t pageByte) {
  // The top bit is masked off, so a change in that bit alone does not count as a new page.
  const std::uint8_t page = pageByte & 0x7F;
  bool background = false;
  if (eThePageState_ == 0) {
    eThePageState_ = 1;
  } else if (eThePageState_ == 1) {
    // The message that shows the change still returns false. For pages 0, 0, 2, 2 the results are
    // false, false, false, true.
    if (page != ucOldPage_) eThePageState_ = 2;
  } else {
    background = true;
  }
  ucOldPage_ = page;
  return background;
}

bool SLLegacyPages::decode(const SLAntMessage& m, std::uint32_t serialOr) {
  switch (m.at(3) & 0x7F) {
    case 1:
      // The 24-bit count is in units of 2 s: bytes 1, 1, 0 give 257 * 2 = 514 s.
      stPage1Data.ulOperatingTime = (m.at(4) | m.at(5) << 8 | static_cast<std::uint32_t>(m.at(6)) << 16) * 2;
      return true;
    case 2:
      stPage2Data.ucManId = m.at(4);
      // The page carries only the upper 16 bits. Bytes 0x34 and 0x12 with a serialOr of 0x5678
      // give 0x12345678.
      stPage2Data.ulSerialNumber =
          static_cast<std::uint32_t>(m.at(5)) << 16 | static_cast<std::uint32_t>(m.at(6)) << 24 | serialOr;
      return true;
    case 3:
      stPage3Data.ucHwVersion = m.at(4);
      stPage3Data.ucSwVersion = m.at(5);
      stPage3Data.ucModelNumber = m.at(6);
      return true;
    default: return false;
  }
}

void SLLegacyPages::fill(SLCommonData* common) const {
  common->operatingTime = stPage1Data.ulOperatingTime;
  common->manufacturerId = stPage2Data.ucManId;
  common->modelNumber = stPage3Data.ucModelNumber;
  common->hardwareVersion = stPage3Data.ucHwVersion;
  common->softwareVersion = stPage3Data.ucSwVersion;
  common->serialNumberLow = static_cast<std::uint16_t>(stPage2Data.ulSerialNumber & 0xFFFF);
  common->serialNumberHigh = static_cast<std::uint16_t>(stPage2Data.ulSerialNumber >> 16);
}

bool SLCommonPages::decode(const SLAntMessage& m) {
  switch (m.at(3)) {
    case 80:
      stPage80Data.ucHwVersion = m.at(6);
      stPage80Data.usManId = m.le16(7);
      stPage80Data.usModelNumber = m.le16(9);
      return true;
    case 81:
      stPage81Data.ucSwVersion = m.at(6);
      stPage81Data.ulSerialNumber = m.le16(7) | static_cast<std::uint32_t>(m.le16(9)) << 16;
      return true;
    case 82:
      stPage82Data.ulCumOperatingTime = m.at(6) | m.at(7) << 8 | static_cast<std::uint32_t>(m.at(8)) << 16;
      stPage82Data.ucBattVoltage256 = m.at(9);
      // The last byte packs three fields: 0xA3 gives 3 whole volts, status 2 and resolution flag
      // 1.
      stPage82Data.ucBattVoltage = m.at(10) & 0x0F;
      stPage82Data.ucBattStatus = (m.at(10) >> 4) & 0x07;
      stPage82Data.ucCumOperatingTimeRes = m.at(10) >> 7;
      return true;
    default: return false;
  }
}

void SLCommonPages::fill(SLCommonData* common) const {
  common->manufacturerId = static_cast<std::uint8_t>(stPage80Data.usManId & 0xFF);
  common->modelNumber = stPage80Data.usModelNumber;
  common->hardwareVersion = stPage80Data.ucHwVersion;
  common->softwareVersion = stPage81Data.ucSwVersion;
  common->serialNumberLow = static_cast<std::uint16_t>(stPage81Data.ulSerialNumber & 0xFFFF);
  common->serialNumberHigh = static_cast<std::uint16_t>(stPage81Data.ulSerialNumber >> 16);
}

}  // namespace sl
