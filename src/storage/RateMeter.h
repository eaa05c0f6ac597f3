#pragma once
// RateMeter: a rate (measure per time) over a sliding window of (time step,
// measure step) samples. The window is the shortest run of newest samples whose
// totals reach the time threshold or the measure threshold; until the whole
// window reaches one there is no rate. The ring is allocated once.
//
// Whatever the rate of the samples, the window holds its time span: with a time
// threshold, steps shorter than minStep() are held and go into the ring together
// as one sample once they add up to it, so the ring always has room for the span.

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
  // What is held goes: the step after it was dropped.
  void dropHeld() {
    heldTime_ = 0.0;
    heldMeasure_ = 0.0;
  }
  // Held, not yet in the window: steps of no time, and steps shorter than minStep().
  double heldTime() const { return heldTime_; }
  double heldMeasure() const { return heldMeasure_; }
  // The shortest sample the ring takes; 0 without a time threshold.
  double minStep() const { return minStep_; }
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
  // The totals without the front sample. One that falls near 0 is summed again from the samples it stands
  // for, so that subtraction leaves no drift behind and a window of small samples keeps their sum.
  void totalsWithoutFront(double* time, double* measure) const;
  double sumAfterFront(double Sample::*field) const;

  std::int32_t timeThreshold_;
  std::int32_t measureThreshold_;
  std::int32_t queueSize_;
  double minStep_;
  std::vector<Sample> queue_;
  std::int32_t front_ = 0;
  std::int32_t back_ = 0;
  std::int32_t queueCount_ = 0;
  double totalTime_ = 0.0;
  double totalMeasure_ = 0.0;
  double heldTime_ = 0.0;
  double heldMeasure_ = 0.0;
};

}  // namespace kelvo
