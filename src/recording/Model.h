#pragma once
// Model: the one object that owns a ride while it is recorded, and the
// class-method facade everything else reaches it through. It owns the location
// manager, hands every fix to the processor chain (LPManager), moves the ride
// through the run states (RunStateMachine), keeps the run clock (StopWatch),
// writes the ride's totals into its run row, and tells the announcements,
// automatic messages and social services when a ride starts, stops and ends.
//
// The singleton lives from classInit (launch stage 3) to classRelease. Main
// thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "foundation/net/ShortenURL.h"
#include "loc/Location.h"
#include "loc/LocationManager.h"
#include "ns/Date.h"
#include "ns/Timer.h"
#include "recording/LPManager.h"
#include "storage/LiveRun.h"

namespace kelvo {

class Activity;
class RunStateMachine;
class SQLStatement;
class StopWatch;

// Access to the location services: 0 unknown, 1 granted (a fix came), 2 denied.
extern std::int32_t gModelLocationAccessState;
// The denial alert has been shown since the application last became active.
extern bool gWarnedLocationAccessDenied;
extern bool gModelReleaseCalled;

// The ride the model works on.
class CurrentRun {
 public:
  void setRunID_andStartTime(std::int32_t runID, std::optional<ns::Date> startTime) {
    runID_ = runID;
    iStartTime_ = startTime;
  }
  // The stored ID while running; otherwise -1 once the ride's row is gone
  // (deleted from the history), which also forgets it.
  std::int32_t runID(std::int32_t runState);
  std::optional<ns::Date> startTime(std::int32_t runState);

 private:
  std::int32_t runID_ = -1;
  std::optional<ns::Date> iStartTime_;
};

class Model : public loc::LocationManagerDelegate, public ShortenURLDelegate {
 public:
  Model();
  ~Model() override;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  static void classInit();
  static void classRelease();
  static bool classReleaseCalled() { return gModelReleaseCalled; }
  // The singleton, null outside classInit..classRelease.
  static Model* shared();

  // ---- run control ----
  static void loadLocationManager();
  static void unloadLocationManager();
  static void restartLocationManager();
  static void startAndWarn(bool warn);
  static void stopAndWarn(bool warn);
  static void doneAndWarn_discard_autoSendMessages(bool warn, bool discard, bool autoSend);
  static void reset();
  static void reviewRunID(std::int32_t runID);
  static void saveModelState();
  static void loadModelState();
  static void setDoneInvoked();
  static bool doneInvoked();
  static void updateCurrentRunRecord();
  static void updateVCs();
  static void demoStart();
  static void demoStop();
  static void demoDoneAndAutoSendMessages(bool autoSend);
  static bool fauxLocationManagerLoaded();
  static void fauxLocationManagerWaypointClearAll();
  static void fauxLocationManagerWaypointSet();
  static void fauxLocationManagerWaypointBackward();
  static void fauxLocationManagerWaypointForward();

  // ---- live values ----
  // Run state: 0 ready, 1 running, 2 stopped, 3 done.
  static std::int32_t getRunState();
  static bool inDemoMode();
  // The current run's ID, -1 when there is none.
  static std::int32_t getCurrentRunID();
  // The current run's ID while it is running or stopped, else -1.
  static std::int32_t getCurrentLiveRunID();
  static std::optional<ns::Date> getCurrentStartTime();
  // Seconds since the current run's start; -1 when there is none.
  static double getCurrentTimeOffset();
  // The last location of the active / the real location manager, if any.
  static std::optional<loc::Location> getCurrentLocation();
  static std::optional<loc::Location> getRealCurrentLocation();
  static bool getElevation(double* p);
  static std::shared_ptr<Activity> getRunActivity();
  static std::int32_t getRunRouteID();
  static double getStoppedTimeSinceStart();
  static bool getSpeedoSpeed(double* p);
  static bool getClimbSpeedoClimbSpeed(double* p);
  static bool getClimbSpeedoGradePercent(double* p);

  // Values of the ride (Model+LiveValues.cpp). Each getter picks its source:
  // the live parts while running, the run row once stopped or done, the stored
  // ride at the replay's run time in demo mode. Pointer getters answer whether
  // a value was produced; the others answer 0 when there is none.
  static bool getRunTime(double* p);
  static double getStoppedTime();
  static double getRunDistance();
  // A distance the ride has reached and the run time it was there, the point
  // its average is taken at and its races are run from. While recording,
  // getRunDistance is the last kept point's, which lags the clock by the fixes
  // culling still holds: in motion that distance at the run time the ride got
  // there. A rider who stands keeps no new point while the clock goes on:
  // while it stands, and once moving again until a point is kept past the
  // stand, the newest place it reached (the newest fix culling holds) at the
  // run time it was last seen there. Otherwise getRunDistance at the run time.
  // Nothing is written when there is no run time.
  static bool getRunReached(double* pDistance, double* pRunTime);
  static double getRunAscent();
  static double getRunDescent();
  static double getRunCalories();
  static bool getRunElevation(double* p);
  // Fraction 0..1 of a full battery.
  static double getRunBatteryUsage();
  // The receiver's status, 0..5 (-1 before the first fix); in a demo replay a made-up good one for each 5 s.
  static std::int32_t getGPSStatus();
  // The status the ride's lines show: getGPSStatus, 0 without a model.
  static std::int32_t shownGPSStatus();
  static bool getRunClimbSpeed(double* p);
  static bool getRunGradePercent(double* p);
  static bool getRunMaxSpeed(double* p);
  static bool getRunMinPace(double* p);
  // Seconds of bad GPS into *p (when given); answers whether that is too much.
  static bool getRunBadGPSTime(double* p);
  // The current speed in m/s / pace in s/m; false when there is none yet.
  static bool getRunSpeed(double* p);
  static bool getRunPace(double* p);
  // Only once the ride has lasted its activity type's rate time threshold.
  static bool getRunAverageSpeed(double* p);
  static bool getRunAveragePace(double* p);
  // Over the most recent whole major distance unit; the average before the first.
  static bool getRunSplitSpeed(double* p);
  static bool getRunSplitPace(double* p);
  // Against the route's official distance and time; never negative.
  static bool getRunRemainingDistance(double* p);
  static bool getRunRemainingTime_runTime(double* p, double runTime);

  // Comparisons with earlier rides (Model+Comparisons.cpp). `run` is the ride
  // being shown, `kind` 0 best, 1 median, 2 worst. For the live ride a special
  // or competitor's run is read at the live ride's distance and the run time
  // it reached it at (its time plus the run time since then, so that minus the
  // run time it is the gap); for any other ride, or while a Done is under way,
  // from its totals.
  static std::int32_t getSpecialRunForRun_kind(std::int32_t run, std::int32_t kind);
  static bool getSpecialRunTime_run_kind(double* p, std::int32_t run, std::int32_t kind);
  static bool getSpecialRunDistance_run_kind(double* p, std::int32_t run, std::int32_t kind);
  static bool getSpecialRunSpeed_run_kind(double* p, std::int32_t run, std::int32_t kind);
  static bool getSpecialRunPace_run_kind(double* p, std::int32_t run, std::int32_t kind);
  static bool getSpecialRunAverageSpeed_run_kind(double* p, std::int32_t run, std::int32_t kind);
  static bool getSpecialRunAveragePace_run_kind(double* p, std::int32_t run, std::int32_t kind);
  static bool getCompetitorRunTime_run_competitorRunID(double* p, std::int32_t run, std::int32_t competitorRunID);
  static bool getCompetitorRunDistance_run_competitorRunID(double* p, std::int32_t run, std::int32_t competitorRunID);

  // Distance totals of the user's own rides, bare paths left out (metres).
  static double readOdometer();
  static double readOdometerWithRouteID(std::int32_t routeID);
  static double readOdometerWithActivityID(std::int32_t activityID);
  static double readOdometerWithActivityTypeID(std::int32_t activityTypeID);

  // Notes typed before a ride wait in the kelvo row; a ride keeps its own.
  static void setRunNotes(const std::string& notes);
  static std::string getRunNotes();
  static void setKelvoNotes(const std::string& notes);
  static std::string getKelvoNotes();

  // Demo replay position, 0..1 of the stored ride's run time (Model+Demo.cpp);
  // outside a demo replay nothing / 0.
  static void setDemoProgress(float progress);
  static float demoProgress();

  // ---- platform callbacks ----
  void locationManager_didUpdateToLocation_fromLocation(loc::LocationManager*, const loc::Location& newLocation,
                                                        const std::optional<loc::Location>& oldLocation) override;
  void locationManager_didFailWithError(loc::LocationManager*, const ns::Error* error) override;
  void shortenURLSucceeded_userHash(ShortenURL* request, const std::string& userHash) override;
  void shortenURLFailed(ShortenURL* request) override;

  // Tests of other classes: the live answers' double lives with the stored-ride
  // classes (storage/LiveRun.h); these names reach it from here too.
  using LiveTestDouble = LiveRun::TestDouble;
  static void setLiveTestDouble(const LiveTestDouble* liveTestDouble) { LiveRun::setTestDouble(liveTestDouble); }

  // ---- parts, for the class's own tests ----
  RunStateMachine& runStateMachine() { return *runStateMachine_; }
  StopWatch& stopWatch() { return *stopWatch_; }
  LPManager& lpManager() { return *lpManager_; }
  loc::LocationManager* clManager() const { return clManager_.get(); }
  bool watchdogRunning() const { return locationManagerRestartTimer_ != nullptr; }
  bool updateRunRecordTimerRunning() const { return updateRunRecordTimer_ != nullptr; }
  bool shortenURLTimerRunning() const { return shortenURLTimer_ != nullptr; }

 private:
  // What the processor chain reads of the run control.
  struct ChainHost : LPManagerHost {
    std::int32_t getRunState() override;
    std::optional<loc::Location> getCurrentLocation() override;
    std::shared_ptr<Activity> getRunActivity() override;
    std::shared_ptr<Activity> activityForRun(std::int32_t runID) override;
    void restartLocationManager() override;
  };

  // The stored-ride classes' test double, when one is set.
  static const LiveRun::TestDouble* liveTestDouble();
  // Answers the stored-ride classes' questions about the live ride (Model+LiveRun.cpp).
  static void registerLiveRunHost();
  // The current speed, or with `pace` the current pace.
  static bool currentRate(double* p, bool pace);

  std::int32_t currentRunID();
  std::optional<ns::Date> currentStartTime();
  double currentTimeOffset();

  void loadLocationManager_inst();
  void restartLocationManager_inst();
  void unloadLocationManager_inst();
  void startWatchdog();
  void watchdogTick();
  void start();
  void stop();
  void done(bool discard, bool autoSend);
  void resetRun();
  void review(std::int32_t runID);
  void saveState();
  void loadState();
  void logInterruptedStop();
  std::int32_t allocateNewRun(ns::Date when);
  void updateRunRecord();
  void updateRunRecordBeforeStop();
  void updateRunRecordAfterStop();
  bool anyMapLinkConsumer();
  bool mapLinkNeededAtDone(bool autoSend);
  // The announcements and message senders told of a ride's start, stop and
  // done, the same for a recorded ride and a demo replay.
  static void tellStartRun(bool continued);
  static void tellStopRun();
  static void tellDoneRun(bool autoSend, bool send);
  void obtainShortenedURL();
  void startShortenURLTimer();
  void shortenURLTimerTick();
  void dropShortenURL();
  void pruneLocationRecords();
  double batteryLevel() const;
  // Remembers a fix that shows the rider standing, or seen again after a gap of fixes (Model+LiveValues.cpp).
  void noteStand(const loc::Location& fix);
  // The point the race and the average would be taken at now, before the hold (none without a kept point), and
  // the hold moved on to it as each fix comes (Model+LiveValues.cpp).
  bool reachedNow(double runTime, double* distance, double* reached);
  void holdRacedPoint();
  // The live ride's coordinate and altitude series brought up to the rows and the fix of now, for a read.
  static void freshLiveSeries();

  ChainHost chainHost_;
  std::unique_ptr<RunStateMachine> runStateMachine_;
  std::unique_ptr<StopWatch> stopWatch_;
  CurrentRun currentRun_;
  std::unique_ptr<LPManager> lpManager_;
  std::shared_ptr<loc::LocationManager> realCLManager_;
  std::shared_ptr<loc::LocationManager> clManager_;
  std::optional<ns::Date> timeLastReceivedLocation_;
  std::optional<ns::Date> timeLastRestartedLocationManager_;
  std::unique_ptr<ns::Timer> locationManagerRestartTimer_;
  std::unique_ptr<ns::Timer> updateRunRecordTimer_;
  std::unique_ptr<ns::Timer> shortenURLTimer_;
  std::unique_ptr<ShortenURL> shortenURL_;
  std::unique_ptr<ShortenURL> retiredShortenURL_;
  // The ride the pending shortening was asked for: a late answer belongs to it.
  std::int32_t shortenURLRunID_ = -1;
  std::unique_ptr<SQLStatement> updateRunRecordBeforeStopStmt_;
  std::unique_ptr<SQLStatement> updateRunRecordAfterStopStmt_;
  std::unique_ptr<SQLStatement> updateRunRecordDistanceStmt_;
  std::unique_ptr<SQLStatement> selectForLocationRecordDeletionStmt_;
  std::unique_ptr<SQLStatement> deleteLocationRecordsStmt_;
  // The distance totals, prepared on first use.
  std::unique_ptr<SQLStatement> readOdometerStmt_;
  std::unique_ptr<SQLStatement> readOdometerWithRouteIDStmt_;
  std::unique_ptr<SQLStatement> readOdometerWithActivityIDStmt_;
  std::unique_ptr<SQLStatement> readOdometerWithActivityTypeIDStmt_;
  double batteryUsage_ = 0;
  double baseBatteryLevel_ = 0;
  // What the last save of the run row wrote of its usage, for a resume while another process holds the
  // database.
  struct SavedUsage {
    std::int32_t runID = -1;
    double badGPSTime = 0, batteryUsage = 0;
  };
  SavedUsage savedUsage_;
  // The run row's usage column read by `sql`, or what the last save wrote there while another process holds
  // the database.
  double savedUsageOr(const char* sql, double SavedUsage::*column) const;
  bool doneInvoked_ = false;
  bool loadFinished_ = false;
  bool lastStopDetected_ = false;
  // The newest fix of this stretch that showed the rider standing. Culling keeps no point for a while after
  // a stand, so getRunReached needs it to tell a kept point from before the stand.
  std::optional<ns::Date> lastSeenStanding_;
  // The newest fix of this stretch (its start before the first), and the newest that came after a gap of fixes
  // long enough to hide a stand: a stand nobody saw is as much no point past it as one seen.
  std::optional<ns::Date> lastFixAt_, seenAgainAfterGap_;
  // The newest point of this stretch the race and the average were taken at as the fixes came (distance, run
  // time): getRunReached never goes back before it, and reading it changes nothing.
  std::optional<std::pair<double, double>> racedPoint_;
  // The stop-log row of the counted stop the raced point was taken in, -1 outside one: while the stop lasts the
  // run time stands, and so does the point, though a rider moving off inside the box adds kept path.
  std::int32_t racedInStop_ = -1;
  // The row of the counted stop open now, -1 when none.
  std::int32_t openStop() const;
  // The newest kept point of the live series and whether the stop log has the ride stopped at it or since, as
  // the rows they were read from stood (the run, the coordinates and the stop-log rows written): only a new row
  // reads them again, not every fix.
  struct KeptPoint {
    std::int32_t runID = -1, coordinates = -1, stopRows = -1;
    bool have = false, stoppedSince = false;
    double latitude = 0, longitude = 0, timeOffset = 0, runTimeOffset = 0, distance = 0;
  };
  KeptPoint keptPoint_;
  const KeptPoint& keptPoint(std::int32_t runID);
};

}  // namespace kelvo
