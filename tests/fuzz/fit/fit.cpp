// Any bytes through the FIT decoder, with and without header reading, handed in
// whole and in pieces: the pieces must give the same messages and the same end,
// and every message must be a profile message; a failure always has its fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fit/Fit.h"
#include "fit/FitConvert.h"

namespace {

struct Run {
  std::vector<std::uint8_t> messages;  // number, then the message bytes, for each message
  int result = 0;
  std::uint64_t bytesRead = 0;
  sl::FitConvertFault fault = sl::FitConvertFault::None;
};

Run decode(const std::uint8_t* data, std::size_t size, std::size_t piece, bool readHeader) {
  Run run;
  sl::FitConvert_Init(readHeader);
  for (std::size_t at = 0; at < size; at += piece) {
    const std::size_t n = size - at < piece ? size - at : piece;
    int r;
    while ((r = sl::FitConvert_Read(data + at, n)) == sl::kFitConvertMessage) {
      const std::uint16_t number = sl::FitConvert_GetMessageNumber();
      const sl::FitMesgDef* def = sl::Fit_GetMesgDef(number);
      if (!def) std::abort();
      const std::size_t mesgSize = sl::Fit_GetMesgSize(def);
      if (mesgSize > sl::kFitMessageBufferSize) std::abort();
      run.messages.push_back(static_cast<std::uint8_t>(number));
      run.messages.push_back(static_cast<std::uint8_t>(number >> 8));
      const std::uint8_t* m = sl::FitConvert_GetMessageData();
      run.messages.insert(run.messages.end(), m, m + mesgSize);
    }
    if (r < 0 || r > sl::kFitConvertNewerProtocol) std::abort();
    run.result = r;
    run.bytesRead = sl::FitConvert_GetBytesRead();
    run.fault = sl::FitConvert_GetFault();
    if (run.bytesRead > size || (r == sl::kFitConvertError) != (run.fault != sl::FitConvertFault::None)) std::abort();
    if (r != sl::kFitConvertNeedMore) {
      // The end sticks.
      if (sl::FitConvert_Read(data, size) != r) std::abort();
      break;
    }
  }
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte: header reading (bit 7) and the piece size (1 to 32).
  const bool readHeader = (data[0] & 0x80) == 0;
  const std::size_t piece = 1 + (data[0] & 0x1F);
  ++data;
  --size;
  const Run whole = decode(data, size, size ? size : 1, readHeader);
  const Run pieces = decode(data, size, piece, readHeader);
  if (whole.result != pieces.result || whole.messages != pieces.messages || whole.bytesRead != pieces.bytesRead ||
      whole.fault != pieces.fault) {
    std::abort();
  }
  return 0;
}
