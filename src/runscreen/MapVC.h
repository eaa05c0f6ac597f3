#pragma once
// MapVC: only the class-wide refresh the recorder calls is here so far.

#include "ui/ViewController.h"
#include "runscreen/MapVCDelegate.h"

namespace kelvo {

class MapVC : public ui::ViewController {
  KELVO_CLASS(MapVC, ui::ViewController)
 public:
  // Every shown MapVC re-reads the model's values.
  static void update();

  // Not owned; the landscape mode's screen asks whether it appears by rotation.
  MapVCDelegate* delegate() const { return delegate_; }
  void setDelegate(MapVCDelegate* delegate) { delegate_ = delegate; }

 private:
  MapVCDelegate* delegate_ = nullptr;
};

}  // namespace kelvo
