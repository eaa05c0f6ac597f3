#include "social/twitter/TwitterFriendsTimeline.h"

namespace kelvo {

void TwitterFriendsTimeline::classInit() {}
void TwitterFriendsTimeline::classRelease() {}
void TwitterFriendsTimeline::updateAndShowAlertOnError(bool) {}

}  // namespace kelvo
