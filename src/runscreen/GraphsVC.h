#pragma once
// GraphsVC: only the class-wide refresh the recorder calls is here so far.

#include "ui/ViewController.h"
#include "runscreen/GraphsVCDelegate.h"

namespace kelvo {

class GraphsVC : public ui::ViewController {
  KELVO_CLASS(GraphsVC, ui::ViewController)
 public:
  // Every shown GraphsVC re-reads the model's values.
  static void update();

  // Not owned; the landscape mode's screen asks whether it appears by rotation.
  GraphsVCDelegate* delegate() const { return delegate_; }
  void setDelegate(GraphsVCDelegate* delegate) { delegate_ = delegate; }

 private:
  GraphsVCDelegate* delegate_ = nullptr;
};

}  // namespace kelvo
