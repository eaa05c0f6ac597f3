#pragma once
// LPStopDetection: first of the chain. While a run records it decides from the
// recent fixes whether the rider stands still, and logs every change as a
// stopDetection row: 0 start, 1 user stop, 2 moving again, 3 stop detected.
// The rows are written for every run; whether they count depends on the run's
// stopDetection flag.
//
// The verdict is a bounding box: over the fixes of the last
// stoppedTimeThreshold seconds (plus one at or beyond that age), the rider is
// stopped when the box is no wider and no taller than stoppedDistanceThreshold
// metres. A stop runs from where the rider came to the place it stands to
// where it left it, as the chain's kept path has them, so that no distance the
// path counts falls in a stop's time; moving on inside the box to stand
// elsewhere ends it, and the stand there is a stop of its own. Each written
// row purges the run's cached stop log and posts
// LPStopDetectionChangedNotification with the row's time offset.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "recording/LP.h"

namespace kelvo {

class Activity;
class SQLStatement;

// Actions of the stopDetection table.
inline constexpr std::int32_t LPStopDetectionActionStart = 0;
inline constexpr std::int32_t LPStopDetectionActionUserStop = 1;
inline constexpr std::int32_t LPStopDetectionActionMoving = 2;
inline constexpr std::int32_t LPStopDetectionActionStopDetected = 3;

inline constexpr const char* kLPStopDetectionChangedNotification = "LPStopDetectionChangedNotification";

class LPStopDetection : public LP {
 public:
  LPStopDetection();
  ~LPStopDetection() override;

  void updateActivity();
  void startRun_when_startTime_badGPSTime(std::int32_t runID, ns::Date when, ns::Date startTime,
                                          double badGPSTime) override;
  void stopRun(ns::Date when) override;
  void locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& location, std::int32_t runState,
                                                               std::int32_t disposition) override;
  void locationManagerDidFailWithError_runState(const ns::Error& error, std::int32_t runState) override;

  // True also after a user stop, until the next start.
  bool stopDetected() const { return stopDetected_; }
  // Seconds of detected stops since the latest start, the open one included while running.
  double stoppedTimeSinceStart() const;
  void outputAction_date(std::int32_t action, ns::Date date);

  const std::shared_ptr<Activity>& activity() const { return activity_; }
  std::int32_t stoppedSequenceID() const { return stoppedSequenceID_; }
  // The window, newest first.
  const std::deque<loc::Location>& array() const { return array_; }

 private:
  void prepareStatements();
  // False when the fix is not taken into the window.
  bool addNewLocation_when(const loc::Location& location, ns::Date now);
  void handleLocation_when(const loc::Location& location, ns::Date now);
  double stoppedTimeThreshold() const;
  double stoppedDistanceThreshold() const;
  // While a stop is open: where the rider stands, and when it was last there.
  void followPlace(const loc::Location& location);
  // When the rider left the stop's place, at most `fallback`; not before the stop began.
  ns::Date leftPlace(ns::Date fallback) const;
  // Closes the open stop at `date`: a moving-again row.
  void endStop(ns::Date date);

  std::deque<loc::Location> array_;
  std::optional<loc::Location> currentLocation_;
  double minLatitude_ = 0, maxLatitude_ = 0, minLongitude_ = 0, maxLongitude_ = 0;
  double metersPerDegreeLatitude_ = 0, metersPerDegreeLongitude_ = 0;
  bool updateLatitude_ = true, updateLongitude_ = true;
  ns::Date timeUpdateRequested_;
  bool stopDetected_ = false;
  std::optional<ns::Date> timeStopDetectedChanged_;
  // Where the rider stands in the detected stop, as the kept path has it; none without the chain's path.
  std::optional<loc::Location> stopPlace_;
  // The newest accepted fix there: the window may long have let it go when the box does.
  std::optional<ns::Date> lastAtPlace_;
  // Where the rider has come to since leaving the place, inside the box, and from when.
  std::optional<loc::Location> nextPlace_;
  double stoppedTimeSinceStart_ = 0;
  std::int32_t stoppedSequenceID_ = 0;
  std::unique_ptr<SQLStatement> insertStoppedStmt_;
  std::unique_ptr<SQLStatement> selectStoppedSequenceIDStmt_;
  std::shared_ptr<Activity> activity_;
};

}  // namespace kelvo
