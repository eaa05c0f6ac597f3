#include "messaging/ShareVC.h"

#include <bitset>

#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Identity.h"
#include "foundation/NeighbourCalls.h"
#include "messaging/AutoMessage.h"
#include "messaging/EmailUpdates.h"
#include "messaging/EmailUpdatesShareVC.h"
#include "ns/Format.h"
#include "recording/Model.h"
#include "storage/Run.h"
#include "ui/NavigationController.h"

namespace kelvo {

namespace {

// The flow's mode and ride, and the delegate of its forms.
struct ShareVCGlobals : EmailUpdatesShareVCDelegate {
  bool forOnDone = false;
  std::int32_t runID = -1;
  std::shared_ptr<EmailUpdatesShareVC> emailUpdatesShareVC;

  void finishAndUploadLinks(std::int32_t flags) {
    if (forOnDone) Model::doneAndWarn_discard_autoSendMessages(false, false, false);
    if ((flags & ShareVC::kShareEmailUpdates) &&
        EmailUpdates::emailUpdatesAutoMessageTypeHasMapLink(kAutoMessageTypeOnDone, false))
      Run::uploadKMLFileForRun(runID);
    if ((flags & ShareVC::kShareEmailUpdates) &&
        EmailUpdates::emailUpdatesAutoMessageTypeHasGPXLink(kAutoMessageTypeOnDone, false))
      Run::uploadGPXFileForRun(runID);
  }
  void emailUpdatesShareVCSubmit(EmailUpdatesShareVC* vc) override {
    applog("ShareVCGlobals emailUpdatesShareVCSubmit", "emailUpdates");
    EmailUpdates::sendEmailMessage_subject_toList_autoMessageType(vc->message(), vc->subject(), vc->toList(),
                                                                  kAutoMessageTypeOnDone);
    finishAndUploadLinks(ShareVC::kShareEmailUpdates);
  }
  bool emailUpdatesShareVCCancel(EmailUpdatesShareVC*) override {
    if (forOnDone) Model::doneAndWarn_discard_autoSendMessages(false, false, false);
    return true;
  }
  bool share() {
    std::int32_t count = 0;
    std::int32_t flags = forOnDone ? ShareVC::getShowFlagsForOnDone(&count) : ShareVC::getShowFlagsForShare(&count);
    if (count == 0) return false;
    if (count > 1 || flags != ShareVC::kShareEmailUpdates) {
      // The menu of several services comes with the social clients.
      applog("ShareVCGlobals share", "no form for services %d", flags);
      return false;
    }
    if (emailUpdatesShareVC) emailUpdatesShareVC->setDelegate(nullptr);
    emailUpdatesShareVC = std::make_shared<EmailUpdatesShareVC>();
    emailUpdatesShareVC->setDelegate(this);
    emailUpdatesShareVC->setToList(EmailUpdates::toList());
    emailUpdatesShareVC->setSubject(Run::emailSubjectForRun_runFileType(runID, 0));
    emailUpdatesShareVC->setMessage(
        AutoMessage::autoMessageForRun_transport_type(runID, kAutoMessageTransportEmail, kAutoMessageTypeOnDone)
            ->string());
    return AppShell::presentModalOverSelectedTab(std::make_shared<ui::NavigationController>(emailUpdatesShareVC));
  }
};

std::unique_ptr<ShareVCGlobals> gShareVCGlobals;

std::int32_t countFlags(std::int32_t flags) { return static_cast<std::int32_t>(std::bitset<4>(flags).count()); }

}  // namespace

void ShareVC::classInit() { gShareVCGlobals = std::make_unique<ShareVCGlobals>(); }

void ShareVC::classRelease() {
  if (gShareVCGlobals && gShareVCGlobals->emailUpdatesShareVC)
    gShareVCGlobals->emailUpdatesShareVC->setDelegate(nullptr);
  gShareVCGlobals.reset();
}

std::int32_t ShareVC::getShowFlagsForShare(std::int32_t* pCount) {
  // Twitter, Facebook and Dailymile join when their clients can say they are set up.
  std::int32_t flags = EmailUpdates::emailUpdatesFullyEnabled() ? kShareEmailUpdates : 0;
  if (pCount) *pCount = countFlags(flags);
  return flags;
}

std::int32_t ShareVC::getShowFlagsForOnDone(std::int32_t* pCount) {
  // Without recipients the on-done e-mail goes nowhere, so it is no reason to stop the finish.
  bool emailOn = EmailUpdates::emailUpdatesFullyEnabled() && EmailUpdates::emailUpdatesFullyEnabledWithToList() &&
                 EmailUpdates::sendOnDone();
  bool asks = emailOn && EmailUpdates::promptOnDone();
  std::int32_t flags = asks && emailOn ? kShareEmailUpdates : 0;
  if (pCount) *pCount = countFlags(flags);
  return flags;
}

bool ShareVC::shareForShareWithRunID(std::int32_t runID) {
  if (!gShareVCGlobals) return false;
  gShareVCGlobals->forOnDone = false;
  gShareVCGlobals->runID = runID;
  return gShareVCGlobals->share();
}

bool ShareVC::shareForOnDoneWithRunID(std::int32_t runID) {
  NeighbourCalls::note(ns::format("ShareVC shareForOnDoneWithRunID %d", runID));
  if (!gShareVCGlobals) return false;
  gShareVCGlobals->forOnDone = true;
  gShareVCGlobals->runID = runID;
  return gShareVCGlobals->share();
}

}  // namespace kelvo
