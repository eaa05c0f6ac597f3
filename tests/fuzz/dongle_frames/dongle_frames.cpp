// Any bytes through the dongle frame cutter, arriving in pieces, and every
// frame cut through the dongle controller's dispatch into the ANT controller,
// its four channels and their decoders.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ant/SLAntController.h"
#include "ant/SLAntTypes.h"
#include "dongle/SLDongleFrame.h"
#include "dongle/SLHardwareController.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte decides how the rest arrives: in pieces of 1 to 16 bytes.
  const std::size_t piece = 1 + data[0] % 16;
  ++data;
  --size;

  sl::SLHardwareController hardware(nullptr);
  auto ant = std::make_shared<sl::SLAntController>();
  hardware.setAntController(ant);
  for (auto type : {sl::SLSensorTypeHeartrate, sl::SLSensorTypeBikeSpeedCadence, sl::SLSensorTypeBikePower,
                    sl::SLSensorTypeFootpod}) {
    ant->connectSensorType_withNumber(type, 0);
  }

  ns::Data pending;
  std::vector<sl::SLDongleFrame> frames;
  for (std::size_t at = 0; at < size; at += piece) {
    const std::size_t n = size - at < piece ? size - at : piece;
    pending.insert(pending.end(), data + at, data + at + n);
    frames.clear();
    const std::size_t used = sl::SLCutDongleFrames(pending.data(), pending.size(), frames);
    if (used > pending.size()) std::abort();
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
    // A frame still arriving never holds more than one frame's worth.
    if (pending.size() > sl::kSLDongleFrameMax + 2) std::abort();
    for (const auto& frame : frames) {
      if (frame.bytes.size() > sl::kSLDongleFrameMax) std::abort();
      if (frame.handler == sl::SLDongleHandler::BurstPacket && frame.bytes.size() != 11) std::abort();
      hardware.handleFrame(frame);
    }
  }
  return 0;
}
