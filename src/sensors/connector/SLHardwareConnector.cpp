/*
 * Ties the dongle's hardware controller and the ANT controller to one delegate, and keeps the
 * connection state and one decoder slot per sensor type. Controller callbacks change the state and
 * fill or empty the slots; callers then read the slots through getters that also consume the
 * controller's new-data bits. A repeating timer tells the delegate which bits are waiting. State
 * changes are either told at once or posted to the main loop, and posted work goes through a
 * shared cell that the destructor nulls. Going to the background drops controllers and decoders
 * until they are created again.
 */
#include "connector/SLHardwareConnector.h"

#include <algorithm>
#include <cstring>

#include "ant/SLAntDevice.h"
#include "decoders/SLBikePowerSensor.h"
#include "decoders/SLBikeSpeedSensor.h"
#include "decoders/SLCalorieSensor.h"
#include "decoders/SLFootpodSensor.h"
#include "decoders/SLHeartrateSensor.h"
#include "decoders/SLWeightScaleSensor.h"
#include "firmware/SLFirmwareUpdater.h"
#include "ns/RunLoop.h"

namespace sl {

namespace {

// A caller's record with no decoder behind it: its first 4 bytes zeroed.
template <class Record>
bool noData(Record* data) {
  // The smaller of 4 and the record size keeps the write inside a tiny record. Bytes after the
  // fourth keep the caller's old contents, so the false result is what says the record is not
  // valid.
  if (data) std::memset(static_cast<void*>(data), 0, std::min<std::size_t>(4, sizeof(Record)));
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SLHardwareConnectorBase: state and callbacks

SLHardwareConnectorBase::SLHardwareConnectorBase() : alive_(std::make_shared<SLHardwareConnectorBase*>(this)) {
  createControllers();
}

// The cell is nulled first so that blocks still queued on the main loop find no connector. The
// timer goes next because its block holds a bare this, and the controllers last, with their
// delegate pointers cleared.
SLHardwareConnectorBase::~SLHardwareConnectorBase() {
  *alive_ = nullptr;
  sampleTimer_.reset();
  releaseControllers();
}

// The cast is checked by nobody: the object must really be an SLHardwareConnector, and fully
// built, before anything is called through it.
SLHardwareConnector* SLHardwareConnectorBase::self() { return static_cast<SLHardwareConnector*>(this); }

// The controllers are linked in both directions, so replacing one alone would leave the other
// pointing at its predecessor.
void SLHardwareConnectorBase::createControllers() {
  antController_ = std::make_shared<SLAntController>(this);
  hardwareController_ = std::make_shared<SLHardwareController>(this);
  hardwareController_->setAntController(antController_);
  antController_->setHardwareController(hardwareController_);
}

// Delegates are cleared before the references are dropped because others may share a controller,
// as a file manager does with the ANT controller. A survivor would otherwise call back into a
// connector that is gone.
void SLHardwareConnectorBase::releaseControllers() {
  if (hardwareController_) {
    hardwareController_->setDelegate(nullptr);
    hardwareController_->setAntController(nullptr);
  }
  if (antController_) antController_->setDelegate(nullptr);
  hardwareController_.reset();
  antController_.reset();
}

void SLHardwareConnectorBase::releaseDecoders() {
  bikePowerSensor_.reset();
  bikeSpeedSensor_.reset();
  bikeCadenceSensor_.reset();
  bikeSpeedCadenceSensor_.reset();
  footpodSensor_.reset();
  heartrateSensor_.reset();
  weightScaleSensor_.reset();
  calorieSensor_.reset();
}

void SLHardwareConnectorBase::tellStateChanged(std::int32_t state) {
  if (delegate_) delegate_->hardwareConnector_stateChanged(self(), state);
}

// The state is copied when posted, so the delegate hears the value of that moment even if
// currentState_ has changed by the time the block runs.
void SLHardwareConnectorBase::postStateChange(std::int32_t state) {
  ns::RunLoop::main().post([alive = alive_, state] {
    if (SLHardwareConnectorBase* connector = *alive) connector->tellStateChanged(state);
  });
}

void SLHardwareConnectorBase::hardwareController_connectedDeviceWithFirmwareVersion_versionMinor_versionRevision(
    SLHardwareController* controller, std::uint8_t major, std::uint8_t minor, std::uint8_t revision) {
  (void)controller;
  // One byte per part, major highest, so versions compare as plain numbers: 1.2.3 becomes
  // 0x010203, or 66051, and is less than 1.3.0 at 0x010300.
  firmwareVersion_ = static_cast<std::uint32_t>(major) << 16 | static_cast<std::uint32_t>(minor) << 8 | revision;
  // Assigned rather than added, which also drops a reset bit left from before.
  currentState_ = SLHardwareConnectorStateConnected | SLHardwareConnectorStateActive;
  tellStateChanged(currentState_);
  if (delegate_) delegate_->hardwareConnector_connectionStatus(self(), true);
  self()->startSampleTimer();
}

void SLHardwareConnectorBase::hardwareControllerReset() {
  // Connected plus reset ends as connected plus active, while a state without the connected bit
  // does not become active.
  if (currentState_ & SLHardwareConnectorStateConnected) currentState_ |= SLHardwareConnectorStateActive;
  // Told as it stands once the reset is over, so the delegate's last word is never "reset".
  currentState_ &= ~SLHardwareConnectorStateReset;
  postStateChange(currentState_);
}

void SLHardwareConnectorBase::hardwareControllerDeviceDisconnected(SLHardwareController* controller) {
  (void)controller;
  // Stopped before the state is cleared, so no tick reports data for a device that has gone.
  self()->stopSampleTimer();
  currentState_ = SLHardwareConnectorStateNone;
  // Posted so that the controllers are reset after this callback has returned, not from inside it.
  // The delegate therefore hears of the lost connection first, and of the state change only later,
  // through the post made in resetConnections.
  ns::RunLoop::main().post([alive = alive_] {
    if (SLHardwareConnectorBase* connector = *alive) connector->self()->resetConnections();
  });
  if (delegate_) delegate_->hardwareConnector_connectionStatus(self(), false);
}

void SLHardwareConnectorBase::antController_connectedDevice_ofType(SLAntController* controller,
                                                                   std::shared_ptr<SLAntDevice> device,
                                                                   std::int32_t sensorType) {
  (void)controller;
  // A device of another class than its type calls for casts to null and empties the slot, which
  // the getters then treat as no decoder.
  switch (sensorType) {
    case SLSensorTypeBikePower: bikePowerSensor_ = std::dynamic_pointer_cast<SLBikePowerSensor>(device); break;
    case SLSensorTypeBikeSpeed: bikeSpeedSensor_ = std::dynamic_pointer_cast<SLBikeSpeedSensor>(device); break;
    case SLSensorTypeBikeCadence: bikeCadenceSensor_ = std::dynamic_pointer_cast<SLBikeCadenceSensor>(device); break;
    case SLSensorTypeBikeSpeedCadence:
      bikeSpeedCadenceSensor_ = std::dynamic_pointer_cast<SLBikeSpeedCadenceSensor>(device);
      break;
    case SLSensorTypeFootpod: footpodSensor_ = std::dynamic_pointer_cast<SLFootpodSensor>(device); break;
    case SLSensorTypeHeartrate: heartrateSensor_ = std::dynamic_pointer_cast<SLHeartrateSensor>(device); break;
    case SLSensorTypeWeightScale: weightScaleSensor_ = std::dynamic_pointer_cast<SLWeightScaleSensor>(device); break;
    case SLSensorTypeCalorimeter: calorieSensor_ = std::dynamic_pointer_cast<SLCalorieSensor>(device); break;
    default: break;
  }
  // Sent after the slot is filled, so the delegate can read the new sensor from within the
  // callback.
  if (delegate_ && antController_) {
    delegate_->hardwareConnector_sensorConnectionStatusChanged(self(), antController_->connectedSensors());
  }
}

void SLHardwareConnectorBase::antController_disconnectedSensorType(SLAntController* controller,
                                                                   std::int32_t sensorType) {
  (void)controller;
  // Only this connector's reference is dropped; the getter for the type answers false from here
  // on.
  switch (sensorType) {
    case SLSensorTypeBikePower: bikePowerSensor_.reset(); break;
    case SLSensorTypeBikeSpeed: bikeSpeedSensor_.reset(); break;
    case SLSensorTypeBikeCadence: bikeCadenceSensor_.reset(); break;
    case SLSensorTypeBikeSpeedCadence: bikeSpeedCadenceSensor_.reset(); break;
    case SLSensorTypeFootpod: footpodSensor_.reset(); break;
    case SLSensorTypeHeartrate: heartrateSensor_.reset(); break;
    case SLSensorTypeWeightScale: weightScaleSensor_.reset(); break;
    case SLSensorTypeCalorimeter: calorieSensor_.reset(); break;
    default: break;
  }
  if (delegate_ && antController_) {
    delegate_->hardwareConnector_sensorConnectionStatusChanged(self(), antController_->connectedSensors());
  }
}

// ---------------------------------------------------------------------------------------------
// SLHardwareConnector: lifecycle

SLHardwareConnector::SLHardwareConnector(SLHardwareConnectorDelegate* delegate) { delegate_ = delegate; }

void SLHardwareConnector::prepareForBackground() {
  stopSampleTimer();
  // The local reference keeps the controller alive through its own shutdown call, whatever
  // callbacks do to the member meanwhile.
  std::shared_ptr<SLHardwareController> hardware = hardwareController_;
  // Both links are cut before the shutdown so that neither controller can drive the other through
  // them while one is closing.
  if (hardware) hardware->setAntController(nullptr);
  if (antController_) antController_->setHardwareController(nullptr);
  if (hardware) hardware->prepareForBackground();
  releaseControllers();
  // Set after the delegates are cleared, so a callback made during the shutdown cannot leave
  // another state behind. Nothing is posted: the delegate is not told of this change from here.
  currentState_ = SLHardwareConnectorStateNone;
  releaseDecoders();
}

void SLHardwareConnector::returnFromBackground() {
  // An existing controller means the old pair is still in use; creating a second pair would orphan
  // it. After a real return the state stays none until a device connects, and decoders come back
  // one by one as sensors connect.
  if (hardwareController_) return;  // never backgrounded
  createControllers();
}

void SLHardwareConnector::reset() {
  if (antController_) antController_->reset();
  releaseDecoders();
}

// Connected plus active becomes connected plus reset, while a state of none stays none, so a reset
// without a device does not look like one in progress. The result is true in every case.
bool SLHardwareConnector::resetConnections() {
  if (currentState_ != SLHardwareConnectorStateNone) {
    currentState_ |= SLHardwareConnectorStateReset;
    currentState_ &= ~SLHardwareConnectorStateActive;
  }
  postStateChange(currentState_);
  // Asked before the reset, which may itself end the session and change the answer.
  const bool hadSession = hardwareController_ && hardwareController_->hasSession();
  if (hardwareController_) hardwareController_->reset();
  reset();
  // With a session the bit stays until hardwareControllerReset clears it; without one it is
  // cleared here.
  if (!hadSession) currentState_ &= ~SLHardwareConnectorStateReset;
  return true;
}

// Resets what the decoders have gathered but leaves them in their slots, so the sensors stay
// connected. The result is false only when no slot is filled. The casts give the braced list a
// single element type.
bool SLHardwareConnector::resetAllSensorData() {
  bool any = false;
  for (SLAntDevice* decoder :
       {static_cast<SLAntDevice*>(bikePowerSensor_.get()), static_cast<SLAntDevice*>(bikeSpeedSensor_.get()),
        static_cast<SLAntDevice*>(bikeCadenceSensor_.get()), static_cast<SLAntDevice*>(bikeSpeedCadenceSensor_.get()),
        static_cast<SLAntDevice*>(footpodSensor_.get()), static_cast<SLAntDevice*>(heartrateSensor_.get()),
        static_cast<SLAntDevice*>(weightScaleSensor_.get()), static_cast<SLAntDevice*>(calorieSensor_.get())}) {
    if (!decoder) continue;
    decoder->reset();
    any = true;
  }
  return any;
}

// ---------------------------------------------------------------------------------------------
// Sensors

std::int32_t SLHardwareConnector::connectSensorType_withId(std::int32_t sensorType, std::uint16_t deviceNumber) {
  // The connection test comes first, so with no device the request never reaches the ANT
  // controller, even though that controller exists before a device is attached.
  if (!isDeviceConnected() || !antController_) return SLConnectResultNotActive;
  return antController_->connectSensorType_withNumber(sensorType, deviceNumber);
}

std::int32_t SLHardwareConnector::disconnectSensorType_withId(std::int32_t sensorType, std::uint16_t deviceNumber) {
  if (!isDeviceConnected() || !antController_) return SLConnectResultNotActive;
  return antController_->disconnectSensorType_withNumber(sensorType, deviceNumber);
}

std::int32_t SLHardwareConnector::disconnectSensorsOfType(std::int32_t sensorType) {
  if (!isDeviceConnected() || !antController_) return SLConnectResultNotActive;
  return antController_->disconnectSensorsOfType(sensorType);
}

std::int32_t SLHardwareConnector::getStateForSensorType(std::int32_t sensorType) const {
  if (!isDeviceConnected() || !antController_) return SLSensorConnectionStateNone;
  return antController_->getDeviceState(sensorType);
}

// Unlike the connect calls, this asks the controller even when no device is attached. The flag
// pointer may be null on the path without a controller, and a given flag is then set to false.
bool SLHardwareConnector::isSensorConnected_isSearching(std::int32_t sensorType, bool* isSearching) const {
  if (!antController_) {
    if (isSearching) *isSearching = false;
    return false;
  }
  return antController_->isDeviceConnected_isSearching(sensorType, isSearching);
}

// 0 works as the empty answer because ANT keeps device number 0 as the search wildcard.
std::uint16_t SLHardwareConnector::getDeviceId(std::int32_t sensorType) const {
  return antController_ ? antController_->deviceNumberForType(sensorType) : 0;
}

std::uint32_t SLHardwareConnector::getSensorConnectionStatus() const {
  return antController_ ? antController_->connectedSensors() : 0;
}

std::uint32_t SLHardwareConnector::getSensorDataStatus() const {
  return antController_ ? antController_->sensorsWithData() : 0;
}

// The type is used as a bit mask: with status 0x5, type 0x4 gives true and type 0x2 gives false.
// This only looks, so the bit stays set for the getter.
bool SLHardwareConnector::doesSensorHaveData(std::int32_t sensorType) const {
  return (getSensorDataStatus() & static_cast<std::uint32_t>(sensorType)) != 0;
}

float SLHardwareConnector::signalEfficiencyForSensorType_withNumber(std::int32_t sensorType,
                                                                    std::uint16_t deviceNumber) const {
  // A result of -1 tells a missing controller from an efficiency of 0.
  return antController_ ? antController_->signalEfficiencyForSensorType_withNumber(sensorType, deviceNumber) : -1.0f;
}

int SLHardwareConnector::availableChannelCount() const {
  if (!isDeviceConnected() || !antController_) return 0;
  return antController_->availableChannelCount();
}

// Reads and clears in one step, leaving other sensors' bits alone: from bits 0x5, taking 0x4
// stores 0x1 and returns true, and a second call returns false until new data arrives.
bool SLHardwareConnector::takeDataBit(std::int32_t sensorType) {
  if (!antController_) return false;
  const std::uint32_t bits = antController_->sensorsWithData();
  const auto bit = static_cast<std::uint32_t>(sensorType);
  antController_->setSensorsWithData(bits & ~bit);
  return (bits & bit) != 0;
}

// The pattern for all the data getters: the record is filled from the decoder even when nothing is
// new, and the result says whether data arrived since the last read. A false result with a decoder
// present therefore still comes with filled values.
bool SLHardwareConnector::getBikePowerData(SLBikePowerData* data) {
  // Leaving here skips takeDataBit, so a call with a null record does not use up the pending data.
  if (!bikePowerSensor_ || !data) return noData(data);
  bikePowerSensor_->getPowerData(data);
  return takeDataBit(SLSensorTypeBikePower);
}

bool SLHardwareConnector::getBikeSpeedData(SLSpeedData* data) {
  if (!bikeSpeedSensor_ || !data) return noData(data);
  bikeSpeedSensor_->getSpeedData(data);
  return takeDataBit(SLSensorTypeBikeSpeed);
}

bool SLHardwareConnector::getBikeCadenceData(SLCadenceData* data) {
  if (!bikeCadenceSensor_ || !data) return noData(data);
  bikeCadenceSensor_->getCadenceData(data);
  return takeDataBit(SLSensorTypeBikeCadence);
}

bool SLHardwareConnector::getBikeSpeedCadenceData(SLSpeedCadenceData* data) {
  if (!bikeSpeedCadenceSensor_ || !data) return noData(data);
  bikeSpeedCadenceSensor_->getSpeedCadenceData(data);
  return takeDataBit(SLSensorTypeBikeSpeedCadence);
}

bool SLHardwareConnector::getFootpodData(SLFootpodData* data) {
  if (!footpodSensor_ || !data) return noData(data);
  footpodSensor_->getFootpodData(data);
  return takeDataBit(SLSensorTypeFootpod);
}

bool SLHardwareConnector::getHeartrateData(SLHeartrateData* data) {
  if (!heartrateSensor_ || !data) return noData(data);
  heartrateSensor_->getHeartrateData(data);
  return takeDataBit(SLSensorTypeHeartrate);
}

bool SLHardwareConnector::getWeightScaleData(SLWeightScaleData* data) {
  if (!weightScaleSensor_ || !data) return noData(data);
  weightScaleSensor_->getWeightScaleData(data);
  return takeDataBit(SLSensorTypeWeightScale);
}

bool SLHardwareConnector::getCalorieData(SLCalorieData* data) {
  if (!calorieSensor_ || !data) return noData(data);
  calorieSensor_->getCalorieData(data);
  return takeDataBit(SLSensorTypeCalorimeter);
}

// True means the profile was handed to the decoder, not that the scale has received it.
bool SLHardwareConnector::setWeightScaleUserProfile(const SLWeightScaleUserProfile& profile) {
  if (!weightScaleSensor_) return false;
  weightScaleSensor_->setUserProfile(profile);
  return true;
}

// The 7 in the parameter is not enforced, since an array parameter is a plain pointer; the caller
// must supply that many bytes, and null is refused.
bool SLHardwareConnector::setBikePowerCalibration(const std::uint8_t calibration[7]) {
  if (!bikePowerSensor_ || !calibration) return false;
  bikePowerSensor_->setCalibration(calibration);
  return true;
}

bool SLHardwareConnector::setBikePowerCalibrationOffset(std::uint16_t offset) {
  if (!bikePowerSensor_) return false;
  // Here the decoder's own answer is passed on, so false can also mean that it refused the offset.
  return bikePowerSensor_->setCalibrationOffset(offset);
}

// ---------------------------------------------------------------------------------------------
// Sample timer

void SLHardwareConnector::setSampleRate(double seconds) {
  sampleRate_ = seconds;
  // Takes effect at once by replacing the running timer, and starts one even with no device
  // attached; the ticks stay silent until there is a session.
  startSampleTimer();
}

void SLHardwareConnector::resetSampleTimer() {
  stopSampleTimer();
  startSampleTimer();
}

// The old timer is dropped first so that two never tick together. The block captures a bare this,
// which holds only because the destructor drops the timer too.
void SLHardwareConnector::startSampleTimer() {
  sampleTimer_.reset();
  sampleTimer_ = ns::Timer::scheduledOn(ns::RunLoop::main(), sampleRate_, true, [this] { sampleTick(); });
}

void SLHardwareConnector::stopSampleTimer() { sampleTimer_.reset(); }

void SLHardwareConnector::sampleTick() {
  if (!hardwareController_ || !hardwareController_->hasSession()) return;
  // Reading the status does not clear it, so unread data is announced again on every tick until
  // its getter is called.
  const std::uint32_t status = getSensorDataStatus();
  // With the check on, ticks without data are swallowed; with it off, the delegate is called each
  // time and may get a status of 0.
  if (bSampleTimerDataCheck_ && status == 0) return;
  if (delegate_) delegate_->hardwareConnector_hasData(this, status);
}

// ---------------------------------------------------------------------------------------------
// Firmware

std::shared_ptr<SLFirmwareUpdater> SLHardwareConnector::getFirmwareUpdater() {
  return SLFirmwareUpdater::initWithHardwareController(hardwareController_);
}

void SLHardwareConnector::releaseFirmwareUpdater(const std::shared_ptr<SLFirmwareUpdater>& updater) {
  // Only the updater currently installed is removed, so releasing an older one late does not take
  // away its replacement.
  if (hardwareController_ && hardwareController_->firmwareUpdater() == updater) {
    hardwareController_->setFirmwareUpdater(nullptr);
  }
}

}  // namespace sl
