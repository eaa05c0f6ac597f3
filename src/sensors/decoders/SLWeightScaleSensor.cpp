/*
 * Collects weight scale measurements page by page and sends the user's profile to the scale when
 * it asks for one. Page 1 carries the weight and the capability bits that decide whether
 * sendUserProfile runs. setUserProfile only stores the profile; sending waits for the next
 * suitable page 1. getWeightScaleData returns the raw page values without scaling them.
 */
#include "decoders/SLWeightScaleSensor.h"

#include "ant/SLAntInterface.h"

namespace sl {

SLWeightScaleSensor::SLWeightScaleSensor() {
  sensorType_ = SLSensorTypeWeightScale;
  reset();
}

void SLWeightScaleSensor::reset() {
  page1ProfileId_ = 0;
  capabilities_ = 0;
  bodyWeight_ = 0;
  page2First_ = page2Second_ = page3First_ = page3Second_ = 0;
  muscleMass_ = 0;
  boneMass_ = 0;
  stPage58Data_ = {};
  common_ = SLCommonPages();
  // The stored user profile itself survives a reset; clearing this flag lets it be sent again.
  userProfileSent_ = false;
}

void SLWeightScaleSensor::processMessage(const SLAntMessage& m) {
  switch (m.at(3)) {
    case 1: {
      page1ProfileId_ = m.le16(4);
      capabilities_ = m.at(6);
      bodyWeight_ = m.le16(9);
      const bool takesProfile = capabilities_ & 0x02;
      const bool profileSelected = capabilities_ & 0x01;
      if (userProfileSet_ && takesProfile) {
        // With bit 0 set, the profile is sent again until it has been sent and page 1 reports the
        // same profile id. With bit 0 clear it is sent just once.
        if (profileSelected) {
          if (!(userProfileSent_ && page1ProfileId_ == userProfile_.profileId)) sendUserProfile();
        } else if (!userProfileSent_) {
          sendUserProfile();
        }
      }
      break;
    }
    case 2:
      page2First_ = m.le16(7);
      page2Second_ = m.le16(9);
      break;
    case 3:
      page3First_ = m.le16(7);
      page3Second_ = m.le16(9);
      break;
    case 4:
      muscleMass_ = m.le16(8);
      boneMass_ = m.at(10);
      break;
    case 58:
      // This is the profile received from the scale, kept apart from userProfile_, which is the
      // one to send.
      stPage58Data_.profileId = m.le16(4);
      stPage58Data_.capabilities = m.at(6);
      stPage58Data_.genderAge = m.at(8);
      stPage58Data_.height = m.at(9);
      stPage58Data_.descriptive = m.at(10);
      break;
    default: common_.decode(m); break;
  }
}

bool SLWeightScaleSensor::processResponse(const SLAntMessage& message) {
  (void)message;
  return false;
}

void SLWeightScaleSensor::setUserProfile(const SLWeightScaleUserProfile& profile) {
  userProfile_ = profile;
  userProfileSet_ = true;
  // A new profile must go out even if an earlier one was already sent.
  userProfileSent_ = false;
}

void SLWeightScaleSensor::sendUserProfile() {
  const SLWeightScaleUserProfile& p = userProfile_;
  // The bytes follow the order in which processMessage reads page 58, with index 0 here matching
  // m.at(3) there.
  const std::uint8_t page[8] = {58,
                                static_cast<std::uint8_t>(p.profileId & 0xFF),
                                static_cast<std::uint8_t>(p.profileId >> 8),
                                2,
                                255,
                                static_cast<std::uint8_t>(p.age | (p.gender == 1 ? 0x80 : 0)),
                                p.height,
                                static_cast<std::uint8_t>(p.activityLevel | (p.athlete ? 0x80 : 0))};
  // Without an interface the broadcast is skipped.
  if (antInterface_) antInterface_->ANT_BroadcastData_dataBuffer(channelNumber_, page);
  userProfileSent_ = true;
}

bool SLWeightScaleSensor::getWeightScaleData(SLWeightScaleData* data) const {
  if (!data) return true;
  *data = {};
  common_.fill(&data->common);
  data->scaleProfile.profileId = stPage58Data_.profileId;
  // Undoes the packing used in sendUserProfile: a byte of 168 is 128 + 40, so gender 1 and age 40.
  data->scaleProfile.gender = stPage58Data_.genderAge >> 7;
  data->scaleProfile.age = stPage58Data_.genderAge & 0x7F;
  data->scaleProfile.height = stPage58Data_.height;
  data->scaleProfile.athlete = stPage58Data_.descriptive >> 7;
  // Only the low three bits hold the activity level; the top bit is the athlete flag.
  data->scaleProfile.activityLevel = stPage58Data_.descriptive & 0x07;
  data->profileId = page1ProfileId_;
  data->bodyWeight = bodyWeight_;
  data->capabilityBit7 = (capabilities_ >> 7) & 1;
  data->capabilityBit1 = (capabilities_ >> 1) & 1;
  data->capabilityBit2 = (capabilities_ >> 2) & 1;
  data->capabilityBit0 = capabilities_ & 1;
  data->hydration = page2First_;
  data->bodyFat = page2Second_;
  data->activeMetabolicRate = page3First_;
  data->basalMetabolicRate = page3Second_;
  data->muscleMass = muscleMass_;
  data->boneMass = boneMass_;
  return true;
}

}  // namespace sl
