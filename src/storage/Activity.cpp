/*
 * Keeps table activity and its in-memory copy in step. Adding, editing or deleting an activity
 * writes the table first and then rebuilds the sorted array and the ID map through loadActivities;
 * selection and the summaries flag instead patch the loaded objects in place. Lookups read memory,
 * while run counts are asked of the database. ActivityType should be loaded before classInit,
 * because default names, and with them the sort order, are worked out from the types.
 */
#include "storage/Activity.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "foundation/Analytics.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "ns/Locale.h"
#include "ns/NotificationCenter.h"
#include "ns/StringEncoding.h"
#include "storage/ActivityType.h"
#include "storage/SQLStatement.h"

namespace kelvo {

namespace {

// The type's code replaces %@ and the result is looked up as a string key: a code of Run gives
// DefaultActivityNameForRun, the same key addInitialActivities uses for its first row.
constexpr const char* kDefaultNameFormat = "DefaultActivityNameFor%@";

// Both containers point to the same objects, so a flag changed through the array shows in a lookup
// by ID as well. The array is in name order, the map in ID order.
struct ActivityGlobals {
  std::vector<std::shared_ptr<Activity>> array;
  std::map<std::int32_t, std::shared_ptr<Activity>> dict;
};

std::unique_ptr<ActivityGlobals> gActivityGlobals;

// Creates an empty set on demand, so a lookup before classInit or after classRelease finds no
// activities instead of following a null pointer.
ActivityGlobals& globals() {
  if (!gActivityGlobals) gActivityGlobals = std::make_unique<ActivityGlobals>();
  return *gActivityGlobals;
}

// Decides nameIsDefaultName when an activity is saved. Case is ignored, so typing "run" where the
// default is "Run" counts as the default, and name() then shows the type's own spelling. An
// unknown type gives false, which keeps the name as typed.
bool isDefaultNameOfType(const std::string& name, std::int32_t activityTypeID) {
  auto type = ActivityType::activityTypeWithID(activityTypeID);
  if (!type) return false;
  return ns::caseInsensitiveCompare(name, type->activityTypeLocStrWithFormat(kDefaultNameFormat)) == 0;
}

}  // namespace

// Several neighbouring parameters share a type, so swapped arguments still compile; loadActivities
// passes them in the order of its SELECT.
Activity::Activity(std::int32_t activityID, std::int32_t activityTypeID, std::string name, bool speedBased,
                   std::int32_t distanceMeasure, bool selected, bool inSummaries, bool filterLocations,
                   bool nameIsDefaultName)
    : activityID_(activityID),
      activityTypeID_(activityTypeID),
      name_(std::move(name)),
      speedBased_(speedBased),
      distanceMeasure_(distanceMeasure),
      selected_(selected),
      inSummaries_(inSummaries),
      filterLocations_(filterLocations),
      nameIsDefaultName_(nameIsDefaultName) {}

// Units and starter activities are written only while the table is empty, so later launches leave
// the user's choices alone. deleteActivityID refuses to remove the last activity and so cannot
// bring this state back.
void Activity::classInit() {
  gActivityGlobals = std::make_unique<ActivityGlobals>();
  SQLStatement count("SELECT COUNT(*) FROM activity");
  count.step();
  std::int32_t n = count.columnInt();
  count.reset();
  if (n == 0) {
    setInitialSettings();
    addInitialActivities();
  }
  loadActivities();
}

void Activity::classRelease() { gActivityGlobals.reset(); }

// Repeats the weight rule of setInitialSettings without storing anything; change the two together.
std::int32_t Activity::initialWeightMeasure() {
  return ns::caseInsensitiveCompare(ns::Locale::currentLocale().localeIdentifier(), "en_US") == 0 ? 0 : 1;
}

void Activity::setInitialSettings() {
  std::string identifier = ns::Locale::currentLocale().localeIdentifier();
  // The whole identifier must match apart from case. en_US gives 1, 0 and calories; en_AU gives 2,
  // 1 and no calories; es_US, like other locales, gets 2, 1 and calories.
  auto is = [&](const char* id) { return ns::caseInsensitiveCompare(identifier, id) == 0; };
  std::int32_t distanceMeasure = 2;
  std::int32_t weightMeasure = 1;
  if (is("en_US")) {
    distanceMeasure = 1;
    weightMeasure = 0;
  }
  bool useCalories = !(is("en_AU") || is("en_NZ"));
  // The globals are set as well as the row, so the running session uses the new units at once;
  // distanceMeasure() reads gAppDistanceMeasure.
  gAppDistanceMeasure = distanceMeasure;
  gAppWeightMeasure = weightMeasure;
  gAppUseCalories = useCalories;
  // An UPDATE creates no row: the settings row with key 1 has to exist already for the values to
  // be stored.
  SQLStatement stmt("UPDATE settings SET appDistanceMeasure=?, appWeightMeasure=?, appUseCalories=? WHERE key=1");
  stmt.bindInt(distanceMeasure);
  stmt.bindInt(weightMeasure);
  stmt.bindBOOL(useCalories);
  stmt.step();
}

void Activity::addInitialActivities() {
  struct Row {
    std::int32_t activityID, type;
    const char* key;
    bool speedBased;
  };
  // activityID and type are separate numberings: activity 8 has type 15, while activity 9 has type
  // 9. The IDs are fixed here because the choice of the selected row below refers to them.
  static constexpr Row kRows[] = {
      {1, 0, "DefaultActivityNameForRun", false},   {2, 1, "DefaultActivityNameForWalk", false},
      {3, 2, "DefaultActivityNameForHike", false},  {4, 3, "DefaultActivityNameForCycle", true},
      {5, 4, "DefaultActivityNameForSwim", false},  {6, 5, "DefaultActivityNameForSki", false},
      {7, 6, "DefaultActivityNameForSkate", false}, {8, 15, "DefaultActivityNameForMountainCycle", true},
      {9, 9, "DefaultActivityNameForCar", true},
  };
  std::int32_t appKind = GetAppKind();
  // These are activity IDs, not type IDs. Kind 1 selects activity 2 (type 1), kind 3 selects
  // activity 4 (type 3) and other kinds activity 1 (type 0), which agrees with
  // ActivityType::appActivityTypeID.
  std::int32_t selectedID = appKind == 1 ? 2 : appKind == 3 ? 4 : 1;
  // One transaction: all rows or none, and one journal sync instead of one a row.
  SQLStatement::beginTransaction();
  // The closing literals put each row in summaries, filter its locations and mark its name as the
  // default, so the stored name serves only when the type cannot be found.
  SQLStatement stmt(
      "INSERT INTO activity (activityID, type, name, speedBased, distanceMeasure, selected, inSummaries, "
      "filterLocations, nameIsDefaultName) VALUES (?, ?, ?, ?, ?, ?, 1, 1, 1)");
  for (const Row& r : kRows) {
    // The distance measure 0 makes the starter activities follow the application's setting.
    addInitialActivityWithActivityID_ActivityTypeID_name_speedBased_distanceMeasure_selected_stmt(
        r.activityID, r.type, LocStr(r.key), r.speedBased, 0, r.activityID == selectedID, stmt);
  }
  SQLStatement::commit();
}

// The binds carry no index, so their order must match the placeholders of the caller's INSERT. The
// final reset readies the shared statement for the next row.
void Activity::addInitialActivityWithActivityID_ActivityTypeID_name_speedBased_distanceMeasure_selected_stmt(
    std::int32_t activityID, std::int32_t activityTypeID, const std::string& name, bool speedBased,
    std::int32_t distanceMeasure, bool selected, SQLStatement& stmt) {
  stmt.bindInt(activityID);
  stmt.bindInt(activityTypeID);
  stmt.bindNSString(name);
  stmt.bindBOOL(speedBased);
  stmt.bindInt(distanceMeasure);
  stmt.bindBOOL(selected);
  stmt.step();
  stmt.reset();
}

// Builds the new set in local containers and swaps it in at the end, so the sort and the name
// lookups never work on a half-filled global list.
void Activity::loadActivities() {
  std::vector<std::shared_ptr<Activity>> array;
  std::map<std::int32_t, std::shared_ptr<Activity>> dict;
  SQLStatement stmt(
      "SELECT activityID, type, name, speedBased, distanceMeasure, selected, inSummaries, filterLocations, "
      "nameIsDefaultName FROM activity");
  while (stmt.step() == SQLITE_ROW) {
    // The column getters take no index either: these reads must stay in the order of the SELECT
    // list.
    std::int32_t activityID = stmt.columnInt();
    std::int32_t type = stmt.columnInt();
    std::string name = stmt.columnNSString();
    bool speedBased = stmt.columnBOOL();
    std::int32_t distanceMeasure = stmt.columnInt();
    bool selected = stmt.columnBOOL();
    bool inSummaries = stmt.columnBOOL();
    bool filterLocations = stmt.columnBOOL();
    bool nameIsDefaultName = stmt.columnBOOL();
    auto activity = std::make_shared<Activity>(activityID, type, name, speedBased, distanceMeasure, selected,
                                               inSummaries, filterLocations, nameIsDefaultName);
    array.push_back(activity);
    dict[activityID] = activity;
  }
  // Sorts by the name shown, not the stored one. The stable sort leaves equal names in the order
  // the query returned them.
  std::stable_sort(array.begin(), array.end(),
                   [](const auto& a, const auto& b) { return a->compareActivityNameForActivity(*b) < 0; });
  ActivityGlobals& g = globals();
  // A reference from activities() still names this vector, but its elements are replaced and
  // iterators into it die. Code that loops over the array must not reload inside the loop.
  g.array = std::move(array);
  g.dict = std::move(dict);
}

const std::vector<std::shared_ptr<Activity>>& Activity::activities() { return globals().array; }

std::int32_t Activity::count() { return static_cast<std::int32_t>(globals().array.size()); }

std::shared_ptr<Activity> Activity::activityWithID(std::int32_t activityID) {
  ActivityGlobals& g = globals();
  auto it = g.dict.find(activityID);
  return it == g.dict.end() ? nullptr : it->second;
}

// Null when either the activity or its type is unknown.
std::shared_ptr<ActivityType> Activity::activityTypeForActivityID(std::int32_t activityID) {
  auto activity = activityWithID(activityID);
  return activity ? activity->activityType() : nullptr;
}

// A new activity starts unselected and included in summaries. The reload comes before the return,
// so the caller can look the new ID up at once.
std::int32_t Activity::addActivityWithActivityTypeID_name_speedBased_distanceMeasure_filterLocations(
    std::int32_t activityTypeID, const std::string& name, bool speedBased, std::int32_t distanceMeasure,
    bool filterLocations) {
  SQLStatement stmt(
      "INSERT INTO activity (type, name, speedBased, distanceMeasure, selected, inSummaries, filterLocations, "
      "nameIsDefaultName) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  stmt.bindInt(activityTypeID);
  stmt.bindNSString(name);
  stmt.bindBOOL(speedBased);
  stmt.bindInt(distanceMeasure);
  stmt.bindBOOL(false);
  stmt.bindBOOL(true);
  stmt.bindBOOL(filterLocations);
  stmt.bindBOOL(isDefaultNameOfType(name, activityTypeID));
  stmt.step();
  // Read directly after the insert, as a later insert would replace the value.
  std::int32_t activityID = SQLStatement::lastInsertRowID();
  stmt.reset();
  loadActivities();
  Analytics::logEventAddActivity(activityTypeID);
  return activityID;
}

// Leaves selected and inSummaries as they are. The default-name flag is judged against the new
// type: an activity still called "Run" after moving to a type with another default name keeps
// "Run" as a fixed name.
void Activity::updateActivityWithActivityID_activityTypeID_name_speedBased_distanceMeasure_filterLocations(
    std::int32_t activityID, std::int32_t activityTypeID, const std::string& name, bool speedBased,
    std::int32_t distanceMeasure, bool filterLocations) {
  SQLStatement stmt(
      "UPDATE activity SET type=?, name=?, speedBased=?, distanceMeasure=?, filterLocations=?, "
      "nameIsDefaultName=? WHERE activityID=?");
  stmt.bindInt(activityTypeID);
  stmt.bindNSString(name);
  stmt.bindBOOL(speedBased);
  stmt.bindInt(distanceMeasure);
  stmt.bindBOOL(filterLocations);
  stmt.bindBOOL(isDefaultNameOfType(name, activityTypeID));
  stmt.bindInt(activityID);
  stmt.step();
  stmt.reset();
  loadActivities();
}

std::int32_t Activity::runCountForActivityID(std::int32_t activityID) {
  SQLStatement stmt("SELECT COUNT(*) FROM run WHERE activityID=?");
  stmt.bindInt(activityID);
  stmt.step();
  return stmt.columnInt();
}

// At least one activity must remain, and one with runs must stay so that those runs keep their
// activity. The count in memory is tested first, which spares the query when only one is left.
bool Activity::canDeleteActivityID(std::int32_t activityID) {
  return count() > 1 && runCountForActivityID(activityID) == 0;
}

bool Activity::deleteActivityID(std::int32_t activityID) {
  if (!canDeleteActivityID(activityID)) return false;
  // Must be read before the reload, which drops the deleted object and its selected flag. The
  // replacement is chosen after the reload, so it comes from the remaining activities.
  bool wasSelected = selectedActivityID() == activityID;
  SQLStatement stmt("DELETE FROM activity WHERE activityID=?");
  stmt.bindInt(activityID);
  stmt.step();
  stmt.reset();
  loadActivities();
  if (wasSelected) selectFirstActivity();
  return true;
}

std::shared_ptr<Activity> Activity::selectedActivity() {
  for (const auto& a : globals().array) {
    if (a->selected()) return a;
  }
  return nullptr;
}

std::int32_t Activity::selectedActivityID() {
  auto a = selectedActivity();
  return a ? a->activityID() : 0;
}

// Updates the loaded objects in place instead of reloading, so pointers to them stay current. An
// ID that matches no activity, such as the 0 selectFirstActivity passes for an empty list, leaves
// none selected and posts an empty value.
void Activity::setSelectedActivityID(std::int32_t activityID) {
  // Both updates or neither: never a moment with no activity selected on disk.
  SQLStatement::beginTransaction();
  SQLStatement::executeWithSQL("UPDATE activity SET selected=0");
  SQLStatement stmt("UPDATE activity SET selected=1 WHERE activityID=?");
  stmt.bindInt(activityID);
  stmt.step();
  stmt.reset();
  SQLStatement::commit();
  std::shared_ptr<Activity> selected;
  for (const auto& a : globals().array) {
    a->setSelected(a->activityID() == activityID);
    if (a->activityID() == activityID) selected = a;
  }
  // Posted after table and memory both hold the new selection, so an observer that calls
  // selectedActivity() gets the new one.
  ns::NotificationCenter::defaultCenter().post(
      kActivitySetSelectedActivityNotification,
      selected ? ns::Value(std::static_pointer_cast<ns::Object>(selected)) : ns::Value());
}

// First by name, since the array is sorted that way, not the lowest ID.
void Activity::selectFirstActivity() {
  const auto& array = globals().array;
  setSelectedActivityID(array.empty() ? 0 : array.front()->activityID());
}

// Writes only the rows of this type whose flag differs. The loaded objects change through the
// reload.
void Activity::setActivitySpeedBased_forActivityType(bool speedBased, std::int32_t activityTypeID) {
  bool changed = false;
  for (const auto& a : globals().array) {
    if (a->activityTypeID() != activityTypeID || a->speedBased() == speedBased) continue;
    SQLStatement stmt("UPDATE activity SET speedBased=? WHERE activityID=?");
    stmt.bindBOOL(speedBased);
    stmt.bindInt(a->activityID());
    stmt.step();
    changed = true;
  }
  // Reloading once after the loop is required: inside it, the array being walked would be
  // replaced.
  if (changed) loadActivities();
}

// When activities of one type disagree, the lowest ID decides: with activities 4 and 12 of the
// same type, 4 answers. The array's name order does not matter. Without any such activity the
// result is false.
bool Activity::activitySpeedBasedForActivityType(std::int32_t activityTypeID) {
  std::shared_ptr<Activity> lowest;
  for (const auto& a : globals().array) {
    if (a->activityTypeID() == activityTypeID && (!lowest || a->activityID() < lowest->activityID())) lowest = a;
  }
  return lowest ? lowest->speedBased() : false;
}

// Falls back to the stored name when the type is not loaded.
std::string Activity::name() const {
  if (nameIsDefaultName_) {
    if (auto type = activityType()) return type->activityTypeLocStrWithFormat(kDefaultNameFormat);
  }
  return name_;
}

// With an application measure of 1, a stored 0 yields 1, while a stored 2 stays 2. Use
// distanceMeasureRaw() to tell a followed setting from a chosen one.
std::int32_t Activity::distanceMeasure() const {
  return distanceMeasure_ == 0 ? gAppDistanceMeasure : distanceMeasure_;
}

// No reload follows, so call this on the object currently in the list; one kept from before a
// reload would change the row but not the listed object.
void Activity::setInSummaries(bool v) {
  inSummaries_ = v;
  SQLStatement stmt("UPDATE activity SET inSummaries=? WHERE activityID=?");
  stmt.bindBOOL(v);
  stmt.bindInt(activityID_);
  stmt.step();
}

// Looked up on each call and not cached, so values from a reload of the types take effect at once.
std::shared_ptr<ActivityType> Activity::activityType() const {
  return ActivityType::activityTypeWithID(activityTypeID_);
}

bool Activity::supportsCalories() const {
  auto type = activityType();
  return type && type->supportsCalories();
}

// An unknown type also yields 0.
double Activity::maxSpeed() const {
  if (!filterLocations_) return 0.0;
  auto type = activityType();
  return type ? type->maxSpeed() : 0.0;
}

std::string Activity::activityLocStrWithFormat(const char* format) const {
  auto type = activityType();
  return type ? type->activityTypeLocStrWithFormat(format) : std::string();
}

int Activity::compareActivityNameForActivity(const Activity& other) const {
  return ns::localizedCompare(name(), other.name());
}

}  // namespace kelvo
