#pragma once
// audio::AudioPlayer: plays one audio file. Playing hands the samples to the
// current sink at once and reports the end through a timer after the file's
// duration, so the run loop's clock (fake in tests) governs when it finishes.
// Main thread only; the delegate is not retained.

#include <cstdint>
#include <memory>
#include <string>

#include "audio/AudioFileIO.h"
#include "ns/Error.h"
#include "ns/Timer.h"
#include "ns/URL.h"

namespace audio {

class AudioPlayer;

class AudioPlayerDelegate {
 public:
  virtual ~AudioPlayerDelegate() = default;
  virtual void audioPlayerDidFinishPlaying_successfully(AudioPlayer*, bool) {}
  virtual void audioPlayerDecodeErrorDidOccur_error(AudioPlayer*, const ns::Error*) {}
  virtual void audioPlayerBeginInterruption(AudioPlayer*) {}
};

class AudioPlayer {
 public:
  // Nothing, with *error (domain "NSOSStatusErrorDomain", the file status as code), when the file
  // cannot be read as linear PCM.
  static std::shared_ptr<AudioPlayer> initWithContentsOfURL_error(const ns::URL& url, ns::Error* error);
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  bool play();
  void stop();
  bool playing() const { return timer_ != nullptr; }
  float volume() const { return volume_; }
  void setVolume(float v) { volume_ = v; }
  double duration() const { return audio_.duration(); }
  AudioPlayerDelegate* delegate() const { return delegate_; }
  void setDelegate(AudioPlayerDelegate* d) { delegate_ = d; }
  const std::string& path() const { return path_; }

  // A phone call begins: every playing player stops and tells its delegate.
  static void beginInterruptionForAll();

 private:
  AudioPlayer() = default;
  void finished();

  PcmAudio audio_;
  std::string path_;
  float volume_ = 1.0f;
  AudioPlayerDelegate* delegate_ = nullptr;
  std::unique_ptr<ns::Timer> timer_;
};

}  // namespace audio
