#pragma once
// Where played audio goes. NullSink (the default) drops it; WavFileSink
// records it into one WAV file, placing each piece at the clock's time so the
// silence between announcements stays in the recording. Audio players hand
// their samples to AudioSink::current() as they start. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioFileIO.h"
#include "ns/Date.h"

namespace audio {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Samples that begin playing now, scaled by `volume` (0.0 to 1.0).
  virtual void play(const PcmAudio& audio, float volume) = 0;

  // The sink players write to; a NullSink until one is set.
  static std::shared_ptr<AudioSink> current();
  // nullptr goes back to a NullSink.
  static void setCurrent(std::shared_ptr<AudioSink> sink);
};

class NullSink : public AudioSink {
 public:
  void play(const PcmAudio&, float) override {}
};

class WavFileSink : public AudioSink {
 public:
  // Nothing (and *error) when the file cannot be made. The recording is 16-bit mono at `sampleRate`.
  static std::shared_ptr<WavFileSink> create(const std::string& path, std::string* error, double sampleRate = 8000.0);
  ~WavFileSink() override;

  // The recording begins with the first piece played; each later piece starts at
  // its clock time after that, or at the end of what is written when that is later.
  // Once a write failed, or a piece would take the recording past what a WAV file
  // holds, the recording is lost: later pieces are dropped.
  void play(const PcmAudio& audio, float volume) override;
  // Closes the file, putting it in place of the path's earlier one; false (the earlier file left as it
  // was) when a write failed. Later plays are dropped.
  bool close();
  // Closes without putting the recording in place, for a command that failed: the path keeps what it had.
  void discard();

  const std::string& path() const { return path_; }
  double sampleRate() const { return sampleRate_; }
  std::uint64_t framesWritten() const { return frames_; }
  double duration() const { return frames_ / sampleRate_; }
  // The errno of the write that failed (ENOSPC on a full disk, EFBIG past what a WAV file holds); 0 while
  // none has.
  int error() const { return error_; }
  // What was played ran past what a WAV file holds (its sizes are 32-bit: about 4 GiB).
  bool tooLong() const { return tooLong_; }
  // The longest recording a WAV file holds at this sink's rate.
  double maxDuration() const;

 private:
  WavFileSink() = default;

  std::unique_ptr<PcmAudioFileWriter> writer_;
  std::string path_;
  double sampleRate_ = 8000.0;
  std::optional<ns::Date> origin_;
  std::uint64_t frames_ = 0;
  bool failed_ = false;
  bool tooLong_ = false;
  int error_ = 0;
};

}  // namespace audio
