/*
 * Rates reception from the accuracy of fixes: the update callback turns each fix into a quality
 * from 0 to 15 and an error into 0, both feed one rate meter, and gpsStatus reads that meter back
 * as bars. Reading is not passive, since gpsStatus also ends the acquiring phase held in
 * initTime_.
 */
#include "recording/LPGPS.h"

#include <cmath>

#include "foundation/Applog.h"
#include "ns/Clock.h"

namespace kelvo {

namespace {

constexpr double kAcquiringSeconds = 20.0;
constexpr double kNoFixSeconds = 15.0;

}  // namespace

LPGPS::LPGPS() : initTime_(ns::Clock::now()), rateMeter_(5.0, 0.0) {}

double LPGPS::horizontalBars(double h) {
  if (std::isnan(h)) return 0.0;
  if (h < 0.0) return 0.0;
  if (h <= 32.0) return 5.0;
  if (h <= 50.0) return 4.0;
  if (h <= 100.0) return 3.0;
  if (h < 250.0) return 2.0;
  return 0.0;
}

double LPGPS::verticalBars(double v) {
  if (std::isnan(v)) return 0.0;
  if (v < 0.0) return 0.0;
  if (v <= 47.0) return 5.0;
  if (v <= 75.0) return 4.0;
  if (v <= 100.0) return 3.0;
  if (v < 200.0) return 2.0;
  return 0.0;
}

void LPGPS::locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& location,
                                                                    std::int32_t /*runState*/,
                                                                    std::int32_t /*disposition*/) {
  lastLocationTime_ = location.timestamp();
  // Horizontal accuracy counts double, so the top is 2 * 5 + 5 = 15 and gpsStatus divides by 3 to
  // get back to bars: 40 m across and 60 m up give 2 * 4 + 4 = 12, or 4 bars.
  double quality = 2.0 * horizontalBars(location.horizontalAccuracy()) + verticalBars(location.verticalAccuracy());
  rateMeter_.addDeltaTime_deltaMeasure(1.0, quality);
}

void LPGPS::locationManagerDidFailWithError_runState(const ns::Error& /*error*/, std::int32_t /*runState*/) {
  rateMeter_.addDeltaTime_deltaMeasure(1.0, 0.0);
}

std::int32_t LPGPS::gpsStatus() {
  const ns::Date now = ns::Clock::now();
  // An emptied initTime_ gives -1, which counts as outside the acquiring phase, as does a clock
  // set back.
  const double sinceInit = initTime_ ? now.timeIntervalSinceDate(*initTime_) : -1.0;
  const bool outsideAcquiring = sinceInit < 0.0 || sinceInit > kAcquiringSeconds;
  if (lastLocationTime_ && now.timeIntervalSinceDate(*lastLocationTime_) < kNoFixSeconds) {
    std::int32_t status = 0;
    double s = 0.0;
    if (rateMeter_.getSpeed(&s)) {
      status = static_cast<std::int32_t>(std::round(s / 3.0));
      if (status < 0 || status > 5) applog("LPGPS gpsStatus", "GPS status out of range");
    }
    if (outsideAcquiring) return status;
    if (status <= 2) return -1;
    // The first status above 2 ends the phase for good: with initTime_ empty, later calls return
    // weak readings as they are.
    initTime_.reset();
    return status;
  }
  return outsideAcquiring ? 0 : -1;
}

}  // namespace kelvo
