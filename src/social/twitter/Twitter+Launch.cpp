// What the launch and the release of all classes call; process-wide state
// comes with the subsystem.
#include "social/twitter/Twitter.h"

namespace kelvo {

void Twitter::classInit() {}
void Twitter::classRelease() {}
bool Twitter::twitterSignedIn() { return false; }

}  // namespace kelvo
