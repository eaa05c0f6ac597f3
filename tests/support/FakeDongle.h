#pragma once
// kelvo::test::FakeDongle: the ANT dongle on the far end of a socketpair.
//
// One end of the pair is attached to ea::AccessoryManager as the dongle
// accessory; the FakeDongle speaks the dongle's serial frame on the other end,
// on its own thread (start()) or pumped by hand (pump()). It answers the
// device-information request, acknowledges the firmware commands with the
// statuses a test sets (keeping the image lines it receives), passes ANT
// transfers to a model of the ANT chip with four channels, and lets sensor
// models heard on open channels send their pages once per tick(). Fault
// switches break the byte stream on purpose.
//
// Every public call is thread-safe; the host side runs on the test's main loop.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "AntFsClient.h"
#include "ea/Accessory.h"
#include "ns/Value.h"

namespace kelvo::test {

// A sensor on the air: it builds its 8-byte pages from its profile's field tables.
class SensorModel {
 public:
  SensorModel(std::uint8_t deviceType, std::uint16_t deviceNumber)
      : deviceType_(deviceType), deviceNumber_(deviceNumber) {}
  virtual ~SensorModel() = default;

  std::uint8_t deviceType() const { return deviceType_; }
  std::uint16_t deviceNumber() const { return deviceNumber_; }
  std::uint8_t transmissionType() const { return 1; }
  // The next page (one message period later).
  virtual std::array<std::uint8_t, 8> nextPage() = 0;
  // A page the host sent to the sensor (broadcast or acknowledged).
  virtual void received(const std::array<std::uint8_t, 8>& page) { received_.push_back(page); }

  std::atomic<bool> silent{false};
  std::atomic<bool> sendsBursts{false};
  std::vector<std::array<std::uint8_t, 8>> received_;  // guarded by the dongle's lock

 private:
  std::uint8_t deviceType_;
  std::uint16_t deviceNumber_;
};

// Heart-rate strap: beats at `bpm`, page 4 with the toggle bit flipping every 4 messages.
class HeartRateModel : public SensorModel {
 public:
  HeartRateModel(std::uint16_t deviceNumber, int bpm) : SensorModel(120, deviceNumber), bpm_(bpm) {}
  std::array<std::uint8_t, 8> nextPage() override;

 private:
  int bpm_;
  double time_ = 0;      // s
  double lastBeat_ = 0;  // s
  double prevBeat_ = 0;
  std::uint8_t beats_ = 0;
  int messages_ = 0;
};

// Speed-and-cadence sensor turning the wheel and the crank at fixed rates.
class SpeedCadenceModel : public SensorModel {
 public:
  SpeedCadenceModel(std::uint16_t deviceNumber, int wheelRPM, int crankRPM)
      : SensorModel(121, deviceNumber), wheelRPM_(wheelRPM), crankRPM_(crankRPM) {}
  std::array<std::uint8_t, 8> nextPage() override;

 private:
  int wheelRPM_, crankRPM_;
  double time_ = 0;
  std::uint16_t wheelTime_ = 0, wheelRevs_ = 0, crankTime_ = 0, crankRevs_ = 0;
  double wheelNext_ = 0, crankNext_ = 0;
};

// Power meter sending power-only pages (16) at `watts` and `cadence`, and
// answering a calibration request (page 1, ID 0xAA) with a success page.
class PowerModel : public SensorModel {
 public:
  PowerModel(std::uint16_t deviceNumber, int watts, int cadence)
      : SensorModel(11, deviceNumber), watts_(watts), cadence_(cadence) {}
  std::array<std::uint8_t, 8> nextPage() override;
  void received(const std::array<std::uint8_t, 8>& page) override;

 private:
  int watts_, cadence_;
  std::uint8_t events_ = 0;
  std::uint16_t accumPower_ = 0;
  bool calibrationPending_ = false;
};

// Every thread of this process but the caller's is asleep, and none ran between two looks: nothing
// moves until the caller hands out work or a timeout runs out. (Linux: read from /proc; true
// where it cannot be read.)
bool otherThreadsAsleep();

class FakeDongle {
 public:
  enum class VersionReply { DeviceInfo, FirmwareFrame, ShortFirmwareFrame, None };

  struct Faults {
    bool junkBeforeSync = false;       // garbage bytes before every frame sent
    bool overlongLength = false;       // an over-long header before every frame sent
    bool badAntLength = false;         // ANT messages whose length byte disagrees with the frame
    bool repeatFirmwareFrame = false;  // the version answered twice
    bool cutFrameOnDetach = false;     // half a frame goes out just before a detach
  };

  struct ChipChannel {
    std::uint8_t state = 0;  // 0 unassigned, 1 assigned, 2 searching, 3 tracking
    std::uint16_t deviceNumber = 0;
    std::uint8_t deviceType = 0;
    std::uint8_t transmissionType = 0;
    std::uint16_t period = 0;
    std::uint8_t rfFrequency = 0;
    std::uint8_t searchTimeout = 0;
    SensorModel* sensor = nullptr;
    int silentTicks = 0;
    int searchTicks = 0;
    std::uint8_t burstSequence = 0;
    AntFsClient* antFs = nullptr;                        // the ANT-FS client being tracked
    std::vector<std::uint8_t> hostBurst;                 // a burst from the host, until its last packet
    std::vector<std::vector<std::uint8_t>> clientBurst;  // the client's burst being sent
    std::size_t clientBurstAt = 0;                       // its next packet
    std::uint8_t clientBurstSequence = 0;
    std::vector<std::uint8_t> heldBurst;  // a burst from the host still going out on the air
    int heldBurstPeriods = 0;             // periods until it reaches the client
    std::vector<std::uint8_t> heldAck;    // likewise an acknowledged message
    int heldAckPeriods = 0;
    std::uint8_t networkKeyLoaded = 0;
  };

  FakeDongle();
  ~FakeDongle();  // stops the thread, detaches
  FakeDongle(const FakeDongle&) = delete;
  FakeDongle& operator=(const FakeDongle&) = delete;

  // Plugs the accessory in (announced on the main loop's next pass).
  void attach();
  // Unplugs it: closes this end, then tells the accessory manager.
  void detach();
  const std::shared_ptr<ea::Accessory>& accessory() const { return accessory_; }

  void start();  // a thread that pumps until stop()
  void stop();
  // Reads what the host sent and answers it; true when anything was read.
  bool pump();

  void setVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t revision);
  void setVersionReply(VersionReply reply);
  void setFaults(const Faults& faults);
  // Event answered to the host's acknowledged data: 5 (done) or 6 (failed).
  void setAckResult(std::uint8_t event);
  // A burst from the host to an ANT-FS client takes this many message periods on the air after its
  // last packet (0: none) before the client has it and the chip reports it sent; the client's
  // beacons go on meanwhile.
  void setHostBurstPeriods(int periods);
  // Likewise an acknowledged message from the host to an ANT-FS client (0: the chip reports it at once).
  void setHostAckPeriods(int periods);
  // Acknowledged messages the host has sent whose ANT-FS command (the page's byte 1) is `command`.
  int antFsAcksFromHost(std::uint8_t command) const;

  // Firmware commands: the statuses acknowledged to the start (0xE2), data (0xE3) and
  // completion (0xE4) commands; dataStatusAt answers one data command (counted from 0) apart.
  struct FirmwareStatuses {
    std::uint8_t start = 0;
    std::uint8_t data = 0;
    std::uint8_t complete = 0;
    int dataStatusAt = -1;
    std::uint8_t dataStatusThere = 0;
  };
  void setFirmwareStatuses(const FirmwareStatuses& statuses);
  // While held, firmware acknowledgements wait until released (one at a time).
  void holdFirmwareAcks(bool hold);
  // Sends the oldest held acknowledgement; false when none is held.
  bool releaseFirmwareAck();
  std::size_t heldFirmwareAcks() const;
  // One firmware data command as received: its address and bytes.
  struct FirmwareLine {
    std::uint16_t address;
    ns::Data bytes;
  };
  std::vector<FirmwareLine> firmwareLines() const;
  SensorModel* addSensor(std::unique_ptr<SensorModel> sensor);
  // An ANT-FS client on the air: heard by an open channel on its frequency. Use
  // withAntFsClient to touch it while the dongle runs.
  AntFsClient* addAntFsClient(std::unique_ptr<AntFsClient> client);
  template <class F>
  auto withAntFsClient(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(*antFsClient_);
  }
  // Network keys the host loaded (0x46), in order.
  std::vector<ns::Data> networkKeys() const;

  // One message period on the air for every open channel (and for the ANT-FS client, whether a
  // channel hears it or not); false when no channel is open.
  bool tick();
  // The chip forgets every channel without a word (a brown-out).
  void resetChip();
  void sendRaw(const ns::Data& bytes);
  // Wraps an ANT message (length byte, id, payload) into a dongle frame.
  void sendAntMessage(const ns::Data& message);

  // What the host has sent: whole dongle frames, and the ANT messages inside 0x12 frames.
  std::vector<ns::Data> hostFrames() const;
  std::vector<ns::Data> antMessagesFromHost() const;
  void clearRecords();
  ChipChannel chipChannel(int n) const;
  // Everything the dongle sent has been read by the host.
  bool hostHasReadEverything() const;
  // Everything the host sent has been read and answered.
  bool hasReadEverythingFromHost() const;

 private:
  void sendFrameLocked(std::uint8_t command, const ns::Data& payload);
  void sendAntLocked(const ns::Data& message);
  // Queues bytes for the host and sends what the socket takes now; the thread or
  // pump() sends the rest, so the caller (often the test's main thread) never blocks.
  void writeLocked(const ns::Data& bytes);
  void flushLocked();
  void handleHostFrameLocked(const ns::Data& frame);
  void handleAntLocked(const ns::Data& message);
  void respondLocked(std::uint8_t channel, std::uint8_t answered, std::uint8_t code);
  void answerVersionLocked();
  void answerFirmwareLocked(const ns::Data& frame);
  bool tickAntFsLocked(std::uint8_t n, ChipChannel& ch);

  mutable std::mutex mutex_;
  int fd_ = -1;
  int hostFd_ = -1;
  std::shared_ptr<ea::Accessory> accessory_;
  ns::Data inbox_;
  ns::Data outbox_;
  std::vector<ns::Data> hostFrames_;
  std::vector<ns::Data> antFromHost_;
  std::array<ChipChannel, 4> channels_{};
  std::vector<std::unique_ptr<SensorModel>> sensors_;
  std::unique_ptr<AntFsClient> antFsClient_;
  std::vector<ns::Data> networkKeys_;
  std::uint8_t major_ = 1, minor_ = 2, revision_ = 3;
  VersionReply versionReply_ = VersionReply::DeviceInfo;
  Faults faults_;
  std::uint8_t ackResult_ = 5;
  int hostBurstPeriods_ = 0;
  int hostAckPeriods_ = 0;
  FirmwareStatuses firmwareStatuses_;
  bool holdFirmwareAcks_ = false;
  std::vector<ns::Data> heldFirmwareAcks_;
  std::vector<FirmwareLine> firmwareLines_;
  std::thread thread_;
  std::atomic<bool> running_{false};
};

}  // namespace kelvo::test
