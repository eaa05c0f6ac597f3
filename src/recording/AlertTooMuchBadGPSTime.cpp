#include "recording/AlertTooMuchBadGPSTime.h"

#include "foundation/AppShell.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "ns/Format.h"
#include "recording/Model.h"
#include "storage/ActivityType.h"
#include "storage/Run.h"

namespace kelvo {

static std::unique_ptr<AlertTooMuchBadGPSTime> gAlertTooMuchBadGPSTime;

void AlertTooMuchBadGPSTime::showAlertWithBadGPSTime(double badGPSTime) {
  if (gAlertTooMuchBadGPSTime) return;
  gAlertTooMuchBadGPSTime = std::make_unique<AlertTooMuchBadGPSTime>();
  // The finished ride is called by its own activity's word, as the interrupted-ride alert calls it.
  auto type = Run::activityTypeForRun(Model::getCurrentRunID());
  const std::string messageFmt =
      type ? type->activityTypeLocStrWithFormat("GPSErrorsMessageFor%@Fmt") : LocStr("GPSErrorsMessageFmt");
  auto alert = std::make_shared<ui::AlertView>(
      LocStr("GPSErrorsTitle"),
      ns::format(messageFmt.c_str(), TimeIntervalFormatter::stringFromTimeInterval_unlimited(badGPSTime, false)),
      gAlertTooMuchBadGPSTime.get(), LocStr("OK"), std::vector<std::string>{LocStr("LearnMoreButton")});
  gAlertTooMuchBadGPSTime->alertView_ = alert;
  alert->show();
}

void AlertTooMuchBadGPSTime::done() { gAlertTooMuchBadGPSTime.reset(); }
bool AlertTooMuchBadGPSTime::alertShown() { return gAlertTooMuchBadGPSTime != nullptr; }

AlertTooMuchBadGPSTime::~AlertTooMuchBadGPSTime() {
  if (alertView_) alertView_->setDelegate(nullptr);
}

// Every answer clears the warning, so it can show again after the next ride.
void AlertTooMuchBadGPSTime::alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) {
  if (buttonIndex == 1) AppShell::selectHelpTabWithAnchor("#gps");
  done();
}

}  // namespace kelvo
