#include "firmware/SLFirmwareUpdater.h"

namespace sl {

void SLFirmwareUpdater::processDeviceInfo(const ns::Data& frame) { (void)frame; }

void SLFirmwareUpdater::processAck_forCommand(std::uint8_t status, std::uint8_t command) {
  (void)status;
  (void)command;
}

}  // namespace sl
