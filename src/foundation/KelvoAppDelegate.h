#pragma once
// KelvoAppDelegate: the application delegate. Only the idle-timer hold is here
// so far; the staged launch, tabs and lifecycle come with the rest of the class.

namespace kelvo {

class KelvoAppDelegate {
 public:
  // Keeps the device from sleeping (long database work) until idleTimerEnable.
  static void idleTimerDisable();
  static void idleTimerEnable();
};

}  // namespace kelvo
