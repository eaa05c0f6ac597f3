#pragma once
// CompetitorsVC and its container CompetitorsNC: the Competitors tab.
// An empty screen for now; the screen itself comes with its subsystem.

#include <cstdint>
#include <memory>

#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace kelvo {

class CompetitorsVC : public ui::ViewController {
  KELVO_CLASS(CompetitorsVC, ui::ViewController)
 public:
  // The list for choosing the competitor of one run (the import screen's).
  static std::shared_ptr<CompetitorsVC> initToEditRunID(std::int32_t runID);
  // The run whose competitor is chosen, -1 for the tab's own list.
  std::int32_t editRunID() const { return editRunID_; }

 private:
  std::int32_t editRunID_ = -1;
};

// Made with its root screen.
class CompetitorsNC : public ui::NavigationController {
  KELVO_CLASS(CompetitorsNC, ui::NavigationController)
 public:
  CompetitorsNC();
};

}  // namespace kelvo
