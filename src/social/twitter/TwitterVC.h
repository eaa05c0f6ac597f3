#pragma once
// TwitterVC and its container TwitterNC: the Twitter tab. An empty screen for now; the
// screen itself comes with its subsystem.

#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace kelvo {

class TwitterVC : public ui::ViewController {
  KELVO_CLASS(TwitterVC, ui::ViewController)
};

// Made with its root screen.
class TwitterNC : public ui::NavigationController {
  KELVO_CLASS(TwitterNC, ui::NavigationController)
 public:
  TwitterNC();
};

}  // namespace kelvo
