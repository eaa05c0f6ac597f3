#pragma once
// FacebookWall: the Facebook wall. Only what the launch calls is here so far, with least
// behaviour.

namespace kelvo {

class FacebookWall {
 public:
  static void classInit();
  static void classRelease();
  // Sends a wall query when Facebook is fully enabled; errors become alerts only with showAlert.
  static void updateAndShowAlertOnError(bool showAlert);
};

}  // namespace kelvo
