// ANT-FS end to end over the FakeDongle: file manager, SLAntFSChannel, SLAntFS,
// the serial shim, the framer and the host, down the dongle frame to a
// simulated ANT-FS client and back. The host's engine clock is stepped by the
// tests, one beacon period for each period on the air, so its protocol limits
// count air time however slowly a busy machine runs its threads; the threads
// still meet on real time, so these tests are labelled realtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "ant/SLAntChannel.h"
#include "antfs/ANTFSHost.h"
#include "antfs/SLAntFS.h"
#include "antfs/SLAntFileManager.h"
#include "connector/SLHardwareConnector.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/Log.h"
#include "sensors/SensorRig.h"
#include "support/AntFsClient.h"
#include "support/FitWriter.h"
#include "system/ASIThread.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

using Bytes = std::vector<std::uint8_t>;

// The engine time of one period on the air: the client beacons at 8 Hz.
constexpr std::uint32_t kPeriodMillis = 125;
// Closing waits for the host's threads to see it, with nobody stepping the clock: it runs meanwhile.
constexpr double kClosingFactor = 200.0;

struct ManagerRecorder : sl::SLAntFileManagerDelegate {
  std::shared_ptr<sl::SLAntFileManager> manager;
  int created = 0;
  bool createdOK = false;
  std::vector<int> responses;
  std::vector<Bytes> passkeys;
  std::vector<std::vector<sl::SL_ANTFS_DIRECTORY_ENTRY>> directories;
  std::vector<std::pair<bool, std::optional<std::string>>> finished;
  std::vector<std::uint32_t> progress;
  // Every report in the order heard ("7", "directory 3", "file 48" by its size, "file failed"), each file as
  // found at its path when it is heard; `onEvent` runs after each on the main thread.
  std::vector<std::string> events;
  std::vector<Bytes> contents;
  std::function<void(const std::string& event)> onEvent;

  void record(std::string event) {
    events.push_back(std::move(event));
    if (onEvent) onEvent(events.back());
  }

  void antFileManager_instanceCreated(std::shared_ptr<sl::SLAntFileManager> m, bool ok) override {
    manager = std::move(m);
    createdOK = ok;
    ++created;
  }
  void antFileManager_downloadFinished_filePath(sl::SLAntFileManager*, bool success,
                                                const std::optional<std::string>& path) override {
    finished.emplace_back(success, path);
    const std::optional<Bytes> content =
        success && path ? ns::FileManager::defaultManager().contentsAtPath(*path) : std::nullopt;
    contents.push_back(content.value_or(Bytes{}));
    record(content ? "file " + std::to_string(content->size()) : "file failed");
  }
  void antFileManager_updatePasskey_length(sl::SLAntFileManager*, const std::uint8_t* passkey,
                                           std::uint8_t length) override {
    passkeys.emplace_back(passkey, passkey + length);
  }
  void antFileManager_downloadProgress(sl::SLAntFileManager*, std::uint32_t bytes) override {
    progress.push_back(bytes);
  }
  void antFileManager_receivedDirectoryInfo_numberOfEntries(sl::SLAntFileManager*,
                                                            const sl::SL_ANTFS_DIRECTORY_ENTRY* entries,
                                                            std::uint32_t count) override {
    directories.emplace_back(entries, entries + count);
    record("directory " + std::to_string(count));
  }
  void antFileManager_receivedResponse(sl::SLAntFileManager*, std::uint8_t response) override {
    responses.push_back(response);
    record(std::to_string(response));
  }
  bool respondsToDownloadProgress() const override { return true; }
  bool respondsToReceivedDirectoryInfo() const override { return true; }
  bool respondsToReceivedResponse() const override { return true; }
  bool heard(int response) const { return std::count(responses.begin(), responses.end(), response) > 0; }
};

// The dongle with an ANT-FS client on the air; the host's clock moves with the air (pump).
class AntFsRig {
 public:
  explicit AntFsRig(const AntFsClient::Config& config, bool openLink = true) : rig(openLink) {
    sl::ASIThread_SetSteppedClock(true);
    sl::SLAntFS::resetDateSequenceForTesting();
    client = rig.dongle.addAntFsClient(std::make_unique<AntFsClient>(config));
  }
  ~AntFsRig() {
    if (::testing::Test::HasFailure()) {
      std::string heard;
      for (int response : recorder.responses) heard += " " + std::to_string(response);
      ADD_FAILURE() << "responses heard:" << heard;
    }
    runClock();
    if (manager) manager->close();
    manager.reset();
    sl::ASIThread_SetTimeFactor(1.0);
  }

  // Lets the engine clock run by itself, for a close on this thread: nothing steps it meanwhile.
  void runClock() {
    sl::ASIThread_SetTimeFactor(kClosingFactor);
    sl::ASIThread_SetSteppedClock(false);
    stepped_ = false;
  }

  // One period on the air per pass, engine time moving with it, and the main loop (and the fake
  // clock) running. A period begins only once the last one has been dealt with (settle).
  bool pump(const std::function<bool()>& predicate, double realTimeout = 30.0) {
    ns::RunLoop& loop = ns::RunLoop::main();
    const double end = ns::Clock::monotonicSeconds() + realTimeout;
    while (!predicate() && ns::Clock::monotonicSeconds() < end) {
      settle(end);
      if (predicate()) break;  // what the test does next may change the next period
      sl::ASIThread_AdvanceTime(kPeriodMillis);
      rig.dongle.tick();
      loop.runFor(0.004);
    }
    return predicate();
  }

  // Runs the main loop until the dongle has answered what the host sent, the host has read what
  // the dongle sent, and every other thread sleeps: a slow host then sees the same air, and the
  // same time pass, as a fast one.
  void settle(double end) {
    ns::RunLoop& loop = ns::RunLoop::main();
    const double bound = std::min(end, ns::Clock::monotonicSeconds() + 2.0);
    auto settled = [&] {
      return !loop.hasReadyWork() && rig.dongle.hasReadEverythingFromHost() && rig.dongle.hostHasReadEverything() &&
             (!stepped_ || otherThreadsAsleep());
    };
    while (!settled() && ns::Clock::monotonicSeconds() < bound) loop.runOnce(0.0002);
  }

  // Connects once the host has opened its port (a search asked for before then is refused) and
  // waits until it has found the client. Should a set-up command miss its bound, the host reports
  // a serial failure, reopens its port and drops the search: the search is asked for again then,
  // as a user would, up to three times.
  bool connect(sl::SLAntFileManager* m, const Bytes& passkey = {1, 2, 3, 4, 5, 6, 7, 8}) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::size_t before = recorder.responses.size();
      const bool asked = requestUntilAccepted([&] {
        return m->connectToDevice_passkeyLength(passkey.empty() ? nullptr : passkey.data(),
                                                static_cast<std::uint8_t>(passkey.size()));
      });
      if (!asked) return false;
      auto since = [&](int response) {
        return std::count(recorder.responses.begin() + static_cast<std::ptrdiff_t>(before), recorder.responses.end(),
                          response) > 0;
      };
      if (!pump([&] { return since(3) || since(2); })) return false;
      if (since(3)) return true;
    }
    return false;
  }

  // Calls `request` (a host request that may be refused while the host is busy) until it is accepted.
  bool requestUntilAccepted(const std::function<bool()>& request) {
    bool accepted = false;
    return pump([&] { return accepted || (accepted = request()); });
  }

  template <class Manager>
  Manager* makeManager() {
    auto m = std::make_shared<Manager>();
    m->setAntFSChannel(rig.ant->getAntFSChannel());
    m->setDelegate(&recorder);
    manager = m;
    return m.get();
  }

  template <class F>
  auto withClient(F&& f) {
    return rig.dongle.withAntFsClient(std::forward<F>(f));
  }

  SensorRig rig;
  AntFsClient* client = nullptr;
  ManagerRecorder recorder;
  std::shared_ptr<sl::SLAntFileManager> manager;

 private:
  bool stepped_ = true;
};

Bytes weightFile(unsigned weightHundredths) {
  FitWriter w;
  w.define(0, 0, {{0, 1, 0x00}, {4, 4, 0x86}});
  w.data(0, {9, kFitRideStart});
  w.define(1, 30, {{253, 4, 0x86}, {0, 2, 0x84}});
  w.data(1, {kFitRideStart + 60, weightHundredths});
  return w.finish();
}

Bytes bloodPressureFile() {
  FitWriter w;
  w.define(0, 0, {{0, 1, 0x00}});
  w.data(0, {14});
  w.define(1, 51, {{253, 4, 0x86}, {0, 2, 0x84}, {1, 2, 0x84}, {6, 1, 0x02}});
  w.data(1, {kFitRideStart, 128, 84, 61});
  return w.finish();
}

Bytes pedometerFile() {
  Bytes f(72, 0);
  f[0] = 0;
  f[1] = 7;
  f[2] = 5;
  f[3] = 9;
  for (int k = 0; k < 8; ++k) {
    Bytes::iterator g = f.begin() + 8 + 8 * k;
    g[1] = static_cast<std::uint8_t>(k);
    g[2] = 1;
    g[4] = static_cast<std::uint8_t>(10 + k);
    g[6] = 0x66;
    g[7] = static_cast<std::uint8_t>(0x70 + k);
  }
  return f;
}

// A directory whose third entry is the file the health kinds fetch.
Bytes healthDirectory(std::uint16_t fileIndex, std::size_t fileSize) {
  AntFsDirectoryWriter dir;
  dir.add({1, 128, 1, 1, 0, 0x80, 40, 700000000});
  dir.add({2, 128, 2, 1, 0, 0x80, 40, 700000000});
  dir.add({fileIndex, 128, 9, 1, 0, 0x80, static_cast<std::uint32_t>(fileSize), 700000100});
  return dir.finish();
}

AntFsClient::Config scaleConfig() {
  AntFsClient::Config c;
  c.deviceType = 119;
  c.searchFrequency = 57;
  return c;
}

const Bytes kPasskey = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(AntFsFlowTest, WeightScaleThroughTheConnector) {
  AntFsRig r(scaleConfig(), false);
  const Bytes file = weightFile(7250);
  r.withClient([&](AntFsClient& c) {
    c.files[0] = healthDirectory(7, file.size());
    c.files[7] = file;
    return 0;
  });
  struct Quiet : sl::SLHardwareConnectorDelegate {
  } connectorDelegate;
  auto connector = std::make_shared<sl::SLHardwareConnector>(&connectorDelegate);
  ASSERT_TRUE(r.pump([&] { return connector->currentState() == 3; }));

  EXPECT_FALSE(connector->requestAntFileManager_toDelegate(6, &r.recorder));
  ASSERT_TRUE(connector->requestAntFileManager_toDelegate(0, &r.recorder));
  ASSERT_TRUE(r.pump([&] { return r.recorder.created == 1 && connector->currentState() == 3; }));
  ASSERT_TRUE(r.recorder.createdOK);
  auto* manager = dynamic_cast<sl::SLWeightScaleManager*>(r.recorder.manager.get());
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->deviceParams().usDeviceType, 119);
  EXPECT_EQ(manager->deviceParams().usMsgPeriod, 8192);

  ASSERT_TRUE(r.connect(manager));
  ASSERT_TRUE(r.pump([&] { return !r.recorder.finished.empty(); }));

  const std::vector<int>& responses = r.recorder.responses;
  const auto connected = std::find(responses.begin(), responses.end(), 3);
  ASSERT_NE(connected, responses.end());
  EXPECT_NE(std::find(connected, responses.end(), 7), responses.end());
  ASSERT_EQ(r.recorder.passkeys.size(), 1u);
  EXPECT_EQ(r.recorder.passkeys[0], kPasskey);
  ASSERT_EQ(r.recorder.directories.size(), 1u);
  EXPECT_EQ(r.recorder.directories[0].size(), 3u);
  const auto& [success, path] = r.recorder.finished[0];
  ASSERT_TRUE(success);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, ns::FileManager::temporaryDirectory() + "download.fit");
  EXPECT_EQ(ns::FileManager::defaultManager().contentsAtPath(*path), file);
  EXPECT_EQ(manager->fitFilePath(), path);

  const auto records = manager->getFitRecordsFromFile();
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 1u);
  auto* weight = dynamic_cast<sl::SLWeightScaleFitRecord*>(records->front().get());
  ASSERT_NE(weight, nullptr);
  EXPECT_DOUBLE_EQ(weight->weight, 72.5);
  EXPECT_EQ(weight->timestamp, sl::SLAntFS::getDate(kFitRideStart + 60));

  const auto requests = r.withClient([](AntFsClient& c) { return c.downloadRequests; });
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests.front().index, 0);
  EXPECT_EQ(requests.back().index, 7);

  r.runClock();  // the release closes the host on this thread
  EXPECT_TRUE(connector->releaseAntFileManager(r.recorder.manager));
  r.recorder.manager.reset();
  ASSERT_TRUE(r.pump([&] { return connector->currentState() == 3 && ns::Thread::liveDetachedCount() == 0; }));
}

// A device's download of FIT files chained one after another, each with its own header and CRC,
// is written as received and gives the records of every one of them.
TEST(AntFsFlowTest, ChainedFitFilesGiveTheRecordsOfEach) {
  AntFsRig r(scaleConfig());
  ASSERT_TRUE(r.rig.waitForVersion());
  Bytes file = weightFile(6512);
  const Bytes second = weightFile(6498);
  file.insert(file.end(), second.begin(), second.end());
  r.withClient([&](AntFsClient& c) {
    c.files[0] = healthDirectory(7, file.size());
    c.files[7] = file;
    return 0;
  });
  auto* manager = r.makeManager<sl::SLWeightScaleManager>();
  ASSERT_TRUE(r.connect(manager));
  ASSERT_TRUE(r.pump([&] { return !r.recorder.finished.empty(); }));
  ASSERT_TRUE(r.recorder.finished[0].first);
  ASSERT_TRUE(manager->fitFilePath().has_value());
  EXPECT_EQ(ns::FileManager::defaultManager().contentsAtPath(*manager->fitFilePath()), file);
  const auto records = manager->getFitRecordsFromFile();
  ASSERT_TRUE(records.has_value());
  std::vector<double> weights;
  for (const auto& record : *records) {
    if (auto* weight = dynamic_cast<sl::SLWeightScaleFitRecord*>(record.get())) weights.push_back(weight->weight);
  }
  EXPECT_EQ(weights, (std::vector<double>{65.12, 64.98}));
}

TEST(AntFsFlowTest, BloodPressureAndPedometerFiles) {
  // A file damaged on the device arrives whole; the record read before the damage is kept, as read, and the
  // damage logged.
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "blood pressure, one byte flipped" : "blood pressure");
    AntFsClient::Config config = scaleConfig();
    config.deviceType = 18;
    AntFsRig r(config);
    ASSERT_TRUE(r.rig.waitForVersion());
    r.withClient([&](AntFsClient& c) {
      Bytes file = bloodPressureFile();
      if (damaged) file[file.size() - 3] ^= 0x10;  // the heart rate
      c.files[0] = healthDirectory(4, file.size());
      c.files[4] = file;
      return 0;
    });
    auto* manager = r.makeManager<sl::SLBloodPressureManager>();
    ASSERT_TRUE(r.connect(manager));
    ASSERT_TRUE(r.pump([&] { return !r.recorder.finished.empty(); }));
    EXPECT_TRUE(r.recorder.finished[0].first);
    std::vector<std::string> lines;
    ns::setLogSink([&](const std::string& line) { lines.push_back(line); });
    const auto records = manager->getFitRecordsFromFile();
    ns::setLogSink(nullptr);
    ASSERT_TRUE(records.has_value());
    const bool logged = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("is damaged (wrong CRC") != std::string::npos &&
             line.find("kept the 1 record") != std::string::npos;
    });
    EXPECT_EQ(logged, damaged);
    ASSERT_EQ(records->size(), 1u);
    auto* pressure = dynamic_cast<sl::SLBloodPressureFitRecord*>(records->front().get());
    ASSERT_NE(pressure, nullptr);
    EXPECT_EQ(pressure->systolicPressure, 128);
    EXPECT_EQ(pressure->diastolicPressure, 84);
    EXPECT_EQ(pressure->heartRate, damaged ? (61 ^ 0x10) : 61);
  }
  struct Case {
    const char* name;
    std::size_t fileSize;
    bool parsed;
  };
  for (const Case c : {Case{"pedometer", 72, true}, Case{"short pedometer file", 40, false}}) {
    SCOPED_TRACE(c.name);
    AntFsClient::Config config = scaleConfig();
    config.deviceType = 988;
    config.searchFrequency = 50;
    AntFsRig r(config);
    ASSERT_TRUE(r.rig.waitForVersion());
    Bytes file = pedometerFile();
    file.resize(c.fileSize);
    r.withClient([&](AntFsClient& client) {
      client.files[0] = file;
      return 0;
    });
    auto* manager = r.makeManager<sl::SLPedometerManager>();
    ASSERT_TRUE(r.connect(manager));
    ASSERT_TRUE(r.pump([&] { return !r.recorder.finished.empty(); }));
    ASSERT_TRUE(r.recorder.finished[0].first);
    ASSERT_TRUE(manager->fitFilePath().has_value());
    const auto data = sl::SLPedometerManager::parsePedometerFile(*manager->fitFilePath());
    ASSERT_EQ(data.has_value(), c.parsed);
    if (!data) continue;
    EXPECT_EQ(data->aucHeader[0], 7);
    EXPECT_EQ(data->aucHeader[1], 1);  // byte 0 of the file is 0
    EXPECT_EQ(data->aucHeader[2], 9);
    EXPECT_EQ(data->aucHeader[3], 0);
    EXPECT_EQ(data->astEntries[3].ucByte7, 0x73);
    EXPECT_EQ(data->astEntries[3].ucByte6, 0x66);
    EXPECT_EQ(data->astEntries[3].usValue1, 0x0103);
    EXPECT_EQ(data->astEntries[3].usValue2, 13);
  }
}

TEST(AntFsFlowTest, PairingSetTimeAndTheActivityDirectory) {
  AntFsClient::Config config;
  config.deviceType = 1;
  config.manufacturer = 77;
  config.searchFrequency = 50;
  config.pairing = true;
  config.passkey = {9, 8, 7, 6, 5, 4, 3, 2};
  AntFsRig r(config);
  ASSERT_TRUE(r.rig.waitForVersion());
  const Bytes ride = fitRide(4);
  AntFsDirectoryWriter dir;
  dir.add({5, 128, 2, 1, 0, 0x80, 100, 700000000});  // settings
  dir.add({9, 128, 4, 2, 0, 0x80, static_cast<std::uint32_t>(ride.size()), 700000200});
  r.withClient([&](AntFsClient& c) {
    c.files[0] = dir.finish();
    c.files[9] = ride;
    return 0;
  });
  auto* manager = r.makeManager<sl::SLGenericFitDeviceManager>();
  ASSERT_TRUE(r.connect(manager, {}));
  ASSERT_TRUE(r.pump([&] { return r.recorder.heard(7); }));
  ASSERT_EQ(r.recorder.passkeys.size(), 1u);
  EXPECT_EQ(r.recorder.passkeys[0], (Bytes{9, 8, 7, 6, 5, 4, 3, 2}));

  auto uploadsPassed = [&r] { return std::count(r.recorder.responses.begin(), r.recorder.responses.end(), 16); };
  for (int n = 1; n <= 2; ++n) {
    // Every call counts, so each waits for the host to be free.
    ASSERT_TRUE(manager->setDeviceTime());
    ASSERT_TRUE(r.pump([&] { return uploadsPassed() == n; }));
  }
  const auto uploads = r.withClient([](AntFsClient& c) { return c.uploads; });
  for (std::uint8_t i = 0; i < 2; ++i) {
    EXPECT_EQ(uploads[i].index, 0xFFFE);
    ASSERT_EQ(uploads[i].bytes.size(), 16u);
    EXPECT_EQ(uploads[i].bytes[0], 3);
    EXPECT_EQ(uploads[i].bytes[3], i);
  }

  ASSERT_TRUE(r.requestUntilAccepted([&] { return manager->requestDirectoryInfo(); }));
  ASSERT_TRUE(r.pump([&] { return !r.recorder.directories.empty(); }));
  const auto& entries = r.recorder.directories[0];
  const auto activities = sl::SLAntFileManager::parseDirectoryInfo_numberOfEntries(
      entries.data(), static_cast<std::uint32_t>(entries.size()));
  ASSERT_EQ(activities.size(), 1u);
  EXPECT_EQ(activities[0]->usFileIndex, 9);
  EXPECT_EQ(activities[0]->timestamp, sl::SLAntFS::getDate(700000200));

  ASSERT_TRUE(r.requestUntilAccepted([&] { return manager->requestFile_fileSize(9, activities[0]->ulFileSize); }));
  ASSERT_TRUE(r.pump([&] { return !r.recorder.finished.empty(); }));
  EXPECT_FALSE(r.recorder.progress.empty());
  const auto records = manager->getFitRecordsFromFile();
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 1u);
  auto* activity = dynamic_cast<sl::SLFitFileData*>(records->front().get());
  ASSERT_NE(activity, nullptr);
  EXPECT_EQ(activity->dataRecords.size(), 4u);
  EXPECT_EQ(activity->activityRecords.size(), 1u);
}

TEST(AntFsFlowTest, FaultsEndWithTheirResponses) {
  struct Case {
    const char* name;
    std::function<void(AntFsClient&)> setUp;
    int response;   // the response the fault must end with
    bool noFile;    // and no file arrives
    bool onceIdle;  // the fault begins once the file is in and the host waits in transport
  };
  const Bytes file = weightFile(8000);
  const Case cases[] = {
      {"directory of a header only", [](AntFsClient& c) { c.files[0] = AntFsDirectoryWriter().finish(); }, 15, true,
       false},
      {"passkey rejected", [](AntFsClient& c) { c.switches.rejectAuthentication = true; }, 8, true, false},
      {"download not readable", [](AntFsClient& c) { c.switches.rejectDownload = 2; }, 13, true, false},
      {"file size near 4 GB", [](AntFsClient& c) { c.switches.announcedFileSize = 0xFFFFFFF0u; }, 15, true, false},
      // While the host is downloading, the closed channel ends the download as failed instead.
      {"falls back to link state", [](AntFsClient& c) { c.switches.fallBackToLinkAfter = 0; }, 5, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AntFsRig r(scaleConfig());
    ASSERT_TRUE(r.rig.waitForVersion());
    r.withClient([&](AntFsClient& client) {
      client.files[0] = healthDirectory(7, file.size());
      client.files[7] = file;
      if (!c.onceIdle) c.setUp(client);
      return 0;
    });
    auto* manager = r.makeManager<sl::SLWeightScaleManager>();
    ASSERT_TRUE(r.connect(manager));
    if (c.onceIdle) {
      ASSERT_TRUE(r.pump([&] { return !r.recorder.finished.empty(); }));
      r.withClient([&](AntFsClient& client) {
        c.setUp(client);
        return 0;
      });
    }
    EXPECT_TRUE(r.pump([&] { return r.recorder.heard(c.response); }));
    if (c.noFile) {
      EXPECT_TRUE(r.recorder.finished.empty());
    }
    EXPECT_TRUE(r.recorder.directories.empty() || c.response == 5);
  }
}

TEST(AntFsFlowTest, DownloadRestartsAndSilentClients) {
  {
    SCOPED_TRACE("CRC mismatch restarts from the start");
    AntFsClient::Config config = scaleConfig();
    config.maxBlock = 32;
    AntFsRig r(config);
    ASSERT_TRUE(r.rig.waitForVersion());
    Bytes file = weightFile(6000);
    file.resize(100, 0x5A);  // bytes past the FIT file are downloaded like any others
    r.withClient([&](AntFsClient& c) {
      c.files[0] = healthDirectory(7, file.size());
      c.files[7] = file;
      return 0;
    });
    r.withClient([](AntFsClient& c) {
      c.switches.crcMismatches = 1;
      c.switches.crcMismatchIndex = 7;
      return 0;
    });
    auto* manager = r.makeManager<sl::SLWeightScaleManager>();
    ASSERT_TRUE(r.connect(manager));
    ASSERT_TRUE(r.pump([&] { return !r.recorder.finished.empty(); }));
    ASSERT_TRUE(r.recorder.finished[0].first);
    EXPECT_EQ(ns::FileManager::defaultManager().contentsAtPath(*r.recorder.finished[0].second), file);
    const auto requests = r.withClient([](AntFsClient& c) { return c.downloadRequests; });
    std::vector<std::pair<std::uint32_t, bool>> fileRequests;
    for (const auto& q : requests) {
      if (q.index == 7) fileRequests.emplace_back(q.offset, q.initial);
    }
    const std::vector<std::pair<std::uint32_t, bool>> expected = {{0, true},   {32, false}, {0, true},
                                                                  {32, false}, {64, false}, {96, false}};
    EXPECT_EQ(fileRequests, expected);
  }
  {
    SCOPED_TRACE("client silent during the download");
    AntFsRig r(scaleConfig());
    ASSERT_TRUE(r.rig.waitForVersion());
    r.withClient([](AntFsClient& c) {
      c.files[0] = healthDirectory(7, 64);
      return 0;
    });
    auto* manager = r.makeManager<sl::SLWeightScaleManager>();
    ASSERT_TRUE(r.connect(manager));
    ASSERT_TRUE(r.pump([&] { return r.recorder.heard(7); }));
    r.withClient([](AntFsClient& c) {
      c.switches.silent = true;
      return 0;
    });
    EXPECT_TRUE(r.pump([&] { return r.recorder.heard(15) || r.recorder.heard(5); }));
    EXPECT_TRUE(r.recorder.directories.empty());
  }
  {
    SCOPED_TRACE("a resume CRC that never matches fails the upload on the fourth restart");
    AntFsClient::Config config = scaleConfig();
    config.searchFrequency = 50;
    config.uploadMaxBlock = 8;
    AntFsRig r(config);
    ASSERT_TRUE(r.rig.waitForVersion());
    r.withClient([](AntFsClient& c) {
      c.switches.badResumeCrc = true;
      return 0;
    });
    auto* manager = r.makeManager<sl::SLGenericFitDeviceManager>();
    ASSERT_TRUE(r.connect(manager));
    ASSERT_TRUE(r.pump([&] { return r.recorder.heard(7); }));
    ASSERT_TRUE(r.requestUntilAccepted([&] { return manager->setDeviceTime(); }));
    EXPECT_TRUE(r.pump([&] { return r.recorder.heard(21); }));
    const auto commands = r.withClient([](AntFsClient& c) { return c.commands; });
    const auto uploadRequests =
        std::count_if(commands.begin(), commands.end(), [](const Bytes& b) { return b[1] == 0x0A; });
    EXPECT_EQ(uploadRequests, 7);
  }
}

// What a weight scale's file download came to.
struct FileDownload {
  bool whole = false;        // the file arrived, byte for byte
  bool failed = false;       // the download ended with response 15 and no file
  bool passed = false;       // it was said to have passed, whatever arrived
  std::size_t requests = 0;  // download requests of the file
};

// A weight scale serving `file` (after its directory) in blocks of `maxBlock` bytes (0: the whole
// file at once), with `switches` on: downloads it through the file manager.
void downloadFromScale(const Bytes& file, std::uint32_t maxBlock, const AntFsClient::Switches& switches,
                       FileDownload* out) {
  AntFsClient::Config config = scaleConfig();
  config.maxBlock = maxBlock;
  AntFsRig r(config);
  ASSERT_TRUE(r.rig.waitForVersion());
  r.withClient([&](AntFsClient& client) {
    client.files[0] = healthDirectory(7, file.size());
    client.files[7] = file;
    client.switches = switches;
    return 0;
  });
  auto* manager = r.makeManager<sl::SLWeightScaleManager>();
  ASSERT_TRUE(r.connect(manager));
  ASSERT_TRUE(r.pump([&] { return !r.recorder.finished.empty() || r.recorder.heard(15); }, 90.0));
  const auto& finished = r.recorder.finished;
  out->whole = !finished.empty() && finished[0].first &&
               ns::FileManager::defaultManager().contentsAtPath(*finished[0].second) == file;
  out->failed = r.recorder.heard(15) && (finished.empty() || !finished[0].first);
  out->passed = !finished.empty() && finished[0].first;
  const auto requests = r.withClient([](AntFsClient& client) { return client.downloadRequests; });
  out->requests = static_cast<std::size_t>(
      std::count_if(requests.begin(), requests.end(), [](const auto& q) { return q.index == 7; }));
}

// A weight file of `size` bytes: the bytes past the FIT file are downloaded like any others.
Bytes paddedWeightFile(std::size_t size) {
  Bytes file = weightFile(6000);
  const std::size_t fit = file.size();
  file.resize(size);
  for (std::size_t i = fit; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
  return file;
}

// A file of many blocks downloads whole: every block that brings data renews the host's request
// budget. A client that keeps restarting the download takes it no further and still ends it.
TEST(AntFsFlowTest, FilesOfManyBlocksDownloadWhole) {
  struct Case {
    const char* name;
    std::uint32_t maxBlock;  // 0: the whole file in one block
    std::size_t fileSize;
  };
  const Case cases[] = {
      {"15 blocks of 40 bytes", 40, 600},      {"16 blocks of 40 bytes", 40, 640},
      {"the whole file in one block", 0, 640}, {"91 blocks of 88 bytes, the last one short", 88, 8000},
      {"2000 blocks of 8 bytes", 8, 16000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileDownload d;
    downloadFromScale(paddedWeightFile(c.fileSize), c.maxBlock, {}, &d);
    EXPECT_TRUE(d.whole);
    EXPECT_EQ(d.requests, c.maxBlock ? (c.fileSize + c.maxBlock - 1) / c.maxBlock : 1);
  }
  {
    SCOPED_TRACE("a client that answers every continuing request with a CRC mismatch");
    AntFsClient::Switches switches;
    switches.crcMismatches = 1000;
    switches.crcMismatchIndex = 7;
    FileDownload d;
    downloadFromScale(Bytes(100, 0x5A), 32, switches, &d);
    EXPECT_TRUE(d.failed);
    // The first block again and the restart, seventeen times: the seventeenth restart ends it.
    EXPECT_EQ(d.requests, 34u);
  }
}

// A client's CRC mismatch restarts the download and costs a request like any other, and the block
// fetched again renews the budget: mismatches in a row, however many the budget lets through, do not
// end a download by themselves. Only running out of restarts does (above).
TEST(AntFsFlowTest, CrcMismatchesInARowStillDownloadWhole) {
  for (const int mismatches : {5, 16}) {
    SCOPED_TRACE(mismatches);
    AntFsClient::Switches switches;
    switches.crcMismatches = mismatches;
    switches.crcMismatchIndex = 7;
    FileDownload d;
    downloadFromScale(paddedWeightFile(100), 32, switches, &d);
    EXPECT_TRUE(d.whole);
    // Each mismatch takes the refused request and the first block again.
    EXPECT_EQ(d.requests, 4u + 2u * static_cast<std::size_t>(mismatches));
  }
}

// A restart (the client's CRC mismatch, or a block whose data disagrees with its footer) fetches the
// file again from its start, and the blocks fetched again are progress like any others: a 2,000-byte
// file in 40-byte blocks downloads whole however late the restart, and after several. A client that
// restarts for ever, at one block or ever later, or answers nothing new or nothing at all, still ends
// the download within a bound.
TEST(AntFsFlowTest, ADownloadSurvivesARestartHoweverLate) {
  constexpr std::uint32_t kBlock = 40;
  constexpr int kEveryTime = 1000;
  using Blocks = std::initializer_list<std::pair<std::uint32_t, int>>;  // block, times
  auto restartsAfter = [](Blocks blocks) {
    AntFsClient::Switches s;
    for (const auto& [block, times] : blocks) s.crcMismatchesAt[block * kBlock] = times;
    return s;
  };
  auto damaged = [](Blocks blocks) {
    AntFsClient::Switches s;
    for (const auto& [block, times] : blocks) s.damagedBlocksAt[block * kBlock] = times;
    return s;
  };
  auto from = [](std::uint32_t AntFsClient::Switches::*field, std::uint32_t block) {
    AntFsClient::Switches s;
    s.*field = block * kBlock;
    return s;
  };
  AntFsClient::Switches everLater;
  for (std::uint32_t block = 1; block < 50; ++block) everLater.crcMismatchesAt[block * kBlock] = 1;
  struct Case {
    const char* name;
    AntFsClient::Switches switches;
    bool whole;            // else it fails
    std::size_t requests;  // of the file
  };
  const Case cases[] = {
      {"a restart after block 1", restartsAfter({{1, 1}}), true, 2 + 50},
      {"after block 13", restartsAfter({{13, 1}}), true, 14 + 50},
      {"after block 14", restartsAfter({{14, 1}}), true, 15 + 50},
      {"after block 16", restartsAfter({{16, 1}}), true, 17 + 50},
      {"after block 30", restartsAfter({{30, 1}}), true, 31 + 50},
      {"before the last block", restartsAfter({{49, 1}}), true, 50 + 50},
      {"block 20 damaged on the air", damaged({{20, 1}}), true, 21 + 50},
      {"restarts after blocks 14 and 30", restartsAfter({{14, 1}, {30, 1}}), true, 15 + 31 + 50},
      {"three restarts after block 14", restartsAfter({{14, 3}}), true, 3 * 15 + 50},
      // The seventeenth restart ends it, whether each pass gets as far as the last or one block further.
      {"restarts after block 14 every time", restartsAfter({{14, kEveryTime}}), false, 17 * 15},
      {"block 20 damaged every time", damaged({{20, kEveryTime}}), false, 17 * 21},
      {"restarts ever later, after every block", everLater, false, 17 * 18 / 2 + 17},
      {"blocks without data from block 20 on", from(&AntFsClient::Switches::emptyBlocksFrom, 20), false, 20 + 15},
      {"the first block again from block 20 on", from(&AntFsClient::Switches::firstBlockFrom, 20), false, 20 + 15},
      {"no answer from block 20 on", from(&AntFsClient::Switches::unansweredFrom, 20), false, 20 + 15},
  };
  const Bytes file = paddedWeightFile(50 * kBlock);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileDownload d;
    downloadFromScale(file, kBlock, c.switches, &d);
    EXPECT_EQ(d.whole, c.whole);
    EXPECT_EQ(d.failed, !c.whole);
    EXPECT_EQ(d.requests, c.requests);
  }
}

// While a request runs the host refuses every other command, and a refused command leaves the running
// one as it was: the search still looks for the device it was asked for, the passkey handed back is the
// one sent, the directory comes as the directory, the file as the file, and the device time is set.
TEST(AntFsFlowTest, ARefusedCommandLeavesTheRunningRequestWhole) {
  AntFsRig r(scaleConfig());
  ASSERT_TRUE(r.rig.waitForVersion());
  const Bytes file = weightFile(7100);
  r.withClient([&](AntFsClient& c) {
    c.files[0] = healthDirectory(7, file.size());
    c.files[7] = file;
    return 0;
  });
  auto* manager = r.makeManager<sl::SLWeightScaleManager>();
  sl::SLAntFS* antFS = manager->antFSChannel()->antFS();
  sl::SL_ANTFS_CHANNEL_CONFIG_T otherKind{};
  sl::SLBloodPressureManager().setDeviceParams(&otherKind);
  std::vector<std::string> accepted;
  auto refuseEverything = [&](const std::string& running) {
    const std::pair<const char*, std::function<bool()>> commands[] = {
        {"a search", [&] { return antFS->connectToDevice(otherKind); }},
        {"a passkey", [&] { return antFS->initAuthentication(); }},
        {"a pairing", [&] { return antFS->initPairing(); }},
        {"the directory", [&] { return antFS->initDirectory(); }},
        {"a file", [&] { return antFS->requestFile_fileSize(7, 10); }},
        {"the device time", [&] { return antFS->setDate(); }},
        {"a disconnect", [&] { return antFS->disconnect(); }},
    };
    for (const auto& [name, command] : commands) {
      if (command()) accepted.push_back(std::string(name) + " during " + running);
    }
  };
  auto heardSince = [&](std::size_t from, int response) {
    return std::find(r.recorder.responses.begin() + static_cast<std::ptrdiff_t>(from), r.recorder.responses.end(),
                     response) != r.recorder.responses.end();
  };

  // The search, asked for again should a set-up command miss its bound (AntFsRig::connect).
  bool connected = false;
  for (int attempt = 0; attempt < 3 && !connected; ++attempt) {
    const std::size_t before = r.recorder.responses.size();
    ASSERT_TRUE(r.requestUntilAccepted([&] { return manager->connectToDevice_passkeyLength(kPasskey.data(), 8); }));
    refuseEverything("the search");
    ASSERT_TRUE(r.pump([&] { return heardSince(before, 3) || heardSince(before, 2); }));
    connected = heardSince(before, 3);
  }
  ASSERT_TRUE(connected);
  // Heard once the passkey is on its way.
  refuseEverything("the authentication");
  ASSERT_TRUE(r.pump([&] { return r.recorder.heard(7) || r.recorder.heard(8) || r.recorder.heard(9); }));
  ASSERT_TRUE(r.recorder.heard(7));
  // The scale's manager asks for the directory on hearing 7, and for the file on its directory.
  refuseEverything("the directory");
  ASSERT_TRUE(r.pump([&] { return !r.recorder.directories.empty() || !r.recorder.finished.empty(); }));
  ASSERT_EQ(r.recorder.directories.size(), 1u);
  refuseEverything("the file");
  ASSERT_TRUE(r.pump([&] { return !r.recorder.finished.empty() || r.recorder.directories.size() > 1; }));
  ASSERT_TRUE(r.requestUntilAccepted([&] { return manager->setDeviceTime(); }));
  refuseEverything("the device time");
  ASSERT_TRUE(r.pump([&] { return r.recorder.heard(16) || r.recorder.heard(21); }));

  EXPECT_EQ(accepted, std::vector<std::string>{});
  EXPECT_EQ(r.recorder.passkeys, std::vector<Bytes>{kPasskey});
  ASSERT_EQ(r.recorder.directories.size(), 1u);
  EXPECT_EQ(r.recorder.directories[0].size(), 3u);
  ASSERT_EQ(r.recorder.finished.size(), 1u);
  ASSERT_TRUE(r.recorder.finished[0].first);
  EXPECT_EQ(ns::FileManager::defaultManager().contentsAtPath(*r.recorder.finished[0].second), file);
  EXPECT_TRUE(r.recorder.heard(16));
  const auto uploads = r.withClient([](AntFsClient& c) { return c.uploads; });
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].index, 0xFFFE);
  ASSERT_EQ(uploads[0].bytes.size(), 16u);
  EXPECT_EQ(uploads[0].bytes[0], 3);
  EXPECT_FALSE(r.recorder.heard(15));
}

// The directory is asked for whole, however many files the device holds. A file that grew past the size
// the caller asked for is no file: the download ends as failed, saying where it was cut, and the file
// kept from the download before stays as it was. A file shorter than asked for is what the device holds.
TEST(AntFsFlowTest, ADirectoryComesWholeAndAFileCutAtItsSizeIsNoFile) {
  struct Case {
    const char* name;
    std::size_t entries;  // in the directory, the third one the file fetched
    std::size_t listed;   // the file's size in the directory
    std::size_t holds;    // ... and on the device
  };
  const Case cases[] = {
      {"the file as listed", 3, 300, 300},
      {"the file 8 bytes longer than listed", 3, 300, 308},
      {"the file four times as long as listed", 3, 300, 1200},
      {"the file shorter than listed", 3, 300, 200},
      // Four times the 4,094 entries that 0xFFFF bytes hold.
      {"16,376 entries, the file 8 bytes longer than listed", 16376, 300, 308},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AntFsRig r(scaleConfig());
    ASSERT_TRUE(r.rig.waitForVersion());
    const std::string kept = ns::FileManager::temporaryDirectory() + "download.fit";
    const Bytes before = {1, 2, 3};
    ASSERT_TRUE(ns::FileManager::defaultManager().createFileAtPath_contents(kept, before));
    const Bytes file = paddedWeightFile(c.holds);
    AntFsDirectoryWriter dir;
    for (std::size_t i = 0; i < c.entries; ++i) {
      const auto index = static_cast<std::uint16_t>(i == 2 ? 7 : 100 + i);
      dir.add({index, 128, 9, 1, 0, 0x80, static_cast<std::uint32_t>(i == 2 ? c.listed : 40), 700000000});
    }
    r.withClient([&](AntFsClient& client) {
      client.files[0] = dir.finish();
      client.files[7] = file;
      return 0;
    });
    std::mutex linesMutex;
    std::vector<std::string> lines;
    ns::setLogSink([&](const std::string& line) {
      std::lock_guard<std::mutex> lock(linesMutex);
      lines.push_back(line);
    });
    auto* manager = r.makeManager<sl::SLWeightScaleManager>();
    const bool connected = r.connect(manager);
    const bool ended = connected && r.pump([&] { return !r.recorder.finished.empty() || r.recorder.heard(15); }, 90.0);
    ns::setLogSink(nullptr);
    ASSERT_TRUE(ended);
    ASSERT_EQ(r.recorder.directories.size(), 1u);
    const auto& entries = r.recorder.directories[0];
    ASSERT_EQ(entries.size(), c.entries);
    EXPECT_EQ(entries[2].usFileIndex, 7);
    EXPECT_EQ(entries.back().usFileIndex, c.entries == 3 ? 7 : 100 + c.entries - 1);
    ASSERT_EQ(r.recorder.finished.size(), 1u);
    const bool whole = c.holds <= c.listed;
    EXPECT_EQ(r.recorder.finished[0].first, whole);
    EXPECT_EQ(ns::FileManager::defaultManager().contentsAtPath(kept), whole ? file : before);
    const std::string said = "the file was cut at " + std::to_string(c.listed) + " bytes of the " +
                             std::to_string(c.holds) + " the device holds";
    const bool saidCut = std::any_of(lines.begin(), lines.end(),
                                     [&](const std::string& line) { return line.find(said) != std::string::npos; });
    EXPECT_EQ(saidCut, !whole);
  }
}

// Each finished request is reported as itself, whatever the caller asks next: the directory with its entries,
// a file with its own bytes at the path it is reported with, an upload and an erase with their responses. The
// chain holds every ordered pair of the four back to back. The next request is made on the response thread as
// soon as the host has handed over the last one's outcome, before anything is done with it, or on the main
// thread as soon as the last one's report is heard.
TEST(AntFsFlowTest, EachFinishedRequestIsReportedAsItselfWhateverComesNext) {
  const std::string chain = "DDFDUDEFFUFEUUEED";
  AntFsDirectoryWriter dir;
  dir.add({10, 128, 4, 1, 0, 0x80, 40, 700000000});
  dir.add({11, 128, 4, 2, 0, 0x80, 48, 700000100});
  dir.add({12, 128, 4, 3, 0, 0x80, 56, 700000200});
  const Bytes directory = dir.finish();
  std::vector<Bytes> files;  // one for each file asked for, told apart by size and bytes
  std::vector<std::string> expected;
  for (const char kind : chain) {
    if (kind == 'D') expected.insert(expected.end(), {"10", "directory 3"});
    if (kind == 'U') expected.push_back("16");
    if (kind == 'E') expected.push_back("22");
    if (kind != 'F') continue;
    Bytes file(40 + 8 * files.size());
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 7 + files.size());
    expected.push_back("file " + std::to_string(file.size()));
    files.push_back(std::move(file));
  }
  for (const bool onTheResponseThread : {true, false}) {
    SCOPED_TRACE(onTheResponseThread ? "asked for before the last outcome is handled"
                                     : "asked for on hearing the last report");
    // Outlives the rig, whose threads call it until they end.
    struct Chain {
      std::mutex m;
      std::size_t step = 0;
      std::uint16_t filesAsked = 0;
      std::uint16_t erasesAsked = 0;
      std::vector<std::string> refused;
    } next;
    AntFsClient::Config config = scaleConfig();
    config.searchFrequency = 50;
    AntFsRig r(config);
    ASSERT_TRUE(r.rig.waitForVersion());
    r.withClient([&](AntFsClient& c) {
      c.files[0] = directory;
      for (std::size_t k = 0; k < files.size(); ++k) c.files[static_cast<std::uint16_t>(10 + k)] = files[k];
      for (std::uint8_t k = 0; k < 4; ++k) c.files[static_cast<std::uint16_t>(20 + k)] = Bytes(8, k);
      return 0;
    });
    auto* manager = r.makeManager<sl::SLGenericFitDeviceManager>();
    ASSERT_TRUE(r.connect(manager));
    ASSERT_TRUE(r.pump([&] { return r.recorder.heard(7); }));
    sl::SLAntFS* antFS = manager->antFSChannel()->antFS();
    auto askNext = [&] {
      std::lock_guard<std::mutex> lock(next.m);
      if (next.step == chain.size()) return;
      const char kind = chain[next.step++];
      bool accepted = false;
      if (kind == 'D') accepted = antFS->initDirectory();
      if (kind == 'U') accepted = antFS->setDate();
      if (kind == 'E') accepted = antFS->host()->EraseData(static_cast<std::uint16_t>(20 + next.erasesAsked++)) == 1;
      if (kind == 'F') {
        const std::uint16_t k = next.filesAsked++;
        accepted = antFS->requestFile_fileSize(static_cast<std::uint16_t>(10 + k),
                                               static_cast<std::uint32_t>(files[k].size()));
      }
      if (!accepted) next.refused.push_back(std::to_string(next.step - 1) + kind);
    };
    if (onTheResponseThread) {
      antFS->setResponseHookForTesting([&](std::uint8_t response) {
        if (response >= 10) askNext();
      });
    } else {
      // A step ends with its report: the directory, a file, or a response other than 10 (the directory's).
      r.recorder.onEvent = [&](const std::string& event) {
        if (event[0] < '0' || event[0] > '9' || std::stoi(event) > 10) askNext();
      };
    }
    const std::size_t before = r.recorder.events.size();
    askNext();
    r.pump([&] { return r.recorder.events.size() >= before + expected.size(); });
    antFS->setResponseHookForTesting(nullptr);
    r.recorder.onEvent = nullptr;

    EXPECT_EQ(std::vector<std::string>(r.recorder.events.begin() + static_cast<std::ptrdiff_t>(before),
                                       r.recorder.events.end()),
              expected);
    EXPECT_EQ(next.refused, std::vector<std::string>{});
    EXPECT_EQ(r.recorder.contents, files);
    // Each file's progress goes on to its end, the last one's outcome handled meanwhile.
    for (const Bytes& file : files) {
      EXPECT_NE(std::find(r.recorder.progress.begin(), r.recorder.progress.end(), file.size()),
                r.recorder.progress.end())
          << file.size();
    }
    for (const auto& entries : r.recorder.directories) {
      ASSERT_EQ(entries.size(), 3u);
      EXPECT_EQ(entries[2].usFileIndex, 12);
      EXPECT_EQ(entries[2].ulTimeStamp, 700000200u);
    }
    const auto [uploads, erased] =
        r.withClient([](AntFsClient& c) { return std::make_pair(c.uploads.size(), c.erased); });
    EXPECT_EQ(uploads, 4u);
    EXPECT_EQ(erased, (std::vector<std::uint16_t>{20, 21, 22, 23}));
  }
}

// A directory the device rewrites or grows between the blocks of its download comes whole, as the device holds
// it once it stops changing, or, when it never stops, as a failed download: never as a part of one version, or
// parts of two, passed.
TEST(AntFsFlowTest, ADirectoryThatChangesBetweenBlocksComesWholeOrFails) {
  // Every entry of a version carries the version in its time stamp.
  auto directoryOf = [](std::size_t entries, std::uint32_t version) {
    AntFsDirectoryWriter dir;
    for (std::size_t i = 0; i < entries; ++i) {
      dir.add({static_cast<std::uint16_t>(i + 1), 128, 4, 1, 0, 0x80, 100, 700000000 + version});
    }
    return dir.finish();
  };
  struct Case {
    const char* name;
    std::deque<Bytes> after;  // the directory after each block
    std::size_t entries;      // of the directory reported, the last version; 0: the download fails
    std::uint32_t version;    // ... and its entries' version
    std::size_t starts;       // initial requests of the directory (0: not counted)
  };
  // Grown by an entry after every block, the entries already sent kept as they were.
  std::deque<Bytes> growing;
  for (std::uint32_t k = 1; k <= 40; ++k) growing.push_back(directoryOf(8 + k, 0));
  const Case cases[] = {
      {"rewritten and grown from 8 to 30 entries after the first block", {directoryOf(30, 1)}, 30, 1, 2},
      {"grown from 8 to 30 entries after the first block", {directoryOf(30, 0)}, 30, 0, 2},
      {"rewritten after each of the first three blocks",
       {directoryOf(8, 1), directoryOf(8, 2), directoryOf(8, 3)},
       8,
       3,
       0},
      // The last: the failed download disconnects. The seventeenth start over ends it.
      {"grown after every block", growing, 0, 0, 17},
  };
  for (const std::uint32_t block : {16u, 32u, 64u}) {
    SCOPED_TRACE("blocks of " + std::to_string(block) + " bytes");
    AntFsClient::Config config = scaleConfig();
    config.searchFrequency = 50;
    config.maxBlock = block;
    AntFsRig r(config);
    ASSERT_TRUE(r.rig.waitForVersion());
    auto* manager = r.makeManager<sl::SLGenericFitDeviceManager>();
    ASSERT_TRUE(r.connect(manager));
    ASSERT_TRUE(r.pump([&] { return r.recorder.heard(7); }));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::size_t requestsBefore = r.withClient([&](AntFsClient& client) {
        client.files[0] = directoryOf(8, 0);
        client.switches.directoryAfterBlocks = c.after;
        return client.downloadRequests.size();
      });
      const std::size_t directoriesBefore = r.recorder.directories.size();
      const auto failures = [&] { return std::count(r.recorder.responses.begin(), r.recorder.responses.end(), 15); };
      const auto failuresBefore = failures();
      ASSERT_TRUE(r.requestUntilAccepted([&] { return manager->requestDirectoryInfo(); }));
      ASSERT_TRUE(
          r.pump([&] { return r.recorder.directories.size() > directoriesBefore || failures() > failuresBefore; }));
      if (c.entries == 0) {
        EXPECT_EQ(r.recorder.directories.size(), directoriesBefore);
      } else {
        ASSERT_EQ(r.recorder.directories.size(), directoriesBefore + 1);
        const auto& entries = r.recorder.directories.back();
        ASSERT_EQ(entries.size(), c.entries);
        for (std::size_t i = 0; i < entries.size(); ++i) {
          EXPECT_EQ(entries[i].usFileIndex, i + 1);
          EXPECT_EQ(entries[i].ulTimeStamp, 700000000 + c.version);
        }
        EXPECT_EQ(failures(), failuresBefore);
      }
      const auto requests = r.withClient([](AntFsClient& client) { return client.downloadRequests; });
      const auto starts = std::count_if(requests.begin() + static_cast<std::ptrdiff_t>(requestsBefore), requests.end(),
                                        [](const auto& q) { return q.initial; });
      if (c.starts) {
        EXPECT_EQ(static_cast<std::size_t>(starts), c.starts);
      }
    }
  }
}

TEST(AntFsFlowTest, EraseManualTransferAndDisconnect) {
  AntFsClient::Config config = scaleConfig();
  config.searchFrequency = 50;
  AntFsRig r(config);
  ASSERT_TRUE(r.rig.waitForVersion());
  r.withClient([](AntFsClient& c) {
    c.files[9] = Bytes(10, 1);
    return 0;
  });
  auto* manager = r.makeManager<sl::SLGenericFitDeviceManager>();
  ASSERT_TRUE(r.connect(manager));
  ASSERT_TRUE(r.pump([&] { return r.recorder.heard(7); }));
  sl::ANTFSHost* host = manager->antFSChannel()->antFS()->host();
  auto count = [&r](int response) {
    return std::count(r.recorder.responses.begin(), r.recorder.responses.end(), response);
  };

  ASSERT_TRUE(r.requestUntilAccepted([&] { return host->EraseData(9) == 1; }));
  ASSERT_TRUE(r.pump([&] { return count(22) == 1; }));
  EXPECT_EQ(r.withClient([](AntFsClient& c) { return c.erased; }), std::vector<std::uint16_t>{9});
  ASSERT_TRUE(r.requestUntilAccepted([&] { return host->EraseData(9) == 1; }));  // gone now: the client refuses
  ASSERT_TRUE(r.pump([&] { return count(23) == 1; }));

  const Bytes block = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(host->ManualTransfer(3, 0, 0, block.data()), 0);  // nothing to send
  ASSERT_TRUE(r.requestUntilAccepted([&] { return host->ManualTransfer(3, 16, 10, block.data()) == 1; }));
  ASSERT_TRUE(r.pump([&] { return count(24) == 1; }));
  std::uint32_t size = 0;
  ASSERT_TRUE(host->GetTransferData(&size, nullptr));
  Bytes echoed(size);
  ASSERT_TRUE(host->GetTransferData(&size, echoed.data()));
  ASSERT_GE(echoed.size(), block.size());
  EXPECT_EQ(Bytes(echoed.begin(), echoed.begin() + 10), block);

  // A reply longer than the short-response buffer (65,551 bytes) arrives whole.
  const std::uint32_t longReply = 70000;
  r.withClient([&](AntFsClient& c) {
    c.switches.manualReplySize = longReply;
    return 0;
  });
  ASSERT_TRUE(r.requestUntilAccepted([&] { return host->ManualTransfer(3, 0, 10, block.data()) == 1; }));
  ASSERT_TRUE(r.pump([&] { return count(24) == 2; }));
  ASSERT_TRUE(host->GetTransferData(&size, nullptr));
  ASSERT_EQ(size, longReply);
  Bytes reply(size), expected(longReply);
  ASSERT_TRUE(host->GetTransferData(&size, reply.data()));
  for (std::uint32_t i = 0; i < longReply; ++i) expected[i] = static_cast<std::uint8_t>(i % 251);
  EXPECT_TRUE(reply == expected) << "first difference at "
                                 << std::mismatch(reply.begin(), reply.end(), expected.begin()).first - reply.begin();

  ASSERT_TRUE(r.requestUntilAccepted([&] { return host->Disconnect(0) == 1; }));
  ASSERT_TRUE(r.pump([&] { return count(4) == 1; }));
  EXPECT_EQ(host->GetStatus(), sl::ANTFS_HOST_STATE_OPEN);
  EXPECT_EQ(r.withClient([](AntFsClient& c) { return c.state(); }), 0);
}

// A manual transfer passes only with its whole reply: a reply burst that lost packets on the air,
// or that ends before the length its header announces, fails the transfer. Beacons heard while the
// host's own burst is still going out are no sign of a client ignoring the command.
TEST(AntFsFlowTest, ManualTransferPassesOnlyWithTheWholeReply) {
  struct Case {
    const char* name;
    int sendPeriods;  // message periods the command burst takes on the air
    int lostFrom, lost, cutPackets;
    int response;
  };
  const Case cases[] = {
      {"whole reply, the command taking eight periods to go out", 8, 0, 0, 0, 24},
      {"one packet lost", 0, 5, 1, 0, 26},
      {"three packets lost, the sequence unbroken", 0, 5, 3, 0, 26},
      {"ends two packets short", 0, 0, 0, 2, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AntFsClient::Config config = scaleConfig();
    config.searchFrequency = 50;
    AntFsRig r(config);
    ASSERT_TRUE(r.rig.waitForVersion());
    auto* manager = r.makeManager<sl::SLGenericFitDeviceManager>();
    ASSERT_TRUE(r.connect(manager));
    ASSERT_TRUE(r.pump([&] { return r.recorder.heard(7); }));
    r.withClient([&](AntFsClient& client) {
      client.switches.manualReplySize = 800;
      client.switches.damagedResponse = 0x8D;
      client.switches.lostFrom = c.lostFrom;
      client.switches.lost = c.lost;
      client.switches.cutPackets = c.cutPackets;
      return 0;
    });
    r.rig.dongle.setHostBurstPeriods(c.sendPeriods);
    sl::ANTFSHost* host = manager->antFSChannel()->antFS()->host();
    const Bytes block = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(r.requestUntilAccepted([&] { return host->ManualTransfer(3, 0, 8, block.data()) == 1; }));
    ASSERT_TRUE(r.pump([&] { return r.recorder.heard(24) || r.recorder.heard(25) || r.recorder.heard(26); }));
    EXPECT_TRUE(r.recorder.heard(c.response));
    std::uint32_t size = 0;
    EXPECT_EQ(host->GetTransferData(&size, nullptr), c.response == 24);
    if (c.response == 24) {
      EXPECT_EQ(size, 800u);
    }
  }
}

// A download block that lost a packet is asked for again, and the file arrives whole: the block's
// size is a multiple of 8, so without the check the footer took the lost packet's place unnoticed.
TEST(AntFsFlowTest, DownloadBlockWithALostPacketIsFetchedAgain) {
  AntFsRig r(scaleConfig());
  ASSERT_TRUE(r.rig.waitForVersion());
  const Bytes file = weightFile(6400);
  const Bytes directory = healthDirectory(7, file.size());
  ASSERT_EQ(directory.size() % 8, 0u);
  r.withClient([&](AntFsClient& c) {
    c.files[0] = directory;
    c.files[7] = file;
    c.switches.damagedResponse = 0x89;  // the directory's block
    c.switches.lostFrom = 4;            // its second data packet
    c.switches.lost = 1;
    return 0;
  });
  auto* manager = r.makeManager<sl::SLWeightScaleManager>();
  ASSERT_TRUE(r.connect(manager));
  ASSERT_TRUE(r.pump([&] { return !r.recorder.finished.empty(); }));
  ASSERT_EQ(r.recorder.directories.size(), 1u);
  const auto& entries = r.recorder.directories[0];
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].usFileIndex, 7);
  EXPECT_EQ(entries[2].ulFileSize, file.size());
  EXPECT_EQ(entries[2].ulTimeStamp, 700000100u);
  ASSERT_TRUE(r.recorder.finished[0].first);
  EXPECT_EQ(ns::FileManager::defaultManager().contentsAtPath(*r.recorder.finished[0].second), file);
  const auto requests = r.withClient([](AntFsClient& c) { return c.downloadRequests; });
  const auto directoryRequests =
      std::count_if(requests.begin(), requests.end(), [](const auto& q) { return q.index == 0; });
  EXPECT_EQ(directoryRequests, 2);
}

// The serial thread takes the host's first response (its port opened) and drops it before it
// forwards the host's writes; the response thread reads only after that. Reading alongside, it
// could take that response first and report it, leaving the serial thread waiting out its bound
// and the host's writes, and startAntFS's caller, held up meanwhile. The engine clock stands still
// here, so a serial thread left waiting would never get on.
TEST(AntFsFlowTest, TheHostsFirstResponseIsTakenBeforeAnyIsReported) {
  struct Heard : sl::SLAntFSDelegate {
    std::vector<int> responses;
    void antFS_receivedResponse(sl::SLAntFS*, std::uint8_t response) override { responses.push_back(response); }
    void antFS_downloadProgress(sl::SLAntFS*, std::uint32_t) override {}
    void antFS_receivedDirectoryInfo_numberOfEntries(sl::SLAntFS*, const sl::SL_ANTFS_DIRECTORY_ENTRY*,
                                                     std::uint32_t) override {}
    void antFS_downloadFinished_filePath(sl::SLAntFS*, bool, const std::optional<std::string>&) override {}
    void antFS_updatePasskey_length(sl::SLAntFS*, const std::uint8_t*, std::uint8_t) override {}
  };
  // Which thread wins a race is the scheduler's choice: enough starts that a lost one shows.
  for (int start = 0; start < 12; ++start) {
    SCOPED_TRACE(start);
    sl::ASIThread_SetSteppedClock(true);
    Heard heard;
    sl::SLAntFS antFS(0);
    antFS.setDelegate(&heard);
    antFS.startAntFS();
    EXPECT_EQ(antFS.host()->GetStatus(), sl::ANTFS_HOST_STATE_OPEN);
    ns::RunLoop::main().runUntilIdle();
    EXPECT_EQ(heard.responses, std::vector<int>{});
    sl::ASIThread_SetTimeFactor(kClosingFactor);
    sl::ASIThread_SetSteppedClock(false);
    antFS.close();
    ns::RunLoop::main().runUntilIdle();
    if (::testing::Test::HasFailure()) break;
  }
  sl::ASIThread_SetTimeFactor(1.0);
}

TEST(AntFsFlowTest, HostRequestsAndBlackouts) {
  AntFsClient::Config config = scaleConfig();
  AntFsRig r(config);
  ASSERT_TRUE(r.rig.waitForVersion());
  r.withClient([](AntFsClient& c) {
    c.switches.silent = true;
    return 0;
  });
  auto channel = r.rig.ant->getAntFSChannel();
  sl::SLAntFS* antFS = channel->antFS();
  antFS->startAntFS();
  sl::ANTFSHost* host = antFS->host();
  ASSERT_TRUE(r.pump([&] { return host->GetStatus() == sl::ANTFS_HOST_STATE_OPEN; }));
  EXPECT_EQ(host->Download(0, 0, 0), 0);  // wrong state
  EXPECT_EQ(host->SearchForDevice(50, 50, 0), 1);
  EXPECT_EQ(host->SearchForDevice(50, 50, 0), 2);

  for (std::uint32_t i = 0; i < 2048; ++i) ASSERT_TRUE(host->Blackout(i, 1, 2, 0xFFFF));
  EXPECT_FALSE(host->Blackout(5000, 1, 2, 10));
  EXPECT_TRUE(host->Blackout(7, 1, 2, 0xFFFF));  // an existing entry takes the new time
  EXPECT_FALSE(host->Blackout(6000, 1, 2, 0));
  EXPECT_TRUE(host->RemoveBlackout(0, 1, 2));
  EXPECT_FALSE(host->RemoveBlackout(0, 1, 2));
  ASSERT_TRUE(host->Blackout(6000, 1, 2, 1));
  // The one-second entry runs out; the permanent ones stay.
  ASSERT_TRUE(r.pump([&] { return host->BlackoutCount() == 2047; }, 10.0));
  EXPECT_TRUE(host->RemoveBlackout(2047, 1, 2));
  host->Cancel();
  ASSERT_TRUE(r.pump([&] { return host->GetStatus() == sl::ANTFS_HOST_STATE_OPEN; }));
  r.runClock();
  channel->closeAntFS();
  EXPECT_EQ(host->GetStatus(), sl::ANTFS_HOST_STATE_OFF);
}

// The longest a request may hold up the main thread, in real milliseconds: far above a loaded machine's
// scheduling delays, far below the host's own limits (a ping's 3,000 ms) that a stuck request waits out.
constexpr double kHeldUpBound = 500.0;

// How long `ask` held up the calling thread, in real milliseconds. A call still waiting after the bound
// is let go by the host's clock running by itself, so that one stuck behind the host's own time limits
// returns and fails on its figure instead of hanging the test.
double heldUpFor(const std::function<void()>& ask) {
  std::mutex m;
  std::condition_variable cv;
  bool returned = false;
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, std::chrono::duration<double, std::milli>(kHeldUpBound), [&] { return returned; })) {
      sl::ASIThread_SetTimeFactor(kClosingFactor);
      sl::ASIThread_SetSteppedClock(false);
    }
  });
  const auto start = std::chrono::steady_clock::now();
  ask();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  {
    std::lock_guard<std::mutex> lock(m);
    returned = true;
  }
  cv.notify_all();
  watchdog.join();
  return ms;
}

// No request asked on the main thread waits there for the host: not while a keep-alive ping is on its
// way (its frame, and the chip's answer, pass through the main thread), nor while a download, an upload
// or an erase runs. One asked during a ping runs as soon as the ping is answered.
TEST(AntFsFlowTest, NoRequestHoldsUpTheMainThread) {
  AntFsClient::Config config = scaleConfig();
  config.searchFrequency = 50;
  config.maxBlock = 8;
  config.uploadMaxBlock = 8;
  AntFsRig r(config);
  ASSERT_TRUE(r.rig.waitForVersion());
  Bytes file(40);
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 11 + 3);
  AntFsDirectoryWriter dir;
  dir.add({9, 128, 4, 1, 0, 0x80, static_cast<std::uint32_t>(file.size()), 700000000});
  r.withClient([&](AntFsClient& c) {
    c.files[0] = dir.finish();
    c.files[9] = file;
    for (std::uint16_t k = 20; k < 30; ++k) c.files[k] = Bytes(8, 1);
    return 0;
  });
  auto* manager = r.makeManager<sl::SLGenericFitDeviceManager>();  // its connect turns keep-alive pings on
  ASSERT_TRUE(r.connect(manager));
  ASSERT_TRUE(r.pump([&] { return r.recorder.heard(7); }));
  // An acknowledged message reaches the client two periods after the chip has it, as on the air: the
  // ping stays on its way meanwhile.
  r.rig.dongle.setHostAckPeriods(2);
  sl::SLAntFS* antFS = manager->antFSChannel()->antFS();
  sl::ANTFSHost* host = antFS->host();
  sl::SL_ANTFS_CHANNEL_CONFIG_T settings{};
  manager->setDeviceParams(&settings);
  const Bytes block = {1, 2, 3, 4, 5, 6, 7, 8};
  auto count = [&r](int response) {
    return std::count(r.recorder.responses.begin(), r.recorder.responses.end(), response);
  };
  auto clientCommands = [&r](std::uint8_t id) {
    return r.withClient([id](AntFsClient& c) {
      return static_cast<int>(std::count_if(c.commands.begin(), c.commands.end(), [id](const Bytes& b) {
        return b.size() > 1 && b[0] == 0x44 && b[1] == id;
      }));
    });
  };
  std::uint16_t erases = 20;

  struct Kind {
    const char* name;
    std::function<bool()> ask;
    bool acceptedInTransport;     // else refused in the host's transport state
    std::uint8_t command;         // the first command to the client once it runs (0: none)
    std::function<bool()> ended;  // built before the ask: true once it has run its course
  };
  // Every request a caller can make, in turn; the last one ends the session.
  auto kinds = [&]() -> std::vector<Kind> {
    const auto directories = r.recorder.directories.size();
    const auto finished = r.recorder.finished.size();
    const auto uploads = count(16), erased = count(22), manual = count(24), cancelled = count(27),
               disconnected = count(4);
    auto always = [] { return true; };
    return {
        {"a search", [&] { return antFS->connectToDevice(settings); }, false, 0, always},
        {"a passkey authentication", [&] { return antFS->initAuthentication(); }, false, 0, always},
        {"a pairing", [&] { return antFS->initPairing(); }, false, 0, always},
        {"keep-alive pings", [&] { return antFS->enableKeepAlive(true); }, true, 0, always},
        {"the directory", [&] { return manager->requestDirectoryInfo(); }, true, 0x09,
         [&, directories] { return r.recorder.directories.size() > directories; }},
        {"a file", [&] { return manager->requestFile_fileSize(9, static_cast<std::uint32_t>(file.size())); }, true,
         0x09, [&, finished] { return r.recorder.finished.size() > finished; }},
        {"the device time", [&] { return manager->setDeviceTime(); }, true, 0x0A,
         [&, uploads] { return count(16) > uploads; }},
        {"an erase", [&] { return host->EraseData(erases) == 1; }, true, 0x0B,
         [&, erased] { return count(22) > erased; }},
        {"a manual transfer", [&] { return host->ManualTransfer(3, 0, 8, block.data()) == 1; }, true, 0x0D,
         [&, manual] { return count(24) > manual; }},
        {"a cancel",
         [&] {
           host->Cancel();
           return true;
         },
         true, 0, [&, cancelled] { return count(27) > cancelled; }},
        {"a disconnect", [&] { return antFS->disconnect(); }, true, 0x03,
         [&, disconnected] { return count(4) > disconnected; }},
    };
  };

  // While a download, an upload or an erase is on its way every request is refused at once (but the
  // keep-alive switch), and the running one ends as itself.
  struct Busy {
    const char* name;
    std::function<bool()> start;
    std::function<bool()> onItsWay;  // built before the start
    std::function<bool()> ended;
  };
  auto busy = [&]() -> std::vector<Busy> {
    const auto finished = r.recorder.finished.size();
    const auto uploads = count(16), erased = count(22);
    const auto downloadCommands = clientCommands(0x09), uploadCommands = clientCommands(0x0A);
    const int eraseAcks = r.rig.dongle.antFsAcksFromHost(0x0B);
    return {
        {"a download", [&] { return manager->requestFile_fileSize(9, static_cast<std::uint32_t>(file.size())); },
         [&, finished, downloadCommands] {
           return clientCommands(0x09) > downloadCommands && r.recorder.finished.size() == finished;
         },
         [&, finished] { return r.recorder.finished.size() > finished; }},
        {"an upload", [&] { return manager->setDeviceTime(); },
         [&, uploads, uploadCommands] { return clientCommands(0x0A) > uploadCommands && count(16) == uploads; },
         [&, uploads] { return count(16) > uploads; }},
        {"an erase", [&] { return host->EraseData(erases) == 1; },
         [&, erased, eraseAcks] { return r.rig.dongle.antFsAcksFromHost(0x0B) > eraseAcks && count(22) == erased; },
         [&, erased] { return count(22) > erased; }},
    };
  };
  for (std::size_t b = 0; b < 3; ++b) {
    Busy running = busy()[b];
    SCOPED_TRACE(std::string("while ") + running.name + " is on its way");
    ASSERT_TRUE(r.requestUntilAccepted(running.start));
    if (b == 2) ++erases;
    ASSERT_TRUE(r.pump(running.onItsWay));
    for (const Kind& kind : kinds()) {
      if (std::string(kind.name) == "a cancel") continue;  // it would end the running one
      SCOPED_TRACE(kind.name);
      bool accepted = false;
      const double ms = heldUpFor([&] { accepted = kind.ask(); });
      ASSERT_LT(ms, kHeldUpBound);
      EXPECT_EQ(accepted, std::string(kind.name) == "keep-alive pings");
    }
    ASSERT_TRUE(r.pump(running.ended));
  }
  const std::size_t filesBefore = r.recorder.finished.size();
  for (std::size_t k = 0;; ++k) {
    const std::vector<Kind> now = kinds();
    if (k == now.size()) break;
    const Kind& kind = now[k];
    SCOPED_TRACE(std::string(kind.name) + " while a ping is on its way");
    const int pings = r.rig.dongle.antFsAcksFromHost(0x05);
    ASSERT_TRUE(r.pump([&] { return r.rig.dongle.antFsAcksFromHost(0x05) > pings; }));
    const int sent = r.rig.dongle.antFsAcksFromHost(0x05);
    ASSERT_LT(clientCommands(0x05), sent);  // still on its way
    const auto commandsBefore = kind.command ? clientCommands(kind.command) : 0;
    bool accepted = false;
    const double ms = heldUpFor([&] { accepted = kind.ask(); });
    ASSERT_LT(ms, kHeldUpBound);
    EXPECT_EQ(accepted, kind.acceptedInTransport);
    if (kind.name == std::string("an erase")) ++erases;
    if (!accepted) continue;
    // The ping is answered, then the request runs: long before the ping's own 3,000 ms would run out.
    const std::uint32_t asked = sl::ASIThread_GetSystemTime();
    if (kind.command) {
      ASSERT_TRUE(r.pump([&] { return clientCommands(kind.command) > commandsBefore; }));
      EXPECT_EQ(clientCommands(0x05), sent);
      EXPECT_LT(sl::ASIThread_GetSystemTime() - asked, 1500u);
    }
    ASSERT_TRUE(r.pump(kind.ended));
  }
  ASSERT_EQ(r.recorder.finished.size(), filesBefore + 1);
  EXPECT_TRUE(r.recorder.finished.back().first);
  EXPECT_EQ(r.recorder.contents.back(), file);
  EXPECT_FALSE(r.recorder.heard(15));
  EXPECT_FALSE(r.recorder.heard(5));
}

// Download progress counts file bytes only, never a block's padding or footer: at every block it stands at
// the bytes come so far, never above the file's size, and it ends at that size, as the host's status does.
// An upload's status likewise ends at its size, 0 bytes too.
TEST(AntFsFlowTest, TransferFiguresStayWithinTheFileSize) {
  struct Case {
    std::size_t size;
    std::uint32_t block;  // bytes per block (0: the whole file in one)
  };
  const Case cases[] = {{0, 0}, {1, 0}, {7, 0}, {8, 0}, {9, 0},      {6000, 0},
                        {1, 8}, {7, 8}, {8, 8}, {9, 8}, {6000, 1024}};
  AntFsClient::Config config = scaleConfig();
  config.searchFrequency = 50;
  AntFsRig r(config);
  ASSERT_TRUE(r.rig.waitForVersion());
  std::vector<Bytes> files;
  r.withClient([&](AntFsClient& c) {
    for (std::size_t k = 0; k < std::size(cases); ++k) {
      Bytes file(cases[k].size);
      for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 31 + k);
      c.files[static_cast<std::uint16_t>(30 + k)] = file;
      files.push_back(std::move(file));
    }
    return 0;
  });
  auto* manager = r.makeManager<sl::SLGenericFitDeviceManager>();
  ASSERT_TRUE(r.connect(manager));
  ASSERT_TRUE(r.pump([&] { return r.recorder.heard(7); }));
  sl::ANTFSHost* host = manager->antFSChannel()->antFS()->host();
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(std::to_string(c.size) + " bytes in blocks of " + std::to_string(c.block));
    r.withClient([&](AntFsClient& client) {
      client.config.maxBlock = c.block;
      return 0;
    });
    const std::size_t finished = r.recorder.finished.size();
    r.recorder.progress.clear();
    const auto size = static_cast<std::uint32_t>(c.size);
    ASSERT_TRUE(r.requestUntilAccepted(
        [&] { return manager->requestFile_fileSize(static_cast<std::uint16_t>(30 + k), size); }));
    ASSERT_TRUE(r.pump([&] { return r.recorder.finished.size() > finished; }));
    ASSERT_TRUE(r.recorder.finished.back().first);
    EXPECT_EQ(r.recorder.contents.back(), files[k]);

    const std::vector<std::uint32_t>& progress = r.recorder.progress;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), size);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(*std::max_element(progress.begin(), progress.end()), size);
    // Every block's end is reported as it comes.
    for (std::uint32_t end = c.block ? std::min(c.block, size) : size;; end = std::min(end + c.block, size)) {
      EXPECT_NE(std::find(progress.begin(), progress.end(), end), progress.end()) << end;
      if (end == size) break;
    }
    std::uint32_t done = 1234, total = 1234;
    EXPECT_TRUE(host->GetDownloadStatus(&done, &total));
    EXPECT_EQ(done, size);
    EXPECT_EQ(total, size);
  }
  const Bytes upload = {5, 6, 7};
  for (const std::uint32_t size : {3u, 0u}) {
    SCOPED_TRACE("an upload of " + std::to_string(size) + " bytes");
    const auto passed = [&] { return std::count(r.recorder.responses.begin(), r.recorder.responses.end(), 16); };
    const auto before = passed();
    ASSERT_TRUE(r.requestUntilAccepted([&] { return host->Upload(40, 0, size, upload.data(), false) == 1; }));
    ASSERT_TRUE(r.pump([&] { return passed() > before; }));
    std::uint32_t done = 1234, total = 1234;
    EXPECT_TRUE(host->GetUploadStatus(&done, &total));
    EXPECT_EQ(done, size);
    EXPECT_EQ(total, size);
  }
}

// A block whose data, vouched for by its CRC, runs past the file size its header announces is a failed
// download, whichever of the two is wrong: it neither passes the file cut at the announced size nor a
// longer one. A size one byte too long is a failed download too.
TEST(AntFsFlowTest, ABlockThatDisagreesWithTheAnnouncedSizeFailsTheDownload) {
  struct Case {
    const char* name;
    std::uint32_t announced;  // the file size every block of the file announces; the file holds 2,000 bytes
    std::uint32_t block;
    bool whole;
  };
  const Case cases[] = {
      {"announced one byte short, the whole file in one block", 1999, 0, false},
      {"announced one byte short, in blocks of 500 bytes", 1999, 500, false},
      {"announced 100 bytes short, in blocks of 500 bytes", 1900, 500, false},
      {"announced one byte long", 2001, 0, false},
      {"announced as it is, in blocks of 500 bytes", 2000, 500, true},
  };
  const Bytes file = paddedWeightFile(2000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AntFsClient::Switches switches;
    switches.announcedFileSize = c.announced;
    switches.announcedFileIndex = 7;
    FileDownload d;
    downloadFromScale(file, c.block, switches, &d);
    EXPECT_EQ(d.whole, c.whole);
    EXPECT_EQ(d.passed, c.whole);
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
