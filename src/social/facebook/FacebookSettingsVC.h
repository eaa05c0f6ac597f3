#pragma once
// FacebookSettingsVC: log in and out, Facebook on or off, the automatic post
// settings and whether the wall is read aloud. The login goes through the
// browser (or, without background support, the in-app dialog); the screen
// follows the session's notifications. Settings are stored at once.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ChooseVC.h"
#include "foundation/EditTextViewVC.h"
#include "ns/PerformQueue.h"
#include "ui/ActionSheet.h"
#include "ui/TableViewController.h"

namespace kelvo {

class FacebookSettingsVC : public ui::TableViewController,
                           public ChooseVCDelegate,
                           public ui::ActionSheetDelegate,
                           public EditTextViewVCDelegate {
  KELVO_CLASS(FacebookSettingsVC, ui::TableViewController)
 public:
  // popUpOnLogin: the screen closes itself once the account is connected.
  explicit FacebookSettingsVC(bool popUpOnLogin);
  ~FacebookSettingsVC() override;
  bool popUpOnLogin() const { return popUpOnLogin_; }

  // The login row's tap.
  void loginOrLogout();
  ui::ActionSheet* actionSheet() const { return actionSheet_.get(); }

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  std::optional<std::int32_t> numberOfSectionsInTableView(ui::TableView*) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<std::string> tableView_titleForFooterInSection(ui::TableView*, std::int32_t section) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  int chooseVCNumberOfRows(ChooseVC*) override { return 2; }
  bool chooseVC_selectionForRow(ChooseVC*, int row) override;
  void chooseVC_setSelectionForRow(ChooseVC*, int row) override;
  std::optional<std::string> chooseVC_nameForRow(ChooseVC*, int row) override;

  void actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) override;

  // The white list's editor.
  std::string name() override;
  bool checkName(const std::string&) override { return true; }
  void setName(const std::string& name) override;

 private:
  void reload();

  bool popUpOnLogin_;
  std::shared_ptr<ui::ActionSheet> actionSheet_;
  ns::PerformQueue perform_;
};

}  // namespace kelvo
