#pragma once
// Audio: the platform audio session. Set up once at launch; activated for
// playback that mixes with other audio (optionally ducking it) around each
// announcement, and deactivated on the next run-loop pass so back-to-back
// announcements keep it active without a gap. Also tells whether a headset
// with a remote control is plugged in and whether another application plays
// audio. Main thread only.

#include <memory>
#include <string>

#include "ns/PerformQueue.h"

namespace kelvo {

class AudioGlobals {
 public:
  bool activated() const { return activated_; }
  void setActivated(bool on) { activated_ = on; }
  // Clears activated and deactivates the platform session.
  void deactivateAudioSession();
  ns::PerformQueue& perform() { return perform_; }

 private:
  bool activated_ = false;
  ns::PerformQueue perform_;
};

extern std::unique_ptr<AudioGlobals> gAudioGlobals;

class Audio {
 public:
  static void classInit();
  static void classRelease();
  static void activateAudioSessionAndDuck(bool duck);
  static void deactivateAudioSession();
  // The session's route name, "" when it cannot be read.
  static std::string audioRoute();
  static bool audioRouteHasRemoteControl();
  static bool otherAudioIsPlaying();
};

}  // namespace kelvo
