#pragma once
// ShareVC: the sharing menu. Only the Done prompt's entry is here so far.

#include <cstdint>

namespace kelvo {

class ShareVC {
 public:
  static void classInit();
  static void classRelease();
  // Opens the share screen for a ride being finished; false when nothing is to
  // be shared (the caller then finishes the ride itself).
  static bool shareForOnDoneWithRunID(std::int32_t runID);
};

}  // namespace kelvo
