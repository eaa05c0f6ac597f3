/*
 * Turns the stream of fixes into coordinate and altitude rows. Each accepted fix goes through
 * updateToLocation_disposition(), which tests it against the last written coordinate, queues it,
 * and lets the process methods thin the queue before the output methods insert what leaves the
 * front. The last written coordinate and altitude are the reference for distances, outliers and
 * snapping, and they move only after a successful insert. A fix with the flush disposition has to
 * come before stopRun, which discards whatever is still queued.
 */
#include "recording/LPCull.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

#include "foundation/Applog.h"
#include "foundation/Units.h"
#include "ns/NotificationCenter.h"
#include "recording/LPGPS.h"
#include "recording/LPManager.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Calories.h"
#include "storage/RunRowCounts.h"
#include "storage/SQLStatement.h"

namespace kelvo {

namespace {

// Metres. A jump up to this length is not an outlier, whatever speed it implies.
constexpr double kOutlierDistanceFloor = 40.0;
// Just below 0.5, so one score of 1 is enough by itself: (1 + 0) * 0.5 = 0.5.
constexpr double kOutlierScoreThreshold = 0.49;
// The first coordinate after a start anchors the distances that follow, so it must meet a stricter
// accuracy than later ones.
constexpr double kFirstFixBars = 3.0;
constexpr double kTooCloseDistance = 1.0;
constexpr double kOffLineDistance = 1.5;

bool UsableAccuracy(double accuracy) { return !std::isnan(accuracy) && accuracy > 0.0; }

double Distance(const LPCullCoordinate& a, const LPCullCoordinate& b) {
  return a.clLocation.distanceFromLocation(b.clLocation);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Queue

template <class T>
std::shared_ptr<T> LPCullQueue<T>::removeObjectFromFront() {
  if (items_.empty()) {
    applog("LPCullQueue removeObjectFromFront", "queue is empty");
    return nullptr;
  }
  std::shared_ptr<T> object = std::move(items_.front());
  items_.pop_front();
  return object;
}

template <class T>
std::shared_ptr<T> LPCullQueue<T>::objectAtFront() const {
  if (items_.empty()) {
    applog("LPCullQueue objectAtFront", "queue is empty");
    return nullptr;
  }
  return items_.front();
}

template <class T>
std::shared_ptr<T> LPCullQueue<T>::objectAtIndex(std::int32_t index) const {
  if (index < 0 || index >= count()) {
    applog("LPCullQueue objectAtIndex", "index out of range");
    return nullptr;
  }
  // Index 0 is the newest: with 3 items, index 0 reads slot 2 and index 2 reads slot 0.
  return items_[items_.size() - 1 - static_cast<std::size_t>(index)];
}

template <class T>
std::shared_ptr<T> LPCullQueue<T>::removeObjectAtIndex(std::int32_t index) {
  if (index < 0 || index >= count()) {
    applog("LPCullQueue removeObjectAtIndex", "index out of range");
    return nullptr;
  }
  auto it = items_.end() - 1 - index;
  std::shared_ptr<T> object = std::move(*it);
  items_.erase(it);
  return object;
}

// The member bodies above are visible only in this source file, so a queue of another type needs
// its own line here.
template class LPCullQueue<LPCullCoordinate>;
template class LPCullQueue<LPCullAltitude>;

// The class is computed once, so code that changes climbSpeed later must carry climbSpeedQuantum
// along, as rule A1 does.
LPCullAltitude::LPCullAltitude(double altitude, ns::Date timestamp, double vAccuracy, double climbSpeed)
    : altitude(altitude),
      timestamp(timestamp),
      vAccuracy(vAccuracy),
      climbSpeed(climbSpeed),
      climbSpeedQuantum(Calories::quantumForClimbSpeed(climbSpeed)) {}

// ---------------------------------------------------------------------------------------------------------
// Processor

LPCull::LPCull() {
  // If gSQL is not set yet, the first start prepares the statements instead.
  if (gSQL) prepareStatements();
  ns::NotificationCenter::defaultCenter().addObserver(this, kActivitySetSelectedActivityNotification,
                                                      [this](const ns::Notification&) { updateActivity(); });
}

LPCull::~LPCull() { ns::NotificationCenter::defaultCenter().removeObserver(this); }

void LPCull::prepareStatements() {
  insertCoordStmt_ = std::make_unique<SQLStatement>(
      "INSERT INTO coordinate (runID, sequenceID, timeOffset, latitude, longitude, distanceDelta, speed) VALUES "
      "(?, ?, ?, ?, ?, ?, ?)");
  selectCoordSequenceIDStmt_ = std::make_unique<SQLStatement>("SELECT COUNT(*) FROM coordinate WHERE runID=?");
  insertAltitudeStmt_ = std::make_unique<SQLStatement>(
      "INSERT INTO altitude (runID, sequenceID, timeOffset, altitude, distanceDelta, climbSpeed) VALUES "
      "(?, ?, ?, ?, 0.0, ?)");
  selectAltitudeSequenceIDStmt_ = std::make_unique<SQLStatement>("SELECT COUNT(*) FROM altitude WHERE runID=?");
}

// Looks up the activity of the run being recorded, which need not be the one whose selection
// raised the notification.
void LPCull::updateActivity() {
  if (runID_ == -1) return;
  activity_ = LPManager::host().activityForRun(runID_);
  activityType_ = activity_ ? activity_->activityType() : nullptr;
}

// The pointer is borrowed from the queue or from lastOutputCoord_, so it should not be kept past
// the next fix or stop.
const LPCullCoordinate* LPCull::newestPlace() const {
  return coordQueue_.count() > 0 ? &coordQueue_.at(0) : lastOutputCoord_.get();
}

bool LPCull::samePlace(const loc::Location& a, const loc::Location& b) {
  return a.distanceFromLocation(b) < kTooCloseDistance;
}

// Without a type the limit is 0, and since no distance is below 0, rule C4 then drops nothing.
double LPCull::maxABDistance() const { return activityType_ ? activityType_->maxABDistance() : 0.0; }

// Runs at both start and stop, so no distance or altitude comparison reaches across a pause.
void LPCull::clearLast() {
  coordQueue_.removeAllObjects();
  altitudeQueue_.removeAllObjects();
  lastOutputCoord_.reset();
  lastOutputAltitude_.reset();
  lastGoodCoord_.reset();
  lastGoodAltitude_.reset();
}

// Sequence IDs start at 0, so the row count is also the next free ID: 5 rows hold IDs 0 to 4 and
// the next row gets 5.
static std::int32_t CountRows(SQLStatement& stmt, std::int32_t runID) {
  stmt.bindInt(runID);
  std::int32_t n = 0;
  if (stmt.step() == SQLITE_ROW) n = stmt.columnInt();
  stmt.reset();
  return n;
}

void LPCull::startRun_when_startTime_badGPSTime(std::int32_t runID, ns::Date when, ns::Date startTime,
                                                double badGPSTime) {
  LP::startRun_when_startTime_badGPSTime(runID, when, startTime, badGPSTime);
  startedAt_ = when;
  clearLast();
  coordSequenceID_ = 0;
  altitudeSequenceID_ = 0;
  try {
    if (!insertCoordStmt_) prepareStatements();
    if (const auto held = RunRowCounts::heldCounts(runID)) {
      // A resume goes on from the rows counted as they were written, whether or not another process lets
      // the database be read now.
      coordSequenceID_ = held->first;
      altitudeSequenceID_ = held->second;
    } else {
      coordSequenceID_ = CountRows(*selectCoordSequenceIDStmt_, runID);
      altitudeSequenceID_ = CountRows(*selectAltitudeSequenceIDStmt_, runID);
      RunRowCounts::startRun(runID, coordSequenceID_, altitudeSequenceID_);
    }
  } catch (const kelvo::Exception&) {
    // The statement layer has logged it; rows written later will fail the same way.
    applog("LPCull startRun", "cannot count the rows of run %d", runID);
  }
  // Needs runID_, so it follows the base class start. Outside the try block, it also runs when the
  // rows could not be counted.
  updateActivity();
}

void LPCull::stopRun(ns::Date when) {
  clearLast();
  LP::stopRun(when);
}

void LPCull::locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& location,
                                                                     std::int32_t /*runState*/,
                                                                     std::int32_t disposition) {
  if (runID_ <= 0 || !running_ || !runStartTime_) return;
  // A fix from before this start (the location manager's last one, however old, handed over at a resume)
  // shows where the rider was before the pause, not where this stretch begins: it is never written, so it
  // anchors no distance. A stop still writes out what is held back.
  const bool beforeStart = location.timestamp() < startedAt_.value_or(*runStartTime_);
  if (beforeStart && disposition != LPDispositionFlush) return;
  updateToLocation_disposition(location, disposition, beforeStart);
}

void LPCull::locationManagerDidFailWithError_runState(const ns::Error& /*error*/, std::int32_t /*runState*/) {}

// ---------------------------------------------------------------------------------------------------------
// Outlier test

bool LPCull::isOutlierFromLocationA_timestampA_toLocationB_timestampB_activity_restart_log(
    const loc::Location& locationA, ns::Date timestampA, const loc::Location& locationB, ns::Date timestampB,
    const std::shared_ptr<Activity>& activity, bool restart, std::int32_t log) {
  return isOutlierWithDistance_fromLocationA_timestampA_toLocationB_timestampB_activity_restart_log(
      locationA.distanceFromLocation(locationB), locationA, timestampA, locationB, timestampB, activity, restart, log);
}

bool LPCull::isOutlierWithDistance_fromLocationA_timestampA_toLocationB_timestampB_activity_restart_log(
    double d, const loc::Location& locationA, ns::Date timestampA, const loc::Location& locationB, ns::Date timestampB,
    const std::shared_ptr<Activity>& activity, bool restart, std::int32_t log) {
  // A NaN distance fails the comparison too and ends here as no outlier.
  if (!(d > kOutlierDistanceFloor)) return false;
  const double m = activity ? activity->maxSpeed() : 0.0;
  // With no top speed there is nothing to judge against. Passing this test also proves that
  // activity is not null, which the log below relies on.
  if (!(m > 0.0)) return false;
  // Deliberately not scaled by the simulated-location time ratio: the simulated
  // manager replays in real time, so scaling would only turn good fixes into outliers.
  const double t = std::fabs(timestampB.timeIntervalSinceDate(timestampA));
  const double v = ComputeSpeed(d, t);

  const double lo = 0.75 * m;
  const double hi = 1.25 * m;
  double speedScore = 0.0;
  if (lo >= v) {
    speedScore = 0.0;
  } else if (v >= hi) {
    speedScore = 1.0;
  } else {
    // Rises linearly between the two limits: for a maximum of 20 they are 15 and 25, so a speed of
    // 20 scores 0.5.
    speedScore = (v - lo) / (hi - lo);
  }
  // Only the accuracy of B counts. Three bars or more add nothing, and one bar scores 2/3.
  const double bars = LPGPS::horizontalBars(locationB.horizontalAccuracy());
  const double accuracyScore = bars >= 3.0 ? 0.0 : (3.0 - bars) / 3.0;
  // With a speed score of 0.5, one bar gives (0.5 + 0.667) / 2 = 0.58, an outlier, while three
  // bars give 0.25, which is kept.
  const double score = (speedScore + accuracyScore) * 0.5;
  const bool outlier = score > kOutlierScoreThreshold;

  if ((log == 1 && outlier) || log == 2) {
    std::shared_ptr<ActivityType> type = activity->activityType();
    applog("outlier",
           "%s, %f miles (%.1f meters), %.1f secs, %.1f mph, %.1f mph max, %@ (%@), spdScr %.2f, hAcc %.1f hAccScr "
           "%.2f, scr %.2f, %.14f,%.14f => %.14f,%.14f",
           outlier ? "found" : "not found", DistanceMajor(1, d), d, t, SpeedMajor(1, v), SpeedMajor(1, m),
           activity->name(), type ? type->code() : std::string(), speedScore, locationB.horizontalAccuracy(),
           accuracyScore, score, locationA.coordinate().latitude, locationA.coordinate().longitude,
           locationB.coordinate().latitude, locationB.coordinate().longitude);
  }
  if (outlier && restart) LPManager::host().restartLocationManager();
  return outlier;
}

// The form used while recording: it logs outliers only, and each one found also asks the host to
// restart the location manager.
bool LPCull::isOutlierFromPointA_toPointB(const LPCullCoordinate& a, const LPCullCoordinate& b) const {
  return isOutlierFromLocationA_timestampA_toLocationB_timestampB_activity_restart_log(
      a.clLocation, a.timestamp, b.clLocation, b.timestamp, activity_, true, 1);
}

// ---------------------------------------------------------------------------------------------------------
// One fix

void LPCull::updateToLocation_disposition(const loc::Location& location, std::int32_t disposition, bool beforeStart) {
  const bool flush = disposition == LPDispositionFlush;
  const loc::Coordinate2D c = location.coordinate();
  // A latitude or longitude of exactly 0 is taken as a missing position.
  const bool bad = beforeStart || !UsableAccuracy(location.horizontalAccuracy()) || c.latitude == 0.0 ||
                   c.longitude == 0.0 || !std::isfinite(c.latitude) || !std::isfinite(c.longitude);

  if (bad) {
    if (flush) {
      // The queue goes out first, so that the test below measures from the newest written
      // coordinate.
      outputCoordQueue();
      if (lastGoodCoord_ && lastOutputCoord_ && !isOutlierFromPointA_toPointB(*lastOutputCoord_, *lastGoodCoord_)) {
        // The closing fix cannot be used, so the last usable one ends the path, provided it is no
        // outlier.
        coordQueue_.addObjectToBack(lastGoodCoord_);
        outputCoordQueue();
      }
    }
  } else {
    double speed = -1.0;
    if (manager_) manager_->getSpeedoSpeed(&speed);
    auto coord = std::make_shared<LPCullCoordinate>(location, speed);
    // Remembered before the tests below, so even a fix they reject can be tried again by a later
    // flush.
    lastGoodCoord_ = coord;
    if (!lastOutputCoord_) {
      if (LPGPS::horizontalBars(location.horizontalAccuracy()) >= kFirstFixBars) {
        coordQueue_.addObjectToBack(coord);
        // Written at once, because later fixes need a written coordinate to be tested against.
        outputCoordQueue();
      }
    } else if (flush) {
      outputCoordQueue();
      if (!isOutlierFromPointA_toPointB(*lastOutputCoord_, *coord)) {
        // Written without passing through the culling rules, so the path ends at this fix even
        // when it lies within a metre of the last row.
        coordQueue_.addObjectToBack(coord);
        outputCoordQueue();
      }
    } else if (!isOutlierFromPointA_toPointB(*lastOutputCoord_, *coord)) {
      // Held back rather than written, since only later fixes show whether it adds anything to the
      // path.
      coordQueue_.addObjectToBack(coord);
    }
  }
  processCoordQueue();

  const double altitude = location.altitude();
  // Altitudes wait for the first written coordinate. Positions are handled first, so the fix that
  // supplies that coordinate can also supply the first altitude.
  if (!beforeStart && UsableAccuracy(location.verticalAccuracy()) && altitude != 0.0 && std::isfinite(altitude) &&
      lastOutputCoord_) {
    double climbSpeed = 0.0;
    if (manager_) manager_->getClimbSpeedoClimbSpeed(&climbSpeed);
    auto alt =
        std::make_shared<LPCullAltitude>(altitude, location.timestamp(), location.verticalAccuracy(), climbSpeed);
    lastGoodAltitude_ = alt;
    if (!lastOutputAltitude_) {
      altitudeQueue_.addObjectToBack(alt);
      outputAltitudeQueue();
    } else if (flush) {
      // At a flush the held altitude and the closing one are both written as measured, without
      // snapping or culling.
      outputAltitudeQueue();
      altitudeQueue_.addObjectToBack(alt);
      outputAltitudeQueue();
    } else {
      altitudeQueue_.addObjectToBack(alt);
    }
  } else if (flush) {
    outputAltitudeQueue();
    // The closing fix has no usable altitude, so the last good one is written as the final row.
    if (lastGoodAltitude_) {
      altitudeQueue_.addObjectToBack(lastGoodAltitude_);
      outputAltitudeQueue();
    }
  }
  processAltitudeQueue();
}

// ---------------------------------------------------------------------------------------------------------
// Queues

void LPCull::processCoordQueue() {
  // The rules run in this order, and at most two coordinates stay queued afterwards. Those two and
  // the next fix are the three points that C4 needs to judge the middle one.
  auto& q = coordQueue_;
  // C1: the newer fix's accuracy circle lies inside the older one's.
  while (q.count() >= 2) {
    LPCullCoordinate& p1 = q.at(1);
    const LPCullCoordinate& p0 = q.at(0);
    const double h1 = p1.clLocation.horizontalAccuracy();
    const double h0 = p0.clLocation.horizontalAccuracy();
    if (!(h0 > 0.0 && h1 > 0.0)) break;
    // For example, fixes 5 m apart with radii of 30 m, then 10 m: 5 + 10 < 30, so the older entry
    // takes over the better position.
    if (!(Distance(p1, p0) + h0 < h1)) break;
    // Position and speed are copied before the removal, because p0 refers to the object being
    // removed. The older entry keeps its timestamp and its place in the queue.
    p1.clLocation = p0.clLocation;
    p1.speed = p0.speed;
    q.removeObjectAtIndex(0);
  }
  // C2: too close to the next.
  while (q.count() >= 2 && samePlace(q.at(0).clLocation, q.at(1).clLocation)) {
    // The newer of the two goes, so the time of first arrival at the spot is kept.
    q.removeObjectAtIndex(0);
  }
  // C3: too close to the last written.
  while (lastOutputCoord_ && q.count() > 0 && samePlace(q.front().clLocation, lastOutputCoord_->clLocation)) {
    q.removeObjectFromFront();
  }
  // C4: on the line between its neighbours.
  while (q.count() >= 3) {
    // The names run from oldest to newest, so p2 is the candidate for removal.
    const LPCullCoordinate& p1 = q.at(2);
    const LPCullCoordinate& p2 = q.at(1);
    const LPCullCoordinate& p3 = q.at(0);
    const double d12 = Distance(p1, p2);
    const double d23 = Distance(p2, p3);
    const double d13 = Distance(p1, p3);
    // A first leg as long as the activity type's limit keeps p2 even on a perfectly straight line.
    if (!(d12 < maxABDistance())) break;
    double offLine = 0.0;
    if (d12 == 0.0) {
      break;  // P1 and P2 at one place: no line to measure against
    } else if (d13 != 0.0) {
      // The law of cosines gives the angle at p1, and d12 times its sine is how far p2 lies off
      // the line from p1 to p3. With d12 = d23 = 10 and d13 = 19.9 the cosine is 0.995 and the
      // offset about 1 m, so p2 is dropped.
      double cosine = (d13 * d13 + d12 * d12 - d23 * d23) / (2.0 * d12 * d13);
      if (std::isnan(cosine)) break;
      // Rounding can push the cosine of points in line slightly past 1, where acos would return
      // NaN.
      cosine = std::clamp(cosine, -1.0, 1.0);
      offLine = d12 * std::sin(std::acos(cosine));
    }
    if (!(offLine < kOffLineDistance)) break;
    q.removeObjectAtIndex(1);
  }
  while (q.count() >= 3) outputCoordinate(q.removeObjectFromFront());
}

// Lets a row be written for a change of climb class without adding a small height change. With a
// minimum of 10 and 200 written last, 206 becomes 200 while 212 stays.
void LPCull::snapAltitude(LPCullAltitude& altitude) const {
  if (lastOutputAltitude_ && std::fabs(altitude.altitude - lastOutputAltitude_->altitude) < gMinimumAltitudeMove) {
    altitude.altitude = lastOutputAltitude_->altitude;
    altitude.vAccuracy = lastOutputAltitude_->vAccuracy;
  }
}

// At most one altitude is left queued, so a call usually sees that one and the new one. A0 comes
// first because the later rules could drop the altitude that shows the change of class.
void LPCull::processAltitudeQueue() {
  auto& q = altitudeQueue_;
  // A0: a change of climb class is written at once.
  if (q.count() == 2) {
    if (q.at(1).climbSpeedQuantum != q.at(0).climbSpeedQuantum) {
      outputAltitude(q.removeObjectFromFront());
      auto second = q.removeObjectFromFront();
      // Must follow the write above, so that it snaps to the row just stored and not to the one
      // before it.
      snapAltitude(*second);
      outputAltitude(second);
      return;
    }
  } else if (lastOutputAltitude_ && q.count() > 0 &&
             q.front().climbSpeedQuantum != lastOutputAltitude_->climbSpeedQuantum) {
    // A single queued altitude has no neighbour, so its class is compared with that of the last
    // written row.
    auto front = q.removeObjectFromFront();
    snapAltitude(*front);
    outputAltitude(front);
    return;
  }
  // A1: the newer altitude's accuracy band lies inside the older one's.
  while (q.count() >= 2) {
    LPCullAltitude& p1 = q.at(1);
    const LPCullAltitude& p0 = q.at(0);
    if (!(p0.vAccuracy > 0.0 && p1.vAccuracy > 0.0)) break;
    // For example, 100 with accuracy 30, then 110 with accuracy 5: 5 + 10 < 30, so the older entry
    // becomes 110 with accuracy 5.
    if (!(p0.vAccuracy + std::fabs(p0.altitude - p1.altitude) < p1.vAccuracy)) break;
    p1.altitude = p0.altitude;
    p1.vAccuracy = p0.vAccuracy;
    p1.climbSpeed = p0.climbSpeed;
    // The class moves along with the climb speed, or A0 would compare a stale one at a later call.
    p1.climbSpeedQuantum = p0.climbSpeedQuantum;
    q.removeObjectAtIndex(0);
  }
  // A2: too close to the next.
  while (q.count() >= 2 && std::fabs(q.at(0).altitude - q.at(1).altitude) < gMinimumAltitudeMove) {
    q.removeObjectAtIndex(0);
  }
  // A3: too close to the last written.
  while (lastOutputAltitude_ && q.count() > 0 &&
         std::fabs(q.front().altitude - lastOutputAltitude_->altitude) < gMinimumAltitudeMove) {
    q.removeObjectFromFront();
  }
  while (q.count() >= 2) outputAltitude(q.removeObjectFromFront());
}

// Writes oldest first and skips the culling rules. Each entry leaves the queue before its insert,
// so a failing database cannot keep the loop running.
void LPCull::outputCoordQueue() {
  while (coordQueue_.count() > 0) outputCoordinate(coordQueue_.removeObjectFromFront());
}

void LPCull::outputAltitudeQueue() {
  while (altitudeQueue_.count() > 0) outputAltitude(altitudeQueue_.removeObjectFromFront());
}

void LPCull::outputCoordinate(const std::shared_ptr<LPCullCoordinate>& coord) {
  if (!coord || !runStartTime_ || !insertCoordStmt_) return;
  // Measured from the last stored coordinate, so culled fixes leave no gap in the total. The first
  // row after a start or resume gets 0.
  const double distanceDelta = lastOutputCoord_ ? Distance(*lastOutputCoord_, *coord) : 0.0;
  // The offset counts from the start time of the run, not from the latest resume.
  const RunRowCounts::CoordinateRow row{coord->timestamp.timeIntervalSinceDate(*runStartTime_),
                                        coord->clLocation.coordinate().latitude,
                                        coord->clLocation.coordinate().longitude, distanceDelta, coord->speed};
  try {
    SQLStatement& s = *insertCoordStmt_;
    // The bind calls carry no index, so their order has to match the column list in
    // prepareStatements().
    s.bindInt(runID_);
    s.bindInt(coordSequenceID_);
    s.bindDouble(row.timeOffset);
    s.bindDouble(row.latitude);
    s.bindDouble(row.longitude);
    s.bindDouble(row.distanceDelta);
    s.bindDouble(row.speed);
    s.step();
    s.reset();
  } catch (const kelvo::Exception&) {
    // Not counted as written, so the next row's distance still spans this one.
    applog("LPCull outputCoordinate", "coordinate %d of run %d not stored", coordSequenceID_, runID_);
    try {
      // Readies the statement for the next row. A second failure is swallowed, as the first is
      // already logged and recording has to go on.
      insertCoordStmt_->reset();
    } catch (const kelvo::Exception&) {
    }
    return;
  }
  // Reached only after a successful insert, so a failed row leaves no hole in the sequence: the
  // next one takes the same ID.
  ++coordSequenceID_;
  RunRowCounts::coordinateWritten(runID_, row);
  lastOutputCoord_ = coord;
}

void LPCull::outputAltitude(const std::shared_ptr<LPCullAltitude>& altitude) {
  if (!altitude || !runStartTime_ || !insertAltitudeStmt_) return;
  // The statement writes 0.0 as the distance delta.
  const RunRowCounts::AltitudeRow row{altitude->timestamp.timeIntervalSinceDate(*runStartTime_), altitude->altitude,
                                      0.0, altitude->climbSpeed};
  try {
    SQLStatement& s = *insertAltitudeStmt_;
    s.bindInt(runID_);
    s.bindInt(altitudeSequenceID_);
    s.bindDouble(row.timeOffset);
    s.bindDouble(row.altitude);
    s.bindDouble(row.climbSpeed);
    s.step();
    s.reset();
  } catch (const kelvo::Exception&) {
    applog("LPCull outputAltitude", "altitude %d of run %d not stored", altitudeSequenceID_, runID_);
    try {
      insertAltitudeStmt_->reset();
    } catch (const kelvo::Exception&) {
    }
    return;
  }
  ++altitudeSequenceID_;
  RunRowCounts::altitudeWritten(runID_, row);
  // Moves only with a stored row, so snapping and rule A3 compare against what the table holds.
  lastOutputAltitude_ = altitude;
}

}  // namespace kelvo
