#pragma once
// RunVC: only the class-wide refresh the recorder calls is here so far.

#include "ui/ViewController.h"

namespace kelvo {

class RunVC : public ui::ViewController {
  KELVO_CLASS(RunVC, ui::ViewController)
 public:
  // Every shown RunVC re-reads the model's values.
  static void update();
};

}  // namespace kelvo
