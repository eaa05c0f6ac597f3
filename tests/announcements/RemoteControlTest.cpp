// Headset clicks read from the music player's state changes: ignored right
// after launch, a click too soon after the first is a new first click, and the
// single-click announcement comes 3 s later.
#include <gtest/gtest.h>

#include <vector>

#include "../storage/RecordsTestSupport.h"
#include "announcements/Announcements.h"
#include "announcements/AudioList.h"
#include "announcements/RemoteControl.h"
#include "audio/MusicPlayerController.h"
#include "ns/RunLoop.h"
#include "recording/Model.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class RemoteControlTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    audio::MusicPlayerController::resetForTesting();
    live_.runState = 1;
    live_.currentRunID = 1;
    live_.runTime = 100.0;
    Model::setLiveTestDouble(&live_);
    gAppStartTime = ns::Date::date();
    AudioList::classInit();
    Announcements::classInit();
    RemoteControl::classInit();
    AudioList::setPlayObserver([this](const AudioList&) { heardAt_.push_back(now()); });
  }
  void TearDown() override {
    AudioList::setPlayObserver(nullptr);
    RemoteControl::classRelease();
    Announcements::classRelease();
    AudioList::classRelease();
    Model::setLiveTestDouble(nullptr);
    audio::MusicPlayerController::resetForTesting();
    RecordsTest::TearDown();
  }
  double now() const { return ns::Date::date().timeIntervalSinceDate(gAppStartTime); }
  void clickAt(double t) {
    ns::RunLoop::main().runUntil(gAppStartTime.dateByAddingTimeInterval(t));
    audio::MusicPlayerController::systemMusicPlayer().simulateHeadsetClick();
    ns::RunLoop::main().runUntilIdle();
  }

  LiveRun::TestDouble live_;
  std::vector<double> heardAt_;
};

TEST_F(RemoteControlTest, ClicksAfterLaunchAndTooCloseTogether) {
  Announcements::setRemoteControl(1);
  gRemoteControlEnabled = true;
  RemoteControl* remote = RemoteControl::shared();
  clickAt(4);  // plays: within 5 s of the launch, no click at all
  EXPECT_FALSE(remote->clickTime());
  EXPECT_TRUE(remote->playbackStateChangeTime_inst());
  clickAt(6);  // pauses: a single click, announced at 9 s
  ASSERT_TRUE(remote->clickTime());
  clickAt(6.3);  // plays 0.3 s later: a new first click, which asks nothing in mode 1
  EXPECT_NEAR(remote->clickTime()->timeIntervalSinceDate(gAppStartTime), 6.3, 1e-6);
  EXPECT_EQ(remote->slowDoubleClickCount(), 0);
  ns::RunLoop::main().runUntil(gAppStartTime.dateByAddingTimeInterval(20));
  EXPECT_EQ(heardAt_, (std::vector<double>{9})) << "the pausing click's announcement only";

  // A click that stops an announcement in mode 2 asks for none; the music is stopped at every click.
  Announcements::setRemoteControl(2);
  clickAt(30);  // asks, at 33 s
  EXPECT_EQ(audio::MusicPlayerController::systemMusicPlayer().playbackState(), audio::kMusicPlaybackStateStopped);
  clickAt(33.5);  // during that announcement
  EXPECT_FALSE(Announcements::announcementPlaying());
  ns::RunLoop::main().runUntil(gAppStartTime.dateByAddingTimeInterval(45));
  EXPECT_EQ(heardAt_, (std::vector<double>{9, 33}));
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
