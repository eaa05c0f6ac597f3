#pragma once
// The plain records and codes of the platform's audio file services: a stream
// description, a buffer list, the file types and the status codes. Linear PCM
// only: the formats the application's clips, joins and speech files use.

#include <cstdint>

namespace audio {

constexpr std::uint32_t fourCC(const char (&c)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c[3]));
}

struct AudioStreamBasicDescription {
  double mSampleRate = 0;
  std::uint32_t mFormatID = 0;
  std::uint32_t mFormatFlags = 0;
  std::uint32_t mBytesPerPacket = 0;
  std::uint32_t mFramesPerPacket = 0;
  std::uint32_t mBytesPerFrame = 0;
  std::uint32_t mChannelsPerFrame = 0;
  std::uint32_t mBitsPerChannel = 0;
  std::uint32_t mReserved = 0;
};

struct AudioBuffer {
  std::uint32_t mNumberChannels = 0;
  std::uint32_t mDataByteSize = 0;
  void* mData = nullptr;
};

struct AudioBufferList {
  std::uint32_t mNumberBuffers = 0;
  AudioBuffer mBuffers[1];
};

constexpr std::uint32_t kAudioFormatLinearPCM = fourCC("lpcm");
constexpr std::uint32_t kAudioFormatFlagIsFloat = 1u << 0;
constexpr std::uint32_t kAudioFormatFlagIsBigEndian = 1u << 1;
constexpr std::uint32_t kAudioFormatFlagIsSignedInteger = 1u << 2;
constexpr std::uint32_t kAudioFormatFlagIsPacked = 1u << 3;

constexpr std::uint32_t kAudioFileCAFType = fourCC("caff");
constexpr std::uint32_t kAudioFileAIFFType = fourCC("AIFF");
constexpr std::uint32_t kAudioFileWAVEType = fourCC("WAVE");

constexpr std::uint32_t kExtAudioFileProperty_FileDataFormat = fourCC("ffmt");
constexpr std::uint32_t kAudioFileFlags_EraseFile = 1;

constexpr std::int32_t kAudioFileUnspecifiedError = 0x7768743f;            // 'wht?'
constexpr std::int32_t kAudioFileUnsupportedFileTypeError = 0x7479703f;    // 'typ?'
constexpr std::int32_t kAudioFileUnsupportedDataFormatError = 0x666d743f;  // 'fmt?'
constexpr std::int32_t kAudioFileInvalidFileError = 0x6474613f;            // 'dta?'
constexpr std::int32_t kAudioFilePermissionsError = 0x70726d3f;            // 'prm?'
constexpr std::int32_t kAudioFileNotOpenError = -38;
constexpr std::int32_t kAudioFileFileNotFoundError = -43;
constexpr std::int32_t kExtAudioFileError_InvalidProperty = -66561;
constexpr std::int32_t kExtAudioFileError_InvalidPropertySize = -66562;
constexpr std::int32_t kExtAudioFileError_InvalidOperationOrder = -66565;

// A packed linear PCM description: integer samples of `bits` (8, 16, 24 or 32), or 32-bit float.
AudioStreamBasicDescription LinearPCMFormat(double sampleRate, std::uint32_t channels, std::uint32_t bits,
                                            bool bigEndian, bool isFloat = false);

}  // namespace audio
