#pragma once
// SLFirmwareUpdater reprograms the dongle from a firmware image (SLHexParser):
// a start command with the image's version and base address, then each
// program line in its own data command, each sent only once the dongle has
// acknowledged the one before, then a completion command with the image's
// 16-bit checksum. It also reads the dongle's device information.
//
// While one is set on the dongle controller (initWithHardwareController does
// that), device-information frames and the acknowledgements of the firmware
// commands go to it instead of the connector. The controller is held weakly:
// it belongs to the connector. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "firmware/SLHexParser.h"
#include "ns/Value.h"

namespace sl {

class SLFirmwareUpdater;
class SLHardwareController;

struct SLFirmwareVersionInfo {
  std::uint16_t hardwareVersion;
  std::uint16_t bootLoaderVersion;
  std::uint8_t firmwareVersionMajor;
  std::uint8_t firmwareVersionMinor;
  std::uint8_t firmwareVersionRevision;
  std::uint8_t runningHighMem;
};

struct SLFirmwareUpdaterDelegate {
  virtual ~SLFirmwareUpdaterDelegate() = default;
  virtual void firmwareUpdater_receivedDeviceInfo(SLFirmwareUpdater* updater, SLFirmwareVersionInfo info) {
    (void)updater;
    (void)info;
  }
  // The share of program lines sent before the one just sent.
  virtual void firmwareUpdater_transferProgress(SLFirmwareUpdater* updater, float progress) {
    (void)updater;
    (void)progress;
  }
  virtual void firmwareUpdater_transferError(SLFirmwareUpdater* updater, std::uint8_t status) {
    (void)updater;
    (void)status;
  }
  virtual void firmwareUpdater_transferComplete(SLFirmwareUpdater* updater, std::uint8_t status) {
    (void)updater;
    (void)status;
  }
};

class SLFirmwareUpdater {
 public:
  // The base address that marks an image for the high half of the dongle's memory.
  static constexpr std::uint16_t kHighMemBaseAddress = 0x3800;
  // The image size the completion checksum counts, the rest filled with 0xFF.
  static constexpr std::int32_t kImageSize = 0x33FA;

  // An updater on no dongle; initWithHardwareController is the one that works.
  explicit SLFirmwareUpdater(std::weak_ptr<SLHardwareController> controller = {});
  SLFirmwareUpdater(const SLFirmwareUpdater&) = delete;
  SLFirmwareUpdater& operator=(const SLFirmwareUpdater&) = delete;

  // Registers the new updater as the controller's firmware updater.
  static std::shared_ptr<SLFirmwareUpdater> initWithHardwareController(
      const std::shared_ptr<SLHardwareController>& controller);

  SLFirmwareUpdaterDelegate* delegate() const { return delegate_; }
  void setDelegate(SLFirmwareUpdaterDelegate* delegate) { delegate_ = delegate; }
  std::shared_ptr<SLHardwareController> hardwareController() const { return hardwareController_.lock(); }

  // Asks the dongle for its device information.
  void getFirmwareInfo();
  // A device-information frame (command 0xE1), whole.
  void processDeviceInfo(const ns::Data& frame);
  SLFirmwareVersionInfo currentVersionInfo() const { return currentVersionInfo_; }
  // The image's version; runningHighMem when its base address is the high one. All zero when it does not parse.
  SLFirmwareVersionInfo getHexInfo(const std::string& path) const;

  // Parses the image and sends the start command; NO (nothing sent) when it does not parse.
  bool startUpdate(const std::string& path);
  // The acknowledgement of a firmware command (0xE2, 0xE3 or 0xE4).
  void processAck_forCommand(std::uint8_t status, std::uint8_t command);
  // The next program line, or the completion command after the last.
  void nextTransfer();

  const SLHexParser& hexParser() const { return hexParser_; }
  std::int32_t currentIndex() const { return currentIndex_; }

  // The completion checksum of a parsed image.
  static std::uint16_t checksumForImage(const SLHexParser& parser);

 private:
  SLFirmwareUpdaterDelegate* delegate_ = nullptr;
  std::weak_ptr<SLHardwareController> hardwareController_;
  SLFirmwareVersionInfo currentVersionInfo_{};
  SLHexParser hexParser_;
  std::int32_t currentIndex_ = 0;
  // The command whose acknowledgement moves the transfer on; 0 while none runs,
  // so a stray or repeated acknowledgement never sends a line early.
  std::uint8_t awaitedCommand_ = 0;
};

}  // namespace sl
