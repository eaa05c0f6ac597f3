// The audio session helper over the session substitute: activation with and
// without ducking, deactivation on the next pass, routes with a remote.
#include <gtest/gtest.h>

#include <string>

#include "audio/AudioSession.h"
#include "foundation/Audio.h"
#include "ns/RunLoop.h"
#include "platform/Environment.h"
#include "support/TestHost.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// The member host_ is built before SetUp and destroyed after TearDown, so the audio globals made
// by classInit and dropped by classRelease live wholly within the host's lifetime.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override { Audio::classInit(); }
  void TearDown() override { Audio::classRelease(); }
  static audio::AudioSession& session() { return audio::AudioSession::shared(); }
  TestHost host_;
};

TEST_F(AudioTest, ActivationMixesAndDucksOnlyWhenAsked) {
  EXPECT_TRUE(session().isInitialized());
  EXPECT_FALSE(session().isActive());
  Audio::activateAudioSessionAndDuck(false);
  EXPECT_TRUE(session().isActive());
  EXPECT_EQ(session().category(), audio::kAudioSessionCategory_MediaPlayback);
  EXPECT_TRUE(session().mixWithOthers());
  EXPECT_EQ(session().duckSetCount(), 0) << "without ducking the property is not touched";

  // The session is already active here, so the true argument changes nothing: the duck count stays
  // 0 and the activation count stays 1.
  Audio::activateAudioSessionAndDuck(true);
  EXPECT_EQ(session().duckSetCount(), 0) << "a second activation ignores its duck argument";
  EXPECT_EQ(session().activationCount(), 1);

  Audio::deactivateAudioSession();
  EXPECT_TRUE(session().isActive()) << "deactivation waits for the next pass";
  // Deactivation was queued on the main run loop; draining the loop carries it out and clears both
  // the session's flag and the one in gAudioGlobals.
  ns::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(session().isActive());
  EXPECT_FALSE(gAudioGlobals->activated());

  Audio::activateAudioSessionAndDuck(true);
  EXPECT_TRUE(session().otherMixableAudioShouldDuck());
  EXPECT_EQ(session().duckSetCount(), 2) << "set before and again after activation";
}

TEST_F(AudioTest, BackToBackAnnouncementsKeepTheSessionActiveWithoutAGap) {
  Audio::activateAudioSessionAndDuck(true);
  // This request is still pending when the next activation arrives. The pass run afterwards must
  // not end the session, which is why one activation and no deactivation are counted.
  Audio::deactivateAudioSession();
  Audio::activateAudioSessionAndDuck(true);
  ns::RunLoop::main().runFor(1);
  EXPECT_TRUE(session().isActive());
  EXPECT_EQ(session().deactivationCount(), 0);
  EXPECT_EQ(session().activationCount(), 1);
}

TEST_F(AudioTest, OnlyTheFourHeadsetRoutesHaveARemote) {
  // Route names match exactly and by case: "Headset" has a remote, "headset" has none.
  const struct {
    const char* route;
    bool remote;
  } cases[] = {{"Headset", true},      {"Headphone", true}, {"HeadphonesAndMicrophone", true},
               {"HeadsetInOut", true}, {"Speaker", false},  {"ReceiverAndMicrophone", false},
               {"LineOut", false},     {"headset", false},  {"", false}};
  for (const auto& c : cases) {
    platform::Environment::current().audioRoute = c.route;
    EXPECT_EQ(Audio::audioRouteHasRemoteControl(), c.remote) << c.route;
    EXPECT_EQ(Audio::audioRoute(), c.route) << "unreadable routes read as empty";
  }
  EXPECT_FALSE(Audio::otherAudioIsPlaying());
  platform::Environment::current().otherAudioIsPlaying = true;
  EXPECT_TRUE(Audio::otherAudioIsPlaying());
}

TEST_F(AudioTest, AnInterruptionReachesTheListenerAndEndsTheActivation) {
  // classInit in SetUp has already initialized the session, so without this reset the initialize
  // call below would report AlreadyInitialized and the counting listener would not be installed.
  audio::AudioSession::resetForTesting();
  int begins = 0, ends = 0;
  ASSERT_EQ(session().initialize(
                [&](std::uint32_t state) { (state == audio::kAudioSessionBeginInterruption ? begins : ends)++; }),
            audio::kAudioSessionNoError);
  EXPECT_EQ(session().initialize(nullptr), audio::kAudioSessionAlreadyInitialized);
  session().setActive(true);
  session().simulateInterruption(true);
  EXPECT_FALSE(session().isActive());
  session().simulateInterruption(false);
  EXPECT_EQ(begins, 1);
  EXPECT_EQ(ends, 1);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
