#include "social/dailymile/DailymileSettingsVC.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "announcements/Speak.h"
#include "announcements/TXVoice.h"
#include "announcements/VoiceSettingsVC.h"
#include "foundation/Analytics.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "gfx/Image.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "social/ServiceSettings.h"
#include "social/dailymile/DailymilePersonEntries.h"
#include "social/dailymile/DailymileSendVC.h"
#include "ui/AlertView.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/TabBarController.h"
#include "ui/TableViewCell.h"

namespace kelvo {

namespace {

constexpr const char* kAnnouncementTypeKeys[2] = {"DailymileAnnouncementsTypeOff", "DailymileAnnouncementsTypeAll"};

}  // namespace

DailymileSettingsVC::DailymileSettingsVC(bool popUpOnLogin)
    : ui::TableViewController(ui::kTableViewStyleGrouped), popUpOnLogin_(popUpOnLogin) {
  setTitle(LocStr("DailymileSettings"));
  ns::NotificationCenter::defaultCenter().addObserver(this, "ApplicationHandleOpenURLNotification",
                                                      [this](const ns::Notification&) { handleLogin(); });
}

DailymileSettingsVC::~DailymileSettingsVC() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
  if (dailymileMe_) dailymileMe_->cancel();
}

bool DailymileSettingsVC::japanese() const {
  std::string language = GetSupportedLanguage();
  std::transform(language.begin(), language.end(), language.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return language == "ja";
}

void DailymileSettingsVC::update() {
  if (isViewLoaded()) tableView()->reloadData();
}

void DailymileSettingsVC::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  tableView()->reloadData();
}

void DailymileSettingsVC::viewDidAppear(bool animated) {
  ui::TableViewController::viewDidAppear(animated);
  Analytics::logEvent("vdaDailymileSettingsVC");
  // A return from the browser that came while this screen was not shown.
  perform_.after(0.1, "handleLogin", [this] { handleLogin(); });
}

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
  Dailymile::setUsername(response["username"].stringValue());
  Dailymile::setDisplayName(response["display_name"].stringValue());
  update();
  // The call's callback is still running: it is freed on the next pass.
  finished_ = std::move(dailymileMe_);
  perform_.after(0, "releaseFinished", [this] { finished_.reset(); });
  if (popUpOnLogin_) {
    perform_.after(0.1, "popUp", [this] {
      if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
    });
  } else {
    update();
  }
  DailymilePersonEntries::updateAndShowAlertOnError(true);
}

void DailymileSettingsVC::signInOrOut() {
  if (IsAppOffline(true)) return;
  if (!Dailymile::dailymileEnabled()) {
    auto alert = std::make_shared<ui::AlertView>(LocStr("DailymileNotEnabledMsg"), "", nullptr, LocStr("OK"),
                                                 std::vector<std::string>{});
    alert->show();
    return;
  }
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
  const bool signedIn = Dailymile::dailymileLoggedIn();
  actionSheet_ = std::make_shared<ui::ActionSheet>(
      signedIn ? "" : LocStr("DailymileLogin"), this, std::optional<std::string>(LocStr("Cancel")),
      std::optional<std::string>(LocStr(signedIn ? "DailymileLogout" : "SwitchToBrowser")), std::vector<std::string>{});
  if (ui::TabBarController* tabs = tabBarController())
    actionSheet_->showFromTabBar(tabs->tabBar());
  else
    actionSheet_->showInView(view().get());
}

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

std::optional<std::int32_t> DailymileSettingsVC::numberOfSectionsInTableView(ui::TableView*) {
  return japanese() ? 2 : 3;
}

std::int32_t DailymileSettingsVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  switch (section) {
    case 0: return 2;
    case 1: return 1;
    default: return 3;
  }
}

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
  } else if (path.section == 0) {
    cell->textLabel()->setText(LocStr("DailymileOn"));
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    cell->setAccessoryType(ui::kTableViewCellAccessoryNone);
    auto toggle = std::make_shared<ui::Switch>();
    toggle->setOn(Dailymile::dailymileEnabled());
    ui::Switch* raw = toggle.get();
    toggle->addTarget_action_forControlEvents(
        this,
        [this, raw](ns::Object*) {
          // Switching on asks the service for the feed itself.
          Dailymile::setDailymileEnabled(raw->isOn());
          update();
        },
        ui::kControlEventValueChanged);
    cell->setAccessoryView(toggle);
  } else if (path.section == 1) {
    cell->textLabel()->setText(LocStr("DailymileSendSettings"));
  } else if (path.row == 0) {
    cell->textLabel()->setText(LocStr("DailymileAnnounceOn"));
    cell->detailTextLabel()->setText(
        LocStr(kAnnouncementTypeKeys[std::clamp(Dailymile::dailymileAnnouncementsType(), 0, 1)]));
  } else if (path.row == 1) {
    const std::string list = servicesettings::whiteListRowText(Dailymile::userWhiteList());
    cell->textLabel()->setText(LocStr("DailymileAnnounceOnly"));
    cell->detailTextLabel()->setText(list);
  } else {
    cell->textLabel()->setText(LocStr("Voice"));
    cell->detailTextLabel()->setText(servicesettings::voiceRowDetail());
  }
  return cell;
}

std::optional<std::string> DailymileSettingsVC::tableView_titleForFooterInSection(ui::TableView*,
                                                                                  std::int32_t section) {
  if (section != 0 || !Dailymile::dailymileFullyEnabled()) return std::nullopt;
  return ns::format(LocStr("DailymileLoggedInAsFmt").c_str(), Dailymile::displayName());
}

std::optional<ui::IndexPath> DailymileSettingsVC::tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                                     const ui::IndexPath& path) {
  if (path.section == 0 && path.row == 1) return std::nullopt;
  return path;
}

void DailymileSettingsVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  ui::NavigationController* nav = navigationController();
  if (path.section == 0) {
    signInOrOut();
  } else if (path.section == 1) {
    if (nav) nav->pushViewController_animated(std::make_shared<DailymileSendVC>(), true);
  } else {
    servicesettings::openAnnouncementRow(this, path.row, "Dailymile", this, this);
  }
}

bool DailymileSettingsVC::chooseVC_selectionForRow(ChooseVC*, int row) {
  return Dailymile::dailymileAnnouncementsType() == row;
}

void DailymileSettingsVC::chooseVC_setSelectionForRow(ChooseVC*, int row) {
  Dailymile::setDailymileAnnouncementsType(row);
  update();
}

std::optional<std::string> DailymileSettingsVC::chooseVC_nameForRow(ChooseVC*, int row) {
  if (row < 0 || row > 1) return std::nullopt;
  return LocStr(kAnnouncementTypeKeys[row]);
}

std::string DailymileSettingsVC::cleanWhiteList(const std::string& text) { return CleanedListPieces(text, " \t", ","); }

void DailymileSettingsVC::setName(const std::string& name) {
  Dailymile::setUserWhiteList(cleanWhiteList(name));
  update();
}

}  // namespace kelvo
