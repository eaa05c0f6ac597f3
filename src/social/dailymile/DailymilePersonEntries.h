#pragma once
// DailymilePersonEntries: the user's Dailymile feed. Only what the launch calls is here so far, with least
// behaviour.

namespace kelvo {

class DailymilePersonEntries {
 public:
  static void classInit();
  static void classRelease();
  // Starts a feed request when Dailymile is fully enabled; errors become alerts only with showAlert.
  static void updateAndShowAlertOnError(bool showAlert);
};

}  // namespace kelvo
