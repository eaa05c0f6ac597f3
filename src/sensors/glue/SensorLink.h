#pragma once
// SensorLink: the application's glue to the sensor library, switched off in
// this build: nothing here talks to a sensor. Only what the launch calls is here so far, with least
// behaviour.

namespace kelvo {

class SensorLink {
 public:
  static void classInit();
  static void classRelease();
  // Asks for a heart-rate sensor; does nothing while the glue is switched off.
  static void connectSensorHeartRate();
};

}  // namespace kelvo
