#pragma once
// NoButtonsAlertView: an alert without buttons, closed only by its owner in
// code. Once shown it drops the empty button row and stays centred.

#include <string>

#include "foundation/ui/SpecialAlertView.h"
#include "ns/PerformQueue.h"

namespace kelvo {

class NoButtonsAlertView : public SpecialAlertView {
  KELVO_CLASS(NoButtonsAlertView, SpecialAlertView)
 public:
  NoButtonsAlertView(const std::string& title, const std::string& message);

  // Shows the alert, then shrinks it on the run loop's next pass.
  void show() override;
  // 20 points lower and 40 points shorter: the same centre without the button row.
  void shrinkAlertHeight();

 private:
  ns::PerformQueue perform_;
};

}  // namespace kelvo
