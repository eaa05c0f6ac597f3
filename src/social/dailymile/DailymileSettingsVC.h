#pragma once
// DailymileSettingsVC: the Dailymile account's settings, opened from the Settings tab.
// An empty screen for now; the screen itself comes with its subsystem.

#include "ui/ViewController.h"

namespace kelvo {

class DailymileSettingsVC : public ui::ViewController {
  KELVO_CLASS(DailymileSettingsVC, ui::ViewController)
 public:
  // popUpOnLogin: the screen closes itself once the account is logged in.
  explicit DailymileSettingsVC(bool popUpOnLogin) : popUpOnLogin_(popUpOnLogin) {}
  bool popUpOnLogin() const { return popUpOnLogin_; }

 private:
  bool popUpOnLogin_;
};

}  // namespace kelvo
