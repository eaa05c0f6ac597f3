#pragma once
// AboutNC: the About tab's container, made with its root AboutVC.

#include "ui/NavigationController.h"

namespace kelvo {

class AboutNC : public ui::NavigationController {
  KELVO_CLASS(AboutNC, ui::NavigationController)
 public:
  AboutNC();
};

}  // namespace kelvo
