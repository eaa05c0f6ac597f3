#pragma once
// KelvoAppDelegate: the application delegate. Brings the system up in five
// stages, each started from the main run loop after a delay (window and
// accelerometer; device, support request and database check; upgrade,
// preferences, class initialisers, run state and tab bar; launch image away;
// first work), owns the tab bar and the landscape screens, and releases every
// class at the end. The lifecycle callbacks, keep-alive and battery watch live
// in KelvoAppDelegate+Lifecycle.cpp.
//
// One instance per process, owned by the host (the command line or a test) and
// registered as the shared application's delegate; the class methods find it
// there and do nothing when there is none. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ns/Date.h"
#include "ns/Object.h"
#include "ns/PerformQueue.h"
#include "ns/Timer.h"
#include "ns/URL.h"
#include "ns/Value.h"
#include "runscreen/GraphsVCDelegate.h"
#include "runscreen/MapVCDelegate.h"
#include "ui/Accelerometer.h"
#include "ui/AlertView.h"
#include "ui/Application.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

namespace kelvo {

class ActivityIndicatorAlertView;
class CalendarNC;
class CalendarVC;
class GraphsVC;
class HelpVC;
class MapVC;
class NoButtonsAlertView;
class SupportModeBackgroundVC;

// Launch state of the process (set by the stages, read by the lifecycle and the tests).
extern std::int32_t gAccReadCount;
extern bool gSupportModeRequest;
extern bool gAppInitStage2Called;
extern bool gDeviceHasNoGPS;
extern std::shared_ptr<SupportModeBackgroundVC> gSupportModeBackgroundVC;
extern std::shared_ptr<NoButtonsAlertView> gNoButtonAlert;
extern std::int32_t gDeviceOrientation;

class AudioList;

// Lifecycle state of the process.
// When the application last resigned active; empty while it is active.
extern std::optional<ns::Date> gApplicationResignedActive;
// The last pseudo launch and pseudo quit; empty counts as the launch time.
extern std::optional<ns::Date> gAppPseudoLaunchTime;
extern std::optional<ns::Date> gAppPseudoQuitTime;
// The silent clip list that keeps a process without background execution alive; made once.
extern std::shared_ptr<AudioList> gAudioListSilence;

// The platform-facing application class; it adds nothing of its own.
using KelvoApplication = ui::Application;

class KelvoAppDelegate : public ns::Object,
                         public ui::ApplicationDelegate,
                         public ui::TabBarControllerDelegate,
                         public ui::AccelerometerDelegate,
                         public ui::AlertViewDelegate,
                         public MapVCDelegate,
                         public GraphsVCDelegate {
  KELVO_CLASS(KelvoAppDelegate, ns::Object)

 public:
  KelvoAppDelegate();
  ~KelvoAppDelegate() override;
  KelvoAppDelegate(const KelvoAppDelegate&) = delete;
  KelvoAppDelegate& operator=(const KelvoAppDelegate&) = delete;

  // The delegate of the shared application, or nullptr.
  static KelvoAppDelegate* shared();

  // ---- launch ----
  std::optional<bool> application_didFinishLaunchingWithOptions(ui::Application*, const ns::Value& options) override;
  void appInitStage1();
  void appInitStage2();
  void appInitStage3();
  void appInitStage4();
  void appInitStage5();
  void loadPreferences();
  // Stage 3 from the preferences to the launch count, which writes in one transaction.
  void loadAndInitClasses();
  void animateCaseAway();
  void finishedCaseAnimation_finished_context(const std::string& animationID, bool finished, void* context);
  void startReadingAccelerometer();
  void stopReadingAccelerometer();
  void accelerometer_didAccelerate(ui::Accelerometer*, const ui::Acceleration& acceleration) override;
  void alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) override;

  // Release of every class, in the fixed order; verbose logs the last steps.
  static void appRelease(bool verbose);
  // The operation queue, made at the start of stage 3 and cancelled and dropped with the classes. Nothing
  // adds operations; one would run on the main run loop's next pass. Without a queue an operation is dropped.
  static void addOperation(std::function<void()> operation);
  ns::PerformQueue* operationQueue() const { return operationQueue_.get(); }

  // Stage 5's delayed work.
  void updateTwitterFriendsTimeline();
  void updateFacebookWall();
  void updateDailymilePersonEntries();
  void updateEmailUpdatesMailbox();
  void analyticsInit();
  void startUploadingFiles();

  // Diagnostics without callers.
  void recalculateAltitudes() {}
  void dumpRunSummaries() {}
  void compareRunTimes();

  // The highest stage started so far (0 before stage 1); the host prints the stages with it.
  std::int32_t launchStage() const { return launchStage_; }

  // ---- tab bar (KelvoAppDelegate+Tabs.cpp) ----
  void tabInit();
  // The tab number of a tab screen or its container; raises for anything else.
  std::int32_t tabNumberFromVC(const ui::ViewController* viewController);
  std::shared_ptr<ui::ViewController> viewControllerWithTabNumber_pIndex(std::int32_t tabNumber, std::int32_t* pIndex);
  static bool selectTabWithTabNumber(std::int32_t tabNumber);
  bool selectTabWithTabNumber_inst(std::int32_t tabNumber);
  void tabReorder(std::vector<std::shared_ptr<ui::ViewController>> order);
  static void selectHelpTabWithAnchor(const std::string& anchor);
  static void selectTabPresentRun(std::int32_t runID);
  void selectTabPresentRun_inst(std::int32_t runID);
  void pushVCToMore(const std::shared_ptr<ui::ViewController>& viewController);
  void popToCalendarVCWithCalendarNC(CalendarNC* calendarNC);
  void pushToCalendarVCWithCalendarNC(CalendarNC* calendarNC);
  void setNavigationBarStyle(ui::View* view);

  std::optional<bool> tabBarController_shouldSelectViewController(ui::TabBarController*, ui::ViewController*) override;
  void tabBarController_didSelectViewController(ui::TabBarController*, ui::ViewController*) override;
  void tabBarController_willBeginCustomizingViewControllers(
      ui::TabBarController*, const std::vector<std::shared_ptr<ui::ViewController>>&) override;
  void tabBarController_didEndCustomizingViewControllers_changed(
      ui::TabBarController*, const std::vector<std::shared_ptr<ui::ViewController>>& viewControllers,
      bool changed) override;

  // Landscape mode: turning the device on the run screen shows the map or the graphs.
  static void landscapeInit();
  void landscapeInit_inst();
  void didRotate();
  void finishedAnimation_finished_context(const std::string& animationID, bool finished, void* context);
  void showViewController(ui::ViewController* viewController);
  void hideViewController(ui::ViewController* viewController);
  void showNavigationController(ui::NavigationController* navigationController);
  void hideNavigationController(ui::NavigationController* navigationController);
  bool graphsVCViewWillAppear(GraphsVC*) override { return didRotateCalled_; }
  bool mapVCViewWillAppear(MapVC*) override { return didRotateCalled_; }

  // ---- lifecycle (KelvoAppDelegate+Lifecycle.cpp) ----
  void applicationWillResignActive(ui::Application*) override;
  void applicationDidBecomeActive(ui::Application*) override;
  void applicationDidEnterBackground(ui::Application*) override;
  void applicationWillEnterForeground(ui::Application*) override;
  void applicationDidReceiveMemoryWarning(ui::Application*) override;
  void applicationWillTerminate(ui::Application*) override;
  std::optional<bool> application_handleOpenURL(ui::Application*, const ns::URL& url) override;

  // Keeps the device from sleeping (long database work) until idleTimerEnable.
  static void idleTimerDisable();
  static void idleTimerEnable();
  // Screen-on and proximity rules after a change of the run state or a setting.
  static void idleTimerCheck();
  static void idleTimerForceEnable();
  static void proximitySensingCheck();
  static void restartKeepAlive();
  void restartKeepAlive_inst();
  // Keep-alive and low-battery timers while inactive.
  void startTimers();
  void stopTimers();
  void timerFireKeepAlive();
  void timerFireWarnings();
  // A new calendar day counts as a new launch or quit for a process living on in the background.
  void applicationDidPseudoLaunch();
  void applicationDidPseudoQuit();
  void uiApplicationDidBecomeActiveNotification();
  void uiApplicationDidBecomeActiveDelayedNotification();
  // Ends the process after 1 s.
  static void hastaLaVista();
  void hastaLaVista_inst();
  // Release of every class at termination (not in support mode).
  void appRelease();

  // ---- fields ----
  ui::Window* window() const { return window_.get(); }
  ui::TabBarController* tabBarController() const { return tabBarController_.get(); }
  std::int32_t idleTimerRefCount() const { return idleTimerRefCount_; }
  ns::Timer* timerKeepAlive() const { return timerKeepAlive_.get(); }
  ns::Timer* timerWarnings() const { return timerWarnings_.get(); }
  ui::NavigationController* mapNC() const { return mapNC_.get(); }
  MapVC* mapVC() const { return mapVC_.get(); }
  GraphsVC* graphsVC() const { return graphsVC_.get(); }
  CalendarVC* calendarVC() const { return calendarVC_.get(); }
  HelpVC* helpVC() const { return helpVC_.get(); }
  bool didRotateCalled() const { return didRotateCalled_; }
  ui::ImageView* defaultImageView() const { return defaultImageView_.get(); }
  ActivityIndicatorAlertView* aiaView() const { return aiaView_.get(); }
  const ns::Value& launchOptions() const { return launchOptions_; }
  const std::optional<ns::URL>& url() const { return url_; }
  void setUrl(std::optional<ns::URL> url) { url_ = std::move(url); }
  ui::AlertView* alertNoGPS() const { return alertNoGPS_.get(); }
  bool offMore() const { return offMore_; }
  double presentDelay() const { return presentDelay_; }

 private:
  static void releaseClasses();
  // The keep-alive rule; false when it ended the keep-alive.
  bool checkKeepAlive();
  void presentRunLevel1();
  void presentRunLevel2();
  void presentRunLevel3();
  ui::View* tabBarView() const;

  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ui::TabBarController> tabBarController_;
  std::int32_t idleTimerRefCount_ = 0;
  std::shared_ptr<ui::NavigationController> mapNC_;
  std::shared_ptr<MapVC> mapVC_;
  std::shared_ptr<GraphsVC> graphsVC_;
  std::shared_ptr<CalendarVC> calendarVC_;
  std::shared_ptr<HelpVC> helpVC_;
  bool didRotateCalled_ = false;
  std::unique_ptr<ns::Timer> timerKeepAlive_;
  std::unique_ptr<ns::Timer> timerWarnings_;
  std::shared_ptr<ui::ImageView> defaultImageView_;
  std::shared_ptr<ActivityIndicatorAlertView> aiaView_;
  ns::Value launchOptions_;
  std::optional<ns::URL> url_;
  std::shared_ptr<ui::AlertView> alertNoGPS_;
  bool offMore_ = false;
  std::int32_t presentRunID_ = 0;
  std::int32_t presentRouteID_ = 0;
  std::int32_t presentCompetitorID_ = 0;
  bool presentPathOnly_ = false;
  std::shared_ptr<ui::NavigationController> presentNavigationController_;
  double presentDelay_ = 0;

  std::int32_t launchStage_ = 0;
  std::unique_ptr<ns::PerformQueue> operationQueue_;
  ns::PerformQueue perform_;
};

}  // namespace kelvo
