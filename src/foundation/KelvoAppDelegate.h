#pragma once
// KelvoAppDelegate: the application delegate. Only the idle-timer hold is here
// so far; the staged launch, tabs and lifecycle come with the rest of the class.

#include <string>

namespace kelvo {

class KelvoAppDelegate {
 public:
  // Keeps the device from sleeping (long database work) until idleTimerEnable.
  static void idleTimerDisable();
  static void idleTimerEnable();
  // Least behaviour until the launch and tabs land (noted for tests).
  static void idleTimerCheck();
  static void proximitySensingCheck();
  // Tabs 0..17; false when the tab cannot be shown.
  static bool selectTabWithTabNumber(int tabNumber);
  // The help tab, scrolled to the anchor ("#gps").
  static void selectHelpTabWithAnchor(const std::string& anchor);
};

}  // namespace kelvo
