// The audio list player on the fake clock: clip-only lists joined into one
// temporary CAF file (checked with an independent reader), lists that are not
// joined, the end reported to the delegate in every case, the settle time after
// a music-player change, and the music paused and resumed around a list.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "announcements/AudioList.h"
#include "announcements/AudioListFiles.h"
#include "announcements/RemoteControl.h"
#include "audio/AudioFileIO.h"
#include "audio/AudioSink.h"
#include "audio/MusicPlayerController.h"
#include "foundation/Globals.h"
#include "ns/Bundle.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/RunLoop.h"
#include "support/TestHost.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Puts a recording sink where the sound output would be and moves the fake clock by hand, so the
// tests can say when and in how many pieces a list plays. A list started with play() goes through
// the shared AudioListPlayer to the current AudioSink, and RecordingSink notes the time and length
// of what arrives. EndCounter stands at the other end as the list's delegate. The fixture sets the
// sink before AudioList::classInit() and takes it away after the classes are released; tests run
// the clock past the clips' length before they count ends.
struct RecordingSink : audio::AudioSink {
  struct Piece {
    double at;
    std::uint64_t frames;
  };
  std::vector<Piece> played;
  // Keeps the time and the frame count and drops the samples; the time counts from
  // TestHost::kDefaultStart, which lets a test compare it with the seconds it has run.
  void play(const audio::PcmAudio& a, float) override {
    played.push_back({ns::Clock::now().timeIntervalSinceDate(TestHost::kDefaultStart), a.frameCount()});
  }
};

struct EndCounter : AudioListDelegate {
  int ends = 0;
  void audioListDidFinishPlaying(AudioList*) override { ++ends; }
};

// What sndfile-info reports for a file; "" when the program is not there.
std::string sndfileInfo(const std::string& path) {
  std::string out;
  // The shell starts even when the program is missing, so that case shows as empty output, not as
  // a null stream. The quotes let a path with spaces through.
  FILE* p = ::popen(("sndfile-info '" + path + "' 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  return out;
}
// Takes the last line that begins with the field and a space, then the number behind the next
// colon: "Frames : 4000" gives 4000. Returns -1 when the field or the colon is missing. The
// leading newline keeps a match from starting in mid-line.
long infoNumber(const std::string& info, const std::string& field) {
  const std::size_t at = info.rfind("\n" + field + " ");
  if (at == std::string::npos) return -1;
  const std::size_t colon = info.find(':', at);
  return colon == std::string::npos ? -1 : std::strtol(info.c_str() + colon + 1, nullptr, 10);
}

class AudioListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetGlobalsToDefaults();
    audio::MusicPlayerController::resetForTesting();
    sink_ = std::make_shared<RecordingSink>();
    audio::AudioSink::setCurrent(sink_);
    AudioList::classInit();
  }
  // RemoteControl is released here although two tests alone set it up, so its release has to cope
  // with a class that was not initialised.
  void TearDown() override {
    AudioList::classRelease();
    RemoteControl::classRelease();
    audio::AudioSink::setCurrent(nullptr);
    audio::MusicPlayerController::resetForTesting();
  }
  static std::shared_ptr<AudioList> clips(const std::vector<int>& ids) {
    auto list = std::make_shared<AudioList>();
    for (int id : ids) list->appendAudioListFileID(id);
    return list;
  }
  static void runFor(double s) { ns::RunLoop::main().runFor(s); }

  // Declared first, so the host is built before the sink and outlives the fixture's hold on it.
  TestHost host_;
  std::shared_ptr<RecordingSink> sink_;
};

TEST_F(AudioListTest, ClipsAreJoinedIntoOneTemporaryFileThatGoesWithTheList) {
  EndCounter end;
  auto list = clips({5, 64, 101, 102, 106});
  list->setDelegate(&end);
  list->play();
  AudioListPlayer* player = AudioListPlayer::shared();
  ASSERT_TRUE(player->audioFilePath());
  const std::string joined = *player->audioFilePath();
  const std::string folder = ns::FileManager::temporaryDirectory();
  ASSERT_EQ(joined.rfind(folder + "a", 0), 0u) << joined;
  // The first character after the "a" that is no digit must be the dot: for "a12.caf" it lies 3
  // past the folder, and the length less 4 is 3 past it too.
  EXPECT_EQ(joined.find_first_not_of("0123456789", folder.size() + 1), joined.size() - 4) << joined;
  EXPECT_EQ(joined.substr(joined.size() - 4), ".caf");
  ASSERT_EQ(sink_->played.size(), 1u) << "one file, no gaps between the words";

  // An independent reader agrees: the first clip's format, the clips' frames in sum.
  const std::string info = sndfileInfo(joined);
  if (info.empty()) {
    ADD_FAILURE() << "sndfile-info (sndfile-programs) is needed: scripts/setup installs it";
  } else {
    long sum = 0;
    for (int id : {5, 64, 101, 102, 106}) {
      const std::string name = kAudioListFileNames[id];
      // The table's names carry a four-character extension, cut off here because the type is
      // passed on its own.
      sum += infoNumber(sndfileInfo(*ns::Bundle::main().pathForResource_ofType(name.substr(0, name.size() - 4), "caf")),
                        "Frames");
    }
    EXPECT_EQ(infoNumber(info, "Frames"), sum);
    EXPECT_EQ(infoNumber(info, "Sample Rate"), 8000);
    EXPECT_EQ(infoNumber(info, "Channels"), 1);
    EXPECT_EQ(static_cast<long>(sink_->played[0].frames), sum);
  }
  runFor(10);
  EXPECT_FALSE(AudioList::playing());
  EXPECT_FALSE(ns::FileManager::defaultManager().fileExistsAtPath(joined)) << "the joined file goes with the list";
  EXPECT_EQ(end.ends, 1);
}

TEST_F(AudioListTest, ListsThatAreNotJoinedPlayItemByItem) {
  // A clip of another type beside the recorded ones.
  const std::string wav = ns::FileManager::temporaryDirectory() + "other.wav";
  audio::PcmAudio beep;
  beep.fileType = audio::kAudioFileWAVEType;
  beep.format = audio::LinearPCMFormat(8000, 1, 16, false);
  // 800 bytes of 16-bit mono are 400 frames, 0.05 s at 8000 Hz.
  beep.bytes.assign(800, 1);
  ASSERT_TRUE(audio::WritePcmAudioFile(wav, beep));
  struct Case {
    const char* what;
    std::function<std::shared_ptr<AudioList>()> make;
    std::size_t pieces;
  };
  const Case cases[] = {
      {"one clip", [] { return clips({5}); }, 1},
      {"clips and a text (no speech engine: the text is skipped)",
       [] {
         auto l = clips({5, 64});
         l->appendAudioListText("Run time, 17 minutes");
         l->appendAudioListFileID(64);
         return l;
       },
       3},
      {"mixed types",
       [&wav] {
         auto l = clips({5});
         l->appendAudioListFilePath(wav);
         l->appendAudioListFileID(64);
         return l;
       },
       3},
      {"a missing clip is left out",
       [] {
         return clips({5, 999});
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink_->played.clear();
    EndCounter end;
    auto list = c.make();
    list->setDelegate(&end);
    list->play();
    // A lone item is played from its own file, with no temporary copy made.
    if (list->count() == 1) {
      EXPECT_EQ(AudioListPlayer::shared()->audioFilePath(), list->items()[0].filePath);
    }
    runFor(10);
    EXPECT_EQ(sink_->played.size(), c.pieces);
    EXPECT_EQ(end.ends, 1);
  }
}

TEST_F(AudioListTest, EveryListReportsItsEnd) {
  // An empty list ends at once, its delegate told on the next pass.
  EndCounter emptyEnd;
  auto empty = std::make_shared<AudioList>();
  empty->setDelegate(&emptyEnd);
  empty->play();
  EXPECT_FALSE(AudioList::playing());
  EXPECT_EQ(emptyEnd.ends, 0);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(emptyEnd.ends, 1);

  // A second list stops the first, whose delegate hears of it.
  EndCounter firstEnd, secondEnd;
  auto first = clips({5, 64, 102});
  auto second = clips({7, 69});
  first->setDelegate(&firstEnd);
  second->setDelegate(&secondEnd);
  first->play();
  runFor(0.1);
  second->play();
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(firstEnd.ends, 1);
  EXPECT_EQ(secondEnd.ends, 0);
  EXPECT_EQ(AudioListPlayer::shared()->audioList(), second);
  // Stopping the first again does not touch the second.
  first->stop_inst();
  EXPECT_TRUE(AudioList::playing());
  runFor(10);
  EXPECT_EQ(secondEnd.ends, 1);

  // A list dropped before its end was reported is never called back.
  {
    EndCounter gone;
    auto l = clips({5});
    l->setDelegate(&gone);
    l->play();
    // stop() leaves the end to be told on a later pass; list and counter are both gone by then, so
    // a callback would write to a dead object.
    AudioList::stop();
    l.reset();
  }
  ns::RunLoop::main().runUntilIdle();
}

TEST_F(AudioListTest, PlayingWaitsForTheMusicPlayerToSettle) {
  RemoteControl::classInit();
  audio::MusicPlayerController::systemMusicPlayer().play();
  ns::RunLoop::main().runUntilIdle();  // the change is heard at 0 s
  runFor(0.3);
  clips({5})->play();
  EXPECT_TRUE(sink_->played.empty());
  // 0.3 + 0.69 puts the clock at 0.99 s, just short of the settle time; the next 0.02 s cross it.
  // The wait counts from the music change, not from play(), hence the 1.0 below.
  runFor(0.69);
  EXPECT_TRUE(sink_->played.empty());
  runFor(0.02);
  ASSERT_EQ(sink_->played.size(), 1u);
  EXPECT_NEAR(sink_->played[0].at, 1.0, 1e-6);

  runFor(2);
  sink_->played.clear();
  clips({5})->play();
  EXPECT_EQ(sink_->played.size(), 1u) << "2 s after the change nothing waits";
}

TEST_F(AudioListTest, PausedMusicResumesAndStoppedMusicStaysOff) {
  RemoteControl::classInit();
  audio::MusicPlayerController& music = audio::MusicPlayerController::systemMusicPlayer();
  music.play();
  ns::RunLoop::main().runUntilIdle();
  // Taken after the test's own play(), so that the later comparison covers just the pause and
  // resume made for the list.
  const std::optional<ns::Date> click = RemoteControl::shared()->clickTime();
  runFor(5);
  auto list = clips({5, 64});
  list->setMusicPlayerPause(true);
  list->play();
  EXPECT_EQ(music.playbackState(), audio::kMusicPlaybackStatePaused);
  runFor(10);
  EXPECT_EQ(music.playbackState(), audio::kMusicPlaybackStatePlaying);
  EXPECT_EQ(RemoteControl::shared()->clickTime(), click) << "the player's own changes are no clicks";

  music.stop();
  ns::RunLoop::main().runUntilIdle();
  runFor(5);
  // The same list is played again with its pause flag still set; music that was stopped beforehand
  // must not be started at the end.
  list->play();
  runFor(10);
  EXPECT_EQ(music.playbackState(), audio::kMusicPlaybackStateStopped);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
