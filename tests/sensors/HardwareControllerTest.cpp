// Frames handed to the dongle controller without a dongle: where each goes.
#include <gtest/gtest.h>

#include "ant/SLAntController.h"
#include "dongle/SLDongleFrame.h"
#include "dongle/SLHardwareController.h"
#include "firmware/SLFirmwareUpdater.h"
#include "sensors/SensorRig.h"
#include "support/TestHost.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

TEST(HardwareControllerTest, FramesGoToTheirHandlers) {
  TestHost host;
  ea::AccessoryManager::resetForTesting();
  RecordingDelegate delegate;
  sl::SLHardwareController hardware(&delegate);
  auto ant = std::make_shared<sl::SLAntController>(&delegate);
  hardware.setAntController(ant);

  const sl::SLDongleFrame deviceInfo{sl::SLDongleHandler::DeviceInfo, {0xEE, 0, 9, 0xE1, 1, 0, 2, 0, 4, 5, 6, 0}};
  hardware.handleFrame(deviceInfo);
  ASSERT_EQ(delegate.versions.size(), 1u);
  EXPECT_EQ(delegate.versions[0].revision, 6);
  // Short device information is dropped, not read past its end.
  hardware.handleFrame({sl::SLDongleHandler::DeviceInfo, {0xEE, 0, 3, 0xE1, 1, 0}});
  EXPECT_EQ(delegate.versions.size(), 1u);
  // While an updater runs, device information goes to it instead.
  hardware.setFirmwareUpdater(std::make_shared<sl::SLFirmwareUpdater>());
  hardware.handleFrame(deviceInfo);
  hardware.handleFrame({sl::SLDongleHandler::Ack, {0xEE, 0, 3, 0x03, 0xE3, 0}});
  EXPECT_EQ(delegate.versions.size(), 1u);
  hardware.setFirmwareUpdater(nullptr);

  // An ANT transfer reaches the channel it names.
  hardware.handleFrame({sl::SLDongleHandler::DevAntTransfer, {0xEE, 0, 6, 0x11, 3, 0x40, 1, 1, 2}});
  sl::SLAntMessage m;
  EXPECT_TRUE(ant->getLastAntMessage_fromChannelNumber(&m, 1));
  EXPECT_EQ(m.at(4), 2);
  hardware.handleFrame({sl::SLDongleHandler::BurstPacket, {9, 0x50, 0x22, 1, 2, 3, 4, 5, 6, 7, 8}});
  EXPECT_TRUE(ant->getLastAntMessage_fromChannelNumber(&m, 2));
  EXPECT_EQ(m.messageId, 0x50);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
