#include "social/facebook/FacebookSettingsVC.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "announcements/Speak.h"
#include "announcements/TXVoice.h"
#include "announcements/VoiceSettingsVC.h"
#include "foundation/Analytics.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "social/ServiceSettings.h"
#include "social/facebook/FacebookPostVC.h"
#include "social/facebook/FacebookWall.h"
#include "social/facebook/TXFacebook.h"
#include "social/twitter/TwitterSettingsVC.h"
#include "ui/AlertView.h"
#include "ui/Device.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/TabBarController.h"
#include "ui/TableViewCell.h"

namespace kelvo {

namespace {

constexpr const char* kAnnouncementTypeKeys[2] = {"FacebookAnnouncementsTypeOff", "FacebookAnnouncementsTypeAll"};

bool japanese() {
  std::string language = GetSupportedLanguage();
  std::transform(language.begin(), language.end(), language.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return language == "ja";
}

}  // namespace

FacebookSettingsVC::FacebookSettingsVC(bool popUpOnLogin)
    : ui::TableViewController(ui::kTableViewStyleGrouped), popUpOnLogin_(popUpOnLogin) {
  setTitle(LocStr("FacebookSettings"));
  ns::NotificationCenter& center = ns::NotificationCenter::defaultCenter();
  for (const char* name : {"FacebookSessionDidLoginNotification", "FacebookSessionDidNotLoginNotification",
                           "FacebookSessionDidLogoutNotification", "TXVoiceInstallSucceededNotification"})
    center.addObserver(this, name, [this](const ns::Notification&) { reload(); });
  center.addObserver(this, "FacebookConnectedNotification", [this](const ns::Notification&) {
    if (popUpOnLogin_) {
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
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
}

void FacebookSettingsVC::reload() {
  if (isViewLoaded()) tableView()->reloadData();
}

void FacebookSettingsVC::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  tableView()->reloadData();
}

void FacebookSettingsVC::viewDidAppear(bool animated) {
  ui::TableViewController::viewDidAppear(animated);
  Analytics::logEvent("vdaFacebookSettingsVC");
}

void FacebookSettingsVC::loginOrLogout() {
  if (IsAppOffline(true)) return;
  if (!TXFacebook::facebookEnabled()) {
    auto alert = std::make_shared<ui::AlertView>(LocStr("FacebookNotEnabledMsg"), "", nullptr, LocStr("OK"),
                                                 std::vector<std::string>{});
    alert->show();
    return;
  }
  const bool connected = TXFacebook::facebookConnected();
  if (!connected && !ui::Device::currentDevice().isMultitaskingSupported()) {
    TXFacebook::facebookConnect();  // the in-app dialog
    return;
  }
  if (actionSheet_) actionSheet_->setDelegate(nullptr);
  if (connected)
    actionSheet_ = std::make_shared<ui::ActionSheet>("", this, std::optional<std::string>(LocStr("Cancel")),
                                                     std::optional<std::string>(LocStr("FacebookLogout")),
                                                     std::vector<std::string>{});
  else
    actionSheet_ =
        std::make_shared<ui::ActionSheet>(LocStr("FacebookLogin"), this, std::optional<std::string>(LocStr("Cancel")),
                                          std::nullopt, std::vector<std::string>{LocStr("SwitchToBrowser")});
  if (ui::TabBarController* tabs = tabBarController())
    actionSheet_->showFromTabBar(tabs->tabBar());
  else
    actionSheet_->showInView(view().get());
}

void FacebookSettingsVC::actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) {
  if (sheet != actionSheet_.get() || buttonIndex == sheet->cancelButtonIndex()) return;
  if (TXFacebook::facebookConnected()) {
    if (buttonIndex != sheet->destructiveButtonIndex()) return;
    TXFacebook::facebookLogout();
    reload();
  } else if (buttonIndex == sheet->firstOtherButtonIndex()) {
    TXFacebook::facebookConnect();
  }
}

// ---- the table ----

std::optional<std::int32_t> FacebookSettingsVC::numberOfSectionsInTableView(ui::TableView*) {
  return japanese() ? 2 : 3;
}

std::int32_t FacebookSettingsVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  switch (section) {
    case 0: return 2;
    case 1: return 1;
    default: return 3;
  }
}

std::shared_ptr<ui::TableViewCell> FacebookSettingsVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                       const ui::IndexPath& path) {
  const bool detail = path.section == 2;
  auto cell =
      std::make_shared<ui::TableViewCell>(detail ? ui::kTableViewCellStyleValue1 : ui::kTableViewCellStyleDefault,
                                          ns::format("FacebookSettingsVC %d %d", path.section, path.row));
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  if (path.section == 0 && path.row == 0) {
    cell->textLabel()->setText(LocStr(TXFacebook::facebookConnected() ? "FacebookLogout" : "FacebookLogin"));
    cell->imageView()->setImage(gfx::Image::imageNamed("facebookIcon.png"));
  } else if (path.section == 0) {
    cell->textLabel()->setText(LocStr("FacebookOn"));
    cell->setAccessoryType(ui::kTableViewCellAccessoryNone);
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    auto toggle = std::make_shared<ui::Switch>();
    toggle->setOn(TXFacebook::facebookEnabled());
    ui::Switch* raw = toggle.get();
    toggle->addTarget_action_forControlEvents(
        this,
        [this, raw](ns::Object*) {
          // Switching on also refreshes the wall, with alerts.
          TXFacebook::setFacebookEnabled(raw->isOn());
          reload();
        },
        ui::kControlEventValueChanged);
    cell->setAccessoryView(toggle);
  } else if (path.section == 1) {
    cell->textLabel()->setText(LocStr("FacebookPostSettings"));
  } else if (path.row == 0) {
    cell->textLabel()->setText(LocStr("FacebookAnnounceOn"));
    cell->detailTextLabel()->setText(
        LocStr(kAnnouncementTypeKeys[std::clamp(TXFacebook::facebookAnnouncementsType(), 0, 1)]));
  } else if (path.row == 1) {
    cell->textLabel()->setText(LocStr("FacebookAnnounceOnly"));
    const std::string list = servicesettings::whiteListRowText(TXFacebook::userWhiteList());
    cell->detailTextLabel()->setText(list);
  } else {
    cell->textLabel()->setText(LocStr("Voice"));
    cell->detailTextLabel()->setText(servicesettings::voiceRowDetail());
  }
  return cell;
}

std::optional<std::string> FacebookSettingsVC::tableView_titleForFooterInSection(ui::TableView*, std::int32_t section) {
  if (section != 0 || !TXFacebook::facebookFullyEnabled()) return std::nullopt;
  return ns::format(LocStr("FacebookLoggedInAsFmt").c_str(), TXFacebook::userName());
}

std::optional<ui::IndexPath> FacebookSettingsVC::tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                                    const ui::IndexPath& path) {
  if (path.section == 0 && path.row == 1) return std::nullopt;
  return path;
}

void FacebookSettingsVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  ui::NavigationController* nav = navigationController();
  if (path.section == 0) {
    loginOrLogout();
  } else if (path.section == 1) {
    if (nav) nav->pushViewController_animated(std::make_shared<FacebookPostVC>(), true);
  } else {
    servicesettings::openAnnouncementRow(this, path.row, "Facebook", this, this);
  }
}

bool FacebookSettingsVC::chooseVC_selectionForRow(ChooseVC*, int row) {
  return TXFacebook::facebookAnnouncementsType() == row;
}

void FacebookSettingsVC::chooseVC_setSelectionForRow(ChooseVC*, int row) {
  TXFacebook::setFacebookAnnouncementsType(row);
  reload();
}

std::optional<std::string> FacebookSettingsVC::chooseVC_nameForRow(ChooseVC*, int row) {
  if (row < 0 || row > 1) return std::nullopt;
  return LocStr(kAnnouncementTypeKeys[row]);
}

std::string FacebookSettingsVC::name() { return TXFacebook::userWhiteList(); }

void FacebookSettingsVC::setName(const std::string& name) {
  // The same cleaning as Twitter's list: newlines are separators, names trimmed, empty ones dropped.
  TXFacebook::setUserWhiteList(TwitterSettingsVC::cleanWhiteList(name));
  reload();
}

}  // namespace kelvo
