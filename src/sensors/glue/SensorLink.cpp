/*
 * Logs what the hardware connector reports, turns its state and status words into text, and
 * answers the current heart rate on request. The connector calls the delegate methods of
 * SensorLinkGlobals, which pass the words to the static describers of SensorLink. Those compare a
 * new status with the one stored in the shared globals, not in the object that was called. With no
 * shared globals the stored status counts as 0 and no heart rate is given.
 */
#include "sensors/glue/SensorLink.h"

#include "decoders/SLHeartrateSensor.h"
#include "foundation/Applog.h"

namespace kelvo {

namespace {

// The shared globals: classInit would make them, but the sensor path is off, so this stays empty.
std::unique_ptr<SensorLinkGlobals> gSensorLinkGlobals;

}  // namespace

// ---------------------------------------------------------------------------------------------
// SensorLinkGlobals

SensorLinkGlobals::SensorLinkGlobals() : hardwareConnector_(std::make_shared<sl::SLHardwareConnector>(this)) {}

SensorLinkGlobals::~SensorLinkGlobals() {
  // The connector is shared and can outlive this object, so its pointer back to here has to be
  // cleared.
  if (hardwareConnector_) hardwareConnector_->setDelegate(nullptr);
}

// A null connector is allowed: the destructor and getHeartRate both check for it.
void SensorLinkGlobals::setHardwareConnector(std::shared_ptr<sl::SLHardwareConnector> connector) {
  hardwareConnector_ = std::move(connector);
}

void SensorLinkGlobals::hardwareConnector_stateChanged(sl::SLHardwareConnector* connector, std::int32_t state) {
  (void)connector;
  applog("SensorLink stateChanged", "%@", SensorLink::descriptionForConnectorState(state));
}

void SensorLinkGlobals::hardwareConnector_sensorConnectionStatusChanged(sl::SLHardwareConnector* connector,
                                                                        std::uint32_t status) {
  (void)connector;
  // Logged before the new status is stored, since the text lists differences from the stored one;
  // for the shared globals, storing first would leave nothing to list.
  applog("SensorLink sensorConnectionStatusChanged", "%@", SensorLink::descriptionForChangedConnectionStatus(status));
  sensorStatus_ = status;
}

// Arriving data needs no action, because getHeartRate asks the connector whenever a rate is
// wanted.
void SensorLinkGlobals::hardwareConnector_hasData(sl::SLHardwareConnector* connector, std::uint32_t status) {
  (void)connector;
  (void)status;
}

// ---------------------------------------------------------------------------------------------
// SensorLink

void SensorLink::classInit() {}
void SensorLink::classRelease() {}
void SensorLink::connectSensorHeartRate() {}

SensorLinkGlobals* SensorLink::sharedGlobals() { return gSensorLinkGlobals.get(); }

// Each check must pass before `rate` is written: globals and connector present, a nonzero
// heart-rate device id, data delivered, and a computed rate other than 0, which counts as no rate.
// `rate` may be null when only the answer matters.
bool SensorLink::getHeartRate(std::int32_t* rate) {
  SensorLinkGlobals* globals = sharedGlobals();
  if (!globals || !globals->hardwareConnector()) return false;
  sl::SLHardwareConnector& connector = *globals->hardwareConnector();
  if (connector.getDeviceId(sl::SLSensorTypeHeartrate) == 0) return false;
  sl::SLHeartrateData data{};
  if (!connector.getHeartrateData(&data)) return false;
  if (data.computedHeartrate == 0) return false;
  if (rate) *rate = data.computedHeartrate;
  return true;
}

std::string SensorLink::descriptionForConnectorState(std::int32_t state) {
  if (state == 0) return "disconnected";
  std::string text;
  // Words follow the order of this list, so 0x5 gives "connected, reset". A nonzero state with
  // none of these bits gives an empty text.
  for (const auto& [bit, word] :
       {std::pair<std::int32_t, const char*>{0x1, "connected"}, {0x2, "active"}, {0x4, "reset"}}) {
    if (!(state & bit)) continue;
    if (!text.empty()) text += ", ";
    text += word;
  }
  return text;
}

std::string SensorLink::individualDescriptionForChangedConnectionStatus_mask_label(std::uint32_t status,
                                                                                   std::uint32_t mask,
                                                                                   const std::string& label) {
  const std::uint32_t stored = sharedGlobals() ? sharedGlobals()->sensorStatus() : 0;
  // Both sides are masked, so changes in other bits do not matter; the empty string tells the
  // caller to leave this sensor out.
  if ((status & mask) == (stored & mask)) return "";
  return ns::format("%@ %@", label, std::string((status & mask) ? "on" : "off"));
}

std::string SensorLink::descriptionForChangedConnectionStatus(std::uint32_t status) {
  // The table's order is the order in the text, and bits outside it are ignored. With 0x02 stored,
  // a status of 0x21 gives "bikePower on, bikeSpeed off, heartRate on".
  static constexpr std::pair<std::uint32_t, const char*> kSensors[] = {
      {0x1, "bikePower"},  {0x2, "bikeSpeed"},     {0x4, "bikeCadence"},  {0x8, "bikeSpeedCadence"},
      {0x10, "footPod"},   {0x20, "heartRate"},    {0x40, "weightScale"}, {0x80, "antFS"},
      {0x100, "location"}, {0x200, "calorimeter"},
  };
  std::string text;
  for (const auto& [mask, label] : kSensors) {
    const std::string piece = individualDescriptionForChangedConnectionStatus_mask_label(status, mask, label);
    if (piece.empty()) continue;
    text = text.empty() ? piece : ns::format("%@%@", text, ", " + piece);
  }
  return text;
}

std::optional<std::string> SensorLink::descriptionForConnectDeviceResult(std::int32_t result) {
  switch (result) {
    case 0: return "success";
    case 1: return "wrong hardware state";
    case 2: return "no channel available";
    case 3: return "channel state error";
    default: return std::nullopt;
  }
}

}  // namespace kelvo
