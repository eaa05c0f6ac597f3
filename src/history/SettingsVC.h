#pragma once
// SettingsVC and its container SettingsNC: the Settings tab.
// An empty screen for now; the screen itself comes with its subsystem.

#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace kelvo {

class SettingsVC : public ui::ViewController {
  KELVO_CLASS(SettingsVC, ui::ViewController)
};

// Made with its root screen.
class SettingsNC : public ui::NavigationController {
  KELVO_CLASS(SettingsNC, ui::NavigationController)
 public:
  SettingsNC();
};

}  // namespace kelvo
