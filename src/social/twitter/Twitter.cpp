// Least behaviour until the client lands: calls are only noted.
#include "social/twitter/Twitter.h"

#include "foundation/NeighbourCalls.h"

namespace kelvo {

void Twitter::startRun(bool continued) {
  NeighbourCalls::note(continued ? "Twitter startRun YES" : "Twitter startRun NO");
}
void Twitter::stopRun() { NeighbourCalls::note("Twitter stopRun"); }
void Twitter::doneRunWithTweet(bool tweet) {
  NeighbourCalls::note(tweet ? "Twitter doneRunWithTweet YES" : "Twitter doneRunWithTweet NO");
}
bool Twitter::twitterAnyEnabledAutoMessageTypeHasMapLink() { return false; }

bool Twitter::twitterAnyEnabledAutoMessageTypeOtherThanOnDoneHasMapLink() { return false; }
std::int32_t Twitter::twitterAnnouncementsType() { return 0; }
std::string Twitter::screenName() { return ""; }
std::string Twitter::userWhiteList() { return ""; }

}  // namespace kelvo
