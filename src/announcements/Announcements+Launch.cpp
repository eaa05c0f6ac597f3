// What the launch and the release of all classes call; process-wide state
// comes with the subsystem.
#include "announcements/Announcements.h"

namespace kelvo {

void Announcements::classInit() {}
void Announcements::classRelease() {}

}  // namespace kelvo
