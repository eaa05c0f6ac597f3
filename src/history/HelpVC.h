#pragma once
// The Help tab: HelpVC in its container HelpNC. An empty page for now; the
// help pages come with the history and settings screens.

#include <string>

#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace kelvo {

class HelpVC : public ui::ViewController {
  KELVO_CLASS(HelpVC, ui::ViewController)
 public:
  // Keeps the anchor ("#gps-required"); the page scrolls to it when shown.
  void jumpToAnchor(const std::string& anchor) { anchor_ = anchor; }
  const std::string& anchor() const { return anchor_; }

 private:
  std::string anchor_;
};

class HelpNC : public ui::NavigationController {
  KELVO_CLASS(HelpNC, ui::NavigationController)
 public:
  HelpNC();
};

}  // namespace kelvo
