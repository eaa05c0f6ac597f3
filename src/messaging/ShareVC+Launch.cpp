// What the launch and the release of all classes call; process-wide state
// comes with the subsystem.
#include "messaging/ShareVC.h"

namespace kelvo {

void ShareVC::classInit() {}
void ShareVC::classRelease() {}

}  // namespace kelvo
