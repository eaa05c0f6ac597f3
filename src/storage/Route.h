#pragma once
// Route: a named course that groups the runs done on it (table route). All
// routes live in memory, sorted by name, from classInit to classRelease and are
// reloaded after every change made here; objects handed out earlier keep their
// old values. The class also remembers the selected route (the next run is filed
// under it; kelvo row) and the default route (settings row).
//
// Route IDs outside the table: 0 a new route (runs not filed under a route),
// -1 all routes.
//
// The ranking of a route's runs, its special runs and its official run are in
// SpecialRuns.h / SpecialRuns.cpp.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ns/Object.h"
#include "storage/SpecialRuns.h"

namespace kelvo {

class Activity;
class ActivityCounts;
class ActivityType;

inline constexpr const char* kRouteSetSelectedRouteNotification = "RouteSetSelectedRouteNotification";

class Route : public ns::Object {
  KELVO_CLASS(Route, ns::Object)

 public:
  Route(std::int32_t routeID, std::string name, bool bmwEnabled, bool competitorsEnabled, bool showMapIcons,
        bool showGraphsIcons, bool officialEnabled, double officialDistance, double officialRunTime,
        bool useOfficialDistance);

  // ---- class side ----
  static void classInit();
  static void classRelease();
  static void loadRoutes();
  static const std::vector<std::shared_ptr<Route>>& routes();
  static std::int32_t count();
  static std::shared_ptr<Route> routeWithRouteID(std::int32_t routeID);
  // "NewRoute" for 0, "All" for -1, nothing for other negatives and unknown IDs.
  static std::optional<std::string> nameForRouteID(std::int32_t routeID);
  // Exports of a route's runs (Route+Sharing.cpp). "<app>-Route-<ID or All>.<fileType>".
  static std::string filenameForRouteID_fileType(std::int32_t routeID, const std::string& fileType);
  // "<app>-Route-<name>.<fileType>", the name made safe for a file name: spaces
  // and path separators become "-", control characters and ".." go.
  static std::string emailAttachmentFilenameForRouteID_fileType(std::int32_t routeID, const std::string& fileType);
  static std::string emailSubjectForRouteID(std::int32_t routeID);
  // Nothing without an installation ID.
  static std::optional<std::string> serverDataFileURLForRouteID_fileType(std::int32_t routeID,
                                                                         const std::string& fileType);

  static std::int32_t
  addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
      const std::string& name, bool bmwEnabled, bool competitorsEnabled, bool showMapIcons, bool showGraphsIcons,
      bool officialEnabled, double officialDistance, double officialRunTime, bool useOfficialDistance);
  static void
  updateRouteWithRouteID_name_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
      std::int32_t routeID, const std::string& name, bool bmwEnabled, bool competitorsEnabled, bool showMapIcons,
      bool showGraphsIcons, bool officialEnabled, double officialDistance, double officialRunTime,
      bool useOfficialDistance);
  static void setName_forRouteID(const std::string& name, std::int32_t routeID);

  static std::int32_t selectedRouteID();
  static void setSelectedRouteID_setSelectedActivity(std::int32_t routeID, bool setSelectedActivity);
  static void selectFirstRoute();
  static void setDefaultRouteID(std::int32_t routeID);

  static bool canDeleteRouteID(std::int32_t routeID);
  static void deleteRouteID(std::int32_t routeID);
  static void cannotDeleteRouteAlert();

  // Route -1/-2 all routes; competitor -1/-3 anybody, -2 competitors only;
  // path only -1/-2 either, 1 paths only, else no paths.
  static std::int32_t runCountForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(std::int32_t routeID,
                                                                                        std::int32_t competitorID,
                                                                                        std::int32_t runPathOnly,
                                                                                        bool includeCurrentLiveRun);
  // The statement text the count runs (kept apart so its clauses can be checked).
  static std::string runCountSQLForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(std::int32_t routeID,
                                                                                          std::int32_t competitorID,
                                                                                          std::int32_t runPathOnly,
                                                                                          bool includeCurrentLiveRun);

  // 0 when the route has no run.
  static std::int32_t activityIDForMostRecentRunForRouteID(std::int32_t routeID);
  static std::shared_ptr<ActivityCounts> activityCountsForRouteID(std::int32_t routeID);
  static std::int32_t activityIDForRouteID(std::int32_t routeID);
  static std::shared_ptr<Activity> activityForRouteID(std::int32_t routeID);
  static std::shared_ptr<ActivityType> activityTypeForRouteID(std::int32_t routeID);

  // ---- special runs and the official run (SpecialRuns.cpp) ----
  static void getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(SpecialRuns* specialRuns, std::int32_t routeID,
                                                                      bool speedBased, bool includeCurrentLiveRun);
  // Run ID → disposition; nothing when the route ranks no run.
  static std::optional<std::map<std::int32_t, std::int32_t>> getSpecialRunDispositionsForRouteID_speedBased(
      std::int32_t routeID, bool speedBased);
  static std::int32_t orderForSpecialRunDisposition(std::int32_t disposition);
  static std::optional<std::vector<std::int32_t>>
  getSpecialRunsOrderForRouteID_speedBased_bestRunID_medianRunID_worstRunID_otherRunID_includeCompetitors(
      std::int32_t routeID, bool speedBased, std::int32_t bestRunID, std::int32_t medianRunID, std::int32_t worstRunID,
      std::int32_t otherRunID, bool includeCompetitors);
  // Kind 0 best, 1 median, 2 worst, or -1.
  static std::int32_t bmwDiffDistanceForDistance_run_pBMWDiffDistance(double distance, std::int32_t run,
                                                                      double* pBMWDiffDistance);
  static std::int32_t bmwDiffTimeForRunTime_run_pBMWDiffTime(double runTime, std::int32_t run, double* pBMWDiffTime);
  // The competitors' timed rides of the route, in row order: a path (path only, or of competitor -1) has no
  // times to race.
  static std::optional<std::vector<std::int32_t>> competitorRunIDsForRouteID(std::int32_t routeID);
  static double competitorDiffDistanceForDistance_run_competitorRunID(double distance, std::int32_t run,
                                                                      std::int32_t competitorRunID);
  static double competitorDiffTimeForRunTime_run_competitorRunID(double runTime, std::int32_t run,
                                                                 std::int32_t competitorRunID);
  static std::int32_t getOfficialRunIDForRouteID(std::int32_t routeID);
  static std::int32_t _getOfficialRunIDForRouteID_includeCurrentLiveRun(std::int32_t routeID,
                                                                        bool includeCurrentLiveRun);
  // Gives the route exactly one official run when it has runs.
  static void validateOfficialRunIDForRouteID(std::int32_t routeID);
  // 1.0 when a value was written, else 0.0.
  static double getOfficialRunTime_forRouteID(double* pRunTime, std::int32_t routeID);
  static double getOfficialDistance_forRouteID(double* pDistance, std::int32_t routeID);

  // ---- instance side ----
  int compareRouteNameForRoute(const Route& other) const;

  std::int32_t routeID() const { return routeID_; }
  const std::string& name() const { return name_; }
  bool bmwEnabled() const { return bmwEnabled_; }
  bool competitorsEnabled() const { return competitorsEnabled_; }
  bool showMapIcons() const { return showMapIcons_; }
  bool showGraphsIcons() const { return showGraphsIcons_; }
  bool officialEnabled() const { return officialEnabled_; }
  double officialDistance() const { return officialDistance_; }
  double officialRunTime() const { return officialRunTime_; }
  bool useOfficialDistance() const { return useOfficialDistance_; }

  void setRouteID(std::int32_t v) { routeID_ = v; }
  void setName(const std::string& v) { name_ = v; }
  void setBmwEnabled(bool v) { bmwEnabled_ = v; }
  void setCompetitorsEnabled(bool v) { competitorsEnabled_ = v; }
  void setShowMapIcons(bool v) { showMapIcons_ = v; }
  void setShowGraphsIcons(bool v) { showGraphsIcons_ = v; }
  void setOfficialEnabled(bool v) { officialEnabled_ = v; }
  void setOfficialDistance(double v) { officialDistance_ = v; }
  void setOfficialRunTime(double v) { officialRunTime_ = v; }
  void setUseOfficialDistance(bool v) { useOfficialDistance_ = v; }

  std::string description() const override { return name_; }

 private:
  std::int32_t routeID_;
  std::string name_;
  bool bmwEnabled_;
  bool competitorsEnabled_;
  bool showMapIcons_;
  bool showGraphsIcons_;
  bool officialEnabled_;
  double officialDistance_;
  double officialRunTime_;
  bool useOfficialDistance_;
};

}  // namespace kelvo
