#pragma once
// The alert that tells the rider the application is set offline.

namespace kelvo {

class AlertAppOffline {
 public:
  static void showAlert();
};

}  // namespace kelvo
