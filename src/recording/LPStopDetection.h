#pragma once
// LPStopDetection: first of the chain; decides from recent fixes whether the
// rider stands still and logs the changes. Only its place in the chain and its
// queries are here so far: it detects nothing yet.

#include <cstdint>

#include "recording/LP.h"

namespace kelvo {

class LPStopDetection : public LP {
 public:
  LPStopDetection() = default;

  void locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& location, std::int32_t runState,
                                                               std::int32_t disposition) override;
  void locationManagerDidFailWithError_runState(const ns::Error& error, std::int32_t runState) override;

  bool stopDetected() const { return stopDetected_; }
  // Seconds of detected stops since the latest start.
  double stoppedTimeSinceStart() const { return 0.0; }

 private:
  bool stopDetected_ = false;
};

}  // namespace kelvo
