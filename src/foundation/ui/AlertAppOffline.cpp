/*
 * Shows one alert at a time through a static object that is both its delegate and an owner of it,
 * and sends a tap on the second button to the settings tab.
 */
#include "foundation/ui/AlertAppOffline.h"

#include "foundation/AppShell.h"
#include "foundation/Identity.h"
#include "ns/Format.h"

namespace kelvo {

static std::unique_ptr<AlertAppOffline> gAlertAppOffline;

static constexpr int kSettingsTabNumber = 5;

void AlertAppOffline::showAlert() {
  // Destroying the previous object clears its alert's delegate pointer, which would otherwise
  // dangle.
  gAlertAppOffline.reset();
  gAlertAppOffline = std::make_unique<AlertAppOffline>();
  // The cancel title is the literal "OK", as it always was.
  auto alert = std::make_shared<ui::AlertView>(ns::format(LocStr("AppOfflineTitleFmt").c_str(), GetAppName()),
                                               ns::format(LocStr("AppOfflineMessageFmt").c_str(), GetAppName()),
                                               gAlertAppOffline.get(), std::string("OK"),
                                               std::vector<std::string>{LocStr("TabSettings")});
  gAlertAppOffline->alertView_ = alert;
  alert->show();
}

ui::AlertView* AlertAppOffline::shownAlertView() {
  ui::AlertView* view = gAlertAppOffline ? gAlertAppOffline->alertView_.get() : nullptr;
  // The object outlives a dismissed alert, so holding a view does not mean it is on screen.
  return view && view->isVisible() ? view : nullptr;
}

AlertAppOffline::~AlertAppOffline() {
  if (alertView_) alertView_->setDelegate(nullptr);
}

// Index 0 is the cancel button; 1 is the first of the other titles, here the settings one.
void AlertAppOffline::alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) {
  if (buttonIndex == 1) AppShell::selectTabWithTabNumber(kSettingsTabNumber);
}

}  // namespace kelvo
