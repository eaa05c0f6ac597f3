#pragma once
// The alert that a ride chosen for the simulated location manager holds no
// raw location records. At most one is shown.

#include <cstdint>
#include <memory>

#include "ui/AlertView.h"

namespace kelvo {

class AlertNoFauxLocations : public ui::AlertViewDelegate {
 public:
  static void showAlert(std::int32_t runID);
  static void done();
  static bool alertShown();
  // The alert while it is up, else nullptr.
  static ui::AlertView* shownAlertView();

  ~AlertNoFauxLocations() override;
  void alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t buttonIndex) override;

 private:
  std::shared_ptr<ui::AlertView> alertView_;
};

}  // namespace kelvo
