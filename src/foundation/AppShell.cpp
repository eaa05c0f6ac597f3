/*
 * Forwards requests from the lower layers to one registered host. Each forwarded call tests the
 * pointer first: without a host the request is dropped, not queued for a later one, and calls with
 * a result return false or nullopt. Four of them also leave a note through NeighbourCalls in that
 * case.
 */
#include "foundation/AppShell.h"

#include "foundation/NeighbourCalls.h"
#include "ns/Format.h"

namespace kelvo {
namespace {

// Not owned: setHost only swaps the pointer and deletes nothing, so a host must stay alive until
// it is replaced or taken away.
AppShell::Host* gAppShellHost = nullptr;

}  // namespace

void AppShell::setHost(Host* host) { gAppShellHost = host; }
AppShell::Host* AppShell::host() { return gAppShellHost; }

void AppShell::idleTimerDisable() {
  if (gAppShellHost) gAppShellHost->idleTimerDisable();
}
void AppShell::idleTimerEnable() {
  if (gAppShellHost) gAppShellHost->idleTimerEnable();
}
void AppShell::idleTimerCheck() {
  if (gAppShellHost) {
    gAppShellHost->idleTimerCheck();
  } else {
    NeighbourCalls::note("KelvoAppDelegate idleTimerCheck");
  }
}
void AppShell::idleTimerForceEnable() {
  if (gAppShellHost) gAppShellHost->idleTimerForceEnable();
}
void AppShell::proximitySensingCheck() {
  if (gAppShellHost) {
    gAppShellHost->proximitySensingCheck();
  } else {
    NeighbourCalls::note("KelvoAppDelegate proximitySensingCheck");
  }
}
bool AppShell::applicationResignedActive() { return gAppShellHost && gAppShellHost->applicationResignedActive(); }
void AppShell::restartKeepAlive() {
  if (gAppShellHost) gAppShellHost->restartKeepAlive();
}
bool AppShell::selectTabWithTabNumber(std::int32_t tabNumber) {
  if (gAppShellHost) return gAppShellHost->selectTabWithTabNumber(tabNumber);
  // For tab 3 without a host, the note ends in "selectTabWithTabNumber 3" and the caller gets
  // false.
  NeighbourCalls::note(ns::format("KelvoAppDelegate selectTabWithTabNumber %d", tabNumber));
  return false;
}
void AppShell::selectHelpTabWithAnchor(const std::string& anchor) {
  if (gAppShellHost) {
    gAppShellHost->selectHelpTabWithAnchor(anchor);
  } else {
    NeighbourCalls::note("KelvoAppDelegate selectHelpTabWithAnchor " + anchor);
  }
}
void AppShell::selectTabPresentRun(std::int32_t runID) {
  if (gAppShellHost) gAppShellHost->selectTabPresentRun(runID);
}
void AppShell::landscapeInit() {
  if (gAppShellHost) gAppShellHost->landscapeInit();
}
// Reading does not clear the URL here; that takes a separate clearOpenedURL call.
std::optional<std::string> AppShell::openedURL() { return gAppShellHost ? gAppShellHost->openedURL() : std::nullopt; }

void AppShell::clearOpenedURL() {
  if (gAppShellHost) gAppShellHost->clearOpenedURL();
}

bool AppShell::presentModalOverSelectedTab(std::shared_ptr<ui::ViewController> controller) {
  // The && stops before the move when there is no host; the controller is then released on return
  // unless the caller kept a reference.
  return gAppShellHost && gAppShellHost->presentModalOverSelectedTab(std::move(controller));
}

void AppShell::hastaLaVista() {
  if (gAppShellHost) gAppShellHost->hastaLaVista();
}

}  // namespace kelvo
