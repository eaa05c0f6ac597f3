// What the launch and the release of all classes call; process-wide state
// comes with the subsystem.
#include "social/dailymile/Dailymile.h"

namespace kelvo {

void Dailymile::classInit() {}
void Dailymile::classRelease() {}
bool Dailymile::dailymileLoggedIn() { return false; }

}  // namespace kelvo
