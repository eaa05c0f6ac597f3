/*
 * Runs the application in-process: a delegate is made and installed, finish-launching is injected,
 * and the main run loop is stepped against a fixed start time so that launch stages can be
 * reported and timed. start() has to come before runLaunch(), since it sets the start time and
 * stage counter that the stepping and report() measure against. launchForCommand() joins the
 * pieces: it launches, asks for a failure and, only when there is none, answers the alerts left
 * up. However the host ends, the application's pointer to the delegate is cleared before the
 * delegate is destroyed.
 */
#include "app/AppHost.h"

#include <optional>

#include "app/Appirater.h"
#include "app/KelvoAppDelegate.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/ui/NoButtonsAlertView.h"
#include "ns/Clock.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "ns/RunLoop.h"
#include "recording/AlertAppInterrupted.h"
#include "recording/AlertLocationDenied.h"
#include "recording/AlertNoFauxLocations.h"
#include "ui/AlertView.h"
#include "ui/Application.h"

namespace kelvo {

AppHost::AppHost() = default;

AppHost::~AppHost() {
  // Cleared only while the application still points at this host's delegate, so one installed by
  // someone else stays.
  if (delegate_ && ui::Application::sharedApplication().delegate() == delegate_.get()) {
    ui::Application::sharedApplication().setDelegate(nullptr);
  }
}

void AppHost::start(const ns::Value& options, const Watch& watch) {
  delegate_ = std::make_unique<KelvoAppDelegate>();
  ui::Application& app = ui::Application::sharedApplication();
  app.setDelegate(delegate_.get());
  start_ = ns::Clock::now();
  reportedStage_ = 0;
  app.injectFinishLaunching(options);
  report(watch);
}

void AppHost::runLaunch(double seconds, const Watch& watch) {
  ns::RunLoop& loop = ns::RunLoop::main();
  const bool fake = ns::Clock::isFake();
  // Half a step of slack absorbs rounding in the repeated addition: for 10 s the end is 10.005, so
  // the step near 10.00 runs and the one near 10.01 does not.
  const double end = seconds + kLaunchStep / 2;
  for (double t = kLaunchStep; t <= end; t += kLaunchStep) {
    if (watch.stopWhen && watch.stopWhen()) break;
    // Counted from the start, not from the present time, so a late step does not push back those
    // after it.
    const ns::Date until = start_.dateByAddingTimeInterval(t);
    // On the fake clock a step with nothing due would only move the clock, and
    // the next step that runs something moves it as far: the launch goes from
    // timer to timer, each still reported at the end of its own step.
    if (fake && t + kLaunchStep <= end && !loop.hasReadyWork()) {
      const std::optional<ns::Date> next = loop.nextTimerDate();
      // A timer due exactly at the step's end still runs in this step. The last step is exempt
      // from skipping, so the clock is moved to the requested end.
      if (!next || *next > until) continue;
    }
    loop.runUntil(until);
    report(watch);
  }
}

void AppHost::launch(double seconds, const ns::Value& options, const Watch& watch) {
  start(options, watch);
  runLaunch(seconds, watch);
}

namespace {
bool gOfflineRequested = false;
}  // namespace

void AppHost::setOfflineRequested(bool offline) { gOfflineRequested = offline; }

void AppHost::report(const Watch& watch) {
  const std::int32_t stage = launchStage();
  // Offline for this process alone, over the setting the launch loaded: the settings row keeps what the
  // settings screen stored.
  if (gOfflineRequested && stage >= 3 && !gAppOffline) {
    // Set before the stages are reported, so a callback for stage 3 already sees the application
    // offline.
    gAppOffline = true;
    ns::NotificationCenter::defaultCenter().post("SettingsOfflineChangedNotification");
  }
  // One step may pass several stages: going from 1 to 3 reports 2 and then 3.
  while (reportedStage_ < stage) {
    ++reportedStage_;
    if (watch.stageReached) watch.stageReached(reportedStage_, ns::Clock::now().timeIntervalSinceDate(start_));
  }
  if (watch.stepped) watch.stepped();
}

std::string AppHost::launchFailure() const {
  if (gNoButtonAlert) return "the database was written by a newer release";
  if (gSupportMode) return "the application started in support mode";
  if (!delegate_ || delegate_->launchStage() < 5 || !delegate_->tabBarController()) {
    return ns::format("the launch stopped at stage %d", launchStage());
  }
  return "";
}

std::string AppHost::launchForCommand() {
  const bool fake = ns::Clock::isFake();
  Watch watch;
  // The two flags end the wait too, because launchFailure() fails on them whatever the stage.
  if (!fake) watch.stopWhen = [this] { return launchStage() >= 5 || gNoButtonAlert || gSupportMode; };
  launch(fake ? kLaunchRunTime : kRealLaunchLimit, ns::Value(), watch);
  std::string failure = launchFailure();
  if (failure.empty()) answerLaunchAlerts(true);
  return failure;
}

const std::vector<AppHost::LaunchAlert>& AppHost::launchAlerts() {
  static const std::vector<LaunchAlert> alerts = {
      {"the rate prompt", [](const KelvoAppDelegate&) { return gAlertView.get(); }, Appirater::kLaterButtonIndex},
      {"a ride cut short", [](const KelvoAppDelegate&) { return AlertAppInterrupted::shownAlertView(); }, 0},
      {"no recorded locations", [](const KelvoAppDelegate&) { return AlertNoFauxLocations::shownAlertView(); }, 0},
      {"no GPS", [](const KelvoAppDelegate& d) { return d.alertNoGPS(); }, 0},
      {"location access denied", [](const KelvoAppDelegate&) { return AlertLocationDenied::shownAlertView(); }, 0},
  };
  return alerts;
}

bool AppHost::isLaunchAlert(const ui::View* view) const {
  // A null view must be refused here: an alert that is not up is null in the table and would match
  // it.
  if (!delegate_ || !view) return false;
  for (const LaunchAlert& a : launchAlerts())
    if (a.shown(*delegate_) == view) return true;
  return false;
}

void AppHost::answerLaunchAlerts(bool waitForRateCheck) {
  if (!delegate_) return;
  if (waitForRateCheck) ns::RunLoop::main().runUntil([] { return !Appirater::checkInProgress(); }, kRateCheckLimit);
  // Collected first and answered afterwards, because an answer can change which alerts are up and
  // what shown() returns. The shared pointers keep the views alive meanwhile.
  std::vector<std::pair<std::shared_ptr<ui::View>, std::int32_t>> answers;
  for (const std::shared_ptr<ui::View>& view : ui::Application::sharedApplication().visibleAlerts()) {
    for (const LaunchAlert& a : launchAlerts())
      if (a.shown(*delegate_) == view.get()) answers.emplace_back(view, a.leaveButton);
  }
  for (const auto& [view, index] : answers) {
    auto* alert = static_cast<ui::AlertView*>(view.get());
    // An earlier answer may already have taken this one down.
    if (!alert->isVisible()) continue;
    applog("AppHost answerLaunchAlerts", "\"%@\" answered \"%@\"", alert->title(), alert->buttonTitleAtIndex(index));
    alert->userClickedButtonAtIndex(index);
  }
}

void AppHost::release() {
  if (!delegate_) return;
  delegate_->appRelease();
  forget();
}

void AppHost::forget() {
  if (!delegate_) return;
  ui::Application& app = ui::Application::sharedApplication();
  if (app.delegate() == delegate_.get()) app.setDelegate(nullptr);
  delegate_.reset();
}

std::int32_t AppHost::launchStage() const { return delegate_ ? delegate_->launchStage() : 0; }

}  // namespace kelvo
