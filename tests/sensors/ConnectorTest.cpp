// The hardware connector over the real dongle and ANT controllers and a
// FakeDongle: its state through connection, reset and disconnection, what it
// tells its delegate, and the data it hands out. Timers run on the fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "connector/SLHardwareConnector.h"
#include "decoders/SLBikePowerSensor.h"
#include "decoders/SLHeartrateSensor.h"
#include "firmware/SLFirmwareUpdater.h"
#include "sensors/SensorRig.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Compares whole frames byte for byte, so a recorded frame that merely starts with the item does
// not count.
bool contains(const std::vector<ns::Data>& list, const ns::Data& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Appends what each callback brings, in order of arrival. The tests compare whole lists, so an
// extra, missing or swapped callback fails as surely as a wrong value.
struct RecordingConnectorDelegate : sl::SLHardwareConnectorDelegate {
  std::vector<std::int32_t> states;
  std::vector<bool> connections;
  std::vector<std::uint32_t> sensorStatus;
  std::vector<std::uint32_t> hasData;
  void hardwareConnector_stateChanged(sl::SLHardwareConnector*, std::int32_t state) override {
    states.push_back(state);
  }
  void hardwareConnector_connectionStatus(sl::SLHardwareConnector*, bool connected) override {
    connections.push_back(connected);
  }
  void hardwareConnector_sensorConnectionStatusChanged(sl::SLHardwareConnector*, std::uint32_t s) override {
    sensorStatus.push_back(s);
  }
  void hardwareConnector_hasData(sl::SLHardwareConnector*, std::uint32_t s) override { hasData.push_back(s); }
};

// A dongle on its own thread, and a connector made once the test is ready.
struct ConnectorRig {
  ConnectorRig() : rig(false) {}
  // Kept apart from the constructor so that a test can first put sensors on the dongle, as the
  // heart rate test does. Everything that goes through connector needs this call before it.
  void make() { connector = std::make_shared<sl::SLHardwareConnector>(&delegate); }
  // State 3 is the one in which connecting a sensor succeeds. The result has to be checked with
  // ASSERT, since the steps after it make no sense on a connector that never got there.
  bool waitForActive() {
    return waitFor([this] { return connector->currentState() == 3; });
  }
  // Member order matters: the connector is given the address of delegate, and members are
  // destroyed in reverse order, so connector has to stay last to be released first.
  SensorRig rig;
  RecordingConnectorDelegate delegate;
  std::shared_ptr<sl::SLHardwareConnector> connector;
};

TEST(ConnectorTest, StateGoesThroughConnectionResetAndDisconnection) {
  ConnectorRig r;
  r.make();
  // The session is open but the firmware has not been reported yet.
  EXPECT_EQ(r.connector->currentState(), 0);
  EXPECT_EQ(r.connector->connectSensorType_withId(sl::SLSensorTypeHeartrate, 0), sl::SLConnectResultNotActive);
  EXPECT_EQ(r.connector->availableChannelCount(), 0);

  ASSERT_TRUE(r.waitForActive());
  // One entry only: the initial 0 was never reported as a change.
  EXPECT_EQ(r.delegate.states, std::vector<std::int32_t>{3});
  EXPECT_EQ(r.delegate.connections, std::vector<bool>{true});
  // One byte per part, highest first: 65536 + 512 + 3 = 66051 for version 1.2.3.
  EXPECT_EQ(r.connector->getFirmwareVersion(), 1u * 65536 + 2 * 256 + 3);
  EXPECT_TRUE(r.connector->isDeviceConnected());
  EXPECT_EQ(r.connector->availableChannelCount(), 4);

  // The new state can be read at once, but the delegate hears of it later, from the run loop. That
  // is why currentState is checked directly here and the recorded list only after the loop has
  // run.
  EXPECT_TRUE(r.connector->resetConnections());
  EXPECT_EQ(r.connector->currentState(), 5);
  EXPECT_FALSE(r.connector->isDeviceConnected());
  EXPECT_EQ(r.connector->connectSensorType_withId(sl::SLSensorTypeHeartrate, 0), sl::SLConnectResultNotActive);
  ns::RunLoop::main().runFor(0.3);  // the dongle's receive path comes back after 0.25 s
  // Waits for the number of entries and not for state 3, so that both the 5 and the 3 after it are
  // known to have been delivered.
  ASSERT_TRUE(waitFor([&] { return r.delegate.states.size() == 3; }));
  EXPECT_EQ(r.connector->currentState(), 3);
  EXPECT_EQ(r.delegate.states, (std::vector<std::int32_t>{3, 5, 3}));
  // Waited for because the dongle runs on its own thread and may record the frame a little later.
  EXPECT_TRUE(waitFor([&] { return contains(r.rig.dongle.hostFrames(), {0xEE, 0x01, 0x01, 0x10}); }));

  r.rig.dongle.detach();
  ASSERT_TRUE(waitFor([&] { return r.delegate.states.size() == 4; }));
  EXPECT_EQ(r.connector->currentState(), 0);
  EXPECT_EQ(r.delegate.states, (std::vector<std::int32_t>{3, 5, 3, 0}));
  // The reset added nothing here although isDeviceConnected turned false during it; only the first
  // connection and the detach are reported.
  EXPECT_EQ(r.delegate.connections, (std::vector<bool>{true, false}));
}

TEST(ConnectorTest, AHeartRateReadIsNewOnlyOncePerPage) {
  ConnectorRig r;
  r.rig.dongle.addSensor(std::make_unique<HeartRateModel>(4321, 150));
  r.make();
  ASSERT_TRUE(r.waitForActive());
  EXPECT_EQ(r.connector->connectSensorType_withId(sl::SLSensorTypeHeartrate, 0), sl::SLConnectResultSuccess);
  // Both conditions are needed: the data is read and the connection status compared right below,
  // and one may be there before the other.
  ASSERT_TRUE(r.rig.tickUntil([&] {
    return r.connector->doesSensorHaveData(sl::SLSensorTypeHeartrate) &&
           r.connector->getSensorConnectionStatus() == sl::SLSensorTypeHeartrate;
  }));
  EXPECT_EQ(r.delegate.sensorStatus.back(), static_cast<std::uint32_t>(sl::SLSensorTypeHeartrate));
  EXPECT_EQ(r.connector->getDeviceId(sl::SLSensorTypeHeartrate), 4321);
  EXPECT_EQ(r.connector->getStateForSensorType(sl::SLSensorTypeHeartrate), sl::SLSensorConnectionStateConnected);

  sl::SLHeartrateData first{};
  sl::SLHeartrateData second{};
  // Filled with a pattern so that the equalities below prove the second read wrote the record. Its
  // false means "nothing new since the last read", and the values are still delivered.
  std::memset(&second, 0xAB, sizeof second);
  EXPECT_TRUE(r.connector->getHeartrateData(&first));
  EXPECT_FALSE(r.connector->getHeartrateData(&second));
  EXPECT_EQ(second.beatCount, first.beatCount);
  EXPECT_EQ(second.beatTime, first.beatTime);
  EXPECT_EQ(second.accumBeatCount, first.accumBeatCount);
  // Reading the record is what cleared the flag; no new page has been ticked in since.
  EXPECT_FALSE(r.connector->doesSensorHaveData(sl::SLSensorTypeHeartrate));

  // Other types have no decoder: the record's first 4 bytes are zeroed, settings refused.
  sl::SLBikePowerData power;
  // The pattern shows how far the refused read writes: bytes 0 to 3 become 0 and byte 4 keeps
  // 0xAB.
  std::memset(&power, 0xAB, sizeof power);
  EXPECT_FALSE(r.connector->getBikePowerData(&power));
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&power);
  EXPECT_EQ(std::vector<std::uint8_t>(raw, raw + 5), (std::vector<std::uint8_t>{0, 0, 0, 0, 0xAB}));
  EXPECT_FALSE(r.connector->setBikePowerCalibrationOffset(100));
  // True while the heart rate decoder exists; the same call returns false at the end, when no
  // sensor is left.
  EXPECT_TRUE(r.connector->resetAllSensorData());

  EXPECT_EQ(r.connector->disconnectSensorsOfType(sl::SLSensorTypeHeartrate), sl::SLConnectResultSuccess);
  // Success above only means the request was taken. The status drops to 0 some ticks later, and
  // the refusals below hold from then on.
  ASSERT_TRUE(r.rig.tickUntil([&] { return r.connector->getSensorConnectionStatus() == 0; }));
  EXPECT_FALSE(r.connector->getHeartrateData(&first));
  EXPECT_FALSE(r.connector->resetAllSensorData());
}

TEST(ConnectorTest, TheSampleTimerReportsDataUnlessCheckedAndThereIsNone) {
  ConnectorRig r;
  r.make();
  ASSERT_TRUE(r.waitForActive());
  r.connector->setSampleTimerDataCheck(true);
  // The value is the interval in seconds, not a frequency: 0.25 gives four ticks a second. The 2 s
  // below therefore cover about eight ticks that must all stay silent.
  r.connector->setSampleRate(0.25);
  ns::RunLoop::main().runFor(2.0);
  EXPECT_TRUE(r.delegate.hasData.empty());

  r.connector->setSampleTimerDataCheck(false);
  ns::RunLoop::main().runFor(1.0);
  // 1.0 s / 0.25 s = 4 reports, each with 0 because no sensor type has data.
  EXPECT_EQ(r.delegate.hasData, std::vector<std::uint32_t>(4, 0u));

  // A sensor with data is reported on every tick until its record is read.
  r.connector->antController()->setSensorsWithData(sl::SLSensorTypeHeartrate);
  r.connector->setSampleTimerDataCheck(true);
  // Drops the four zeros, so that only the two ticks in the next 0.5 s are counted.
  r.delegate.hasData.clear();
  ns::RunLoop::main().runFor(0.5);
  EXPECT_EQ(r.delegate.hasData, std::vector<std::uint32_t>(2, sl::SLSensorTypeHeartrate));

  // The heart rate flag is still set, as nobody read the record, so the silence below comes from
  // the stopped timer and not from the data check.
  r.connector->stopSampleTimer();
  r.delegate.hasData.clear();
  ns::RunLoop::main().runFor(1.0);
  EXPECT_TRUE(r.delegate.hasData.empty());
}

TEST(ConnectorTest, BackgroundDropsTheDongleAndReturningFindsItAgain) {
  ConnectorRig r;
  r.make();
  ASSERT_TRUE(r.waitForActive());
  auto updater = r.connector->getFirmwareUpdater();
  EXPECT_EQ(r.connector->hardwareController()->firmwareUpdater(), updater);
  // The controller lets go of the updater, while the test's own updater stays usable for the calls
  // further down.
  r.connector->releaseFirmwareUpdater(updater);
  EXPECT_EQ(r.connector->hardwareController()->firmwareUpdater(), nullptr);

  // Takes effect before the call returns: state and controller are checked with no wait and no run
  // of the loop.
  r.connector->prepareForBackground();
  EXPECT_EQ(r.connector->currentState(), 0);
  EXPECT_EQ(r.connector->hardwareController(), nullptr);
  EXPECT_EQ(r.connector->connectSensorType_withId(sl::SLSensorTypeHeartrate, 0), sl::SLConnectResultNotActive);
  EXPECT_EQ(r.connector->getSensorConnectionStatus(), 0u);
  // The updater outlives the controller it was made on.
  EXPECT_EQ(updater->hardwareController(), nullptr);
  // No expectation follows: the point is that the call returns with no controller behind the
  // updater.
  updater->nextTransfer();

  // Leaves only what is reported after the return, which has to be a single 3.
  r.delegate.states.clear();
  r.connector->returnFromBackground();
  ASSERT_TRUE(r.waitForActive());
  EXPECT_EQ(r.delegate.states, std::vector<std::int32_t>{3});
  EXPECT_EQ(r.connector->connectSensorType_withId(sl::SLSensorTypeHeartrate, 0), sl::SLConnectResultSuccess);
}

TEST(ConnectorTest, NoticesPostedBeforeTheConnectorGoesAreDropped) {
  ConnectorRig r;
  r.make();
  ASSERT_TRUE(r.waitForActive());
  // Sets state 5 and leaves the notice for the delegate waiting in the run loop, which does not
  // run again until the connector is gone.
  r.connector->resetConnections();
  r.connector.reset();
  // Long enough for the waiting notice and for the receive path's 0.25 s. The delegate is still
  // alive, so a notice that got through would show up in states as a second entry.
  ns::RunLoop::main().runFor(0.5);
  EXPECT_EQ(r.delegate.states, std::vector<std::int32_t>{3});
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
