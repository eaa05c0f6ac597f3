// Raw ANT access through the connector, for callers that speak ANT themselves.
#include "connector/SLHardwareConnector.h"

namespace sl {

// Without a controller the answer is the channel count, because 0 is a real ANT channel number and
// could not stand for none. Compare against it before using the result as a channel.
std::uint8_t SLHardwareConnector::channelNumberForSensorType(std::int32_t sensorType) const {
  return antController_ ? antController_->channelNumberForSensorType(sensorType) : kSLAntChannelCount;
}

// Without a controller the result is false and the caller's message is left untouched.
bool SLHardwareConnector::getLastAntMessage(SLAntMessage* message) {
  return antController_ && antController_->getLastAntMessage(message);
}

bool SLHardwareConnector::getLastAntMessage_fromChannelNumber(SLAntMessage* message, std::uint8_t channelNumber) {
  return antController_ && antController_->getLastAntMessage_fromChannelNumber(message, channelNumber);
}

// Does nothing without a controller and reports nothing back, so a caller cannot tell from here
// whether the receiver was installed.
void SLHardwareConnector::initializeAdvancedMode(SLAntReceiverDelegate* receiver) {
  if (antController_) antController_->initializeAdvancedMode(receiver);
}

bool SLHardwareConnector::sendAntMessage(const std::uint8_t* message, std::size_t size) {
  return antController_ && antController_->sendAntMessage(message, size);
}

bool SLHardwareConnector::sendAntMessage_onChannelNumber(const std::uint8_t* message, std::size_t size,
                                                         std::uint8_t channelNumber) {
  return antController_ && antController_->sendAntMessage_onChannelNumber(message, size, channelNumber);
}

}  // namespace sl
