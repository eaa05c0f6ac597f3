// The application after its launch: resigning and activating with the
// keep-alive and low-battery timers, pseudo launches and quits, cache purges,
// the screen and proximity rules, URLs and the end of the process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "announcements/AudioList.h"
#include "app/LaunchedAppSupport.h"
#include "foundation/Audio.h"
#include "history/CalendarVC.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "ns/Process.h"
#include "ns/Timer.h"
#include "platform/Environment.h"
#include "recording/Model.h"
#include "storage/SQLStatement.h"
#include "ui/Device.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Each search resumes one character past the last hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Fixture for the tests below that need the delegate already launched. Timers, clock and log are
// driven from the test body: events are injected through app(), and time passes when the run loop
// is run.
class LifecycleTest : public LaunchedAppTest {
 protected:
  void SetUp() override {
    LaunchedAppTest::SetUp();
    // Set between the base setup and launch(), so the launch already sees whether background
    // execution is supported.
    platform::Environment::current().backgroundSupported = background_;
    launch();
  }
  // The keep-alive has no flag of its own here: a null timer on the delegate means it is not
  // running.
  bool keepingAlive() const { return delegate_->timerKeepAlive() != nullptr; }
  // Only sets the conditions a remote needs: an audio route with a microphone, the remote enabled
  // and the saver time in seconds. It starts no timer, so call it before injectResignActive() or
  // restartKeepAlive().
  void plugHeadset(double batterySaverTime) {
    platform::Environment::current().audioRoute = "HeadphonesAndMicrophone";
    gRemoteControlEnabled = true;
    gBatterySaverTime = batterySaverTime;
  }
  bool background_ = true;
};

// The same fixture without background execution, where the keep-alive checks every 5 s and relies
// on playing silence.
class NoBackgroundLifecycleTest : public LifecycleTest {
 protected:
  void SetUp() override {
    // Must come before LifecycleTest::SetUp(), which copies the flag into the environment and
    // launches.
    background_ = false;
    LifecycleTest::SetUp();
  }
};

TEST_F(LifecycleTest, ResigningWithoutARideOrRemoteStartsNothing) {
  // Marks the log after the launch, so that the searches below cannot match lines the launch
  // wrote.
  markLog();
  app().injectResignActive();
  EXPECT_FALSE(keepingAlive());
  EXPECT_EQ(delegate_->timerWarnings(), nullptr);
  ASSERT_TRUE(gApplicationResignedActive.has_value());
  // An exact comparison works because the clock is a fake one and nothing has run the loop since
  // the resign.
  EXPECT_EQ(*gApplicationResignedActive, ns::Clock::now());
  std::string log = logSinceMark();
  EXPECT_NE(log.find("KelvoAppDelegate applicationWillResignActive, keep-alive not started"), std::string::npos) << log;
  EXPECT_FALSE(app().isIdleTimerDisabled());

  // Activation empties the optional again, so a set value means the application is inactive.
  app().injectBecomeActive();
  EXPECT_FALSE(gApplicationResignedActive.has_value());
  EXPECT_NE(logSinceMark().find("KelvoAppDelegate applicationDidBecomeActive"), std::string::npos);
}

// Keep-alive checks come every 30 s with background execution and every 5 s
// without; a headset's remote keeps the process alive for gBatterySaverTime
// after resigning, so the keep-alive ends at the first check at or past it.
struct KeepAliveCase {
  bool background;
  double interval;
  double batterySaverTime;
  double lastAlive;  // a moment at which the keep-alive still runs
  double ended;      // the first check that ends it
};

// Derives from LaunchedAppTest rather than LifecycleTest because the latter launches in SetUp(),
// and here the background setting comes from the parameter and has to be in place before the
// launch.
class KeepAliveTimingTest : public LaunchedAppTest, public ::testing::WithParamInterface<KeepAliveCase> {};

TEST_P(KeepAliveTimingTest, RemoteControlKeepsAliveUntilTheBatterySaverTime) {
  const KeepAliveCase& c = GetParam();
  platform::Environment::current().backgroundSupported = c.background;
  launch();
  platform::Environment::current().audioRoute = "Headset";
  gRemoteControlEnabled = true;
  gBatterySaverTime = c.batterySaverTime;

  markLog();
  // Taken before the event is injected; the moments of each case count from here, as do the timer
  // periods.
  ns::Date resigned = ns::Clock::now();
  app().injectResignActive();
  ASSERT_NE(delegate_->timerKeepAlive(), nullptr);
  EXPECT_DOUBLE_EQ(delegate_->timerKeepAlive()->timeInterval(), c.interval);
  ASSERT_NE(delegate_->timerWarnings(), nullptr);
  // The battery watch is a second timer that starts and ends with the keep-alive, at 300 s
  // whatever the check interval.
  EXPECT_DOUBLE_EQ(delegate_->timerWarnings()->timeInterval(), 300);
  EXPECT_NE(logSinceMark().find("applicationWillResignActive, keep-alive started"), std::string::npos);

  ns::RunLoop::main().runUntil(resigned.dateByAddingTimeInterval(c.lastAlive));
  EXPECT_NE(delegate_->timerKeepAlive(), nullptr) << "at " << c.lastAlive;
  // Not yet logged at lastAlive and logged exactly once at ended, which pins the end to a single
  // check between the two.
  EXPECT_EQ(count(logSinceMark(), "keep-alive terminated"), 0);
  ns::RunLoop::main().runUntil(resigned.dateByAddingTimeInterval(c.ended));
  EXPECT_EQ(delegate_->timerKeepAlive(), nullptr) << "at " << c.ended;
  EXPECT_EQ(delegate_->timerWarnings(), nullptr);
  EXPECT_EQ(count(logSinceMark(), "KelvoAppDelegate timerFireKeepAlive, keep-alive terminated"), 1);
  // Without background execution the silence kept the process alive meanwhile.
  EXPECT_EQ(gAudioListSilence != nullptr, !c.background);
}

// With checks every 30 s and a saver of 100 s, the check at 90 s is too early and the one at 120 s
// ends it. A saver of 90 s ends at the check at 90 s itself, so reaching the time is enough. With
// checks every 5 s, a saver of 7 s survives the check at 5 s and ends at 10 s.
INSTANTIATE_TEST_SUITE_P(Intervals, KeepAliveTimingTest,
                         ::testing::Values(KeepAliveCase{true, 30, 100, 119, 120},
                                           KeepAliveCase{false, 5, 100, 99, 100}, KeepAliveCase{true, 30, 90, 89, 90},
                                           KeepAliveCase{false, 5, 7, 4, 10}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, so the mode is part of the name: two cases share the saver
                           // time 100.
                           return ns::format("%s_saver%d", info.param.background ? "background" : "silence",
                                             static_cast<int>(info.param.batterySaverTime));
                         });

TEST_F(LifecycleTest, ARunningRideKeepsAliveAndTheFirstCheckAfterItsStopEndsIt) {
  Model::startAndWarn(false);
  ASSERT_EQ(Model::getRunState(), 1);
  app().injectResignActive();
  ASSERT_TRUE(keepingAlive());
  // 3600 s is a whole number of 30 s periods, so the next check falls 30 s after the stop: still
  // alive at 29 s, ended at 30 s. Without a remote the saver time grants no extra time.
  runFor(3600);
  EXPECT_TRUE(keepingAlive()) << "a running ride is kept alive without a remote";
  Model::stopAndWarn(false);
  runFor(29);
  EXPECT_TRUE(keepingAlive());
  runFor(1);
  EXPECT_FALSE(keepingAlive());
}

TEST_F(LifecycleTest, WithARemoteAStoppedRideKeepsAliveUntilTheSaverTimeAfterItsEnd) {
  plugHeadset(600);
  Model::startAndWarn(false);
  markLog();
  app().injectResignActive();
  ns::Date resigned = ns::Clock::now();
  runFor(1000);
  // Stopped from the headset while inactive: the resign lies 1000 s back, the ride's end now.
  Model::stopAndWarn(false);
  // The ride ends 1000 s after the resign. Being alive 599 s later, at 1599 s, shows that the
  // saver time of 600 s counts from the ride's end; counted from the resign it would have run out
  // at 600 s.
  ns::Date end = ns::Clock::now();
  ns::RunLoop::main().runUntil(end.dateByAddingTimeInterval(599));
  EXPECT_TRUE(keepingAlive());
  // Checks come every 30 s from the resign: the one at 1620 s is the first past the end + 600 s.
  ns::RunLoop::main().runUntil(resigned.dateByAddingTimeInterval(1619));
  EXPECT_TRUE(keepingAlive());
  ns::RunLoop::main().runUntil(resigned.dateByAddingTimeInterval(1620));
  EXPECT_FALSE(keepingAlive());
  EXPECT_EQ(count(logSinceMark(), "keep-alive terminated"), 1);
}

// Tries the restart with each condition lacking in turn: first while active, then inactive with
// neither ride nor remote, and last with a remote plugged in after the resign.
TEST_F(LifecycleTest, RestartingTheKeepAliveNeedsAnInactiveAppAndARideOrRemote) {
  KelvoAppDelegate::restartKeepAlive();
  EXPECT_FALSE(keepingAlive()) << "active";
  app().injectResignActive();
  KelvoAppDelegate::restartKeepAlive();
  EXPECT_FALSE(keepingAlive()) << "no ride, no remote";
  markLog();
  plugHeadset(600);
  KelvoAppDelegate::restartKeepAlive();
  EXPECT_TRUE(keepingAlive());
  EXPECT_NE(logSinceMark().find("KelvoAppDelegate timerFireKeepAlive, keep-alive restarted"), std::string::npos);
}

TEST_F(LifecycleTest, ARestartAfterTheSaverTimeChecksAtOnceAndAgainAPeriodLater) {
  plugHeadset(60);
  const ns::Date resigned = ns::Clock::now();
  app().injectResignActive();
  // The check at 60 s has ended the keep-alive, so at 100 s there are no timers and the saver time
  // is well past.
  ns::RunLoop::main().runUntil(resigned.dateByAddingTimeInterval(100));
  ASSERT_FALSE(keepingAlive());

  // Leaves the termination logged at 60 s out of the count at the end.
  markLog();
  KelvoAppDelegate::restartKeepAlive();
  std::string log = logSinceMark();
  const std::size_t restarted = log.find("KelvoAppDelegate timerFireKeepAlive, keep-alive restarted");
  const std::size_t terminated = log.find("KelvoAppDelegate timerFireKeepAlive, keep-alive terminated");
  ASSERT_NE(restarted, std::string::npos) << log;
  ASSERT_NE(terminated, std::string::npos) << log;
  // Both lines are there before the loop runs again, so restartKeepAlive() makes its first check
  // itself, after logging the restart.
  EXPECT_LT(restarted, terminated);
  // The check found the process no longer needed, and the timers are made all the same.
  ASSERT_TRUE(keepingAlive());
  EXPECT_DOUBLE_EQ(delegate_->timerKeepAlive()->timeInterval(), 30);
  ASSERT_NE(delegate_->timerWarnings(), nullptr);
  runFor(29);
  EXPECT_TRUE(keepingAlive());
  runFor(1);
  EXPECT_FALSE(keepingAlive());
  EXPECT_EQ(delegate_->timerWarnings(), nullptr);
  // One termination from the check inside the restart and one from the new timer's first firing 30
  // s later.
  EXPECT_EQ(count(logSinceMark(), "keep-alive terminated"), 2);
}

TEST_F(LifecycleTest, AppReleaseLeavesTheTimersToTheProcesssEnd) {
  Model::startAndWarn(false);
  app().injectResignActive();
  ASSERT_TRUE(keepingAlive());
  // Called directly, with the ride still running and the timers still scheduled. The host has to
  // forget the delegate afterwards, or TearDown() would release it a second time.
  delegate_->appRelease();
  EXPECT_TRUE(gSQLReleaseCalled);
  EXPECT_FALSE(app().isIdleTimerDisabled());
  EXPECT_FALSE(ui::Device::currentDevice().proximityMonitoringEnabled);
  EXPECT_TRUE(keepingAlive());
  // A check after the release finds nothing to keep alive and ends quietly.
  runFor(30);
  // The ride was not stopped by the test, so it is the release that lets this check end the
  // keep-alive.
  EXPECT_FALSE(keepingAlive());
  appHost_.forget();  // released already
}

TEST_F(LifecycleTest, TheOperationQueueLivesFromTheLaunchToTheRelease) {
  ASSERT_NE(delegate_->operationQueue(), nullptr);
  int ran = 0;
  KelvoAppDelegate::addOperation([&ran] { ++ran; });
  runFor(1);
  EXPECT_EQ(ran, 1);
  // The loop does not run between this call and the release, so the operation is still waiting
  // when the queue goes. The one added after the release finds no queue and is dropped.
  KelvoAppDelegate::addOperation([&ran] { ++ran; });
  delegate_->appRelease();
  EXPECT_EQ(delegate_->operationQueue(), nullptr);
  KelvoAppDelegate::addOperation([&ran] { ++ran; });
  runFor(1);
  EXPECT_EQ(ran, 1) << "the release cancels what waits, and nothing is queued after it";
  appHost_.forget();  // released already
}

TEST_F(NoBackgroundLifecycleTest, SilenceIsNotPlayedOverOtherAudio) {
  // While other audio plays, the timer keeps running but the silence is held back. Each check
  // looks again, so the silence starts within one 5 s period of the other audio's end.
  platform::Environment::current().otherAudioIsPlaying = true;
  Model::startAndWarn(false);
  app().injectResignActive();
  runFor(60);
  EXPECT_TRUE(keepingAlive());
  EXPECT_EQ(gAudioListSilence, nullptr);
  platform::Environment::current().otherAudioIsPlaying = false;
  runFor(5);
  EXPECT_NE(gAudioListSilence, nullptr);
}

// The battery watch stops the ride at a level below 0.1, and at a level the
// device does not report.
struct BatteryCase {
  float level;
  bool stops;
};

// The level is a parameter, and the fixture's launch with background execution is shared by all
// cases.
class LowBatteryTest : public LifecycleTest, public ::testing::WithParamInterface<BatteryCase> {};

TEST_P(LowBatteryTest, TheWatchStopsTheRideEveryFiveMinutesWhileInactive) {
  Model::startAndWarn(false);
  app().injectResignActive();
  // Changed after the resign: the level counts when the watch fires at 300 s, not when the timers
  // start.
  platform::Environment::current().batteryLevel = GetParam().level;
  runFor(299);
  EXPECT_EQ(Model::getRunState(), 1) << "the watch looks every 300 s";
  EXPECT_EQ(topAlert(), nullptr);
  runFor(1);
  // A sufficient level leaves ride, timers and alerts untouched, so nothing below applies.
  if (!GetParam().stops) {
    EXPECT_EQ(Model::getRunState(), 1);
    EXPECT_TRUE(keepingAlive());
    EXPECT_EQ(topAlert(), nullptr);
    return;
  }
  EXPECT_EQ(Model::getRunState(), 2);
  // Without a remote, nothing is left to keep alive once the ride is stopped, and both timers are
  // gone by the same moment.
  EXPECT_FALSE(keepingAlive());
  EXPECT_EQ(delegate_->timerWarnings(), nullptr);
  ui::AlertView* alert = topAlert();
  ASSERT_NE(alert, nullptr);
  // The selected activity of the cycling edition is a ride.
  EXPECT_EQ(alert->title(), "Ride Stopped");
  EXPECT_NE(alert->message().find("battery is low"), std::string::npos) << alert->message();
  ASSERT_EQ(alert->numberOfButtons(), 1);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");

  app().injectBecomeActive();
  Model::startAndWarn(false);
  EXPECT_EQ(Model::getRunState(), 1) << "the ride continues like any stopped ride";
}

// 0.0999 and 0.1 lie on either side of the limit, and 0.1 itself does not stop the ride.
INSTANTIATE_TEST_SUITE_P(Levels, LowBatteryTest,
                         ::testing::Values(BatteryCase{0.05f, true}, BatteryCase{-1.0f, true},
                                           BatteryCase{0.0999f, true}, BatteryCase{0.1f, false},
                                           BatteryCase{1.0f, false}),
                         [](const auto& info) {
                           // A minus sign is not allowed in a test name, so the unreported level
                           // gets a word. Others are scaled to whole numbers: 0.05 becomes
                           // level0500.
                           return info.param.level < 0
                                      ? std::string("unknown")
                                      : ns::format("level%04d", static_cast<int>(info.param.level * 10000));
                         });

TEST_F(LifecycleTest, ALowBatteryWithoutARideReportsNoStoppedRide) {
  // A saver time of 3600 s would still hold the keep-alive at 300 s, so its end there comes from
  // the battery watch alone.
  plugHeadset(3600);
  app().injectResignActive();
  platform::Environment::current().batteryLevel = 0.02f;
  runFor(300);
  EXPECT_FALSE(keepingAlive());
  EXPECT_EQ(topAlert(), nullptr);
}

TEST_F(LifecycleTest, ANewCalendarDayIsAPseudoLaunchOnceAndAPseudoQuitOnce) {
  // Moves both times back a day, so that the next background entry and the next activation find a
  // new calendar day.
  ns::Date yesterday = ns::Clock::now().dateByAddingTimeInterval(-86400);
  gAppPseudoLaunchTime = yesterday;
  gAppPseudoQuitTime = yesterday;
  // A baseline, as the launch may have selected today already; the pseudo launch has to add
  // exactly one.
  std::int32_t todays = delegate_->calendarVC()->selectTodayCount();
  markLog();
  app().injectEnterBackground();
  // The second entry finds the application in the background already and leaves no further log
  // line.
  app().injectEnterBackground();
  app().injectEnterForeground();
  app().injectResignActive();
  app().injectBecomeActive();
  settle();
  std::string log = logSinceMark();
  EXPECT_EQ(count(log, "KelvoAppDelegate applicationDidPseudoQuit"), 1) << log;
  EXPECT_EQ(count(log, "KelvoAppDelegate applicationDidPseudoLaunch"), 1) << log;
  EXPECT_EQ(count(log, "KelvoAppDelegate applicationDidEnterBackground"), 1) << log;
  EXPECT_EQ(count(log, "KelvoAppDelegate applicationWillEnterForeground"), 1) << log;
  EXPECT_EQ(delegate_->calendarVC()->selectTodayCount(), todays + 1);
  EXPECT_EQ(*gAppPseudoLaunchTime, ns::Clock::now());
  EXPECT_EQ(*gAppPseudoQuitTime, ns::Clock::now());
}

TEST_F(NoBackgroundLifecycleTest, WithoutBackgroundExecutionThereAreNoPseudoLaunches) {
  gAppPseudoLaunchTime = ns::Clock::now().dateByAddingTimeInterval(-86400);
  markLog();
  // The launch time is a day old here too, yet the activation logs no pseudo launch.
  app().injectResignActive();
  app().injectBecomeActive();
  EXPECT_EQ(count(logSinceMark(), "applicationDidPseudoLaunch"), 0);
}

TEST_F(LifecycleTest, TheDelayedActivationNoticeFollowsEachActivationByTwoSeconds) {
  std::vector<double> posts;
  ns::Date origin = ns::Clock::now();
  // The observer captures locals by reference and is therefore removed before the test ends.
  ns::NotificationCenter::defaultCenter().addObserver(
      this, "UIApplicationDidBecomeActiveDelayedNotification",
      [&](const ns::Notification&) { posts.push_back(ns::Clock::now().timeIntervalSinceDate(origin)); });
  app().injectResignActive();
  app().injectBecomeActive();
  runFor(10);
  app().injectResignActive();
  app().injectBecomeActive();
  runFor(5);
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  // The activations come at 0 s and 10 s, so the notices are due at 2 s and 12 s.
  EXPECT_EQ(posts, (std::vector<double>{2, 12}));
}

TEST_F(LifecycleTest, MemoryWarningsAndTheBackgroundPurgeTheSeriesCaches) {
  markLog();
  app().injectMemoryWarning();
  app().injectEnterBackground();
  std::string log = logSinceMark();
  // One line from the injected warning and one from entering the background, which runs the same
  // handler.
  EXPECT_EQ(count(log, "KelvoAppDelegate applicationDidReceiveMemoryWarning"), 2) << log;
  gSupportMode = true;
  app().injectMemoryWarning();
  app().injectEnterForeground();
  gSupportMode = false;
  // Read from the same mark, so the count includes the two earlier lines. Support mode still logs
  // the memory warning but not the return to the foreground.
  log = logSinceMark();
  EXPECT_EQ(count(log, "KelvoAppDelegate applicationDidReceiveMemoryWarning"), 3) << "logged in support mode too";
  EXPECT_EQ(count(log, "applicationWillEnterForeground"), 0);
}

// The table shows the settings' meaning: screenOn 0 lets the screen sleep, 1 holds it on, and 2
// holds it on while a ride runs. Proximity monitoring needs both its setting and a running ride.
TEST_F(LifecycleTest, TheScreenAndProximityRulesFollowTheSettingsAndTheRide) {
  struct Case {
    std::int32_t screenOn;
    std::int32_t proximity;
    bool running;
    bool screenStaysOn;
    bool proximityOn;
  };
  const Case cases[] = {
      {0, 0, false, false, false}, {0, 1, true, false, true}, {1, 0, false, true, false},
      {2, 1, false, false, false}, {2, 1, true, true, true},  {2, 0, true, true, false},
  };
  for (const Case& c : cases) {
    gScreenOn = c.screenOn;
    gProximitySensingEnabled = c.proximity;
    if (c.running) Model::startAndWarn(false);
    KelvoAppDelegate::idleTimerCheck();
    KelvoAppDelegate::proximitySensingCheck();
    EXPECT_EQ(app().isIdleTimerDisabled(), c.screenStaysOn) << c.screenOn << " " << c.running;
    EXPECT_EQ(ui::Device::currentDevice().proximityMonitoringEnabled, c.proximityOn) << c.proximity << " " << c.running;
    // Stops the ride so that the next case starts without a running one.
    if (c.running) Model::stopAndWarn(false);
  }
  // Long work holds the screen on, and unbalanced releases do not go below zero.
  gScreenOn = 0;
  KelvoAppDelegate::idleTimerDisable();
  EXPECT_TRUE(app().isIdleTimerDisabled());
  KelvoAppDelegate::idleTimerEnable();
  // One release too many. Were the count to fall to -1, the next idleTimerDisable() would bring it
  // only to 0 and the screen could sleep during long work.
  KelvoAppDelegate::idleTimerEnable();
  EXPECT_EQ(delegate_->idleTimerRefCount(), 0);
  EXPECT_FALSE(app().isIdleTimerDisabled());
  KelvoAppDelegate::idleTimerDisable();
  EXPECT_TRUE(app().isIdleTimerDisabled());
  // Resigning lets the screen sleep and turns proximity off.
  gProximitySensingEnabled = 1;
  Model::startAndWarn(false);
  KelvoAppDelegate::proximitySensingCheck();
  // The hold taken by the last idleTimerDisable() is still in place, and resigning overrides it.
  app().injectResignActive();
  EXPECT_FALSE(app().isIdleTimerDisabled());
  EXPECT_FALSE(ui::Device::currentDevice().proximityMonitoringEnabled);
}

TEST_F(LifecycleTest, SupportModeRefusesURLsAndKeepsNoTimers) {
  gSupportMode = true;
  int posted = 0;
  ns::NotificationCenter::defaultCenter().addObserver(this, "ApplicationHandleOpenURLNotification",
                                                      [&](const ns::Notification&) { ++posted; });
  // Refused and not posted: the single notification counted at the end belongs to the second
  // attempt.
  EXPECT_FALSE(app().injectOpenURL(*ns::URL::URLWithString("http://example.invalid/a.gpx")));
  Model::startAndWarn(false);
  app().injectResignActive();
  // A running ride in an inactive application would normally start the keep-alive; support mode
  // prevents it.
  EXPECT_FALSE(keepingAlive());
  gSupportMode = false;
  EXPECT_TRUE(app().injectOpenURL(*ns::URL::URLWithString("http://example.invalid/a.gpx")));
  EXPECT_EQ(posted, 1);
  ns::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(LifecycleTest, HastaLaVistaReleasesEverythingAndExitsASecondLater) {
  std::vector<int> exits;
  // The hook records the status in place of ending the test process. It refers to a local vector,
  // so it is cleared before the test returns.
  ns::Process::setExitHook([&](int status) { exits.push_back(status); });
  markLog();
  KelvoAppDelegate::hastaLaVista();
  // The two runs bracket the delay: nothing at 0.99 s, and exactly one exit with status 0 by 1.01
  // s.
  runFor(0.99);
  EXPECT_TRUE(exits.empty());
  runFor(0.02);
  ns::Process::setExitHook(nullptr);
  EXPECT_EQ(exits, std::vector<int>{0});
  std::string log = logSinceMark();
  EXPECT_NE(log.find("KelvoAppDelegate applicationWillTerminate"), std::string::npos) << log;
  EXPECT_FALSE(app().isIdleTimerDisabled());
  appHost_.forget();  // released already
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
