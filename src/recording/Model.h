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

#include "loc/Location.h"
#include "loc/LocationManager.h"
#include "ns/Date.h"
#include "ns/Timer.h"
#include "recording/LPManager.h"
#include "social/twitter/ShortenURL.h"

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
  static bool getRunTime(double* p);
  static double getStoppedTime();
  static double getRunDistance();
  // Seconds of bad GPS into *p (when given); answers whether that is too much.
  static bool getRunBadGPSTime(double* p);
  // The current speed in m/s; false when there is none yet.
  static bool getRunSpeed(double* p);
  static bool getRunAverageSpeed(double* p);
  static bool getRunAveragePace(double* p);
  static void setKelvoNotes(const std::string& notes);
  static std::string getKelvoNotes();

  // Comparison values of a special run (kind 0 best, 1 median, 2 worst) or a
  // competitor's run against `run`; not recorded here yet (false).
  static bool getSpecialRunTime_run_kind(double* p, std::int32_t run, std::int32_t kind);
  static bool getSpecialRunDistance_run_kind(double* p, std::int32_t run, std::int32_t kind);
  static bool getCompetitorRunTime_run_competitorRunID(double* p, std::int32_t run, std::int32_t competitorRunID);
  static bool getCompetitorRunDistance_run_competitorRunID(double* p, std::int32_t run,
                                                           std::int32_t competitorRunID);

  // Tests of other classes: live answers that stand in for the recorder's.
  // While one is set, getRunState, getCurrentRunID, getCurrentLiveRunID (the
  // run ID in state 1 or 2), inDemoMode, getCurrentTimeOffset, getRunTime,
  // getRunSpeed and getCurrentLocation answer from it; nullptr restores the
  // recorder's answers.
  struct LiveTestDouble {
    std::int32_t runState = 0;
    std::int32_t currentRunID = -1;
    bool demoMode = false;
    double currentTimeOffset = 0.0;
    std::optional<double> runTime;
    std::optional<double> runSpeed;
    std::optional<loc::Location> currentLocation;
  };
  static void setLiveTestDouble(const LiveTestDouble* liveTestDouble);

  // ---- platform callbacks ----
  void locationManager_didUpdateToLocation_fromLocation(loc::LocationManager*, const loc::Location& newLocation,
                                                        const std::optional<loc::Location>& oldLocation) override;
  void locationManager_didFailWithError(loc::LocationManager*, const ns::Error* error) override;
  void shortenURLSucceeded_userHash(ShortenURL* request, const std::string& userHash) override;
  void shortenURLFailed(ShortenURL* request) override;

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
  void obtainShortenedURL();
  void startShortenURLTimer();
  void shortenURLTimerTick();
  void dropShortenURL();
  void pruneLocationRecords();
  double batteryLevel() const;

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
  double batteryUsage_ = 0;
  double baseBatteryLevel_ = 0;
  bool doneInvoked_ = false;
  bool loadFinished_ = false;
  bool lastStopDetected_ = false;
};

}  // namespace kelvo
