#pragma once
// ShareVC: sharing a ride's "on done" texts by hand, after the user has read and
// edited them, with every service that is set up. Opened from a stored ride
// (share) or from the done prompt (on done: sharing replaces the automatic
// on-done messages, and closing the flow finishes the ride). With one service
// its form opens directly.

#include <cstdint>
#include <memory>

namespace kelvo {

class ShareVC {
 public:
  // Service flags.
  static constexpr std::int32_t kShareTwitter = 1;
  static constexpr std::int32_t kShareFacebook = 2;
  static constexpr std::int32_t kShareEmailUpdates = 4;
  static constexpr std::int32_t kShareDailymile = 8;

  static void classInit();
  static void classRelease();
  // Whether a screen was presented; false when no service qualifies.
  static bool shareForShareWithRunID(std::int32_t runID);
  // For a ride being finished: false when nothing is to be shared (the caller
  // then finishes the ride itself).
  static bool shareForOnDoneWithRunID(std::int32_t runID);
  // The services shown; pCount (may be null) receives their number.
  static std::int32_t getShowFlagsForShare(std::int32_t* pCount);
  static std::int32_t getShowFlagsForOnDone(std::int32_t* pCount);
};

}  // namespace kelvo
