#include "recording/LPSpeedo.h"

#include "ns/NotificationCenter.h"
#include "recording/LPCull.h"
#include "recording/LPManager.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"

namespace kelvo {

LPSpeedo::LPSpeedo() {
  ns::NotificationCenter::defaultCenter().addObserver(this, kActivitySetSelectedActivityNotification,
                                                      [this](const ns::Notification&) { updateActivity(); });
}

LPSpeedo::~LPSpeedo() { ns::NotificationCenter::defaultCenter().removeObserver(this); }

void LPSpeedo::updateActivity() {
  activity_ = LPManager::host().getRunActivity();
  std::shared_ptr<ActivityType> type = activity_ ? activity_->activityType() : nullptr;
  // No type: a meter without thresholds, which never answers.
  rateMeter_ = std::make_unique<RateMeter>(type ? type->rateTimeThreshold() : 0.0, 0.0);
}

void LPSpeedo::locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& location,
                                                                       std::int32_t /*runState*/,
                                                                       std::int32_t /*disposition*/) {
  const loc::Coordinate2D c = location.coordinate();
  if (!(location.horizontalAccuracy() > 0.0) || c.latitude == 0.0 || c.longitude == 0.0) return;
  if (lastLocation_ && rateMeter_) {
    const double dt = location.timestamp().timeIntervalSinceDate(lastLocation_->timestamp());
    if (dt >= 0.0) {
      const loc::Coordinate2D l = lastLocation_->coordinate();
      double d = 0.0;
      bool outlier = false;
      if (c.latitude != l.latitude || c.longitude != l.longitude) {
        // Measured once for the outlier test and the meter.
        d = lastLocation_->distanceFromLocation(location);
        outlier = LPCull::isOutlierWithDistance_fromLocationA_timestampA_toLocationB_timestampB_activity_restart_log(
            d, *lastLocation_, lastLocation_->timestamp(), location, location.timestamp(), activity_, false, 0);
      }
      // Steps too short to be judged by their speed (fixes of one second, or of a few hundredths of one) are
      // held and go into the window with the step that completes them: what they carry faces the outlier
      // test together with that step, and an outlier drops them all.
      const double carriedTime = rateMeter_->heldTime() + dt;
      if (!outlier && (rateMeter_->heldTime() > 0.0 || rateMeter_->heldMeasure() != 0.0) && dt > 0.0 &&
          carriedTime >= rateMeter_->minStep()) {
        outlier = LPCull::isOutlierWithDistance_fromLocationA_timestampA_toLocationB_timestampB_activity_restart_log(
            rateMeter_->heldMeasure() + d, *lastLocation_, location.timestamp().dateByAddingTimeInterval(-carriedTime),
            location, location.timestamp(), activity_, false, 0);
      }
      if (outlier)
        rateMeter_->dropHeld();
      else
        rateMeter_->addStep(dt, d);
    } else {
      rateMeter_->dropHeld();
    }
  }
  lastLocation_ = location;
}

void LPSpeedo::locationManagerDidFailWithError_runState(const ns::Error& /*error*/, std::int32_t /*runState*/) {}

bool LPSpeedo::getSpeed(double* p) const { return rateMeter_ && rateMeter_->getSpeed(p); }

bool LPSpeedo::getPace(double* p) const { return rateMeter_ && rateMeter_->getPace(p); }

}  // namespace kelvo
