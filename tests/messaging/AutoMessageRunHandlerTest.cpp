// The transports' shared run handler on the fake clock, with the ride's time
// and distance set by hand: start and continue messages, interval counting
// across stop and continue, several intervals in one tick, re-basing a changed
// interval, done, and a fresh ride after one finished without its done message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Globals.h"
#include "messaging/AutoMessage.h"
#include "messaging/AutoMessageRunHandler.h"
#include "ns/Format.h"
#include "ns/RunLoop.h"
#include "recording/Model.h"
#include "support/TestHost.h"

namespace kelvo {
namespace KELVO_FILE_NS {

class AutoMessageRunHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    live_.runState = 1;
    live_.currentRunID = 7;
    live_.runTime = 0.0;
    live_.runDistance = 0.0;
    Model::setLiveTestDouble(&live_);
    savedMeasure_ = gAppDistanceMeasure;
    gAppDistanceMeasure = 2;  // kilometres
    AutoMessageRunHandlerSource source;
    source.fullyEnabled = [this] { return enabled_; };
    source.sendType = [this](std::int32_t type) { return type == 0 || type == 3 || (type == 2 && sendOnContinue_); };
    source.timeIntervalID = [this] { return timeID_; };
    source.distanceIntervalID = [this] { return distanceID_; };
    source.anyEnabledTypeHasMapLink = [] { return false; };
    handler_ = std::make_unique<AutoMessageRunHandler>(kAutoMessageTransportEmail, source);
    handler_->setPoster([this](std::int32_t transport, std::int32_t type, double t, double d) {
      EXPECT_EQ(transport, kAutoMessageTransportEmail);
      posted_.push_back(ns::format("%d/%g/%g", type, t, d));
    });
  }
  void TearDown() override {
    handler_.reset();
    Model::setLiveTestDouble(nullptr);
    gAppDistanceMeasure = savedMeasure_;
  }
  void tick(double runTime, double distance) {
    live_.runTime = runTime;
    live_.runDistance = distance;
    ns::RunLoop::main().runFor(5);
  }
  std::string take() {
    std::string all;
    for (const auto& p : posted_) all += (all.empty() ? "" : " ") + p;
    posted_.clear();
    return all;
  }

  test::TestHost host_;
  Model::LiveTestDouble live_;
  std::unique_ptr<AutoMessageRunHandler> handler_;
  std::vector<std::string> posted_;
  std::int32_t savedMeasure_ = 0;
  bool enabled_ = true, sendOnContinue_ = true;
  std::int32_t timeID_ = 4, distanceID_ = 4;  // 5 minutes, 1 km
};

TEST_F(AutoMessageRunHandlerTest, CountsIntervalsAcrossStopAndContinueOneMessagePerTick) {
  handler_->startRun(false);
  EXPECT_EQ(take(), "0/0/0");
  EXPECT_TRUE(handler_->timerRunning());
  EXPECT_EQ(handler_->runID(), 7);

  tick(299, 999);
  EXPECT_EQ(take(), "");
  // First checked at 11 minutes and 2.5 km: one message each, counts jump to 2.
  tick(660, 2500);
  EXPECT_EQ(take(), "4/300/0 5/0/1000");
  EXPECT_EQ(handler_->timeIntegral(), 2);
  EXPECT_EQ(handler_->distanceIntegral(), 2);
  tick(899, 2999);
  EXPECT_EQ(take(), "");

  handler_->stopRun();
  EXPECT_FALSE(handler_->timerRunning());
  tick(1000, 3500);
  EXPECT_EQ(take(), "");
  // A continue keeps the counts, so nothing already passed repeats.
  live_.runTime = 899;
  handler_->startRun(true);
  EXPECT_EQ(take(), "2/0/0");
  tick(899, 2999);
  EXPECT_EQ(take(), "");
  tick(900, 3000);
  EXPECT_EQ(take(), "4/300/0 5/0/1000");
}

TEST_F(AutoMessageRunHandlerTest, SwitchedOffCountsNothingAndCatchesUpOnce) {
  enabled_ = false;
  handler_->startRun(false);
  tick(900, 3000);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(handler_->timeIntegral(), 0);
  enabled_ = true;
  tick(905, 3000);
  EXPECT_EQ(take(), "4/300/0 5/0/1000");
  EXPECT_EQ(handler_->timeIntegral(), 3);
}

TEST_F(AutoMessageRunHandlerTest, RebasingAChangedIntervalSkipsWhatIsPassed) {
  handler_->startRun(false);
  take();
  live_.runTime = 25 * 60;
  live_.runDistance = 3400;
  handler_->rebaseTimeIntegral(5);  // 10 minutes at 25: count 2
  handler_->rebaseDistanceIntegral(4);
  EXPECT_EQ(handler_->timeIntegral(), 2);
  EXPECT_EQ(handler_->distanceIntegral(), 3);
  timeID_ = 5;
  tick(29 * 60, 3900);
  EXPECT_EQ(take(), "");
  tick(30 * 60, 4000);
  EXPECT_EQ(take(), "4/600/0 5/0/1000");
  // Off leaves the counts alone.
  handler_->rebaseTimeIntegral(0);
  EXPECT_EQ(handler_->timeIntegral(), 3);
}

TEST_F(AutoMessageRunHandlerTest, DoneAndTheNextRide) {
  handler_->startRun(false);
  tick(600, 2000);
  take();
  handler_->stopRun();
  handler_->doneRunWithSend(false);
  EXPECT_EQ(take(), "");
  EXPECT_EQ(handler_->runID(), -1);
  handler_->doneRunWithSend(true);
  EXPECT_EQ(take(), "3/0/0");

  // Finished without a done call (shared by hand): the next ride still counts from zero.
  live_.currentRunID = 8;
  live_.runTime = 0;
  handler_->startRun(false);
  tick(600, 2000);
  take();
  handler_->stopRun();
  live_.currentRunID = 9;
  handler_->startRun(false);
  EXPECT_EQ(handler_->timeIntegral(), 0);
  EXPECT_EQ(handler_->distanceIntegral(), 0);
  take();
  tick(300, 1000);
  EXPECT_EQ(take(), "4/300/0 5/0/1000");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
