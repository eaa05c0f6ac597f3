#pragma once
// AppHost: starts the application as the phone's runner does and ends it, for
// everything that hosts it in-process: the commands, the tests and the
// benchmarks. It makes the delegate, hands it to the shared application,
// delivers finish-launching, runs the staged launch on the main run loop and,
// at the end, releases every class. (AppShellHost is another thing: the
// shell's answers to the layers below.)
//
// One at a time per process, on the main thread. The host owns the delegate;
// it stays alive until release() or the host's end. The process entry's steps
// (KelvoMain.h) are the caller's: a command takes them, a test harness sets up
// the log and the launch time itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ns/Date.h"
#include "ns/Value.h"

namespace ui {
class AlertView;
class View;
}  // namespace ui

namespace kelvo {

class KelvoAppDelegate;

class AppHost {
 public:
  // How far one launch step moves the clock, and so how finely stages are timed.
  static constexpr double kLaunchStep = 0.01;
  // Long enough for the launch to end on the fake clock: stage 5's last
  // delayed work comes 7 s after it.
  static constexpr double kLaunchRunTime = 10.0;

  // What a launch run reports while it goes; every member may be empty.
  struct Watch {
    // Each stage once, when it is first seen, with its time since the start.
    std::function<void(std::int32_t stage, double seconds)> stageReached;
    // After finish-launching and after every step, once the stages are reported.
    std::function<void()> stepped;
    // Ends the run before its time when it answers true.
    std::function<bool()> stopWhen;
  };

  AppHost();
  // Lets go of a delegate that was not released; the classes are not released
  // here, since a failure may be on its way out.
  ~AppHost();
  AppHost(const AppHost&) = delete;
  AppHost& operator=(const AppHost&) = delete;

  // Makes the delegate and delivers finish-launching with `options` (stage 1
  // runs inside it); the clock does not move.
  void start(const ns::Value& options = {}, const Watch& watch = {});
  // Runs the main loop in steps of kLaunchStep until `seconds` after the start.
  void runLaunch(double seconds, const Watch& watch = {});
  // start, then runLaunch.
  void launch(double seconds = kLaunchRunTime, const ns::Value& options = {}, const Watch& watch = {});

  // Empty when the launch stands at stage 5 with its tab bar; otherwise why it does not.
  std::string launchFailure() const;

  // The launch a command waits for before it drives the application. On the
  // fake clock it runs kLaunchRunTime, so stage 5's delayed work is over; on the
  // real clock until stage 5 or a stop (kRealLaunchLimit at most), stage 5's
  // delayed work then running during the command as on the phone. The launch's
  // alerts are then answered (answerLaunchAlerts). Answers launchFailure().
  std::string launchForCommand();
  static constexpr double kRealLaunchLimit = 60.0;

  // The alerts a launch may leave up for the rider, all of them: none asks
  // anything a command needs, and a command has no rider to answer them. Each
  // comes with the button that leaves things as leaving it up would (not now;
  // nothing is stored). A launch that cannot go on (support mode, a database
  // of a newer release) is no alert of this list: it is launchFailure(), and
  // every command ends with it.
  struct LaunchAlert {
    const char* what;  // for the log
    ui::AlertView* (*shown)(const KelvoAppDelegate&);
    std::int32_t leaveButton;
  };
  static const std::vector<LaunchAlert>& launchAlerts();
  // Whether `view` is one of them while it is up: a command that reads alerts
  // as its own answers (an import's refusal) passes over it.
  bool isLaunchAlert(const ui::View* view) const;

  // Every command answers each launch alert the same way, as leaving it up
  // would, and goes on. With `waitForRateCheck`, the launch's rate check is let
  // end first (kRateCheckLimit at most), so its prompt cannot come up later in
  // the command.
  void answerLaunchAlerts(bool waitForRateCheck);
  static constexpr double kRateCheckLimit = 30.0;

  // Releases every class as the application does at its end and lets go of
  // the delegate. Does nothing when nothing is launched.
  void release();
  // Lets go of a delegate that has released the classes itself (after terminate).
  void forget();

  // The command line's --offline: once the launch has read the settings, the
  // host turns the setting on for this process (variable and notification, not
  // the settings row), so every later launch step and screen sees it.
  static void setOfflineRequested(bool offline);

  KelvoAppDelegate* delegate() const { return delegate_.get(); }
  std::int32_t launchStage() const;
  // When finish-launching was delivered.
  ns::Date launchStart() const { return start_; }

 private:
  void report(const Watch& watch);

  std::unique_ptr<KelvoAppDelegate> delegate_;
  ns::Date start_;
  std::int32_t reportedStage_ = 0;
};

}  // namespace kelvo
