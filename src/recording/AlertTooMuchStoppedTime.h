#pragma once
// The after-ride warning that the ride holds more stopped time than run
// time. At most one is shown.

#include <cstdint>
#include <memory>

#include "ui/AlertView.h"

namespace kelvo {

class AlertTooMuchStoppedTime : public ui::AlertViewDelegate {
 public:
  static void showAlert();
  static void done();
  static bool alertShown();

  ~AlertTooMuchStoppedTime() override;
  void alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) override;

 private:
  std::shared_ptr<ui::AlertView> alertView_;
};

}  // namespace kelvo
