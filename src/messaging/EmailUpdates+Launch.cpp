// What the launch and the release of all classes call; process-wide state
// comes with the subsystem.
#include "messaging/EmailUpdates.h"

namespace kelvo {

void EmailUpdates::classInit() {}
void EmailUpdates::classRelease() {}

}  // namespace kelvo
