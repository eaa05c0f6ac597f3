/*
 * Shows the Facebook account settings and keeps them in step with the session. The table rows are
 * built from the current TXFacebook state, and session notifications reload them. A tap on the
 * account row runs loginOrLogout, which either connects directly or shows a sheet whose answer
 * arrives in actionSheet_clickedButtonAtIndex. The outcome of a login comes back later as a
 * notification, not as a return value.
 */
#include "social/facebook/FacebookSettingsVC.h"

#include <vector>

#include "foundation/Analytics.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "social/facebook/FacebookPostVC.h"
#include "social/facebook/FacebookWall.h"
#include "social/facebook/TXFacebook.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"

namespace kelvo {

// The base class receives the accessors for the announcement type and the name list as function
// pointers, so it can handle those settings without knowing TXFacebook.
FacebookSettingsVC::FacebookSettingsVC(bool popUpOnLogin)
    : ServiceSettingsVC({"Facebook",
                         {"FacebookAnnouncementsTypeOff", "FacebookAnnouncementsTypeAll"},
                         &TXFacebook::facebookAnnouncementsType,
                         &TXFacebook::setFacebookAnnouncementsType,
                         &TXFacebook::userWhiteList,
                         &TXFacebook::setUserWhiteList,
                         // the same cleaning as Twitter's list
                         &servicesettings::cleanNameList}),
      popUpOnLogin_(popUpOnLogin) {
  setTitle(LocStr("FacebookSettings"));
  ns::NotificationCenter& center = ns::NotificationCenter::defaultCenter();
  // These events change what the rows or the footer should show, so a plain reload is enough for
  // them.
  for (const char* name : {"FacebookSessionDidLoginNotification", "FacebookSessionDidNotLoginNotification",
                           "FacebookSessionDidLogoutNotification", "TXVoiceInstallSucceededNotification"})
    center.addObserver(this, name, [this](const ns::Notification&) { reload(); });
  // Once connected, the screen either closes or reloads, and in both cases the wall is fetched
  // without alerts on error.
  center.addObserver(this, "FacebookConnectedNotification", [this](const ns::Notification&) {
    if (popUpOnLogin_) {
      // The pop waits 0.1 seconds rather than running inside the notification, and looks up the
      // navigation controller only then, as the screen may have left it meanwhile.
      perform_.after(0.1, "popUp", [this] {
        if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
      });
    } else {
      reload();
    }
    FacebookWall::updateAndShowAlertOnError(false);
  });
}

FacebookSettingsVC::~FacebookSettingsVC() {
  // The observers capture this, so they must be gone before the object is; the sheet's delegate
  // pointer is cleared for the same reason.
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
}

void FacebookSettingsVC::viewDidAppear(bool animated) {
  ui::TableViewController::viewDidAppear(animated);
  Analytics::logEvent("vdaFacebookSettingsVC");
}

void FacebookSettingsVC::loginOrLogout() {
  // The order decides which message the user sees: being offline comes before Facebook being
  // switched off.
  if (IsAppOffline(true)) return;
  if (!TXFacebook::facebookEnabled()) {
    showNotEnabledAlert("FacebookNotEnabledMsg");
    return;
  }
  const bool connected = TXFacebook::facebookConnected();
  // Without background support there is no browser to switch to and so nothing to choose; the
  // sheet is skipped. Logging out still goes through the sheet.
  if (!connected && !ui::Device::currentDevice().isMultitaskingSupported()) {
    TXFacebook::facebookConnect();  // the in-app dialog
    return;
  }
  // An earlier sheet may still be on screen; without its delegate it can no longer answer for the
  // new one.
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
  // Logout is the destructive button and the browser login an ordinary one. The click handler
  // tells them apart by these roles, so a change here must be matched there.
  if (connected)
    actionSheet_ = std::make_shared<ui::ActionSheet>("", this, std::optional<std::string>(LocStr("Cancel")),
                                                     std::optional<std::string>(LocStr("FacebookLogout")),
                                                     std::vector<std::string>{});
  else
    actionSheet_ =
        std::make_shared<ui::ActionSheet>(LocStr("FacebookLogin"), this, std::optional<std::string>(LocStr("Cancel")),
                                          std::nullopt, std::vector<std::string>{LocStr("SwitchToBrowser")});
  showAccountSheet(*actionSheet_);
}

void FacebookSettingsVC::actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) {
  // Taps from a sheet that is no longer the current one are ignored, as is Cancel.
  if (sheet != actionSheet_.get() || buttonIndex == sheet->cancelButtonIndex()) return;
  // The connection is read again at the tap, since it may have changed while the sheet was open.
  if (TXFacebook::facebookConnected()) {
    if (buttonIndex != sheet->destructiveButtonIndex()) return;
    TXFacebook::facebookLogout();
    reload();
  } else if (buttonIndex == sheet->firstOtherButtonIndex()) {
    TXFacebook::facebookConnect();
  }
}

// ---- the table ----

std::shared_ptr<ui::TableViewCell> FacebookSettingsVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                       const ui::IndexPath& path) {
  // Section 2 holds the announcement rows, which use the style with a value beside the title; the
  // others need a title alone.
  const bool detail = path.section == 2;
  auto cell =
      std::make_shared<ui::TableViewCell>(detail ? ui::kTableViewCellStyleValue1 : ui::kTableViewCellStyleDefault,
                                          ns::format("FacebookSettingsVC %d %d", path.section, path.row));
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  if (path.section == 0 && path.row == 0) {
    cell->textLabel()->setText(LocStr(TXFacebook::facebookConnected() ? "FacebookLogout" : "FacebookLogin"));
    cell->imageView()->setImage(gfx::Image::imageNamed("facebookIcon.png"));
    ShrinkRowTitleToFit(*cell->textLabel());
  } else if (path.section == 0) {
    cell->setAccessoryType(ui::kTableViewCellAccessoryNone);
    setUpSwitchCell(*cell, "FacebookOn", TXFacebook::facebookEnabled(), [this](bool on) {
      // Switching on also refreshes the wall, with alerts.
      TXFacebook::setFacebookEnabled(on);
      // The reload brings the footer up to date, since it depends on whether Facebook is enabled.
      reload();
    });
  } else if (path.section == 1) {
    cell->textLabel()->setText(LocStr("FacebookPostSettings"));
  } else {
    setUpAnnouncementCell(*cell, path.row);
  }
  return cell;
}

std::optional<std::string> FacebookSettingsVC::tableView_titleForFooterInSection(ui::TableView*, std::int32_t section) {
  // The footer with the user name belongs to the account section and appears only while Facebook
  // is fully enabled.
  if (section != 0 || !TXFacebook::facebookFullyEnabled()) return std::nullopt;
  return ns::format(LocStr("FacebookLoggedInAsFmt").c_str(), TXFacebook::userName());
}

std::shared_ptr<ui::ViewController> FacebookSettingsVC::messageSettingsVC() {
  return std::make_shared<FacebookPostVC>();
}

}  // namespace kelvo
