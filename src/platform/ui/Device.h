#pragma once
// ui::Device: the device the application runs on. Values come from
// platform::Environment; the flags are plain state the application sets.

#include <string>

namespace ui {

enum DeviceOrientation {
  kDeviceOrientationUnknown = 0,
  kDeviceOrientationPortrait = 1,
  kDeviceOrientationPortraitUpsideDown = 2,
  kDeviceOrientationLandscapeLeft = 3,
  kDeviceOrientationLandscapeRight = 4,
  kDeviceOrientationFaceUp = 5,
  kDeviceOrientationFaceDown = 6
};

enum DeviceBatteryState {
  kDeviceBatteryStateUnknown = 0,
  kDeviceBatteryStateUnplugged = 1,
  kDeviceBatteryStateCharging = 2,
  kDeviceBatteryStateFull = 3
};

class Device {
 public:
  static Device& currentDevice();
  static void resetForTesting();

  std::string model();
  std::string localizedModel() { return model(); }
  std::string machine();
  std::string systemName();
  std::string systemVersion();
  int systemMajorVersion();  // leading number of systemVersion, 0 when none
  // -1 unless monitoring is enabled, as on the platform.
  float batteryLevel();
  DeviceBatteryState batteryState();
  bool batteryMonitoringEnabled = false;
  void setBatteryMonitoringEnabled(bool enabled) { batteryMonitoringEnabled = enabled; }
  bool isMultitaskingSupported();
  // Environment uniqueIdentifier, else the text in <home>/.device-id, made once (40 hex digits).
  std::string uniqueIdentifier();
  bool proximityMonitoringEnabled = false;
  bool proximityState = false;
  int orientation = kDeviceOrientationPortrait;
  void setProximityMonitoringEnabled(bool enabled) { proximityMonitoringEnabled = enabled; }
  // Posts "UIDeviceOrientationDidChangeNotification" when the orientation changes.
  void setOrientation(int o);
};

}  // namespace ui
