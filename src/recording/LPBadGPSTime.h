#pragma once
// LPBadGPSTime: seconds of a recording run spent with a GPS status of 0..2.
// Each interval between two steps (a fix or the 10 s timer) counts as bad when
// the status at its end is bad.

#include <cstdint>
#include <memory>
#include <optional>

#include "ns/Timer.h"
#include "recording/LP.h"

namespace kelvo {

class LPBadGPSTime : public LP {
 public:
  LPBadGPSTime();
  ~LPBadGPSTime() override;

  void startRun_when_startTime_badGPSTime(std::int32_t runID, ns::Date when, ns::Date startTime,
                                          double badGPSTime) override;
  void stopRun(ns::Date when) override;
  void locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& location, std::int32_t runState,
                                                               std::int32_t disposition) override;
  void locationManagerDidFailWithError_runState(const ns::Error& error, std::int32_t runState) override;

  double badGPSTime() const { return badGPSTime_; }
  bool timerRunning() const { return timer_ != nullptr; }

 private:
  void accumulate();

  double badGPSTime_ = 0.0;
  std::optional<ns::Date> lastLocationTime_;
  std::unique_ptr<ns::Timer> timer_;
};

}  // namespace kelvo
