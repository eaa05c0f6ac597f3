#pragma once
// SensorLink: the application's glue to the sensor library. SensorLinkGlobals
// owns the one hardware connector, is its delegate and logs what it reports;
// SensorLink gives the run screen the current heart rate and turns the
// connector's state and status words into log text.
//
// The sensor path is switched off in this system: classInit, classRelease and
// connectSensorHeartRate do nothing and no shared SensorLinkGlobals is ever
// made, so everything that asks the shared globals answers as if they were
// nil (NO, 0). A SensorLinkGlobals built by hand works on its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "connector/SLHardwareConnector.h"

namespace kelvo {

class SensorLinkGlobals : public sl::SLHardwareConnectorDelegate {
 public:
  // The connector, with this as its delegate; sensor status 0.
  SensorLinkGlobals();
  ~SensorLinkGlobals() override;
  SensorLinkGlobals(const SensorLinkGlobals&) = delete;
  SensorLinkGlobals& operator=(const SensorLinkGlobals&) = delete;

  const std::shared_ptr<sl::SLHardwareConnector>& hardwareConnector() const { return hardwareConnector_; }
  void setHardwareConnector(std::shared_ptr<sl::SLHardwareConnector> connector);
  // The last connected-sensors word.
  std::uint32_t sensorStatus() const { return sensorStatus_; }
  void setSensorStatus(std::uint32_t status) { sensorStatus_ = status; }

  void hardwareConnector_stateChanged(sl::SLHardwareConnector* connector, std::int32_t state) override;
  void hardwareConnector_sensorConnectionStatusChanged(sl::SLHardwareConnector* connector,
                                                       std::uint32_t status) override;
  void hardwareConnector_hasData(sl::SLHardwareConnector* connector, std::uint32_t status) override;

 private:
  std::shared_ptr<sl::SLHardwareConnector> hardwareConnector_;
  std::uint32_t sensorStatus_ = 0;
};

class SensorLink {
 public:
  static void classInit();
  static void classRelease();
  // Asks for a heart-rate sensor; does nothing while the glue is switched off.
  static void connectSensorHeartRate();

  // YES and the rate when the shared globals' connector has a heart-rate sensor with new data
  // and a computed rate; otherwise NO and `rate` untouched.
  static bool getHeartRate(std::int32_t* rate);
  // "disconnected", or the set bits' words ("connected", "active", "reset") joined by ", ".
  static std::string descriptionForConnectorState(std::int32_t state);
  // The sensors whose bit differs from the shared globals' stored status, each "label on|off", joined by ", ".
  static std::string descriptionForChangedConnectionStatus(std::uint32_t status);
  // "label on|off" when the masked bit differs from the stored status, else "".
  static std::string individualDescriptionForChangedConnectionStatus_mask_label(std::uint32_t status,
                                                                                std::uint32_t mask,
                                                                                const std::string& label);
  // The text of a connect result 0-3; nil for any other.
  static std::optional<std::string> descriptionForConnectDeviceResult(std::int32_t result);

  // The shared globals (nullptr: never made in this system).
  static SensorLinkGlobals* sharedGlobals();
};

}  // namespace kelvo
