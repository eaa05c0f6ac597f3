/*
 * Shows and updates one transfer's progress alert and gives up its alert, connection and awake
 * hold, each step checking that its resource is still there, so the destructor can follow an
 * explicit finish without undoing anything twice.
 */
#include "transfer/TransferRequest.h"

#include <vector>

#include "foundation/AppShell.h"
#include "foundation/Identity.h"
#include "foundation/ui/ProgressAlertView.h"

namespace kelvo {

TransferRequest::~TransferRequest() {
  if (connection) connection->cancel();
  if (progressAlertView_) {
    // Cleared before the dismissal, which could otherwise call back into an owner being destroyed.
    progressAlertView_->setDelegate(nullptr);
    progressAlertView_->dismissWithClickedButtonIndex_animated(0, false);
  }
  releaseIdleTimer();
}

void TransferRequest::holdIdleTimer() {
  if (idleTimerHeld_) return;
  idleTimerHeld_ = true;
  AppShell::idleTimerDisable();
}

void TransferRequest::releaseIdleTimer() {
  // Neither flag is ever reset: hold, release, hold, release makes one disable and one enable.
  if (!idleTimerHeld_ || idleTimerReleased_) return;
  idleTimerReleased_ = true;
  AppShell::idleTimerEnable();
}

void TransferRequest::showProgressAlert(const std::string& title, ui::AlertViewDelegate* delegate) {
  progressAlertView_ = ProgressAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
      title, "", delegate, LocStr("Cancel"), std::vector<std::string>{});
  if (progressAlertView_) progressAlertView_->show();
}

void TransferRequest::setProgress(float progress) {
  if (progressAlertView_) progressAlertView_->setProgress(progress);
}

bool TransferRequest::isProgressAlert(const ui::AlertView* alert) const {
  return progressAlertView_ && alert == progressAlertView_.get();
}

// Dropping the reference makes a later closeAlert return early instead of dismissing the tapped
// alert again.
void TransferRequest::forgetProgressAlert() { progressAlertView_.reset(); }

void TransferRequest::closeAlert() {
  if (!progressAlertView_) return;
  auto alert = std::move(progressAlertView_);
  alert->setDelegate(nullptr);
  alert->dismissWithClickedButtonIndex_animated(0, true);
}

void TransferRequest::closeConnection() {
  if (!connection) return;
  // Emptying the member first makes a nested call during cancel return at once.
  auto closing = std::move(connection);
  closing->cancel();
}

}  // namespace kelvo
