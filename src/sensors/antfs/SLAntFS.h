#pragma once
// SLAntFS binds an ANT-FS host to one ANT channel of the dongle: the channel
// hands it every ANT frame it receives and lends it the ANT interface for
// sending.
//
// Only what the ANT-FS channel calls is here yet: frames are accepted and
// dropped, and commands are refused.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sl {

class SLAntInterface;

// Connection settings of an ANT-FS search.
struct SL_ANTFS_CHANNEL_CONFIG_T {
  std::uint32_t ulDeviceID;
  std::uint16_t usManufacturerID;
  std::uint16_t usDeviceType;
  std::uint8_t ucTransType;
  std::uint16_t usMsgPeriod;
  std::uint8_t ucLinkFrequency;
  std::uint8_t ucSearchFrequency;
  std::uint8_t aucNetworkKey[8];
};

class SLAntFS {
 public:
  explicit SLAntFS(std::uint8_t channelNumber) : channelNumber_(channelNumber) {}  // initWithChannel
  SLAntFS(const SLAntFS&) = delete;
  SLAntFS& operator=(const SLAntFS&) = delete;

  std::uint8_t channelNumber() const { return channelNumber_; }
  const std::shared_ptr<SLAntInterface>& antInterface() const { return antInterface_; }
  void setAntInterface(std::shared_ptr<SLAntInterface> antInterface) { antInterface_ = std::move(antInterface); }

  // A complete ANT frame (sync, length, id, payload, checksum) of `size` bytes.
  void processMessage(const std::uint8_t* frame, std::size_t size);
  void startAntFS();
  void close();
  bool connectToDevice(const SL_ANTFS_CHANNEL_CONFIG_T& settings);

 private:
  std::uint8_t channelNumber_;
  std::shared_ptr<SLAntInterface> antInterface_;
};

}  // namespace sl
