#pragma once
// SLAntInterface builds ANT messages (length, id, payload; no sync byte and no
// checksum) in a transmit buffer that its delegate lends, and hands each one to
// the delegate to send. One message is in flight through the buffer at a time:
// the next builder call overwrites it. Main thread only.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace sl {

// Room for the longest message a caller may pass: length byte 15 plus 2.
inline constexpr std::size_t kSLAntTxBufferSize = 17;

class SLAntInterface;

struct SLAntInterfaceDelegate {
  virtual ~SLAntInterfaceDelegate() = default;
  // Stores a pointer to the kSLAntTxBufferSize-byte transmit buffer (nullptr: none).
  virtual void antInterface_getTxBuffer(SLAntInterface* antInterface, std::uint8_t** buffer) = 0;
  // Sends the message in `buffer` (its length byte + 2 bytes, within `size`).
  virtual void antInterface_transmitData(SLAntInterface* antInterface, const std::uint8_t* buffer,
                                         std::size_t size) = 0;
};

class SLAntInterface {
 public:
  explicit SLAntInterface(SLAntInterfaceDelegate* delegate = nullptr) : delegate_(delegate) {}
  SLAntInterface(const SLAntInterface&) = delete;
  SLAntInterface& operator=(const SLAntInterface&) = delete;

  // Not retained; its owner clears it before going away.
  SLAntInterfaceDelegate* delegate() const { return delegate_; }
  void setDelegate(SLAntInterfaceDelegate* delegate) { delegate_ = delegate; }

  // Each builder: false (nothing sent) when no buffer is lent, else sends and true.
  bool ANT_UnAssignChannel(std::uint8_t channel);
  bool ANT_AssignChannel_channelType_networkNumber(std::uint8_t channel, std::uint8_t channelType,
                                                   std::uint8_t networkNumber);
  bool ANT_ChannelPeriod_period(std::uint8_t channel, std::uint16_t period);
  bool ANT_SetChannelSearchTimeout_searchTimeout(std::uint8_t channel, std::uint8_t searchTimeout);
  bool ANT_ChannelRFFreq_freq(std::uint8_t channel, std::uint8_t freq);
  bool ANT_ChannelPower_power(std::uint8_t channel, std::uint8_t power);
  bool ANT_OpenChannel(std::uint8_t channel);
  bool ANT_CloseChannel(std::uint8_t channel);
  bool ANT_RequestMessage_msgId(std::uint8_t channel, std::uint8_t msgId);
  // dataBuffer: 8 bytes.
  bool ANT_BroadcastData_dataBuffer(std::uint8_t channel, const std::uint8_t* dataBuffer);
  bool ANT_AcknowledgedData_dataBuffer(std::uint8_t channel, const std::uint8_t* dataBuffer);
  bool ANT_SetChannelId_deviceNumber_deviceType_transmitType(std::uint8_t channel, std::uint16_t deviceNumber,
                                                             std::uint8_t deviceType, std::uint8_t transmitType);

  // A caller-built message of `size` bytes: false when no buffer is lent, its
  // length byte is over 15, or `size` is shorter than that length + 2.
  bool SendAntMessage(const std::uint8_t* message, std::size_t size);
  // Straight to the delegate; always true.
  bool TransmitData(const std::uint8_t* buffer, std::size_t size);
  bool GetTxBuffer(std::uint8_t** buffer);

 private:
  bool build(std::uint8_t id, std::initializer_list<std::uint8_t> payload, const std::uint8_t* extra = nullptr,
             std::size_t extraSize = 0);

  SLAntInterfaceDelegate* delegate_;
};

}  // namespace sl
