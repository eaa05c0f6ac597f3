#pragma once
// audio::MusicPlayerController: a fake of the system's music player. It keeps
// a playback state and, once asked to generate playback notifications, posts
// "MPMusicPlayerControllerPlaybackStateDidChangeNotification" on the main
// loop's next pass after each change, as a headset click does on a device.
// Main thread only.

#include <memory>

namespace audio {

enum MusicPlaybackState {
  kMusicPlaybackStateStopped = 0,
  kMusicPlaybackStatePlaying = 1,
  kMusicPlaybackStatePaused = 2,
};

class MusicPlayerController {
 public:
  static MusicPlayerController& systemMusicPlayer();
  static void resetForTesting();

  void beginGeneratingPlaybackNotifications() { notifying_ = true; }
  void endGeneratingPlaybackNotifications() { notifying_ = false; }
  MusicPlaybackState playbackState() const { return state_; }
  void play() { setState(kMusicPlaybackStatePlaying); }
  void pause() { setState(kMusicPlaybackStatePaused); }
  void stop() { setState(kMusicPlaybackStateStopped); }

  // A click on the headset's button: playing pauses, anything else plays.
  void simulateHeadsetClick() { state_ == kMusicPlaybackStatePlaying ? pause() : play(); }

 private:
  MusicPlayerController() = default;
  void setState(MusicPlaybackState state);

  MusicPlaybackState state_ = kMusicPlaybackStateStopped;
  bool notifying_ = false;
};

}  // namespace audio
