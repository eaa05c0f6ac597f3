#pragma once
// A dongle controller and an ANT controller linked as the connector links
// them, over a FakeDongle on its own thread, with delegates that record what
// they are told. Waiting for I/O never moves the fake clock; runFor() does.
// Everything here runs on the test's main thread, as the delegates are called there.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ant/SLAntController.h"
#include "ant/SLAntDevice.h"
#include "dongle/SLHardwareController.h"
#include "ea/Accessory.h"
#include "ns/Clock.h"
#include "ns/RunLoop.h"
#include "support/FakeDongle.h"
#include "support/TestHost.h"

namespace kelvo::test {

struct RecordingDelegate : sl::SLHardwareControllerDelegate, sl::SLAntControllerDelegate {
  struct Version {
    int major, minor, revision;
  };
  std::vector<Version> versions;
  int resets = 0;
  int disconnects = 0;
  std::vector<std::pair<std::int32_t, std::shared_ptr<sl::SLAntDevice>>> connected;
  std::vector<std::int32_t> disconnectedTypes;

  void hardwareController_connectedDeviceWithFirmwareVersion_versionMinor_versionRevision(
      sl::SLHardwareController*, std::uint8_t major, std::uint8_t minor, std::uint8_t revision) override {
    versions.push_back({major, minor, revision});
  }
  void hardwareControllerReset() override { ++resets; }
  void hardwareControllerDeviceDisconnected(sl::SLHardwareController*) override { ++disconnects; }
  void antController_connectedDevice_ofType(sl::SLAntController*, std::shared_ptr<sl::SLAntDevice> device,
                                            std::int32_t type) override {
    connected.emplace_back(type, std::move(device));
  }
  void antController_disconnectedSensorType(sl::SLAntController*, std::int32_t type) override {
    disconnectedTypes.push_back(type);
  }
};

inline bool waitFor(const std::function<bool()>& predicate, double realTimeout = 10.0) {
  return ns::RunLoop::main().runUntil(predicate, realTimeout);
}

class SensorRig {
 public:
  // Attaches the dongle and, unless told otherwise, opens the link and waits for the version.
  explicit SensorRig(bool open = true) {
    ea::AccessoryManager::resetForTesting();
    dongle.attach();
    dongle.start();
    if (open) openLink();
  }
  ~SensorRig() {
    hardware.reset();
    ant.reset();
    dongle.stop();
  }

  void openLink() {
    ant = std::make_shared<sl::SLAntController>(&delegate);
    hardware = std::make_shared<sl::SLHardwareController>(&delegate);
    hardware->setAntController(ant);
    ant->setHardwareController(hardware);
  }

  bool waitForVersion() {
    return waitFor([this] { return !delegate.versions.empty(); });
  }

  // Ticks the air until predicate holds, for at most maxTicks message periods with a
  // channel open (ticks with nothing on the air do not count) and realTimeout seconds.
  // Each period goes out only once the host has read the one before, so a slow host
  // sees the same air as a fast one instead of falling behind it.
  bool tickUntil(const std::function<bool()>& predicate, int maxTicks = 200, double realTimeout = 10.0) {
    ns::RunLoop& loop = ns::RunLoop::main();
    const double deadline = ns::Clock::monotonicSeconds() + realTimeout;
    auto left = [deadline] { return deadline - ns::Clock::monotonicSeconds(); };
    for (int ticks = 0; ticks < maxTicks && left() > 0 && !predicate();) {
      if (dongle.tick()) ++ticks;
      loop.runUntil([&] { return predicate() || dongle.hostHasReadEverything(); }, left());
      loop.runUntil(predicate, 0.02);
    }
    return predicate();
  }

  // Messages from the host so far, as seen by the chip.
  std::vector<ns::Data> antSent() const { return dongle.antMessagesFromHost(); }

  TestHost host;
  RecordingDelegate delegate;
  FakeDongle dongle;
  std::shared_ptr<sl::SLAntController> ant;
  std::shared_ptr<sl::SLHardwareController> hardware;
};

}  // namespace kelvo::test
