#include "dongle/SLDongleFrame.h"

namespace sl {

namespace {

bool handlerForCommand(std::uint8_t command, SLDongleHandler* handler) {
  switch (command) {
    case 0x00: *handler = SLDongleHandler::FirmwareVersion; return true;
    case 0x03: *handler = SLDongleHandler::Ack; return true;
    case 0x05: *handler = SLDongleHandler::SerialNumber; return true;
    case 0x11: *handler = SLDongleHandler::DevAntTransfer; return true;
    case 0xE1: *handler = SLDongleHandler::DeviceInfo; return true;
    default: return false;
  }
}

// Whether count bytes from start are there. When not, the frame stays in the received bytes and is cut
// again after the stream thread appends more: the cutter returns instead of sleeping.
bool waitForBytes(std::size_t size, std::size_t start, std::size_t count) { return size - start >= count; }

}  // namespace

std::size_t SLCutDongleFrames(const std::uint8_t* rx, std::size_t size, std::vector<SLDongleFrame>& frames) {
  std::size_t dataPointer = 0;  // read position in the received bytes
  while (dataPointer < size) {
    // Bytes before a sync byte are dropped.
    while (dataPointer < size && rx[dataPointer] != kSLDongleSync) ++dataPointer;
    if (dataPointer == size) return size;
    const std::size_t start = dataPointer;
    if (!waitForBytes(size, start, 3)) return start;
    if (rx[start + 1] == kSLDongleBurst) {
      constexpr std::size_t kBurstRaw = 2 + 9;
      if (!waitForBytes(size, start, kBurstRaw)) return start;
      ns::Data message(11);
      message[0] = 9;
      message[1] = 0x50;
      for (std::size_t i = 0; i < 9; ++i) message[2 + i] = rx[start + 2 + i];
      frames.push_back({SLDongleHandler::BurstPacket, std::move(message)});
      dataPointer = start + kBurstRaw;
      continue;
    }
    const std::size_t n = rx[start + 2];
    if (3 + n > kSLDongleFrameMax) {
      // Over-long: drop the header and look for the next sync byte.
      dataPointer = start + 3;
      continue;
    }
    if (!waitForBytes(size, start, 3 + n)) return start;
    dataPointer = start + 3 + n;
    SLDongleHandler handler;
    // A frame with no command byte (N = 0) or an unknown command is dropped.
    if (n == 0 || !handlerForCommand(rx[start + 3], &handler)) continue;
    ns::Data frame(rx + start, rx + start + 3 + n);
    if (handler == SLDongleHandler::FirmwareVersion && frame.size() <= 6) {
      frame.resize(7, 0);
      frame[6] = 255;
    }
    frames.push_back({handler, std::move(frame)});
  }
  return dataPointer;
}

}  // namespace sl
