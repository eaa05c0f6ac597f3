/*
 * Drives one ride at a time through ready, running, stopped and done, feeding location fixes to
 * the recording chain and saving the ride's totals to its row in the run table. Public static
 * calls check the state and pass the work to the single gModel instance, whose state machine, stop
 * watch and LPManager must then move together. While a ride runs, timers save the row and retry
 * the map's short link, and another restarts a silent location service. loadState() has to come
 * before saveState() has any effect, and turns a ride cut off while running into a stopped one
 * that can be resumed.
 */
#include "recording/Model.h"

#include <sqlite3.h>

#include <algorithm>

#include "foundation/Analytics.h"
#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Exception.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "ns/Clock.h"
#include "ns/PausePoints.h"
#include "recording/ActionSheetDonePrompt.h"
#include "recording/AlertAppInterrupted.h"
#include "recording/AlertBadGPSStatus.h"
#include "recording/AlertLocationDenied.h"
#include "recording/AlertTooMuchBadGPSTime.h"
#include "recording/AlertTooMuchStoppedTime.h"
#include "recording/FauxLocationManager.h"
#include "recording/LPAll.h"
#include "recording/RideNeighbours.h"
#include "recording/RunStateMachine.h"
#include "recording/StopWatch.h"
#include "storage/Activity.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/RunStateLog.h"
#include "storage/RunStopDetection.h"
#include "storage/SQLStatement.h"
#include "ui/Device.h"

namespace kelvo {

// 0 until the location service has answered, 1 once a fix arrives, 2 when it reports that access
// is denied. start() refuses to begin a ride while this is 2, and a later fix sets it back to 1.
std::int32_t gModelLocationAccessState = 0;
bool gWarnedLocationAccessDenied = false;
bool gModelReleaseCalled = false;

static std::unique_ptr<Model> gModel;

static constexpr double kWatchdogInterval = 5.0;
// With the last fix at 0 s, the tick at 10 s restarts the service, as 10 is not below this limit.
// The ticks at 15, 20 and 25 s fall within kMinRestartInterval of that restart and are refused;
// the one at 30 s may restart it again.
static constexpr double kNoFixRestartAfter = 10.0;
static constexpr double kMinRestartInterval = 20.0;
static constexpr double kUpdateRunRecordInterval = 20.0;
static constexpr double kShortenURLRetryInterval = 120.0;
// Seconds the ride's short-link request may take in all: as long as a start message waits for the link, so
// that a slow or trickling answer neither holds the messages nor keeps the next try from starting.
static constexpr double kShortenURLTimeLimit = 20.0;
static constexpr int kLocationRecordRidesKept = 5;
// Falling below either limit is enough for the done prompt to treat the ride as short: 90 s over a
// distance of 5000 is short, and so is 600 s over a distance of 40.
static constexpr double kShortRunTime = 120.0;
static constexpr double kShortRunDistance = 100.0;

namespace {

// While a ride's saves wait for another process's lock, a read that lock refuses puts off what runs beside the
// ride (a screen's refresh, an announcement, a message), which tries again. The ride's own steps (a fix taken,
// a start, a stop) are never left half-done so: the refusal is raised as the failure it then is.
template <class Work>
void wholeOrFailed(Work&& work) {
  try {
    work();
  } catch (const kelvo::Exception& e) {
    // Other failures pass through unchanged; the busy refusal alone is translated.
    if (e.name() != "SQLStatement busy") throw;
    applog("Model", "a step of the ride found the database held by another process: %@", e.reason());
    // The new name matters: handlers further out that test for "SQLStatement busy" would otherwise
    // take this for a wait and swallow it. The reason gains SQLite's own text for SQLITE_BUSY.
    throw kelvo::Exception("SQLStatement", e.reason() + ", sqlite3_errmsg=\"" + sqlite3_errstr(SQLITE_BUSY) + "\"");
  }
}

// The run row's stored times and distance through the common info query.
bool readRunInfo(std::int32_t runID, double* runTime, double* stoppedTime, double* distance) {
  return Run::
      getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
          runID, nullptr, nullptr, nullptr, nullptr, runTime, stoppedTime, distance, nullptr, nullptr, nullptr, nullptr,
          nullptr);
}

}  // namespace

// ---------------------------------------------------------------- CurrentRun

std::int32_t CurrentRun::runID(std::int32_t runState) {
  // While running, the id is trusted without a query. In the other states the row may have been
  // deleted meanwhile, so it is looked up, and a missing row makes this getter forget both the id
  // and the start time.
  if (runState == RunStateRunning) return runID_;
  if (runID_ < 1) return -1;
  // Whether the row is still there: its columns (a long notes text) are not needed.
  SQLStatement stmt("SELECT runID FROM run WHERE runID=?");
  stmt.bindInt(runID_);
  // Starting from SQLITE_ROW means that a refused read leaves the ride in place; starting from
  // anything else would drop the current ride whenever the database is locked.
  int found = SQLITE_ROW;
  try {
    found = stmt.step();
  } catch (const kelvo::Exception& e) {
    // Another process holds the database: the ride's row stands as this process last left it.
    if (e.name() != "SQLStatement busy") throw;
  }
  if (found != SQLITE_ROW) {
    runID_ = -1;
    iStartTime_.reset();
    return -1;
  }
  return runID_;
}

// Goes through runID() first, so a deleted ride yields no start time. A ride opened by review()
// has none either, because it is set without one.
std::optional<ns::Date> CurrentRun::startTime(std::int32_t runState) {
  return runID(runState) > 0 ? iStartTime_ : std::nullopt;
}

// ---------------------------------------------------------------- lifetime

Model::Model()
    : runStateMachine_(std::make_unique<RunStateMachine>()),
      stopWatch_(std::make_unique<StopWatch>()),
      lpManager_(std::make_unique<LPManager>()),
      updateRunRecordBeforeStopStmt_(
          std::make_unique<SQLStatement>("UPDATE run SET badGPSTime=?, batteryUsage=? WHERE runID=?")),
      updateRunRecordAfterStopStmt_(std::make_unique<SQLStatement>(
          "UPDATE run SET runTime=?, stoppedTime=?, distance=?, ascent=?, descent=?, calories=?, maxSpeed=?, "
          "minPace=? WHERE runID=?")),
      updateRunRecordDistanceStmt_(std::make_unique<SQLStatement>("UPDATE run SET distance=? WHERE runID=?")) {
  LPManager::setHost(&chainHost_);
}

Model::~Model() {
  // The chain asks its questions through chainHost_, a member of this object, so it is detached
  // before the members go.
  LPManager::setHost(nullptr);
  // Both pointers may name the same manager, which is then stopped and detached twice with no
  // further effect. Clearing the delegate keeps a late fix from reaching a destroyed model.
  for (auto* m : {clManager_.get(), realCLManager_.get()}) {
    if (!m) continue;
    m->stopUpdatingLocation();
    m->setDelegate(nullptr);
  }
  dropShortenURL();
}

void Model::classInit() {
  gModelReleaseCalled = false;
  gModel = std::make_unique<Model>();
  registerLiveRunHost();
}

void Model::classRelease() {
  gModelReleaseCalled = true;
  if (gModel) {
    // The timer callbacks capture the model's address, so the timers go before the model does.
    gModel->locationManagerRestartTimer_.reset();
    gModel->updateRunRecordTimer_.reset();
    gModel->shortenURLTimer_.reset();
  }
  // unique_ptr clears its pointer before it deletes, so static calls made while the destructor
  // runs find no model and fall back to their defaults.
  gModel.reset();
}

Model* Model::shared() { return gModel.get(); }

const LiveRun::TestDouble* Model::liveTestDouble() { return LiveRun::testDouble(); }

// ---------------------------------------------------------------- location manager

void Model::loadLocationManager() {
  if (gModel) gModel->loadLocationManager_inst();
}

void Model::unloadLocationManager() {
  if (gModel) gModel->unloadLocationManager_inst();
}

// Can be called again to switch between the real and the simulated manager. The real one is
// created once and kept, the active one is stopped, and then exactly one of them is made the
// delegate's source and started.
void Model::loadLocationManager_inst() {
  if (!gUseLocationServices) return;
  if (!realCLManager_) {
    realCLManager_ = loc::LocationManager::create();
    if (!realCLManager_) return;
    realCLManager_->setDelegate(nullptr);
    realCLManager_->setDistanceFilter(loc::kDistanceFilterNone);
    realCLManager_->setDesiredAccuracy(loc::kLocationAccuracyBest);
  }
  if (clManager_) {
    clManager_->stopUpdatingLocation();
    // A simulated manager is thrown away here, so that a changed ride or time ratio takes effect
    // through a new one. The real manager stays in clManager_ unless a simulated one replaces it
    // below.
    if (clManager_ != realCLManager_) {
      clManager_->setDelegate(nullptr);
      clManager_.reset();
    }
  }
  if (gFauxLMEnabled && gFauxLMRunID > 0) {
    if (auto faux = FauxLocationManager::initWithRunID_andTimeRatio(gFauxLMRunID, gFauxLMTimeRatio)) {
      // The real manager is silenced, so that its fixes do not mix with the replayed ones in the
      // same ride.
      realCLManager_->setDelegate(nullptr);
      faux->setDelegate(this);
      faux->setDistanceFilter(loc::kDistanceFilterNone);
      faux->setDesiredAccuracy(loc::kLocationAccuracyBest);
      clManager_ = std::move(faux);
    }
  }
  // Reached with no manager on the first load, after a simulated one was dropped, or when the
  // simulated one could not be made. If the real manager is already active, its delegate and
  // watchdog are still in place.
  if (!clManager_) {
    realCLManager_->setDelegate(this);
    clManager_ = realCLManager_;
    if (!gPhoneSimulator) startWatchdog();
  }
  clManager_->startUpdatingLocation();
}

void Model::unloadLocationManager_inst() {
  for (auto* m : {clManager_.get(), realCLManager_.get()}) {
    if (!m) continue;
    m->stopUpdatingLocation();
    m->setDelegate(nullptr);
  }
  clManager_.reset();
  realCLManager_.reset();
  locationManagerRestartTimer_.reset();
}

void Model::startWatchdog() {
  // Loading may happen repeatedly, and a second timer would double the ticks.
  if (locationManagerRestartTimer_) return;
  locationManagerRestartTimer_ = ns::Timer::scheduled(kWatchdogInterval, true, [this] { watchdogTick(); });
}

void Model::watchdogTick() {
  // A demo takes no fix by design: their absence is no fault of the location service, and a long replay
  // on the fake clock would fill the log with these lines, pushing out what it held.
  if (inDemoMode()) return;
  ns::Date now = ns::Clock::now();
  // Without a single fix so far there is no time to measure from, so the limit itself is used: the
  // first tick, 5 s after loading, already logs 10.0 seconds and asks for a restart.
  double since = kNoFixRestartAfter;
  if (timeLastReceivedLocation_) {
    since = now.timeIntervalSinceDate(*timeLastReceivedLocation_);
    if (since < kNoFixRestartAfter) return;
  }
  applog("Model noLocationUpdate", "%0.1f seconds", since);
  restartLocationManager();
}

void Model::restartLocationManager() {
  if (gModel) gModel->restartLocationManager_inst();
}

void Model::restartLocationManager_inst() {
  if (!gUseLocationServices) return;
  ns::Date now = ns::Clock::now();
  // The chain can ask for a restart through its host as well as the watchdog, so the spacing is
  // enforced here for both.
  if (timeLastRestartedLocationManager_ &&
      now.timeIntervalSinceDate(*timeLastRestartedLocationManager_) < kMinRestartInterval)
    return;
  applog("Model restartLocationManager", "");
  if (fauxLocationManagerLoaded() || !clManager_) return;
  clManager_->stopUpdatingLocation();
  clManager_->startUpdatingLocation();
  // Noted only after a real restart, so a request turned away above does not use up the 20 s
  // interval.
  timeLastRestartedLocationManager_ = now;
}

bool Model::fauxLocationManagerLoaded() {
  return gModel && gModel->clManager_ && gModel->clManager_ != gModel->realCLManager_;
}

// Gives null for the real manager and for no manager at all, so callers can test the result alone
// before passing on a ride event.
static FauxLocationManager* LoadedFauxLocationManager(loc::LocationManager* clManager) {
  return dynamic_cast<FauxLocationManager*>(clManager);
}

// The simulated manager's waypoints: nothing while it is not loaded.
void Model::fauxLocationManagerWaypointClearAll() {
  if (auto* faux = gModel ? LoadedFauxLocationManager(gModel->clManager_.get()) : nullptr) faux->waypointClearAll();
}
void Model::fauxLocationManagerWaypointSet() {
  if (auto* faux = gModel ? LoadedFauxLocationManager(gModel->clManager_.get()) : nullptr) faux->waypointSet();
}
void Model::fauxLocationManagerWaypointBackward() {
  if (auto* faux = gModel ? LoadedFauxLocationManager(gModel->clManager_.get()) : nullptr) faux->waypointBackward();
}
void Model::fauxLocationManagerWaypointForward() {
  if (auto* faux = gModel ? LoadedFauxLocationManager(gModel->clManager_.get()) : nullptr) faux->waypointForward();
}

void Model::locationManager_didUpdateToLocation_fromLocation(loc::LocationManager*, const loc::Location& newLocation,
                                                             const std::optional<loc::Location>&) {
  // An arriving fix proves that access is granted, even in a demo, which then drops the fix
  // itself.
  gModelLocationAccessState = 1;
  if (inDemoMode()) return;
  ns::Date now = ns::Clock::now();
  // The chain takes the fix before the two steps below look at it. If it throws, they are skipped
  // and timeLastReceivedLocation_ keeps its old value, so the watchdog does not count this fix as
  // received.
  wholeOrFailed([&] { lpManager_->locationManagerDidUpdateToLocation(newLocation); });
  noteStand(newLocation);
  holdRacedPoint();
  timeLastReceivedLocation_ = now;
}

void Model::locationManager_didFailWithError(loc::LocationManager*, const ns::Error* error) {
  if (error) {
    // The alert for an incoming error is shown once, guarded by the flag; start() shows it again
    // at each refused attempt. The chain below is told of the error whether or not an alert
    // appears.
    if (!gWarnedLocationAccessDenied && error->domain == loc::kErrorDomain && error->code == loc::kErrorDenied) {
      gModelLocationAccessState = 2;
      AlertLocationDenied::showAlert();
      gWarnedLocationAccessDenied = true;
    }
    applog("Model locationManager", "didFailWithError, code=%d, domain=\"%@\", description=\"%@\"", error->code,
           error->domain, error->localizedDescription);
    lpManager_->locationManagerDidFailWithError(*error);
  } else {
    applog("Model locationManager", "didFailWithError");
    lpManager_->locationManagerDidFailWithError(ns::Error{});
  }
}

// ---------------------------------------------------------------- the chain's host

std::int32_t Model::ChainHost::getRunState() { return Model::getRunState(); }
// These answers go through the static getters rather than the instance, so the chain sees the same
// test double values and the same defaults without a model as the screens do.
std::optional<loc::Location> Model::ChainHost::getCurrentLocation() { return Model::getCurrentLocation(); }
std::shared_ptr<Activity> Model::ChainHost::getRunActivity() { return Model::getRunActivity(); }
std::shared_ptr<Activity> Model::ChainHost::activityForRun(std::int32_t runID) { return Run::activityForRun(runID); }
void Model::ChainHost::restartLocationManager() { Model::restartLocationManager(); }

// ---------------------------------------------------------------- run control

void Model::tellStartRun(bool continued) { RideNeighbours::startRun(continued); }

void Model::tellStopRun() { RideNeighbours::stopRun(); }

void Model::tellDoneRun(bool autoSend, bool send) { RideNeighbours::doneRun(autoSend, send); }

void Model::startAndWarn(bool) {
  if (!gModel) return;
  std::int32_t state = getRunState();
  // Ready begins a new ride and stopped resumes the current one. A finished ride has to pass
  // through reset() before another can start.
  if (state != RunStateReady && state != RunStateStopped) return;
  wholeOrFailed([] { gModel->start(); });
}

void Model::start() {
  if (inDemoMode()) {
    demoStart();
    return;
  }
  ns::Date when = ns::Clock::now();
  // Checked before a row is allocated, so a refused start leaves no empty ride behind.
  if (gModelLocationAccessState == 2) {
    AlertLocationDenied::showAlert();
    return;
  }
  // Read before the state changes below: it decides between a new ride and a resume, and tells the
  // neighbours at the end whether the ride was continued.
  const std::int32_t stateBefore = runStateMachine_->runState();
  std::int32_t runID = currentRunID();
  // A stopped ride whose row has been deleted has no id left, so it too gets a new row.
  const bool newRun = stateBefore == RunStateReady || runID < 1;

  // A resume reads what the last save stored, or what it left waiting while another process holds the file.
  batteryUsage_ = newRun ? 0.0 : savedUsageOr("SELECT batteryUsage FROM run WHERE runID=?", &SavedUsage::batteryUsage);
  // Usage is counted per stretch from this level and added to what earlier stretches used. With
  // 0.10 saved, a resume at 0.80 and a stop at 0.75, the ride's usage becomes 0.15.
  baseBatteryLevel_ = batteryLevel();

  if (newRun) {
    runID = allocateNewRun(when);
    // The id must be in place before the state turns to running, because CurrentRun::runID() hands
    // it out unchecked from then on.
    currentRun_.setRunID_andStartTime(runID, when);
    // Notes written ahead of the ride wait in the kelvo row and are copied to the new ride here.
    // done() clears them there, except when the ride is discarded.
    std::string notes = getKelvoNotes();
    if (!notes.empty()) Run::setNotes_forRun(notes, runID);
  }
  // A resume keeps the ride's first start, so time offsets go on counting across the pause.
  ns::Date startTime = currentStartTime().value_or(when);

  applog("Model start", "");
  runStateMachine_->changeRunState_when(RunStateRunning, when);

  double badGPSTime = newRun ? 0.0 : savedUsageOr("SELECT badGPSTime FROM run WHERE runID=?", &SavedUsage::badGPSTime);
  lastSeenStanding_.reset();
  // A fix from before this stretch shows nothing of it; one long awaited since is seen again after a gap.
  lastFixAt_ = when;
  seenAgainAfterGap_.reset();
  racedPoint_.reset();
  racedInStop_ = -1;
  lpManager_->startRun_when_startTime_badGPSTime(runID, when, startTime, badGPSTime);

  double runTime = 0, stoppedTime = 0;
  // The computed times are preferred; the stored columns stand in when they cannot be had. The
  // pair is zeroed in between, so a ride with neither starts the watch at 0.
  if (!Run::computeRunTime_stoppedTime_forRun(&runTime, &stoppedTime, runID)) {
    runTime = 0;
    stoppedTime = 0;
    readRunInfo(runID, &runTime, &stoppedTime, nullptr);
  }
  stopWatch_->start_runTime_stoppedTime_timeRatio(when, runTime, stoppedTime, 1.0);
  if (auto* faux = LoadedFauxLocationManager(clManager_.get())) faux->startRun_startTime(when, startTime);

  // stop() drops this timer, so each stretch of riding gets its own, counted from its start.
  if (!updateRunRecordTimer_) {
    updateRunRecordTimer_ = ns::Timer::scheduled(kUpdateRunRecordInterval, true, [this] {
      updateRunRecord();
      // The raw fixes are saved with the run row, so a crash loses no more of them than of the ride.
      lpManager_->all().flush();
      ns::PausePoints::reach("ride-saved");
    });
  }

  tellStartRun(stateBefore == RunStateStopped);

  obtainShortenedURL();
  startShortenURLTimer();
  Analytics::logEventRunStart_when(runID, when);
  AppShell::proximitySensingCheck();
  AppShell::idleTimerCheck();
  updateVCs();
  AlertBadGPSStatus::done();
}

std::int32_t Model::allocateNewRun(ns::Date when) {
  // The totals begin at 0 and are filled in by the periodic save and the stop. Route, activity and
  // weight are taken as selected at this moment.
  return Run::
      addRunWithRouteID_activityID_startTime_runTime_stoppedTime_distance_ascent_descent_calories_weight_official_runEditFlags_coordinateHasSpeed_altitudeHasClimbSpeed(
          Route::selectedRouteID(), Activity::selectedActivityID(), when, 0, 0, 0, 0, 0, 0, gWeight, false, 0, true,
          true);
}

void Model::stopAndWarn(bool) {
  if (!gModel || getRunState() != RunStateRunning) return;
  wholeOrFailed([] { gModel->stop(); });
}

void Model::stop() {
  if (inDemoMode()) {
    demoStop();
    return;
  }
  applog("Model stop", "");
  ns::Date when = ns::Clock::now();
  std::int32_t runID = currentRunID();
  // Clock and chain end at the same moment, and the save timer goes before the rows are settled
  // below. Everything uses the one time in when, so the log, the watch and the recorded points
  // agree on where the stretch ends.
  stopWatch_->stop(when);
  lpManager_->stopRun(when);
  updateRunRecordTimer_.reset();
  // Only the retries end here. A request already under way goes on, and its answer is stored under
  // the ride it was made for.
  shortenURLTimer_.reset();
  if (auto* faux = LoadedFauxLocationManager(clManager_.get())) faux->stopRun();
  // Battery use and bad GPS time are saved while the state is still running; the totals have to
  // wait until the state has changed and the series below are renewed.
  updateRunRecordBeforeStop();
  runStateMachine_->changeRunState_when(RunStateStopped, when);
  // The series are worked out again for the stop; the logs that hold every row stand, so that a stop made
  // while another process holds the database reads none of them back.
  if (SQLStatement::keepBusyWrites() && SQLStatement::heldAge() > 0) {
    // Held: brought up to the stop in place, from the rows counted as they were written.
    if (auto coords = RunCoords::coordsWithRunID(runID)) coords->update();
    if (auto altitude = RunAltitude::altitudeWithRunID(runID)) altitude->update();
  } else {
    RunCoords::purgeCoordsWithRunID(runID);
    RunAltitude::purgeAltitudeWithRunID(runID);
  }
  RunStateLog::purgeStateLogUnlessLiveWithRunID(runID);
  RunStopDetection::purgeStopDetectionUnlessLiveWithRunID(runID);
  // Needs the purged or updated series from above; run earlier, it would store distance and climb
  // from before the stop.
  updateRunRecordAfterStop();
  tellStopRun();
  Analytics::logEventRunStop_when(runID, when);
  AppShell::proximitySensingCheck();
  AppShell::idleTimerCheck();
  updateVCs();
}

void Model::doneAndWarn_discard_autoSendMessages(bool warn, bool discard, bool autoSend) {
  if (!gModel || getRunState() != RunStateStopped) return;
  if (inDemoMode()) {
    demoDoneAndAutoSendMessages(autoSend);
    return;
  }
  if (getCurrentRunID() < 1) return;
  // With warn set nothing is ended: the sheet is shown and the ride stays stopped.
  if (warn) {
    double runTime = 0;
    getRunTime(&runTime);
    ActionSheetDonePrompt::showActionSheet(runTime < kShortRunTime || getRunDistance() < kShortRunDistance);
    return;
  }
  gModel->done(discard, autoSend);
}

void Model::done(bool discard, bool autoSend) {
  ns::Date when = ns::Clock::now();
  // Taken while the ride is still stopped, for the comparison with the stopped time after the
  // state has moved to done.
  double runTime = 0;
  getRunTime(&runTime);
  const std::int32_t runID = currentRunID();

  applog("Model done", "");
  doneInvoked_ = true;
  if (auto* faux = LoadedFauxLocationManager(clManager_.get())) faux->doneRun();

  const std::int32_t routeID = Run::getRouteForRun(runID);
  if (auto route = Route::routeWithRouteID(routeID)) {
    // A route with an official distance overrides the measured one in the ride's row. This comes
    // before tellDoneRun(), so the finished ride is announced with the corrected figure already
    // stored.
    if (route->useOfficialDistance() && route->officialDistance() > 0) {
      updateRunRecordDistanceStmt_->bindDouble(route->officialDistance());
      updateRunRecordDistanceStmt_->bindInt(runID);
      updateRunRecordDistanceStmt_->step();
      updateRunRecordDistanceStmt_->reset();
    }
  }

  tellDoneRun(autoSend, !discard);
  std::optional<std::string> emailAddr = RideNeighbours::runDoneToEmailAddr();
  if (!discard) {
    if (emailAddr) Run::uploadRunDoneEmailForRun_emailAddr(runID, *emailAddr);
    if (RideNeighbours::calendarSyncEnabled()) {
      Run::setCalendarEventForRun_alertOnSuccess_alertOnFailure(runID, false, true);
    }
  }
  runStateMachine_->changeRunState_when(RunStateDone, when);
  if (mapLinkNeededAtDone(autoSend)) RideNeighbours::mapLinkUpdate();
  if (!discard) setKelvoNotes("");
  Analytics::logEventRunDone_when(runID, when);
  Route::validateOfficialRunIDForRouteID(routeID);
  // Must follow the change to done: from then on getRunActivity() and getRunRouteID() read the
  // ride's own row, so returning the selection to its default does not alter what they report for
  // it.
  Route::setSelectedRouteID_setSelectedActivity(gDefaultRouteID, true);
  updateVCs();
  ActionSheetDonePrompt::done();
  lastStopDetected_ = false;

  if (gLocationRecordsEnabled && !gPhoneSimulator) pruneLocationRecords();

  if (!discard) {
    double badGPSTime = 0;
    // One alert at most is shown. Too much stopped time is considered first, and only on system
    // versions up to 3; otherwise the bad GPS time gets its turn.
    if (getStoppedTime() > runTime && GetOSMajorVersionNumber() <= 3) {
      AlertTooMuchStoppedTime::showAlert();
    } else if (gBadGPSTimeEnabled && getRunBadGPSTime(&badGPSTime)) {
      AlertTooMuchBadGPSTime::showAlertWithBadGPSTime(badGPSTime);
    }
  }
  doneInvoked_ = false;
}

void Model::pruneLocationRecords() {
  // Prepared on first use and kept for later rides.
  if (!selectForLocationRecordDeletionStmt_) {
    selectForLocationRecordDeletionStmt_ =
        std::make_unique<SQLStatement>("SELECT runID FROM locationBlob WHERE blobID = 0 ORDER BY runID DESC LIMIT ?");
  }
  SQLStatement& select = *selectForLocationRecordDeletionStmt_;
  select.bindInt(kLocationRecordRidesKept);
  int rows = 0;
  std::int32_t oldestKept = -1;
  // Rows come newest first, so the last one read is the oldest ride to keep. With records for
  // rides 3, 4, 7, 8, 9 and 12 the query gives 12, 9, 8, 7, 4, and the deletion below 4 removes
  // ride 3.
  while (select.step() == SQLITE_ROW) {
    oldestKept = select.columnInt();
    ++rows;
  }
  // Resetting ends the read, so the statement can be bound again and does not stand in the way of
  // the deletion.
  select.reset();
  // Fewer than five rides means there is nothing to prune, and oldestKept may still be -1.
  if (rows != kLocationRecordRidesKept) return;
  if (!deleteLocationRecordsStmt_) {
    deleteLocationRecordsStmt_ = std::make_unique<SQLStatement>("DELETE FROM locationBlob WHERE runID < ?");
  }
  deleteLocationRecordsStmt_->bindInt(oldestKept);
  deleteLocationRecordsStmt_->step();
  deleteLocationRecordsStmt_->reset();
}

void Model::reset() {
  if (!gModel || getRunState() != RunStateDone) return;
  gModel->resetRun();
}

void Model::resetRun() {
  applog("Model reset", "");
  ns::Date when = ns::Clock::now();
  runStateMachine_->changeRunState_when(RunStateReady, when);
  // The event needs the ride's id, so it is logged before the id is cleared in the next step.
  Analytics::logEventRunReset_when(currentRun_.runID(3), when);
  currentRun_.setRunID_andStartTime(-1, std::nullopt);
  updateVCs();
}

void Model::reviewRunID(std::int32_t runID) {
  if (!gModel) return;
  std::int32_t state = getRunState();
  // A running or stopped ride is still live and must not be replaced by a stored one, so a review
  // is refused until it is done.
  if (state != RunStateReady && state != RunStateDone) return;
  gModel->review(runID);
}

void Model::review(std::int32_t runID) {
  applog("Model review", "");
  ns::Date when = ns::Clock::now();
  // The ride is set before the state changes, so whatever reacts to done finds the reviewed ride
  // as the current one. It carries no start time, as nothing is timed during a review.
  currentRun_.setRunID_andStartTime(runID, std::nullopt);
  runStateMachine_->changeRunState_when(RunStateDone, when);
  Analytics::logEventRunReview_when(runID, when);
  updateVCs();
}

void Model::setDoneInvoked() {
  if (gModel) gModel->doneInvoked_ = true;
}

bool Model::doneInvoked() { return gModel && gModel->doneInvoked_; }

void Model::updateVCs() { RideNeighbours::updateVCs(); }

// ---------------------------------------------------------------- saving and restoring

void Model::saveModelState() {
  if (gModel) gModel->saveState();
}

void Model::saveState() {
  // Saving before loadState() has finished would overwrite the stored state with the fresh model's
  // own.
  if (!loadFinished_) return;
  // Kept from before the stop below, which changes the machine's state.
  std::int32_t state = runStateMachine_->runState();
  if (!inDemoMode() && state == RunStateRunning) {
    applog("Model saveModelState", "run interrupted, calling stop");
    stopAndWarn(false);
  }
  // The state from before the stop: the next launch sees the ride was interrupted.
  runStateMachine_->saveRunState(state);
}

void Model::loadModelState() {
  if (gModel) gModel->loadState();
}

void Model::loadState() {
  std::int32_t state = RunStateReady;
  std::int32_t runID = -1;
  {
    SQLStatement stmt("SELECT runState, currentRunID FROM kelvo WHERE key=1");
    if (stmt.step() == SQLITE_ROW) {
      state = stmt.columnInt();
      runID = stmt.columnInt();
    }
  }
  if (runID > 0) {
    SQLStatement stmt("SELECT startTime FROM run WHERE runID=?");
    stmt.bindInt(runID);
    // If the ride's row is gone, no ride is set, and a start from the stopped state then makes a
    // new one.
    if (stmt.step() == SQLITE_ROW) currentRun_.setRunID_andStartTime(runID, stmt.columnNSDate());
  }
  if (state < RunStateReady || state > RunStateDone) {
    // A damaged row must not leave the recorder in a state it has no rules for.
    applog("Model loadModelState", "unknown run state %d, taken as ready", state);
    state = RunStateReady;
  }
  if (state == RunStateRunning) {
    // Set before the stop is logged, because currentRunID() checks that the row exists only when
    // the state is not running.
    runStateMachine_->loadRunState(RunStateStopped);
    logInterruptedStop();
    AlertAppInterrupted::showAlert();
  }
  runStateMachine_->loadRunState(state == RunStateRunning ? RunStateStopped : state);
  // From here on saveState() is allowed to write.
  loadFinished_ = true;
}

// A process killed while running left no stop in the ride's state log, so a
// resume would count the whole absence as run time. The stop is logged at the
// ride's last saved moment (the 20 s save), where its recorded data ends.
void Model::logInterruptedStop() {
  std::int32_t runID = currentRunID();
  if (runID < 1) return;
  double lastOffset = 0;
  std::int32_t lastState = RunStateReady;
  {
    SQLStatement stmt("SELECT timeOffset, runState FROM runState WHERE runID=? ORDER BY timeOffset DESC LIMIT 1");
    stmt.bindInt(runID);
    if (stmt.step() != SQLITE_ROW) return;
    lastOffset = stmt.columnDouble();
    lastState = stmt.columnInt();
  }
  // When saveState() stopped the ride in good order, the log already ends with a stop and no
  // second one is added.
  if (lastState != RunStateRunning) return;
  double runTime = 0, stoppedTime = 0;
  if (!readRunInfo(runID, &runTime, &stoppedTime, nullptr)) return;
  // The later of the two moments keeps the log in order. If the ride was resumed at 600 s and
  // killed before its next save, the row may still say 480 + 110 = 590, and the stop goes to 600.
  // With 700 + 110 saved it goes to 810.
  double offset = std::max(lastOffset, runTime + stoppedTime);
  SQLStatement insert("INSERT INTO runState(runID, timeOffset, runState) VALUES(?, ?, ?)");
  insert.bindInt(runID);
  insert.bindDouble(offset);
  insert.bindInt(RunStateStopped);
  insert.step();
  // The row was inserted directly, so the state log has to be told that its table has changed.
  RunStateLog::stateWritten(runID);
  applog("Model loadModelState", "interrupted run %d stopped at %0.1f seconds", runID, offset);
}

// ---------------------------------------------------------------- run record

void Model::updateCurrentRunRecord() {
  // A demo replays a stored ride as the current one: its live values are that
  // ride read back, and writing them would overwrite it.
  if (gModel && getRunState() == RunStateRunning && !inDemoMode()) gModel->updateRunRecord();
}

void Model::updateRunRecord() {
  try {
    updateRunRecordBeforeStop();
    updateRunRecordAfterStop();
  } catch (const kelvo::Exception& e) {
    // Another process holds the database: the next save writes the values of then.
    if (e.name() != "SQLStatement busy") throw;
  }
}

void Model::updateRunRecordBeforeStop() {
  double used = baseBatteryLevel_ - batteryLevel();
  // A level that rose through charging counts as no use, so the ride's total does not shrink.
  double batteryUsage = batteryUsage_ + (used > 0 ? used : 0);
  double badGPSTime = 0;
  getRunBadGPSTime(&badGPSTime);
  const std::int32_t runID = currentRun_.runID(runStateMachine_->runState());
  // Read ahead of the update, so that runUsageWritten() is given the table's generation as it
  // stood before this write.
  const std::uint64_t generation = SQLStatement::runTableGeneration();
  SQLStatement& stmt = *updateRunRecordBeforeStopStmt_;
  // The binds carry no index and fill the question marks in turn, so their order must match the
  // SQL in the constructor.
  stmt.bindDouble(badGPSTime);
  stmt.bindDouble(batteryUsage);
  stmt.bindInt(runID);
  stmt.step();
  stmt.reset();
  // Kept in memory with the ride's id, so that a resume can take over these values while the
  // database is held and the row cannot be read.
  savedUsage_ = {runID, badGPSTime, batteryUsage};
  Run::runUsageWritten(runID, generation);
}

void Model::updateRunRecordAfterStop() {
  std::int32_t runID = currentRun_.runID(runStateMachine_->runState());
  double runTime = 0, stoppedTime = 0;
  // Without computed times nothing is written, and the totals of the last save stay in the row.
  if (!Run::computeRunTime_stoppedTime_forRun(&runTime, &stoppedTime, runID)) return;
  double distance = 0, maxSpeed = 0, minPace = 0, ascent = 0, descent = 0, calories = 0;
  if (auto coords = RunCoords::coordsWithRunID(runID)) {
    // The last recorded entry already carries the running total, so nothing is summed here. A ride
    // with no entry yet stores 0.
    if (RunCoordsEntry* last = coords->lastEntryWithoutCurrent()) distance = last->distance;
    if (coords->haveMinMaxRateWithoutCurrent()) {
      maxSpeed = coords->maxRateSpeedWithoutCurrent();
      minPace = coords->minRatePaceWithoutCurrent();
    }
  }
  if (auto altitude = RunAltitude::altitudeWithRunID(runID)) {
    if (RunAltitudeEntry* last = altitude->lastEntryWithoutCurrent()) {
      ascent = last->ascent;
      descent = last->descent;
    }
  }
  auto activity = Run::activityForRun(runID);
  if (activity && activity->supportsCalories()) {
    Run::calculateCaloriesForRun_flat_pCalories(runID, false, &calories);
    // For an activity that counts calories the stored value stays above 0, which sets it apart
    // from the 0 written for one that does not.
    if (calories <= 0) calories = 0.1;
  }
  const std::uint64_t generation = SQLStatement::runTableGeneration();
  SQLStatement& stmt = *updateRunRecordAfterStopStmt_;
  // Nine values in the order of the statement's columns, with the ride's id last; a new column has
  // to be added at the same place in both, and in RunTotals below.
  stmt.bindDouble(runTime);
  stmt.bindDouble(stoppedTime);
  stmt.bindDouble(distance);
  stmt.bindDouble(ascent);
  stmt.bindDouble(descent);
  stmt.bindDouble(calories);
  stmt.bindDouble(maxSpeed);
  stmt.bindDouble(minPace);
  stmt.bindInt(runID);
  stmt.step();
  stmt.reset();
  const Run::RunTotals written{runTime, stoppedTime, distance, ascent, descent, calories, maxSpeed, minPace};
  Run::runTotalsWritten(runID, generation, &written);
}

double Model::batteryLevel() const {
  float level = ui::Device::currentDevice().batteryLevel();
  // A device that cannot tell its level reports a negative one, taken as 0. If that happens at the
  // start, no battery use is counted for the stretch.
  return level < 0 ? 0.0 : level;
}

// ---------------------------------------------------------------- shortened map link

bool Model::anyMapLinkConsumer() {
  return RideNeighbours::messagesHaveMapLink() || RideNeighbours::calendarHasMapLink() ||
         RideNeighbours::runDoneToEmailAddr().has_value();
}

bool Model::mapLinkNeededAtDone(bool autoSend) {
  // Messages count only when they go out by themselves at the end of the ride; the calendar and
  // the e-mail need the link either way.
  bool messages = autoSend && RideNeighbours::messagesHaveMapLink();
  return messages || RideNeighbours::calendarHasMapLink() || RideNeighbours::runDoneToEmailAddr().has_value();
}

namespace {

// Whether the run has its short link, or nothing while another process holds the database: the retry timer
// asks again.
std::optional<bool> hasShortLink(std::int32_t runID) {
  try {
    return !Run::shortenedURLUserHashForRun(runID).empty();
  } catch (const kelvo::Exception& e) {
    if (e.name() != "SQLStatement busy") throw;
    return std::nullopt;
  }
}

}  // namespace

void Model::obtainShortenedURL() {
  if (shortenURL_ || IsAppOffline(false)) return;
  std::int32_t runID = currentRunID();
  // An unknown answer counts as having a link here, so no request is made on a guess.
  // startShortenURLTimer() takes the same answer as having none, and its timer asks again later.
  if (runID < 1 || hasShortLink(runID).value_or(true)) return;
  if (!anyMapLinkConsumer()) return;
  shortenURL_ = std::make_unique<ShortenURL>();
  shortenURL_->setDelegate(this);
  shortenURL_->setTimeLimit(kShortenURLTimeLimit);
  // Noted before the request goes out, so that an answer finds the ride it belongs to however soon
  // it comes.
  shortenURLRunID_ = runID;
  shortenURL_->shortenURL(RideNeighbours::mapLinkURLForRun(runID));
  applog("Model obtainShortenedURL", "");
}

void Model::startShortenURLTimer() {
  // The first try is made by start(); this timer only repeats it every 120 s, well past the 20 s a
  // request may last, so a failed one has been dropped by then.
  if (shortenURLTimer_ || IsAppOffline(false)) return;
  std::int32_t runID = currentRunID();
  if (runID > 0 && hasShortLink(runID).value_or(false)) return;
  shortenURLTimer_ = ns::Timer::scheduled(kShortenURLRetryInterval, true, [this] { shortenURLTimerTick(); });
}

void Model::shortenURLTimerTick() {
  std::int32_t runID = currentRunID();
  // The timer ends itself once the link is stored or the app is offline. A request still open is
  // left alone, since obtainShortenedURL() does nothing while one exists.
  if (IsAppOffline(false) || (runID > 0 && !Run::shortenedURLUserHashForRun(runID).empty())) {
    shortenURLTimer_.reset();
    return;
  }
  obtainShortenedURL();
}

void Model::shortenURLSucceeded_userHash(ShortenURL*, const std::string& userHash) {
  // The link belongs to the ride it was asked for, even when another ride is current by now.
  if (shortenURLRunID_ > 0 && Run::exists(shortenURLRunID_)) {
    Run::setShortenedURLUserHash_forRun(userHash, shortenURLRunID_);
  }
  // Told after the link is stored, so that messages waiting for it can read it.
  RideNeighbours::urlShortened();
  shortenURLTimer_.reset();
  applog("Model shortenURLSucceeded", "");
  dropShortenURL();
}

void Model::shortenURLFailed(ShortenURL*) {
  // A failure is announced too, as waiting messages must go out without the link. The retry timer
  // is left running for another try.
  RideNeighbours::urlShortened();
  applog("Model shortenURLFailed", "");
  dropShortenURL();
}

void Model::dropShortenURL() {
  if (!shortenURL_) return;
  // Detached before it is cancelled, so the cancelling itself cannot call back into the model.
  shortenURL_->setDelegate(nullptr);
  shortenURL_->cancel();
  // The request may be answering right now: it goes with the next request or the model.
  retiredShortenURL_ = std::move(shortenURL_);
  shortenURLRunID_ = -1;
}

// ---------------------------------------------------------------- live values

std::int32_t Model::currentRunID() { return currentRun_.runID(runStateMachine_->runState()); }

std::optional<ns::Date> Model::currentStartTime() { return currentRun_.startTime(runStateMachine_->runState()); }

// Seconds since the ride began, pauses included, or -1 when no ride is live. A ride of 600 s, a
// pause of 50 s and another 100 s of riding gives 750.
double Model::currentTimeOffset() {
  std::int32_t runID = currentRunID();
  if (runID < 1) return -1;
  std::int32_t state = runStateMachine_->runState();
  if ((state == RunStateRunning || state == RunStateStopped) && inDemoMode()) return stopWatch_->runTime();
  if (state == RunStateRunning) {
    std::optional<ns::Date> start = currentStartTime();
    return start ? ns::Clock::now().timeIntervalSinceDate(*start) : -1;
  }
  if (state == RunStateStopped) {
    // While stopped the offset stands still at the ride's stored times, where the clock would go
    // on counting.
    double runTime = 0, stoppedTime = 0;
    if (!readRunInfo(runID, &runTime, &stoppedTime, nullptr)) return -1;
    return runTime + stoppedTime;
  }
  return -1;
}

std::int32_t Model::getRunState() {
  if (liveTestDouble()) return liveTestDouble()->runState;
  return gModel ? gModel->runStateMachine_->runState() : RunStateReady;
}

bool Model::inDemoMode() {
  if (liveTestDouble()) return liveTestDouble()->demoMode;
  // The database is asked only when a demo is switched on and names a ride, which keeps this cheap
  // enough to be checked for each fix.
  return gDemoEnabled && gDemoRunID > 0 && Run::exists(gDemoRunID);
}

std::int32_t Model::getCurrentRunID() {
  if (liveTestDouble()) return liveTestDouble()->currentRunID;
  return gModel ? gModel->currentRunID() : -1;
}

std::int32_t Model::getCurrentLiveRunID() {
  std::int32_t state = getRunState();
  // A finished or reviewed ride is still the current one but no longer live, so it gives -1 here.
  return state == RunStateRunning || state == RunStateStopped ? getCurrentRunID() : -1;
}

std::optional<ns::Date> Model::getCurrentStartTime() { return gModel ? gModel->currentStartTime() : std::nullopt; }

double Model::getCurrentTimeOffset() {
  if (liveTestDouble()) return liveTestDouble()->currentTimeOffset;
  return gModel ? gModel->currentTimeOffset() : -1;
}

std::optional<loc::Location> Model::getCurrentLocation() {
  if (liveTestDouble()) return liveTestDouble()->currentLocation;
  if (!gModel || !gModel->clManager_) return std::nullopt;
  return gModel->clManager_->location();
}

std::optional<loc::Location> Model::getRealCurrentLocation() {
  // Passes over a simulated manager, unlike getCurrentLocation(), which answers from whichever one
  // is active.
  if (!gModel || !gModel->realCLManager_) return std::nullopt;
  return gModel->realCLManager_->location();
}

bool Model::getElevation(double* p) {
  std::optional<loc::Location> l = getCurrentLocation();
  // A vertical accuracy of 0 or less marks the altitude as unusable. The target is left untouched
  // then, and it may be null when only the answer matters.
  if (!l || l->verticalAccuracy() <= 0) return false;
  if (p) *p = l->altitude();
  return true;
}

std::shared_ptr<Activity> Model::getRunActivity() {
  // Once done, the ride's own activity counts, as the selection may already be meant for the next
  // ride; until then the ride follows the selection. getRunRouteID() works the same way.
  if (getRunState() == RunStateDone) return Run::activityForRun(getCurrentRunID());
  return Activity::selectedActivity();
}

std::int32_t Model::getRunRouteID() {
  if (getRunState() == RunStateDone) return Run::getRouteForRun(getCurrentRunID());
  return Route::selectedRouteID();
}

double Model::getStoppedTimeSinceStart() { return gModel ? gModel->lpManager_->stoppedTimeSinceStart() : 0.0; }

void Model::setKelvoNotes(const std::string& notes) {
  // The settings live in the single row with key 1. If it is missing, the update changes nothing
  // and getKelvoNotes() returns empty text.
  SQLStatement stmt("UPDATE kelvo SET notes=? WHERE key=1");
  stmt.bindNSString(notes);
  stmt.step();
}

std::string Model::getKelvoNotes() {
  SQLStatement stmt("SELECT notes FROM kelvo WHERE key=1");
  if (stmt.step() != SQLITE_ROW) return "";
  return stmt.columnNSString();
}

}  // namespace kelvo
