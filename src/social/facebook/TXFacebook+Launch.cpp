// What the launch and the release of all classes call; process-wide state
// comes with the subsystem.
#include "social/facebook/TXFacebook.h"

namespace kelvo {

void TXFacebook::classInit() {}
void TXFacebook::classRelease() {}
std::string TXFacebook::accessToken() { return std::string(); }

}  // namespace kelvo
