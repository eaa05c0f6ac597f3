// Activity types with their stored tuning values and reset, activity counts,
// and the activities: defaults per edition and locale, selection, deletion.
#include <vector>

#include "Environment.h"
#include "RecordsTestSupport.h"
#include "foundation/Identity.h"
#include "ns/NotificationCenter.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

using ActivityTypeTest = RecordsTest;

// Display order is not ID order: type 15 stands at index 4, straight after type 3, and the types
// from 4 on move down one place. Code that needs a certain type must therefore look it up by ID
// and not index this list with one.
TEST_F(ActivityTypeTest, NewDatabaseHasSixteenTypesInDisplayOrder) {
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM activityType"), 16);
  const auto& types = ActivityType::activityTypes();
  ASSERT_EQ(types.size(), 16u);
  const std::vector<int> order = {0, 1, 2, 3, 15, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(types[i]->activityTypeID(), order[i]) << i;
  EXPECT_EQ(types[4]->code(), "MountainCycle");
  auto cycle = ActivityType::activityTypeWithID(3);
  ASSERT_TRUE(cycle);
  // Speeds are kept in metres per second, so the 40 mph limit reads back as about 17.88.
  EXPECT_DOUBLE_EQ(cycle->maxSpeed(), 40 * 1609.344 / 3600);  // 40 mph
  EXPECT_EQ(cycle->rateTimeThreshold(), 10);
  EXPECT_EQ(cycle->maxABDistance(), 50);
  // IDs run from 0 to 15, so 16 is the first one without a type, and the lookup answers null.
  EXPECT_EQ(ActivityType::activityTypeWithID(16), nullptr);
  EXPECT_EQ(cycle->activityTypeLocStrWithFormat("DefaultActivityNameFor%@"), "Cycle");
}

TEST_F(ActivityTypeTest, EditedValuesSurviveAReloadAndResetBringsTheDefaultsBack) {
  // This goes to the table behind the back of the loaded objects, so nothing changes in memory
  // until loadActivityTypes runs. Setting modified gives the reset further down a mark to clear.
  SQLStatement::executeWithSQL(
      "UPDATE activityType SET maxSpeed=5.5, stoppedTimeThreshold=99, modified=1 WHERE activityTypeID=5");
  ActivityType::loadActivityTypes();
  auto ski = ActivityType::activityTypeWithID(5);
  EXPECT_EQ(ski->maxSpeed(), 5.5);
  EXPECT_EQ(ski->stoppedTimeThreshold(), 99);
  // Never from the table.
  EXPECT_TRUE(ski->speedBased());
  EXPECT_FALSE(ski->supportsCalories());

  // A missing row loads as zeros and the type is still there.
  SQLStatement::executeWithSQL("DELETE FROM activityType WHERE activityTypeID=9");
  ActivityType::loadActivityTypes();
  ASSERT_TRUE(ActivityType::activityTypeWithID(9));
  // The list of types does not depend on the rows: type 9 is still found, with 0 as its speed
  // limit.
  EXPECT_EQ(ActivityType::activityTypeWithID(9)->maxSpeed(), 0);

  // The reset works on the table alone. It has to restore the deleted row 9 as well as the edited
  // row 5, hence the count of 16, and it clears the modified mark set above.
  ActivityType::resetActivityTypes();
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM activityType"), 16);
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM activityType WHERE modified IS NOT NULL"), 0);
  // The objects in memory wait for a reload.
  EXPECT_EQ(ActivityType::activityTypeWithID(5)->maxSpeed(), 5.5);
  ActivityType::loadActivityTypes();
  // The defaults array is indexed by type ID, not by display position, so the loop asks for each
  // type by its ID.
  for (int id = 0; id < kActivityTypeCount; ++id) {
    auto t = ActivityType::activityTypeWithID(id);
    const ActivityTypeDefaults& d = gActivityTypeDefaults[id];
    EXPECT_EQ(t->maxSpeed(), d.maxSpeed) << id;
    EXPECT_EQ(t->rateTimeThreshold(), d.rateTimeThreshold) << id;
    EXPECT_EQ(t->rateDistanceThreshold(), d.rateDistanceThreshold) << id;
    EXPECT_EQ(t->oldRateTimeThreshold(), d.oldRateTimeThreshold) << id;
    EXPECT_EQ(t->oldRateDistanceThreshold(), d.oldRateDistanceThreshold) << id;
    EXPECT_EQ(t->stoppedTimeThreshold(), d.stoppedTimeThreshold) << id;
    EXPECT_EQ(t->stoppedDistanceThreshold(), d.stoppedDistanceThreshold) << id;
    EXPECT_EQ(t->maxABDistance(), d.maxABDistance) << id;
  }
  // A literal value, so that one threshold is checked independently of the defaults array.
  // Mountain cycling has 20 here where cycling, type 3, has 10.
  EXPECT_EQ(ActivityType::activityTypeWithID(15)->rateTimeThreshold(), 20);
}

TEST_F(ActivityTypeTest, ActivityCountsPutTheMostUsedFirst) {
  auto counts = ActivityCounts::init();
  ASSERT_TRUE(counts);
  // ID 4 is added twice with another ID between, so equal IDs must be gathered wherever they
  // occur: three additions give two pairs.
  for (int id : {4, 1, 4}) counts->addActivityID(id);
  ASSERT_EQ(counts->count(), 2);
  const ActivityCountsPair* pairs = counts->array();
  EXPECT_EQ(pairs[0].activityID, 4);
  EXPECT_EQ(pairs[0].count, 2);
  EXPECT_EQ(pairs[1].activityID, 1);
  EXPECT_EQ(pairs[1].count, 1);

  auto more = ActivityCounts::init();
  for (int id : {1, 1, 1, 7}) more->addActivityID(id);
  // Merging adds the counts ID by ID and sorts again: ID 1 has 1 + 3 = 4, ID 4 keeps 2 and ID 7
  // comes in with 1. The order changes from 4, 1 to 1, 4, 7, so the array is fetched afresh
  // afterwards.
  counts->addActivityCounts(*more);
  pairs = counts->array();
  ASSERT_EQ(counts->count(), 3);
  EXPECT_EQ(pairs[0].activityID, 1);
  EXPECT_EQ(pairs[0].count, 4);
  EXPECT_EQ(pairs[2].activityID, 7);

  // More distinct IDs than activities exist (runs of removed activities) still count.
  auto many = ActivityCounts::init();
  for (int id = 100; id < 130; ++id) many->addActivityID(id);
  // The second 129 adds no pair, so the count stays at 30, but with a count of 2 the ID moves from
  // last added to first place.
  many->addActivityID(129);
  EXPECT_EQ(many->count(), 30);
  EXPECT_EQ(many->array()[0].activityID, 129);
}

using ActivityTest = RecordsTest;

TEST_F(ActivityTest, CyclingEditionStartsWithNineActivitiesCyclingSelected) {
  EXPECT_EQ(GetAppKind(), 3);
  EXPECT_EQ(Activity::count(), 9);
  // Activity IDs and activity type IDs are separate numberings. Activity 4 is the one of type 3,
  // and activity 8 below is of type 15.
  EXPECT_EQ(Activity::selectedActivityID(), 4);
  // The selection is also stored in the table, where exactly one row may carry the mark.
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM activity WHERE selected=1"), 1);
  auto mtb = Activity::activityWithID(8);
  ASSERT_TRUE(mtb);
  EXPECT_EQ(mtb->activityTypeID(), 15);
  EXPECT_TRUE(mtb->speedBased());
  EXPECT_EQ(mtb->name(), "Mountain Bike");
  // Sorted by name.
  std::vector<std::string> names;
  for (const auto& a : Activity::activities()) names.push_back(a->name());
  // This compares plain bytes, so it agrees with the list's own order only while the default names
  // do not differ in ways such as the case of their first letters.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // en_US: miles, pounds, calories.
  EXPECT_EQ(gAppDistanceMeasure, 1);
  EXPECT_EQ(gAppWeightMeasure, 0);
  EXPECT_TRUE(gAppUseCalories);
}

TEST_F(ActivityTest, FirstLaunchUnitsFollowTheLocale) {
  struct Case {
    const char* locale;
    int distance, weight;
    bool calories;
  } cases[] = {{"en_US", 1, 0, true},  {"EN_us", 1, 0, true}, {"en_AU", 2, 1, false},
               {"en_nz", 2, 1, false}, {"de_DE", 2, 1, true}, {"en_GB", 2, 1, true}};
  // Each pass overwrites the settings of the one before, in the globals and in the settings row,
  // and both are checked. The spellings EN_us and en_nz show that case does not matter. Australia
  // and New Zealand differ from the other metric locales only in not using calories.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    platform::Environment::current().localeIdentifier = c.locale;
    Activity::setInitialSettings();
    EXPECT_EQ(gAppDistanceMeasure, c.distance);
    EXPECT_EQ(gAppWeightMeasure, c.weight);
    EXPECT_EQ(gAppUseCalories, c.calories);
    EXPECT_EQ(queryInt64("SELECT appDistanceMeasure FROM settings WHERE key=1"), c.distance);
    EXPECT_EQ(queryInt64("SELECT appWeightMeasure FROM settings WHERE key=1"), c.weight);
    EXPECT_EQ(queryInt64("SELECT appUseCalories FROM settings WHERE key=1"), c.calories ? 1 : 0);
  }
}

TEST_F(ActivityTest, DefaultNamesFollowTheLanguageAndRenamingToOneIsNoticed) {
  // The arguments after the name are speed based off, distance measure 0, meaning no choice of its
  // own, and location filtering off.
  std::int32_t id = Activity::addActivityWithActivityTypeID_name_speedBased_distanceMeasure_filterLocations(
      0, "Evening jog", false, 0, false);
  auto a = Activity::activityWithID(id);
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->nameIsDefaultName());
  EXPECT_EQ(a->name(), "Evening jog");
  EXPECT_EQ(a->distanceMeasure(), gAppDistanceMeasure);  // 0 stored: the application's
  EXPECT_EQ(a->distanceMeasureRaw(), 0);
  EXPECT_EQ(a->maxSpeed(), 0);  // not filtering
  EXPECT_FALSE(a->selected());

  // The name is typed in odd case on purpose. It matches the default name for type 0 regardless of
  // case, and is then shown in the default's own spelling, "Run".
  Activity::updateActivityWithActivityID_activityTypeID_name_speedBased_distanceMeasure_filterLocations(id, 0, "rUN",
                                                                                                        false, 2, true);
  a = Activity::activityWithID(id);
  EXPECT_TRUE(a->nameIsDefaultName());
  EXPECT_EQ(a->name(), "Run");
  EXPECT_EQ(a->distanceMeasure(), 2);
  // With filtering now on, the speed limit applies: 10 mph, or 4.4704 metres per second.
  EXPECT_DOUBLE_EQ(a->maxSpeed(), 10 * 1609.344 / 3600);
}

TEST_F(ActivityTest, DeletingFollowsTheRulesAndReselects) {
  std::vector<ns::Value> posted;
  ns::NotificationCenter::defaultCenter().addObserver(this, kActivitySetSelectedActivityNotification,
                                                      [&](const ns::Notification& n) { posted.push_back(n.object); });

  addRun(0, 600, 2000, 1);
  // The question and the deletion itself must agree: deleteActivityID refuses on its own, without
  // relying on the caller to ask first.
  EXPECT_FALSE(Activity::canDeleteActivityID(1));  // used by a run
  EXPECT_FALSE(Activity::deleteActivityID(1));
  EXPECT_EQ(Activity::count(), 9);

  // Deleting the selected activity selects the first by name.
  ASSERT_EQ(Activity::selectedActivityID(), 4);
  EXPECT_TRUE(Activity::deleteActivityID(4));
  EXPECT_EQ(Activity::activityWithID(4), nullptr);
  std::int32_t first = Activity::activities().front()->activityID();
  EXPECT_EQ(Activity::selectedActivityID(), first);
  // rowCount returns the number the query yields, here an activity ID and not a count. It shows
  // that the new selection reached the table too.
  EXPECT_EQ(rowCount("SELECT activityID FROM activity WHERE selected=1"), first);
  // One notification in all: the refused deletion of activity 1 posted nothing, and deleting the
  // selected activity posted once, for the new selection.
  ASSERT_EQ(posted.size(), 1u);
  auto* obj = posted[0].asObject();
  ASSERT_TRUE(obj);
  EXPECT_EQ(std::dynamic_pointer_cast<Activity>(*obj)->activityID(), first);

  // An unknown ID selects nothing and posts no object.
  Activity::setSelectedActivityID(77);
  // 0 stands for no selection. The unknown ID 77 is not kept, and the observers are still told,
  // with a null object.
  EXPECT_EQ(Activity::selectedActivityID(), 0);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_TRUE(posted[1].isNull());

  // The last activity stays.
  SQLStatement::executeWithSQL("DELETE FROM run");
  SQLStatement::executeWithSQL("DELETE FROM activity WHERE activityID<>2");
  // The rows were deleted with plain SQL, so the list in memory has to be loaded again before it
  // shows a single activity.
  Activity::loadActivities();
  // No runs are left, so being in use cannot be the reason for the refusal; being the last one is.
  EXPECT_FALSE(Activity::canDeleteActivityID(2));
  // The callback writes to the local vector, so it is unregistered before that vector goes away.
  ns::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(ActivityTest, SpeedBasedPerType) {
  EXPECT_TRUE(Activity::activitySpeedBasedForActivityType(3));
  // The setting is given per type but lives in the activities: switching it off for type 3 changes
  // activity 4, in memory and in its row. A type without an activity has nowhere to keep it and
  // reads as false.
  Activity::setActivitySpeedBased_forActivityType(false, 3);
  EXPECT_FALSE(Activity::activityWithID(4)->speedBased());
  EXPECT_EQ(rowCount("SELECT speedBased FROM activity WHERE activityID=4"), 0);
  EXPECT_FALSE(Activity::activitySpeedBasedForActivityType(3));
  EXPECT_FALSE(Activity::activitySpeedBasedForActivityType(12));  // no activity of that type
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
