#pragma once
// Our own readers and writers of linear PCM in CAF, AIFF and WAV files. A file
// is read whole (clips and joins are short); a writer streams its frames and
// keeps the header's sizes true after every append, so a file cut short by an
// ended process still reads. Samples stay in the byte order the file stores;
// the description's big-endian flag says which. Anything else (compressed
// data, broken chunks, sizes that run past the end) is refused with a reason.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioFormat.h"
#include "ns/FileWriter.h"

namespace audio {

struct PcmAudio {
  std::uint32_t fileType = 0;  // kAudioFileCAFType, kAudioFileAIFFType or kAudioFileWAVEType
  AudioStreamBasicDescription format;
  std::vector<std::uint8_t> bytes;  // whole frames only

  std::uint64_t frameCount() const { return format.mBytesPerFrame ? bytes.size() / format.mBytesPerFrame : 0; }
  double duration() const { return format.mSampleRate > 0 ? frameCount() / format.mSampleRate : 0; }
};

// Reads a file of any of the three types (told by its content). False with *error on failure;
// *status (optional) gets the platform status code.
bool ReadPcmAudioFile(const std::string& path, PcmAudio* out, std::string* error, std::int32_t* status = nullptr);
bool ParsePcmAudio(const std::uint8_t* data, std::size_t size, PcmAudio* out, std::string* error,
                   std::int32_t* status = nullptr);

// The samples as mono 16-bit values at `sampleRate` (channels averaged, nearest-sample rate change).
std::vector<std::int16_t> PcmAudioToMono16(const PcmAudio& audio, double sampleRate);

class PcmAudioFileWriter {
 public:
  // Creates the file; with `erase` an existing one is replaced, else refused.
  // Nothing and *status when the type or format is not supported or the file cannot be made.
  static std::unique_ptr<PcmAudioFileWriter> create(const std::string& path, std::uint32_t fileType,
                                                    const AudioStreamBasicDescription& format, bool erase,
                                                    std::int32_t* status);
  ~PcmAudioFileWriter();
  PcmAudioFileWriter(const PcmAudioFileWriter&) = delete;
  PcmAudioFileWriter& operator=(const PcmAudioFileWriter&) = delete;

  // Whole frames in the description's byte order.
  bool append(const void* bytes, std::size_t size);
  // Closes the file and puts it in place of the path's earlier one (it is written beside until then);
  // false, the earlier file left as it was, when a write failed at any point.
  bool close();
  // Closes without putting the file in place: the path keeps what it had.
  void discard();
  std::uint64_t frameCount() const { return dataBytes_ / format_.mBytesPerFrame; }
  const AudioStreamBasicDescription& format() const { return format_; }
  // The errno of the first write that failed (ENOSPC on a full disk, EFBIG past the data limit); 0 while
  // none has.
  int error() const { return error_; }
  // An append would have passed dataLimit: the file is not put in place.
  bool pastLimit() const { return pastLimit_; }

  // The most data bytes a file of the type holds: WAV and AIFF keep their sizes in 32 bits, so about 4 GiB.
  static std::uint64_t dataLimit(std::uint32_t fileType);
  // Tests: a lower limit for every WAV and AIFF writer of the process (0: the containers' own). Test builds
  // also take it from KELVO_AUDIO_DATA_LIMIT (bytes), so a test reaches it without writing 4 GiB.
  static void setDataLimitForTesting(std::uint64_t bytes);

 private:
  PcmAudioFileWriter() = default;
  bool writeHeader();
  // Writes at the stream's place, asking DiskFaults as the platform's other writers do.
  bool put(const void* bytes, std::size_t size);
  void fail();

  std::FILE* file_ = nullptr;
  std::unique_ptr<ns::ReplacementFile> replacement_;
  std::string path_;
  std::uint32_t fileType_ = 0;
  AudioStreamBasicDescription format_;
  std::uint64_t dataBytes_ = 0;
  bool failed_ = false;
  bool pastLimit_ = false;
  int error_ = 0;
};

// Writes `audio` whole. False with *status on failure.
bool WritePcmAudioFile(const std::string& path, const PcmAudio& audio, std::int32_t* status = nullptr);

}  // namespace audio
