// The English test voices (0x3756, and 0x4D56 with lakh grouping) made by tools/make-test-voice: each is
// listed by `kelvo voices` and speaks a sentence through its module into a sounding AIFF file with one
// event per word, the junction rules of "the" and "and" running on the way.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "audio/AudioFileIO.h"
#include "support/voicekit/VoiceKit.h"

namespace {

using namespace kelvo::e2e;

struct EnglishVoice {
  const char* name;
  const char* id;
};
const EnglishVoice kVoices[] = {{"kiteng", "0x3756"}, {"kiteni", "0x4D56"}};

TEST(EnglishVoices, EachVoiceIsListedAndSpeaksASentence) {
  ScratchDir dir("kelvo-eng-voices");
  ASSERT_FALSE(dir.path().empty());
  const std::string tool = (std::filesystem::path(KELVO_EXE).parent_path() / "tools" / "make-test-voice").string();
  ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
  speech::kit::TextDictSpec dict;
  dict.headers = {"#0#: words"};
  dict.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,!?"}, {"the", 15, "m a"}, {"and", 16, "a m a"},
                  {"mama", 13, "m a1 m a"},   {"sami", 13, "s a1 m i"},    {"ma", 13, "m a1"}};
  for (auto& e : dict.entries) {
    if (e.key.rfind("P#", 0) != 0) e.pairs = {{e.number, 100}};
  }
  std::ofstream(dir.path() + "/words.txt") << speech::kit::textDictionary(dict);
  const std::string voices = dir.path() + "/voices";
  for (const EnglishVoice& v : kVoices) {
    const std::string command = "'" + tool + "' --out '" + voices + "/" + v.name + "' --name " + v.name +
                                " --diphone 1 --language-id " + v.id + " --dictionary '" + dir.path() +
                                "/words.txt' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << v.name;
  }
  auto kelvo = [&](const std::string& args) { return runKelvo("--home " + dir.path() + "/home " + args); };
  const Result listed = kelvo("voices --voices-dir " + voices);
  ASSERT_EQ(listed.status, 0) << listed.out;
  for (const EnglishVoice& v : kVoices) {
    EXPECT_TRUE(has(listed.out, std::string(v.name) + "\t")) << listed.out;
    const std::string out = dir.path() + "/" + v.name + ".aiff";
    const Result r = kelvo("speak \"the mama and sami, ma.\" --voice " + std::string(v.name) + " --voices-dir " +
                           voices + " --out " + out + " --events");
    ASSERT_EQ(r.status, 0) << v.name << ": " << r.out;
    std::size_t at = 0;
    for (const char* event : {"word 0 3 \"the\"\n", "word 4 4 \"mama\"\n", "word 9 3 \"and\"\n", "word 13 4 \"sami\"\n",
                              "word 19 2 \"ma\"\n"}) {
      const std::size_t found = r.out.find(event, at);
      ASSERT_NE(found, std::string::npos) << v.name << " " << event << r.out;
      at = found;
    }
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

}  // namespace
