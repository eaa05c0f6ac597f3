/*
 * Walks a buffer of chained FIT files through the streaming decoder, restarting it for each file
 * and handing each completed message to the callback. It stops at the first file that does not end
 * with a correct CRC, or at bytes that do not begin another header, and puts the reason into
 * words. The decoder's state is process-wide: the callbacks must not start another decoding, and
 * the failure text has to be built before the next FitConvert_Init clears the fault and byte
 * count.
 */
#include "fit/FitFileReader.h"

#include <cstdio>

#include "fit/Fit.h"
#include "fit/FitConvert.h"

namespace sl {

namespace {

template <class... Args>
std::string fmt(const char* format, Args... args) {
  char buffer[160];
  // Text beyond 159 characters is cut, still terminated.
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

std::string countText(int count) { return fmt("%d message%s", count, count == 1 ? "" : "s"); }

// Why the file starting at `start` did not end with a correct CRC, `result` having ended it.
std::string fileProblem(const std::uint8_t* bytes, std::size_t size, std::size_t start, int result, int messages) {
  const std::string where = start == 0 ? "" : fmt("in the FIT file chained at byte offset %zu: ", start);
  const std::uint8_t* file = bytes + start;
  const std::size_t left = size - start;
  // The count includes the byte that ended the file, hence the -1: a chained file at 100 that
  // fails on its 15th byte gives 114. For an empty buffer this wraps, but that case returns before
  // `at` is used.
  const unsigned long long at = start + FitConvert_GetBytesRead() - 1;
  const std::string after = " (after " + countText(messages) + ")";
  // Bytes that do not begin as a FIT file does (a GPX file, a text) are none, whatever the decoder made of them.
  if (start == 0 && messages == 0 && left > 0 && !Fit_IsFileHeader(file, left) && !Fit_MayBeginFileHeader(file, left))
    return "the file is not a FIT file: it does not begin with a FIT file header";
  if (result == kFitConvertNewerProtocol) {
    return where + fmt("protocol version %d.%d is newer than this decoder reads", file[1] >> 4, file[1] & 0x0F);
  }
  if (result == kFitConvertNeedMore) {
    if (left == 0) return "the file is empty";
    // At least one byte is left here, so the header's size byte can be read: 10 bytes left of a
    // 14-byte header is a cut header.
    if (left < file[0]) return where + "the file is cut inside its header";
    return where + "the file is cut before the end of its data and CRC" + after;
  }
  switch (FitConvert_GetFault()) {
    case FitConvertFault::HeaderTooShort:
      return where + fmt("a file header of %d bytes is too short to hold the data size", file[0]);
    case FitConvertFault::UndefinedLocalMesg:
      return where +
             fmt("local message type %d is used before its definition, at byte offset %llu",
                 FitConvert_GetLocalMesgType(), at) +
             after;
    case FitConvertFault::DeveloperData:
      return where +
             fmt("the definition at byte offset %llu declares developer data, which files of protocol version %d.%d "
                 "cannot hold",
                 at, file[1] >> 4, file[1] & 0x0F) +
             after;
    default: return where + "wrong CRC, or the data ended inside a record" + after;
  }
}

}  // namespace

FitChainedRead Fit_ReadChainedFiles(const std::uint8_t* bytes, std::size_t size,
                                    const std::function<void(std::uint16_t, const std::uint8_t*)>& message,
                                    const std::function<void(int)>& fileEnded) {
  FitChainedRead read;
  for (std::size_t start = 0;;) {
    FitConvert_Init(true);
    int messages = 0;
    int result;
    // The same pointer and size go in each time because the decoder keeps its own position in
    // them. The piece is all that remains of the buffer, so kFitConvertNeedMore means a cut file.
    while ((result = FitConvert_Read(bytes + start, size - start)) == kFitConvertMessage) {
      message(FitConvert_GetMessageNumber(), FitConvert_GetMessageData());
      ++messages;
      read.readWhole = start + static_cast<std::size_t>(FitConvert_GetBytesRead());
    }
    if (result != kFitConvertEndOfFile) {
      read.problem = fileProblem(bytes, size, start, result, messages);
      return read;
    }
    // Calling an empty std::function throws, and `fileEnded` is empty by default.
    if (fileEnded) fileEnded(messages);
    // The count covers header, data and CRC: 14 + 100 + 2 bytes put the next file 116 further on.
    start += static_cast<std::size_t>(FitConvert_GetBytesRead());
    read.readWhole = start;
    if (start == size) {
      read.whole = true;
      return read;
    }
    // A file cut inside its header is read as the cut file it is.
    const bool chained =
        Fit_IsFileHeader(bytes + start, size - start) || Fit_MayBeginFileHeader(bytes + start, size - start);
    if (!chained) {
      read.problem = fmt("the %zu bytes from byte offset %zu, after the end of the FIT file, are not a FIT file",
                         size - start, start);
      return read;
    }
  }
}

}  // namespace sl
