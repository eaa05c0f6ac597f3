#pragma once
// SLAntChannel runs one sensor connection on one of the dongle's ANT channels:
// it configures a receive channel for a sensor type, searches, learns the
// paired device's number from the channel ID, creates the decoder and feeds it
// data, keeps a signal meter, and recovers from ANT errors under a one-second
// watchdog on the main run loop. SLAntFSChannel hands its channel to ANT-FS.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ant/SLAntTypes.h"
#include "ns/Timer.h"

namespace sl {

class SLAntChannel;
class SLAntDevice;
class SLAntFS;
class SLAntInterface;
struct SL_ANTFS_CHANNEL_CONFIG_T;

enum SLAntChannelMode : std::int32_t {
  SLAntChannelModeIdle = 0,
  SLAntChannelModeSearch = 1,
  SLAntChannelModeConnected = 2,
  SLAntChannelModeClose = 3,
};

// The ANT chip's channel status.
enum SLAntChannelState : std::uint8_t {
  SLAntChannelStateUnassigned = 0,
  SLAntChannelStateAssigned = 1,
  SLAntChannelStateSearching = 2,
  SLAntChannelStateTracking = 3,
};

struct SLAntChannelStatus {
  std::int32_t connectedSensorType;
  std::uint16_t connectedDeviceNumber;
  std::int32_t channelMode;
  std::uint8_t channelState;
  std::uint8_t channelStateConfirmed;
  std::int32_t connectionState;  // configuration step 0-7
};

struct SLAntChannelConfig {
  std::uint8_t connectToDeviceType;
  std::uint16_t connectToDeviceNumber;  // 0: any
  std::uint8_t searchTimeout;
  std::uint16_t channelPeriod;  // 1/32768 s
};

struct SLAntChannelDelegate {
  virtual ~SLAntChannelDelegate() = default;
  virtual void antChannel_connectedDevice_withId(SLAntChannel* channel, std::shared_ptr<SLAntDevice> device,
                                                 std::uint16_t deviceNumber) = 0;
  virtual void antChannel_closedChannelForType(SLAntChannel* channel, std::int32_t sensorType) = 0;
  virtual void antChannel_hasData(SLAntChannel* channel, std::int32_t sensorType) = 0;
};

inline constexpr std::uint8_t kSLAntRFFrequency = 57;

class SLAntChannel {
 public:
  // initWithDelegate:channelNumber: (the delegate is not retained).
  SLAntChannel(SLAntChannelDelegate* delegate, std::uint8_t channelNumber);
  virtual ~SLAntChannel();
  SLAntChannel(const SLAntChannel&) = delete;
  SLAntChannel& operator=(const SLAntChannel&) = delete;

  // Fills a configuration for the sensor type; false for types without a channel profile.
  static bool configureChannel_forSensorType(SLAntChannelConfig* config, std::int32_t sensorType);

  const std::shared_ptr<SLAntInterface>& antInterface() const { return antInterface_; }
  virtual void setAntInterface(std::shared_ptr<SLAntInterface> antInterface);

  // False unless the channel is idle and the type has a channel profile.
  bool connectSensorType_withNumber(std::int32_t sensorType, std::uint16_t deviceNumber);
  // True when closing began.
  bool closeChannel();
  void releaseChannel();
  // An ANT message of `size` bytes addressed to this channel.
  virtual void processMessage(const std::uint8_t* message, std::size_t size);
  bool processResponse(const SLAntMessage& message);
  // Copies the last message kept; returns (and clears) whether one came since the last call.
  bool getLastAntMessage(SLAntMessage* message);
  bool sendAntMessage(const std::uint8_t* message, std::size_t size);
  // The share of the last 32 message slots received.
  float signalEfficiency() const;

  bool isAvailable() const { return channelStatus_.channelMode == SLAntChannelModeIdle; }
  bool isConnected() const;
  bool isSearching() const;
  bool isDisconnecting() const { return channelStatus_.channelMode == SLAntChannelModeClose; }
  std::uint16_t connectedDeviceNumber() const { return channelStatus_.connectedDeviceNumber; }
  std::uint16_t specifiedDeviceNumber() const { return channelConfig_.connectToDeviceNumber; }
  std::int32_t connectedSensorType() const { return channelStatus_.connectedSensorType; }
  const std::shared_ptr<SLAntDevice>& connectedDevice() const { return connectedDevice_; }
  std::uint8_t channelNumber() const { return channelNumber_; }
  std::uint8_t transmissionType() const { return transmissionType_; }
  const SLAntChannelStatus& channelStatus() const { return channelStatus_; }
  const SLAntChannelConfig& channelConfig() const { return channelConfig_; }
  std::uint32_t signalMeter() const { return signalMeter_; }

 protected:
  SLAntChannelDelegate* delegate_;
  std::shared_ptr<SLAntInterface> antInterface_;
  SLAntChannelStatus channelStatus_{};
  std::uint8_t channelNumber_;

 private:
  void beginSearchMode();
  bool processResponseSearchMode(const SLAntMessage& message);
  bool processResponseCloseMode(const SLAntMessage& message);
  void RetChannelID(const SLAntMessage& message);
  void updateChannelState();
  // The device named by the channel ID is the one heard (step 7).
  void identifiedDevice();
  // The chip searches again: whoever it hears next must name itself before its data is decoded.
  void searchingAgain();
  void resetState();
  void beginCloseMode();
  void endCloseMode();
  void onWatchdogTick();
  void startWatchdog();
  void stopWatchdog();
  void sendRFFrequency();

  SLAntMessage lastAntMessage_{};
  bool hasMessage_ = false;
  std::uint8_t transmissionType_ = 0;
  std::uint32_t signalMeter_ = 0;
  std::shared_ptr<SLAntDevice> connectedDevice_;
  std::unique_ptr<ns::Timer> watchdogTimer_;
  bool gotMessage_ = false;
  std::uint8_t searchTicks_ = 0;
  SLAntChannelConfig channelConfig_{};
};

// A channel lent to ANT-FS: it is never counted available, and it passes every
// message it receives, rebuilt as a whole ANT frame, to its SLAntFS object.
class SLAntFSChannel : public SLAntChannel {
 public:
  SLAntFSChannel(SLAntChannelDelegate* delegate, std::uint8_t channelNumber);
  ~SLAntFSChannel() override;

  void setAntInterface(std::shared_ptr<SLAntInterface> antInterface) override;
  void processMessage(const std::uint8_t* message, std::size_t size) override;
  void startAntFS();
  void closeAntFS();
  bool connectToDevice(const SL_ANTFS_CHANNEL_CONFIG_T& settings);
  SLAntFS* antFS() const { return antFS_.get(); }

 private:
  std::unique_ptr<SLAntFS> antFS_;
  std::uint8_t aucRxBuffer_[128] = {};
};

}  // namespace sl
