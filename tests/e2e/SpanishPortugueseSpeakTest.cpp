// `kelvo speak` and `kelvo voices` on voices of the test-voice tool under the three Spanish and the two Portuguese
// language ids: the modules run on every stage and the sentence comes out as sound with its word events (the
// punctuation read by the module's punctuation routine among them).
#include <cstdint>
#include <string>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "audio/AudioFileIO.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

TEST(SpanishPortugueseSpeakTest, EachIdSpeaksASentence) {
  ScratchDir dir{"kelvo-spanish"};
  const std::string voices = dir.path() + "/voices";
  const std::pair<const char*, std::uint16_t> ids[] = {
      {"Sps", 0x4656}, {"Spm", 0x3D56}, {"Spu", 0x3E56}, {"Poe", 0x4556}, {"Pob", 0x4456}};
  // Each voice made by the test-voice tool: the kit's diphones, words and letter-to-sound rules under the id.
  for (const auto& [name, id] : ids) {
    const std::string options = std::string("--name ") + name + " --diphone 1 --language-id " + std::to_string(id);
    ASSERT_EQ(makeTestVoice(voices + "/" + name, options), 0) << options;
  }
  const Result listed = runKelvo("--home " + dir.path() + "/home voices --voices-dir " + voices);
  ASSERT_EQ(listed.status, 0) << listed.out;
  for (const auto& [name, id] : ids) {
    EXPECT_TRUE(has(listed.out, std::string(name) + "\t")) << listed.out;
    const std::string out = dir.path() + "/" + name + ".aiff";
    const Result r = runKelvo("--home " + dir.path() + "/home speak \"mama sami, mi ma.\" --voice " + name +
                              " --voices-dir " + voices + " --out " + out + " --events");
    ASSERT_EQ(r.status, 0) << name << r.out;
    // The comma and the full stop are pauses, not spoken: they have no events.
    EXPECT_EQ(r.out, "word 0 4 \"mama\"\nword 5 4 \"sami\"\nword 11 2 \"mi\"\nword 14 2 \"ma\"\n" + out + "\n") << name;
    audio::PcmAudio audio;
    std::string error;
    ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
    EXPECT_GT(audio.duration(), 0.5) << name;
    bool sound = false;
    for (std::uint8_t byte : audio.bytes) sound = sound || byte != 0;
    EXPECT_TRUE(sound) << name;
  }
}

}  // namespace KELVO_FILE_NS
