// Stop detection: the bounding-box verdict over the recent fixes, the rows it
// logs and the stopped time it keeps.
#include <gtest/gtest.h>

#include "RecordingTestSupport.h"
#include "RideTrack.h"
#include "ns/NotificationCenter.h"
#include "recording/LPStopDetection.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

constexpr std::int32_t kCyclingActivityID = 4;  // type: 20 s, 25 m

class LPStopDetectionTest : public RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    runID_ = addRun(0, 0, 0, kCyclingActivityID);
  }

  // Feeds each fix at its own time, as the location manager would.
  void feed(const std::vector<loc::Location>& fixes, std::int32_t disposition = LPDispositionLive) {
    for (const loc::Location& fix : fixes) {
      ns::RunLoop::main().runUntil(fix.timestamp());
      lp_.locationManagerDidUpdateToLocation_runState_disposition(fix, 1, disposition);
    }
  }
  void start(double t) {
    runUntil(t);
    lp_.startRun_when_startTime_badGPSTime(runID_, at(t), at(0), 0);
  }
  void stop(double t) {
    runUntil(t);
    lp_.stopRun(at(t));
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    SQLStatement s("SELECT sequenceID, timeOffset, action FROM stopDetection WHERE runID=? ORDER BY sequenceID");
    s.bindInt(runID_);
    while (s.step() == SQLITE_ROW) {
      const int seq = s.columnInt();
      const double offset = s.columnDouble();
      out.push_back(ns::format("%d:%d@%g", seq, s.columnInt(), offset));
    }
    return out;
  }

  std::int32_t runID_ = -1;
  LPStopDetection lp_;
};

// North at 6 m/s for 100 s, 60 s standing, east at 7 m/s for 60 s.
std::vector<loc::Location> StopAndGo(double jitter = 0.3) {
  return MakeTrack(TestHost::kDefaultStart, {45.0, 7.0}, 200, {{100, 0, 6.0, 200}, {60, 0, 0, 200}, {60, 90, 7, 200}},
                   jitter);
}

TEST_F(LPStopDetectionTest, StandingStillIsDatedAtTheWindowsOldestFixAndMovingAgainAtItsFix) {
  std::vector<double> posted;
  ns::NotificationCenter::defaultCenter().addObserver(this, kLPStopDetectionChangedNotification,
                                                      [&](const ns::Notification& n) {
                                                        const double* offset = n.object.asDouble();
                                                        posted.push_back(offset ? *offset : -1);
                                                      });
  start(0);
  const auto track = StopAndGo();
  feed({track.begin(), track.begin() + 116});
  // At 115 the window (95..115) still spans 30 m of travel.
  EXPECT_FALSE(lp_.stopDetected());
  feed({track.begin() + 116, track.begin() + 117});
  // At 116 the window 96..116 spans 24 m: a stop, dated at its oldest fix.
  EXPECT_TRUE(lp_.stopDetected());
  EXPECT_DOUBLE_EQ(lp_.stoppedTimeSinceStart(), 20.0) << "the open stop counts while running";
  feed({track.begin() + 117, track.begin() + 164});
  EXPECT_TRUE(lp_.stopDetected()) << "at 163 the box is 21 m wide";
  feed({track.begin() + 164, track.begin() + 165});
  EXPECT_FALSE(lp_.stopDetected());
  EXPECT_DOUBLE_EQ(lp_.stoppedTimeSinceStart(), 68.0);
  feed({track.begin() + 165, track.end()});
  stop(221);

  EXPECT_EQ(rows(), (std::vector<std::string>{"0:0@0", "1:3@96", "2:2@164", "3:1@221"}));
  EXPECT_EQ(posted, (std::vector<double>{0, 96, 164, 221}));
  EXPECT_TRUE(lp_.stopDetected()) << "a user stop reads as stopped until the next start";
  EXPECT_DOUBLE_EQ(lp_.stoppedTimeSinceStart(), 68.0);
  ns::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(LPStopDetectionTest, AUserStopClosesAnOpenStopAtTheMomentOfTheStop) {
  start(0);
  const auto track = StopAndGo();
  feed({track.begin(), track.begin() + 130});
  ASSERT_TRUE(lp_.stopDetected());
  stop(140);
  EXPECT_DOUBLE_EQ(lp_.stoppedTimeSinceStart(), 140.0 - 96.0);
  runUntil(200);
  EXPECT_DOUBLE_EQ(lp_.stoppedTimeSinceStart(), 44.0) << "nothing accrues after the stop";
  EXPECT_EQ(rows(), (std::vector<std::string>{"0:0@0", "1:3@96", "2:1@140"}));
}

TEST_F(LPStopDetectionTest, NoStopWithoutExtentOnBothAxes) {
  // North, standing on exactly the same spot, north again: latitude has
  // extent, longitude never does, so no scale of longitude is ever measured.
  start(0);
  feed(MakeTrack(TestHost::kDefaultStart, {45.0, 7.0}, 200, {{100, 0, 6.0, 200}, {60, 0, 0, 200}, {60, 0, 6, 200}},
                 0.0));
  stop(221);
  EXPECT_EQ(rows(), (std::vector<std::string>{"0:0@0", "1:1@221"}));
}

TEST_F(LPStopDetectionTest, WindowTakesOnlyFreshGoodFixes) {
  start(0);
  const ns::Date t0 = TestHost::kDefaultStart;
  // Without a current fix, fewer than 3 bars (over 100 m) is not taken.
  feed({loc::Location({45.0, 7.0}, 0, 150, 8, t0.dateByAddingTimeInterval(1))});
  EXPECT_TRUE(lp_.array().empty());
  feed({loc::Location({45.0, 7.0}, 0, 100, 8, t0.dateByAddingTimeInterval(2))});
  EXPECT_EQ(lp_.array().size(), 1u);
  // The same position and accuracy again does not refresh the window.
  feed({loc::Location({45.0, 7.0}, 0, 100, 8, t0.dateByAddingTimeInterval(3))});
  EXPECT_EQ(lp_.array().size(), 1u);
  // An outlier of the current fix (5 km in a second) is not taken either.
  feed({loc::Location(Destination({45.0, 7.0}, 0, 5000), 0, 5, 8, t0.dateByAddingTimeInterval(4))});
  EXPECT_EQ(lp_.array().size(), 1u);
  feed({loc::Location(Destination({45.0, 7.0}, 0, 5), 0, 5, 8, t0.dateByAddingTimeInterval(5))});
  EXPECT_EQ(lp_.array().size(), 2u);
  // Fixes older than the 20 s window go, but one at or beyond its age stays.
  feed({loc::Location(Destination({45.0, 7.0}, 0, 10), 0, 5, 8, t0.dateByAddingTimeInterval(26))});
  EXPECT_EQ(lp_.array().size(), 2u);
  EXPECT_EQ(lp_.array().back().timestamp(), t0.dateByAddingTimeInterval(5));
}

TEST_F(LPStopDetectionTest, IdleOutsideARunAndAResumeContinuesTheNumbering) {
  const auto track = StopAndGo();
  feed({track.begin(), track.begin() + 101});
  EXPECT_EQ(rows().size(), 0u) << "nothing before a start";
  EXPECT_FALSE(lp_.stopDetected());

  start(101);
  stop(105);
  EXPECT_TRUE(lp_.stopDetected());
  start(110);
  EXPECT_FALSE(lp_.stopDetected());
  EXPECT_DOUBLE_EQ(lp_.stoppedTimeSinceStart(), 0.0) << "counted from the latest start";
  feed({track.begin() + 110, track.begin() + 130});
  EXPECT_FALSE(lp_.stopDetected()) << "the window is rebuilt after the resume";
  feed({track.begin() + 130, track.begin() + 131});
  EXPECT_TRUE(lp_.stopDetected());
  stop(135);
  EXPECT_EQ(rows(), (std::vector<std::string>{"0:0@101", "1:1@105", "2:0@110", "3:3@110", "4:1@135"}));

  // A fresh processor (a new process) continues after the run's existing rows.
  LPStopDetection other;
  runUntil(180);
  other.startRun_when_startTime_badGPSTime(runID_, at(180), at(0), 0);
  EXPECT_EQ(other.stoppedSequenceID(), 6);
  EXPECT_EQ(rows().back(), "5:0@180");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
