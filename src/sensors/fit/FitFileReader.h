#pragma once
// Fit_ReadChainedFiles: every FIT file chained one after another in one buffer,
// each read with its own header and CRC, and what ended the reading in words.
// `kelvo fit` prints what it reads and the ANT-FS reader turns it into records;
// both read through this one loop, so a file damaged for one is damaged for both.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace sl {

struct FitChainedRead {
  // Every chained file ended with a correct CRC and nothing else follows the last.
  bool whole = false;
  // Otherwise what is wrong, naming the byte offset of the chained file it is in.
  std::string problem;
  // Bytes from the start up to the end of the last message (or chained file) read whole: what follows was
  // not read.
  std::size_t readWhole = 0;
};

// Calls `message` with each profile message decoded (global number, decoded fields laid out as
// fit/Fit.h says) and `fileEnded` with the number of messages of each chained file read whole.
FitChainedRead Fit_ReadChainedFiles(const std::uint8_t* bytes, std::size_t size,
                                    const std::function<void(std::uint16_t, const std::uint8_t*)>& message,
                                    const std::function<void(int)>& fileEnded = {});

}  // namespace sl
