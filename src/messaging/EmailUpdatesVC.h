#pragma once
// EmailUpdatesVC and its container EmailUpdatesNC: the E-mail Updates tab. An empty screen for now; the
// screen itself comes with its subsystem.

#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace kelvo {

class EmailUpdatesVC : public ui::ViewController {
  KELVO_CLASS(EmailUpdatesVC, ui::ViewController)
};

// Made with its root screen.
class EmailUpdatesNC : public ui::NavigationController {
  KELVO_CLASS(EmailUpdatesNC, ui::NavigationController)
 public:
  EmailUpdatesNC();
};

}  // namespace kelvo
