#pragma once
// CompetitorsVC and its container CompetitorsNC: the Competitors tab.
// An empty screen for now; the screen itself comes with its subsystem.

#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace kelvo {

class CompetitorsVC : public ui::ViewController {
  KELVO_CLASS(CompetitorsVC, ui::ViewController)
};

// Made with its root screen.
class CompetitorsNC : public ui::NavigationController {
  KELVO_CLASS(CompetitorsNC, ui::NavigationController)
 public:
  CompetitorsNC();
};

}  // namespace kelvo
