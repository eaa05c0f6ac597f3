// What the launch and the release of all classes call; process-wide state
// comes with the subsystem.
#include "messaging/AutoMessage.h"

namespace kelvo {

void AutoMessage::classInit() {}
void AutoMessage::classRelease() {}

}  // namespace kelvo
