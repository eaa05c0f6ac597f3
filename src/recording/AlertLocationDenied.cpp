/*
 * Shows a one-button alert whose text depends on the system version. The file-wide object is both
 * the view's delegate and the mark that alertShown reads, and a second request while it exists
 * does nothing.
 */
#include "recording/AlertLocationDenied.h"

#include "foundation/Identity.h"
#include "ns/Format.h"

namespace kelvo {

static std::unique_ptr<AlertLocationDenied> gAlertLocationDenied;

void AlertLocationDenied::showAlert() {
  if (gAlertLocationDenied) return;
  gAlertLocationDenied = std::make_unique<AlertLocationDenied>();
  // Major version 3 takes the first text, 4 and above the second.
  const char* messageKey =
      GetOSMajorVersionNumber() < 4 ? "LocationDeniedMessageRunAgain" : "LocationDeniedMessageVisitSettings";
  auto alert = std::make_shared<ui::AlertView>(
      LocStr("LocationDeniedTitle"), ns::format(LocStr(messageKey).c_str(), GetAppName()), gAlertLocationDenied.get(),
      std::nullopt, std::vector<std::string>{LocStr("OK")});
  gAlertLocationDenied->alertView_ = alert;
  alert->show();
}

void AlertLocationDenied::done() { gAlertLocationDenied.reset(); }

bool AlertLocationDenied::alertShown() { return gAlertLocationDenied != nullptr; }

ui::AlertView* AlertLocationDenied::shownAlertView() {
  ui::AlertView* view = gAlertLocationDenied ? gAlertLocationDenied->alertView_.get() : nullptr;
  return view && view->isVisible() ? view : nullptr;
}

AlertLocationDenied::~AlertLocationDenied() {
  if (alertView_) alertView_->setDelegate(nullptr);
}

// The index is ignored, as OK is the only button. done destroys this very object, so no member may
// be touched after it.
void AlertLocationDenied::alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t) { done(); }

}  // namespace kelvo
