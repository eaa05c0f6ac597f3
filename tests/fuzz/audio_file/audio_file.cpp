// Any bytes through the CAF, AIFF and WAV reader; what reads must hold whole
// frames, convert to mono, and read back the same after it is written again.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "audio/AudioFileIO.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  audio::PcmAudio audio;
  std::string error;
  if (!audio::ParsePcmAudio(data, size, &audio, &error)) {
    if (error.empty()) std::abort();  // a failure always says why
    return 0;
  }
  if (audio.format.mBytesPerFrame == 0 || audio.bytes.size() % audio.format.mBytesPerFrame) std::abort();
  audio::PcmAudioToMono16(audio, 8000);
  // Formats a container cannot write (8-bit unsigned WAV) are left there.
  const std::string path = "/tmp/fuzz-audio-file-" + std::to_string(::getpid());
  if (audio::WritePcmAudioFile(path, audio)) {
    audio::PcmAudio again;
    if (!audio::ReadPcmAudioFile(path, &again, &error) || again.bytes != audio.bytes) std::abort();
  }
  ::unlink(path.c_str());
  return 0;
}
