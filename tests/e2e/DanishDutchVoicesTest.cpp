// The Danish, Dutch and Flemish test voices made by tools/make-test-voice: each is listed by `kelvo voices`
// and speaks a sentence of plain words through its language's module, into a sounding AIFF file with one
// event per word.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "audio/AudioFileIO.h"
#include "support/voicekit/VoiceKit.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

struct LanguageVoice {
  const char* name;
  const char* id;
};
const LanguageVoice kVoices[] = {{"kitdad", "0x3A56"}, {"kitdun", "0x3656"}, {"kitdub", "0x3556"}};

class LanguageVoicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    // The tool is built next to kelvo, in the build's tools folder.
    tool_ = (std::filesystem::path(KELVO_EXE).parent_path() / "tools" / "make-test-voice").string();
    ASSERT_TRUE(std::filesystem::exists(tool_)) << tool_;
    speech::kit::TextDictSpec dict;
    dict.headers = {"#0#: words"};
    dict.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,!?"}, {"mama", 13, "m a1 m a"},
                    {"sami", 13, "s a1 m i"},   {"mi", 12, "m i1"},          {"ma", 13, "m a1"}};
    for (auto& e : dict.entries) {
      if (e.key.rfind("P#", 0) != 0) e.pairs = {{e.number, 100}};
    }
    std::ofstream(dir_.path() + "/words.txt") << speech::kit::textDictionary(dict);
  }

  bool makeVoice(const LanguageVoice& v) {
    const std::string command = "'" + tool_ + "' --out '" + voices_ + "/" + v.name + "' --name " + v.name +
                                " --diphone 1 --language-id " + v.id + " --dictionary '" + dir_.path() +
                                "/words.txt' > /dev/null";
    return std::system(command.c_str()) == 0;
  }

  Result kelvo(const std::string& args) { return runKelvo("--home " + dir_.path() + "/home " + args); }

  ScratchDir dir_{"kelvo-lang-voices"};
  const std::string voices_ = dir_.path() + "/voices";
  std::string tool_;
};

TEST_F(LanguageVoicesTest, EachVoiceIsListedAndSpeaksASentence) {
  for (const LanguageVoice& v : kVoices) ASSERT_TRUE(makeVoice(v)) << v.name;
  const Result listed = kelvo("voices --voices-dir " + voices_);
  ASSERT_EQ(listed.status, 0) << listed.out;
  for (const LanguageVoice& v : kVoices) {
    EXPECT_TRUE(has(listed.out, std::string(v.name) + "\t")) << listed.out;
    const std::string out = dir_.path() + "/" + v.name + ".aiff";
    const Result r = kelvo("speak \"mama sami, mi ma.\" --voice " + std::string(v.name) + " --voices-dir " + voices_ +
                           " --out " + out + " --events");
    ASSERT_EQ(r.status, 0) << v.name << ": " << r.out;
    // Every word in text order (the punctuation the module reads out comes between them), then the file.
    std::size_t at = 0;
    for (const char* event :
         {"word 0 4 \"mama\"\n", "word 5 4 \"sami\"\n", "word 11 2 \"mi\"\n", "word 14 2 \"ma\"\n"}) {
      const std::size_t found = r.out.find(event, at);
      ASSERT_NE(found, std::string::npos) << v.name << " " << event << r.out;
      at = found;
    }
    EXPECT_TRUE(r.out.size() > out.size() && r.out.compare(r.out.size() - out.size() - 1, out.size(), out) == 0)
        << r.out;
    audio::PcmAudio audio;
    std::string error;
    ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
    EXPECT_EQ(audio.fileType, audio::kAudioFileAIFFType);
    EXPECT_GT(audio.duration(), 0.3) << v.name;
    const std::vector<std::int16_t> samples = audio::PcmAudioToMono16(audio, 16000);
    std::int32_t peak = 0;
    for (std::int16_t x : samples) peak = std::max<std::int32_t>(peak, std::abs(static_cast<std::int32_t>(x)));
    EXPECT_GT(peak, 1000) << v.name;
  }
}

}  // namespace KELVO_FILE_NS
