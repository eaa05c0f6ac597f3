#include "antfs/SLAntFS.h"

#include "ant/SLAntInterface.h"

namespace sl {

void SLAntFS::processMessage(const std::uint8_t* frame, std::size_t size) {
  (void)frame;
  (void)size;
}

void SLAntFS::startAntFS() {}

void SLAntFS::close() {}

bool SLAntFS::connectToDevice(const SL_ANTFS_CHANNEL_CONFIG_T& settings) {
  (void)settings;
  return false;
}

}  // namespace sl
