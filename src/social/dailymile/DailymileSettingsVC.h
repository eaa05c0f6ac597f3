#pragma once
// DailymileSettingsVC: sign in and out, Dailymile on or off, the automatic
// entries and how entries are read aloud. The sign-in goes through the browser;
// its return is picked up on the open-URL notification and 0.1 s after each
// appearance, then the account's names are fetched. Settings are stored at once.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ChooseVC.h"
#include "foundation/EditTextViewVC.h"
#include "ns/PerformQueue.h"
#include "social/dailymile/Dailymile.h"
#include "ui/ActionSheet.h"
#include "ui/TableViewController.h"

namespace kelvo {

class DailymileSettingsVC : public ui::TableViewController,
                            public ChooseVCDelegate,
                            public ui::ActionSheetDelegate,
                            public EditTextViewVCDelegate,
                            public DailymileApiDelegate {
  KELVO_CLASS(DailymileSettingsVC, ui::TableViewController)
 public:
  // popUpOnLogin: the screen closes itself once the account is signed in.
  explicit DailymileSettingsVC(bool popUpOnLogin);
  ~DailymileSettingsVC() override;
  bool popUpOnLogin() const { return popUpOnLogin_; }

  // Takes a token from the browser's return and asks for the account's names.
  void handleLogin();
  void update();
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
  std::string name() override { return Dailymile::userWhiteList(); }
  bool checkName(const std::string&) override { return true; }
  void setName(const std::string& name) override;
  // Newlines separate like commas; empty pieces go, the others lose the blanks at their ends (a piece of
  // blanks stays, empty); joined with ",".
  static std::string cleanWhiteList(const std::string& text);

  void dailymileApiSucceeded_response(Dailymile* call, const ns::Value& response) override;

 private:
  bool japanese() const;
  void signInOrOut();

  bool popUpOnLogin_;
  std::unique_ptr<Dailymile> dailymileMe_;
  // A call that ended from its own callback, freed on the next pass.
  std::unique_ptr<Dailymile> finished_;
  std::shared_ptr<ui::ActionSheet> actionSheet_;
  ns::PerformQueue perform_;
};

}  // namespace kelvo
