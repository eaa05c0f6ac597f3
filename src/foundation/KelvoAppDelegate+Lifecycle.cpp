// Lifecycle of the running application. Only what the launch and the other
// subsystems need so far: the idle-timer hold and rule, opening a URL, the
// release at termination and the end of the process. Keep-alive, the battery
// watch, pseudo launches and the cache purges come with the lifecycle.
#include "foundation/Globals.h"
#include "foundation/KelvoAppDelegate.h"
#include "foundation/NeighbourCalls.h"
#include "foundation/Applog.h"
#include "ns/NotificationCenter.h"
#include "ns/Process.h"
#include "recording/Model.h"

namespace kelvo {

void KelvoAppDelegate::applicationWillResignActive(ui::Application*) {}
void KelvoAppDelegate::applicationDidBecomeActive(ui::Application*) {}
void KelvoAppDelegate::applicationDidEnterBackground(ui::Application*) {}
void KelvoAppDelegate::applicationWillEnterForeground(ui::Application*) {}
void KelvoAppDelegate::applicationDidReceiveMemoryWarning(ui::Application*) {}

// In support mode the release is skipped altogether, so the idle timer isn't reset from here
// either.
void KelvoAppDelegate::applicationWillTerminate(ui::Application*) {
  applog("KelvoAppDelegate applicationWillTerminate", nullptr);
  if (!gSupportMode) appRelease();
}

// The URL is stored before the post because the notification carries only its name. Support mode
// refuses the URL and leaves the stored one unchanged.
std::optional<bool> KelvoAppDelegate::application_handleOpenURL(ui::Application*, const ns::URL& url) {
  applog("KelvoAppDelegate applicationHandleOpenURL", "url=%@", url.absoluteString());
  if (gSupportMode) return false;
  url_ = url;
  ns::NotificationCenter::defaultCenter().post("ApplicationHandleOpenURLNotification");
  return true;
}

// Holds are counted, so overlapping tasks don't end each other's: after two calls here, one
// idleTimerEnable still leaves the screen on.
void KelvoAppDelegate::idleTimerDisable() {
  KelvoAppDelegate* d = shared();
  if (!d) return;
  ++d->idleTimerRefCount_;
  idleTimerCheck();
}

void KelvoAppDelegate::idleTimerEnable() {
  KelvoAppDelegate* d = shared();
  if (!d || d->idleTimerRefCount_ <= 0) return;
  --d->idleTimerRefCount_;
  idleTimerCheck();
}

// Drops all holds at once. An idleTimerEnable that comes after this finds the count at 0 and
// returns, so the count can't go negative.
void KelvoAppDelegate::idleTimerForceEnable() {
  KelvoAppDelegate* d = shared();
  if (!d) return;
  d->idleTimerRefCount_ = 0;
  idleTimerCheck();
}

// Works the state out afresh from the setting, the run state and the holds, so it has to be called
// again after any of them changes. With gScreenOn at 2, the screen stays on while the run state is
// 1 or a hold is open.
void KelvoAppDelegate::idleTimerCheck() {
  NeighbourCalls::note("KelvoAppDelegate idleTimerCheck");
  KelvoAppDelegate* d = shared();
  if (!d) return;
  bool keepOn = gScreenOn == 1 || (gScreenOn == 2 && Model::getRunState() == 1) || d->idleTimerRefCount_ > 0;
  ui::Application::sharedApplication().setIdleTimerDisabled(keepOn);
}

void KelvoAppDelegate::proximitySensingCheck() { NeighbourCalls::note("KelvoAppDelegate proximitySensingCheck"); }

void KelvoAppDelegate::restartKeepAlive() {}

void KelvoAppDelegate::hastaLaVista() {
  if (KelvoAppDelegate* d = shared()) d->perform_.after(1.0, "hastaLaVista", [d] { d->hastaLaVista_inst(); });
}

// The termination handler is called by hand before the exit, since nothing after the exit call
// runs.
void KelvoAppDelegate::hastaLaVista_inst() {
  applicationWillTerminate(&ui::Application::sharedApplication());
  ns::Process::exit(0);
}

// Lets the device sleep again whatever holds are still counted.
void KelvoAppDelegate::appRelease() {
  if (!gSupportMode) appRelease(false);
  ui::Application::sharedApplication().setIdleTimerDisabled(false);
}

}  // namespace kelvo
