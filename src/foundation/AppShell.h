#pragma once
// AppShell: what the layers below the application shell ask of it — the
// delegate's class methods (screen-on hold and checks, proximity, tab and help
// selection, landscape screens, quit) and the event log's entries that read the
// whole system. The shell (app/) registers its host when the application
// delegate is made; until then every call does nothing, as the delegate's own
// class methods do when there is no delegate. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ns/Date.h"

namespace ui {
class ViewController;
}

namespace kelvo {

class AppShell {
 public:
  // What the shell implements; the calls below forward to it.
  class Host {
   public:
    virtual ~Host() = default;
    virtual void idleTimerDisable() = 0;
    virtual void idleTimerEnable() = 0;
    virtual void idleTimerCheck() = 0;
    virtual void idleTimerForceEnable() = 0;
    virtual void proximitySensingCheck() = 0;
    virtual void restartKeepAlive() = 0;
    virtual bool selectTabWithTabNumber(std::int32_t tabNumber) = 0;
    virtual void selectHelpTabWithAnchor(const std::string& anchor) = 0;
    virtual void selectTabPresentRun(std::int32_t runID) = 0;
    virtual void landscapeInit() = 0;
    virtual void hastaLaVista() = 0;
    virtual bool applicationResignedActive() = 0;
    // The URL the application was handed and has not passed on yet.
    virtual std::optional<std::string> openedURL() { return std::nullopt; }
    virtual void clearOpenedURL() {}
    // Modal presentation over the tab bar's selected screen; false without one.
    virtual bool presentModalOverSelectedTab(std::shared_ptr<ui::ViewController>) { return false; }
    virtual void logEventAddActivity(std::int32_t activityTypeID) = 0;
    virtual void logEventRegister() = 0;
    virtual void logEventRunStart_when(std::int32_t runID, ns::Date when) = 0;
    virtual void logEventRunStop_when(std::int32_t runID, ns::Date when) = 0;
    virtual void logEventRunDone_when(std::int32_t runID, ns::Date when) = 0;
    virtual void logEventRunReset_when(std::int32_t runID, ns::Date when) = 0;
    virtual void logEventRunReview_when(std::int32_t runID, ns::Date when) = 0;
  };

  // The shell's host (it lives as long as the process), or nullptr to take it away.
  static void setHost(Host* host);
  static Host* host();

  // Keeps the device from sleeping (long database work) until idleTimerEnable.
  static void idleTimerDisable();
  static void idleTimerEnable();
  // Screen-on and proximity rules after a change of the run state or a setting.
  static void idleTimerCheck();
  static void idleTimerForceEnable();
  static void proximitySensingCheck();
  static void restartKeepAlive();
  // False when there is no tab bar or no such tab.
  static bool selectTabWithTabNumber(std::int32_t tabNumber);
  static void selectHelpTabWithAnchor(const std::string& anchor);
  static void selectTabPresentRun(std::int32_t runID);
  static void landscapeInit();
  // Ends the process after 1 s.
  static void hastaLaVista();
  // Whether the application has resigned active and not become active again
  // (the timed screens then leave their labels alone). False without a shell.
  static bool applicationResignedActive();
  static std::optional<std::string> openedURL();
  static void clearOpenedURL();
  static bool presentModalOverSelectedTab(std::shared_ptr<ui::ViewController> controller);
};

}  // namespace kelvo
