#pragma once
// DailymileSettingsVC: sign in and out, Dailymile on or off, the automatic
// entries and how entries are read aloud. The sign-in goes through the browser;
// its return is picked up on the open-URL notification and 0.1 s after each
// appearance, then the account's names are fetched. Settings are stored at once.

#include <cstdint>
#include <memory>
#include <string>

#include "ns/PerformQueue.h"
#include "social/ServiceSettings.h"
#include "social/dailymile/Dailymile.h"
#include "ui/ActionSheet.h"

namespace kelvo {

class DailymileSettingsVC : public ServiceSettingsVC, public ui::ActionSheetDelegate, public DailymileApiDelegate {
  KELVO_CLASS(DailymileSettingsVC, ServiceSettingsVC)
 public:
  // popUpOnLogin: the screen closes itself once the account is signed in.
  explicit DailymileSettingsVC(bool popUpOnLogin);
  ~DailymileSettingsVC() override;
  bool popUpOnLogin() const { return popUpOnLogin_; }

  // Takes a token from the browser's return and asks for the account's names.
  void handleLogin();
  void update();
  ui::ActionSheet* actionSheet() const { return actionSheet_.get(); }

  void viewDidAppear(bool animated) override;

  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<std::string> tableView_titleForFooterInSection(ui::TableView*, std::int32_t section) override;

  void actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) override;

  // What the white list's editor stores: newlines separate like commas; empty pieces go, the others lose the blanks at
  // their ends (a piece of blanks stays, empty); joined with ",".
  static std::string cleanWhiteList(const std::string& text);

  void dailymileApiSucceeded_response(Dailymile* call, const ns::Value& response) override;

 protected:
  void accountRowTapped() override { signInOrOut(); }
  std::shared_ptr<ui::ViewController> messageSettingsVC() override;

 private:
  void signInOrOut();

  bool popUpOnLogin_;
  std::unique_ptr<Dailymile> dailymileMe_;
  // A call that ended from its own callback, freed on the next pass.
  std::unique_ptr<Dailymile> finished_;
  std::shared_ptr<ui::ActionSheet> actionSheet_;
  ns::PerformQueue perform_;
};

}  // namespace kelvo
