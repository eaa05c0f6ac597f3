/*
 * Measures a current speed or pace over a sliding window of recent samples kept in a ring. Steps
 * are gathered in a held sample until it is long enough, then appended, and old samples are
 * dropped while the rest still meets a threshold. Running totals make the getters cheap; time
 * still held is not part of them.
 */
#include "storage/RateMeter.h"

#include <cmath>

#include "foundation/Applog.h"
#include "foundation/Units.h"

namespace kelvo {

namespace {

// Fractions are cut off, so a threshold below 1 becomes 0 and is disabled.
std::int32_t TruncatedThreshold(double v) {
  // NaN and absurd values disable the threshold rather than overflow the cast.
  if (!(v > 0.0)) return 0;
  if (v > 1.0e8) return 100000000;
  return static_cast<std::int32_t>(v);
}

}  // namespace

// The initializers build on each other, so timeThreshold_, queueSize_ and minStep_ must be
// declared in that order. A threshold of 10 gives 100 slots and a minimum step of 10 / 98, about
// 0.102.
RateMeter::RateMeter(double timeThreshold, double measureThreshold)
    : timeThreshold_(TruncatedThreshold(timeThreshold)),
      measureThreshold_(TruncatedThreshold(measureThreshold)),
      queueSize_(timeThreshold_ > 0 ? timeThreshold_ * 10 : 1000),
      // The window's samples but the oldest add up to less than the time threshold: at this size at least
      // each, they and the oldest and the newest fit the ring.
      minStep_(timeThreshold_ > 0 ? static_cast<double>(timeThreshold_) / (queueSize_ - 2) : 0.0),
      queue_(static_cast<std::size_t>(queueSize_), Sample{0.0, 0.0}) {
  reset();
}

void RateMeter::reset() {
  totalTime_ = 0.0;
  totalMeasure_ = 0.0;
  queueCount_ = 0;
  front_ = 0;
  // One slot behind front_, so that the first addToBack advances it to slot 0.
  back_ = queueSize_ - 1;
  dropHeld();
}

// Either threshold is enough by itself. With both disabled the answer is false, so the getters
// give no value.
bool RateMeter::hasEnoughTotalTime_andTotalMeasure(double totalTime, double totalMeasure) const {
  if (timeThreshold_ > 0 && timeThreshold_ <= totalTime) return true;
  if (measureThreshold_ > 0 && measureThreshold_ <= totalMeasure) return true;
  return false;
}

double RateMeter::sumAfterFront(double Sample::*field) const {
  double sum = 0.0;
  std::int32_t i = front_;
  for (std::int32_t n = 1; n < queueCount_; ++n) {
    i = nextIndex(i);
    sum += queue_[static_cast<std::size_t>(i)].*field;
  }
  return sum;
}

void RateMeter::totalsWithoutFront(double* time, double* measure) const {
  const Sample& s = queue_[static_cast<std::size_t>(front_)];
  double t = totalTime_ - s.deltaTime;
  // Repeated adding and subtracting leaves rounding errors that weigh most in a small remainder,
  // so that one is summed afresh. A negative time can only be such an error, whereas a measure may
  // be negative.
  if (std::fabs(t) < 0.1 || t < 0.0) t = sumAfterFront(&Sample::deltaTime);
  double m = totalMeasure_ - s.deltaMeasure;
  if (std::fabs(m) < 0.1) m = sumAfterFront(&Sample::deltaMeasure);
  *time = t;
  *measure = m;
}

void RateMeter::removeFromFront() {
  if (queueCount_ <= 0) {
    applog("RateMeter removeFromFront", "queue empty");
    return;
  }
  // Must precede the two lines below, since it reads the front sample and the count.
  totalsWithoutFront(&totalTime_, &totalMeasure_);
  front_ = nextIndex(front_);
  --queueCount_;
}

void RateMeter::addToBack(double deltaTime, double deltaMeasure) {
  if (queueCount_ >= queueSize_) {
    applog("RateMeter addToBack", "queue full");
    removeFromFront();
  }
  back_ = nextIndex(back_);
  queue_[static_cast<std::size_t>(back_)] = Sample{deltaTime, deltaMeasure};
  totalTime_ += deltaTime;
  totalMeasure_ += deltaMeasure;
  ++queueCount_;
}

void RateMeter::addDeltaTime_deltaMeasure(double deltaTime, double deltaMeasure) {
  if (!(deltaTime > 0.0)) return;
  // One NaN or infinite measure would poison the running totals for good.
  if (!std::isfinite(deltaMeasure) || !std::isfinite(deltaTime)) return;
  heldTime_ += deltaTime;
  heldMeasure_ += deltaMeasure;
  if (heldTime_ < minStep_) return;
  addToBack(heldTime_, heldMeasure_);
  dropHeld();
  // Drops the oldest sample while the others suffice. With a time threshold of 10 and samples of
  // 4, three are kept (8 without the front is too little); a fourth makes that 12, so one goes.
  while (queueCount_ > 0) {
    double t = 0.0;
    double m = 0.0;
    totalsWithoutFront(&t, &m);
    if (!hasEnoughTotalTime_andTotalMeasure(t, m)) break;
    removeFromFront();
  }
}

void RateMeter::addStep(double deltaTime, double deltaMeasure) {
  if (!std::isfinite(deltaMeasure) || !(deltaTime >= 0.0)) {
    dropHeld();
  } else if (deltaTime == 0.0) {
    // A measure without elapsed time waits here and is counted with the next step that has some.
    heldMeasure_ += deltaMeasure;
  } else {
    addDeltaTime_deltaMeasure(deltaTime, deltaMeasure);
  }
}

bool RateMeter::getSpeed(double* p) const {
  if (!hasEnoughTotalTime_andTotalMeasure(totalTime_, totalMeasure_)) return false;
  if (p) *p = ComputeSpeed(totalMeasure_, totalTime_);
  return true;
}

bool RateMeter::getPace(double* p) const {
  if (!hasEnoughTotalTime_andTotalMeasure(totalTime_, totalMeasure_)) return false;
  if (p) *p = ComputePace(totalMeasure_, totalTime_);
  return true;
}

}  // namespace kelvo
