#include "foundation/KelvoAppDelegate.h"

#include "foundation/NeighbourCalls.h"
#include "ns/Format.h"

namespace kelvo {

// Nothing to hold yet: the headless application has no idle timer of its own.
void KelvoAppDelegate::idleTimerDisable() {}
void KelvoAppDelegate::idleTimerEnable() {}

void KelvoAppDelegate::idleTimerCheck() { NeighbourCalls::note("KelvoAppDelegate idleTimerCheck"); }
void KelvoAppDelegate::proximitySensingCheck() { NeighbourCalls::note("KelvoAppDelegate proximitySensingCheck"); }

bool KelvoAppDelegate::selectTabWithTabNumber(int tabNumber) {
  NeighbourCalls::note(ns::format("KelvoAppDelegate selectTabWithTabNumber %d", tabNumber));
  return false;
}

void KelvoAppDelegate::selectHelpTabWithAnchor(const std::string& anchor) {
  NeighbourCalls::note("KelvoAppDelegate selectHelpTabWithAnchor " + anchor);
}

}  // namespace kelvo
