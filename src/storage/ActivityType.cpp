#include "storage/ActivityType.h"

#include "storage/SQLStatement.h"

namespace kelvo {

// The speeds are whole miles per hour in metres per second; swimming's is stored as written.
const ActivityTypeDefaults gActivityTypeDefaults[kActivityTypeCount] = {
    {"ActivityTypeCodeForRun", false, true, 4.4704, 60, 25, 120, 400, 30, 25, 15},
    {"ActivityTypeCodeForWalk", false, true, 4.4704, 60, 25, 120, 400, 30, 12, 15},
    {"ActivityTypeCodeForHike", false, true, 4.4704, 60, 25, 120, 400, 30, 12, 15},
    {"ActivityTypeCodeForCycle", true, true, 17.8816, 10, 50, 30, 400, 20, 25, 50},
    {"ActivityTypeCodeForSwim", false, true, 2.0117302932573313, 30, 50, 120, 400, 30, 12, 15},
    {"ActivityTypeCodeForSki", true, false, 17.8816, 30, 50, 60, 400, 30, 25, 15},
    {"ActivityTypeCodeForSkate", true, true, 10.72896, 30, 50, 60, 400, 30, 25, 15},
    {"ActivityTypeCodeForRow", true, false, 10.72896, 60, 50, 120, 400, 30, 12, 15},
    {"ActivityTypeCodeForWheelchair", true, false, 10.72896, 60, 50, 120, 400, 30, 25, 15},
    {"ActivityTypeCodeForCar", true, false, 40.2336, 8, 100, 15, 400, 20, 40, 75},
    {"ActivityTypeCodeForBoat", true, false, 21.45792, 30, 50, 60, 400, 20, 40, 50},
    {"ActivityTypeCodeForSail", true, false, 14.30528, 30, 50, 60, 400, 20, 40, 50},
    {"ActivityTypeCodeForTrain", true, false, 107.2896, 8, 200, 15, 400, 20, 40, 100},
    {"ActivityTypeCodeForPlane", true, false, 214.5792, 8, 200, 15, 400, 20, 40, 100},
    {"ActivityTypeCodeForMotorcycle", true, false, 40.2336, 8, 100, 15, 400, 20, 40, 75},
    {"ActivityTypeCodeForMountainCycle", true, true, 17.8816, 20, 50, 30, 400, 30, 12, 50},
};

void ActivityType::addInitialActivityTypes() {
  SQLStatement stmt(
      "INSERT INTO activityType(activityTypeID, maxSpeed, rateTimeThreshold, rateDistanceThreshold, "
      "oldRateTimeThreshold, oldRateDistanceThreshold, stoppedTimeThreshold, stoppedDistanceThreshold, "
      "maxABDistance, modified) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (std::int32_t id = 0; id < kActivityTypeCount; ++id) {
    const ActivityTypeDefaults& d = gActivityTypeDefaults[id];
    stmt.bindInt(id);
    stmt.bindDouble(d.maxSpeed);
    stmt.bindDouble(d.rateTimeThreshold);
    stmt.bindDouble(d.rateDistanceThreshold);
    stmt.bindDouble(d.oldRateTimeThreshold);
    stmt.bindDouble(d.oldRateDistanceThreshold);
    stmt.bindDouble(d.stoppedTimeThreshold);
    stmt.bindDouble(d.stoppedDistanceThreshold);
    stmt.bindDouble(d.maxABDistance);
    stmt.step();
    stmt.reset();
  }
}

void ActivityType::resetActivityTypes() {
  SQLStatement::executeWithSQL("DELETE FROM activityType");
  addInitialActivityTypes();
}

}  // namespace kelvo
