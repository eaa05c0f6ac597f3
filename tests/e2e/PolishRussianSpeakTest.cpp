// `kelvo speak` and `kelvo voices` on the Polish and Russian test voices that tools/make-test-voice makes
// (the kit's diphones, the language's id and code page, a few words of the language): the language's
// module runs every stage and the sentence comes out as sound with its word events.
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

class PolishRussianSpeakTest : public ::testing::Test {
 protected:
  Result kelvo(const std::string& args) { return runKelvo("--home " + dir_.path() + "/home " + args); }

  // The voice NAME under the voices folder; false when the tool fails.
  bool makeVoice(const std::string& name, const char* id, int codePage, const speech::kit::TextDictSpec& words) {
    const std::string dictionary = dir_.path() + "/" + name + ".txt";
    std::ofstream(dictionary) << speech::kit::textDictionary(words);
    const std::string command = std::string("'") + MAKE_TEST_VOICE + "' --out '" + voices_ + "/" + name + "' --name " +
                                name + " --diphone 1 --language-id " + id + " --code-page " + std::to_string(codePage) +
                                " --dictionary '" + dictionary + "' > /dev/null";
    return std::system(command.c_str()) == 0;
  }

  static speech::kit::TextDictSpec dictionary(const std::vector<speech::kit::TextDictEntry>& words) {
    speech::kit::TextDictSpec d;
    d.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,!?"}};
    for (speech::kit::TextDictEntry w : words) {
      w.pairs = {{w.number, 100}};
      d.entries.push_back(w);
    }
    return d;
  }

  void expectSound(const std::string& out) {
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
    EXPECT_TRUE(loud);
  }

  ScratchDir dir_{"kelvo-pop-rur"};
  const std::string voices_ = dir_.path() + "/voices";
};

TEST_F(PolishRussianSpeakTest, EachLanguageSpeaksASentenceWithItsWordEvents) {
  ASSERT_TRUE(makeVoice("Polski", "0x4B56", 1250,
                        dictionary({{"mama", 13, "m a m a"}, {"sami", 14, "s a m i"}, {"ma", 11, "m a"}})));
  // мама, сами, ми in Windows-1251.
  ASSERT_TRUE(makeVoice(
      "Russkij", "0x3F56", 1251,
      dictionary({{"\xEC\xE0\xEC\xE0", 13, "m a m a"}, {"\xF1\xE0\xEC\xE8", 14, "s a m i"}, {"\xEC\xE8", 24, "m i"}})));
  const Result voices = kelvo("voices --voices-dir " + voices_);
  ASSERT_EQ(voices.status, 0) << voices.out;
  EXPECT_TRUE(has(voices.out, "Polski")) << voices.out;
  EXPECT_TRUE(has(voices.out, "Russkij")) << voices.out;

  const std::string polish = dir_.path() + "/polski.aiff";
  const Result p =
      kelvo("speak \"mama sami ma.\" --voice Polski --voices-dir " + voices_ + " --out " + polish + " --events");
  ASSERT_EQ(p.status, 0) << p.out;
  // The full stop is a pause, not spoken: it has no event.
  EXPECT_EQ(p.out, "word 0 4 \"mama\"\nword 5 4 \"sami\"\nword 10 2 \"ma\"\n" + polish + "\n");
  expectSound(polish);

  const std::string russian = dir_.path() + "/russkij.aiff";
  const Result r = kelvo(
      "speak \"\xD0\xBC\xD0\xB0\xD0\xBC\xD0\xB0 \xD0\xBC\xD0\xB8 \xD1\x81\xD0\xB0\xD0\xBC\xD0\xB8.\" "
      "--voice Russkij --voices-dir " +
      voices_ + " --out " + russian + " --events");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "word 0 4 \"\xD0\xBC\xD0\xB0\xD0\xBC\xD0\xB0\"\nword 5 2 \"\xD0\xBC\xD0\xB8\"\nword 8 4 \""
            "\xD1\x81\xD0\xB0\xD0\xBC\xD0\xB8\"\n" +
                russian + "\n");
  expectSound(russian);
}

}  // namespace KELVO_FILE_NS
