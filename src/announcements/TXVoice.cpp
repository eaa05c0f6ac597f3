#include "announcements/TXVoice.h"

namespace kelvo {

void TXVoice::classInit() {}
void TXVoice::classRelease() {}

}  // namespace kelvo
