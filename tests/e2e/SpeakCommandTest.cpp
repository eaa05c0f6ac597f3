// `kelvo speak` on the kit's voices: the AIFF file read back by our reader (and by sndfile-info where it
// is installed), the events printed in text order, and the failures.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "E2ESupport.h"
#include "audio/AudioFileIO.h"
#include "speech/SpeechVoice.h"

namespace {

using namespace kelvo::e2e;

class SpeakCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_FALSE(speech::test::installVoice(speech::test::diphoneVoice("Kit"), voices_).empty());
  }
  Result kelvo(const std::string& args) { return runKelvo("--home " + dir_.path() + "/home " + args); }

  ScratchDir dir_{"kelvo-speak"};
  const std::string voices_ = dir_.path() + "/voices";
};

TEST_F(SpeakCommandTest, WritesTheTextAsAnAiffFileWithItsEvents) {
  const std::string out = dir_.path() + "/said.aiff";
  const Result r =
      kelvo("speak \"mama sami, mi ma.\" --voice Kit --voices-dir " + voices_ + " --out " + out + " --events");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "word 0 4 \"mama\"\nword 5 4 \"sami\"\nword 11 2 \"mi\"\nword 14 2 \"ma\"\n" + out + "\n");
  audio::PcmAudio audio;
  std::string error;
  ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
  EXPECT_EQ(audio.fileType, audio::kAudioFileAIFFType);
  EXPECT_EQ(audio.format.mSampleRate, 16000);
  EXPECT_EQ(audio.format.mChannelsPerFrame, 1u);
  EXPECT_EQ(audio.format.mBitsPerChannel, 16u);
  EXPECT_TRUE(audio.format.mFormatFlags & audio::kAudioFormatFlagIsBigEndian);
  EXPECT_GT(audio.duration(), 0.5);
  if (std::system("command -v sndfile-info > /dev/null 2>&1") == 0) {
    const std::string info = dir_.path() + "/info.txt";
    ASSERT_EQ(std::system(("sndfile-info " + out + " > " + info + " 2>&1").c_str()), 0);
    const std::string text = readAll(info);
    EXPECT_TRUE(has(text, "AIFF")) << text;
    EXPECT_TRUE(has(text, "16000")) << text;
  }

  // A slower rate makes a longer file.
  const std::string slow = dir_.path() + "/slow.aiff";
  ASSERT_EQ(
      kelvo("speak \"mama sami, mi ma.\" --voice Kit --voices-dir " + voices_ + " --out " + slow + " --rate 90").status,
      0);
  audio::PcmAudio slower;
  ASSERT_TRUE(audio::ReadPcmAudioFile(slow, &slower, &error)) << error;
  EXPECT_GT(slower.duration(), audio.duration() * 1.5);
}

// The unit-selection voice: every phoneme of its recording is a pure tone, so the units chosen are read
// back from the file in the order of the text's phonemes.
TEST_F(SpeakCommandTest, AUnitSelectionVoiceSpeaksItsUnitsInOrder) {
  ASSERT_FALSE(speech::test::installVoice(speech::test::unitSelectionVoice("Units"), voices_).empty());
  const std::string out = dir_.path() + "/units.aiff";
  const Result r = kelvo("speak \"mama sami\" --voice Units --voices-dir " + voices_ + " --out " + out + " --events");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "word 0 4 \"mama\"\nword 5 4 \"sami\"\n" + out + "\n");
  audio::PcmAudio audio;
  std::string error;
  ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
  const std::vector<std::int16_t> samples = audio::PcmAudioToMono16(audio, 16000);
  const speech::kit::UnitSelSpec spec = speech::kit::kitUnitSelSpec();
  std::string heard, last;
  constexpr std::size_t kStretch = 160;
  for (std::size_t at = 0; at + kStretch <= samples.size(); at += kStretch) {
    const speech::kit::Samples part(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                    samples.begin() + static_cast<std::ptrdiff_t>(at + kStretch));
    std::string best = "_";
    double bestEnergy = 1e5;
    for (const auto& p : spec.phonemes) {
      const double energy = p.tone > 0 ? speech::kit::goertzelEnergy(part, spec.rate, p.tone) : 0;
      if (energy > bestEnergy) {
        bestEnergy = energy;
        best = p.name;
      }
    }
    if (best != last && best != "_") heard += best;
    last = best;
  }
  EXPECT_EQ(heard, "mamasami");
  // Half the speed: the selected units are stretched to about twice the length.
  const std::string slow = dir_.path() + "/units-slow.aiff";
  ASSERT_EQ(kelvo("speak \"mama sami\" --voice Units --voices-dir " + voices_ + " --out " + slow + " --rate 90").status,
            0);
  audio::PcmAudio slower;
  ASSERT_TRUE(audio::ReadPcmAudioFile(slow, &slower, &error)) << error;
  EXPECT_GT(slower.duration(), audio.duration() * 1.5);
}

TEST_F(SpeakCommandTest, FailuresAreReported) {
  const std::string out = dir_.path() + "/x.aiff";
  const Result unknown = kelvo("speak ma --voice Nobody --voices-dir " + voices_ + " --out " + out);
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(has(unknown.out, "no voice Nobody")) << unknown.out;
  const Result unwritable = kelvo("speak ma --voice Kit --voices-dir " + voices_ + " --out /nonexistent/dir/x.aiff");
  EXPECT_EQ(unwritable.status, 1);
  // A voices directory given relative to where kelvo starts.
  const std::string relative = std::filesystem::relative(voices_).string();
  EXPECT_EQ(kelvo("speak ma --voice Kit --voices-dir " + relative + " --out " + out).status, 0) << relative;
  EXPECT_EQ(kelvo("speak ma --voice Kit").status, 2);
  EXPECT_EQ(kelvo("speak --voice Kit --out " + out).status, 2);
  EXPECT_EQ(kelvo("speak ma --voice Kit --out " + out + " --rate fast").status, 2);
}

}  // namespace
