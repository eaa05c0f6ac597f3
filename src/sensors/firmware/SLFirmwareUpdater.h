#pragma once
// SLFirmwareUpdater reprograms the dongle from a firmware image. While one is
// set on the dongle controller, device-information frames and the
// acknowledgements of the firmware commands go to it instead of the connector.
//
// Only what the dongle controller routes to it is here yet: both calls accept
// the frame and do nothing.

#include <cstdint>

#include "ns/Value.h"

namespace sl {

class SLFirmwareUpdater {
 public:
  SLFirmwareUpdater() = default;
  SLFirmwareUpdater(const SLFirmwareUpdater&) = delete;
  SLFirmwareUpdater& operator=(const SLFirmwareUpdater&) = delete;

  // A device-information frame (command 0xE1), whole.
  void processDeviceInfo(const ns::Data& frame);
  // The acknowledgement of a firmware command (0xE2, 0xE3 or 0xE4).
  void processAck_forCommand(std::uint8_t status, std::uint8_t command);
};

}  // namespace sl
