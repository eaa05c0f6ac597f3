#pragma once
// audio::ExtAudioFile: the extended audio file services over our own linear
// PCM readers and writers. A file opened for reading is read whole; frames come
// back as stored (no client format). A created file is written as frames come.
// Status codes are the platform's: 0 on success.

#include <cstdint>
#include <memory>
#include <string>

#include "audio/AudioFileIO.h"
#include "audio/AudioFormat.h"

namespace audio {

class ExtAudioFile {
 public:
  static std::int32_t openURL(const std::string& path, std::unique_ptr<ExtAudioFile>* out);
  // flags: kAudioFileFlags_EraseFile replaces an existing file. The channel layout is not used.
  static std::int32_t createWithURL(const std::string& path, std::uint32_t fileType,
                                    const AudioStreamBasicDescription& format, const void* channelLayout,
                                    std::uint32_t flags, std::unique_ptr<ExtAudioFile>* out);
  ~ExtAudioFile();
  ExtAudioFile(const ExtAudioFile&) = delete;
  ExtAudioFile& operator=(const ExtAudioFile&) = delete;

  // kExtAudioFileProperty_FileDataFormat into an AudioStreamBasicDescription.
  std::int32_t getProperty(std::uint32_t propertyID, std::uint32_t* ioPropertyDataSize, void* outPropertyData);
  // Up to *ioNumberFrames frames into the first buffer (bounded by its byte size); 0 frames at the end.
  std::int32_t read(std::uint32_t* ioNumberFrames, AudioBufferList* ioData);
  std::int32_t write(std::uint32_t numberFrames, const AudioBufferList* ioData);
  // Closes the file (a written one gets its final sizes).
  std::int32_t dispose();
  // The errno of the write that failed (ENOSPC on a full disk), also after dispose; 0 while none has.
  int writeError() const { return writeError_; }

 private:
  ExtAudioFile() = default;

  PcmAudio input_;
  std::uint64_t readFrame_ = 0;
  std::unique_ptr<PcmAudioFileWriter> writer_;
  bool writing_ = false;
  int writeError_ = 0;
};

}  // namespace audio
