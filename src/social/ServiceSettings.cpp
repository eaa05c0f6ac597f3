/*
 * Builds a grouped settings table for a web service and carries out its taps, with subclasses
 * supplying the account row's action and the messages screen. Texts come from localization keys
 * made of the service's name and a row suffix. Values are read through the function pointers in
 * announcements_ whenever a cell is filled, so the screen keeps no copy of them. The mode chooser
 * and the white-list editor call back into this object as their delegate; each change is stored
 * first and the table reloaded after, so the rows show the new value.
 */
#include "social/ServiceSettings.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "announcements/Speak.h"
#include "announcements/TXVoice.h"
#include "announcements/VoiceSettingsVC.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/Switch.h"
#include "ui/TabBarController.h"
#include "ui/TableViewCell.h"

namespace kelvo {

namespace {

// The enumerators' order is the index into keys and kSuffixes in rowKey, so all three must change
// together.
enum class RowKey { AnnounceOn, AnnounceOnly, WhiteListHelp };

// The announcement rows' keys of each service, written whole so that each key can be found.
struct AnnouncementRowKeys {
  const char* service;
  const char* keys[3];
};
constexpr AnnouncementRowKeys kAnnouncementRowKeys[] = {
    {"Twitter", {"TwitterAnnounceOn", "TwitterAnnounceOnly", "TwitterWhiteListHelp"}},
    {"Facebook", {"FacebookAnnounceOn", "FacebookAnnounceOnly", "FacebookWhiteListHelp"}},
    {"Dailymile", {"DailymileAnnounceOn", "DailymileAnnounceOnly", "DailymileWhiteListHelp"}},
};

// Looks the service up by exact name and falls back to joining the name and the suffix: a service
// "Foo" would get "FooAnnounceOnly" for AnnounceOnly.
std::string rowKey(const std::string& service, RowKey key) {
  const auto index = static_cast<std::size_t>(key);
  for (const AnnouncementRowKeys& row : kAnnouncementRowKeys)
    if (service == row.service) return row.keys[index];
  static constexpr const char* kSuffixes[3] = {"AnnounceOn", "AnnounceOnly", "WhiteListHelp"};
  return service + kSuffixes[index];
}

}  // namespace

namespace servicesettings {

namespace {

constexpr std::size_t kWhiteListRowCharacters = 15;

std::string trimmed(const std::string& s) {
  // isspace is undefined for negative values, which the bytes of UTF-8 text can be where char is
  // signed; hence the cast.
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  auto b = std::find_if_not(s.begin(), s.end(), blank);
  // base() turns the reverse position into the one just past the last non-blank character. In a
  // text of blanks only, b is the end and e the beginning, so b < e fails and the result is empty.
  auto e = std::find_if_not(s.rbegin(), s.rend(), blank).base();
  return b < e ? std::string(b, e) : std::string();
}

}  // namespace

std::string whiteListRowText(std::string list) {
  // A list of exactly 15 characters stays whole; one of 16 becomes its first 15 and the dots, 18
  // in all.
  if (CharacterCount(list) > kWhiteListRowCharacters) list = FirstCharacters(list, kWhiteListRowCharacters) + "...";
  return list;
}

std::string voiceRowDetail() {
  std::shared_ptr<TXVoice> voice = TXVoice::selectedVoice();
  return Speak::loaded() && voice ? voice->name() : LocStr("NoVoiceInstalled");
}

// Rows 0 and 2 need a navigation controller and do nothing without one. Row 1 is presented modally
// inside a navigation controller of its own, so it opens either way.
void openAnnouncementRow(ui::TableViewController* screen, int row, const std::string& service,
                         ChooseVCDelegate* chooser, EditTextViewVCDelegate* editor) {
  ui::NavigationController* nav = screen->navigationController();
  if (row == 0) {
    if (nav)
      nav->pushViewController_animated(
          std::make_shared<ChooseVC>(chooser, LocStr(rowKey(service, RowKey::AnnounceOn)), true), true);
  } else if (row == 1) {
    auto edit =
        std::make_shared<EditTextViewVC>(editor, LocStr(rowKey(service, RowKey::AnnounceOnly)),
                                         std::optional<std::string>(LocStr(rowKey(service, RowKey::WhiteListHelp))));
    screen->presentModalViewController_animated(std::make_shared<ui::NavigationController>(edit), true);
  } else if (nav) {
    nav->pushViewController_animated(std::make_shared<VoiceSettingsVC>(), true);
  }
}

// Turns newlines into commas, then trims the pieces between commas and joins those that are left.
// " Ann ,\nBob,, " gives the pieces " Ann ", "", "Bob", "" and " ", and so "Ann,Bob". Order and
// duplicates are kept.
std::string cleanNameList(const std::string& text) {
  std::string joined = text;
  std::replace(joined.begin(), joined.end(), '\n', ',');
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = joined.find(',', start);
    const std::string name =
        trimmed(joined.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!name.empty()) out += (out.empty() ? "" : ",") + name;
    // The last piece has no comma after it, so the loop ends only once that piece was added. Empty
    // text is a single empty piece and returns an empty list.
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

}  // namespace servicesettings

ServiceSettingsVC::ServiceSettingsVC(ServiceAnnouncements announcements)
    : ui::TableViewController(ui::kTableViewStyleGrouped), announcements_(std::move(announcements)) {}

// Ignores case but compares the whole code: "JA" counts as Japanese, a longer code such as "ja-jp"
// does not.
bool ServiceSettingsVC::japanese() {
  std::string language = GetSupportedLanguage();
  std::transform(language.begin(), language.end(), language.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return language == "ja";
}

// Before the view is loaded there is nothing to refresh; viewWillAppear reloads the table in any
// case.
void ServiceSettingsVC::reload() {
  if (isViewLoaded()) tableView()->reloadData();
}

void ServiceSettingsVC::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  refreshAccountState();
  tableView()->reloadData();
}

std::optional<std::int32_t> ServiceSettingsVC::numberOfSectionsInTableView(ui::TableView*) {
  return japanese() ? 2 : 3;
}

std::int32_t ServiceSettingsVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  switch (section) {
    case 0: return 2;
    case 1: return 1;
    default: return 3;
  }
}

// Refusing the selection here keeps taps on the switch row away from didSelectRowAtIndexPath,
// which takes any tap in section 0 for the sign-in row.
std::optional<ui::IndexPath> ServiceSettingsVC::tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                                   const ui::IndexPath& path) {
  if (path.section == 0 && path.row == 1) return std::nullopt;  // the switch row
  return path;
}

void ServiceSettingsVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  ui::NavigationController* nav = navigationController();
  if (path.section == 0) {
    accountRowTapped();
  } else if (path.section == 1) {
    if (nav) nav->pushViewController_animated(messageSettingsVC(), true);
  } else {
    servicesettings::openAnnouncementRow(this, path.row, announcements_.service, this, this);
  }
}

void ServiceSettingsVC::setUpAnnouncementCell(ui::TableViewCell& cell, int row) {
  const std::string& service = announcements_.service;
  // A title that does not fit beside its value wraps rather than cut the value.
  if (cell.style() == ui::kTableViewCellStyleValue1) cell.textLabel()->setNumberOfLines(0);
  if (row == 0) {
    const int last = static_cast<int>(announcements_.modeKeys.size()) - 1;
    cell.textLabel()->setText(LocStr(rowKey(service, RowKey::AnnounceOn)));
    // A stored mode outside the list shows the nearest name: with three modes, 5 shows the last
    // and -1 the first. modeKeys must hold at least one name, as clamp needs a lower bound no
    // greater than the upper.
    cell.detailTextLabel()->setText(LocStr(announcements_.modeKeys[std::clamp(announcements_.mode(), 0, last)]));
  } else if (row == 1) {
    cell.textLabel()->setText(LocStr(rowKey(service, RowKey::AnnounceOnly)));
    cell.detailTextLabel()->setText(servicesettings::whiteListRowText(announcements_.whiteList()));
  } else {
    cell.textLabel()->setText(LocStr("Voice"));
    cell.detailTextLabel()->setText(servicesettings::voiceRowDetail());
  }
}

void ServiceSettingsVC::setUpSwitchCell(ui::TableViewCell& cell, const std::string& textKey, bool on,
                                        std::function<void(bool)> changed) {
  cell.textLabel()->setText(LocStr(textKey));
  cell.setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
  auto toggle = std::make_shared<ui::Switch>();
  toggle->setOn(on);
  // The action is kept by the switch itself, so it captures a plain pointer; a shared one would
  // make the switch own itself and never be freed.
  ui::Switch* raw = toggle.get();
  toggle->addTarget_action_forControlEvents(
      this, [raw, changed = std::move(changed)](ns::Object*) { changed(raw->isOn()); }, ui::kControlEventValueChanged);
  cell.setAccessoryView(toggle);
}

void ServiceSettingsVC::showNotEnabledAlert(const std::string& messageKey) {
  auto alert =
      std::make_shared<ui::AlertView>(LocStr(messageKey), "", nullptr, LocStr("OK"), std::vector<std::string>{});
  alert->show();
}

void ServiceSettingsVC::showAccountSheet(ui::ActionSheet& sheet) {
  if (ui::TabBarController* tabs = tabBarController())
    sheet.showFromTabBar(tabs->tabBar());
  else
    sheet.showInView(view().get());
}

int ServiceSettingsVC::chooseVCNumberOfRows(ChooseVC*) { return static_cast<int>(announcements_.modeKeys.size()); }

// Compares the stored value unclamped, so one outside the list marks no row in the chooser.
bool ServiceSettingsVC::chooseVC_selectionForRow(ChooseVC*, int row) { return announcements_.mode() == row; }

void ServiceSettingsVC::chooseVC_setSelectionForRow(ChooseVC*, int row) {
  announcements_.setMode(row);
  reload();
}

std::optional<std::string> ServiceSettingsVC::chooseVC_nameForRow(ChooseVC*, int row) {
  if (row < 0 || row >= static_cast<int>(announcements_.modeKeys.size())) return std::nullopt;
  return LocStr(announcements_.modeKeys[row]);
}

std::string ServiceSettingsVC::name() { return announcements_.whiteList(); }

// The text goes through the service's own cleanWhiteList before it is stored, so the editor's next
// name() returns the cleaned list, not what was typed. checkName accepts any text, which leaves
// this the only step that tidies it.
void ServiceSettingsVC::setName(const std::string& name) {
  announcements_.setWhiteList(announcements_.cleanWhiteList(name));
  reload();
}

}  // namespace kelvo
