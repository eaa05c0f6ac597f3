// Lifecycle of the running application: activation and resignation, the
// keep-alive and low-battery timers while inactive, pseudo launches and quits
// on a new calendar day, cache purges, the idle-timer and proximity rules,
// opening a URL and the end of the process.
#include <memory>

#include "announcements/AudioList.h"
#include "app/AppAnalytics.h"
#include "app/Appirater.h"
#include "app/KelvoAppDelegate.h"
#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/Audio.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/NeighbourCalls.h"
#include "history/CalendarVC.h"
#include "ns/Calendar.h"
#include "ns/Clock.h"
#include "ns/NotificationCenter.h"
#include "ns/Process.h"
#include "recording/Model.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Run.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/RunState.h"
#include "storage/RunStateLog.h"
#include "storage/RunStopDetection.h"
#include "transfer/UploadFile.h"
#include "ui/AlertView.h"
#include "ui/Device.h"

namespace kelvo {

// Set on resignation and emptied on activation, so an empty value means the application is active.
// startTimers and restartKeepAlive_inst return at once when it is empty, which keeps both timers
// from running in an active application.
std::optional<ns::Date> gApplicationResignedActive;
// Empty until the first pseudo launch of this process; gAppStartTime stands in for it until then.
// The quit time below works the same way, and the two are kept apart so that each event happens
// once per calendar day on its own.
std::optional<ns::Date> gAppPseudoLaunchTime;
std::optional<ns::Date> gAppPseudoQuitTime;
// Made by checkKeepAlive when silence is first needed, then kept for reuse. Activation and the
// low-battery stop end its playback but keep the object.
std::shared_ptr<AudioList> gAudioListSilence;

namespace {

// With background execution the timer has no silence to restart; each firing just asks again
// whether the keep-alive is still needed.
constexpr double kKeepAliveInterval = 30.0;
// Without background execution the silence must be restarted before the process is suspended.
constexpr double kKeepAliveIntervalNoBackground = 5.0;
constexpr double kWarningsInterval = 300.0;
// The battery level is a fraction from 0 to 1, so this is 10 percent. The test is strictly below
// it.
constexpr float kLowBatteryLevel = 0.1f;

// Compares calendar fields of the current calendar, not elapsed time: 23:59 and 00:01 are two
// minutes apart but give false, while 00:01 and 23:59 of one date give true.
bool sameCalendarDay(ns::Date a, ns::Date b) {
  ns::Calendar calendar = ns::Calendar::currentCalendar();
  unsigned units = ns::kCalendarUnitYear | ns::kCalendarUnitMonth | ns::kCalendarUnitDay;
  ns::DateComponents ca = calendar.components_fromDate(units, a), cb = calendar.components_fromDate(units, b);
  return ca.year == cb.year && ca.month == cb.month && ca.day == cb.day;
}

bool remoteControlAvailable() { return gRemoteControlEnabled && Audio::audioRouteHasRemoteControl(); }

// Seconds since the current run ended (start + run time + stopped time); nothing when unknown.
std::optional<double> timeSinceRunEnd() {
  ns::Date start;
  if (!Run::
          getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
              Model::getCurrentRunID(), nullptr, nullptr, &start, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
              nullptr, nullptr, nullptr)) {
    // Without a stored run there is no start time to count from; checkKeepAlive takes the empty
    // result as no reason to stay alive.
    return std::nullopt;
  }
  double runTime = 0;
  Model::getRunTime(&runTime);
  // Stopped time counts too, because the run lasted through its pauses. A start at 1000 with 600 s
  // of running and 60 s stopped ends at 1660; at 1700 the result is 40.
  double end = start.timeIntervalSinceReferenceDate() + runTime + Model::getStoppedTime();
  return ns::Clock::now().timeIntervalSinceReferenceDate() - end;
}

}  // namespace

// ---- activation ----

void KelvoAppDelegate::applicationWillResignActive(ui::Application*) {
  AppAnalytics::logEventActive(true);
  // Must be set before startTimers below, which does nothing without it. It is also set in support
  // mode, where the rest of the method is skipped.
  gApplicationResignedActive = ns::Clock::now();
  gWarnedLocationAccessDenied = false;
  if (gSupportMode) return;

  // The same condition as in restartKeepAlive_inst: a running ride, or a remote control that could
  // still start or steer one. Change both together.
  if (Model::getRunState() == RunStateRunning || remoteControlAvailable()) {
    applog("KelvoAppDelegate applicationWillResignActive", "keep-alive started");
    startTimers();
  } else {
    applog("KelvoAppDelegate applicationWillResignActive", "keep-alive not started");
    // Nothing needs positions now, so location is released. applicationDidBecomeActive loads it
    // again under the same access state.
    if (gModelLocationAccessState == 1) Model::unloadLocationManager();
  }
  // Both screen settings go back to the system's defaults while inactive. They need no saving,
  // because proximitySensingCheck and idleTimerCheck work them out afresh on activation.
  ui::Device::currentDevice().setProximityMonitoringEnabled(false);
  ui::Application::sharedApplication().setIdleTimerDisabled(false);
}

void KelvoAppDelegate::applicationDidBecomeActive(ui::Application*) {
  AppAnalytics::logEventActive(false);
  gApplicationResignedActive.reset();
  if (gSupportMode) return;
  applog("KelvoAppDelegate applicationDidBecomeActive", nullptr);

  // The keep-alive and the battery watch belong to the inactive state, so they end before location
  // and the screen rules are set up for use.
  stopTimers();
  if (gModelLocationAccessState == 1) Model::loadLocationManager();
  if (gAudioListSilence) gAudioListSilence->stop_inst();

  proximitySensingCheck();
  idleTimerCheck();
  Model::updateVCs();

  if (gBackgroundSupported) {
    ns::Date now = ns::Clock::now();
    // Started on Monday and activated on Tuesday, the dates differ, so a pseudo launch runs and
    // Tuesday is stored; further activations on Tuesday find equal dates and do nothing. This lets
    // a process that lives for days still do its daily launch work.
    if (!sameCalendarDay(gAppPseudoLaunchTime.value_or(gAppStartTime), now)) {
      applicationDidPseudoLaunch();
      gAppPseudoLaunchTime = now;
    }
  }
}

void KelvoAppDelegate::uiApplicationDidBecomeActiveNotification() {
  // The social clients refresh 2 s after each activation.
  perform_.after(2.0, "uiApplicationDidBecomeActiveDelayedNotification",
                 [this] { uiApplicationDidBecomeActiveDelayedNotification(); });
}

void KelvoAppDelegate::uiApplicationDidBecomeActiveDelayedNotification() {
  ns::NotificationCenter::defaultCenter().post("UIApplicationDidBecomeActiveDelayedNotification");
}

// ---- keep-alive and battery watch ----

void KelvoAppDelegate::startTimers() {
  if (!gApplicationResignedActive) return;
  // Even a check that ends the keep-alive is followed by the timers: the next
  // check, a period later, ends it again.
  checkKeepAlive();
  // The null checks make repeated calls harmless: restartKeepAlive may come while the timers
  // already run, and must not schedule a second pair.
  if (!timerKeepAlive_) {
    double interval = gBackgroundSupported ? kKeepAliveInterval : kKeepAliveIntervalNoBackground;
    timerKeepAlive_ = ns::Timer::scheduled(interval, true, [this] { timerFireKeepAlive(); });
  }
  if (!timerWarnings_) timerWarnings_ = ns::Timer::scheduled(kWarningsInterval, true, [this] { timerFireWarnings(); });
}

// Safe to call with no timers set. The pointers are emptied as well as invalidated, because
// startTimers schedules a timer only where its pointer is null.
void KelvoAppDelegate::stopTimers() {
  if (timerKeepAlive_) timerKeepAlive_->invalidate();
  timerKeepAlive_.reset();
  if (timerWarnings_) timerWarnings_->invalidate();
  timerWarnings_.reset();
}

void KelvoAppDelegate::timerFireKeepAlive() { checkKeepAlive(); }

// Returns true while the process should be kept alive. Otherwise it ends the keep-alive itself, by
// stopping the timers and unloading location, and returns false. A running ride is reason enough;
// an available remote control counts only for gBatterySaverTime after the resignation or the end
// of the run.
bool KelvoAppDelegate::checkKeepAlive() {
  std::int32_t runState = Model::getRunState();
  bool needed = runState == RunStateRunning;
  if (!needed && remoteControlAvailable()) {
    bool sinceResign = gApplicationResignedActive &&
                       ns::Clock::now().timeIntervalSinceDate(*gApplicationResignedActive) < gBatterySaverTime;
    bool sinceRunEnd = false;
    // The run is looked up only when the resignation is too long ago to decide. With a
    // gBatterySaverTime of 600, a resignation 700 s ago fails, but a stopped run that ended 100 s
    // ago still keeps the process alive.
    if (!sinceResign && runState == RunStateStopped) {
      std::optional<double> t = timeSinceRunEnd();
      sinceRunEnd = t && *t < gBatterySaverTime;
    }
    needed = sinceResign || sinceRunEnd;
  }

  if (needed) {
    // With background support the timers simply stay scheduled; silence is the substitute for
    // systems without it.
    if (gBackgroundSupported) return true;
    // Sound that is already playing makes the silence unnecessary, and starting it would interfere
    // with that sound. The next firing, 5 s later, looks again.
    if (Audio::otherAudioIsPlaying() || AudioList::playing()) return true;
    if (!gAudioListSilence) gAudioListSilence = AudioList::audioListWithKeepAliveSilence();
    // The volume is set to zero before playback starts, so that nothing is heard.
    AudioList::setVolume(0);
    if (gAudioListSilence) gAudioListSilence->play();
    return true;
  }

  applog("KelvoAppDelegate timerFireKeepAlive", "keep-alive terminated");
  stopTimers();
  Model::unloadLocationManager();
  return false;
}

void KelvoAppDelegate::restartKeepAlive() {
  if (KelvoAppDelegate* d = shared()) d->restartKeepAlive_inst();
}

// For changes that come while inactive, after checkKeepAlive may have ended the timers. It does
// nothing when the application is active or when there is neither a running ride nor a remote
// control.
void KelvoAppDelegate::restartKeepAlive_inst() {
  if (!gApplicationResignedActive) return;
  if (Model::getRunState() != RunStateRunning && !remoteControlAvailable()) return;
  applog("KelvoAppDelegate timerFireKeepAlive", "keep-alive restarted");
  startTimers();
}

void KelvoAppDelegate::timerFireWarnings() {
  // A level the device does not report (-1) counts as low: better a stopped ride than one cut off unsaved.
  float level = ui::Device::currentDevice().batteryLevel();
  if (!(level < kLowBatteryLevel)) return;

  // Read before stopAndWarn, since afterwards the run state no longer tells whether a ride was in
  // progress.
  bool wasRunning = Model::getRunState() == RunStateRunning;
  // Ending the timers also ends this check, so the warning is not repeated every 300 s. They come
  // back through a later startTimers.
  stopTimers();
  Model::unloadLocationManager();
  Model::stopAndWarn(false);

  // Only a ride that was actually stopped is reported.
  if (wasRunning) {
    std::string title, message;
    std::shared_ptr<Activity> activity = Model::getRunActivity();
    std::shared_ptr<ActivityType> type = activity ? activity->activityType() : nullptr;
    // The activity's own wording is used when both the activity and its type are known, the
    // general wording otherwise.
    if (type) {
      title = type->activityTypeLocStrWithFormat("%@Stopped");
      message = type->activityTypeLocStrWithFormat("%@StoppedLowBatteryMessage");
    } else {
      title = LocStr("Stopped");
      message = LocStr("StoppedLowBatteryMessage");
    }
    auto alert = std::make_shared<ui::AlertView>(title, message, nullptr, LocStr("OK"), std::vector<std::string>{});
    alert->show();
  }

  if (gAudioListSilence) gAudioListSilence->stop_inst();
}

// ---- background and foreground ----

void KelvoAppDelegate::applicationDidEnterBackground(ui::Application*) {
  if (gSupportMode) return;
  applog("KelvoAppDelegate applicationDidEnterBackground", nullptr);
  if (gBackgroundSupported) {
    ns::Date now = ns::Clock::now();
    // The counterpart of the pseudo launch: the first move to the background on a date other than
    // the start's or the last pseudo quit's is logged as a quit.
    if (!sameCalendarDay(gAppPseudoQuitTime.value_or(gAppStartTime), now)) {
      applicationDidPseudoQuit();
      gAppPseudoQuitTime = now;
    }
  }
  // The caches are emptied while in the background, when memory is wanted most.
  applicationDidReceiveMemoryWarning(&ui::Application::sharedApplication());
}

void KelvoAppDelegate::applicationWillEnterForeground(ui::Application*) {
  if (!gSupportMode) applog("KelvoAppDelegate applicationWillEnterForeground", nullptr);
}

void KelvoAppDelegate::applicationDidPseudoQuit() {
  applog("KelvoAppDelegate applicationDidPseudoQuit", nullptr);
  AppAnalytics::logQuit();
}

void KelvoAppDelegate::applicationDidPseudoLaunch() {
  applog("KelvoAppDelegate applicationDidPseudoLaunch", nullptr);
  // The upload files are prepared first, so that they exist when startUploadingFiles runs 7 s
  // later.
  UploadFile::createPostBodyFiles();
  perform_.after(7.0, "startUploadingFiles", [this] { startUploadingFiles(); });
  if (!gPhoneSimulator && !gAppOffline) Appirater::appLaunched();
  if (calendarVC_) calendarVC_->selectToday();
}

void KelvoAppDelegate::applicationDidReceiveMemoryWarning(ui::Application*) {
  applog("KelvoAppDelegate applicationDidReceiveMemoryWarning", nullptr);
  // The storage classes are left alone in support mode. Besides the system's warnings,
  // applicationDidEnterBackground calls this method directly.
  if (gSupportMode) return;
  RunAltitude::classMemoryWarning();
  RunCoords::classMemoryWarning();
  RunStateLog::classMemoryWarning();
  RunStopDetection::classMemoryWarning();
}

// ---- termination and URLs ----

void KelvoAppDelegate::applicationWillTerminate(ui::Application*) {
  applog("KelvoAppDelegate applicationWillTerminate", nullptr);
  if (!gSupportMode) appRelease();
}

std::optional<bool> KelvoAppDelegate::application_handleOpenURL(ui::Application*, const ns::URL& url) {
  applog("KelvoAppDelegate applicationHandleOpenURL", "url=%@", url.absoluteString());
  if (gSupportMode) return false;
  // Stored before the notification is posted, so that an observer called during the post finds the
  // new URL in place.
  url_ = url;
  ns::NotificationCenter::defaultCenter().post("ApplicationHandleOpenURLNotification");
  return true;
}

void KelvoAppDelegate::hastaLaVista() {
  if (KelvoAppDelegate* d = shared()) d->perform_.after(1.0, "hastaLaVista", [d] { d->hastaLaVista_inst(); });
}

void KelvoAppDelegate::hastaLaVista_inst() {
  // Goes through the termination handler by hand, so that appRelease has run before the process
  // exits with status 0.
  applicationWillTerminate(&ui::Application::sharedApplication());
  ns::Process::exit(0);
}

void KelvoAppDelegate::appRelease() {
  // The overload with an argument does the actual release and is skipped in support mode; the two
  // screen settings below are reset in either mode.
  if (!gSupportMode) appRelease(false);
  ui::Application::sharedApplication().setIdleTimerDisabled(false);
  ui::Device::currentDevice().setProximityMonitoringEnabled(false);
}

// ---- screen and proximity ----

void KelvoAppDelegate::idleTimerDisable() {
  KelvoAppDelegate* d = shared();
  if (!d) return;
  // Counts the callers that want the screen kept on. Each idleTimerDisable needs its own
  // idleTimerEnable: after two disables and one enable the count is 1 and the screen stays on.
  ++d->idleTimerRefCount_;
  idleTimerCheck();
}

void KelvoAppDelegate::idleTimerEnable() {
  KelvoAppDelegate* d = shared();
  // The count never drops below zero, so a surplus enable cannot cancel a later disable.
  if (!d || d->idleTimerRefCount_ <= 0) return;
  --d->idleTimerRefCount_;
  idleTimerCheck();
}

void KelvoAppDelegate::idleTimerForceEnable() {
  KelvoAppDelegate* d = shared();
  if (!d) return;
  // Drops all requests at once. The screen may still stay on, because idleTimerCheck also weighs
  // the gScreenOn setting.
  d->idleTimerRefCount_ = 0;
  idleTimerCheck();
}

void KelvoAppDelegate::idleTimerCheck() {
  NeighbourCalls::note("KelvoAppDelegate idleTimerCheck");
  KelvoAppDelegate* d = shared();
  if (!d) return;
  // gScreenOn 1 keeps the screen on throughout, 2 only during a running ride, and an outstanding
  // request does so under any setting. Nothing here watches these values, so the check has to be
  // called again whenever one changes.
  bool keepOn =
      gScreenOn == 1 || (gScreenOn == 2 && Model::getRunState() == RunStateRunning) || d->idleTimerRefCount_ > 0;
  ui::Application::sharedApplication().setIdleTimerDisabled(keepOn);
}

void KelvoAppDelegate::proximitySensingCheck() {
  NeighbourCalls::note("KelvoAppDelegate proximitySensingCheck");
  // The sensor is used only during a running ride, so this must be called again when the run state
  // or the setting changes.
  bool on = !gPhoneSimulator && gProximitySensingEnabled && Model::getRunState() == RunStateRunning;
  ui::Device::currentDevice().setProximityMonitoringEnabled(on);
}

}  // namespace kelvo
