#include "foundation/KelvoAppDelegate.h"

namespace kelvo {

// Nothing to hold yet: the headless application has no idle timer of its own.
void KelvoAppDelegate::idleTimerDisable() {}
void KelvoAppDelegate::idleTimerEnable() {}

}  // namespace kelvo
