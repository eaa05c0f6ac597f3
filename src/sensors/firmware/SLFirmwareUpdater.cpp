/*
 * Sends a firmware image to the dongle one hex line at a time, each step released by the
 * acknowledgement of the one before. startUpdate parses the image and sends the start command;
 * processAck_forCommand answers a zero status by calling nextTransfer, which sends the next line
 * or, after the last, the checksum. awaitedCommand_ holds the state: the command whose
 * acknowledgement is due, or 0 when none is.
 */
#include "firmware/SLFirmwareUpdater.h"

#include "dongle/SLHardwareController.h"
#include "ns/Log.h"

namespace sl {

namespace {

constexpr std::uint8_t kStartCommand = 0xE2;
constexpr std::uint8_t kDataCommand = 0xE3;
constexpr std::uint8_t kCompleteCommand = 0xE4;
// Byte 11 is the last one processDeviceInfo reads.
constexpr std::size_t kDeviceInfoSize = 12;

}  // namespace

SLFirmwareUpdater::SLFirmwareUpdater(std::weak_ptr<SLHardwareController> controller)
    : hardwareController_(std::move(controller)) {}

std::shared_ptr<SLFirmwareUpdater> SLFirmwareUpdater::initWithHardwareController(
    const std::shared_ptr<SLHardwareController>& controller) {
  // The controller keeps the updater alive while the updater holds it weakly, so the two do not
  // form an ownership cycle.
  auto updater = std::make_shared<SLFirmwareUpdater>(controller);
  if (controller) controller->setFirmwareUpdater(updater);
  return updater;
}

void SLFirmwareUpdater::getFirmwareInfo() {
  if (auto controller = hardwareController()) controller->Anlink_RequestDeviceInfo();
}

void SLFirmwareUpdater::processDeviceInfo(const ns::Data& frame) {
  if (frame.size() < kDeviceInfoSize) {
    ns::Log("SLFirmwareUpdater: device information of %d bytes is too short; dropped", static_cast<int>(frame.size()));
    return;
  }
  SLFirmwareVersionInfo info{};
  // Low byte first: 0x34 followed by 0x12 gives 0x1234.
  info.hardwareVersion = static_cast<std::uint16_t>(frame[4] | frame[5] << 8);
  info.bootLoaderVersion = static_cast<std::uint16_t>(frame[6] | frame[7] << 8);
  info.firmwareVersionMajor = frame[8];
  info.firmwareVersionMinor = frame[9];
  info.firmwareVersionRevision = frame[10];
  info.runningHighMem = frame[11];
  currentVersionInfo_ = info;
  if (delegate_) delegate_->firmwareUpdater_receivedDeviceInfo(this, info);
}

SLFirmwareVersionInfo SLFirmwareUpdater::getHexInfo(const std::string& path) const {
  // A parser of its own: looking at another image must not disturb a transfer under way.
  SLHexParser parser;
  SLFirmwareVersionInfo info{};
  // An unreadable image gives an all-zero result, with no other sign of failure.
  if (!parser.parseHexFile(path)) return info;
  info.firmwareVersionMajor = parser.versionMajor();
  info.firmwareVersionMinor = parser.versionMinor();
  info.firmwareVersionRevision = parser.versionRevision();
  info.runningHighMem = parser.baseAddress() == kHighMemBaseAddress ? 1 : 0;
  return info;
}

bool SLFirmwareUpdater::startUpdate(const std::string& path) {
  // Cleared before parsing, so if the new image is refused, a late acknowledgement of an earlier
  // transfer cannot continue with the parser's changed contents.
  awaitedCommand_ = 0;
  if (!hexParser_.parseHexFile(path)) {
    ns::Log("SLFirmwareUpdater: %@ is not a firmware image: %@", path, hexParser_.error());
    return false;
  }
  currentIndex_ = 0;
  auto controller = hardwareController();
  if (!controller) return true;
  awaitedCommand_ = kStartCommand;
  const std::uint16_t base = hexParser_.baseAddress();
  controller->Anlink_StartFirmwareUpdate_minor_revision_baseAddressLSB_baseAddressMSB(
      hexParser_.versionMajor(), hexParser_.versionMinor(), hexParser_.versionRevision(),
      static_cast<std::uint8_t>(base & 0xFF), static_cast<std::uint8_t>(base >> 8));
  // True means the image was parsed; the outcome of the transfer reaches the delegate later.
  return true;
}

void SLFirmwareUpdater::processAck_forCommand(std::uint8_t status, std::uint8_t command) {
  // Drops late and repeated answers: a second start acknowledgement, arriving while 0xE3 is
  // awaited, would otherwise send a line too early.
  if (awaitedCommand_ == 0 || command != awaitedCommand_) return;
  switch (command) {
    case kStartCommand:
      if (status == 0) {
        nextTransfer();
      } else if (status == 4 || status == 5) {
        // Cleared before the delegate is called, so a startUpdate made from its callback keeps the
        // state it sets. A status not listed here leaves the wait as it is.
        awaitedCommand_ = 0;
        if (delegate_) delegate_->firmwareUpdater_transferError(this, status);
      }
      break;
    case kDataCommand:
      if (status == 0) {
        nextTransfer();
      } else if (status == 5 || status == 6 || status == 7) {
        awaitedCommand_ = 0;
        if (delegate_) delegate_->firmwareUpdater_transferError(this, status);
      }
      break;
    case kCompleteCommand:
      if (status == 0 || status == 3 || status == 8) {
        awaitedCommand_ = 0;
        if (delegate_) delegate_->firmwareUpdater_transferComplete(this, status);
      }
      break;
    default: break;
  }
}

void SLFirmwareUpdater::nextTransfer() {
  auto controller = hardwareController();
  if (!controller) return;
  const auto& lines = hexParser_.programLines();
  if (currentIndex_ >= 0 && static_cast<std::size_t>(currentIndex_) < lines.size()) {
    const SLHexDataLine& line = lines[static_cast<std::size_t>(currentIndex_)];
    const std::uint16_t address = line.addressAsNumber();
    awaitedCommand_ = kDataCommand;
    controller->Anlink_FirmwareData_baseAddressLSB_baseAddressMSB(line.getBytes(), static_cast<std::uint8_t>(address),
                                                                  static_cast<std::uint8_t>(address >> 8));
    // Progress counts the lines before this one: four lines report 0, 0.25, 0.5 and 0.75, and the
    // end is reported by transferComplete.
    if (delegate_) {
      delegate_->firmwareUpdater_transferProgress(this,
                                                  static_cast<float>(currentIndex_) / static_cast<float>(lines.size()));
    }
    ++currentIndex_;
    return;
  }
  const std::uint16_t checksum = checksumForImage(hexParser_);
  awaitedCommand_ = kCompleteCommand;
  controller->Anlink_FirmwareDataComplete_checksumMSB(static_cast<std::uint8_t>(checksum),
                                                      static_cast<std::uint8_t>(checksum >> 8));
}

// XORs low-byte-first words, starting from 0xF0F0, over the program and four closing bytes.
// Program 01 02 with version 1.2.3 gives the words 0x0201, 0x0203 and 0xFF01, and so 0x0FF3 before
// the padding step.
std::uint16_t SLFirmwareUpdater::checksumForImage(const SLHexParser& parser) {
  std::vector<std::uint8_t> bytes = parser.programBytes();
  const auto programBytes = static_cast<std::int32_t>(bytes.size());
  bytes.insert(bytes.end(), {parser.versionRevision(), parser.versionMinor(), parser.versionMajor(), 0xFF});
  // An odd count leaves the last word without its high byte: it is completed as the fill would be.
  if (bytes.size() % 2 != 0) bytes.push_back(0xFF);
  std::uint16_t c = 0xF0F0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) c ^= static_cast<std::uint16_t>(bytes[i + 1] << 8 | bytes[i]);
  const std::int32_t pad = kImageSize - programBytes;
  // Padding words of 0xFFFF cancel in pairs, so just an odd number of them matters: 6 bytes make 3
  // words and invert the result, 8 bytes make 4 and change nothing.
  if (pad > 0 && ((pad + 1) / 2) % 2 != 0) c ^= 0xFFFF;
  return c;
}

}  // namespace sl
