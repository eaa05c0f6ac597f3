#include "social/twitter/TwitterFriendsTimeline.h"

namespace kelvo {

void TwitterFriendsTimeline::classInit() {}
void TwitterFriendsTimeline::classRelease() {}
void TwitterFriendsTimeline::updateAndShowAlertOnError(bool) {}

std::optional<std::vector<std::shared_ptr<TwitterStatus>>> TwitterFriendsTimeline::statusesSinceID(
    const std::optional<ns::Decimal>&) {
  return std::nullopt;
}

}  // namespace kelvo
