#pragma once
// The alert that tells the rider the application may not use the location
// services. At most one is shown; any answer dismisses it.

#include <memory>

#include "ui/AlertView.h"

namespace kelvo {

class AlertLocationDenied : public ui::AlertViewDelegate {
 public:
  static void showAlert();
  static void done();
  static bool alertShown();
  // The alert while it is up, else nullptr.
  static ui::AlertView* shownAlertView();

  ~AlertLocationDenied() override;
  void alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) override;

 private:
  std::shared_ptr<ui::AlertView> alertView_;
};

}  // namespace kelvo
