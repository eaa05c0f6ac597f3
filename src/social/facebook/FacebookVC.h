#pragma once
// FacebookVC and its container FacebookNC: the Facebook tab. An empty screen for now; the
// screen itself comes with its subsystem.

#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace kelvo {

class FacebookVC : public ui::ViewController {
  KELVO_CLASS(FacebookVC, ui::ViewController)
};

// Made with its root screen.
class FacebookNC : public ui::NavigationController {
  KELVO_CLASS(FacebookNC, ui::NavigationController)
 public:
  FacebookNC();
};

}  // namespace kelvo
