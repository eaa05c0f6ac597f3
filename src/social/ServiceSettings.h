#pragma once
// What the Twitter, Facebook and Dailymile settings screens share: the table's
// shape (account, automatic messages, announcements), their announcement
// section (how items are read aloud, from whom, in which voice) with its mode
// chooser and white-list editor, and the account rows' switch and sheets.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ui/ChooseVC.h"
#include "foundation/ui/EditTextViewVC.h"
#include "ui/TableViewController.h"

namespace ui {
class ActionSheet;
class TableViewCell;
}  // namespace ui

namespace kelvo {

namespace servicesettings {

// The white list as its row shows it: at most 15 characters, then "...".
std::string whiteListRowText(std::string list);
// The voice row's detail: the selected voice's name, or that none is installed.
std::string voiceRowDetail();
// A tap in the announcement section: row 0 pushes the mode chooser, row 1 presents the white-list editor,
// row 2 pushes the voice settings. The keys are the service's ("Twitter" + "AnnounceOn", ...).
void openAnnouncementRow(ui::TableViewController* screen, int row, const std::string& service,
                         ChooseVCDelegate* chooser, EditTextViewVCDelegate* editor);
// Newlines and commas separate names; blanks around them and empty names go.
std::string cleanNameList(const std::string& text);

}  // namespace servicesettings

// One service's announcement settings: the keys its rows are named by and where its values are stored.
struct ServiceAnnouncements {
  std::string service;                // prefix of the rows' keys: "Twitter" + "AnnounceOn", ...
  std::vector<const char*> modeKeys;  // the modes' names, by stored value
  std::int32_t (*mode)();
  void (*setMode)(std::int32_t);
  std::string (*whiteList)();
  void (*setWhiteList)(const std::string&);
  // What the editor's text is stored as.
  std::string (*cleanWhiteList)(const std::string&);
};

// The settings screen of a web service. Section 0 is the account (sign-in row, on/off switch), section 1
// leads to the automatic messages, section 2 (not in Japanese) is the announcement section.
class ServiceSettingsVC : public ui::TableViewController, public ChooseVCDelegate, public EditTextViewVCDelegate {
 public:
  void viewWillAppear(bool animated) override;

  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  // The announcement mode's chooser.
  int chooseVCNumberOfRows(ChooseVC*) override;
  bool chooseVC_selectionForRow(ChooseVC*, int row) override;
  void chooseVC_setSelectionForRow(ChooseVC*, int row) override;
  std::optional<std::string> chooseVC_nameForRow(ChooseVC*, int row) override;

  // The white list's editor.
  std::string name() override;
  bool checkName(const std::string&) override { return true; }
  void setName(const std::string& name) override;

 protected:
  explicit ServiceSettingsVC(ServiceAnnouncements announcements);

  static bool japanese();
  void reload();
  // Fills row 0, 1 or 2 of the announcement section.
  void setUpAnnouncementCell(ui::TableViewCell& cell, int row);
  // The account's on/off row: not selectable, a switch showing on; a change goes to changed.
  void setUpSwitchCell(ui::TableViewCell& cell, const std::string& textKey, bool on, std::function<void(bool)> changed);
  // The sign-in row's answer when the service is switched off.
  static void showNotEnabledAlert(const std::string& messageKey);
  // Shows the account's sheet from the tab bar, or over the screen without one.
  void showAccountSheet(ui::ActionSheet& sheet);

  // Runs before each appearance's reload.
  virtual void refreshAccountState() {}
  // The sign-in row's tap.
  virtual void accountRowTapped() = 0;
  // The automatic messages' screen.
  virtual std::shared_ptr<ui::ViewController> messageSettingsVC() = 0;

 private:
  ServiceAnnouncements announcements_;
};

}  // namespace kelvo
