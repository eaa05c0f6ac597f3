#pragma once
// AnnouncementsVC and its container AnnouncementsNC: the Announcements tab. An empty screen for now; the
// screen itself comes with its subsystem.

#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace kelvo {

class AnnouncementsVC : public ui::ViewController {
  KELVO_CLASS(AnnouncementsVC, ui::ViewController)
};

// Made with its root screen.
class AnnouncementsNC : public ui::NavigationController {
  KELVO_CLASS(AnnouncementsNC, ui::NavigationController)
 public:
  AnnouncementsNC();
};

}  // namespace kelvo
