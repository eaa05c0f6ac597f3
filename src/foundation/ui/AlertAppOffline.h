#pragma once
// The alert that tells the rider the application is set offline, with a way
// to the settings. A new show replaces the one shown.

#include <memory>

#include "ui/AlertView.h"

namespace kelvo {

class AlertAppOffline : public ui::AlertViewDelegate {
 public:
  static void showAlert();
  // The alert while it is up, else nullptr.
  static ui::AlertView* shownAlertView();

  ~AlertAppOffline() override;
  void alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) override;

 private:
  std::shared_ptr<ui::AlertView> alertView_;
};

}  // namespace kelvo
