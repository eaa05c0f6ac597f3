#pragma once
// LPManager: the fixed chain of location processors. Every fix, location error,
// start and stop is fanned out to them in chain order:
//
//   0 LPStopDetection, 1 LPSpeedo, 2 LPClimbSpeedo, 3 LPCull, 4 LPAll,
//   5 LPBadGPSTime, 6 LPGPS
//
// The order matters: the speed meters take a fix before LPCull stores the speed
// current at it, and LPBadGPSTime rates time with the status LPGPS held before
// the fix.
//
// The chain reads what it needs of the run control through an LPManagerHost,
// which the Model installs (setHost) when it creates the manager. Without one a
// default host answers: run state and current location from the Model, the
// selected activity as the run's, Run::activityForRun, and no location-manager
// restarts.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "loc/Location.h"
#include "ns/Date.h"
#include "ns/Error.h"
#include "recording/LP.h"

namespace kelvo {

class Activity;
class LPStopDetection;
class LPSpeedo;
class LPClimbSpeedo;
class LPCull;
class LPAll;
class LPBadGPSTime;
class LPGPS;

class LPManagerHost {
 public:
  virtual ~LPManagerHost() = default;
  // 0 ready, 1 running, 2 stopped, 3 done.
  virtual std::int32_t getRunState() = 0;
  // The active location manager's last known fix, if any.
  virtual std::optional<loc::Location> getCurrentLocation() = 0;
  // The current run's activity, or the selected one when no run is under way.
  virtual std::shared_ptr<Activity> getRunActivity() = 0;
  // The activity a stored run was recorded under.
  virtual std::shared_ptr<Activity> activityForRun(std::int32_t runID) = 0;
  // Asked when an outlier fix suggests the location manager has gone astray.
  virtual void restartLocationManager() = 0;
};

// Positions in the chain.
inline constexpr int LPPositionStopDetection = 0;
inline constexpr int LPPositionSpeedo = 1;
inline constexpr int LPPositionClimbSpeedo = 2;
inline constexpr int LPPositionCull = 3;
inline constexpr int LPPositionAll = 4;
inline constexpr int LPPositionBadGPSTime = 5;
inline constexpr int LPPositionGPS = 6;
inline constexpr int LPProcessorCount = 7;

class LPManager {
 public:
  LPManager();
  LPManager(const LPManager&) = delete;
  LPManager& operator=(const LPManager&) = delete;
  ~LPManager();

  // Not owned; null restores the default host. The host must outlive its use.
  static void setHost(LPManagerHost* host);
  static LPManagerHost& host();

  // A live fix (disposition 1) to every processor.
  void locationManagerDidUpdateToLocation(const loc::Location& location);
  void locationManagerDidFailWithError(const ns::Error& error);
  // Each processor is started and then fed the current fix (disposition 0)
  // before the next processor is started.
  void startRun_when_startTime_badGPSTime(std::int32_t runID, ns::Date when, ns::Date startTime, double badGPSTime);
  // Each processor is fed the current fix (disposition 2) and then stopped.
  void stopRun(ns::Date when);

  // Flag false: no value yet; the out value is left alone. A null pointer skips it.
  bool getSpeedoSpeed(double* p) const;
  bool getSpeedoPace(double* p) const;
  bool getClimbSpeedoClimbSpeed(double* p) const;
  bool getClimbSpeedoGradePercent(double* p) const;
  double badGPSTime() const;
  double stoppedTimeSinceStart() const;
  bool stopDetected() const;
  // -1 acquiring, 0 no signal, 1..5 bars.
  std::int32_t gpsStatus() const;

  const std::vector<std::unique_ptr<LP>>& locationProcessors() const { return locationProcessors_; }

  LPStopDetection& stopDetection() const;
  LPSpeedo& speedo() const;
  LPClimbSpeedo& climbSpeedo() const;
  LPCull& cull() const;
  LPAll& all() const;
  LPBadGPSTime& badGPSTimeProcessor() const;
  LPGPS& gps() const;

 private:
  std::vector<std::unique_ptr<LP>> locationProcessors_;
};

}  // namespace kelvo
