#pragma once
// RemoteControlVC and its container RemoteControlNC: the headset Remote Control tab. An empty screen for now; the
// screen itself comes with its subsystem.

#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace kelvo {

class RemoteControlVC : public ui::ViewController {
  KELVO_CLASS(RemoteControlVC, ui::ViewController)
};

// Made with its root screen.
class RemoteControlNC : public ui::NavigationController {
  KELVO_CLASS(RemoteControlNC, ui::NavigationController)
 public:
  RemoteControlNC();
};

}  // namespace kelvo
