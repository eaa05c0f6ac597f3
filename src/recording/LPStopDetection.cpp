/*
 * Turns the fixes of a recording run into rows that mark when the rider stopped and moved on, and
 * adds up the stopped seconds. A start clears the state and writes the first row; after that
 * addNewLocation_when filters each fix into a window and handleLocation_when judges it, first
 * following the place of an open stop, then testing the window's bounding box. Changes of state
 * leave through outputAction_date. timeStopDetectedChanged_ ties the steps together: it holds when
 * the present phase began, and no later stop or move is dated before it.
 */
#include "recording/LPStopDetection.h"

#include <algorithm>

#include <sqlite3.h>

#include "foundation/Applog.h"
#include "ns/Clock.h"
#include "ns/NotificationCenter.h"
#include "recording/LPCull.h"
#include "recording/LPGPS.h"
#include "recording/LPManager.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/RunStopDetection.h"
#include "storage/SQLStatement.h"

namespace kelvo {

namespace {

// By LPGPS::horizontalBars, 3 bars mean a horizontal accuracy of 0 to 100 m.
constexpr double kMinimumFirstFixBars = 3.0;
constexpr double kScaleRefreshSeconds = 60.0;

}  // namespace

LPStopDetection::LPStopDetection() : timeUpdateRequested_(ns::Clock::now()) {
  // If gSQL is not set yet, the statements are prepared at the first start or row instead.
  if (gSQL) prepareStatements();
  ns::NotificationCenter::defaultCenter().addObserver(this, kActivitySetSelectedActivityNotification,
                                                      [this](const ns::Notification&) { updateActivity(); });
}

// The registered callback captures this, so it must be gone before the object is.
LPStopDetection::~LPStopDetection() { ns::NotificationCenter::defaultCenter().removeObserver(this); }

void LPStopDetection::prepareStatements() {
  insertStoppedStmt_ = std::make_unique<SQLStatement>(
      "INSERT INTO stopDetection (runID, sequenceID, timeOffset, action) VALUES (?, ?, ?, ?)");
  selectStoppedSequenceIDStmt_ = std::make_unique<SQLStatement>("SELECT COUNT(*) FROM stopDetection WHERE runID=?");
}

// Runs at each start and whenever the selected activity is set. It looks the activity up by run
// ID, so the thresholds follow the run's own activity, not the one just selected.
void LPStopDetection::updateActivity() {
  if (runID_ == -1) return;
  activity_ = LPManager::host().activityForRun(runID_);
}

// Without an activity type both thresholds are 0. The window then holds just the newest fix,
// unless its timestamp is ahead of the clock, and a box of one fix has no extent to measure a
// scale from.
double LPStopDetection::stoppedTimeThreshold() const {
  std::shared_ptr<ActivityType> type = activity_ ? activity_->activityType() : nullptr;
  return type ? type->stoppedTimeThreshold() : 0.0;
}

double LPStopDetection::stoppedDistanceThreshold() const {
  std::shared_ptr<ActivityType> type = activity_ ? activity_->activityType() : nullptr;
  return type ? type->stoppedDistanceThreshold() : 0.0;
}

void LPStopDetection::startRun_when_startTime_badGPSTime(std::int32_t runID, ns::Date when, ns::Date startTime,
                                                         double badGPSTime) {
  // Has to come first: updateActivity and outputAction_date below rely on runID_ and
  // runStartTime_, which this class does not set itself.
  LP::startRun_when_startTime_badGPSTime(runID, when, startTime, badGPSTime);
  array_.clear();
  stopDetected_ = false;
  stoppedTimeSinceStart_ = 0;
  // Acts as a floor, so that a stop found later cannot begin before this start.
  timeStopDetectedChanged_ = when;
  stopPlace_.reset();
  lastAtPlace_.reset();
  nextPlace_.reset();
  // Zero means not measured yet, and no stop is detected until both scales have a value.
  metersPerDegreeLatitude_ = 0;
  metersPerDegreeLongitude_ = 0;
  updateLatitude_ = true;
  updateLongitude_ = true;
  timeUpdateRequested_ = when;
  currentLocation_.reset();
  if (!insertStoppedStmt_) prepareStatements();
  // A resume goes on from the rows its log holds, whether or not another process lets the database be read.
  if (const std::optional<std::int32_t> held = RunStopDetection::heldRowCount(runID)) {
    // Numbering starts at 0, so the row count is the next free number: with rows 0 to 3 held, the
    // start row of a resume gets 4.
    stoppedSequenceID_ = *held;
  } else {
    selectStoppedSequenceIDStmt_->bindInt(runID);
    stoppedSequenceID_ =
        selectStoppedSequenceIDStmt_->step() == SQLITE_ROW ? selectStoppedSequenceIDStmt_->columnInt() : 0;
    // Ends the read, which SQLite would otherwise keep open, and readies the statement for the
    // next start.
    selectStoppedSequenceIDStmt_->reset();
  }
  updateActivity();
  outputAction_date(LPStopDetectionActionStart, when);
  // Read now, while the start has the database, and kept up to date row by row from here: the ride's readers
  // never ask the database for it while its saves may be waiting for another process's lock.
  RunStopDetection::stopDetectionWithRunID(runID);
}

// Closes an open stop in one of two ways. Say it began at 100 s, the rider was last at the place
// at 130 s and the button is pressed at 136 s: away from the place, 30 s are added and a moving
// row is dated 130 s; still there, 36 s are added and no moving row is written.
void LPStopDetection::stopRun(ns::Date when) {
  if (stopDetected_ && timeStopDetectedChanged_) {
    if (stopPlace_ && currentLocation_ && !LPCull::samePlace(*currentLocation_, *stopPlace_) &&
        leftPlace(when) < when) {
      // Pressed while moving off inside the box: the way from the place is riding, its distance on the path.
      endStop(leftPlace(when));
    } else {
      stoppedTimeSinceStart_ += when.timeIntervalSinceDate(*timeStopDetectedChanged_);
    }
    timeStopDetectedChanged_.reset();
  }
  stopPlace_.reset();
  lastAtPlace_.reset();
  nextPlace_.reset();
  outputAction_date(LPStopDetectionActionUserStop, when);
  // With timeStopDetectedChanged_ empty, this flag adds no time in stoppedTimeSinceStart, and a
  // second stopRun skips the block above.
  stopDetected_ = true;
  LP::stopRun(when);
}

void LPStopDetection::locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& location,
                                                                              std::int32_t /*runState*/,
                                                                              std::int32_t /*disposition*/) {
  if (runID_ <= 0 || !running_) return;
  const ns::Date now = ns::Clock::now();
  if (addNewLocation_when(location, now)) handleLocation_when(location, now);
}

void LPStopDetection::locationManagerDidFailWithError_runState(const ns::Error& /*error*/, std::int32_t /*runState*/) {}

// Adds the open stop on the fly without touching the stored total, so the value can fall when the
// stop closes: 40 s stored plus a stop open for 25 s reads 65, but if the rider left the place 10
// s ago, endStop stores 55.
double LPStopDetection::stoppedTimeSinceStart() const {
  if (running_ && stopDetected_ && timeStopDetectedChanged_) {
    return stoppedTimeSinceStart_ + ns::Clock::now().timeIntervalSinceDate(*timeStopDetectedChanged_);
  }
  return stoppedTimeSinceStart_;
}

// A fix with the position and accuracy of the newest one is a repeat and gets no further, which
// also covers the current fix handed in again at a stop. Later fixes are tested against the last
// accepted one, so a rejected outlier never becomes the reference.
bool LPStopDetection::addNewLocation_when(const loc::Location& location, ns::Date now) {
  if (!array_.empty()) {
    const loc::Location& newest = array_.front();
    if (location.coordinate().latitude == newest.coordinate().latitude &&
        location.coordinate().longitude == newest.coordinate().longitude &&
        location.horizontalAccuracy() == newest.horizontalAccuracy()) {
      return false;
    }
  }
  if (currentLocation_) {
    if (LPCull::isOutlierFromLocationA_timestampA_toLocationB_timestampB_activity_restart_log(
            *currentLocation_, currentLocation_->timestamp(), location, location.timestamp(), activity_, false, 0)) {
      return false;
    }
  } else if (LPGPS::horizontalBars(location.horizontalAccuracy()) < kMinimumFirstFixBars) {
    return false;
  }
  currentLocation_ = location;
  array_.push_front(location);

  // Keep the fixes younger than the threshold and the first one at or beyond it.
  const double threshold = stoppedTimeThreshold();
  // The fix that reaches the threshold is kept too, because handleLocation_when needs it as proof
  // that the window spans the full time. With a threshold of 10 s and ages 1, 4, 8, 12 and 15, the
  // first four stay and 15 goes.
  auto keepEnd = array_.begin();
  while (keepEnd != array_.end()) {
    const double age = now.timeIntervalSinceDate(keepEnd->timestamp());
    ++keepEnd;
    if (age >= threshold) break;
  }
  array_.erase(keepEnd, array_.end());
  return true;
}

// Needs stopPlace_ and timeStopDetectedChanged_ to be set, as the caller checks. A fix at the
// stop's place cancels any candidate for a new one, and a fix somewhere else again replaces the
// candidate and restarts its time.
void LPStopDetection::followPlace(const loc::Location& location) {
  const ns::Date at = location.timestamp();
  if (LPCull::samePlace(location, *stopPlace_)) {
    if (!lastAtPlace_ || at > *lastAtPlace_) lastAtPlace_ = at;
    nextPlace_.reset();
  } else if (!nextPlace_ || !LPCull::samePlace(location, *nextPlace_)) {
    nextPlace_ = location;
  } else if (at.timeIntervalSinceDate(nextPlace_->timestamp()) >= stoppedTimeThreshold()) {
    // Moved on inside the box to stand elsewhere as long as a stop takes: the way between was riding, and the
    // stand is the new place's from where the rider came to it.
    const ns::Date arrived = std::max(nextPlace_->timestamp(), *timeStopDetectedChanged_);
    // With a threshold of 10 s, last seen at the old place at 200 s, at the new one from 206 s and
    // still there at 216 s: the old stop ends at 200, the new one begins at 206, and the 6 s
    // between are run time. arrived is taken beforehand because endStop overwrites
    // timeStopDetectedChanged_.
    endStop(std::min(leftPlace(at), arrived));
    outputAction_date(LPStopDetectionActionStopDetected, arrived);
    timeStopDetectedChanged_ = arrived;
    stopPlace_ = nextPlace_;
    lastAtPlace_ = at;
    nextPlace_.reset();
  }
}

// Takes the earlier of lastAtPlace_ and the fallback, then raises it to the beginning of the stop
// so that endStop never adds negative time. Last there at 130 with a fallback of 136 gives 130, or
// 133 if the stop began only then.
ns::Date LPStopDetection::leftPlace(ns::Date fallback) const {
  ns::Date date = lastAtPlace_ && *lastAtPlace_ < fallback ? *lastAtPlace_ : fallback;
  if (timeStopDetectedChanged_ && *timeStopDetectedChanged_ > date) date = *timeStopDetectedChanged_;
  return date;
}

// The total must grow before timeStopDetectedChanged_ moves on to mark the beginning of the riding
// phase. stopDetected_ and the places are left to the caller.
void LPStopDetection::endStop(ns::Date date) {
  if (timeStopDetectedChanged_) stoppedTimeSinceStart_ += date.timeIntervalSinceDate(*timeStopDetectedChanged_);
  outputAction_date(LPStopDetectionActionMoving, date);
  timeStopDetectedChanged_ = date;
}

void LPStopDetection::handleLocation_when(const loc::Location& location, ns::Date now) {
  // Runs ahead of the early return and the box test, so lastAtPlace_ is up to date when leftPlace
  // is asked further down.
  if (stopDetected_ && stopPlace_ && timeStopDetectedChanged_) followPlace(location);
  const ns::Date oldest = array_.back().timestamp();
  // Until the window spans the threshold there is too little to judge, and the previous verdict
  // stands.
  if (now.timeIntervalSinceDate(oldest) < stoppedTimeThreshold()) return;

  minLatitude_ = maxLatitude_ = array_.front().coordinate().latitude;
  minLongitude_ = maxLongitude_ = array_.front().coordinate().longitude;
  for (const loc::Location& l : array_) {
    minLatitude_ = std::min(minLatitude_, l.coordinate().latitude);
    maxLatitude_ = std::max(maxLatitude_, l.coordinate().latitude);
    minLongitude_ = std::min(minLongitude_, l.coordinate().longitude);
    maxLongitude_ = std::max(maxLongitude_, l.coordinate().longitude);
  }

  // The scales are measured afresh about once a minute rather than at each fix. A box without
  // extent cannot be measured, so the request stays pending and the old scale remains in use.
  if (now.timeIntervalSinceDate(timeUpdateRequested_) >= kScaleRefreshSeconds) {
    updateLatitude_ = true;
    updateLongitude_ = true;
    timeUpdateRequested_ = now;
  }
  const double latExtent = maxLatitude_ - minLatitude_;
  const double lonExtent = maxLongitude_ - minLongitude_;
  const double midLatitude = minLatitude_ + latExtent * 0.5;
  const double midLongitude = minLongitude_ + lonExtent * 0.5;
  if (updateLatitude_ && latExtent != 0.0) {
    // An extent of 0.001 degrees measuring 111 m gives 111000 m per degree, by which a later box
    // of 0.0002 degrees is 22.2 m tall.
    metersPerDegreeLatitude_ =
        loc::distanceBetweenCoordinates({minLatitude_, midLongitude}, {maxLatitude_, midLongitude}) / latExtent;
    updateLatitude_ = false;
  }
  if (updateLongitude_ && lonExtent != 0.0) {
    metersPerDegreeLongitude_ =
        loc::distanceBetweenCoordinates({midLatitude, minLongitude_}, {midLatitude, maxLongitude_}) / lonExtent;
    updateLongitude_ = false;
  }

  const double limit = stoppedDistanceThreshold();
  // Width and height are tested separately, not the diagonal: with a limit of 20 m, a box of 18 by
  // 19 m is a stop and one of 21 by 2 m is not.
  const bool stopped = metersPerDegreeLatitude_ != 0.0 && metersPerDegreeLongitude_ != 0.0 &&
                       maxLatitude_ * metersPerDegreeLatitude_ - minLatitude_ * metersPerDegreeLatitude_ <= limit &&
                       maxLongitude_ * metersPerDegreeLongitude_ - minLongitude_ * metersPerDegreeLongitude_ <= limit;

  if (stopped && !stopDetected_) {
    // The beginning is the latest of three times: the oldest fix in the window, the last change
    // and the arrival at the place. With 100, 104 and 109 s the stop is dated 109.
    ns::Date date = oldest;
    if (timeStopDetectedChanged_ && *timeStopDetectedChanged_ > date) date = *timeStopDetectedChanged_;
    // Slow moving inside the box is riding: its distance is on the path, so its time is run time. The stop
    // begins where the path stops growing.
    stopPlace_.reset();
    lastAtPlace_.reset();
    nextPlace_.reset();
    if (const LPCullCoordinate* place = manager() ? manager()->cull().newestPlace() : nullptr) {
      // LPCull comes later in the chain and has not had this fix yet, so its newest place may be
      // one the rider has already left. In that case the fix itself becomes the place and its
      // timestamp the arrival.
      const bool there = LPCull::samePlace(location, place->clLocation);
      const ns::Date arrived = there ? place->timestamp : location.timestamp();
      if (arrived > date) date = arrived;
      stopPlace_ = there ? place->clLocation : location;
      lastAtPlace_ = location.timestamp();
    }
    outputAction_date(LPStopDetectionActionStopDetected, date);
    timeStopDetectedChanged_ = date;
  } else if (!stopped && stopDetected_) {
    // Run time comes back when the rider left the place, not when the box could no longer hold the way out,
    // however long that way took: the path counts it.
    endStop(leftPlace(location.timestamp()));
    // Cleared only after endStop, since leftPlace reads lastAtPlace_.
    stopPlace_.reset();
    lastAtPlace_.reset();
    nextPlace_.reset();
  }
  stopDetected_ = stopped;
}

// Every row is written here, which keeps the sequence numbers consecutive. Without a run start
// time there is nothing to measure the offset from and the action is dropped.
void LPStopDetection::outputAction_date(std::int32_t action, ns::Date date) {
  if (!runStartTime_) return;
  if (!insertStoppedStmt_) prepareStatements();
  const double timeOffset = date.timeIntervalSinceDate(*runStartTime_);
  // The binds name no index, so their order has to match the columns of the INSERT.
  insertStoppedStmt_->bindInt(runID_);
  insertStoppedStmt_->bindInt(stoppedSequenceID_++);
  insertStoppedStmt_->bindDouble(timeOffset);
  insertStoppedStmt_->bindInt(action);
  insertStoppedStmt_->step();
  insertStoppedStmt_->reset();
  // Comes before the notification, so that an observer reading the stop log finds the new row
  // accounted for.
  RunStopDetection::rowWritten(runID_, timeOffset, action);
  ns::NotificationCenter::defaultCenter().post(kLPStopDetectionChangedNotification, ns::Value(timeOffset));
}

}  // namespace kelvo
