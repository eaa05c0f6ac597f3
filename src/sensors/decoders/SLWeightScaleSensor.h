#pragma once
// Weight scale decoder (ANT device type 119). When the application has set a
// user profile and the scale takes one, the profile is broadcast to it once.

#include <cstdint>

#include "ant/SLAntDevice.h"
#include "decoders/SLCommonPages.h"

namespace sl {

struct SLWeightScaleUserProfile {
  std::uint16_t profileId;
  std::uint8_t gender;  // 1: male
  std::uint8_t age;
  std::uint8_t height;  // cm
  std::uint8_t athlete;
  std::uint8_t activityLevel;
};

struct SLWeightScaleData {
  SLCommonData common;
  SLWeightScaleUserProfile scaleProfile;  // from page 58
  std::uint16_t profileId;                // page 1
  std::uint16_t bodyWeight;               // 0.01 kg
  std::uint8_t capabilityBit7;
  std::uint8_t capabilityBit1;  // the scale takes a profile
  std::uint8_t capabilityBit2;
  std::uint8_t capabilityBit0;  // a profile is selected
  std::uint16_t hydration;
  std::uint16_t bodyFat;
  std::uint16_t activeMetabolicRate;
  std::uint16_t basalMetabolicRate;
  std::uint16_t muscleMass;
  std::uint8_t boneMass;
};

class SLWeightScaleSensor : public SLAntDevice {
 public:
  SLWeightScaleSensor();
  void processMessage(const SLAntMessage& message) override;
  bool processResponse(const SLAntMessage& message) override;
  void reset() override;
  bool getWeightScaleData(SLWeightScaleData* data) const;
  void setUserProfile(const SLWeightScaleUserProfile& profile);
  void sendUserProfile();

 private:
  std::uint16_t page1ProfileId_ = 0;
  std::uint8_t capabilities_ = 0;
  std::uint16_t bodyWeight_ = 0;
  std::uint16_t page2First_ = 0, page2Second_ = 0, page3First_ = 0, page3Second_ = 0;
  std::uint16_t muscleMass_ = 0;
  std::uint8_t boneMass_ = 0;
  struct {
    std::uint16_t profileId;
    std::uint8_t capabilities, genderAge, height, descriptive;
  } stPage58Data_{};
  SLCommonPages common_;
  SLWeightScaleUserProfile userProfile_{};
  bool userProfileSet_ = false;
  bool userProfileSent_ = false;
};

}  // namespace sl
