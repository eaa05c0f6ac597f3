// `kelvo speak` with the German and the Norwegian test voices: the kit's diphone voice whose
// pre-processing rules carry the language's id, so the engine sets up that language's module (the
// Norwegian one with a rule dictionary of its own). Each reads a sentence into a sounding AIFF file with
// its word events, and `kelvo voices` lists both.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "audio/AudioFileIO.h"
#include "speech/SpeechVoice.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

speech::kit::VoiceFolder languageVoice(const std::string& name, std::uint16_t languageId) {
  speech::kit::VoiceFolder voice = speech::test::diphoneVoice(name);
  speech::kit::BnxSpec bnx = speech::kit::kitBnxSpec();
  bnx.languageId = languageId;
  for (auto& db : voice.databases) {
    if (db.tag == "BNX") db.bytes = speech::kit::bnxResource(bnx);
  }
  return voice;
}

class SpeakGermanicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_FALSE(speech::test::installVoice(languageVoice("Ged", 0x4056), voices_).empty());
    speech::kit::VoiceFolder norwegian = languageVoice("Non", 0x3B56);
    const std::string rules = "0 .\t1\t0 1\n.\t1\t1\n";
    norwegian.databases.push_back({"STI", "Non.sti", "RAM", std::vector<std::uint8_t>(rules.begin(), rules.end())});
    ASSERT_FALSE(speech::test::installVoice(norwegian, voices_).empty());
  }
  Result kelvo(const std::string& args) { return runKelvo("--home " + dir_.path() + "/home " + args); }

  ScratchDir dir_{"kelvo-speak-germanic"};
  const std::string voices_ = dir_.path() + "/voices";
};

TEST_F(SpeakGermanicTest, EachLanguageReadsASentenceAloud) {
  for (const char* voice : {"Ged", "Non"}) {
    SCOPED_TRACE(voice);
    const std::string out = dir_.path() + "/" + voice + ".aiff";
    const Result r = kelvo(std::string("speak \"mama sami, mi ma.\" --voice ") + voice + " --voices-dir " + voices_ +
                           " --out " + out + " --events");
    ASSERT_EQ(r.status, 0) << r.out;
    // The module's punctuation reader makes words of the marks, but they are pauses, not spoken: they have
    // no events.
    EXPECT_EQ(r.out, "word 0 4 \"mama\"\nword 5 4 \"sami\"\nword 11 2 \"mi\"\nword 14 2 \"ma\"\n" + out + "\n");
    audio::PcmAudio audio;
    std::string error;
    ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
    EXPECT_GT(audio.duration(), 0.5);
    const std::vector<std::int16_t> samples = audio::PcmAudioToMono16(audio, 16000);
    int loudest = 0;
    for (std::int16_t v : samples) loudest = std::max(loudest, std::abs(static_cast<int>(v)));
    EXPECT_GT(loudest, 1000);
  }
  const Result listed = runKelvo("voices --voices-dir " + voices_);
  ASSERT_EQ(listed.status, 0) << listed.out;
  EXPECT_TRUE(has(listed.out, "Ged\t")) << listed.out;
  EXPECT_TRUE(has(listed.out, "Non\t")) << listed.out;
}

}  // namespace KELVO_FILE_NS
