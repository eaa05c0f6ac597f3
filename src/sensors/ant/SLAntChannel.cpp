/*
 * Runs one ANT radio channel from unassigned to tracking a sensor and back, as a state machine
 * driven by the chip's answers. In the setup sequence each command goes out when the one before it
 * is acknowledged, and the answers arrive through processMessage. channelMode holds what the
 * channel is trying to do, channelState what the chip is believed to be doing, and connectionState
 * how far setup has got. A one-second watchdog retries or asks for the status when nothing is
 * heard. Sensor data goes to a decoder created once the device is identified. The ANT-FS channel
 * instead rebuilds the serial frame and hands it to its own SLAntFS.
 */
#include "ant/SLAntChannel.h"

#include <bit>

#include "ant/SLAntDevice.h"
#include "ant/SLAntInterface.h"
#include "antfs/SLAntFS.h"

namespace sl {

namespace {

// Message ids. In a kMsgResponse message, byte 3 carries one of these again, to name the command
// being answered.
constexpr std::uint8_t kMsgResponse = 0x40;
constexpr std::uint8_t kMsgUnassign = 0x41;
constexpr std::uint8_t kMsgAssign = 0x42;
constexpr std::uint8_t kMsgPeriod = 0x43;
constexpr std::uint8_t kMsgSearchTimeout = 0x44;
constexpr std::uint8_t kMsgRFFrequency = 0x45;
constexpr std::uint8_t kMsgOpen = 0x4B;
constexpr std::uint8_t kMsgClose = 0x4C;
constexpr std::uint8_t kMsgBroadcast = 0x4E;
constexpr std::uint8_t kMsgAcknowledged = 0x4F;
constexpr std::uint8_t kMsgBurst = 0x50;
constexpr std::uint8_t kMsgChannelId = 0x51;
constexpr std::uint8_t kMsgChannelStatus = 0x52;

// Codes found in byte 4 of a kMsgResponse message, where 0 means the command succeeded.
constexpr std::uint8_t kEventSearchTimeout = 0x01;
constexpr std::uint8_t kEventRxFail = 0x02;
constexpr std::uint8_t kEventChannelClosed = 0x07;
constexpr std::uint8_t kEventRxFailGoToSearch = 0x08;
constexpr std::uint8_t kChannelInWrongState = 0x15;
constexpr std::uint8_t kChannelNotOpened = 0x16;
constexpr std::uint8_t kChannelIdNotSet = 0x18;

// Counted in watchdog ticks of one second, and only while the channel is confirmed as searching or
// tracking.
constexpr int kSilentTicksBeforeStatus = 30;

}  // namespace

SLAntChannel::SLAntChannel(SLAntChannelDelegate* delegate, std::uint8_t channelNumber)
    : delegate_(delegate), channelNumber_(channelNumber) {
  // A new channel starts as a closed one does: known to be unassigned.
  channelStatus_.channelStateConfirmed = 1;
}

SLAntChannel::~SLAntChannel() = default;

bool SLAntChannel::configureChannel_forSensorType(SLAntChannelConfig* config, std::int32_t sensorType) {
  // The period is in units of 1/32768 s, so 8192 gives exactly 4 messages a second and 8070 about
  // 4.06. It has to match the sensor's own period for the channel to stay in step with it.
  std::uint16_t period;
  switch (sensorType) {
    case SLSensorTypeBikePower: period = 8182; break;
    case SLSensorTypeBikeSpeed: period = 8118; break;
    case SLSensorTypeBikeCadence: period = 8102; break;
    case SLSensorTypeBikeSpeedCadence: period = 8086; break;
    case SLSensorTypeFootpod: period = 8134; break;
    case SLSensorTypeHeartrate: period = 8070; break;
    case SLSensorTypeWeightScale: period = 8192; break;
    case SLSensorTypeCalorimeter: period = 8192; break;
    default: return false;
  }
  // A null config turns the call into a test of whether the sensor type has a profile;
  // connectSensorType_withNumber uses it that way before it changes any state.
  if (!config) return true;
  config->connectToDeviceType = SLAntDevice::deviceTypeFromSensorType(sensorType);
  config->channelPeriod = period;
  // ANT counts this timeout in steps of 2.5 s, so 12 is 30 s. When it runs out, processResponse
  // opens the channel again.
  config->searchTimeout = 12;
  return true;
}

void SLAntChannel::setAntInterface(std::shared_ptr<SLAntInterface> antInterface) {
  antInterface_ = std::move(antInterface);
}

// The device number survives a lost signal and is cleared only when a close ends, so a channel
// looking again for its known sensor still counts as connected, not as searching.
bool SLAntChannel::isConnected() const {
  const auto mode = channelStatus_.channelMode;
  return (mode == SLAntChannelModeSearch || mode == SLAntChannelModeConnected) &&
         channelStatus_.connectedDeviceNumber != 0;
}

bool SLAntChannel::isSearching() const {
  const auto mode = channelStatus_.channelMode;
  return (mode == SLAntChannelModeSearch || mode == SLAntChannelModeConnected) &&
         channelStatus_.connectedDeviceNumber == 0;
}

bool SLAntChannel::connectSensorType_withNumber(std::int32_t sensorType, std::uint16_t deviceNumber) {
  // A type without a channel profile would search for any device at all.
  if (channelStatus_.channelMode != SLAntChannelModeIdle || !configureChannel_forSensorType(nullptr, sensorType)) {
    return false;
  }
  channelStatus_.channelMode = SLAntChannelModeSearch;
  channelStatus_.connectedSensorType = sensorType;
  configureChannel_forSensorType(&channelConfig_, sensorType);
  // Must follow configureChannel_forSensorType, which fills in the other settings but not the
  // number. Device number 0 is the ANT wildcard: any sensor of the configured type matches.
  channelConfig_.connectToDeviceNumber = deviceNumber;
  signalMeter_ = 0;
  beginSearchMode();
  return true;
}

void SLAntChannel::beginSearchMode() {
  channelStatus_.channelMode = SLAntChannelModeSearch;
  channelStatus_.connectionState = 0;
  // Assigning works only on a channel known to be unassigned. Otherwise resetState, with the mode
  // already set to search, sends an unassign, and its success answer leads back here with the
  // state confirmed.
  if (channelStatus_.channelState == SLAntChannelStateUnassigned && channelStatus_.channelStateConfirmed) {
    if (antInterface_) antInterface_->ANT_AssignChannel_channelType_networkNumber(channelNumber_, 0, 0);
  } else {
    resetState();
  }
  // Counts the command just sent as activity, so the first watchdog tick does not reset a setup
  // that has barely begun.
  gotMessage_ = true;
  startWatchdog();
}

void SLAntChannel::sendRFFrequency() {
  if (antInterface_) antInterface_->ANT_ChannelRFFreq_freq(channelNumber_, kSLAntRFFrequency);
}

bool SLAntChannel::processResponseSearchMode(const SLAntMessage& m) {
  // Only success codes move the setup forward; a failure or event code goes on to the general
  // switch in processResponse.
  if (m.at(4) != 0) return false;
  SLAntInterface* ant = antInterface_.get();
  // Each answer triggers the next command: assign, channel ID, RF frequency, search timeout,
  // period, open. connectionState counts the steps done, from 1 after assign to 6 after open;
  // RetChannelID later brings it to 7.
  switch (m.at(3)) {
    case kMsgUnassign:
      channelStatus_.channelState = SLAntChannelStateUnassigned;
      channelStatus_.channelStateConfirmed = 1;
      beginSearchMode();
      return true;
    case kMsgAssign:
      channelStatus_.connectionState = 1;
      channelStatus_.channelState = SLAntChannelStateAssigned;
      channelStatus_.channelStateConfirmed = 1;
      if (ant) {
        ant->ANT_SetChannelId_deviceNumber_deviceType_transmitType(channelNumber_, channelConfig_.connectToDeviceNumber,
                                                                   channelConfig_.connectToDeviceType, 0);
      }
      return true;
    case kMsgChannelId:
      channelStatus_.connectionState = 2;
      sendRFFrequency();
      return true;
    case kMsgRFFrequency:
      channelStatus_.connectionState = 3;
      if (ant) ant->ANT_SetChannelSearchTimeout_searchTimeout(channelNumber_, channelConfig_.searchTimeout);
      return true;
    case kMsgSearchTimeout:
      channelStatus_.connectionState = 4;
      if (ant) ant->ANT_ChannelPeriod_period(channelNumber_, channelConfig_.channelPeriod);
      return true;
    case kMsgPeriod:
      channelStatus_.connectionState = 5;
      if (ant) ant->ANT_OpenChannel(channelNumber_);
      return true;
    case kMsgOpen:
      channelStatus_.channelState = SLAntChannelStateSearching;
      channelStatus_.channelStateConfirmed = 1;
      searchTicks_ = 0;
      channelStatus_.connectionState = 6;
      // Connected here means the channel is open. No sensor need have been heard yet, and
      // isConnected stays false until a device number is known.
      channelStatus_.channelMode = SLAntChannelModeConnected;
      return true;
    default: return false;
  }
}

// The normal order is close, channel-closed event, unassign, unassign answer, endCloseMode. A
// channel that was not open has no such event to wait for, so kChannelNotOpened goes straight to
// the unassign.
bool SLAntChannel::processResponseCloseMode(const SLAntMessage& m) {
  const std::uint8_t answered = m.at(3);
  const std::uint8_t code = m.at(4);
  if (code == 0 && answered == kMsgUnassign) {
    endCloseMode();
    return true;
  }
  if (code == 0 && answered == kMsgClose) return true;  // the channel-closed event follows
  if (code == kEventChannelClosed || code == kChannelNotOpened) {
    if (antInterface_) antInterface_->ANT_UnAssignChannel(channelNumber_);
    return true;
  }
  return false;
}

// The handler for the current mode looks first. That order matters for the channel-closed event:
// during a close it must lead to the unassign, while the switch below would open the channel
// again.
bool SLAntChannel::processResponse(const SLAntMessage& m) {
  bool handled = false;
  if (channelStatus_.channelMode == SLAntChannelModeSearch) {
    handled = processResponseSearchMode(m);
  } else if (channelStatus_.channelMode == SLAntChannelModeClose) {
    handled = processResponseCloseMode(m);
  }
  if (handled) return true;
  switch (m.at(4)) {
    case kEventSearchTimeout:
    case kEventChannelClosed:
    case kChannelNotOpened:
      searchingAgain();
      if (antInterface_) antInterface_->ANT_OpenChannel(channelNumber_);
      return true;
    // processMessage has already shifted in a 1 for this very message; clearing it turns the miss
    // into a 0 in the signal history.
    case kEventRxFail: signalMeter_ &= ~1u; return true;
    case kEventRxFailGoToSearch:
      channelStatus_.channelState = SLAntChannelStateSearching;
      channelStatus_.channelStateConfirmed = 1;
      searchTicks_ = 0;
      searchingAgain();
      return true;
    case kChannelInWrongState:
      // The chip's state differs from what was assumed, so it is marked unconfirmed until the
      // status answer reaches updateChannelState.
      channelStatus_.channelStateConfirmed = 0;
      if (antInterface_) antInterface_->ANT_RequestMessage_msgId(channelNumber_, kMsgChannelStatus);
      return true;
    // Can follow when updateChannelState resumes an assigned channel at the RF frequency step,
    // which skips the channel ID. Starting over from unassign sends the ID in its turn.
    case kChannelIdNotSet:
      channelStatus_.channelMode = SLAntChannelModeSearch;
      resetState();
      return true;
    default: return false;
  }
}

void SLAntChannel::processMessage(const std::uint8_t* message, std::size_t size) {
  // A shift register of recent reception with the newest message in the lowest bit;
  // signalEfficiency counts its ones.
  signalMeter_ = signalMeter_ * 2 + 1;
  hasMessage_ = true;
  // The low five bits are the channel number; in burst messages the upper three carry a sequence
  // number and have to be masked off.
  if (!message || size < 3 || (message[2] & 0x1F) != channelNumber_) return;
  lastAntMessage_ = SLAntMessage::fromBytes(message, size);
  gotMessage_ = true;
  const SLAntMessage& m = lastAntMessage_;
  switch (m.messageId) {
    case kMsgBroadcast:
    case kMsgAcknowledged:
    case kMsgBurst:
      searchTicks_ = 0;
      // Data is no progress towards closing. With the flag cleared, the watchdog can still send
      // the close again while the sensor keeps transmitting.
      if (channelStatus_.channelMode == SLAntChannelModeClose) {
        // Taken up, a sensor heard while closing reopened the channel when the chip reported it closed.
        gotMessage_ = false;
      } else if (channelStatus_.connectedDeviceNumber == 0 || channelStatus_.connectionState != 7) {
        // Heard a sensor before knowing which one, or since the channel searched again and may have
        // found another: ask for its channel ID first.
        channelStatus_.channelState = SLAntChannelStateTracking;
        channelStatus_.channelStateConfirmed = 1;
        channelStatus_.connectionState = 6;
        channelStatus_.channelMode = SLAntChannelModeConnected;
        if (antInterface_) antInterface_->ANT_RequestMessage_msgId(channelNumber_, kMsgChannelId);
      } else {
        // The decoder takes the message before the delegate is told, so the delegate is called
        // with the decoder already fed. If the type has no decoder, the delegate is still told.
        if (connectedDevice_) connectedDevice_->processMessage(m);
        if (delegate_) delegate_->antChannel_hasData(this, channelStatus_.connectedSensorType);
      }
      break;
    case kMsgChannelId: RetChannelID(m); break;
    case kMsgChannelStatus:
      channelStatus_.channelState = m.at(3);
      channelStatus_.channelStateConfirmed = 1;
      updateChannelState();
      break;
    case kMsgResponse:
      // The decoder may claim answers to commands of its own; the channel's state machine then
      // never sees them.
      if (connectedDevice_ && connectedDevice_->processResponse(m)) break;
      processResponse(m);
      break;
    default: break;
  }
}

void SLAntChannel::RetChannelID(const SLAntMessage& m) {
  const std::uint16_t deviceNumber = m.le16(3);
  const std::uint8_t deviceType = m.at(5);
  // An answer that comes after a close began (a request still in flight) must not
  // take the channel back from closing or out of idle.
  const std::int32_t mode = channelStatus_.channelMode;
  if (mode != SLAntChannelModeSearch && mode != SLAntChannelModeConnected) return;
  // Data heard before the first answer asks again, so answers can come twice, and a
  // search finds the same device again. The device already identified here keeps its
  // decoder (the one its owner was given) and is not announced again.
  if (connectedDevice_ && deviceNumber == channelStatus_.connectedDeviceNumber &&
      deviceType == channelConfig_.connectToDeviceType) {
    // The same sensor was found again after a loss: connectionState goes from 6 back to 7 and data
    // flows to the existing decoder.
    if (channelStatus_.connectionState != 7) identifiedDevice();
    return;
  }
  if (deviceNumber != 0 && deviceType == channelConfig_.connectToDeviceType) {
    auto device = SLAntDevice::decoderForSensorType(channelStatus_.connectedSensorType);
    if (device) {
      device->setAntInterface(antInterface_);
      device->setChannelNumber(channelNumber_);
    }
    connectedDevice_ = device;
    transmissionType_ = m.at(6);
    identifiedDevice();
    // Set before the delegate is called, so isConnected is already true inside the callback. The
    // device passed on may be null if the type has no decoder.
    channelStatus_.connectedDeviceNumber = deviceNumber;
    if (delegate_) delegate_->antChannel_connectedDevice_withId(this, device, deviceNumber);
  } else {
    // No device yet, or one of the wrong type: the channel is unassigned and set up again from the
    // start.
    channelStatus_.channelMode = SLAntChannelModeSearch;
    resetState();
  }
}

void SLAntChannel::identifiedDevice() {
  channelStatus_.channelState = SLAntChannelStateTracking;
  channelStatus_.channelStateConfirmed = 1;
  channelStatus_.connectionState = 7;
  channelStatus_.channelMode = SLAntChannelModeConnected;
}

// Dropping from 7 to 6 makes the next data message ask for the channel ID again, as another sensor
// may have been picked up. Lower values are setup steps still under way and are left alone.
void SLAntChannel::searchingAgain() {
  if (channelStatus_.connectionState == 7) channelStatus_.connectionState = 6;
}

// Brings the mode into line with the state the chip has just reported, picking up the setup or the
// close at the matching step.
void SLAntChannel::updateChannelState() {
  const std::uint8_t state = channelStatus_.channelState;
  const bool confirmed = channelStatus_.channelStateConfirmed != 0;
  switch (channelStatus_.channelMode) {
    case SLAntChannelModeSearch:
      if (state == SLAntChannelStateSearching && confirmed) {
        searchTicks_ = 0;
        channelStatus_.connectionState = 6;
        channelStatus_.channelMode = SLAntChannelModeConnected;
      } else if (state == SLAntChannelStateAssigned && confirmed) {
        channelStatus_.connectionState = 2;
        sendRFFrequency();
      } else if (state == SLAntChannelStateUnassigned && confirmed) {
        beginSearchMode();
      }
      break;
    case SLAntChannelModeConnected:
      if (state == SLAntChannelStateSearching) {
        searchingAgain();
      } else if (state != SLAntChannelStateTracking) {
        // The chip no longer has the channel open, so the whole setup has to run again.
        channelStatus_.channelMode = SLAntChannelModeSearch;
        channelStatus_.channelStateConfirmed = 0;
        resetState();
      }
      break;
    case SLAntChannelModeClose:
      if (state == SLAntChannelStateUnassigned && confirmed) {
        endCloseMode();
      } else if (state == SLAntChannelStateAssigned && confirmed) {
        // Already closed, but the unassign is still due. In a state that is still open nothing is
        // sent here; the watchdog repeats the close.
        if (antInterface_) antInterface_->ANT_UnAssignChannel(channelNumber_);
      }
      break;
    default: break;
  }
}

// Sends one recovery command for the current mode: close again, ask for the status, or unassign to
// restart the setup. An idle channel sends nothing.
void SLAntChannel::resetState() {
  switch (channelStatus_.channelMode) {
    case SLAntChannelModeClose:
      channelStatus_.channelStateConfirmed = 0;
      beginCloseMode();
      break;
    case SLAntChannelModeConnected:
      channelStatus_.channelStateConfirmed = 0;
      if (antInterface_) antInterface_->ANT_RequestMessage_msgId(channelNumber_, kMsgChannelStatus);
      break;
    case SLAntChannelModeSearch:
      channelStatus_.channelStateConfirmed = 0;
      if (antInterface_) antInterface_->ANT_UnAssignChannel(channelNumber_);
      break;
    default: break;
  }
  // Gives the chip time to answer. The next tick only clears this flag, so an unanswered command
  // is repeated on the second tick, about two seconds later.
  gotMessage_ = true;
}

void SLAntChannel::startWatchdog() {
  // The callback holds a plain this, so the timer must not outlive the channel; endCloseMode and
  // releaseChannel both stop it.
  watchdogTimer_ = ns::Timer::scheduled(1.0, true, [this] { onWatchdogTick(); });
}

void SLAntChannel::stopWatchdog() {
  if (watchdogTimer_) watchdogTimer_->invalidate();
  watchdogTimer_.reset();
}

void SLAntChannel::onWatchdogTick() {
  if (gotMessage_) {
    gotMessage_ = false;
    return;
  }
  // A silent second counts as about four missed messages at these channel periods. A full meter
  // falls from 32 ones to 28, or 0.875, and reaches 0 after eight such ticks.
  signalMeter_ <<= 4;
  const std::uint8_t state = channelStatus_.channelState;
  if (channelStatus_.channelMode == SLAntChannelModeConnected &&
      (state == SLAntChannelStateSearching || state == SLAntChannelStateTracking) &&
      channelStatus_.channelStateConfirmed) {
    // An open channel may be quiet for a while: the 31st silent tick without sensor data in
    // between asks for the status. In any other state the tick acts at once.
    if (++searchTicks_ > kSilentTicksBeforeStatus) {
      resetState();
      searchTicks_ = 0;
    }
  } else {
    resetState();
  }
}

// Only starts the close; its end is reported through antChannel_closedChannelForType. The decoder
// is dropped right away, and false means a close was already running.
bool SLAntChannel::closeChannel() {
  connectedDevice_.reset();
  if (channelStatus_.channelMode == SLAntChannelModeClose) return false;
  beginCloseMode();
  return true;
}

void SLAntChannel::beginCloseMode() {
  channelStatus_.channelMode = SLAntChannelModeClose;
  if (antInterface_) antInterface_->ANT_CloseChannel(channelNumber_);
  gotMessage_ = true;
}

void SLAntChannel::endCloseMode() {
  stopWatchdog();
  // Saved first, because the delegate needs the type after the status has been wiped.
  const std::int32_t formerType = channelStatus_.connectedSensorType;
  channelConfig_ = {};
  channelStatus_ = {};
  // Lets the next connect assign the channel directly rather than unassign it first.
  channelStatus_.channelStateConfirmed = 1;
  connectedDevice_.reset();
  if (delegate_) delegate_->antChannel_closedChannelForType(this, formerType);
}

// Cuts the channel off without sending anything to the chip or calling the delegate; an orderly
// shutdown is closeChannel.
void SLAntChannel::releaseChannel() {
  stopWatchdog();
  antInterface_.reset();
  connectedDevice_.reset();
  delegate_ = nullptr;
}

// Reading clears the flag, so a second call with nothing new returns false, though it still copies
// out the last message.
bool SLAntChannel::getLastAntMessage(SLAntMessage* message) {
  if (message) *message = lastAntMessage_;
  const bool had = hasMessage_;
  hasMessage_ = false;
  return had;
}

bool SLAntChannel::sendAntMessage(const std::uint8_t* message, std::size_t size) {
  return antInterface_ && antInterface_->SendAntMessage(message, size);
}

// The share of ones among 32 bits, from 0 to 1: 16 ones times 0.03125 gives 0.5.
float SLAntChannel::signalEfficiency() const { return static_cast<float>(std::popcount(signalMeter_)) * 0.03125f; }

// ---------------------------------------------------------------------------------------------
// SLAntFSChannel

SLAntFSChannel::SLAntFSChannel(SLAntChannelDelegate* delegate, std::uint8_t channelNumber)
    : SLAntChannel(delegate, channelNumber), antFS_(std::make_unique<SLAntFS>(channelNumber)) {
  // Not being idle, this channel makes connectSensorType_withNumber return false.
  channelStatus_.channelMode = SLAntChannelModeSearch;
}

SLAntFSChannel::~SLAntFSChannel() = default;

void SLAntFSChannel::setAntInterface(std::shared_ptr<SLAntInterface> antInterface) {
  SLAntChannel::setAntInterface(antInterface);
  antFS_->setAntInterface(std::move(antInterface));
}

// Replaces the base handling entirely, so the decoder, signal meter and channel modes play no part
// here. The length byte counts neither itself nor the message id, hence the 2 added to it.
void SLAntFSChannel::processMessage(const std::uint8_t* message, std::size_t size) {
  if (!message || size < 2) return;
  const std::size_t messageBytes = static_cast<std::size_t>(message[0]) + 2;
  // Sync byte + message + checksum must fit the buffer, and the length byte must
  // agree with what was received.
  if (messageBytes != size || messageBytes + 2 > sizeof aucRxBuffer_) return;
  aucRxBuffer_[0] = 0xA4;
  // The checksum is the XOR of every byte before it, sync included. For the message 01 4C 00 it
  // runs A4, A5, E9, E9, and the frame becomes A4 01 4C 00 E9.
  std::uint8_t checksum = 0xA4;
  for (std::size_t i = 0; i < messageBytes; ++i) {
    aucRxBuffer_[1 + i] = message[i];
    checksum ^= message[i];
  }
  aucRxBuffer_[1 + messageBytes] = checksum;
  antFS_->processMessage(aucRxBuffer_, messageBytes + 2);
}

void SLAntFSChannel::startAntFS() { antFS_->startAntFS(); }

void SLAntFSChannel::closeAntFS() { antFS_->close(); }

bool SLAntFSChannel::connectToDevice(const SL_ANTFS_CHANNEL_CONFIG_T& settings) {
  return antFS_->connectToDevice(settings);
}

}  // namespace sl
