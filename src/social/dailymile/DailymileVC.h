#pragma once
// DailymileVC and its container DailymileNC: the Dailymile tab. An empty screen for now; the
// screen itself comes with its subsystem.

#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace kelvo {

class DailymileVC : public ui::ViewController {
  KELVO_CLASS(DailymileVC, ui::ViewController)
};

// Made with its root screen.
class DailymileNC : public ui::NavigationController {
  KELVO_CLASS(DailymileNC, ui::NavigationController)
 public:
  DailymileNC();
};

}  // namespace kelvo
