#include "announcements/Speak.h"

namespace kelvo {

void Speak::classInit() {}
void Speak::classRelease() {}
bool Speak::loaded() { return false; }
void Speak::setVolume(float) {}
void Speak::stopSpeaking() {}
bool Speak::startSpeakingString(const std::string&) { return false; }

}  // namespace kelvo
