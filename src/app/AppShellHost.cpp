/*
 * Connects the lower layers to the application: calls made through AppShell reach one host object,
 * which passes them to the delegate's class methods or to AppAnalytics. A few answers are worked
 * out here from the delegate's state, and these cope with there being no delegate. Registration
 * also installs the ride neighbours' host and the upgrade's upload-file function, so it has to run
 * before a lower layer relies on any of them.
 */
#include "app/AppShellHost.h"

#include "app/AppAnalytics.h"
#include "app/KelvoAppDelegate.h"
#include "app/RideNeighboursHost.h"
#include "foundation/AppShell.h"
#include "storage/SQLUpgradeFuncs.h"
#include "transfer/UploadFile.h"
#include "ui/TabBarController.h"

namespace kelvo {
namespace {

class KelvoAppShellHost final : public AppShell::Host {
 public:
  void idleTimerDisable() override { KelvoAppDelegate::idleTimerDisable(); }
  void idleTimerEnable() override { KelvoAppDelegate::idleTimerEnable(); }
  void idleTimerCheck() override { KelvoAppDelegate::idleTimerCheck(); }
  void idleTimerForceEnable() override { KelvoAppDelegate::idleTimerForceEnable(); }
  void proximitySensingCheck() override { KelvoAppDelegate::proximitySensingCheck(); }
  void restartKeepAlive() override { KelvoAppDelegate::restartKeepAlive(); }
  bool selectTabWithTabNumber(std::int32_t tabNumber) override {
    return KelvoAppDelegate::selectTabWithTabNumber(tabNumber);
  }
  void selectHelpTabWithAnchor(const std::string& anchor) override {
    KelvoAppDelegate::selectHelpTabWithAnchor(anchor);
  }
  void selectTabPresentRun(std::int32_t runID) override { KelvoAppDelegate::selectTabPresentRun(runID); }
  void landscapeInit() override { KelvoAppDelegate::landscapeInit(); }
  void hastaLaVista() override { KelvoAppDelegate::hastaLaVista(); }
  // Only the presence of a value counts, not what the value is.
  bool applicationResignedActive() override { return gApplicationResignedActive.has_value(); }
  // Having no delegate and having no URL give the same empty answer. Reading leaves the URL in
  // place; clearOpenedURL() removes it.
  std::optional<std::string> openedURL() override {
    KelvoAppDelegate* d = KelvoAppDelegate::shared();
    if (!d || !d->url()) return std::nullopt;
    return d->url()->absoluteString();
  }
  void clearOpenedURL() override {
    if (KelvoAppDelegate* d = KelvoAppDelegate::shared()) d->setUrl(std::nullopt);
  }
  // Answers false, with nothing presented, when the delegate, the tab bar or a selected tab is
  // absent. The caller has to check this, since the controller handed in is then simply let go.
  bool presentModalOverSelectedTab(std::shared_ptr<ui::ViewController> controller) override {
    KelvoAppDelegate* d = KelvoAppDelegate::shared();
    ui::TabBarController* tabs = d ? d->tabBarController() : nullptr;
    ui::ViewController* selected = tabs ? tabs->selectedViewController() : nullptr;
    if (!selected) return false;
    selected->presentModalViewController_animated(std::move(controller), true);
    return true;
  }
  void logEventAddActivity(std::int32_t activityTypeID) override { AppAnalytics::logEventAddActivity(activityTypeID); }
  void logEventRegister() override { AppAnalytics::logEventRegister(); }
  void logEventRunStart_when(std::int32_t runID, ns::Date when) override {
    AppAnalytics::logEventRunStart_when(runID, when);
  }
  void logEventRunStop_when(std::int32_t runID, ns::Date when) override {
    AppAnalytics::logEventRunStop_when(runID, when);
  }
  void logEventRunDone_when(std::int32_t runID, ns::Date when) override {
    AppAnalytics::logEventRunDone_when(runID, when);
  }
  void logEventRunReset_when(std::int32_t runID, ns::Date when) override {
    AppAnalytics::logEventRunReset_when(runID, when);
  }
  void logEventRunReview_when(std::int32_t runID, ns::Date when) override {
    AppAnalytics::logEventRunReview_when(runID, when);
  }
};

}  // namespace

void registerAppShellHost() {
  // A function-local static lives until the process ends, so the pointer given to AppShell
  // outlasts every delegate. Calling this again hands over the same object.
  static KelvoAppShellHost host;
  AppShell::setHost(&host);
  registerRideNeighboursHost();
  registerUpgradeWork();
}

// The function is handed over as a pointer, so the storage code can rewrite upload files without
// depending on the transfer code.
void registerUpgradeWork() { SQLUpgradeSetRegisterUploadFilesFix(UploadFile::urlEncodeRegisterUploadFileParams); }

}  // namespace kelvo
