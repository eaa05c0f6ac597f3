/*
 * Asks the rider to confirm a start or a resume. The file-wide object is the view's delegate and
 * also the mark that the question is open: while it exists, another request to show does nothing.
 * Button 1 hands over to Model::startAndWarn, and any other answer goes to done.
 */
#include "recording/AlertBadGPSStatus.h"

#include "foundation/Identity.h"
#include "recording/Model.h"

namespace kelvo {

static std::unique_ptr<AlertBadGPSStatus> gAlertBadGPSStatus;

void AlertBadGPSStatus::showAlertForContinue(bool continue_) {
  if (gAlertBadGPSStatus) return;
  gAlertBadGPSStatus = std::make_unique<AlertBadGPSStatus>();
  auto alert = std::make_shared<ui::AlertView>(
      LocStr("BadGPSStatusTitle"), LocStr(continue_ ? "BadGPSStatusContinue" : "BadGPSStatusStart"),
      gAlertBadGPSStatus.get(), LocStr("Cancel"), std::vector<std::string>{LocStr(continue_ ? "Continue" : "Start")});
  gAlertBadGPSStatus->alertView_ = alert;
  alert->show();
}

void AlertBadGPSStatus::done() {
  if (!gAlertBadGPSStatus) return;
  // Dismissed by a start while still on screen: take the view away too.
  std::shared_ptr<ui::AlertView> view = gAlertBadGPSStatus->alertView_;
  // The object goes before the dismissal: its destructor clears the view's delegate, so the
  // dismissal cannot come back here as a click.
  gAlertBadGPSStatus.reset();
  if (view && view->isVisible()) view->dismissWithClickedButtonIndex_animated(view->cancelButtonIndex(), false);
}

bool AlertBadGPSStatus::alertShown() { return gAlertBadGPSStatus != nullptr; }

AlertBadGPSStatus::~AlertBadGPSStatus() {
  if (alertView_) alertView_->setDelegate(nullptr);
}

void AlertBadGPSStatus::alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) {
  if (buttonIndex == 1) {
    // The start dismisses this alert itself.
    Model::startAndWarn(true);
  } else {
    done();
  }
}

}  // namespace kelvo
