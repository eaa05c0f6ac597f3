#pragma once
// ui::Application: the process's one application object. Knows its windows
// (registered by ui::Window, not owned), holds the alerts and action sheets
// on screen until they are dismissed, records the URLs the application opens,
// and takes injected lifecycle events, which it passes to its delegate
// (not owned).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ns/URL.h"
#include "ns/Value.h"
#include "ui/Responder.h"
#include "ui/Touch.h"

namespace ui {

class Application;
class View;
class Window;

enum ApplicationState { kApplicationStateActive = 0, kApplicationStateInactive, kApplicationStateBackground };
enum StatusBarStyle { kStatusBarStyleDefault = 0, kStatusBarStyleBlackTranslucent, kStatusBarStyleBlackOpaque };
enum InterfaceOrientation {
  kInterfaceOrientationPortrait = 1,
  kInterfaceOrientationPortraitUpsideDown = 2,
  kInterfaceOrientationLandscapeLeft = 4,
  kInterfaceOrientationLandscapeRight = 3,
};

struct ApplicationDelegate {
  virtual ~ApplicationDelegate() = default;
  virtual void applicationDidFinishLaunching(Application*) {}
  virtual std::optional<bool> application_didFinishLaunchingWithOptions(Application*, const ns::Value&) {
    return std::nullopt;
  }
  virtual void applicationWillResignActive(Application*) {}
  virtual void applicationDidBecomeActive(Application*) {}
  virtual void applicationDidEnterBackground(Application*) {}
  virtual void applicationWillEnterForeground(Application*) {}
  virtual void applicationWillTerminate(Application*) {}
  virtual void applicationDidReceiveMemoryWarning(Application*) {}
  virtual std::optional<bool> application_handleOpenURL(Application*, const ns::URL&) { return std::nullopt; }
  virtual void remoteControlReceivedWithEvent(Event*) {}
};

class Application : public Responder {
  KELVO_CLASS_NAMED("UIApplication", Responder)
 public:
  static Application& sharedApplication();
  static bool exists();
  // Drops the application object (windows, alerts, delegate, recorded URLs).
  static void resetForTesting();

  ApplicationDelegate* delegate() const { return delegate_; }
  void setDelegate(ApplicationDelegate* delegate) { delegate_ = delegate; }
  ApplicationState applicationState() const { return state_; }

  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool on) { idleTimerDisabled_ = on; }
  std::int32_t applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(std::int32_t n) { badge_ = n; }
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
  void setStatusBarHidden_animated(bool hidden, bool) { statusBarHidden_ = hidden; }
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(StatusBarStyle style) { statusBarStyle_ = style; }
  void setStatusBarStyle_animated(StatusBarStyle style, bool) { statusBarStyle_ = style; }
  InterfaceOrientation statusBarOrientation() const { return statusBarOrientation_; }
  void setStatusBarOrientation(InterfaceOrientation o) { statusBarOrientation_ = o; }
  bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
  void setNetworkActivityIndicatorVisible(bool on) { networkActivity_ = on; }
  bool applicationSupportsShakeToEdit() const { return shakeToEdit_; }
  void setApplicationSupportsShakeToEdit(bool on) { shakeToEdit_ = on; }
  void beginReceivingRemoteControlEvents() { remoteControl_ = true; }
  void endReceivingRemoteControlEvents() { remoteControl_ = false; }
  bool isReceivingRemoteControlEvents() const { return remoteControl_; }
  // Background tasks are counted only; the id is never 0 (the invalid id).
  std::uint32_t beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
  void endBackgroundTask(std::uint32_t identifier);
  std::size_t backgroundTaskCount() const { return backgroundTasks_.size(); }
  double backgroundTimeRemaining() const { return 600; }

  // Opening URLs is recorded; web, mail, phone and message URLs and the schemes of the
  // installed applications (Environment) are answered.
  bool openURL(const ns::URL& url);
  bool canOpenURL(const ns::URL& url) const;
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }

  // Windows: the key window, else the first window.
  Window* keyWindow() const;
  const std::vector<Window*>& windows() const { return windows_; }
  void registerWindow(Window* window);
  void unregisterWindow(Window* window);
  void setKeyWindow(Window* window) { keyWindow_ = window; }
  void sendEvent(Event* event);

  // Alerts and action sheets on screen, the newest last.
  void presentAlert(std::shared_ptr<View> alert);
  void dismissAlert(const View* alert);
  const std::vector<std::shared_ptr<View>>& visibleAlerts() const { return alerts_; }
  View* topAlert() const { return alerts_.empty() ? nullptr : alerts_.back().get(); }

  // Injected events, each passed to the delegate and then posted as the platform's notification
  // ("UIApplicationDidBecomeActiveNotification" and its kin) on the default centre.
  void injectFinishLaunching(const ns::Value& options);
  void injectResignActive();
  void injectBecomeActive();
  void injectEnterBackground();  // resigns active first when active
  void injectEnterForeground();  // then becomes active
  void injectMemoryWarning();
  void injectTerminate();
  bool injectOpenURL(const ns::URL& url);
  void injectRemoteControlEvent(EventSubtype subtype);

 private:
  Application() = default;
  friend struct std::default_delete<Application>;
  ~Application() override;

  ApplicationDelegate* delegate_ = nullptr;
  ApplicationState state_ = kApplicationStateInactive;
  bool idleTimerDisabled_ = false;
  std::int32_t badge_ = 0;
  bool statusBarHidden_ = false;
  StatusBarStyle statusBarStyle_ = kStatusBarStyleDefault;
  InterfaceOrientation statusBarOrientation_ = kInterfaceOrientationPortrait;
  bool networkActivity_ = false;
  bool shakeToEdit_ = true;
  bool remoteControl_ = false;
  std::uint32_t nextTask_ = 1;
  std::vector<std::uint32_t> backgroundTasks_;
  std::vector<std::string> openedURLs_;
  std::vector<Window*> windows_;
  Window* keyWindow_ = nullptr;
  std::vector<std::shared_ptr<View>> alerts_;
};

}  // namespace ui
