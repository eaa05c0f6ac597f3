// Any bytes through the ANT framer's receive side, then every queued message
// read back, whole or cut to a size the first byte picks.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "antfs/ASIFramerANT.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint16_t cut = data[0] % 24;
  static sl::ASIFramerANT* framer = new sl::ASIFramerANT();  // its queue is large: made once
  framer->Init();
  for (std::size_t i = 1; i < size; ++i) {
    framer->ProcessByte(data[i]);
    if (data[i] == 0xEE) framer->Error(data[i - 1]);
  }
  std::uint8_t out[1 + sl::kANTMaxPayload + 8];
  for (int n = 0; n < 70000; ++n) {
    const std::uint16_t got = framer->GetMessage(out, cut);
    if (got == sl::kANTNoMessage) break;
    if (got != sl::kANTMessageError && got > sl::kANTMaxPayload) std::abort();
  }
  if (framer->GetMessageSize() != sl::kANTNoMessage) std::abort();
  return 0;
}
