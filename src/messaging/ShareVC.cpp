#include "messaging/ShareVC.h"

#include <bitset>

#include "foundation/Analytics.h"
#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Identity.h"
#include "foundation/NeighbourCalls.h"
#include "foundation/ScreenHelpers.h"
#include "gfx/Font.h"
#include "messaging/AutoMessage.h"
#include "messaging/EmailUpdates.h"
#include "messaging/EmailUpdatesShareVC.h"
#include "ns/Format.h"
#include "recording/Model.h"
#include "storage/Run.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"

namespace kelvo {

namespace {

// The flow's mode and ride, and the delegate of its forms.
struct ShareVCGlobals : EmailUpdatesShareVCDelegate {
  bool forOnDone = false;
  std::int32_t runID = -1;
  std::shared_ptr<EmailUpdatesShareVC> emailUpdatesShareVC;
  std::shared_ptr<ShareVC> shareVC;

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
    if (count > 1) {
      shareVC = std::make_shared<ShareVC>(forOnDone, runID, flags);
      return AppShell::presentModalOverSelectedTab(std::make_shared<ui::NavigationController>(shareVC));
    }
    if (flags != ShareVC::kShareEmailUpdates) {
      // The Twitter, Facebook and Dailymile forms come with their clients.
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

namespace kelvo {

// ---- the menu ----

namespace {

constexpr std::int32_t kSectionOrder[] = {ShareVC::kShareTwitter, ShareVC::kShareFacebook, ShareVC::kShareDailymile,
                                          ShareVC::kShareEmailUpdates};

std::string serviceName(std::int32_t flag) {
  switch (flag) {
    case ShareVC::kShareTwitter: return "twitter";
    case ShareVC::kShareFacebook: return "facebook";
    case ShareVC::kShareDailymile: return "dailymile";
    default: return "emailUpdates";
  }
}

std::string trimmedSpace(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

std::string ShareVC::processEmailToList(const std::string& toList) {
  std::string commas;
  for (char c : toList) commas += (c == '\n' || c == '\r') ? ',' : c;
  std::string joined;
  bool first = true;
  std::size_t start = 0;
  while (start <= commas.size()) {
    std::size_t end = commas.find(',', start);
    if (end == std::string::npos) end = commas.size();
    std::string piece = commas.substr(start, end - start);
    if (!piece.empty()) {
      joined += (first ? "" : ", ") + trimmedSpace(piece);
      first = false;
    }
    start = end + 1;
  }
  return joined;
}

ShareVC::ShareVC(bool forOnDone, std::int32_t runID, std::int32_t showFlags)
    : ui::TableViewController(ui::kTableViewStyleGrouped),
      forOnDone_(forOnDone),
      runID_(runID),
      showFlags_(showFlags),
      shareFlags_(showFlags) {
  setTitle(LocStr("Share"));
  auto text = [runID](std::int32_t transport) {
    return AutoMessage::autoMessageForRun_transport_type(runID, transport, kAutoMessageTypeOnDone)->string();
  };
  if (showFlags_ & kShareTwitter) twitterMessage_ = text(kAutoMessageTransportTwitter);
  if (showFlags_ & kShareFacebook) facebookMessage_ = text(kAutoMessageTransportFacebook);
  if (showFlags_ & kShareEmailUpdates) {
    emailUpdatesToList_ = EmailUpdates::toList();
    emailUpdatesSubject_ = Run::emailSubjectForRun_runFileType(runID, 0);
    emailUpdatesMessage_ = text(kAutoMessageTransportEmail);
  }
  if (showFlags_ & kShareDailymile) {
    dailymileTitle_ = text(kAutoMessageTransportDailymileTitle);
    dailymileMessage_ = text(kAutoMessageTransportDailymileMessage);
  }
  // The toolbar's Cancel and Share stand in the navigation bar.
  navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      LocStr("Cancel"), ui::kBarButtonItemStyleBordered, this, [this](ns::Object* sender) { cancel(sender); }));
  navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
      LocStr("Share"), ui::kBarButtonItemStyleDone, this, [this](ns::Object* sender) { share(sender); }));
}

ShareVC::~ShareVC() {
  if (composeVC_) composeVC_->setDelegate(nullptr);
  if (emailUpdatesShareVC_) emailUpdatesShareVC_->setDelegate(nullptr);
}

std::int32_t ShareVC::flagForSection(std::int32_t section) const {
  std::int32_t n = 0;
  for (std::int32_t flag : kSectionOrder) {
    if (!(showFlags_ & flag)) continue;
    if (n++ == section) return flag;
  }
  return 0;
}

std::optional<std::int32_t> ShareVC::numberOfSectionsInTableView(ui::TableView*) {
  std::int32_t n = 0;
  for (std::int32_t flag : kSectionOrder) n += (showFlags_ & flag) ? 1 : 0;
  return n;
}

std::optional<std::string> ShareVC::tableView_titleForHeaderInSection(ui::TableView*, std::int32_t section) {
  switch (flagForSection(section)) {
    case kShareTwitter: return LocStr("TabTwitter");
    case kShareFacebook: return LocStr("TabFacebook");
    case kShareDailymile: return LocStr("TabDailymile");
    case kShareEmailUpdates: return LocStr("TabEmailUpdates");
    default: return std::nullopt;
  }
}

std::string ShareVC::rowText(std::int32_t flag) const {
  switch (flag) {
    case kShareTwitter: return twitterMessage_;
    case kShareFacebook: return facebookMessage_;
    case kShareDailymile: return dailymileTitle_;
    case kShareEmailUpdates:
      return ns::format("%@ %@\n\n%@ %@", LocStr("EmailUpdatesToList"), processEmailToList(emailUpdatesToList_),
                        LocStr("EmailUpdatesSubject"), emailUpdatesSubject_);
    default: return "";
  }
}

std::string ShareVC::rowDetail(std::int32_t flag) const {
  if (flag == kShareDailymile) return dailymileMessage_;
  if (flag == kShareEmailUpdates) return "\n" + emailUpdatesMessage_;
  return "";
}

std::shared_ptr<ui::TableViewCell> ShareVC::tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
  auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleSubtitle,
                                                  ns::format("ShareVCCell %d %d", path.section, path.row));
  std::int32_t flag = flagForSection(path.section);
  for (ui::Label* label : {cell->textLabel(), cell->detailTextLabel()}) {
    label->setFont(gfx::Font::systemFontOfSize(16));
    label->setNumberOfLines(0);
    label->setLineBreakMode(gfx::kLineBreakModeWordWrap);
  }
  cell->detailTextLabel()->setTextColor(cell->textLabel()->textColor());
  cell->textLabel()->setText(rowText(flag));
  cell->detailTextLabel()->setText(rowDetail(flag));
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  return cell;
}

std::optional<float> ShareVC::tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
  std::int32_t flag = flagForSection(path.section);
  auto height = [](const std::string& text) {
    return gfx::sizeWithFont_constrainedToSize_lineBreakMode(text, gfx::Font::systemFontOfSize(16),
                                                             gfx::SizeMake(260, 10000), gfx::kLineBreakModeWordWrap)
        .height;
  };
  float h = height(rowText(flag)) + 10;
  if (flag == kShareDailymile || flag == kShareEmailUpdates) h += height(rowDetail(flag));
  return h;
}

void ShareVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  tableView()->reloadData();
}

void ShareVC::viewDidAppear(bool) {
  Analytics::logEvent("vdaShareVC");
  if (composeVC_) composeVC_->setDelegate(nullptr);
  composeVC_.reset();
}

void ShareVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  std::int32_t flag = flagForSection(path.section);
  if (flag == kShareTwitter || flag == kShareFacebook) {
    composeVC_ = std::make_shared<ComposeVC>();
    composeVC_->setTitle(LocStr(flag == kShareTwitter ? "TabTwitter" : "TabFacebook"));
    composeVC_->setSubmitBarButtonSystemItem(ui::kBarButtonSystemItemSave);
    composeVC_->setText(flag == kShareTwitter ? twitterMessage_ : facebookMessage_);
    composeVC_->setDelegate(this);
    composeFlag_ = flag;
    presentModalViewController_animated(std::make_shared<ui::NavigationController>(composeVC_), true);
  } else if (flag == kShareEmailUpdates) {
    if (emailUpdatesShareVC_) emailUpdatesShareVC_->setDelegate(nullptr);
    emailUpdatesShareVC_ = std::make_shared<EmailUpdatesShareVC>();
    emailUpdatesShareVC_->setToList(emailUpdatesToList_);
    emailUpdatesShareVC_->setSubject(emailUpdatesSubject_);
    emailUpdatesShareVC_->setMessage(emailUpdatesMessage_);
    emailUpdatesShareVC_->setDelegate(this);
    presentModalViewController_animated(std::make_shared<ui::NavigationController>(emailUpdatesShareVC_), true);
  }
  // The Dailymile form comes with its client.
}

void ShareVC::composeVCSubmit(ComposeVC* composeVC) {
  (composeFlag_ == kShareTwitter ? twitterMessage_ : facebookMessage_) = composeVC->text();
  tableView()->reloadData();
}

void ShareVC::emailUpdatesShareVCSubmit(EmailUpdatesShareVC* vc) {
  emailUpdatesToList_ = vc->toList();
  emailUpdatesSubject_ = vc->subject();
  emailUpdatesMessage_ = vc->message();
  tableView()->reloadData();
}

void ShareVC::close() {
  KeepAliveUntilNextPass(weak_from_this().lock());
  dismissModalViewControllerAnimated(true);
}

void ShareVC::cancel(ns::Object*) {
  if (forOnDone_) Model::doneAndWarn_discard_autoSendMessages(false, false, false);
  close();
}

void ShareVC::share(ns::Object*) {
  bool mapLink = false, gpxLink = false;
  for (std::int32_t flag : kSectionOrder) {
    if (!(shareFlags_ & flag)) continue;
    applog("ShareVC share", "%@", serviceName(flag));
    if (flag == kShareEmailUpdates) {
      EmailUpdates::sendEmailMessage_subject_toList_autoMessageType(emailUpdatesMessage_, emailUpdatesSubject_,
                                                                    emailUpdatesToList_, kAutoMessageTypeOnDone);
      mapLink = mapLink || EmailUpdates::emailUpdatesAutoMessageTypeHasMapLink(kAutoMessageTypeOnDone, false);
      gpxLink = gpxLink || EmailUpdates::emailUpdatesAutoMessageTypeHasGPXLink(kAutoMessageTypeOnDone, false);
    } else {
      // The Twitter, Facebook and Dailymile requests come with their clients.
      NeighbourCalls::note("ShareVC share " + serviceName(flag));
    }
  }
  if (forOnDone_) Model::doneAndWarn_discard_autoSendMessages(false, false, false);
  if (mapLink) Run::uploadKMLFileForRun(runID_);
  if (gpxLink) Run::uploadGPXFileForRun(runID_);
  close();
}

}  // namespace kelvo
