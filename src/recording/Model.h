#pragma once
// Model: the class-method facade of the current run.
//
// Only what the run, route and calorie records ask of it is here so far, with
// the answers of a recorder that has no run under way; run control and the live
// values come with the rest of the class.

#include <cstdint>
#include <optional>

#include "loc/Location.h"

namespace kelvo {

class Model {
 public:
  // Run state: 0 ready, 1 running, 2 stopped, 3 done.
  static std::int32_t getRunState();
  // The current run's ID, -1 when there is none.
  static std::int32_t getCurrentRunID();
  // The current run's ID while it is running or stopped, else -1.
  static std::int32_t getCurrentLiveRunID();
  // Whether a stored run is being shown as if it were recorded.
  static bool inDemoMode();
  // Seconds since the current run's start.
  static double getCurrentTimeOffset();

  static void doneAndWarn_discard_autoSendMessages(bool warn, bool discard, bool autoSend);
  static void reset();
  static void updateVCs();

  static bool getRunTime(double* p);
  // The current speed in m/s; false when there is none yet.
  static bool getRunSpeed(double* p);
  // The last location of the active location manager, if any.
  static std::optional<loc::Location> getCurrentLocation();
  static bool getRunAverageSpeed(double* p);
  static bool getRunAveragePace(double* p);

  // Comparison values of a special run (kind 0 best, 1 median, 2 worst) or a
  // competitor's run against `run`.
  static bool getSpecialRunTime_run_kind(double* p, std::int32_t run, std::int32_t kind);
  static bool getSpecialRunDistance_run_kind(double* p, std::int32_t run, std::int32_t kind);
  static bool getCompetitorRunTime_run_competitorRunID(double* p, std::int32_t run, std::int32_t competitorRunID);
  static bool getCompetitorRunDistance_run_competitorRunID(double* p, std::int32_t run,
                                                           std::int32_t competitorRunID);

  // Tests: live answers that stand in for the recorder's. While one is set,
  // getRunState, getCurrentRunID, getCurrentLiveRunID (the run ID in state 1
  // or 2), inDemoMode, getCurrentTimeOffset, getRunTime, getRunSpeed and
  // getCurrentLocation answer from it; nullptr restores the recorder's answers.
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
};

}  // namespace kelvo
