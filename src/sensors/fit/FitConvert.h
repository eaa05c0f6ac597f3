#pragma once
// The streaming FIT decoder. Feed it a file's bytes, whole or in pieces; it
// stops each time a profile message (fit/Fit.h) is complete so the caller can
// copy it out of the message buffer, and skips everything outside the profile.
//
// Its whole state is one process-wide record with no allocation, so decodings
// must not overlap (one thread at a time, one file at a time):
//
//   FitConvert_Init(true);
//   for (;;) {
//     int r = FitConvert_Read(bytes, size);
//     if (r == kFitConvertMessage) { use FitConvert_GetMessageNumber(), FitConvert_GetMessageData(); continue; }
//     ...  // kFitConvertNeedMore: hand in the next piece; anything else ends the file
//   }
//
// Files chained one after another: after kFitConvertEndOfFile the next one starts
// FitConvert_GetBytesRead() bytes further on, read with a new FitConvert_Init(true):
// Fit_ReadChainedFiles (fit/FitFileReader.h) reads a whole buffer so.

#include <cstddef>
#include <cstdint>

namespace sl {

enum : int {
  kFitConvertNeedMore = 0,       // the buffer is used up; call again with the next piece
  kFitConvertMessage = 1,        // a profile message is in the message buffer
  kFitConvertError = 2,          // what went wrong: FitConvert_GetFault()
  kFitConvertEndOfFile = 3,      // the data and a correct CRC are read
  kFitConvertNewerProtocol = 4,  // the file's protocol major version is above 1
};

// Why a file ended with kFitConvertError.
enum class FitConvertFault : std::uint8_t {
  None,
  HeaderTooShort,      // the header's size byte leaves no room for the data size
  CrcOrRecord,         // the CRC is wrong, or the data ended inside a record
  UndefinedLocalMesg,  // a data record of a local message type that has no definition yet
  DeveloperData        // a definition header with the developer-data bit, which protocol version 1 lacks
};

// Room for the file header (its size byte may say up to 255) and for the largest profile message.
inline constexpr std::size_t kFitMessageBufferSize = 256;
// Kept profile fields per local message; a definition that repeats fields past this has the rest skipped.
inline constexpr std::size_t kFitMaxKeptFields = 27;

// Starts a file. With readHeader, the file header is read and the data size and
// CRC are tracked; without, bytes are records from the first one and the data never ends.
void FitConvert_Init(bool readHeader);
// Consumes bytes of `buffer` from where the last call stopped. Once it returns
// kFitConvertError, kFitConvertEndOfFile or kFitConvertNewerProtocol it keeps
// returning that until the next FitConvert_Init.
int FitConvert_Read(const std::uint8_t* buffer, std::size_t size);
// The global message number of the message just completed.
std::uint16_t FitConvert_GetMessageNumber();
// The message buffer: the message just completed, laid out by its profile definition.
const std::uint8_t* FitConvert_GetMessageData();
// Bytes consumed since FitConvert_Init. Once the file has ended, up to and including the byte
// that ended it: after kFitConvertEndOfFile, the file's whole length, where a chained file would begin.
std::uint64_t FitConvert_GetBytesRead();
// What ended the file when FitConvert_Read returned kFitConvertError.
FitConvertFault FitConvert_GetFault();
// The local message type of the record header read last.
std::uint8_t FitConvert_GetLocalMesgType();

}  // namespace sl
