/*
 * Joins the fixed table of defaults with the tuning values kept in table activityType. classInit
 * fills an empty table and then loads one object per type, taking code and flags from the defaults
 * and the eight numbers from the row. Changes to the table reach memory only through
 * loadActivityTypes. ActivityCounts, independent of the types, tallies by activity ID and puts off
 * sorting until the pairs are read.
 */
#include "storage/ActivityType.h"

#include <algorithm>
#include <map>

#include "foundation/Identity.h"
#include "ns/Format.h"
#include "storage/Activity.h"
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

namespace {

// Position in the list to type ID: 15 comes directly after 3. Each ID has to appear exactly once,
// because loading walks this array: an ID left out would never be loaded, and a repeated one would
// be listed twice.
constexpr std::int32_t kDisplayOrder[kActivityTypeCount] = {0, 1, 2, 3, 15, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

// Both containers share the same objects: the array is in display order, the map answers lookups
// by ID.
struct ActivityTypeGlobals {
  std::vector<std::shared_ptr<ActivityType>> array;
  std::map<std::int32_t, std::shared_ptr<ActivityType>> dict;
};

std::unique_ptr<ActivityTypeGlobals> gActivityTypeGlobals;

// Creates an empty set on demand, so lookups outside classInit and classRelease find nothing
// instead of following a null pointer.
ActivityTypeGlobals& globals() {
  if (!gActivityTypeGlobals) gActivityTypeGlobals = std::make_unique<ActivityTypeGlobals>();
  return *gActivityTypeGlobals;
}

}  // namespace

// Eight doubles in a row: the compiler cannot notice two that are swapped, so keep this order in
// line with the SELECT in loadActivityTypes.
ActivityType::ActivityType(std::int32_t activityTypeID, std::string code, bool speedBased, bool supportsCalories,
                           double maxSpeed, double rateTimeThreshold, double rateDistanceThreshold,
                           double oldRateTimeThreshold, double oldRateDistanceThreshold, double stoppedTimeThreshold,
                           double stoppedDistanceThreshold, double maxABDistance)
    : activityTypeID_(activityTypeID),
      code_(std::move(code)),
      speedBased_(speedBased),
      supportsCalories_(supportsCalories),
      maxSpeed_(maxSpeed),
      rateTimeThreshold_(rateTimeThreshold),
      rateDistanceThreshold_(rateDistanceThreshold),
      oldRateTimeThreshold_(oldRateTimeThreshold),
      oldRateDistanceThreshold_(oldRateDistanceThreshold),
      stoppedTimeThreshold_(stoppedTimeThreshold),
      stoppedDistanceThreshold_(stoppedDistanceThreshold),
      maxABDistance_(maxABDistance) {}

// The defaults go in only when the table has no rows at all, so edited values survive the next
// launch.
void ActivityType::classInit() {
  gActivityTypeGlobals = std::make_unique<ActivityTypeGlobals>();
  SQLStatement count("SELECT COUNT(*) FROM activityType");
  count.step();
  std::int32_t n = count.columnInt();
  count.reset();
  if (n == 0) addInitialActivityTypes();
  loadActivityTypes();
}

void ActivityType::classRelease() { gActivityTypeGlobals.reset(); }

void ActivityType::addInitialActivityTypes() {
  // One transaction: all rows or none, and one journal sync instead of one a row.
  SQLStatement::beginTransaction();
  SQLStatement stmt(
      "INSERT INTO activityType(activityTypeID, maxSpeed, rateTimeThreshold, rateDistanceThreshold, "
      "oldRateTimeThreshold, oldRateDistanceThreshold, stoppedTimeThreshold, stoppedDistanceThreshold, "
      "maxABDistance, modified) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // The loop counter is both the stored ID and the index into the defaults. Reordering that table
  // would give existing rows, and activities that refer to a type by number, another type's code
  // and flags.
  for (std::int32_t id = 0; id < kActivityTypeCount; ++id) {
    const ActivityTypeDefaults& d = gActivityTypeDefaults[id];
    // Nine values are bound for ten placeholders; SQLite treats the unbound last one, modified, as
    // NULL.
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
  SQLStatement::commit();
}

// The old rows must go first, because the inserts use the same IDs 0 to 15 again. Call
// loadActivityTypes afterwards to see the defaults in memory.
void ActivityType::resetActivityTypes() {
  SQLStatement::executeWithSQL("DELETE FROM activityType");
  addInitialActivityTypes();
}

// Clears before filling because loadActivityType_stmt only appends. One statement serves all
// sixteen lookups, and walking kDisplayOrder is what puts the array in display order.
void ActivityType::loadActivityTypes() {
  ActivityTypeGlobals& g = globals();
  g.array.clear();
  g.dict.clear();
  SQLStatement stmt(
      "SELECT maxSpeed, rateTimeThreshold, rateDistanceThreshold, oldRateTimeThreshold, oldRateDistanceThreshold, "
      "stoppedTimeThreshold, stoppedDistanceThreshold, maxABDistance FROM activityType WHERE activityTypeID=?");
  for (std::int32_t id : kDisplayOrder) loadActivityType_stmt(id, stmt);
}

void ActivityType::loadActivityType_stmt(std::int32_t activityTypeID, SQLStatement& stmt) {
  // The ID indexes the defaults below, so anything outside 0 to 15 must stop here.
  if (activityTypeID < 0 || activityTypeID >= kActivityTypeCount) return;
  const ActivityTypeDefaults& d = gActivityTypeDefaults[activityTypeID];
  stmt.bindInt(activityTypeID);
  stmt.step();
  // A missing row reads as zeros.
  double v[8];
  // Filled in the order of the caller's SELECT: v[0] is maxSpeed and v[7] is maxABDistance. A new
  // column needs a larger array and a further constructor argument.
  for (double& x : v) x = stmt.columnDouble();
  // Code and flags come from the defaults, not the row, so editing the table cannot change them.
  auto type = std::make_shared<ActivityType>(activityTypeID, LocStr(d.codeKey), d.speedBased, d.supportsCalories, v[0],
                                             v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
  ActivityTypeGlobals& g = globals();
  // Appends to the array but replaces in the map: loading an ID a second time without clearing
  // would list the type twice.
  g.array.push_back(type);
  g.dict[activityTypeID] = type;
  // Readies the shared statement for the caller's next ID.
  stmt.reset();
}

const std::vector<std::shared_ptr<ActivityType>>& ActivityType::activityTypes() { return globals().array; }

// Null for an unknown ID, which callers have to check.
std::shared_ptr<ActivityType> ActivityType::activityTypeWithID(std::int32_t activityTypeID) {
  ActivityTypeGlobals& g = globals();
  auto it = g.dict.find(activityTypeID);
  return it == g.dict.end() ? nullptr : it->second;
}

// These are type IDs; the starter selection in Activity::addInitialActivities follows the same
// rule with activity IDs, so change both together.
std::int32_t ActivityType::appActivityTypeID() {
  switch (GetAppKind()) {
    case 1: return 1;
    case 3: return 3;
    default: return 0;
  }
}

// The filled format is a string key, not text to show: "DefaultActivityNameFor%@" with the code
// Run looks up DefaultActivityNameForRun.
std::string ActivityType::activityTypeLocStrWithFormat(const char* format) const {
  return LocStr(ns::format(format, code_));
}

// ---------------------------------------------------------------------------------------------------------
// ActivityCounts

std::shared_ptr<ActivityCounts> ActivityCounts::init() {
  auto counts = std::shared_ptr<ActivityCounts>(new ActivityCounts());
  // Reserves capacity only; the tally starts empty. The lower bound of 0 matters because a
  // negative number cast to size_t would ask for an enormous block.
  counts->array_.reserve(static_cast<std::size_t>(std::max<std::int32_t>(Activity::count(), 0)));
  return counts;
}

// Keeps one pair per activity ID, found by a linear search. With {4, 2} present, add(4, 3) makes
// it {4, 5}, while add(1, 1) appends {1, 1}. Either way the order may no longer hold, so sorted_
// is cleared.
void ActivityCounts::add(std::int32_t activityID, std::int32_t n) {
  for (std::int32_t i = 0; i < count_; ++i) {
    if (array_[static_cast<std::size_t>(i)].activityID == activityID) {
      array_[static_cast<std::size_t>(i)].count += n;
      sorted_ = false;
      return;
    }
  }
  array_.push_back({activityID, n});
  // count_ mirrors the vector's size and must be updated with every append, as the loops run up to
  // it.
  count_ = static_cast<std::int32_t>(array_.size());
  sorted_ = false;
}

void ActivityCounts::addActivityID(std::int32_t activityID) { add(activityID, 1); }

// Merges by ID: {4, 2} here and {4, 3}, {1, 1} there give {4, 5}, {1, 1}. Adding a tally to itself
// doubles its counts; every ID is found, so the array does not grow during the loop.
void ActivityCounts::addActivityCounts(const ActivityCounts& other) {
  for (std::int32_t i = 0; i < other.count_; ++i) {
    const ActivityCountsPair& p = other.array_[static_cast<std::size_t>(i)];
    add(p.activityID, p.count);
  }
}

// Sorts only when something was added since the last call. Ties keep their current order: {1, 2},
// {4, 5}, {2, 2} becomes {4, 5}, {1, 2}, {2, 2}. The pointer belongs to this object, covers
// count() pairs and should not be kept across an add, which may move the storage. With no pairs
// there is nothing to read through it.
const ActivityCountsPair* ActivityCounts::array() {
  if (count_ >= 2 && !sorted_) {
    std::stable_sort(array_.begin(), array_.end(),
                     [](const ActivityCountsPair& a, const ActivityCountsPair& b) { return a.count > b.count; });
  }
  sorted_ = true;
  return array_.data();
}

}  // namespace kelvo
