#pragma once
// SLHardwareConnector is the sensor library's public face. It builds and links
// the dongle controller and the ANT controller, tracks the dongle's state
// (connected, active, resetting), connects and disconnects sensors by type and
// device number, keeps the decoder of each connected sensor type, hands out
// each sensor's data record and, on a repeating sample timer, tells its
// delegate which sensors have new data.
//
// SLHardwareConnectorBase holds the state and takes the controllers'
// callbacks; SLHardwareConnector adds the operations (and, in
// SLHardwareConnector+AntMode.cpp, raw ANT access).
//
// Main thread only. The delegate is not retained and must outlive the
// connector or be cleared. State changes raised while handling a callback are
// posted to the main loop; they are dropped once the connector is gone.

#include <cstdint>
#include <memory>

#include "ant/SLAntController.h"
#include "ant/SLAntTypes.h"
#include "dongle/SLHardwareController.h"
#include "ns/Timer.h"

namespace sl {

class SLBikePowerSensor;
class SLBikeSpeedSensor;
class SLBikeCadenceSensor;
class SLBikeSpeedCadenceSensor;
class SLFootpodSensor;
class SLHeartrateSensor;
class SLWeightScaleSensor;
class SLCalorieSensor;
class SLFirmwareUpdater;
class SLHardwareConnector;
class SLAntFileManager;
struct SLAntFileManagerDelegate;
struct SLBikePowerData;
struct SLSpeedData;
struct SLCadenceData;
struct SLSpeedCadenceData;
struct SLFootpodData;
struct SLHeartrateData;
struct SLWeightScaleData;
struct SLWeightScaleUserProfile;
struct SLCalorieData;

// The connector's state bits.
enum SLHardwareConnectorState : std::int32_t {
  SLHardwareConnectorStateNone = 0,
  SLHardwareConnectorStateConnected = 0x1,  // the dongle's session is up and its firmware reported
  SLHardwareConnectorStateActive = 0x2,     // ANT is usable
  SLHardwareConnectorStateReset = 0x4,      // a reset is under way
};

// Connect results add this to SLConnectResult: the dongle is not active.
inline constexpr std::int32_t SLConnectResultNotActive = 1;

// Every call is optional: the defaults do nothing.
struct SLHardwareConnectorDelegate {
  virtual ~SLHardwareConnectorDelegate() = default;
  virtual void hardwareConnector_stateChanged(SLHardwareConnector* connector, std::int32_t state) {
    (void)connector;
    (void)state;
  }
  // YES when the dongle connects, NO when it goes.
  virtual void hardwareConnector_connectionStatus(SLHardwareConnector* connector, bool connected) {
    (void)connector;
    (void)connected;
  }
  // The connected-sensors word (SLSensorType bits).
  virtual void hardwareConnector_sensorConnectionStatusChanged(SLHardwareConnector* connector, std::uint32_t status) {
    (void)connector;
    (void)status;
  }
  // The sensors with data not read yet.
  virtual void hardwareConnector_hasData(SLHardwareConnector* connector, std::uint32_t status) {
    (void)connector;
    (void)status;
  }
};

class SLHardwareConnectorBase : public SLHardwareControllerDelegate, public SLAntControllerDelegate {
 public:
  SLHardwareConnectorBase(const SLHardwareConnectorBase&) = delete;
  SLHardwareConnectorBase& operator=(const SLHardwareConnectorBase&) = delete;
  ~SLHardwareConnectorBase() override;

  SLHardwareConnectorDelegate* delegate() const { return delegate_; }
  void setDelegate(SLHardwareConnectorDelegate* delegate) { delegate_ = delegate; }
  const std::shared_ptr<SLHardwareController>& hardwareController() const { return hardwareController_; }
  const std::shared_ptr<SLAntController>& antController() const { return antController_; }
  SLAntFileManagerDelegate* afmDelegate() const { return afmDelegate_; }
  void setAfmDelegate(SLAntFileManagerDelegate* delegate) { afmDelegate_ = delegate; }

  // SLHardwareControllerDelegate
  void hardwareController_connectedDeviceWithFirmwareVersion_versionMinor_versionRevision(
      SLHardwareController* controller, std::uint8_t major, std::uint8_t minor, std::uint8_t revision) override;
  void hardwareControllerReset() override;
  void hardwareControllerDeviceDisconnected(SLHardwareController* controller) override;
  // SLAntControllerDelegate
  void antController_connectedDevice_ofType(SLAntController* controller, std::shared_ptr<SLAntDevice> device,
                                            std::int32_t sensorType) override;
  void antController_disconnectedSensorType(SLAntController* controller, std::int32_t sensorType) override;

 protected:
  // init: both controllers created and linked (the session opens at once when the dongle is attached).
  SLHardwareConnectorBase();

  SLHardwareConnector* self();
  void createControllers();
  void releaseControllers();
  void releaseDecoders();
  // Tells the delegate `state` on the main loop's next pass, if the connector is still there.
  void postStateChange(std::int32_t state);
  void tellStateChanged(std::int32_t state);

  SLHardwareConnectorDelegate* delegate_ = nullptr;
  std::shared_ptr<SLHardwareController> hardwareController_;
  std::shared_ptr<SLAntController> antController_;
  std::uint32_t firmwareVersion_ = 0;
  std::int32_t currentState_ = SLHardwareConnectorStateNone;
  std::shared_ptr<SLBikePowerSensor> bikePowerSensor_;
  std::shared_ptr<SLBikeSpeedSensor> bikeSpeedSensor_;
  std::shared_ptr<SLBikeCadenceSensor> bikeCadenceSensor_;
  std::shared_ptr<SLBikeSpeedCadenceSensor> bikeSpeedCadenceSensor_;
  std::shared_ptr<SLFootpodSensor> footpodSensor_;
  std::shared_ptr<SLHeartrateSensor> heartrateSensor_;
  std::shared_ptr<SLWeightScaleSensor> weightScaleSensor_;
  std::shared_ptr<SLCalorieSensor> calorieSensor_;
  SLAntFileManagerDelegate* afmDelegate_ = nullptr;
  double sampleRate_ = 0.5;
  std::unique_ptr<ns::Timer> sampleTimer_;
  bool bSampleTimerDataCheck_ = false;
  // Work posted to the main loop checks this; cleared when the connector goes.
  std::shared_ptr<SLHardwareConnectorBase*> alive_;
};

class SLHardwareConnector : public SLHardwareConnectorBase {
 public:
  // initWithDelegate:
  explicit SLHardwareConnector(SLHardwareConnectorDelegate* delegate);

  void prepareForBackground();
  void returnFromBackground();
  // Fresh channels; every decoder released.
  void reset();
  // Resets the dongle and the channels; the active bit comes back with the dongle's receive path.
  bool resetConnections();
  // YES when there was a decoder to reset.
  bool resetAllSensorData();

  // SLConnectResult, or SLConnectResultNotActive. Device number 0 means any device.
  std::int32_t connectSensorType_withId(std::int32_t sensorType, std::uint16_t deviceNumber);
  std::int32_t disconnectSensorType_withId(std::int32_t sensorType, std::uint16_t deviceNumber);
  std::int32_t disconnectSensorsOfType(std::int32_t sensorType);
  // SLSensorConnectionState; 0 while the dongle is not active.
  std::int32_t getStateForSensorType(std::int32_t sensorType) const;
  bool isSensorConnected_isSearching(std::int32_t sensorType, bool* isSearching) const;
  std::uint16_t getDeviceId(std::int32_t sensorType) const;
  std::uint32_t getSensorConnectionStatus() const;
  std::uint32_t getSensorDataStatus() const;
  bool doesSensorHaveData(std::int32_t sensorType) const;
  float signalEfficiencyForSensorType_withNumber(std::int32_t sensorType, std::uint16_t deviceNumber) const;
  int availableChannelCount() const;
  std::uint32_t getFirmwareVersion() const { return firmwareVersion_; }
  std::int32_t currentState() const { return currentState_; }
  bool isDeviceConnected() const { return (currentState_ & SLHardwareConnectorStateActive) != 0; }

  // Each fills the record from its type's decoder and answers whether there was new data since the
  // last read; with no decoder the record's first 4 bytes are zeroed and the answer is NO.
  bool getBikePowerData(SLBikePowerData* data);
  bool getBikeSpeedData(SLSpeedData* data);
  bool getBikeCadenceData(SLCadenceData* data);
  bool getBikeSpeedCadenceData(SLSpeedCadenceData* data);
  bool getFootpodData(SLFootpodData* data);
  bool getHeartrateData(SLHeartrateData* data);
  bool getWeightScaleData(SLWeightScaleData* data);
  bool getCalorieData(SLCalorieData* data);

  // NO without a decoder of the type.
  bool setWeightScaleUserProfile(const SLWeightScaleUserProfile& profile);
  bool setBikePowerCalibration(const std::uint8_t calibration[7]);
  bool setBikePowerCalibrationOffset(std::uint16_t offset);

  void setSampleRate(double seconds);
  double sampleRate() const { return sampleRate_; }
  void setSampleTimerDataCheck(bool check) { bSampleTimerDataCheck_ = check; }
  void resetSampleTimer();
  void startSampleTimer();
  void stopSampleTimer();

  // A new updater on the dongle controller (the caller owns it; the controller keeps it until released).
  std::shared_ptr<SLFirmwareUpdater> getFirmwareUpdater();
  void releaseFirmwareUpdater(const std::shared_ptr<SLFirmwareUpdater>& updater);

  // AntMode: raw ANT access, forwarded to the ANT controller.
  std::uint8_t channelNumberForSensorType(std::int32_t sensorType) const;
  bool getLastAntMessage(SLAntMessage* message);
  bool getLastAntMessage_fromChannelNumber(SLAntMessage* message, std::uint8_t channelNumber);
  void initializeAdvancedMode(SLAntReceiverDelegate* receiver);
  bool sendAntMessage(const std::uint8_t* message, std::size_t size);
  bool sendAntMessage_onChannelNumber(const std::uint8_t* message, std::size_t size, std::uint8_t channelNumber);

  // AntFS: file managers for ANT-FS devices. Kinds 0 weight scale, 1 blood pressure, 2 pedometer,
  // 3 generic FIT device, 4 and 5 the two FIT device kinds with fixed maker settings. NO unless the
  // dongle is active, a delegate is given and the kind is known; the delegate then hears
  // antFileManager_instanceCreated on the main thread (nullptr when no channel was free).
  bool requestAntFileManager_toDelegate(std::int32_t kind, SLAntFileManagerDelegate* delegate);
  void initAntFileManager_TM(std::shared_ptr<SLAntFileManager> manager);
  void delegateAntFMInstanceCreated(std::shared_ptr<SLAntFileManager> manager);
  bool releaseAntFileManager(std::shared_ptr<SLAntFileManager> manager);
  void releaseAntFileManager_TM(std::shared_ptr<SLAntFileManager> manager);

 private:
  void sampleTick();
  // Clears the type's data bit; true when it was set.
  bool takeDataBit(std::int32_t sensorType);
};

}  // namespace sl
