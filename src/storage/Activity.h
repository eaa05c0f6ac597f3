#pragma once
// Activity: the user's named kinds of run (table activity). Each points to an
// activity type for its tuning values and calorie support and adds the user's
// choices. Exactly one is selected: the next run records under it.
//
// All activities live in memory, sorted by name, from classInit to classRelease;
// every change of rows reloads them, so objects handed out earlier keep their
// old values and callers look activities up again by ID.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ns/Object.h"

namespace kelvo {

class ActivityType;
class SQLStatement;

inline constexpr const char* kActivitySetSelectedActivityNotification = "ActivitySetSelectedActivityNotification";

class Activity : public ns::Object {
  KELVO_CLASS(Activity, ns::Object)

 public:
  Activity(std::int32_t activityID, std::int32_t activityTypeID, std::string name, bool speedBased,
           std::int32_t distanceMeasure, bool selected, bool inSummaries, bool filterLocations, bool nameIsDefaultName);

  // ---- class side ----
  static void classInit();
  static void classRelease();
  // First-launch units from the locale: miles and pounds in en_US, else
  // kilometres and kilograms; energy in kilojoules in en_AU and en_NZ.
  static void setInitialSettings();
  // The weight measure the first launch sets, by the locale: 0 (pounds) in en_US, else 1 (kilograms).
  static std::int32_t initialWeightMeasure();
  static void addInitialActivities();
  static void addInitialActivityWithActivityID_ActivityTypeID_name_speedBased_distanceMeasure_selected_stmt(
      std::int32_t activityID, std::int32_t activityTypeID, const std::string& name, bool speedBased,
      std::int32_t distanceMeasure, bool selected, SQLStatement& stmt);
  static void loadActivities();

  static const std::vector<std::shared_ptr<Activity>>& activities();
  static std::int32_t count();
  static std::shared_ptr<Activity> activityWithID(std::int32_t activityID);
  static std::shared_ptr<ActivityType> activityTypeForActivityID(std::int32_t activityID);

  static std::int32_t addActivityWithActivityTypeID_name_speedBased_distanceMeasure_filterLocations(
      std::int32_t activityTypeID, const std::string& name, bool speedBased, std::int32_t distanceMeasure,
      bool filterLocations);
  static void updateActivityWithActivityID_activityTypeID_name_speedBased_distanceMeasure_filterLocations(
      std::int32_t activityID, std::int32_t activityTypeID, const std::string& name, bool speedBased,
      std::int32_t distanceMeasure, bool filterLocations);
  static std::int32_t runCountForActivityID(std::int32_t activityID);
  static bool canDeleteActivityID(std::int32_t activityID);
  static bool deleteActivityID(std::int32_t activityID);

  static std::shared_ptr<Activity> selectedActivity();
  // 0 when none is selected.
  static std::int32_t selectedActivityID();
  static void setSelectedActivityID(std::int32_t activityID);
  static void selectFirstActivity();
  static void setActivitySpeedBased_forActivityType(bool speedBased, std::int32_t activityTypeID);
  static bool activitySpeedBasedForActivityType(std::int32_t activityTypeID);

  // ---- instance side ----
  std::int32_t activityID() const { return activityID_; }
  std::int32_t activityTypeID() const { return activityTypeID_; }
  // The type's default name in the current language when nameIsDefaultName, else the stored name.
  std::string name() const;
  bool speedBased() const { return speedBased_; }
  // The application's measure when the stored one is 0.
  std::int32_t distanceMeasure() const;
  std::int32_t distanceMeasureRaw() const { return distanceMeasure_; }
  bool selected() const { return selected_; }
  bool inSummaries() const { return inSummaries_; }
  bool filterLocations() const { return filterLocations_; }
  bool nameIsDefaultName() const { return nameIsDefaultName_; }

  void setActivityID(std::int32_t v) { activityID_ = v; }
  void setActivityTypeID(std::int32_t v) { activityTypeID_ = v; }
  void setName(const std::string& v) { name_ = v; }
  void setSpeedBased(bool v) { speedBased_ = v; }
  void setDistanceMeasure(std::int32_t v) { distanceMeasure_ = v; }
  void setSelected(bool v) { selected_ = v; }
  // Stored at once.
  void setInSummaries(bool v);
  void setFilterLocations(bool v) { filterLocations_ = v; }
  void setNameIsDefaultName(bool v) { nameIsDefaultName_ = v; }

  std::shared_ptr<ActivityType> activityType() const;
  bool supportsCalories() const;
  // The type's highest believable speed when locations are filtered, else 0 (no limit).
  double maxSpeed() const;
  std::string activityLocStrWithFormat(const char* format) const;
  int compareActivityNameForActivity(const Activity& other) const;

  std::string description() const override { return name(); }

 private:
  std::int32_t activityID_;
  std::int32_t activityTypeID_;
  std::string name_;
  bool speedBased_;
  std::int32_t distanceMeasure_;
  bool selected_;
  bool inSummaries_;
  bool filterLocations_;
  bool nameIsDefaultName_;
};

}  // namespace kelvo
