/*
 * Keeps the process's single application object and turns injected events into state changes,
 * delegate calls and notifications. Where an event changes the state, the new state is stored
 * first, then the delegate is told, then the notification is posted, so both kinds of listener
 * read the new value. Windows are held as plain pointers and must be unregistered before they go
 * away, while alerts are shared and stay alive as long as they are listed.
 */
#include "ui/Application.h"

#include <algorithm>

#include "Environment.h"
#include "ns/Log.h"
#include "ns/NotificationCenter.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace ui {

static std::unique_ptr<Application> gApplication;

static void postNotification(const char* name) { ns::NotificationCenter::defaultCenter().post(name); }

// Made on first use. After resetForTesting the next call makes a new object, so a reference kept
// from before must not be used.
Application& Application::sharedApplication() {
  if (!gApplication) gApplication.reset(new Application());
  return *gApplication;
}

// Answers without creating the object, which sharedApplication would do.
bool Application::exists() { return gApplication != nullptr; }

void Application::resetForTesting() { gApplication.reset(); }

Application::~Application() {
  // Windows outlive a reset in tests: they must not reach back into a dead application.
  auto alerts = std::move(alerts_);
  // The alerts go while the other members still exist, and anything their destructors ask of this
  // object finds the list already empty.
  alerts.clear();
}

// The handler is not kept and so never called. The first task gets 1, the next 2.
std::uint32_t Application::beginBackgroundTaskWithExpirationHandler(std::function<void()>) {
  backgroundTasks_.push_back(nextTask_);
  return nextTask_++;
}

// Ending a task twice, or one never begun, is logged and changes nothing.
void Application::endBackgroundTask(std::uint32_t identifier) {
  auto it = std::find(backgroundTasks_.begin(), backgroundTasks_.end(), identifier);
  if (it == backgroundTasks_.end()) {
    ns::Log("Application endBackgroundTask: no task %@", identifier);
    return;
  }
  backgroundTasks_.erase(it);
}

// Schemes are compared exactly, first with the built-in ones and then with those the environment
// lists as installed.
bool Application::canOpenURL(const ns::URL& url) const {
  const std::string& s = url.scheme();
  if (s == "http" || s == "https" || s == "mailto" || s == "tel" || s == "sms") return true;
  const auto& installed = platform::Environment::current().installedURLSchemes;
  return std::find(installed.begin(), installed.end(), s) != installed.end();
}

// The URL is recorded even when the answer is false, and the answer is all the caller gets:
// nothing is launched here.
bool Application::openURL(const ns::URL& url) {
  openedURLs_.push_back(url.absoluteString());
  return canOpenURL(url);
}

Window* Application::keyWindow() const {
  if (keyWindow_) return keyWindow_;
  return windows_.empty() ? nullptr : windows_.front();
}

// A window registered twice is listed once and keeps its first place, which matters because
// keyWindow falls back to the front one.
void Application::registerWindow(Window* window) {
  if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void Application::unregisterWindow(Window* window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
  // Without this keyWindow would go on returning the removed window instead of falling back.
  if (keyWindow_ == window) keyWindow_ = nullptr;
}

void Application::sendEvent(Event* event) {
  if (!event) return;
  if (event->type() == kEventTypeRemoteControl) {
    if (delegate_) delegate_->remoteControlReceivedWithEvent(event);
    return;
  }
  deliverTouches(event);
}

void Application::presentAlert(std::shared_ptr<View> alert) {
  if (!alert) return;
  // An alert already listed keeps its place and is not moved to the top.
  if (std::find(alerts_.begin(), alerts_.end(), alert) == alerts_.end()) alerts_.push_back(std::move(alert));
}

void Application::dismissAlert(const View* alert) {
  auto it = std::find_if(alerts_.begin(), alerts_.end(), [&](auto& a) { return a.get() == alert; });
  if (it == alerts_.end()) return;
  auto keep = *it;  // the alert may be running its own dismissal
  alerts_.erase(it);
}

void Application::injectFinishLaunching(const ns::Value& options) {
  if (delegate_) {
    // No value means the delegate leaves launching to the plain callback. A returned false is
    // still an answer, so the plain callback is then skipped.
    if (!delegate_->application_didFinishLaunchingWithOptions(this, options).has_value())
      delegate_->applicationDidFinishLaunching(this);
  }
  postNotification("UIApplicationDidFinishLaunchingNotification");
  injectBecomeActive();
}

// Acts only from the active state, so an application already inactive or in the background sends
// nothing.
void Application::injectResignActive() {
  if (state_ != kApplicationStateActive) return;
  state_ = kApplicationStateInactive;
  if (delegate_) delegate_->applicationWillResignActive(this);
  postNotification("UIApplicationWillResignActiveNotification");
}

void Application::injectBecomeActive() {
  if (state_ == kApplicationStateActive) return;
  state_ = kApplicationStateActive;
  if (delegate_) delegate_->applicationDidBecomeActive(this);
  postNotification("UIApplicationDidBecomeActiveNotification");
}

// An active application passes through inactive first, so the delegate hears resign-active and
// then enter-background. A second call does nothing.
void Application::injectEnterBackground() {
  injectResignActive();
  if (state_ == kApplicationStateBackground) return;
  state_ = kApplicationStateBackground;
  if (delegate_) delegate_->applicationDidEnterBackground(this);
  postNotification("UIApplicationDidEnterBackgroundNotification");
}

// From the background the state goes through inactive to active; from inactive only the
// become-active step is sent.
void Application::injectEnterForeground() {
  if (state_ == kApplicationStateBackground) {
    state_ = kApplicationStateInactive;
    if (delegate_) delegate_->applicationWillEnterForeground(this);
    postNotification("UIApplicationWillEnterForegroundNotification");
  }
  injectBecomeActive();
}

void Application::injectMemoryWarning() {
  if (delegate_) delegate_->applicationDidReceiveMemoryWarning(this);
  postNotification("UIApplicationDidReceiveMemoryWarningNotification");
}

void Application::injectTerminate() {
  if (delegate_) delegate_->applicationWillTerminate(this);
  postNotification("UIApplicationWillTerminateNotification");
}

// Without a delegate, or when it gives no answer, the URL counts as not handled.
bool Application::injectOpenURL(const ns::URL& url) {
  if (!delegate_) return false;
  return delegate_->application_handleOpenURL(this, url).value_or(false);
}

void Application::injectRemoteControlEvent(EventSubtype subtype) {
  // The event lives on the stack, so the delegate may use the pointer only during the call.
  Event event(kEventTypeRemoteControl, subtype, 0);
  sendEvent(&event);
}

}  // namespace ui
