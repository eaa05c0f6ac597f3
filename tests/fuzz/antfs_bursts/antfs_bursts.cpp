// Any sequence of ANT messages into the ANT-FS host's receive path: beacons,
// channel events and burst packets in any order, then the transfer getters.
// Each message is a length byte (its top bit: report a serial error instead),
// an id and up to 20 payload bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "antfs/ANTFSHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto host = std::make_unique<sl::ANTFSHost>();
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t head = data[at++];
    if (head & 0x80) {
      const std::uint8_t error[2] = {2, head};
      host->ProcessReceivedMessage(error, sl::kANTMessageError);
      continue;
    }
    const std::size_t length = head % (sl::kANTMaxPayload + 1);
    if (at >= size) break;
    std::uint8_t message[1 + sl::kANTMaxPayload] = {};
    message[0] = data[at++];
    for (std::size_t i = 0; i < length && at < size; ++i) message[1 + i] = data[at++];
    host->ProcessReceivedMessage(message, static_cast<std::uint16_t>(length));
  }
  std::uint32_t done = 0, total = 0, bytes = 0;
  host->GetDownloadStatus(&done, &total);
  host->GetUploadStatus(&done, &total);
  if (host->GetTransferData(&bytes, nullptr)) {
    std::vector<std::uint8_t> buffer(bytes);
    host->GetTransferData(&bytes, buffer.data());
  }
  std::uint8_t name[255];
  std::uint8_t nameSize = sizeof name;
  sl::ANTFS_DEVICE_PARAMETERS device{};
  host->GetFoundDeviceParameters(&device, name, &nameSize);
  return 0;
}
