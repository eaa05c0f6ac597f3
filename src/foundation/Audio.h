#pragma once
// Audio: the platform audio session. Only the launch's set-up and the
// questions the lifecycle asks are here so far, answered as a device with
// speakers and no other audio playing would.

#include <string>

namespace kelvo {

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
