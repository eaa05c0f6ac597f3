// Raw location records: the 40-byte record, blobs of 2048, resumes and the
// support switch.
#include <gtest/gtest.h>

#include "RecordingTestSupport.h"
#include "RideTrack.h"
#include "recording/LPAll.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Feeds fixes to LPAll and reads back the locationBlob rows it writes. A stretch of riding is a
// startRun, one call per fix and a stopRun, which writes out what is still buffered; fixes outside
// a stretch are dropped. Records gather up to 2048 per blob, and a new start for the same run
// carries on with its last blob, even from another LPAll object. The fixture's helpers make one
// fix per second and count or fetch the stored blobs.
class LPAllTest : public RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    gLocationRecordsEnabled = true;
    runID_ = addRun(0, 0, 0, 4);
  }

  static loc::Location fix(double t, double speed = 6.5, double course = 12.0) {
    // Position, altitude and timestamp all follow from t, so a decoded time offset is enough to
    // tell which fix a record came from.
    return loc::Location(Destination({45.0, 7.0}, 0, t * 6), 200 + t * 0.1, 5, 8, course, speed, at(t));
  }
  void live(double from, int n) {
    for (int i = 0; i < n; ++i) lp_.locationManagerDidUpdateToLocation_runState_disposition(fix(from + i), 1, 1);
  }
  std::vector<std::size_t> blobRecordCounts() const {
    std::vector<std::size_t> out;
    SQLStatement s("SELECT blobID, blob FROM locationBlob WHERE runID=? ORDER BY blobID");
    s.bindInt(runID_);
    while (s.step() == SQLITE_ROW) {
      // Rows come sorted by blobID, so each ID must equal the number of rows read so far: 0, 1, 2
      // with no gap or repeat.
      EXPECT_EQ(s.columnInt(), static_cast<int>(out.size()));
      const ns::Data blob = s.columnNSData();
      EXPECT_EQ(blob.size() % 40, 0u);
      out.push_back(blob.size() / 40);
    }
    return out;
  }
  ns::Data blob(int blobID) const {
    SQLStatement s("SELECT blob FROM locationBlob WHERE runID=? AND blobID=?");
    s.bindInt(runID_);
    s.bindInt(blobID);
    s.step();
    return s.columnNSData();
  }

  std::int32_t runID_ = -1;
  LPAll lp_;
};

TEST_F(LPAllTest, RecordIsFortyLittleEndianBytesInFieldOrder) {
  lp_.startRun_when_startTime_badGPSTime(runID_, at(10), at(10), 0);
  // The location takes course before speed, here -1 and 6.5, while the record stores speed first;
  // unequal values reveal a swap.
  lp_.locationManagerDidUpdateToLocation_runState_disposition(
      loc::Location({45.0, -7.5}, 250.0, 5.0, -1.0, -1.0, 6.5, at(12.25)), 1, 1);
  lp_.stopRun(at(13));
  const ns::Data b = blob(0);
  // Two 8-byte doubles and six 4-byte floats make 16 + 24 = 40 bytes, lowest byte first: 45.0 is
  // 0x4046800000000000, so its bytes end in 0x80, 0x46, 0x40. Spelling them out catches a layout
  // mistake that encode and decode share.
  const std::uint8_t expected[40] = {
      0, 0, 0,    0,    0, 0x80, 0x46, 0x40,  // 45.0
      0, 0, 0,    0,    0, 0,    0x1e, 0xc0,  // -7.5
      0, 0, 0x10, 0x40,                       // 2.25 s after the run's start
      0, 0, 0xa0, 0x40,                       // hAcc 5
      0, 0, 0x7a, 0x43,                       // altitude 250
      0, 0, 0x80, 0xbf,                       // vAcc -1: invalid
      0, 0, 0xd0, 0x40,                       // speed 6.5
      0, 0, 0x80, 0xbf,                       // course -1: none
  };
  ASSERT_EQ(b.size(), 40u);
  EXPECT_EQ(ns::Data(b.begin(), b.end()), ns::Data(std::begin(expected), std::end(expected)));
  const LocationBlobRecord r = LocationBlobRecord::decode(b.data());
  EXPECT_EQ(r.latitude, 45.0);
  EXPECT_EQ(r.timeOffset, 2.25f);
  EXPECT_EQ(r.course, -1.0f);
}

TEST_F(LPAllTest, FiveThousandRecordsFillTwoBlobsAndPartOfAThird) {
  lp_.startRun_when_startTime_badGPSTime(runID_, at(0), at(0), 0);
  live(0, 2048);
  EXPECT_EQ(blobRecordCounts(), (std::vector<std::size_t>{})) << "a full buffer waits for the 2049th record";
  live(2048, 1);
  EXPECT_EQ(blobRecordCounts(), (std::vector<std::size_t>{2048}));
  // Brings the total to 5000 records: two blobs of 2048 and a rest of 5000 - 4096 = 904, whose
  // last record sits at index 903.
  live(2049, 5000 - 2049);
  lp_.stopRun(at(5000));
  EXPECT_EQ(blobRecordCounts(), (std::vector<std::size_t>{2048, 2048, 904}));
  // Records keep arrival order across blobs.
  EXPECT_EQ(LocationBlobRecord::decode(blob(1).data()).timeOffset, 2048.0f);
  EXPECT_EQ(LocationBlobRecord::decode(blob(2).data() + 903 * 40).timeOffset, 4999.0f);
}

TEST_F(LPAllTest, AResumeRewritesItsLastBlobInPlaceOrStartsANewOneWhenFull) {
  // 10 live fixes between a start fix and a flush fix, twice: one blob of 24.
  for (double base : {0.0, 100.0}) {
    // Only the moment of the start changes between the stretches; the run's start time stays at 0,
    // and offsets are measured from it.
    lp_.startRun_when_startTime_badGPSTime(runID_, at(base), at(0), 0);
    lp_.locationManagerDidUpdateToLocation_runState_disposition(fix(base), 1, LPDispositionStart);
    live(base + 1, 10);
    // The flush fix has the same time as the last live one and is stored all the same: 1 + 10 + 1
    // = 12 records per stretch, so record 12 opens the second.
    lp_.locationManagerDidUpdateToLocation_runState_disposition(fix(base + 10), 1, LPDispositionFlush);
    lp_.stopRun(at(base + 11));
  }
  EXPECT_EQ(blobRecordCounts(), (std::vector<std::size_t>{24}));
  EXPECT_EQ(LocationBlobRecord::decode(blob(0).data() + 12 * 40).timeOffset, 100.0f)
      << "time offsets stay on the run's own time line";

  // A new processor (another process) fills the run's last blob up, then a new one.
  LPAll other;
  other.startRun_when_startTime_badGPSTime(runID_, at(200), at(0), 0);
  // The count is right before any fix arrives, so the start itself has picked up the stored blob.
  EXPECT_EQ(other.locationRecordCount(), 24);
  // Of these 2027 fixes, 2024 fill blob 0 up to 2048 and the other three open blob 1.
  for (int i = 0; i < 2048 - 24 + 3; ++i)
    other.locationManagerDidUpdateToLocation_runState_disposition(fix(200 + i), 1, 1);
  other.stopRun(at(5000));
  EXPECT_EQ(blobRecordCounts(), (std::vector<std::size_t>{2048, 3}));
  LPAll third;
  third.startRun_when_startTime_badGPSTime(runID_, at(6000), at(0), 0);
  EXPECT_EQ(third.blobID(), 1);
  EXPECT_EQ(third.locationRecordCount(), 3);
}

TEST_F(LPAllTest, NothingIsWrittenWhenSwitchedOffOrNotRunning) {
  live(0, 5);  // before any start
  lp_.startRun_when_startTime_badGPSTime(runID_, at(0), at(0), 0);
  live(0, 3);
  lp_.stopRun(at(3));
  live(4, 5);  // after the stop
  // Thirteen fixes went in, but only the three between the start and the stop are stored.
  EXPECT_EQ(blobRecordCounts(), (std::vector<std::size_t>{3}));

  gLocationRecordsEnabled = false;
  lp_.startRun_when_startTime_badGPSTime(runID_, at(10), at(0), 0);
  live(10, 5);
  lp_.stopRun(at(15));
  EXPECT_EQ(blobRecordCounts(), (std::vector<std::size_t>{3})) << "existing rows are left alone";
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
