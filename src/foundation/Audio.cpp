#include "foundation/Audio.h"

namespace kelvo {

void Audio::classInit() {}
void Audio::classRelease() {}
void Audio::activateAudioSessionAndDuck(bool) {}
void Audio::deactivateAudioSession() {}
std::string Audio::audioRoute() { return ""; }
bool Audio::audioRouteHasRemoteControl() { return false; }
bool Audio::otherAudioIsPlaying() { return false; }

}  // namespace kelvo
