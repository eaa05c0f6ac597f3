// `kelvo speak` and `kelvo voices` on one test voice per French and Italian language id, made by
// tools/make-test-voice: the engine sets up that language's module, and a sentence of the voice's words
// comes out as a non-silent AIFF file with one event per word.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "audio/AudioFileIO.h"
#include "support/voicekit/VoiceKit.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

#ifdef MAKE_TEST_VOICE
struct LanguageVoice {
  const char* name;
  const char* id;
};
constexpr LanguageVoice kVoices[] = {{"FrenchOne", "0x3956"}, {"FrenchTwo", "0x4956"}, {"ItalianOne", "0x4356"}};

class RomanceVoicesSpeakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    speech::kit::TextDictSpec dict;
    dict.headers = {"#0#: romance test words"};
    dict.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,!?"}, {"ami", 13, "a m i"},
                    {"mais", 25, "m a i s"},    {"mis", 31, "m i s"},        {"sami", 13, "s a m i"}};
    for (auto& e : dict.entries) {
      if (e.number > 1) e.pairs = {{e.number, 100}};
    }
    std::ofstream(dir_.path() + "/words.txt") << speech::kit::textDictionary(dict);
    for (const LanguageVoice& v : kVoices) {
      const std::string command = std::string("'") + MAKE_TEST_VOICE + "' --out '" + voices_ + "/" + v.name +
                                  "' --name " + v.name + " --diphone 1 --language-id " + v.id + " --dictionary '" +
                                  dir_.path() + "/words.txt' > /dev/null";
      ASSERT_EQ(std::system(command.c_str()), 0) << v.name;
    }
  }
  Result kelvo(const std::string& args) { return runKelvo("--home " + dir_.path() + "/home " + args); }

  ScratchDir dir_{"kelvo-romance"};
  const std::string voices_ = dir_.path() + "/voices";
};

TEST_F(RomanceVoicesSpeakTest, EachLanguageVoiceSpeaksASentenceWithItsWordEvents) {
  const Result list = kelvo("voices --voices-dir " + voices_);
  ASSERT_EQ(list.status, 0) << list.out;
  for (const LanguageVoice& v : kVoices) {
    EXPECT_TRUE(has(list.out, std::string(v.name) + "\t")) << list.out;
    const std::string out = dir_.path() + "/" + v.name + ".aiff";
    const Result r = kelvo("speak \"sami mis, mais ami.\" --voice " + std::string(v.name) + " --voices-dir " + voices_ +
                           " --out " + out + " --events");
    ASSERT_EQ(r.status, 0) << v.name << ": " << r.out;
    // The module reads punctuation as words of their own, but pauses, not spoken: the comma and the full
    // stop have no events.
    EXPECT_EQ(r.out, "word 0 4 \"sami\"\nword 5 3 \"mis\"\nword 10 4 \"mais\"\nword 15 3 \"ami\"\n" + out + "\n")
        << v.name;
    audio::PcmAudio audio;
    std::string error;
    ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
    EXPECT_EQ(audio.fileType, audio::kAudioFileAIFFType);
    EXPECT_GT(audio.duration(), 0.5) << v.name;
    const std::vector<std::int16_t> samples = audio::PcmAudioToMono16(audio, 16000);
    int loud = 0;
    for (std::int16_t sample : samples) loud += sample > 1000 || sample < -1000;
    EXPECT_GT(loud, 1000) << v.name;
  }
}
#endif

}  // namespace KELVO_FILE_NS
