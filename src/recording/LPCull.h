#pragma once
// LPCull: the live writer of a run's path. Rejects unusable fixes and
// outliers, holds the newest kept fixes back in small queues, drops fixes that
// add nothing (too close, inside a better fix's accuracy, on the straight line
// between their neighbours) and inserts the rest as coordinate and altitude
// rows.
//
// Altitudes move only in steps of gMinimumAltitudeMove (10 m) or at a change of
// climb class, and small changes snap back to the last written altitude, so
// GPS altitude noise does not add up to climb.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "recording/LP.h"

namespace kelvo {

class Activity;
class ActivityType;
class SQLStatement;

class LPCullCoordinate {
 public:
  LPCullCoordinate(const loc::Location& location, double speed)
      : clLocation(location), timestamp(location.timestamp()), speed(speed) {}

  loc::Location clLocation;
  // Kept when the coordinate takes over a newer fix's location.
  ns::Date timestamp;
  // Metres per second; -1 when the speedo had no value.
  double speed;
};

class LPCullAltitude {
 public:
  LPCullAltitude(double altitude, ns::Date timestamp, double vAccuracy, double climbSpeed);

  double altitude;
  ns::Date timestamp;
  double vAccuracy;
  double climbSpeed;
  // -2..2, the class of climbSpeed.
  std::int32_t climbSpeedQuantum;
};

// Added at the back, removed from the front; positions count from the back
// (0 is the newest).
template <class T>
class LPCullQueue {
 public:
  void addObjectToBack(std::shared_ptr<T> object) { items_.push_back(std::move(object)); }
  std::shared_ptr<T> removeObjectFromFront();
  std::shared_ptr<T> objectAtFront() const;
  std::shared_ptr<T> objectAtIndex(std::int32_t index) const;
  std::shared_ptr<T> removeObjectAtIndex(std::int32_t index);
  // The object itself, without a new reference or a range check: for positions
  // the caller knows are there.
  T& at(std::int32_t index) const { return *items_[items_.size() - 1 - static_cast<std::size_t>(index)]; }
  T& front() const { return *items_.front(); }
  std::int32_t count() const { return static_cast<std::int32_t>(items_.size()); }
  void removeAllObjects() { items_.clear(); }

 private:
  std::deque<std::shared_ptr<T>> items_;
};

class LPCull : public LP {
 public:
  LPCull();
  ~LPCull() override;

  void updateActivity();
  void startRun_when_startTime_badGPSTime(std::int32_t runID, ns::Date when, ns::Date startTime,
                                          double badGPSTime) override;
  void stopRun(ns::Date when) override;
  void locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& location, std::int32_t runState,
                                                               std::int32_t disposition) override;
  void locationManagerDidFailWithError_runState(const ns::Error& error, std::int32_t runState) override;

  // True when B is an outlier seen from A. log: 0 never, 1 outliers, 2 every
  // call that measures speed. restart: an outlier restarts the location manager.
  static bool isOutlierFromLocationA_timestampA_toLocationB_timestampB_activity_restart_log(
      const loc::Location& locationA, ns::Date timestampA, const loc::Location& locationB, ns::Date timestampB,
      const std::shared_ptr<Activity>& activity, bool restart, std::int32_t log);
  // The same for a distance from A to B already measured (A's distanceFromLocation(B)).
  static bool isOutlierWithDistance_fromLocationA_timestampA_toLocationB_timestampB_activity_restart_log(
      double distance, const loc::Location& locationA, ns::Date timestampA, const loc::Location& locationB,
      ns::Date timestampB, const std::shared_ptr<Activity>& activity, bool restart, std::int32_t log);
  bool isOutlierFromPointA_toPointB(const LPCullCoordinate& a, const LPCullCoordinate& b) const;

  const std::shared_ptr<Activity>& activity() const { return activity_; }
  std::int32_t coordSequenceID() const { return coordSequenceID_; }
  std::int32_t altitudeSequenceID() const { return altitudeSequenceID_; }
  const LPCullQueue<LPCullCoordinate>& coordQueue() const { return coordQueue_; }
  // The coordinate written last since the latest start; none before the first.
  const std::shared_ptr<LPCullCoordinate>& lastOutputCoord() const { return lastOutputCoord_; }
  // Where the kept path has the rider: the newest coordinate held back, else the last written; none before the
  // first.
  const LPCullCoordinate* newestPlace() const;
  // A fix this close to a kept place adds nothing to the path.
  static bool samePlace(const loc::Location& a, const loc::Location& b);
  const LPCullQueue<LPCullAltitude>& altitudeQueue() const { return altitudeQueue_; }

 private:
  void prepareStatements();
  // beforeStart: the fix is older than this start, so neither its position nor its altitude is used.
  void updateToLocation_disposition(const loc::Location& location, std::int32_t disposition, bool beforeStart);
  void processCoordQueue();
  void processAltitudeQueue();
  void outputCoordQueue();
  void outputAltitudeQueue();
  void outputCoordinate(const std::shared_ptr<LPCullCoordinate>& coord);
  void outputAltitude(const std::shared_ptr<LPCullAltitude>& altitude);
  void snapAltitude(LPCullAltitude& altitude) const;
  void clearLast();
  double maxABDistance() const;

  LPCullQueue<LPCullCoordinate> coordQueue_;
  LPCullQueue<LPCullAltitude> altitudeQueue_;
  std::shared_ptr<LPCullCoordinate> lastOutputCoord_;
  std::shared_ptr<LPCullAltitude> lastOutputAltitude_;
  std::shared_ptr<LPCullCoordinate> lastGoodCoord_;
  std::shared_ptr<LPCullAltitude> lastGoodAltitude_;
  // The moment of the latest start or resume.
  std::optional<ns::Date> startedAt_;
  std::int32_t coordSequenceID_ = 0;
  std::int32_t altitudeSequenceID_ = 0;
  std::unique_ptr<SQLStatement> insertCoordStmt_;
  std::unique_ptr<SQLStatement> selectCoordSequenceIDStmt_;
  std::unique_ptr<SQLStatement> insertAltitudeStmt_;
  std::unique_ptr<SQLStatement> selectAltitudeSequenceIDStmt_;
  std::shared_ptr<Activity> activity_;
  std::shared_ptr<ActivityType> activityType_;
};

}  // namespace kelvo
