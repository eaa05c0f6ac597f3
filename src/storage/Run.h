#pragma once
// Run: one recorded, imported or typed-in run, a row of table run.
//
// The record side loads exactly the columns a 64-bit field mask names, resolves
// the route, activity and competitor behind their IDs and works out a few derived
// values; it is a snapshot, not refreshed when the row changes. Most code never
// holds a record: the class side reads and writes single columns by run ID, adds
// and deletes runs with all their per-run rows, renumbers run IDs and derives the
// values screens, announcements and messages show from a stored run.
//
// RunGlobals (file static in Run.cpp) keeps the statements used per run and per
// data row from classInit to classRelease.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ns/Date.h"
#include "ns/Object.h"
#include "ns/TimeZone.h"
#include "ns/Value.h"

namespace kelvo {

class Activity;
class ActivityType;
class Competitor;
class Route;
class SQLStatement;

using RunFieldBitMask = std::uint64_t;

// Columns of table run, in the order of the load statement.
inline constexpr RunFieldBitMask kRunFieldRouteID = 0x1;
inline constexpr RunFieldBitMask kRunFieldActivityID = 0x2;
inline constexpr RunFieldBitMask kRunFieldStartTime = 0x4;
inline constexpr RunFieldBitMask kRunFieldStartTimeZone = 0x8;
inline constexpr RunFieldBitMask kRunFieldRunTime = 0x10;
inline constexpr RunFieldBitMask kRunFieldStoppedTime = 0x20;
inline constexpr RunFieldBitMask kRunFieldBadGPSTime = 0x40;
inline constexpr RunFieldBitMask kRunFieldDistance = 0x80;
inline constexpr RunFieldBitMask kRunFieldAscent = 0x100;
inline constexpr RunFieldBitMask kRunFieldDescent = 0x200;
inline constexpr RunFieldBitMask kRunFieldCalories = 0x400;
inline constexpr RunFieldBitMask kRunFieldMaxSpeed = 0x800;
inline constexpr RunFieldBitMask kRunFieldMinPace = 0x1000;
inline constexpr RunFieldBitMask kRunFieldWeight = 0x2000;
inline constexpr RunFieldBitMask kRunFieldOfficial = 0x4000;
inline constexpr RunFieldBitMask kRunFieldRunEditFlags = 0x8000;
inline constexpr RunFieldBitMask kRunFieldDontLoadRunData = 0x10000;
inline constexpr RunFieldBitMask kRunFieldBatteryUsage = 0x20000;
inline constexpr RunFieldBitMask kRunFieldCompetitorID = 0x40000;
inline constexpr RunFieldBitMask kRunFieldPathOnly = 0x80000;
inline constexpr RunFieldBitMask kRunFieldImport = 0x100000;
inline constexpr RunFieldBitMask kRunFieldImportDict = 0x200000;
inline constexpr RunFieldBitMask kRunFieldStopDetection = 0x400000;
inline constexpr RunFieldBitMask kRunFieldCalendarEventID = 0x800000;
inline constexpr RunFieldBitMask kRunFieldCoordinateHasSpeed = 0x1000000;
inline constexpr RunFieldBitMask kRunFieldAltitudeHasDistanceDelta = 0x2000000;
inline constexpr RunFieldBitMask kRunFieldAltitudeHasClimbSpeed = 0x4000000;
inline constexpr RunFieldBitMask kRunFieldUserHash = 0x8000000;
inline constexpr RunFieldBitMask kRunFieldDailymileEntryID = 0x10000000;
inline constexpr RunFieldBitMask kRunFieldNotes = 0x20000000;
// Derived values.
inline constexpr RunFieldBitMask kRunFieldHasLocationRecords = 0x40000000;
inline constexpr RunFieldBitMask kRunFieldEndTime = 0x80000000;               // implies 0x34
inline constexpr RunFieldBitMask kRunFieldAverageSpeedAndPace = 0x100000000;  // implies 0x90
inline constexpr RunFieldBitMask kRunFieldAveragePace = 0x200000000;          // implies 0x90
inline constexpr RunFieldBitMask kRunFieldAllColumns = 0x3FFFFFFF;

// Edit flags: values typed by hand, which recomputations leave alone.
inline constexpr std::int32_t kRunEditFlagStartTime = 0x1;
inline constexpr std::int32_t kRunEditFlagRunTime = 0x2;
inline constexpr std::int32_t kRunEditFlagStoppedTime = 0x4;
inline constexpr std::int32_t kRunEditFlagDistance = 0x8;
inline constexpr std::int32_t kRunEditFlagAscent = 0x10;
inline constexpr std::int32_t kRunEditFlagCalories = 0x20;
inline constexpr std::int32_t kRunEditFlagMaxSpeedMinPace = 0x40;
inline constexpr std::int32_t kRunEditFlagNotes = 0x80;
inline constexpr std::int32_t kRunEditFlagDescent = 0x100;

inline constexpr const char* kRunStopDetectionChangedNotification = "RunStopDetectionChangedNotification";
inline constexpr const char* kRunActivityChangedNotification = "RunActivityChangedNotification";

// The UPDATE of the columns a mask selects, prepared once and reused.
class RunFieldUpdateMask {
 public:
  // A mask without any column bit has no statement (logged); updates through it write nothing.
  explicit RunFieldUpdateMask(RunFieldBitMask runFieldBitMask);
  ~RunFieldUpdateMask();
  RunFieldUpdateMask(const RunFieldUpdateMask&) = delete;
  RunFieldUpdateMask& operator=(const RunFieldUpdateMask&) = delete;

  // "UPDATE run SET a=?, b=? WHERE runID=?" for the mask's columns, in bit order.
  static std::string sqlForRunFieldBitMask(RunFieldBitMask runFieldBitMask);

  RunFieldBitMask runFieldBitMask() const { return runFieldBitMask_; }
  void setRunFieldBitMask(RunFieldBitMask v) { runFieldBitMask_ = v; }
  SQLStatement* sqlStmt() const { return sqlStmt_.get(); }
  void setSqlStmt(std::unique_ptr<SQLStatement> stmt);

 private:
  RunFieldBitMask runFieldBitMask_;
  std::unique_ptr<SQLStatement> sqlStmt_;
};

class Run : public ns::Object {
  KELVO_CLASS(Run, ns::Object)

 public:
  // An empty record: runID -1, everything else zero or absent.
  Run();
  Run(std::int32_t runID, RunFieldBitMask runFieldBitMask);
  static std::shared_ptr<Run> runWithRunID_runFieldBitMask(std::int32_t runID, RunFieldBitMask runFieldBitMask);

  void loadWithRunID_runFieldBitMask(std::int32_t runID, RunFieldBitMask runFieldBitMask);
  // Inserts a row of defaults, then writes the masked fields; the new run ID.
  std::int32_t createWithRunFieldUpdateMask(RunFieldUpdateMask& mask);
  // Writes the masked fields into row runID. A run that changes route does not
  // stay official of a route it left; a run made official through the mask is
  // the only official run of its route.
  void updateWithRunID_runFieldUpdateMask(std::int32_t runID, RunFieldUpdateMask& mask);

  // ---- class side ----
  static void classInit();
  static void classRelease();

  // Per-column getters and setters (a missing row or NULL reads as 0, NO, "" or nothing).
  static void setDailymileEntryID_forRun(const std::string& entryID, std::int32_t runID);
  static std::string getDailymileEntryIDForRun(std::int32_t runID);
  static void setCalendarEventID_forRun(const std::string& eventID, std::int32_t runID);
  static std::string getCalendarEventIDForRun(std::int32_t runID);
  // Also posts RunStopDetectionChangedNotification with the run ID.
  static void setStopDetection_forRun(bool stopDetection, std::int32_t runID);
  static bool getStopDetection(std::int32_t runID);
  static void setImportDict_forRun(const std::optional<ns::Value>& importDict, std::int32_t runID);
  static std::optional<ns::Value> getImportDictForRun(std::int32_t runID);
  static void setImport_forRun(bool import, std::int32_t runID);
  static bool getImportForRun(std::int32_t runID);
  static void setPathOnly_forRun(bool pathOnly, std::int32_t runID);
  static bool getPathOnlyForRun(std::int32_t runID);
  static void setCompetitorID_forRun(std::int32_t competitorID, std::int32_t runID);
  static std::int32_t getCompetitorIDForRun(std::int32_t runID);
  static void setNotes_forRun(const std::string& notes, std::int32_t runID);
  static std::string getNotesForRun(std::int32_t runID);
  static void setShortenedURLUserHash_forRun(const std::string& userHash, std::int32_t runID);
  static std::string shortenedURLUserHashForRun(std::int32_t runID);
  static void setActivityID_forRun(std::int32_t activityID, std::int32_t runID);
  static std::int32_t getRouteForRun(std::int32_t runID);
  static bool getDontLoadRunDataForRun(std::int32_t runID);
  static std::int32_t getRunEditFlagsForRun(std::int32_t runID);
  static bool getOfficialForRun(std::int32_t runID);
  static void setMaxSpeed_minPace_forRun(double maxSpeed, double minPace, std::int32_t runID);

  // The common summary read; false (nothing written) when there is no row.
  static bool
  getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
      std::int32_t runID, std::int32_t* pRouteID, std::int32_t* pActivityID, ns::Date* pStartTime,
      ns::TimeZone* pStartTimeZone, double* pRunTime, double* pStoppedTime, double* pDistance, double* pAscent,
      double* pDescent, double* pCalories, double* pWeight, bool* pOfficial);
  static std::int32_t activityIDForRun(std::int32_t runID);
  static std::shared_ptr<Activity> activityForRun(std::int32_t runID);
  static std::shared_ptr<ActivityType> activityTypeForRun(std::int32_t runID);
  static std::int32_t activityTypeIDForRun(std::int32_t runID);
  static bool exists(std::int32_t runID);
  static std::int32_t count();
  static std::int32_t getMostRecentRun();
  static std::int32_t getMostRecentRunForRouteID_competitorID(std::int32_t routeID, std::int32_t competitorID);

  static std::int32_t
  addRunWithRouteID_activityID_startTime_runTime_stoppedTime_distance_ascent_descent_calories_weight_official_runEditFlags_coordinateHasSpeed_altitudeHasClimbSpeed(
      std::int32_t routeID, std::int32_t activityID, ns::Date startTime, double runTime, double stoppedTime,
      double distance, double ascent, double descent, double calories, double weight, bool official,
      std::int32_t runEditFlags, bool coordinateHasSpeed, bool altitudeHasClimbSpeed);
  static void deleteRun(std::int32_t runID);
  // What leaves with a deleted run outside the database (its calendar event,
  // its posted entry) is taken by hooks that the features which made it add at
  // their classInit; deleteRun calls them in the order added, before the run's
  // rows go. Adding a hook twice keeps one.
  using DeletionHook = void (*)(std::int32_t runID);
  static void addDeletionHook(DeletionHook hook);
  static void removeDeletionHook(DeletionHook hook);
  // The run's coordinate, altitude, state, stop and location rows, then its cached series.
  static void deleteRunData(std::int32_t runID);
  static void purgeRunDataForRun(std::int32_t runID);
  static void setDontLoadRunDataForRun(std::int32_t runID);
  static void deleteLocationRecords();
  static void setRoute_forRun(std::int32_t routeID, std::int32_t runID);
  // Renumbers the runs 1, 2, 3 … with all their rows, in one transaction.
  static void compactRunIDs();
  // The smallest positive integer not among the count IDs.
  static std::int32_t findFirstFreeRunID_count(const std::int32_t* runIDs, std::int32_t count);
  static void addRunEditFlags_forRun(std::int32_t flags, std::int32_t runID);
  static void clearRunEditFlags_forRun(std::int32_t flags, std::int32_t runID);

  // The official run (SpecialRuns.cpp).
  static void setOfficial_forRun(bool official, std::int32_t runID);
  static void _setOfficial_forRun(bool official, std::int32_t runID);
  static void _clearOfficialInAllRunsOfRoute(std::int32_t routeID);

  // Derived values; each tells whether a value was produced.
  static bool getLastTimeOffset_forRun(double* pTimeOffset, std::int32_t runID);
  // The latest time offset among the run's coordinates; 0 when it has none.
  static double lastCoordinateTimeOffsetForRun(std::int32_t runID);
  // The run row's totals by column name, in the row's order (runID, routeID, activityID, runTime, stoppedTime,
  // distance, ascent, descent, calories, weight, maxSpeed, minPace, badGPSTime, stopDetection); empty when
  // there is no such run.
  static std::vector<std::pair<std::string, double>> totalsForRun(std::int32_t runID);
  static bool computeRunTime_stoppedTime_forRun(double* pRunTime, double* pStoppedTime, std::int32_t runID);
  // One UPDATE of the run's row has just written its totals (times, distance,
  // climb, calories, fastest speed and pace) and nothing else; `generationBefore`
  // is the run table's generation from before it. What is kept of the row's
  // other columns stays valid when that UPDATE was the table's only change, and
  // so does what is kept of its totals, given the values `written`.
  struct RunTotals {
    double runTime = 0, stoppedTime = 0, distance = 0, ascent = 0, descent = 0, calories = 0, maxSpeed = 0, minPace = 0;
  };
  static void runTotalsWritten(std::int32_t runID, std::uint64_t generationBefore, const RunTotals* written = nullptr);
  // The row's totals as runTotalsWritten left them, read once only when they are not held (a ride's own
  // saves, kept while another process holds the database, leave them held); false when there is no row.
  static bool heldTotalsForRun(std::int32_t runID, RunTotals* totals);
  // The same for an UPDATE of the row's bad-GPS time and battery usage alone.
  static void runUsageWritten(std::int32_t runID, std::uint64_t generationBefore);
  static void getMaxSpeed_minPace_forRun_recomputeAndUpdate(double* pMaxSpeed, double* pMinPace, std::int32_t runID,
                                                            bool recomputeAndUpdate);
  static double getDescentForRun_recomputeAndUpdate(std::int32_t runID, bool recomputeAndUpdate);
  static bool getAverageSpeed_forRun(double* pAverageSpeed, std::int32_t runID);
  static bool getAveragePace_forRun(double* pAveragePace, std::int32_t runID);
  static bool getLastElevation_forRun(double* pElevation, std::int32_t runID);
  static bool getLastRunSpeed_forRun(double* pSpeed, std::int32_t runID);
  static bool getLastRunPace_forRun(double* pPace, std::int32_t runID);
  static bool getLastRunSplitPace_forRun(double* pPace, std::int32_t runID);
  static bool getLastRunSplitSpeed_forRun(double* pSpeed, std::int32_t runID);

  // Calories.
  static std::optional<std::vector<std::int32_t>> runsWithUncalculatedCalories();
  // Kept as a running total over the coordinates already final (see RunDataCache.h) and
  // extended as the ride grows; the figure is exactly that of the whole recomputation.
  static bool calculateCaloriesForRun_flat_pCalories(std::int32_t runID, bool flat, double* pCalories);
  // The same over every coordinate again, leaving the running total alone.
  static bool calculateCaloriesForRunFromScratch_flat_pCalories(std::int32_t runID, bool flat, double* pCalories);
  static void calculateCaloriesForRuns(const std::vector<std::int32_t>& runIDs);

  // ---- sharing: file names, texts, links, uploads, calendar (messaging/Run+Sharing.cpp) ----
  // "<app>-<type code>[-Splits|-Locations]-yyyyMMdd-HHmm.<fileType>" in the
  // run's time zone, spaces as "-". Run file types: 0 the run, 1 its splits,
  // 2 its locations.
  static std::string filenameForRun_fileType_runFileType(std::int32_t runID, const std::string& fileType,
                                                         std::int32_t runFileType);
  static std::string emailAttachmentFilenameForRun_fileType_runFileType(std::int32_t runID, const std::string& fileType,
                                                                        std::int32_t runFileType);
  static std::string emailSubjectForRun_runFileType(std::int32_t runID, std::int32_t runFileType);
  // The run-data e-mail body. Export types: 0 map link, 2 GPX, 4 KML, 6 CSV and
  // 8 splits CSV links; the others (attachments) carry no link.
  static std::string runDataEmailForRun_runDataExportType(std::int32_t runID, std::int32_t runDataExportType);
  // The run file's address on the sharing server; nothing without an installation ID.
  static std::optional<std::string> serverDataFileURLForRun_scheme_fileType_runFileType(std::int32_t runID,
                                                                                        const std::string& scheme,
                                                                                        const std::string& fileType,
                                                                                        std::int32_t runFileType);
  // The map web site's page of the run's file; "" when there is no server URL.
  static std::string googleMapsURLForRun_fileType(std::int32_t runID, const std::string& fileType);
  // The short link of the run's map; nothing without a stored user hash.
  static std::optional<std::string> shortenedGoogleMapsURLForRun(std::int32_t runID);
  // Queues the run-done e-mail (kind "runDoneEmail.txt", in a file of its own) for the server to mail (not on
  // the simulator).
  static void uploadRunDoneEmailForRun_emailAddr(std::int32_t runID, const std::string& emailAddr);
  static void uploadGPXFileForRun(std::int32_t runID);
  static void uploadKMLFileForRun(std::int32_t runID);
  // Copies the run into the device calendar as one event and keeps its identifier.
  static void setCalendarEventForRun_alertOnSuccess_alertOnFailure(std::int32_t runID, bool alertOnSuccess,
                                                                   bool alertOnFailure);
  static void deleteCalendarEventForRun(std::int32_t runID);
  // The calendar events and uploads still owed to stored rides by processes that ended before doing them
  // (their notes in Documents; see Run+Sharing.cpp): done now, once each, and the notes of rides that were
  // never stored dropped. A launch calls it; a process that changes nothing in the home leaves them.
  static void finishOwedSharing();
  // The work `runID` owes outside the database (its calendar event, its uploads) that this process could not
  // do, left to the next launch since the last take: what it is, in words ("its calendar event").
  static std::vector<std::string> takeOwedWorkLeft(std::int32_t runID);
  // What is left of the work this process could not do since the last take, of every ride, as lines for the
  // rider: each piece, why, and whether the next launch tries it again ("ride 3's calendar event could not be
  // done (The calendar file cannot be written.); the next kelvo command tries again").
  static std::vector<std::string> takeOwedWorkNotDone();

  // ---- record fields ----
  std::int32_t runID() const { return runID_; }
  std::int32_t routeID() const { return routeID_; }
  const std::shared_ptr<Route>& route() const { return route_; }
  std::int32_t activityID() const { return activityID_; }
  const std::shared_ptr<Activity>& activity() const { return activity_; }
  const std::optional<ns::Date>& startTime() const { return startTime_; }
  const std::optional<ns::TimeZone>& startTimeZone() const { return startTimeZone_; }
  double runTime() const { return runTime_; }
  double stoppedTime() const { return stoppedTime_; }
  const std::optional<ns::Date>& endTime() const { return endTime_; }
  double badGPSTime() const { return badGPSTime_; }
  double distance() const { return distance_; }
  double averageSpeed() const { return averageSpeed_; }
  double averagePace() const { return averagePace_; }
  double ascent() const { return ascent_; }
  double descent() const { return descent_; }
  double calories() const { return calories_; }
  double maxSpeed() const { return maxSpeed_; }
  double minPace() const { return minPace_; }
  double weight() const { return weight_; }
  bool official() const { return official_; }
  std::int32_t runEditFlags() const { return runEditFlags_; }
  bool dontLoadRunData() const { return dontLoadRunData_; }
  double batteryUsage() const { return batteryUsage_; }
  std::int32_t competitorID() const { return competitorID_; }
  const std::shared_ptr<Competitor>& competitor() const { return competitor_; }
  bool pathOnly() const { return pathOnly_; }
  bool import() const { return import_; }
  const std::optional<ns::Value>& importDict() const { return importDict_; }
  bool stopDetection() const { return stopDetection_; }
  const std::string& calendarEventID() const { return calendarEventID_; }
  bool coordinateHasSpeed() const { return coordinateHasSpeed_; }
  bool altitudeHasDistanceDelta() const { return altitudeHasDistanceDelta_; }
  bool altitudeHasClimbSpeed() const { return altitudeHasClimbSpeed_; }
  const std::string& userHash() const { return userHash_; }
  const std::string& dailymileEntryID() const { return dailymileEntryID_; }
  const std::string& notes() const { return notes_; }
  bool hasLocationRecords() const { return hasLocationRecords_; }

  void setRunID(std::int32_t v) { runID_ = v; }
  void setRouteID(std::int32_t v) { routeID_ = v; }
  void setRoute(std::shared_ptr<Route> v) { route_ = std::move(v); }
  void setActivityID(std::int32_t v) { activityID_ = v; }
  void setActivity(std::shared_ptr<Activity> v) { activity_ = std::move(v); }
  void setStartTime(std::optional<ns::Date> v) { startTime_ = v; }
  void setStartTimeZone(std::optional<ns::TimeZone> v) { startTimeZone_ = std::move(v); }
  void setRunTime(double v) { runTime_ = v; }
  void setStoppedTime(double v) { stoppedTime_ = v; }
  void setEndTime(std::optional<ns::Date> v) { endTime_ = v; }
  void setBadGPSTime(double v) { badGPSTime_ = v; }
  void setDistance(double v) { distance_ = v; }
  void setAscent(double v) { ascent_ = v; }
  void setDescent(double v) { descent_ = v; }
  void setCalories(double v) { calories_ = v; }
  void setMaxSpeed(double v) { maxSpeed_ = v; }
  void setMinPace(double v) { minPace_ = v; }
  void setWeight(double v) { weight_ = v; }
  void setOfficial(bool v) { official_ = v; }
  void setRunEditFlags(std::int32_t v) { runEditFlags_ = v; }
  void setDontLoadRunData(bool v) { dontLoadRunData_ = v; }
  void setBatteryUsage(double v) { batteryUsage_ = v; }
  void setCompetitorID(std::int32_t v) { competitorID_ = v; }
  void setCompetitor(std::shared_ptr<Competitor> v) { competitor_ = std::move(v); }
  void setPathOnly(bool v) { pathOnly_ = v; }
  void setImport(bool v) { import_ = v; }
  void setImportDict(std::optional<ns::Value> v) { importDict_ = std::move(v); }
  void setStopDetection(bool v) { stopDetection_ = v; }
  void setCalendarEventID(const std::string& v) { calendarEventID_ = v; }
  void setCoordinateHasSpeed(bool v) { coordinateHasSpeed_ = v; }
  void setAltitudeHasDistanceDelta(bool v) { altitudeHasDistanceDelta_ = v; }
  void setAltitudeHasClimbSpeed(bool v) { altitudeHasClimbSpeed_ = v; }
  void setUserHash(const std::string& v) { userHash_ = v; }
  void setDailymileEntryID(const std::string& v) { dailymileEntryID_ = v; }
  void setNotes(std::string v) { notes_ = std::move(v); }
  void setHasLocationRecords(bool v) { hasLocationRecords_ = v; }

 private:
  std::int32_t runID_ = -1;
  std::int32_t routeID_ = 0;
  std::shared_ptr<Route> route_;
  std::int32_t activityID_ = 0;
  std::shared_ptr<Activity> activity_;
  std::optional<ns::Date> startTime_;
  std::optional<ns::TimeZone> startTimeZone_;
  double runTime_ = 0;
  double stoppedTime_ = 0;
  std::optional<ns::Date> endTime_;
  double badGPSTime_ = 0;
  double distance_ = 0;
  double averageSpeed_ = 0;
  double averagePace_ = 0;
  double ascent_ = 0;
  double descent_ = 0;
  double calories_ = 0;
  double maxSpeed_ = 0;
  double minPace_ = 0;
  double weight_ = 0;
  bool official_ = false;
  std::int32_t runEditFlags_ = 0;
  bool dontLoadRunData_ = false;
  double batteryUsage_ = 0;
  std::int32_t competitorID_ = 0;
  std::shared_ptr<Competitor> competitor_;
  bool pathOnly_ = false;
  bool import_ = false;
  std::optional<ns::Value> importDict_;
  bool stopDetection_ = false;
  std::string calendarEventID_;
  bool coordinateHasSpeed_ = false;
  bool altitudeHasDistanceDelta_ = false;
  bool altitudeHasClimbSpeed_ = false;
  std::string userHash_;
  std::string dailymileEntryID_;
  std::string notes_;
  bool hasLocationRecords_ = false;
};

}  // namespace kelvo
