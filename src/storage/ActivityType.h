#pragma once
// ActivityType: the sixteen built-in kinds of movement and their tuning values,
// of which only the eight doubles are stored (table activityType).
//
// Only the table side is here so far: the defaults and their reset. The objects,
// loading and lookups come with the rest of the class.

#include <cstdint>

namespace kelvo {

struct ActivityTypeDefaults {
  const char* codeKey;
  bool speedBased;
  bool supportsCalories;
  double maxSpeed;
  double rateTimeThreshold;
  double rateDistanceThreshold;
  double oldRateTimeThreshold;
  double oldRateDistanceThreshold;
  double stoppedTimeThreshold;
  double stoppedDistanceThreshold;
  double maxABDistance;
};

inline constexpr std::int32_t kActivityTypeCount = 16;

// Indexed by the type ID.
extern const ActivityTypeDefaults gActivityTypeDefaults[kActivityTypeCount];

class ActivityType {
 public:
  // Inserts the sixteen default rows; `modified` stays NULL.
  static void addInitialActivityTypes();
  // Empties the table and inserts the defaults again; objects in memory are not reloaded.
  static void resetActivityTypes();
};

}  // namespace kelvo
