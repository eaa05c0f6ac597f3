// The application's sensor glue: its texts, the switched-off heart rate, and a
// SensorLinkGlobals built by hand on the FakeDongle logging what it hears.
#include <gtest/gtest.h>

#include "foundation/Applog.h"
#include "sensors/SensorRig.h"
#include "sensors/glue/SensorLink.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Checks the glue's text functions against tables, then the state of the class with nothing
// connected, then a real connection made through SensorLinkGlobals. The text tests need
// sharedGlobals() to be null, because the changed-status text compares with the status held there.
TEST(SensorLinkTest, Descriptions) {
  // The state is a set of bits: 1 connected, 2 active, 4 reset. So 5 is 1 + 4, and only 0 gives
  // disconnected.
  const std::pair<std::int32_t, const char*> states[] = {
      {0, "disconnected"}, {3, "connected, active"},        {5, "connected, reset"},
      {4, "reset"},        {7, "connected, active, reset"},
  };
  for (const auto& [state, text] : states) EXPECT_EQ(SensorLink::descriptionForConnectorState(state), text) << state;

  // No shared globals: every set bit is a change from 0.
  ASSERT_EQ(SensorLink::sharedGlobals(), nullptr);
  // Bits 0 to 9 have names, in the order of the last entry. 0x21 is bits 0 and 5, and 0x400 is bit
  // 10, which adds no text.
  const std::pair<std::uint32_t, const char*> statuses[] = {
      {0x21, "bikePower on, heartRate on"},
      {0, ""},
      {0x200, "calorimeter on"},
      {0x400, ""},
      {0x3FF,
       "bikePower on, bikeSpeed on, bikeCadence on, bikeSpeedCadence on, footPod on, heartRate on, "
       "weightScale on, antFS on, location on, calorimeter on"},
  };
  for (const auto& [status, text] : statuses) {
    EXPECT_EQ(SensorLink::descriptionForChangedConnectionStatus(status), text) << status;
  }
  EXPECT_EQ(SensorLink::individualDescriptionForChangedConnectionStatus_mask_label(0x20, 0x20, "heartRate"),
            "heartRate on");
  // 0x20 and the mask 0x1 share no bit, so nothing changed for this label.
  EXPECT_EQ(SensorLink::individualDescriptionForChangedConnectionStatus_mask_label(0x20, 0x1, "bikePower"), "");

  const std::pair<std::int32_t, std::optional<std::string>> results[] = {
      {0, "success"},    {1, "wrong hardware state"}, {2, "no channel available"}, {3, "channel state error"},
      {4, std::nullopt}, {-1, std::nullopt},
  };
  for (const auto& [result, text] : results) EXPECT_EQ(SensorLink::descriptionForConnectDeviceResult(result), text);
}

TEST(SensorLinkTest, TheSwitchedOffGlueHasNoHeartRate) {
  TestHost host;
  SensorLink::classInit();
  SensorLink::connectSensorHeartRate();
  // A value no sensor gave, to show that a failed call leaves the output alone.
  std::int32_t rate = 77;
  EXPECT_FALSE(SensorLink::getHeartRate(&rate));
  EXPECT_EQ(rate, 77);
  EXPECT_EQ(SensorLink::sharedGlobals(), nullptr);
  SensorLink::classRelease();
}

TEST(SensorLinkTest, GlobalsBuiltByHandLogWhatTheConnectorReports) {
  SensorRig rig(false);
  rig.dongle.addSensor(std::make_unique<HeartRateModel>(99, 120));
  // Comes before the globals are built, so that the first state change is already logged.
  applogInit();
  {
    // The inner block destroys the globals before the log is read and released.
    SensorLinkGlobals globals;
    EXPECT_EQ(globals.sensorStatus(), 0u);
    ASSERT_TRUE(waitFor([&] { return globals.hardwareConnector()->currentState() == 3; }));
    // Result 0 is success. Asking for id 0 still connects the model made with 99.
    EXPECT_EQ(globals.hardwareConnector()->connectSensorType_withId(sl::SLSensorTypeHeartrate, 0), 0);
    // 0x20 is the heart-rate bit alone.
    ASSERT_TRUE(rig.tickUntil([&] { return globals.sensorStatus() == 0x20; }));
  }
  const std::string log = applogText(20);
  applogRelease();
  EXPECT_NE(log.find("SensorLink stateChanged, connected, active\n"), std::string::npos) << log;
  EXPECT_NE(log.find("SensorLink sensorConnectionStatusChanged, heartRate on\n"), std::string::npos) << log;
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
