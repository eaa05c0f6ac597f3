#pragma once
// FacebookSettingsVC: log in and out, Facebook on or off, the automatic post
// settings and whether the wall is read aloud. The login goes through the
// browser (or, without background support, the in-app dialog); the screen
// follows the session's notifications. Settings are stored at once.

#include <cstdint>
#include <memory>
#include <string>

#include "ns/PerformQueue.h"
#include "social/ServiceSettings.h"
#include "ui/ActionSheet.h"

namespace kelvo {

class FacebookSettingsVC : public ServiceSettingsVC, public ui::ActionSheetDelegate {
  KELVO_CLASS(FacebookSettingsVC, ServiceSettingsVC)
 public:
  // popUpOnLogin: the screen closes itself once the account is connected.
  explicit FacebookSettingsVC(bool popUpOnLogin);
  ~FacebookSettingsVC() override;
  bool popUpOnLogin() const { return popUpOnLogin_; }

  // The login row's tap.
  void loginOrLogout();
  ui::ActionSheet* actionSheet() const { return actionSheet_.get(); }

  void viewDidAppear(bool animated) override;

  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<std::string> tableView_titleForFooterInSection(ui::TableView*, std::int32_t section) override;

  void actionSheet_clickedButtonAtIndex(ui::ActionSheet* sheet, std::int32_t buttonIndex) override;

 protected:
  void accountRowTapped() override { loginOrLogout(); }
  std::shared_ptr<ui::ViewController> messageSettingsVC() override;

 private:
  bool popUpOnLogin_;
  std::shared_ptr<ui::ActionSheet> actionSheet_;
  ns::PerformQueue perform_;
};

}  // namespace kelvo
