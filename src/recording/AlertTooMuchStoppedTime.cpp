#include "recording/AlertTooMuchStoppedTime.h"

#include "foundation/AppShell.h"
#include "foundation/Identity.h"
#include "ns/Format.h"
#include "recording/Model.h"
#include "storage/ActivityType.h"
#include "storage/Run.h"

namespace kelvo {

static std::unique_ptr<AlertTooMuchStoppedTime> gAlertTooMuchStoppedTime;

void AlertTooMuchStoppedTime::showAlert() {
  if (gAlertTooMuchStoppedTime) return;
  gAlertTooMuchStoppedTime = std::make_unique<AlertTooMuchStoppedTime>();
  std::string name = GetAppName();
  // The finished ride is called by its own activity's word, as the interrupted-ride alert calls it.
  auto type = Run::activityTypeForRun(Model::getCurrentRunID());
  const std::string messageFmt = type ? type->activityTypeLocStrWithFormat("ExcessiveStoppedTimeMessageFor%@Fmt")
                                      : LocStr("ExcessiveStoppedTimeMessageFmt");
  auto alert = std::make_shared<ui::AlertView>(
      ns::format(LocStr("ExcessiveStoppedTimeTitleFmt").c_str(), name), ns::format(messageFmt.c_str(), name, name),
      gAlertTooMuchStoppedTime.get(), LocStr("OK"), std::vector<std::string>{LocStr("LearnMoreButton")});
  gAlertTooMuchStoppedTime->alertView_ = alert;
  alert->show();
}

void AlertTooMuchStoppedTime::done() { gAlertTooMuchStoppedTime.reset(); }
bool AlertTooMuchStoppedTime::alertShown() { return gAlertTooMuchStoppedTime != nullptr; }

AlertTooMuchStoppedTime::~AlertTooMuchStoppedTime() {
  if (alertView_) alertView_->setDelegate(nullptr);
}

// Every answer clears the warning, so it can show again after the next ride.
void AlertTooMuchStoppedTime::alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) {
  if (buttonIndex == 1) AppShell::selectHelpTabWithAnchor("#know");
  done();
}

}  // namespace kelvo
