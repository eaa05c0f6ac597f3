#pragma once
// The question whether to start (or continue) a ride while the GPS signal is
// weak. At most one is shown; every start dismisses it.

#include <cstdint>
#include <memory>

#include "ui/AlertView.h"

namespace kelvo {

class AlertBadGPSStatus : public ui::AlertViewDelegate {
 public:
  static void showAlertForContinue(bool continue_);
  static void done();
  static bool alertShown();

  ~AlertBadGPSStatus() override;
  void alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) override;

 private:
  std::shared_ptr<ui::AlertView> alertView_;
};

}  // namespace kelvo
