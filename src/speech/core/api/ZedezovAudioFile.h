#pragma once
// The file the speech API writes: 16-bit signed big-endian mono linear PCM in an AIFF file at the
// engine's sample rate. The engine hands samples in this machine's order; they are swapped in place.
// Writes and closing hold the object's lock, since the engine's thread writes while the main thread may
// drop the synthesizer.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/AudioFileIO.h"
#include "audio/AudioFormat.h"

namespace speech {

class ZedezovAudioFile {
 public:
  // nullptr when the file cannot be made. The file there before is replaced once the speech is written
  // whole (close); a file dropped unclosed is discarded.
  static std::shared_ptr<ZedezovAudioFile> initWithURL_frequency(const std::string& url, double frequency);
  ~ZedezovAudioFile();
  ZedezovAudioFile(const ZedezovAudioFile&) = delete;
  ZedezovAudioFile& operator=(const ZedezovAudioFile&) = delete;

  // size bytes of 16-bit samples (a trailing odd byte is ignored); false when the write fails.
  bool storeData_size(void* data, std::int32_t size);
  // Puts the file in place; idempotent; false when any write failed or the file was discarded.
  bool close();
  // Removes what was written, for a speech that did not end whole: the path keeps the file it had.
  void discard();
  // The errno of the write that failed (ENOSPC on a full disk); 0 while none has.
  int error();
  std::int64_t startingPacketNumber() const { return startingPacketNumber_; }
  const audio::AudioStreamBasicDescription& audioFormat() const { return audioFormat_; }

 private:
  ZedezovAudioFile() = default;

  std::mutex lock_;
  audio::AudioStreamBasicDescription audioFormat_;
  std::int64_t startingPacketNumber_ = 0;
  std::unique_ptr<audio::PcmAudioFileWriter> audioFile_;
  bool ok_ = true;
  int error_ = 0;
};

}  // namespace speech
