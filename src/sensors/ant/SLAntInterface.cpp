/*
 * Turns each ANT command into bytes in the delegate's buffer and passes them straight back to the
 * delegate. The named builders differ only in message id and payload and share build(), while
 * SendAntMessage copies a message that the caller has already laid out. TransmitData and
 * GetTxBuffer expose the two delegate steps separately.
 */
#include "ant/SLAntInterface.h"

#include <cstring>

namespace sl {

bool SLAntInterface::build(std::uint8_t id, std::initializer_list<std::uint8_t> payload, const std::uint8_t* extra,
                           std::size_t extraSize) {
  std::uint8_t* buffer = nullptr;
  if (delegate_) delegate_->antInterface_getTxBuffer(this, &buffer);
  if (!buffer) return false;
  // Counts the payload without the length and id bytes. Broadcast data has 1 channel byte plus 8
  // data bytes, so the length byte is 9 and 11 bytes are sent. Nothing checks this against the
  // buffer, so a new builder must keep it within 15.
  const std::size_t length = payload.size() + extraSize;
  buffer[0] = static_cast<std::uint8_t>(length);
  buffer[1] = id;
  std::size_t i = 2;
  for (std::uint8_t b : payload) buffer[i++] = b;
  if (extraSize) std::memcpy(buffer + i, extra, extraSize);
  // A buffer can only have come from the delegate, so delegate_ is not null here.
  delegate_->antInterface_transmitData(this, buffer, length + 2);
  return true;
}

bool SLAntInterface::ANT_UnAssignChannel(std::uint8_t channel) { return build(0x41, {channel}); }

bool SLAntInterface::ANT_AssignChannel_channelType_networkNumber(std::uint8_t channel, std::uint8_t channelType,
                                                                 std::uint8_t networkNumber) {
  return build(0x42, {channel, channelType, networkNumber});
}

bool SLAntInterface::ANT_ChannelPeriod_period(std::uint8_t channel, std::uint16_t period) {
  // ANT sends 16-bit values low byte first: period 8070 (0x1F86) goes out as 0x86, 0x1F.
  return build(0x43, {channel, static_cast<std::uint8_t>(period & 0xFF), static_cast<std::uint8_t>(period >> 8)});
}

bool SLAntInterface::ANT_SetChannelSearchTimeout_searchTimeout(std::uint8_t channel, std::uint8_t searchTimeout) {
  return build(0x44, {channel, searchTimeout});
}

bool SLAntInterface::ANT_ChannelRFFreq_freq(std::uint8_t channel, std::uint8_t freq) {
  return build(0x45, {channel, freq});
}

bool SLAntInterface::ANT_ChannelPower_power(std::uint8_t channel, std::uint8_t power) {
  return build(0x47, {channel, power});
}

bool SLAntInterface::ANT_OpenChannel(std::uint8_t channel) { return build(0x4B, {channel}); }

bool SLAntInterface::ANT_CloseChannel(std::uint8_t channel) { return build(0x4C, {channel}); }

bool SLAntInterface::ANT_RequestMessage_msgId(std::uint8_t channel, std::uint8_t msgId) {
  return build(0x4D, {channel, msgId});
}

bool SLAntInterface::ANT_BroadcastData_dataBuffer(std::uint8_t channel, const std::uint8_t* dataBuffer) {
  // Eight bytes are copied unconditionally, so dataBuffer must not be null or shorter.
  return build(0x4E, {channel}, dataBuffer, 8);
}

bool SLAntInterface::ANT_AcknowledgedData_dataBuffer(std::uint8_t channel, const std::uint8_t* dataBuffer) {
  return build(0x4F, {channel}, dataBuffer, 8);
}

bool SLAntInterface::ANT_SetChannelId_deviceNumber_deviceType_transmitType(std::uint8_t channel,
                                                                           std::uint16_t deviceNumber,
                                                                           std::uint8_t deviceType,
                                                                           std::uint8_t transmitType) {
  return build(0x51, {channel, static_cast<std::uint8_t>(deviceNumber & 0xFF),
                      static_cast<std::uint8_t>(deviceNumber >> 8), deviceType, transmitType});
}

bool SLAntInterface::SendAntMessage(const std::uint8_t* message, std::size_t size) {
  std::uint8_t* buffer = nullptr;
  if (delegate_) delegate_->antInterface_getTxBuffer(this, &buffer);
  // The size is checked before message[0] is read.
  if (!buffer || !message || size < 1) return false;
  const std::size_t length = message[0];
  if (length > kSLAntTxBufferSize - 2 || size < length + 2) return false;
  // memcpy requires that message does not overlap the lent buffer; a message composed in place
  // goes out through TransmitData.
  std::memcpy(buffer, message, length + 2);
  delegate_->antInterface_transmitData(this, buffer, length + 2);
  return true;
}

bool SLAntInterface::TransmitData(const std::uint8_t* buffer, std::size_t size) {
  if (delegate_) delegate_->antInterface_transmitData(this, buffer, size);
  return true;
}

bool SLAntInterface::GetTxBuffer(std::uint8_t** buffer) {
  // Without a delegate *buffer is left untouched despite the true result, so the caller should set
  // it to nullptr first.
  if (delegate_) delegate_->antInterface_getTxBuffer(this, buffer);
  return true;
}

}  // namespace sl
