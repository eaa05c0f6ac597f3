/*
 * Keeps a pool of channel objects indexed by ANT channel number and answers requests by scanning
 * or indexing it. Received bytes go through processMessage to one channel, or to a receiver in
 * advanced mode. Channels report back through the antChannel_ callbacks, which maintain two bit
 * masks of sensor types and pass connects and closes to the delegate. Outgoing messages arrive
 * through the two antInterface_ callbacks, which lend the buffer and then forward the finished
 * bytes. The constructor runs reset(), so the lookups can dereference each pool entry without a
 * null check.
 */
#include "ant/SLAntController.h"

#include "ant/SLAntDevice.h"
#include "dongle/SLHardwareController.h"

namespace sl {

SLAntController::SLAntController(SLAntControllerDelegate* delegate)
    : delegate_(delegate), antInterface_(std::make_shared<SLAntInterface>(this)) {
  // The interface must exist by now, because reset() hands it to each new channel.
  reset();
}

SLAntController::~SLAntController() {
  // Decoders may keep the interface longer than this controller: it must not call back here.
  antInterface_->setDelegate(nullptr);
  for (auto& channel : channelPool_) {
    if (channel) channel->releaseChannel();
  }
}

void SLAntController::reset() {
  connectedSensors_ = 0;
  sensorsWithData_ = 0;
  for (int i = 0; i < kSLAntChannelCount; ++i) {
    // The entry is empty when the constructor calls this. Later, the old channel is released
    // before a new object takes over its number, since others may still hold a pointer to the old
    // one.
    if (channelPool_[i]) channelPool_[i]->releaseChannel();
    auto channel = std::make_shared<SLAntChannel>(this, static_cast<std::uint8_t>(i));
    channel->setAntInterface(antInterface_);
    channelPool_[i] = std::move(channel);
  }
}

SLAntChannel* SLAntController::channel(int number) const {
  return number >= 0 && number < kSLAntChannelCount ? channelPool_[number].get() : nullptr;
}

SLAntChannel* SLAntController::firstChannelOfType(std::int32_t sensorType) const {
  for (const auto& c : channelPool_) {
    if (c->connectedSensorType() == sensorType) return c.get();
  }
  return nullptr;
}

// One channel serves a type at a time: a second request is refused even when its deviceNumber
// differs from the first.
std::int32_t SLAntController::connectSensorType_withNumber(std::int32_t sensorType, std::uint16_t deviceNumber) {
  for (const auto& c : channelPool_) {
    if (c->connectedSensorType() == sensorType && (c->isConnected() || c->isSearching())) {
      return SLConnectResultAlreadyConnected;
    }
  }
  SLAntChannel* free = getFreeChannel();
  if (!free) return SLConnectResultNoChannelAvailable;
  if (!free->connectSensorType_withNumber(sensorType, deviceNumber)) return SLConnectResultChannelStateError;
  return SLConnectResultSuccess;
}

std::int32_t SLAntController::disconnectSensorType_withNumber(std::int32_t sensorType, std::uint16_t deviceNumber) {
  SLAntChannel* target = nullptr;
  for (const auto& c : channelPool_) {
    if (c->connectedSensorType() == sensorType && c->isConnected() && c->connectedDeviceNumber() == deviceNumber) {
      target = c.get();
      break;
    }
  }
  // No connected sensor has this number, so a search for the type is closed instead. deviceNumber
  // is not compared here, because a search may have been started with 0 and have no number to
  // match.
  if (!target) {
    for (const auto& c : channelPool_) {
      if (c->connectedSensorType() == sensorType && c->isSearching()) {
        target = c.get();
        break;
      }
    }
  }
  if (!target) return SLConnectResultNotFound;
  target->closeChannel();
  return SLConnectResultSuccess;
}

std::int32_t SLAntController::disconnectSensorsOfType(std::int32_t sensorType) {
  bool any = false;
  for (const auto& c : channelPool_) {
    // Every mode but idle counts, so a channel that is already closing also gives success.
    if (c->connectedSensorType() == sensorType && !c->isAvailable()) {
      c->closeChannel();
      any = true;
    }
  }
  return any ? SLConnectResultSuccess : SLConnectResultNotFound;
}

SLAntChannel* SLAntController::channelForSensorType_withNumber(std::int32_t sensorType,
                                                               std::uint16_t deviceNumber) const {
  for (const auto& c : channelPool_) {
    if (c->connectedSensorType() != sensorType) continue;
    // Number 0 takes the lowest-numbered channel of the type, whatever its mode.
    if (deviceNumber == 0 || c->connectedDeviceNumber() == deviceNumber) return c.get();
  }
  return nullptr;
}

// Returns the lowest-numbered idle channel without reserving it: a second call gives the same one
// until it leaves idle mode.
SLAntChannel* SLAntController::getFreeChannel() const {
  for (const auto& c : channelPool_) {
    if (c->isAvailable()) return c.get();
  }
  return nullptr;
}

int SLAntController::availableChannelCount() const {
  int n = 0;
  for (const auto& c : channelPool_) n += c->isAvailable() ? 1 : 0;
  return n;
}

std::uint8_t SLAntController::channelNumberForSensorType(std::int32_t sensorType) const {
  SLAntChannel* c = firstChannelOfType(sensorType);
  // The fallback is one past the last index, so channel() turns it into nullptr and a send to that
  // number returns false.
  return c ? c->channelNumber() : kSLAntChannelCount;
}

std::uint16_t SLAntController::deviceNumberForType(std::int32_t sensorType) const {
  SLAntChannel* c = firstChannelOfType(sensorType);
  if (!c) return 0;
  // Until a sensor has been identified, this falls back to the number asked for, which is 0 when
  // the search accepts any device.
  return c->connectedDeviceNumber() ? c->connectedDeviceNumber() : c->specifiedDeviceNumber();
}

bool SLAntController::isDeviceConnected_isSearching(std::int32_t sensorType, bool* isSearching) const {
  SLAntChannel* c = firstChannelOfType(sensorType);
  if (isSearching) *isSearching = c && c->isSearching();
  return c && c->isConnected();
}

std::int32_t SLAntController::getDeviceState(std::int32_t sensorType) const {
  SLAntChannel* c = firstChannelOfType(sensorType);
  if (!c) return SLSensorConnectionStateNone;
  // Closing is tested first, so it takes precedence over the connected and searching answers.
  if (c->isDisconnecting()) return SLSensorConnectionStateDisconnecting;
  if (c->isConnected()) return SLSensorConnectionStateConnected;
  if (c->isSearching()) return SLSensorConnectionStateSearching;
  return SLSensorConnectionStateNone;
}

float SLAntController::signalEfficiencyForSensorType_withNumber(std::int32_t sensorType,
                                                                std::uint16_t deviceNumber) const {
  SLAntChannel* c = channelForSensorType_withNumber(sensorType, deviceNumber);
  // 0 is a possible share of received slots, so a missing channel needs a negative value.
  return c ? c->signalEfficiency() : -1.0f;
}

std::shared_ptr<SLAntFSChannel> SLAntController::getAntFSChannel() {
  SLAntChannel* free = getFreeChannel();
  if (!free) return nullptr;
  // Copied now because replacing the pool entry below may destroy the object that free points to.
  const std::uint8_t number = free->channelNumber();
  auto fs = std::make_shared<SLAntFSChannel>(this, number);
  fs->setAntInterface(antInterface_);
  channelPool_[number]->releaseChannel();
  // The pool and the caller now share ownership. This channel never counts as available, so the
  // slot stays taken until reset() puts an ordinary channel back.
  channelPool_[number] = fs;
  return fs;
}

bool SLAntController::sendAntMessage(const std::uint8_t* message, std::size_t size) {
  return antInterface_->SendAntMessage(message, size);
}

bool SLAntController::sendAntMessage_onChannelNumber(const std::uint8_t* message, std::size_t size,
                                                     std::uint8_t channelNumber) {
  SLAntChannel* c = channel(channelNumber);
  return c && c->sendAntMessage(message, size);
}

bool SLAntController::getLastAntMessage(SLAntMessage* message) {
  // The copy is made even when nothing new has come; the return value alone tells whether the
  // message is fresh. hasMessage_ is set only in advanced mode.
  if (message) *message = lastAntMessage_;
  const bool had = hasMessage_;
  hasMessage_ = false;
  return had;
}

bool SLAntController::getLastAntMessage_fromChannelNumber(SLAntMessage* message, std::uint8_t channelNumber) {
  SLAntChannel* c = channel(channelNumber);
  return c && c->getLastAntMessage(message);
}

// Passing nullptr returns to normal routing. The receiver is held as a raw pointer, so it must
// stay alive until it is replaced or cleared here.
void SLAntController::initializeAdvancedMode(SLAntReceiverDelegate* receiver) {
  advancedMode_ = receiver != nullptr;
  rxDelegate_ = receiver;
}

void SLAntController::processMessage(const std::uint8_t* message, std::size_t size) {
  // The length byte counts neither itself nor the id: a message with length byte 9 must be 11
  // bytes long. The size test comes first so that message[0] can be read.
  if (!message || size < 2 || static_cast<std::size_t>(message[0]) + 2 != size) return;
  if (advancedMode_) {
    lastAntMessage_ = SLAntMessage::fromBytes(message, size);
    hasMessage_ = true;
    if (rxDelegate_) rxDelegate_->antMessageReceived(lastAntMessage_);
    return;
  }
  if (size < 3) return;
  // In ANT burst messages the top three bits of this byte carry a sequence number, so only the low
  // five name the channel: 0x62 gives channel 2.
  const int number = message[2] & 0x1F;
  if (number >= kSLAntChannelCount) return;
  // The channel may be replaced while it works (ANT-FS); keep it alive meanwhile.
  std::shared_ptr<SLAntChannel> target = channelPool_[number];
  target->processMessage(message, size);
}

void SLAntController::antChannel_connectedDevice_withId(SLAntChannel* channel, std::shared_ptr<SLAntDevice> device,
                                                        std::uint16_t deviceNumber) {
  (void)deviceNumber;
  const std::int32_t type = channel->connectedSensorType();
  // Sensor types are single bits, so they can be combined in one word. The bit is set before the
  // delegate is called, so the delegate already sees the new state.
  connectedSensors_ |= static_cast<std::uint32_t>(type);
  if (delegate_) delegate_->antController_connectedDevice_ofType(this, std::move(device), type);
}

void SLAntController::antChannel_closedChannelForType(SLAntChannel* channel, std::int32_t sensorType) {
  (void)channel;
  connectedSensors_ &= ~static_cast<std::uint32_t>(sensorType);
  if (delegate_) delegate_->antController_disconnectedSensorType(this, sensorType);
}

void SLAntController::antChannel_hasData(SLAntChannel* channel, std::int32_t sensorType) {
  (void)channel;
  // Bits accumulate here until setSensorsWithData() or reset() overwrites them; closing a channel
  // does not clear its bit.
  sensorsWithData_ |= static_cast<std::uint32_t>(sensorType);
}

void SLAntController::antInterface_getTxBuffer(SLAntInterface* antInterface, std::uint8_t** buffer) {
  (void)antInterface;
  if (buffer) *buffer = aucAntTxBuffer_;
}

void SLAntController::antInterface_transmitData(SLAntInterface* antInterface, const std::uint8_t* buffer,
                                                std::size_t size) {
  (void)antInterface;
  if (!buffer || size < 1) return;
  // The message states its own length, so bytes beyond it in a larger buffer are not sent, and a
  // buffer too short for it is dropped.
  const std::size_t length = static_cast<std::size_t>(buffer[0]) + 2;
  if (length > size) return;
  // Without a live hardware controller the message is dropped silently, so a true result from a
  // builder means handed over, not delivered.
  if (auto hardware = hardwareController_.lock()) hardware->Anlink_HostAntTransfer_withLength(buffer, length);
}

}  // namespace sl
