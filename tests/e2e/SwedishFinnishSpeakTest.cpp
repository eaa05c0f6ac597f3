// `kelvo speak` and `kelvo voices` on the Swedish and Finnish test voices that tools/make-test-voice
// makes (the kit's diphones, the language's id, a few words): the language's module runs every stage and
// the sentence comes out as sound with its word events.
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

class SwedishFinnishSpeakTest : public ::testing::Test {
 protected:
  Result kelvo(const std::string& args) { return runKelvo("--home " + dir_.path() + "/home " + args); }

  // The voice NAME under the voices folder, its words the kit's phonemes; false when the tool fails.
  bool makeVoice(const std::string& name, const char* id, const std::vector<speech::kit::TextDictEntry>& words) {
    speech::kit::TextDictSpec d;
    d.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,!?"}};
    for (speech::kit::TextDictEntry w : words) {
      w.pairs = {{w.number, 100}};
      d.entries.push_back(w);
    }
    const std::string dictionary = dir_.path() + "/" + name + ".txt";
    std::ofstream(dictionary) << speech::kit::textDictionary(d);
    const std::string command = std::string("'") + MAKE_TEST_VOICE + "' --out '" + voices_ + "/" + name + "' --name " +
                                name + " --diphone 1 --language-id " + id + " --dictionary '" + dictionary +
                                "' > /dev/null";
    return std::system(command.c_str()) == 0;
  }

  void speaks(const std::string& voice, const std::string& text, const std::string& events) {
    const std::string out = dir_.path() + "/" + voice + ".aiff";
    const Result r =
        kelvo("speak \"" + text + "\" --voice " + voice + " --voices-dir " + voices_ + " --out " + out + " --events");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, events + out + "\n");
    audio::PcmAudio audio;
    std::string error;
    ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
    EXPECT_GT(audio.duration(), 0.3);
    // Big-endian 16-bit samples: some far from silence.
    bool loud = false;
    for (std::size_t i = 0; i + 1 < audio.bytes.size() && !loud; i += 2) {
      const auto v = static_cast<std::int16_t>(audio.bytes[i] << 8 | audio.bytes[i + 1]);
      loud = v > 1000 || v < -1000;
    }
    EXPECT_TRUE(loud) << voice;
  }

  ScratchDir dir_{"kelvo-sws-fif"};
  const std::string voices_ = dir_.path() + "/voices";
};

TEST_F(SwedishFinnishSpeakTest, EachLanguageSpeaksASentenceWithItsWordEvents) {
  ASSERT_TRUE(makeVoice("Svenska", "0x4756", {{"mama", 13, "m a m a"}, {"sami", 14, "s a m i"}, {"mi", 24, "m i"}}));
  ASSERT_TRUE(makeVoice("Suomi", "0x3C56", {{"mama", 13, "m a m a"}, {"sami", 14, "s a m i"}, {"ma", 25, "m a"}}));
  const Result voices = kelvo("voices --voices-dir " + voices_);
  ASSERT_EQ(voices.status, 0) << voices.out;
  EXPECT_TRUE(has(voices.out, "Svenska")) << voices.out;
  EXPECT_TRUE(has(voices.out, "Suomi")) << voices.out;

  // The full stop is a pause, not spoken: it has no event.
  speaks("Svenska", "mama mi sami.", "word 0 4 \"mama\"\nword 5 2 \"mi\"\nword 8 4 \"sami\"\n");
  speaks("Suomi", "mama sami ma.", "word 0 4 \"mama\"\nword 5 4 \"sami\"\nword 10 2 \"ma\"\n");
}

}  // namespace KELVO_FILE_NS
