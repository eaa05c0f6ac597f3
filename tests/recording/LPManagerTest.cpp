// The chain: its fixed order, the fixes handed over at a start and a stop, and
// bad-GPS time, which depends on where it sits in the chain.
#include <gtest/gtest.h>

#include "RecordingTestSupport.h"
#include "recording/LPAll.h"
#include "recording/LPBadGPSTime.h"
#include "recording/LPClimbSpeedo.h"
#include "recording/LPCull.h"
#include "recording/LPGPS.h"
#include "recording/LPSpeedo.h"
#include "recording/LPStopDetection.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class LPManagerTest : public RecordingTest {
 protected:
  LPManagerTest() {
    manager = std::make_unique<LPManager>();
    postActivitySelected();
  }
  ~LPManagerTest() override { manager.reset(); }

  // A fix at the fake clock's now, after moving it (and the timers) on.
  loc::Location fixNow(double seconds, double hAcc = 5.0, double vAcc = 10.0) {
    ns::RunLoop::main().runFor(seconds);
    ++n;
    return loc::Location(DestinationInRadians({47.0, 8.0}, M_PI / 2, 5.0 * n), 400.0, hAcc, vAcc, ns::Clock::now());
  }
  void feedNow(double seconds, double hAcc = 5.0, double vAcc = 10.0) {
    auto fix = fixNow(seconds, hAcc, vAcc);
    host.currentLocation = fix;
    manager->locationManagerDidUpdateToLocation(fix);
  }
  void start(double badGPSTime = 0.0, int runID = 1) {
    host.runState = 1;
    manager->startRun_when_startTime_badGPSTime(runID, ns::Clock::now(), T0(), badGPSTime);
  }
  void stop() {
    manager->stopRun(ns::Clock::now());
    host.runState = 2;
  }

  std::unique_ptr<LPManager> manager;
  int n = 0;
};

TEST_F(LPManagerTest, SevenProcessorsInChainOrder) {
  const auto& lps = manager->locationProcessors();
  ASSERT_EQ(lps.size(), 7u);
  EXPECT_NE(dynamic_cast<LPStopDetection*>(lps[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<LPSpeedo*>(lps[1].get()), nullptr);
  EXPECT_NE(dynamic_cast<LPClimbSpeedo*>(lps[2].get()), nullptr);
  EXPECT_NE(dynamic_cast<LPCull*>(lps[3].get()), nullptr);
  EXPECT_NE(dynamic_cast<LPAll*>(lps[4].get()), nullptr);
  EXPECT_NE(dynamic_cast<LPBadGPSTime*>(lps[5].get()), nullptr);
  EXPECT_NE(dynamic_cast<LPGPS*>(lps[6].get()), nullptr);
  for (const auto& lp : lps) {
    EXPECT_EQ(lp->manager(), manager.get());
    EXPECT_EQ(lp->runID(), -1);
    EXPECT_FALSE(lp->running());
    EXPECT_FALSE(lp->runStartTime().has_value());
  }
  EXPECT_FALSE(manager->stopDetected());
  EXPECT_EQ(manager->stoppedTimeSinceStart(), 0.0);
  EXPECT_EQ(manager->gpsStatus(), -1);
}

TEST_F(LPManagerTest, StartAndStopWithoutACurrentLocationFeedNothing) {
  start();
  for (const auto& lp : manager->locationProcessors()) {
    EXPECT_TRUE(lp->running());
    EXPECT_EQ(lp->runID(), 1);
    EXPECT_EQ(lp->runStartTime(), T0());
  }
  EXPECT_FALSE(manager->gps().lastLocationTime().has_value());
  feedNow(1.0);
  feedNow(1.0);
  feedNow(1.0);
  EXPECT_EQ(manager->cull().coordQueue().count(), 2);
  host.currentLocation.reset();
  stop();
  for (const auto& lp : manager->locationProcessors()) EXPECT_FALSE(lp->running());
  // No flush fix: the two held-back fixes are not written.
  SQLStatement count("SELECT COUNT(*) FROM coordinate WHERE runID=1");
  count.step();
  EXPECT_EQ(count.columnInt(), 1);
}

TEST_F(LPManagerTest, StartHandsTheCurrentFixToEachProcessorAfterStartingIt) {
  host.currentLocation = fixNow(1.0);
  start();
  // LPCull was running when it got the fix, so it wrote the run's first point.
  SQLStatement count("SELECT COUNT(*) FROM coordinate WHERE runID=1");
  count.step();
  EXPECT_EQ(count.columnInt(), 1);
  EXPECT_EQ(manager->gps().lastLocationTime(), host.currentLocation->timestamp());
}

TEST_F(LPManagerTest, BadGPSTimeUsesTheStatusHeldBeforeTheFix) {
  ns::RunLoop::main().runFor(25.0);  // past the acquiring window
  for (int i = 0; i < 5; ++i) feedNow(1.0, 300.0, 300.0);
  EXPECT_EQ(manager->gpsStatus(), 0);
  start();  // takes the current (poor) fix as its first step
  // Good fixes raise the status by one per fix. It is read before LPGPS
  // takes each fix, so the steps ending at statuses 0, 1 and 2 count.
  for (int i = 0; i < 8; ++i) feedNow(1.0);
  EXPECT_DOUBLE_EQ(manager->badGPSTime(), 3.0);
}

TEST_F(LPManagerTest, BadGPSTimeAccumulatesWhileNoFixesArrive) {
  ns::RunLoop::main().runFor(25.0);
  for (int i = 0; i < 6; ++i) feedNow(1.0);
  start(5.0);  // a resumed run continues from its stored time
  EXPECT_EQ(manager->badGPSTime(), 5.0);
  EXPECT_TRUE(manager->badGPSTimeProcessor().timerRunning());
  for (int i = 0; i < 20; ++i) feedNow(1.0);
  EXPECT_EQ(manager->badGPSTime(), 5.0);  // steady status 5

  // Fixes stop: the 10 s timer keeps stepping, and once the status falls to 0
  // (15 s without a fix) each tick adds its interval.
  ns::RunLoop::main().runFor(60.0);
  const double lost = manager->badGPSTime() - 5.0;
  EXPECT_GE(lost, 40.0);
  EXPECT_LE(lost, 55.0);

  host.currentLocation.reset();
  stop();
  EXPECT_FALSE(manager->badGPSTimeProcessor().timerRunning());
  const double frozen = manager->badGPSTime();
  ns::RunLoop::main().runFor(60.0);
  EXPECT_EQ(manager->badGPSTime(), frozen);
}

TEST_F(LPManagerTest, BadGPSTimeNeedsARealRun) {
  ns::RunLoop::main().runFor(25.0);
  start(0.0, 0);  // no run ID
  for (int i = 0; i < 5; ++i) feedNow(5.0, 300.0, 300.0);
  ns::RunLoop::main().runFor(60.0);
  EXPECT_EQ(manager->badGPSTime(), 0.0);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
