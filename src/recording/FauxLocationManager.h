#pragma once
// FauxLocationManager: replays the raw location records of a stored run as if
// they were live fixes, so a stored ride can be recorded again on a machine
// that is not moving. The Model installs it in place of the platform manager
// when the support settings ask for simulated locations and stays its delegate:
// the processor chain cannot tell its fixes from real ones.
//
// The replay runs in real time on a 1 s timer from a start to the following
// stop; a stop pauses it, the next start resumes with the entry that was next
// (stamped with the moment of the resume), doneRun rewinds it. When the
// entries run out the replay stops the run through the Model.
//
// The replayed fixes carry the stored speed and course, which loc::Location
// holds itself, so FauxLocation is that type under its own name.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "loc/LocationManager.h"
#include "ns/Date.h"
#include "ns/Timer.h"

namespace kelvo {

using FauxLocation = loc::Location;

struct FauxLocationEntry {
  std::int32_t index = 0;
  float timeOffset = 0;  // seconds from the stored run's start
  double latitude = 0;
  double longitude = 0;
  float hAccuracy = 0;
  float altitude = 0;
  float vAccuracy = 0;
  float speed = 0;
  float course = 0;
};

class FauxLocationManager : public loc::LocationManager {
 public:
  // Null, after the no-records alert, when the run has no stored records.
  // The time ratio is accepted for the outlier test's sake; the replay itself
  // runs in real time.
  static std::shared_ptr<FauxLocationManager> initWithRunID_andTimeRatio(std::int32_t runID, double timeRatio);

  ~FauxLocationManager() override;

  // Called by the Model's start and resume; startTime is the recorded run's own start.
  void startRun_startTime(ns::Date when, ns::Date startTime);
  void stopRun();
  void doneRun();

  // The latest delivered entry (entry 0 before any), none past the end.
  const std::optional<loc::Location>& location() const override;

  void startUpdatingLocation() override {}
  void stopUpdatingLocation() override {}
  void waypointForward() {}
  void waypointBackward() {}
  void waypointSet() {}
  void waypointClearAll() {}

  std::int32_t runID() const { return runID_; }
  std::int32_t count() const { return static_cast<std::int32_t>(fauxLocationEntries_.size()); }
  std::int32_t currentIndex() const { return currentIndex_; }
  const std::vector<FauxLocationEntry>& fauxLocationEntries() const { return fauxLocationEntries_; }
  bool replaying() const { return timer_ != nullptr; }
  bool locationServicesEnabled() const { return true; }

  FauxLocationManager(std::int32_t runID, std::vector<FauxLocationEntry> entries);

 private:
  double elapsed(ns::Date t) const;
  void synchronizeWith(ns::Date when);
  FauxLocation locationOfEntry(const FauxLocationEntry& entry) const;
  void timerTick();
  void writeCSV() const;

  std::int32_t runID_;
  std::vector<FauxLocationEntry> fauxLocationEntries_;
  std::int32_t currentIndex_ = 0;
  std::optional<ns::Date> startTime_;
  double stoppedTime_ = 0;
  double syncAdjustment_ = 0;
  std::unique_ptr<ns::Timer> timer_;
  mutable std::optional<loc::Location> location_;
};

}  // namespace kelvo
