#pragma once
// RideDriver: rides through the recorder as a rider would, for a host that has
// launched the application (AppHost): Start, the fixes as their source brings
// them, an optional stop and resume, Stop and the Done prompt answered; or
// demo mode's replay of a stored ride. At each step it takes what the run
// screen shows (RideSnapshot) and hands it to its listener, which prints.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ns/Date.h"

namespace kelvo {

// How the Done prompt is answered at the end.
enum class RideFinish { Done, Discard, NoDone };

// How a ride ended: its run, and "done", "stopped", "discarded" or "not stopped".
struct RideOutcome {
  bool ok = false;
  std::int32_t runID = -1;
  std::string outcome;
};

struct RidePlan {
  // Seconds between snapshots; 0 for none at all.
  double every = 60.0;
  // Seconds since Start of a stop and of the resume after it.
  std::optional<double> stopAt, resumeAt;
  RideFinish finish = RideFinish::Done;
  // The rider's choices before Start.
  std::optional<std::int32_t> routeID, activityID;
  // Seconds since Start at which `atMoment` is called with that time, once per time however often it is
  // listed (a look at the screens).
  std::vector<double> moments;
  std::function<void(double)> atMoment;
  // Runs the answer to the Done prompt that ends the ride, handing back what it gives: a host may hold
  // signals off meanwhile, so that the ride's last writes are never cut half-way. Empty: it just runs.
  std::function<RideOutcome(const std::function<RideOutcome()>&)> finishWhole;
};

// An earlier ride of the route at the live ride's present point: the time it
// needed for the distance covered so far and the distance it had at this run time.
struct RideComparison {
  const char* kind;  // "best", "median", "worst" or "competitor"
  std::int32_t runID;
  double time, distance;
};

// What the run screen shows at one moment.
struct RideSnapshot {
  double t = 0;  // seconds since Start
  std::int32_t state = 0;
  double runTime = 0, stoppedTime = 0, distance = 0;
  std::optional<double> speed, averageSpeed, averagePace;
  double maxSpeed = 0, minPace = 0, ascent = 0, descent = 0, calories = 0;
  std::int32_t gps = -1;
  std::vector<RideComparison> compare;
  std::optional<double> toGoDistance, toGoTime;
};

class RideListener {
 public:
  virtual ~RideListener() = default;
  virtual void rideStarted(std::int32_t runID, ns::Date start) = 0;
  virtual void rideStep(const RideSnapshot& snapshot) = 0;
  // Something the rider should read (the command puts it on stderr).
  virtual void rideNote(const std::string& text) = 0;
};

class RideDriver {
 public:
  // `listener` must outlive the driver.
  RideDriver(const RidePlan& plan, RideListener& listener) : plan_(plan), listener_(listener) {}
  RideDriver(const RideDriver&) = delete;
  RideDriver& operator=(const RideDriver&) = delete;

  // The name of what ride() raises when another process held the database past the bound: the listener has
  // been told, and the caller adds nothing of its own.
  static constexpr const char* kEndedAndSaid = "RideDriver ended";

  // Rides from the present time; `end` bounds it (the last fix). Without it the
  // ride is a replay that ends when the replay stops it, or `replayLimit`
  // seconds (plus any pause) after Start.
  RideOutcome ride(std::optional<ns::Date> end, double replayLimit = 0);
  // Demo mode: the stored ride replayed on the stopwatch until it stops itself
  // at the ride's end, or `limit` seconds have passed. Nothing is written, so
  // the last snapshot's live values are the report.
  std::optional<RideSnapshot> demo(double limit);

  // Demo mode of `runID` at `timeRatio`, as the support screen's demo switches set
  // it, for this process alone: the support row is not written, so however the
  // process ends, nothing of the demo is left for the next one. Whether the
  // recorder is in demo mode then (it is not when the run does not exist).
  static bool useDemoMode(std::int32_t runID, double timeRatio);
  // A home that never had a rider weight gets `weight` (kilograms), so the calories are real.
  static void ensureRiderWeight(double weight);
  // Switches the recorder to the stored location records of `runID` (support
  // mode's simulated location manager); the seconds they span, or nothing (with
  // *problem) when the run has none or they lie beyond a replay's bounds.
  static std::optional<double> useStoredLocations(std::int32_t runID, std::string* problem);

  // The snapshot now, `start` being Start's time. In demo mode fastest, climb and
  // calories come from the live values; otherwise from the ride's row, brought up to date first.
  static RideSnapshot takeSnapshot(ns::Date start, bool demo);

 private:
  double elapsed() const;
  RideOutcome rideOn(std::optional<ns::Date> end, double replayLimit, bool keep);
  // takeSnapshot of the ride, or while another process holds the database the last one brought up to now.
  RideSnapshot snapshot();
  void step(const RideSnapshot& s);
  RideOutcome finish(RideFinish how);

  RidePlan plan_;
  RideListener& listener_;
  ns::Date start_;
  std::optional<RideSnapshot> lastStep_;
};

}  // namespace kelvo
