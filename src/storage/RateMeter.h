#pragma once
// RateMeter: a rate (measure per time) over a sliding window of (time step,
// measure step) samples. The window is the shortest run of newest samples whose
// totals reach the time threshold or the measure threshold; until the whole
// window reaches one there is no rate. The ring is allocated once.

#include <cstdint>
#include <vector>

namespace kelvo {

class RateMeter {
 public:
  // Thresholds are truncated toward zero; 0 or less disables one.
  RateMeter(double timeThreshold, double measureThreshold);

  void reset();
  // Samples whose time step is not greater than 0 (or NaN) are ignored.
  void addDeltaTime_deltaMeasure(double deltaTime, double deltaMeasure);
  // A step of a stream whose clock may stand still (fixes that share a second): a step of no time holds its
  // measure for the next step that has time, which takes it along; a step back in time drops what is held.
  void addStep(double deltaTime, double deltaMeasure);
  // What steps of no time hold goes: the step after them was dropped.
  void dropHeld() { held_ = 0.0; }
  bool getSpeed(double* p) const;
  bool getPace(double* p) const;
  bool hasEnoughTotalTime_andTotalMeasure(double totalTime, double totalMeasure) const;

  std::int32_t timeThreshold() const { return timeThreshold_; }
  std::int32_t measureThreshold() const { return measureThreshold_; }
  std::int32_t queueSize() const { return queueSize_; }
  std::int32_t queueCount() const { return queueCount_; }
  double totalTime() const { return totalTime_; }
  double totalMeasure() const { return totalMeasure_; }

 private:
  struct Sample {
    double deltaTime;
    double deltaMeasure;
  };
  std::int32_t nextIndex(std::int32_t i) const { return i + 1 >= queueSize_ ? 0 : i + 1; }
  std::int32_t prevIndex(std::int32_t i) const { return i <= 0 ? queueSize_ - 1 : i - 1; }
  void addToBack(double deltaTime, double deltaMeasure);
  void removeFromFront();
  // The totals without the front sample, snapped as removal snaps them.
  void totalsWithoutFront(double* time, double* measure) const;

  std::int32_t timeThreshold_;
  std::int32_t measureThreshold_;
  std::int32_t queueSize_;
  std::vector<Sample> queue_;
  std::int32_t front_ = 0;
  std::int32_t back_ = 0;
  std::int32_t queueCount_ = 0;
  double totalTime_ = 0.0;
  double totalMeasure_ = 0.0;
  double held_ = 0.0;
};

}  // namespace kelvo
