#include "announcements/AudioList.h"

namespace kelvo {

void AudioList::classInit() {}
void AudioList::classRelease() {}
std::shared_ptr<AudioList> AudioList::audioListWithKeepAliveSilence() { return std::make_shared<AudioList>(); }
void AudioList::setVolume(float) {}
bool AudioList::playing() { return false; }
void AudioList::play() {}
void AudioList::stop() {}

}  // namespace kelvo
