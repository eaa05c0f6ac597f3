#include "social/facebook/FacebookWall.h"

namespace kelvo {

void FacebookWall::classInit() {}
void FacebookWall::classRelease() {}
void FacebookWall::updateAndShowAlertOnError(bool) {}

}  // namespace kelvo
