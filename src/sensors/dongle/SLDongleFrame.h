#pragma once
// The dongle's serial frame: cutting a received byte stream into frames.
//
// Ordinary frame: 0xEE, a byte other than 0xAB, length N (the bytes that follow,
// command included), command, N-1 payload bytes. Burst frame: 0xEE, 0xAB and 9
// bytes (channel/sequence and 8 data bytes), handed on rebuilt as the ANT burst
// message 09 50 + those 9 bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ns/Value.h"

namespace sl {

inline constexpr std::uint8_t kSLDongleSync = 0xEE;
inline constexpr std::uint8_t kSLDongleBurst = 0xAB;
inline constexpr std::size_t kSLDongleFrameMax = 128;

// Which handler a received frame goes to (by its command byte).
enum class SLDongleHandler {
  FirmwareVersion,  // 0x00
  Ack,              // 0x03
  SerialNumber,     // 0x05
  DevAntTransfer,   // 0x11
  DeviceInfo,       // 0xE1
  BurstPacket,      // EE AB
};

struct SLDongleFrame {
  SLDongleHandler handler;
  // The whole frame (sync byte first); a firmware-version frame of 6 bytes or
  // fewer is extended to 7 with revision 255. A burst is the 11-byte ANT message.
  ns::Data bytes;
};

// Cuts every whole frame out of `size` received bytes, appending them to
// `frames`, and returns how many leading bytes are used up: the frames, the
// bytes before a sync byte, over-long headers and frames of unknown commands.
// The rest (the start of a frame still arriving) is left for the next call.
std::size_t SLCutDongleFrames(const std::uint8_t* rx, std::size_t size, std::vector<SLDongleFrame>& frames);

}  // namespace sl
