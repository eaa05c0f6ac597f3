#pragma once
// The after-ride warning that the ride had too much time with bad GPS. At
// most one is shown.

#include <cstdint>
#include <memory>

#include "ui/AlertView.h"

namespace kelvo {

class AlertTooMuchBadGPSTime : public ui::AlertViewDelegate {
 public:
  static void showAlertWithBadGPSTime(double badGPSTime);
  static void done();
  static bool alertShown();

  ~AlertTooMuchBadGPSTime() override;
  void alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) override;

 private:
  std::shared_ptr<ui::AlertView> alertView_;
};

}  // namespace kelvo
