#pragma once
// LiveRun: what the stored-ride classes read of the ride being recorded (its
// state, ID, clock, location and rates, and how it compares with earlier rides
// at its present distance or time), and what they ask of the recorder when the
// row of the ride it holds is deleted. The recorder implements the host and
// registers it at its classInit; the host stays registered, because the
// recorder's class methods answer without their singleton too. Before that
// every answer is "no live ride" and every request does nothing.
//
// Tests of the stored-ride classes set a double instead: while one is set,
// getRunState, getCurrentRunID, getCurrentLiveRunID, inDemoMode,
// getCurrentTimeOffset, getRunTime, getRunSpeed and getCurrentLocation answer
// from it, here and in the recorder. Main thread only.

#include <cstdint>
#include <optional>

#include "loc/Location.h"
#include "storage/RunState.h"

namespace kelvo {

class LiveRun {
 public:
  // What the recorder implements; the calls below forward to it.
  class Host {
   public:
    virtual ~Host() = default;
    virtual std::int32_t getRunState() = 0;
    virtual bool inDemoMode() = 0;
    virtual std::int32_t getCurrentRunID() = 0;
    virtual double getCurrentTimeOffset() = 0;
    virtual std::optional<loc::Location> getCurrentLocation() = 0;
    virtual bool getRunTime(double* p) = 0;
    virtual bool getRunSpeed(double* p) = 0;
    virtual bool getRunAverageSpeed(double* p) = 0;
    virtual bool getRunAveragePace(double* p) = 0;
    virtual bool getSpecialRunTime_run_kind(double* p, std::int32_t run, std::int32_t kind) = 0;
    virtual bool getSpecialRunDistance_run_kind(double* p, std::int32_t run, std::int32_t kind) = 0;
    virtual bool getCompetitorRunTime_run_competitorRunID(double* p, std::int32_t run,
                                                          std::int32_t competitorRunID) = 0;
    virtual bool getCompetitorRunDistance_run_competitorRunID(double* p, std::int32_t run,
                                                              std::int32_t competitorRunID) = 0;
    virtual void doneAndWarn_discard_autoSendMessages(bool warn, bool discard, bool autoSend) = 0;
    virtual void reset() = 0;
    virtual void updateVCs() = 0;
  };

  struct TestDouble {
    std::int32_t runState = RunStateReady;
    std::int32_t currentRunID = -1;
    bool demoMode = false;
    double currentTimeOffset = 0.0;
    std::optional<double> runTime;
    std::optional<double> runSpeed;
    // Metres; when set, the run's distance.
    std::optional<double> runDistance;
    std::optional<loc::Location> currentLocation;
  };

  // The recorder's host (it lives as long as the process), or nullptr to take it away.
  static void setHost(Host* host);
  static Host* host();
  // The double must stay alive while it is set; nullptr restores the recorder's answers.
  static void setTestDouble(const TestDouble* testDouble);
  static const TestDouble* testDouble();

  // Run state: 0 ready, 1 running, 2 stopped, 3 done.
  static std::int32_t getRunState();
  static bool inDemoMode();
  // The current run's ID, -1 when there is none.
  static std::int32_t getCurrentRunID();
  // The current run's ID while it is running or stopped, else -1.
  static std::int32_t getCurrentLiveRunID();
  // Seconds since the current run's start; -1 when there is none.
  static double getCurrentTimeOffset();
  static std::optional<loc::Location> getCurrentLocation();
  // Pointer getters answer whether a value was produced.
  static bool getRunTime(double* p);
  static bool getRunSpeed(double* p);
  static bool getRunAverageSpeed(double* p);
  static bool getRunAveragePace(double* p);
  // `kind` 0 best, 1 median, 2 worst of the ride's route.
  static bool getSpecialRunTime_run_kind(double* p, std::int32_t run, std::int32_t kind);
  static bool getSpecialRunDistance_run_kind(double* p, std::int32_t run, std::int32_t kind);
  static bool getCompetitorRunTime_run_competitorRunID(double* p, std::int32_t run, std::int32_t competitorRunID);
  static bool getCompetitorRunDistance_run_competitorRunID(double* p, std::int32_t run, std::int32_t competitorRunID);
  // Ends a stopped ride (without prompting) and resets a done one, as the
  // recorder's own class methods do; the run screens then show the change.
  static void doneAndWarn_discard_autoSendMessages(bool warn, bool discard, bool autoSend);
  static void reset();
  static void updateVCs();
};

}  // namespace kelvo
