// The simulated location manager: replaying a stored ride's raw records in
// real time, pausing and resuming, rewinding, and through the Model.
#include <gtest/gtest.h>

#include "RecordingTestSupport.h"
#include "RideTrack.h"
#include "foundation/Globals.h"
#include "recording/AlertNoFauxLocations.h"
#include "recording/FauxLocationManager.h"
#include "recording/LPAll.h"
#include "storage/Activity.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Replays stored location records through FauxLocationManager and checks which fixes reach the
// delegate and when. storeRun writes made-up records straight into locationBlob; a manager built
// from that run is started or resumed with startRun_startTime, paused with stopRun and rewound
// with doneRun. Received collects the fixes while runUntil moves the clock, and offsetsOf turns
// their timestamps into seconds after the default start. The last test goes through Model instead,
// recording a ride and then replaying it as a new one.
struct Received : loc::LocationManagerDelegate {
  void locationManager_didUpdateToLocation_fromLocation(loc::LocationManager*, const loc::Location& l,
                                                        const std::optional<loc::Location>& old) override {
    fixes.push_back(l);
    // Stays true once any fix has come with a previous location, so one check at the end covers
    // the whole replay.
    hadOld = hadOld || old.has_value();
  }
  void locationManager_didFailWithError(loc::LocationManager*, const ns::Error*) override {}
  std::vector<loc::Location> fixes;
  bool hadOld = false;
};

class FauxLocationManagerTest : public RecordingTest {
 protected:
  // Stores records at the given time offsets (latitude = 45 + offset / 1000) for a new run.
  static std::int32_t storeRun(const std::vector<float>& offsets, std::size_t perBlob = 2048) {
    const std::int32_t runID = addRun(0, 0, 0, 4);
    ns::Data blob;
    int blobID = 0;
    // Writes the buffer as the next blob and empties it. Blob IDs count up from 0, which keeps the
    // order of records across blobs: six records at four per blob give blob 0 with four and blob 1
    // with two.
    auto write = [&] {
      SQLStatement s("INSERT INTO locationBlob(runID, blobID, blob) VALUES (?, ?, ?)");
      s.bindInt(runID);
      s.bindInt(blobID++);
      s.bindNSData(blob);
      s.step();
      blob.clear();
    };
    for (float offset : offsets) {
      LocationBlobRecord r;
      // The latitude carries the offset, so a delivered fix can be traced to its record: offset
      // 102.5 becomes 45.1025.
      r.latitude = 45.0 + offset / 1000.0;
      r.longitude = 7.0;
      r.timeOffset = offset;
      r.hAccuracy = 5;
      r.altitude = 300;
      r.vAccuracy = 8;
      r.speed = 4.5f;
      r.course = 90;
      // Grows the buffer by one 40-byte record and encodes into the new tail. The pointer is taken
      // after the resize, which may move the data.
      blob.resize(blob.size() + 40);
      r.encode(blob.data() + blob.size() - 40);
      if (blob.size() / 40 == perBlob) write();
    }
    // Writes the last, partly filled blob; with no offsets at all, the run gets no row.
    if (!blob.empty()) write();
    return runID;
  }
  static std::vector<double> offsetsOf(const std::vector<loc::Location>& fixes) {
    std::vector<double> out;
    for (const auto& f : fixes) out.push_back(f.timestamp().timeIntervalSinceDate(TestHost::kDefaultStart));
    return out;
  }
};

TEST_F(FauxLocationManagerTest, EntriesComeFromAllBlobsInOrder) {
  const std::int32_t runID = storeRun({-500.0f, 0, 1, 2, 3, 4}, 4);
  auto m = FauxLocationManager::initWithRunID_andTimeRatio(runID, 2.0);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->count(), 6);
  EXPECT_EQ(m->fauxLocationEntries()[0].timeOffset, 0.0f) << "a damaged offset replays at the start";
  EXPECT_EQ(m->fauxLocationEntries()[5].index, 5);
  // The sixth record lies in the second blob, so its index shows that numbering runs on from one
  // blob to the next.
  EXPECT_EQ(m->fauxLocationEntries()[5].timeOffset, 4.0f);
  EXPECT_EQ(m->fauxLocationEntries()[5].speed, 4.5f);
}

TEST_F(FauxLocationManagerTest, RunsWithoutRecordsGiveNoManager) {
  EXPECT_EQ(FauxLocationManager::initWithRunID_andTimeRatio(addRun(0, 0, 0, 4), 1.0), nullptr);
  EXPECT_TRUE(AlertNoFauxLocations::alertShown());
  // Dismisses the alert, so that the check further down can only be met by a new one.
  AlertNoFauxLocations::done();
  // A blob too short for one record holds nothing to replay.
  const std::int32_t runID = addRun(0, 0, 0, 4);
  SQLStatement s("INSERT INTO locationBlob(runID, blobID, blob) VALUES (?, 0, ?)");
  s.bindInt(runID);
  // One byte less than a record.
  s.bindNSData(ns::Data(39, 0));
  s.step();
  EXPECT_EQ(FauxLocationManager::initWithRunID_andTimeRatio(runID, 1.0), nullptr);
  EXPECT_TRUE(AlertNoFauxLocations::alertShown());
  AlertNoFauxLocations::done();
}

TEST_F(FauxLocationManagerTest, PauseSkipsTheStoppedTimeAndResumeKeepsTheSpacing) {
  std::vector<float> offsets;
  // Offsets run 0.5, 2.5 and so on up to 300.5. Starting at 0.5 shows that due times count from
  // the first entry played and not from offset 0.
  for (int t = 0; t <= 300; t += 2) offsets.push_back(static_cast<float>(t) + 0.5f);
  auto m = FauxLocationManager::initWithRunID_andTimeRatio(storeRun(offsets), 1.0);
  ASSERT_NE(m, nullptr);
  Received got;
  m->setDelegate(&got);
  EXPECT_EQ(offsetsOf({*m->location()}), (std::vector<double>{0})) << "entry 0 at the present time before a replay";

  runUntil(10);
  m->startRun_startTime(at(10), at(10));
  EXPECT_EQ(offsetsOf({*m->location()}), (std::vector<double>{10})) << "the first entry is due at once";
  // Entry 50 has offset 100.5 and is due at 10 + (100.5 - 0.5) = 110; the next is due at 112, so
  // the pause falls between two entries.
  runUntil(110.5);
  ASSERT_FALSE(got.fixes.empty());
  EXPECT_EQ(got.fixes.front().timestamp(), at(10));
  EXPECT_EQ(got.fixes.back().timestamp(), at(110)) << "fixes keep their recorded spacing";
  EXPECT_EQ(got.fixes.back().speed(), 4.5);
  EXPECT_FALSE(got.hadOld);
  m->stopRun();
  const std::size_t before = got.fixes.size();
  runUntil(160);
  EXPECT_EQ(got.fixes.size(), before) << "paused";

  // The next entry is due at the resume and stamped with it; the pause is skipped.
  m->startRun_startTime(at(160), at(10));
  // Entries 51, 52 and 53 fall at 160, 162 and 164; the next would be due at 166.
  runUntil(165.5);
  std::vector<double> resumed = offsetsOf({got.fixes.begin() + static_cast<long>(before), got.fixes.end()});
  EXPECT_EQ(resumed, (std::vector<double>{160, 162, 164}));
  EXPECT_EQ(got.fixes[before].coordinate().latitude, 45.0 + 102.5 / 1000.0) << "the entry after the last delivered";

  m->doneRun();
  EXPECT_EQ(m->currentIndex(), 0);
  EXPECT_EQ(offsetsOf({*m->location()}), (std::vector<double>{165.5})) << "rewound: entry 0, the present time";
  // The manager was declared before the delegate and so outlives it; it must let go of the pointer
  // first.
  m->setDelegate(nullptr);
}

TEST_F(FauxLocationManagerTest, TheEndOfTheReplayEndsItAgainAfterAResume) {
  auto m = FauxLocationManager::initWithRunID_andTimeRatio(storeRun({0, 1, 2}), 1.0);
  ASSERT_NE(m, nullptr);
  Received got;
  m->setDelegate(&got);
  m->startRun_startTime(at(0), at(0));
  runUntil(10);
  EXPECT_EQ(got.fixes.size(), 3u);
  EXPECT_FALSE(m->replaying()) << "the timer stops at the end";
  // One past the last entry, equal to the count; location() still answers with the last fix
  // delivered.
  EXPECT_EQ(m->currentIndex(), 3);
  EXPECT_EQ(offsetsOf({*m->location()}), (std::vector<double>{2}));
  // Resuming with no entry left reads nothing past the end and ends at the next tick.
  m->startRun_startTime(at(20), at(0));
  EXPECT_TRUE(m->replaying());
  runUntil(22);
  EXPECT_FALSE(m->replaying());
  EXPECT_EQ(got.fixes.size(), 3u);
  m->setDelegate(nullptr);
}

TEST_F(FauxLocationManagerTest, ReplaysAStoredRideThroughTheModelAndStopsAtItsEnd) {
  SQLStatement::executeWithSQL("PRAGMA synchronous=OFF");
  // The replay reads raw records, which are stored only while this switch is on, so it must be set
  // before the ride is recorded.
  gLocationRecordsEnabled = true;
  gStopDetectionEnabled = false;
  Activity::setSelectedActivityID(4);
  // Record a 600 s ride from the scripted source.
  const auto track = MakeTrack(TestHost::kDefaultStart, {45.0, 7.0}, 200, {{300, 0, 6.0, 230}, {300, 90, 5.0, 210}});
  Model::loadLocationManager();
  loc::ScriptedSource::shared().addLocations(track);
  runUntil(0);
  Model::startAndWarn(false);
  runUntil(600);
  Model::stopAndWarn(false);
  const std::int32_t recorded = Model::getCurrentRunID();
  Model::doneAndWarn_discard_autoSendMessages(false, false, false);
  Model::reset();
  const double distance = runColumn("distance", recorded);

  // Replay it as a new ride: it stops by itself about 600 s after its start.
  gFauxLMEnabled = true;
  // The switch and the run ID have to be in place before loadLocationManager, which here loads the
  // simulated manager because of them.
  gFauxLMRunID = recorded;
  Model::loadLocationManager();
  ASSERT_TRUE(Model::fauxLocationManagerLoaded());
  runUntil(1000);
  Model::startAndWarn(false);
  const std::int32_t replayed = Model::getCurrentRunID();
  EXPECT_NE(replayed, recorded);
  // The replay starts at 1000 and its records span 600 s, so the ride is still running at 1590 and
  // has ended by 1610.
  runUntil(1590);
  EXPECT_EQ(Model::getRunState(), 1);
  runUntil(1610);
  EXPECT_EQ(Model::getRunState(), 2) << "the end of the records stopped the ride";
  EXPECT_NEAR(runColumn("runTime", replayed), 600, 1.5);
  EXPECT_NEAR(runColumn("distance", replayed), distance, distance * 0.001);
  // These globals outlive the test; left on, they would make a later one replay this run.
  gFauxLMEnabled = false;
  gFauxLMRunID = 0;
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
