#pragma once
// LPClimbSpeedo: live climb speed (over the activity type's rate time window)
// and grade (over its rate distance window) from consecutive fixes with a
// usable altitude. Works whatever the run state.

#include <cstdint>
#include <memory>
#include <optional>

#include "recording/LP.h"
#include "storage/RateMeter.h"

namespace kelvo {

class Activity;

class LPClimbSpeedo : public LP {
 public:
  LPClimbSpeedo();
  ~LPClimbSpeedo() override;

  void updateActivity();
  void locationManagerDidUpdateToLocation_runState_disposition(const loc::Location& location, std::int32_t runState,
                                                               std::int32_t disposition) override;
  void locationManagerDidFailWithError_runState(const ns::Error& error, std::int32_t runState) override;

  // Metres per second, negative when descending.
  bool getClimbSpeed(double* p) const;
  // Percent.
  bool getGradePercent(double* p) const;

  const std::shared_ptr<Activity>& activity() const { return activity_; }

 private:
  std::shared_ptr<Activity> activity_;
  std::unique_ptr<RateMeter> climbRateMeter_;
  std::unique_ptr<RateMeter> gradeRateMeter_;
  std::optional<loc::Location> lastLocation_;
};

}  // namespace kelvo
