/*
 * Runs the Dailymile account screen: signing in and out, switching the service on, and the way to
 * the send and announcement settings. Signing in goes through the browser; on return handleLogin
 * picks up the result and requests the user's profile, and the reply stores the names and
 * refreshes the feed. dailymileMe_ marks the current request, and a reply from another call is
 * ignored. The settings live in Dailymile, so the table is simply reloaded after a change.
 */
#include "social/dailymile/DailymileSettingsVC.h"

#include <vector>

#include "foundation/Analytics.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Image.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "social/dailymile/DailymilePersonEntries.h"
#include "social/dailymile/DailymileSendVC.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"

namespace kelvo {

// The base gets the addresses of the setting functions and reads and stores the announcement type
// and white list through them. With popUpOnLogin the screen closes itself after a successful
// sign-in.
DailymileSettingsVC::DailymileSettingsVC(bool popUpOnLogin)
    : ServiceSettingsVC({"Dailymile",
                         {"DailymileAnnouncementsTypeOff", "DailymileAnnouncementsTypeAll"},
                         &Dailymile::dailymileAnnouncementsType,
                         &Dailymile::setDailymileAnnouncementsType,
                         &Dailymile::userWhiteList,
                         &Dailymile::setUserWhiteList,
                         &DailymileSettingsVC::cleanWhiteList}),
      popUpOnLogin_(popUpOnLogin) {
  setTitle(LocStr("DailymileSettings"));
  ns::NotificationCenter::defaultCenter().addObserver(this, "ApplicationHandleOpenURLNotification",
                                                      [this](const ns::Notification&) { handleLogin(); });
}

// The observer's action, the sheet and the call all point back here, so each is detached before
// the object goes.
DailymileSettingsVC::~DailymileSettingsVC() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
  if (dailymileMe_) dailymileMe_->cancel();
}

void DailymileSettingsVC::update() { reload(); }

void DailymileSettingsVC::viewDidAppear(bool animated) {
  ui::TableViewController::viewDidAppear(animated);
  Analytics::logEvent("vdaDailymileSettingsVC");
  // A return from the browser that came while this screen was not shown.
  perform_.after(0.1, "handleLogin", [this] { handleLogin(); });
}

// Reached from the open-URL notification and after each appearance; it goes on only when Dailymile
// reports a login. A further login cancels the earlier profile request and takes its place.
void DailymileSettingsVC::handleLogin() {
  if (!Dailymile::handleLogin()) return;
  if (dailymileMe_) dailymileMe_->cancel();
  dailymileMe_ = std::make_unique<Dailymile>();
  dailymileMe_->setAlertOnError(true);
  dailymileMe_->setDelegate(this);
  dailymileMe_->apiMe();
}

void DailymileSettingsVC::dailymileApiSucceeded_response(Dailymile* call, const ns::Value& response) {
  if (call != dailymileMe_.get()) return;
  // The user name must be stored before the feed update at the end, which starts nothing while the
  // name is empty.
  Dailymile::setUsername(response["username"].stringValue());
  Dailymile::setDisplayName(response["display_name"].stringValue());
  update();
  // The call's callback is still running: it is freed on the next pass.
  finished_ = std::move(dailymileMe_);
  perform_.after(0, "releaseFinished", [this] { finished_.reset(); });
  if (popUpOnLogin_) {
    // The navigation controller is looked up when the delay ends, and without one nothing is
    // popped.
    perform_.after(0.1, "popUp", [this] {
      if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
    });
  } else {
    update();
  }
  // If a feed request is already running, this only turns its alerts on.
  DailymilePersonEntries::updateAndShowAlertOnError(true);
}

void DailymileSettingsVC::signInOrOut() {
  if (IsAppOffline(true)) return;
  if (!Dailymile::dailymileEnabled()) {
    showNotEnabledAlert("DailymileNotEnabledMsg");
    return;
  }
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
  const bool signedIn = Dailymile::dailymileLoggedIn();
  // One button serves both directions: it takes the destructive place and reads as the logout or
  // as the switch to the browser.
  actionSheet_ = std::make_shared<ui::ActionSheet>(
      signedIn ? "" : LocStr("DailymileLogin"), this, std::optional<std::string>(LocStr("Cancel")),
      std::optional<std::string>(LocStr(signedIn ? "DailymileLogout" : "SwitchToBrowser")), std::vector<std::string>{});
  showAccountSheet(*actionSheet_);
}

// Other buttons do nothing. The login state is read again rather than remembered from when the
// sheet opened, so the tap acts on what holds now.
void DailymileSettingsVC::actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) {
  if (buttonIndex != sheet->destructiveButtonIndex()) return;
  if (Dailymile::dailymileLoggedIn()) {
    Dailymile::dailymileLogout();
    update();
    return;
  }
  Dailymile::apiAuthorize();
}

// ---- the table ----

std::shared_ptr<ui::TableViewCell> DailymileSettingsVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                        const ui::IndexPath& path) {
  // The white list shows under its title, the mode and the voice to the right.
  const ui::TableViewCellStyle style = path.section != 2 ? ui::kTableViewCellStyleDefault
                                       : path.row == 1   ? ui::kTableViewCellStyleSubtitle
                                                         : ui::kTableViewCellStyleValue1;
  auto cell = std::make_shared<ui::TableViewCell>(style, ns::format("DailymileVC %d %d", path.section, path.row));
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  if (path.section == 0 && path.row == 0) {
    cell->textLabel()->setText(LocStr(Dailymile::dailymileLoggedIn() ? "DailymileLogout" : "DailymileLogin"));
    cell->imageView()->setImage(gfx::Image::imageNamed("dailymileIcon.png"));
    ShrinkRowTitleToFit(*cell->textLabel());
  } else if (path.section == 0) {
    cell->setAccessoryType(ui::kTableViewCellAccessoryNone);
    setUpSwitchCell(*cell, "DailymileOn", Dailymile::dailymileEnabled(), [this](bool on) {
      // Switching on asks the service for the feed itself.
      Dailymile::setDailymileEnabled(on);
      update();
    });
  } else if (path.section == 1) {
    cell->textLabel()->setText(LocStr("DailymileSendSettings"));
  } else {
    setUpAnnouncementCell(*cell, path.row);
  }
  return cell;
}

std::optional<std::string> DailymileSettingsVC::tableView_titleForFooterInSection(ui::TableView*,
                                                                                  std::int32_t section) {
  if (section != 0 || !Dailymile::dailymileFullyEnabled()) return std::nullopt;
  return ns::format(LocStr("DailymileLoggedInAsFmt").c_str(), Dailymile::displayName());
}

// Made anew at each call; no setting is lost by that, as the send screen reads its values from
// Dailymile.
std::shared_ptr<ui::ViewController> DailymileSettingsVC::messageSettingsVC() {
  return std::make_shared<DailymileSendVC>();
}

// Uses nothing of the screen, so the constructor can hand it to the base before this object is
// complete.
std::string DailymileSettingsVC::cleanWhiteList(const std::string& text) { return CleanedListPieces(text, " \t", ","); }

}  // namespace kelvo
