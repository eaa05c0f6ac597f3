/*
 * Shows a notice worded for the activity type of the given run. FauxLocationManager calls it when
 * a run yields no entries to replay. One file-wide object acts as delegate and as the mark that
 * the alert is open, which blocks a second one until done clears it.
 */
#include "recording/AlertNoFauxLocations.h"

#include "foundation/Identity.h"
#include "storage/ActivityType.h"
#include "storage/Run.h"

namespace kelvo {

static std::unique_ptr<AlertNoFauxLocations> gAlertNoFauxLocations;

void AlertNoFauxLocations::showAlert(std::int32_t runID) {
  if (gAlertNoFauxLocations) return;
  gAlertNoFauxLocations = std::make_unique<AlertNoFauxLocations>();
  std::string message;
  // A run without an activity type leaves the message empty, and the title stands alone.
  if (auto type = Run::activityTypeForRun(runID)) message = type->activityTypeLocStrWithFormat("NoFauxLocationsFor%@");
  auto alert = std::make_shared<ui::AlertView>(LocStr("NoFauxLocationsTitle"), message, gAlertNoFauxLocations.get(),
                                               LocStr("OK"), std::vector<std::string>{});
  gAlertNoFauxLocations->alertView_ = alert;
  alert->show();
}

void AlertNoFauxLocations::done() { gAlertNoFauxLocations.reset(); }
bool AlertNoFauxLocations::alertShown() { return gAlertNoFauxLocations != nullptr; }

ui::AlertView* AlertNoFauxLocations::shownAlertView() {
  ui::AlertView* view = gAlertNoFauxLocations ? gAlertNoFauxLocations->alertView_.get() : nullptr;
  return view && view->isVisible() ? view : nullptr;
}

AlertNoFauxLocations::~AlertNoFauxLocations() {
  if (alertView_) alertView_->setDelegate(nullptr);
}

// done destroys this object, so it has to be the last step.
void AlertNoFauxLocations::alertView_clickedButtonAtIndex(ui::AlertView*, std::int32_t) { done(); }

}  // namespace kelvo
