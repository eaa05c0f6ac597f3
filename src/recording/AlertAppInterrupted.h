#pragma once
// The alert shown at launch when the ride was still running as the process
// ended: the ride is back, stopped. A new show replaces the one shown.

#include <memory>

#include "ui/AlertView.h"

namespace kelvo {

class AlertAppInterrupted : public ui::AlertViewDelegate {
 public:
  static void showAlert();
  // The alert while it is up, else nullptr.
  static ui::AlertView* shownAlertView();

  ~AlertAppInterrupted() override;
  void alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) override;

 private:
  std::shared_ptr<ui::AlertView> alertView_;
};

}  // namespace kelvo
