/*
 * Feeds height changes between consecutive usable fixes into two rate meters, one against time for
 * climb speed and one against distance for grade. The last usable fix is the shared reference for
 * both. updateActivity() has to run before anything is measured, because it creates the meters.
 */
#include "recording/LPClimbSpeedo.h"

#include <cmath>

#include "ns/NotificationCenter.h"
#include "recording/LPCull.h"
#include "recording/LPManager.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"

namespace kelvo {

LPClimbSpeedo::LPClimbSpeedo() {
  ns::NotificationCenter::defaultCenter().addObserver(this, kActivitySetSelectedActivityNotification,
                                                      [this](const ns::Notification&) { updateActivity(); });
}

LPClimbSpeedo::~LPClimbSpeedo() { ns::NotificationCenter::defaultCenter().removeObserver(this); }

// Replaces both meters, so what they had gathered under the previous activity is dropped.
void LPClimbSpeedo::updateActivity() {
  activity_ = LPManager::host().getRunActivity();
  std::shared_ptr<ActivityType> type = activity_ ? activity_->activityType() : nullptr;
  climbRateMeter_ = std::make_unique<RateMeter>(type ? type->rateTimeThreshold() : 0.0, 0.0);
  gradeRateMeter_ = std::make_unique<RateMeter>(type ? type->rateDistanceThreshold() : 0.0, 0.0);
}

void LPClimbSpeedo::locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& location,
                                                                            std::int32_t /*runState*/,
                                                                            std::int32_t /*disposition*/) {
  // The negated test also turns away a NaN accuracy, and an altitude of exactly 0 is taken as no
  // reading.
  if (!(location.verticalAccuracy() > 0.0) || location.altitude() == 0.0 || !std::isfinite(location.altitude())) {
    return;
  }
  if (lastLocation_ && climbRateMeter_ && gradeRateMeter_) {
    const double dz = location.altitude() - lastLocation_->altitude();
    const double dt = location.timestamp().timeIntervalSinceDate(lastLocation_->timestamp());
    // A fix of the same second: its height change goes with the next step that has time.
    climbRateMeter_->addStep(dt, dz);
    const loc::Coordinate2D c = location.coordinate();
    const loc::Coordinate2D l = lastLocation_->coordinate();
    // A step without movement has no distance to relate the height to, so it feeds the climb meter
    // only.
    if (c.latitude != l.latitude || c.longitude != l.longitude) {
      // Measured once for the outlier test and the meter.
      const double d = lastLocation_->distanceFromLocation(location);
      if (LPCull::isOutlierWithDistance_fromLocationA_timestampA_toLocationB_timestampB_activity_restart_log(
              d, *lastLocation_, lastLocation_->timestamp(), location, location.timestamp(), activity_, false, 0)) {
        // The outlier still becomes the reference, so a lasting jump costs one grade step instead
        // of blocking the following ones.
        lastLocation_ = location;
        return;
      }
      gradeRateMeter_->addDeltaTime_deltaMeasure(d, dz);
    }
  }
  lastLocation_ = location;
}

void LPClimbSpeedo::locationManagerDidFailWithError_runState(const ns::Error& /*error*/, std::int32_t /*runState*/) {}

bool LPClimbSpeedo::getClimbSpeed(double* p) const { return climbRateMeter_ && climbRateMeter_->getSpeed(p); }

bool LPClimbSpeedo::getGradePercent(double* p) const {
  double grade = 0.0;
  if (!gradeRateMeter_ || !gradeRateMeter_->getSpeed(&grade)) return false;
  // A ratio of 0.05, such as 3 m up over 60 m, becomes 5.
  if (p) *p = grade * 100.0;
  return true;
}

}  // namespace kelvo
