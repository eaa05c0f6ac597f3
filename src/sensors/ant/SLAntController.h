#pragma once
// SLAntController owns the dongle's four ANT channels: it routes each received
// ANT message to the channel it names, starts and stops sensor connections,
// and reports sensors that connect, disconnect or deliver data to its delegate
// (the connector). It lends its transmit buffer to the ANT interface and sends
// the finished messages through the dongle controller, which it holds weakly
// (the dongle controller retains this one). Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ant/SLAntChannel.h"
#include "ant/SLAntInterface.h"
#include "ant/SLAntTypes.h"

namespace sl {

class SLAntController;
class SLAntDevice;
class SLHardwareController;

inline constexpr int kSLAntChannelCount = 4;

struct SLAntControllerDelegate {
  virtual ~SLAntControllerDelegate() = default;
  virtual void antController_connectedDevice_ofType(SLAntController* controller, std::shared_ptr<SLAntDevice> device,
                                                    std::int32_t sensorType) = 0;
  virtual void antController_disconnectedSensorType(SLAntController* controller, std::int32_t sensorType) = 0;
};

// Advanced mode: every ANT message goes here instead of to the channels.
struct SLAntReceiverDelegate {
  virtual ~SLAntReceiverDelegate() = default;
  virtual void antMessageReceived(SLAntMessage message) = 0;
};

class SLAntController : public SLAntInterfaceDelegate, public SLAntChannelDelegate {
 public:
  // init / initWithDelegate: (the delegate is not retained).
  explicit SLAntController(SLAntControllerDelegate* delegate = nullptr);
  ~SLAntController() override;
  SLAntController(const SLAntController&) = delete;
  SLAntController& operator=(const SLAntController&) = delete;

  SLAntControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(SLAntControllerDelegate* delegate) { delegate_ = delegate; }
  std::shared_ptr<SLHardwareController> hardwareController() const { return hardwareController_.lock(); }
  void setHardwareController(const std::shared_ptr<SLHardwareController>& controller) {
    hardwareController_ = controller;
  }
  const std::shared_ptr<SLAntInterface>& antInterface() const { return antInterface_; }

  // Fresh channels; both status words cleared.
  void reset();
  // SLConnectResult: 0 search begun, 2 no channel free, 3 the channel refused,
  // 4 a channel of that type is already connected or searching.
  std::int32_t connectSensorType_withNumber(std::int32_t sensorType, std::uint16_t deviceNumber);
  // 0, or 6 when no channel matched.
  std::int32_t disconnectSensorType_withNumber(std::int32_t sensorType, std::uint16_t deviceNumber);
  std::int32_t disconnectSensorsOfType(std::int32_t sensorType);

  SLAntChannel* channelForSensorType_withNumber(std::int32_t sensorType, std::uint16_t deviceNumber) const;
  SLAntChannel* getFreeChannel() const;
  int availableChannelCount() const;
  // 4 when none.
  std::uint8_t channelNumberForSensorType(std::int32_t sensorType) const;
  std::uint16_t deviceNumberForType(std::int32_t sensorType) const;
  bool isDeviceConnected_isSearching(std::int32_t sensorType, bool* isSearching) const;
  std::int32_t getDeviceState(std::int32_t sensorType) const;
  // -1 when there is no such channel.
  float signalEfficiencyForSensorType_withNumber(std::int32_t sensorType, std::uint16_t deviceNumber) const;
  // A channel lent to ANT-FS in place of a free one (nullptr when none is free).
  std::shared_ptr<SLAntFSChannel> getAntFSChannel();
  SLAntChannel* channel(int number) const;

  bool sendAntMessage(const std::uint8_t* message, std::size_t size);
  bool sendAntMessage_onChannelNumber(const std::uint8_t* message, std::size_t size, std::uint8_t channelNumber);
  // Copies the last message kept; returns (and clears) whether one came since.
  bool getLastAntMessage(SLAntMessage* message);
  bool getLastAntMessage_fromChannelNumber(SLAntMessage* message, std::uint8_t channelNumber);
  void initializeAdvancedMode(SLAntReceiverDelegate* receiver);

  // An ANT message of `size` bytes from the dongle; one whose length byte
  // disagrees with `size` is dropped.
  void processMessage(const std::uint8_t* message, std::size_t size);

  std::uint32_t connectedSensors() const { return connectedSensors_; }
  std::uint32_t sensorsWithData() const { return sensorsWithData_; }
  void setSensorsWithData(std::uint32_t bits) { sensorsWithData_ = bits; }

  // SLAntChannelDelegate
  void antChannel_connectedDevice_withId(SLAntChannel* channel, std::shared_ptr<SLAntDevice> device,
                                         std::uint16_t deviceNumber) override;
  void antChannel_closedChannelForType(SLAntChannel* channel, std::int32_t sensorType) override;
  void antChannel_hasData(SLAntChannel* channel, std::int32_t sensorType) override;
  // SLAntInterfaceDelegate
  void antInterface_getTxBuffer(SLAntInterface* antInterface, std::uint8_t** buffer) override;
  void antInterface_transmitData(SLAntInterface* antInterface, const std::uint8_t* buffer, std::size_t size) override;

 private:
  SLAntChannel* firstChannelOfType(std::int32_t sensorType) const;

  SLAntControllerDelegate* delegate_;
  std::weak_ptr<SLHardwareController> hardwareController_;
  std::uint8_t aucAntTxBuffer_[kSLAntTxBufferSize] = {};
  std::shared_ptr<SLAntInterface> antInterface_;
  std::array<std::shared_ptr<SLAntChannel>, kSLAntChannelCount> channelPool_;
  std::uint32_t connectedSensors_ = 0;
  std::uint32_t sensorsWithData_ = 0;
  bool advancedMode_ = false;
  bool hasMessage_ = false;
  SLAntMessage lastAntMessage_{};
  SLAntReceiverDelegate* rxDelegate_ = nullptr;
};

}  // namespace sl
