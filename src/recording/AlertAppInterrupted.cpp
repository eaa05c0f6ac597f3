/*
 * Builds the alert from localized strings and the current run's activity type, and keeps the
 * delegate object in one file-wide owner, which in turn holds the view. A click does not clear
 * that owner, so shownAlertView also asks the view whether it is still visible. Button 1, the one
 * after OK, opens the help tab.
 */
#include "recording/AlertAppInterrupted.h"

#include "foundation/AppShell.h"
#include "foundation/Identity.h"
#include "ns/Format.h"
#include "recording/Model.h"
#include "storage/ActivityType.h"
#include "storage/Run.h"

namespace kelvo {

static std::unique_ptr<AlertAppInterrupted> gAlertAppInterrupted;

void AlertAppInterrupted::showAlert() {
  gAlertAppInterrupted.reset();
  gAlertAppInterrupted = std::make_unique<AlertAppInterrupted>();
  std::string messageFmt;
  if (auto type = Run::activityTypeForRun(Model::getCurrentRunID())) {
    messageFmt = type->activityTypeLocStrWithFormat("%@InterruptedMessageFmt");
  }
  auto alert = std::make_shared<ui::AlertView>(ns::format(LocStr("AppInterruptedTitleFmt").c_str(), GetAppName()),
                                               ns::format(messageFmt.c_str(), GetAppName()), gAlertAppInterrupted.get(),
                                               LocStr("OK"), std::vector<std::string>{LocStr("LearnMoreButton")});
  gAlertAppInterrupted->alertView_ = alert;
  alert->show();
}

ui::AlertView* AlertAppInterrupted::shownAlertView() {
  ui::AlertView* view = gAlertAppInterrupted ? gAlertAppInterrupted->alertView_.get() : nullptr;
  return view && view->isVisible() ? view : nullptr;
}

AlertAppInterrupted::~AlertAppInterrupted() {
  // The view is shared and may outlive this object, so it must not keep a pointer to it.
  if (alertView_) alertView_->setDelegate(nullptr);
}

void AlertAppInterrupted::alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) {
  if (buttonIndex == 1) AppShell::selectHelpTabWithAnchor("#know");
}

}  // namespace kelvo
