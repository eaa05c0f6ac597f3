#pragma once
// RegisterNC: the Register tab's container, made with its root RegisterVC.

#include "ui/NavigationController.h"

namespace kelvo {

class RegisterNC : public ui::NavigationController {
  KELVO_CLASS(RegisterNC, ui::NavigationController)
 public:
  RegisterNC();
};

}  // namespace kelvo
