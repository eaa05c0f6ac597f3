#pragma once
// LPGPS: the GPS status shown as signal bars, from the mean quality of the
// last five fixes (errors count as quality 0). Works whatever the run state.

#include <cstdint>
#include <memory>
#include <optional>

#include "recording/LP.h"
#include "storage/RateMeter.h"

namespace kelvo {

class LPGPS : public LP {
 public:
  LPGPS();

  void locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& location, std::int32_t runState,
                                                               std::int32_t disposition) override;
  void locationManagerDidFailWithError_runState(const ns::Error& error, std::int32_t runState) override;

  // -1 acquiring (first 20 s of the process), 0 no usable signal, 1..5.
  std::int32_t gpsStatus();

  // Horizontal accuracy (metres) to bars 0..5; "no accuracy" gives 1.
  static double horizontalBars(double horizontalAccuracy);
  static double verticalBars(double verticalAccuracy);

  std::optional<ns::Date> initTime() const { return initTime_; }
  std::optional<ns::Date> lastLocationTime() const { return lastLocationTime_; }

 private:
  std::optional<ns::Date> initTime_;
  std::optional<ns::Date> lastLocationTime_;
  RateMeter rateMeter_;
};

}  // namespace kelvo
