// `kelvo speak` with the Arabic test voice: the kit's diphone voice whose pre-processing rules carry the
// Arabic id, with a quad-gram dictionary and a case-ending tree of its own, so the engine sets up the
// Arabic module and its diacritizer. It reads a sentence into a sounding AIFF file with its word events,
// and `kelvo voices` lists it.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "audio/AudioFileIO.h"
#include "speech/SpeechVoice.h"
#include "speech/lang/ArabicKit.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

class SpeakArabicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    speech::kit::VoiceFolder voice = speech::test::diphoneVoice("Arm");
    speech::kit::BnxSpec bnx = speech::kit::kitBnxSpec();
    bnx.languageId = 0x3356;
    for (auto& db : voice.databases) {
      if (db.tag == "BNX") db.bytes = speech::kit::bnxResource(bnx);
    }
    using speech::armtest::quad;
    voice.databases.push_back(
        {"ARQ", "Arm.arq", "RAM", speech::armtest::arqImage({{"*mam", {{200, quad(1, 2, 2, 1)}}}})});
    voice.databases.push_back({"ART", "Arm.art", "RAM", speech::armtest::artTree()});
    ASSERT_FALSE(speech::test::installVoice(voice, voices_).empty());
  }
  Result kelvo(const std::string& args) { return runKelvo("--home " + dir_.path() + "/home " + args); }

  ScratchDir dir_{"kelvo-speak-arabic"};
  const std::string voices_ = dir_.path() + "/voices";
};

TEST_F(SpeakArabicTest, ReadsASentenceAloud) {
  const std::string out = dir_.path() + "/Arm.aiff";
  const Result r =
      kelvo("speak \"mama sami, mi ma.\" --voice Arm --voices-dir " + voices_ + " --out " + out + " --events");
  ASSERT_EQ(r.status, 0) << r.out;
  // The comma and the full stop are pauses, not spoken: they have no events.
  EXPECT_EQ(r.out, "word 0 4 \"mama\"\nword 5 4 \"sami\"\nword 11 2 \"mi\"\nword 14 2 \"ma\"\n" + out + "\n");
  audio::PcmAudio audio;
  std::string error;
  ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
  EXPECT_GT(audio.duration(), 0.5);
  const std::vector<std::int16_t> samples = audio::PcmAudioToMono16(audio, 16000);
  int loudest = 0;
  for (std::int16_t v : samples) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
  EXPECT_GT(loudest, 1000);

  const Result listed = runKelvo("voices --voices-dir " + voices_);
  ASSERT_EQ(listed.status, 0) << listed.out;
  EXPECT_TRUE(has(listed.out, "Arm\t")) << listed.out;
}

}  // namespace KELVO_FILE_NS
