#pragma once
// LPSpeedo: live speed and pace over the ground from consecutive fixes, over
// the activity type's rate window. Works whatever the run state; the window is
// rebuilt (emptied) whenever the selected activity is set.

#include <cstdint>
#include <memory>
#include <optional>

#include "recording/LP.h"
#include "storage/RateMeter.h"

namespace kelvo {

class Activity;

class LPSpeedo : public LP {
 public:
  LPSpeedo();
  ~LPSpeedo() override;

  void updateActivity();
  void locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& location, std::int32_t runState,
                                                               std::int32_t disposition) override;
  void locationManagerDidFailWithError_runState(const ns::Error& error, std::int32_t runState) override;

  // Metres per second; false until the window has filled (or before any activity).
  bool getSpeed(double* p) const;
  // Seconds per metre.
  bool getPace(double* p) const;

  const std::shared_ptr<Activity>& activity() const { return activity_; }
  const RateMeter* rateMeter() const { return rateMeter_.get(); }

 private:
  std::shared_ptr<Activity> activity_;
  std::unique_ptr<RateMeter> rateMeter_;
  std::optional<loc::Location> lastLocation_;
};

}  // namespace kelvo
