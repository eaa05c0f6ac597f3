/*
 * Adds the time between successive steps to a running total whenever the GPS status read at the
 * later step is 0 to 2. Fixes and a repeating timer share accumulate(), so time keeps counting
 * while no fixes arrive. A resumed run continues from the total handed in at its start.
 */
#include "recording/LPBadGPSTime.h"

#include "ns/Clock.h"
#include "recording/LPManager.h"

namespace kelvo {

namespace {

constexpr double kTimerInterval = 10.0;

}  // namespace

LPBadGPSTime::LPBadGPSTime() = default;

LPBadGPSTime::~LPBadGPSTime() {
  if (timer_) timer_->invalidate();
}

void LPBadGPSTime::startRun_when_startTime_badGPSTime(std::int32_t runID, ns::Date when, ns::Date startTime,
                                                      double badGPSTime) {
  LP::startRun_when_startTime_badGPSTime(runID, when, startTime, badGPSTime);
  badGPSTime_ = badGPSTime;
  // Without this reset the first step after a resume would charge the whole pause.
  lastLocationTime_.reset();
  if (!timer_) timer_ = ns::Timer::scheduled(kTimerInterval, true, [this] { accumulate(); });
}

void LPBadGPSTime::stopRun(ns::Date when) {
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  LP::stopRun(when);
}

void LPBadGPSTime::locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& /*location*/,
                                                                           std::int32_t /*runState*/,
                                                                           std::int32_t /*disposition*/) {
  accumulate();
}

void LPBadGPSTime::locationManagerDidFailWithError_runState(const ns::Error& /*error*/, std::int32_t /*runState*/) {}

void LPBadGPSTime::accumulate() {
  const ns::Date now = ns::Clock::now();
  if (runID_ > 0 && running_ && manager_) {
    const std::int32_t status = manager_->gpsStatus();
    if (lastLocationTime_ && status >= 0 && status <= 2) {
      const double elapsed = now.timeIntervalSinceDate(*lastLocationTime_);
      if (elapsed > 0.0) badGPSTime_ += elapsed;
    }
  }
  // Moves on even when nothing was added, so a good interval is not charged to a later bad step.
  lastLocationTime_ = now;
}

}  // namespace kelvo
