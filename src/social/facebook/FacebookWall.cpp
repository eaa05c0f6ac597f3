#include "social/facebook/FacebookWall.h"

namespace kelvo {

void FacebookWall::classInit() {}
void FacebookWall::classRelease() {}
void FacebookWall::updateAndShowAlertOnError(bool) {}

std::optional<std::vector<std::shared_ptr<FacebookPost>>> FacebookWall::wall() { return std::nullopt; }

}  // namespace kelvo
