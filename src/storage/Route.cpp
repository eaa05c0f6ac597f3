/*
 * Mirrors the route table in memory as a name-sorted list and an ID map that share the same
 * objects. Adding, editing, renaming or deleting a route writes to the database first, then
 * loadRoutes rebuilds both containers from the table. The selected ID sits beside them, is written
 * through to its row and outlives a reload. Questions about a route's runs are not cached: each
 * one queries the run table, and the choice of an activity for a route builds on those queries.
 * classInit loads the routes before it reads the stored selection.
 */
#include "storage/Route.h"

#include <sqlite3.h>

#include <algorithm>

#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "ns/NotificationCenter.h"
#include "ns/StringEncoding.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/LiveRun.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "ui/AlertView.h"

namespace kelvo {

namespace {

// Both containers point at the same Route objects, so a setter called on one is seen through the
// other until the next reload. A selectedRouteID of -2 means the stored selection has not been
// read yet; it is distinct from -1 (all routes) and 0 (no filed route).
struct RouteGlobals {
  std::vector<std::shared_ptr<Route>> routeArray;
  std::map<std::int32_t, std::shared_ptr<Route>> routeDict;
  std::int32_t selectedRouteID = -2;
};

std::unique_ptr<RouteGlobals> gRouteGlobals;

// Creates the state on demand, so callers need no null check. State made this way has no routes
// and a selection of -2 until loadRoutes or classInit fills it.
RouteGlobals& globals() {
  if (!gRouteGlobals) gRouteGlobals = std::make_unique<RouteGlobals>();
  return *gRouteGlobals;
}

constexpr std::size_t kRunCountSQLMax = 512;

}  // namespace

Route::Route(std::int32_t routeID, std::string name, bool bmwEnabled, bool competitorsEnabled, bool showMapIcons,
             bool showGraphsIcons, bool officialEnabled, double officialDistance, double officialRunTime,
             bool useOfficialDistance)
    : routeID_(routeID),
      name_(std::move(name)),
      bmwEnabled_(bmwEnabled),
      competitorsEnabled_(competitorsEnabled),
      showMapIcons_(showMapIcons),
      showGraphsIcons_(showGraphsIcons),
      officialEnabled_(officialEnabled),
      officialDistance_(officialDistance),
      officialRunTime_(officialRunTime),
      useOfficialDistance_(useOfficialDistance) {}

// Starts from fresh state, dropping whatever an earlier call or globals() had made. The selection
// is stored last; loadRoutes does not touch it.
void Route::classInit() {
  gRouteGlobals = std::make_unique<RouteGlobals>();
  loadRoutes();
  SQLStatement stmt("SELECT selectedRouteID FROM kelvo WHERE key=1");
  stmt.step();
  gRouteGlobals->selectedRouteID = stmt.columnInt();
}

void Route::classRelease() { gRouteGlobals.reset(); }

// Builds the new list and map in locals and moves them in only at the end, so the old routes stay
// in place while the query runs. The selected ID is left alone, even if its route is gone from the
// table.
void Route::loadRoutes() {
  std::vector<std::shared_ptr<Route>> array;
  std::map<std::int32_t, std::shared_ptr<Route>> dict;
  SQLStatement stmt(
      "SELECT routeID, name, bmwEnabled, competitorsEnabled, showMapIcons, showGraphsIcons, officialEnabled, "
      "officialDistance, officialTime, useOfficialDistance FROM route");
  while (stmt.step() == SQLITE_ROW) {
    // The column calls take no index and advance by one each time, so these reads must stay in the
    // order of the SELECT list.
    std::int32_t routeID = stmt.columnInt();
    std::string name = stmt.columnNSString();
    bool bmwEnabled = stmt.columnBOOL();
    bool competitorsEnabled = stmt.columnBOOL();
    bool showMapIcons = stmt.columnBOOL();
    bool showGraphsIcons = stmt.columnBOOL();
    bool officialEnabled = stmt.columnBOOL();
    double officialDistance = stmt.columnDouble();
    double officialRunTime = stmt.columnDouble();
    bool useOfficialDistance = stmt.columnBOOL();
    auto route = std::make_shared<Route>(routeID, name, bmwEnabled, competitorsEnabled, showMapIcons, showGraphsIcons,
                                         officialEnabled, officialDistance, officialRunTime, useOfficialDistance);
    array.push_back(route);
    dict[routeID] = route;
  }
  // Routes whose names compare equal keep the order in which the query returned them.
  std::stable_sort(array.begin(), array.end(),
                   [](const auto& a, const auto& b) { return a->compareRouteNameForRoute(*b) < 0; });
  RouteGlobals& g = globals();
  g.routeArray = std::move(array);
  g.routeDict = std::move(dict);
}

// Hands out the live list, not a copy. A reload replaces its contents, so iterators and element
// references must not be kept across an add, update, rename or delete; copy the shared_ptr
// instead.
const std::vector<std::shared_ptr<Route>>& Route::routes() { return globals().routeArray; }

std::int32_t Route::count() { return static_cast<std::int32_t>(globals().routeArray.size()); }

// Looks up with find, because operator[] would add a null entry for an unknown ID. The result is
// null for IDs that have no row, such as 0 and -1.
std::shared_ptr<Route> Route::routeWithRouteID(std::int32_t routeID) {
  RouteGlobals& g = globals();
  auto it = g.routeDict.find(routeID);
  return it == g.routeDict.end() ? nullptr : it->second;
}

std::optional<std::string> Route::nameForRouteID(std::int32_t routeID) {
  if (routeID == 0) return LocStr("NewRoute");
  if (routeID == -1) return LocStr("All");
  if (routeID < 0) return std::nullopt;
  auto route = routeWithRouteID(routeID);
  if (!route) return std::nullopt;
  return route->name();
}

int Route::compareRouteNameForRoute(const Route& other) const { return ns::localizedCompare(name_, other.name_); }

// Returns the ID of the new row. It is not selected here; that takes a separate call.
std::int32_t Route::
    addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
        const std::string& name, bool bmwEnabled, bool competitorsEnabled, bool showMapIcons, bool showGraphsIcons,
        bool officialEnabled, double officialDistance, double officialRunTime, bool useOfficialDistance) {
  SQLStatement stmt(
      "INSERT INTO route(name, bmwEnabled, competitorsEnabled, showMapIcons, showGraphsIcons, officialEnabled, "
      "officialDistance, officialTime, useOfficialDistance) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  stmt.bindNSString(name);
  stmt.bindBOOL(bmwEnabled);
  stmt.bindBOOL(competitorsEnabled);
  stmt.bindBOOL(showMapIcons);
  stmt.bindBOOL(showGraphsIcons);
  stmt.bindBOOL(officialEnabled);
  stmt.bindDouble(officialDistance);
  stmt.bindDouble(officialRunTime);
  stmt.bindBOOL(useOfficialDistance);
  stmt.step();
  // Taken straight after the insert, since a later insert on the same connection would change the
  // answer.
  std::int32_t routeID = SQLStatement::lastInsertRowID();
  stmt.reset();
  loadRoutes();
  Analytics::logEventAddRoute();
  return routeID;
}

// Overwrites the nine stored values of one route. The values bind in the order of the
// placeholders, with routeID last for the WHERE clause. An ID without a row changes nothing, but
// the routes are still reloaded.
void Route::
    updateRouteWithRouteID_name_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
        std::int32_t routeID, const std::string& name, bool bmwEnabled, bool competitorsEnabled, bool showMapIcons,
        bool showGraphsIcons, bool officialEnabled, double officialDistance, double officialRunTime,
        bool useOfficialDistance) {
  SQLStatement stmt(
      "UPDATE route SET name=?, bmwEnabled=?, competitorsEnabled=?, showMapIcons=?, showGraphsIcons=?, "
      "officialEnabled=?, officialDistance=?, officialTime=?, useOfficialDistance=? WHERE routeID=?");
  stmt.bindNSString(name);
  stmt.bindBOOL(bmwEnabled);
  stmt.bindBOOL(competitorsEnabled);
  stmt.bindBOOL(showMapIcons);
  stmt.bindBOOL(showGraphsIcons);
  stmt.bindBOOL(officialEnabled);
  stmt.bindDouble(officialDistance);
  stmt.bindDouble(officialRunTime);
  stmt.bindBOOL(useOfficialDistance);
  stmt.bindInt(routeID);
  stmt.step();
  stmt.reset();
  loadRoutes();
}

void Route::setName_forRouteID(const std::string& name, std::int32_t routeID) {
  // 0 and the negative IDs stand for no row, so there is nothing to rename or reload.
  if (routeID <= 0) return;
  SQLStatement stmt("UPDATE route SET name=? WHERE routeID=?");
  stmt.bindNSString(name);
  stmt.bindInt(routeID);
  stmt.step();
  stmt.reset();
  loadRoutes();
}

std::int32_t Route::selectedRouteID() {
  // Before classInit (tools, the test-data population) the stored selection answers.
  if (!gRouteGlobals || gRouteGlobals->selectedRouteID == -2) {
    // The value is not stored in the globals, so each call queries again until classInit or a new
    // selection sets it. The -2 test above is needed because globals() may already have created
    // the state without a selection.
    SQLStatement stmt("SELECT selectedRouteID FROM kelvo WHERE key=1");
    stmt.step();
    return stmt.columnInt();
  }
  return gRouteGlobals->selectedRouteID;
}

// Order matters: memory and the stored row change before the notification goes out, so an observer
// that asks selectedRouteID() gets the new ID. The selected activity changes only after the
// notification. For IDs without a Route object, such as 0 and -1, the notification carries an
// empty value.
void Route::setSelectedRouteID_setSelectedActivity(std::int32_t routeID, bool setSelectedActivity) {
  globals().selectedRouteID = routeID;
  SQLStatement stmt("UPDATE kelvo SET selectedRouteID=? WHERE key=1");
  stmt.bindInt(routeID);
  stmt.step();
  stmt.reset();
  auto route = routeWithRouteID(routeID);
  ns::NotificationCenter::defaultCenter().post(
      kRouteSetSelectedRouteNotification, route ? ns::Value(std::static_pointer_cast<ns::Object>(route)) : ns::Value());
  // Route 0 counts here, since runs can be filed under it, while -1 has no runs of its own. An
  // activity ID of 0 means no run was found, and the current activity then stays selected.
  if (setSelectedActivity && routeID >= 0) {
    std::int32_t activityID = activityIDForMostRecentRunForRouteID(routeID);
    if (activityID != 0) Activity::setSelectedActivityID(activityID);
  }
}

// The first route is the first by name, not the oldest. Without routes the selection falls back to
// 0.
void Route::selectFirstRoute() {
  const auto& array = globals().routeArray;
  setSelectedRouteID_setSelectedActivity(array.empty() ? 0 : array.front()->routeID(), true);
}

void Route::setDefaultRouteID(std::int32_t routeID) {
  gDefaultRouteID = routeID;
  SQLStatement stmt("UPDATE settings SET defaultRouteID=? WHERE key=1");
  stmt.bindInt(routeID);
  stmt.step();
}

// Counts runs of anybody, paths or not, with the live run included, so a route being ridden right
// now cannot be deleted. deleteRouteID does not ask this itself.
bool Route::canDeleteRouteID(std::int32_t routeID) {
  return runCountForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(routeID, -3, -2, true) == 0;
}

// Deletes the route's runs with import=0 and then its row, inside one transaction. The name and
// the selection are read up front, while the route still exists.
void Route::deleteRouteID(std::int32_t routeID) {
  auto name = nameForRouteID(routeID);
  applog("Route deleteRouteID", "routeID=%d, %@", routeID, name.value_or(""));
  std::int32_t selected = selectedRouteID();
  SQLStatement::beginTransaction();
  std::vector<std::int32_t> runIDs;
  {
    // The IDs are collected first and the statement goes out of scope before any run is deleted,
    // so no query is still walking the run table while its rows disappear.
    SQLStatement stmt("SELECT runID FROM run WHERE routeID=? AND import=0");
    stmt.bindInt(routeID);
    while (stmt.step() == SQLITE_ROW) runIDs.push_back(stmt.columnInt());
  }
  for (std::int32_t runID : runIDs) Run::deleteRun(runID);
  {
    SQLStatement stmt("DELETE FROM route WHERE routeID=?");
    stmt.bindInt(routeID);
    stmt.step();
  }
  SQLStatement::commit();
  loadRoutes();
  // This must follow loadRoutes: with the old list, selectFirstRoute could pick the route just
  // deleted.
  if (selected == routeID) selectFirstRoute();
  if (gDefaultRouteID == routeID) setDefaultRouteID(0);
}

void Route::cannotDeleteRouteAlert() {
  // The application holds the alert while it is up; it has no answers to act on.
  auto alert = std::make_shared<ui::AlertView>(LocStr("CannotDeleteRouteTitle"), LocStr("CannotDeleteRouteMessage"),
                                               nullptr, LocStr("OK"), std::vector<std::string>{});
  alert->show();
}

// Adds a clause only for filters that narrow the count. Route 5, competitor -2, path 0 with the
// live run included gives "SELECT COUNT(*) FROM run WHERE routeID=5 AND competitorID<>0 AND
// pathOnly=0".
std::string Route::runCountSQLForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(std::int32_t routeID,
                                                                                        std::int32_t competitorID,
                                                                                        std::int32_t runPathOnly,
                                                                                        bool includeCurrentLiveRun) {
  std::string sql = "SELECT COUNT(*) FROM run";
  bool first = true;
  // Gives WHERE the first time and AND afterwards. Each call flips the state, so call it exactly
  // once for each clause that is really added.
  auto word = [&]() {
    const char* w = first ? "WHERE" : "AND";
    first = false;
    return w;
  };
  if (routeID != -1 && routeID != -2) sql += ns::format(" %s routeID=%d", word(), routeID);
  if (competitorID == -2) {
    sql += ns::format(" %s competitorID<>0", word());
  } else if (competitorID != -1 && competitorID != -3) {
    sql += ns::format(" %s competitorID=%d", word(), competitorID);
  }
  if (runPathOnly != -1 && runPathOnly != -2) sql += ns::format(" %s pathOnly=%d", word(), runPathOnly == 1 ? 1 : 0);
  if (!includeCurrentLiveRun) {
    // -1 means no live run, so there is nothing to leave out.
    std::int32_t liveRunID = LiveRun::getCurrentLiveRunID();
    if (liveRunID != -1) sql += ns::format(" %s runID<>%d", word(), liveRunID);
  }
  // With every clause present and the longest 32-bit IDs the text stays below 150 characters, so
  // this cut does not take effect. Longer clauses would have to keep within the limit, as the cut
  // can fall mid-clause.
  if (sql.size() > kRunCountSQLMax) sql.resize(kRunCountSQLMax);
  return sql;
}

std::int32_t Route::runCountForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(std::int32_t routeID,
                                                                                      std::int32_t competitorID,
                                                                                      std::int32_t runPathOnly,
                                                                                      bool includeCurrentLiveRun) {
  std::string sql = runCountSQLForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(
      routeID, competitorID, runPathOnly, includeCurrentLiveRun);
  SQLStatement stmt(sql.c_str());
  // COUNT(*) without grouping gives one row even when nothing matches, so an empty result reads as
  // 0.
  stmt.step();
  return stmt.columnInt();
}

std::int32_t Route::activityIDForMostRecentRunForRouteID(std::int32_t routeID) {
  // Ordered by start time rather than run ID, so a run entered late with an early start does not
  // win.
  SQLStatement stmt("SELECT activityID FROM run WHERE routeID=? ORDER BY startTime DESC LIMIT 1");
  stmt.bindInt(routeID);
  stmt.step();
  return stmt.columnInt();
}

// Tallies the activities of the route's runs that are not paths. Returns null rather than an empty
// tally when there are none, so callers must test the pointer. The 0 passed to the count has to
// match the pathOnly=0 of the query below.
std::shared_ptr<ActivityCounts> Route::activityCountsForRouteID(std::int32_t routeID) {
  if (runCountForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(routeID, -3, 0, true) == 0) return nullptr;
  auto counts = ActivityCounts::init();
  if (!counts) return nullptr;
  SQLStatement stmt("SELECT activityID FROM run WHERE routeID=? AND pathOnly=0");
  stmt.bindInt(routeID);
  while (stmt.step() == SQLITE_ROW) counts->addActivityID(stmt.columnInt());
  return counts;
}

// Takes the first entry of the route's tally. Route 0, negative IDs and routes holding nothing but
// paths fall back to the selected activity.
std::int32_t Route::activityIDForRouteID(std::int32_t routeID) {
  if (routeID > 0) {
    auto counts = activityCountsForRouteID(routeID);
    if (counts && counts->count() > 0) return counts->array()[0].activityID;
  }
  return Activity::selectedActivityID();
}

std::shared_ptr<Activity> Route::activityForRouteID(std::int32_t routeID) {
  return Activity::activityWithID(activityIDForRouteID(routeID));
}

std::shared_ptr<ActivityType> Route::activityTypeForRouteID(std::int32_t routeID) {
  auto activity = activityForRouteID(routeID);
  return activity ? activity->activityType() : nullptr;
}

}  // namespace kelvo
