// Least behaviour until the client lands: calls are only noted.
#include "social/facebook/TXFacebook.h"

#include "foundation/NeighbourCalls.h"

namespace kelvo {

void TXFacebook::startRun(bool continued) {
  NeighbourCalls::note(continued ? "TXFacebook startRun YES" : "TXFacebook startRun NO");
}
void TXFacebook::stopRun() { NeighbourCalls::note("TXFacebook stopRun"); }
void TXFacebook::doneRunWithPost(bool post) {
  NeighbourCalls::note(post ? "TXFacebook doneRunWithPost YES" : "TXFacebook doneRunWithPost NO");
}
bool TXFacebook::facebookAnyEnabledAutoMessageTypeHasMapLink() { return false; }

bool TXFacebook::facebookAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() { return false; }
std::int32_t TXFacebook::facebookAnnouncementsType() { return 0; }
std::string TXFacebook::userName() { return ""; }
std::string TXFacebook::userWhiteList() { return ""; }

}  // namespace kelvo
