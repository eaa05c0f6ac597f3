#pragma once
// ActivityType: the sixteen built-in kinds of movement. Their names and whether
// they are speed-based or burn calories are fixed here; the eight tuning values
// of the recording engine are stored in table activityType, where the editor may
// change them and a reset puts the defaults back.
//
// ActivityCounts: a tally of runs per activity, most used first.
//
// The types live from classInit to classRelease; a reload hands out new objects
// and holders of old ones keep them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ns/Object.h"

namespace kelvo {

class SQLStatement;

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

class ActivityType : public ns::Object {
  KELVO_CLASS(ActivityType, ns::Object)

 public:
  ActivityType(std::int32_t activityTypeID, std::string code, bool speedBased, bool supportsCalories, double maxSpeed,
               double rateTimeThreshold, double rateDistanceThreshold, double oldRateTimeThreshold,
               double oldRateDistanceThreshold, double stoppedTimeThreshold, double stoppedDistanceThreshold,
               double maxABDistance);

  // ---- class side ----
  static void classInit();
  static void classRelease();
  // Inserts the sixteen default rows; `modified` stays NULL.
  static void addInitialActivityTypes();
  // Empties the table and inserts the defaults again; objects in memory are not reloaded.
  static void resetActivityTypes();
  static void loadActivityTypes();
  static void loadActivityType_stmt(std::int32_t activityTypeID, SQLStatement& stmt);
  // In display order: mountain cycling follows cycling.
  static const std::vector<std::shared_ptr<ActivityType>>& activityTypes();
  static std::shared_ptr<ActivityType> activityTypeWithID(std::int32_t activityTypeID);
  // The type of the edition: walk, cycle, else run.
  static std::int32_t appActivityTypeID();

  // LocStr of the format filled with the type's code ("DefaultActivityNameFor%@").
  std::string activityTypeLocStrWithFormat(const char* format) const;

  std::int32_t activityTypeID() const { return activityTypeID_; }
  const std::string& code() const { return code_; }
  bool speedBased() const { return speedBased_; }
  bool supportsCalories() const { return supportsCalories_; }
  double maxSpeed() const { return maxSpeed_; }
  double rateTimeThreshold() const { return rateTimeThreshold_; }
  double rateDistanceThreshold() const { return rateDistanceThreshold_; }
  double oldRateTimeThreshold() const { return oldRateTimeThreshold_; }
  double oldRateDistanceThreshold() const { return oldRateDistanceThreshold_; }
  double stoppedTimeThreshold() const { return stoppedTimeThreshold_; }
  double stoppedDistanceThreshold() const { return stoppedDistanceThreshold_; }
  double maxABDistance() const { return maxABDistance_; }

  void setActivityTypeID(std::int32_t v) { activityTypeID_ = v; }
  void setCode(const std::string& v) { code_ = v; }
  void setSpeedBased(bool v) { speedBased_ = v; }
  void setSupportsCalories(bool v) { supportsCalories_ = v; }
  void setMaxSpeed(double v) { maxSpeed_ = v; }
  void setRateTimeThreshold(double v) { rateTimeThreshold_ = v; }
  void setRateDistanceThreshold(double v) { rateDistanceThreshold_ = v; }
  void setOldRateTimeThreshold(double v) { oldRateTimeThreshold_ = v; }
  void setOldRateDistanceThreshold(double v) { oldRateDistanceThreshold_ = v; }
  void setStoppedTimeThreshold(double v) { stoppedTimeThreshold_ = v; }
  void setStoppedDistanceThreshold(double v) { stoppedDistanceThreshold_ = v; }
  void setMaxABDistance(double v) { maxABDistance_ = v; }

 private:
  std::int32_t activityTypeID_;
  std::string code_;
  bool speedBased_;
  bool supportsCalories_;
  double maxSpeed_;
  double rateTimeThreshold_;
  double rateDistanceThreshold_;
  double oldRateTimeThreshold_;
  double oldRateDistanceThreshold_;
  double stoppedTimeThreshold_;
  double stoppedDistanceThreshold_;
  double maxABDistance_;
};

struct ActivityCountsPair {
  std::int32_t activityID;
  std::int32_t count;
};

class ActivityCounts {
 public:
  // Room for as many activities as exist now; more distinct IDs (runs of an
  // activity removed by hand) still count, the array grows.
  static std::shared_ptr<ActivityCounts> init();

  void addActivityID(std::int32_t activityID);
  void addActivityCounts(const ActivityCounts& other);
  std::int32_t count() const { return count_; }
  // The pairs, most used first.
  const ActivityCountsPair* array();

 private:
  void add(std::int32_t activityID, std::int32_t n);

  std::vector<ActivityCountsPair> array_;
  std::int32_t count_ = 0;
  bool sorted_ = true;
};

}  // namespace kelvo
