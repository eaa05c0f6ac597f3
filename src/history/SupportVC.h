#pragma once
// SupportVC and its container SupportNC: the Support tab (with support access only).
// An empty screen for now; the screen itself comes with its subsystem.

#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace kelvo {

class SupportVC : public ui::ViewController {
  KELVO_CLASS(SupportVC, ui::ViewController)
};

// Made with its root screen.
class SupportNC : public ui::NavigationController {
  KELVO_CLASS(SupportNC, ui::NavigationController)
 public:
  SupportNC();
};

}  // namespace kelvo
