// `kelvo speak` on the two Portuguese test voices with pre-processing rules that give a time range its
// pieces: "8:00-9:30" reaches the time reader with its end hour and end minutes, and every word of the
// range is spoken under the token's start.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "audio/AudioFileIO.h"
#include "support/voicekit/VoiceKit.h"

namespace {

using namespace kelvo::e2e;

// Time entries: 0 the hour, 2 the minutes; a second match of either is the end of the range.
const char kRules[] =
    "rule word = lower+\n"
    "rule time = @hh ':' @mm '-' @hh ':' @mm | @hh ':' @mm\n"
    "list time hh - mm\n"
    "rule punct = ',' | '.'\n"
    "sub hh = digit digit?\n"
    "sub mm = digit digit\n";

std::string dictionary() {
  speech::kit::TextDictSpec d;
  d.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,!?"}};
  const std::vector<speech::kit::TextDictEntry> words = {
      {"mama", 13, "m a m a"}, {"P#TI#HOUR08", 41, "s a"},  {"P#HR#HYPHEN", 39, "a"},      {"P#TI#HOUR09", 41, "m i"},
      {"P#HR#HM", 41, "i"},    {"P#TI#MIN30", 41, "s i m"}, {"P#HR#MINUTES", 41, "m i s"},
  };
  for (speech::kit::TextDictEntry w : words) {
    w.pairs = {{w.number, 100}};
    d.entries.push_back(w);
  }
  return speech::kit::textDictionary(d);
}

TEST(PortugueseTimeRangeSpeakTest, BothIdsSpeakTheEndOfTheRange) {
  ScratchDir dir{"kelvo-poe-range"};
  const std::string voices = dir.path() + "/voices";
  std::ofstream(dir.path() + "/rules.txt") << kRules;
  std::ofstream(dir.path() + "/words.txt") << dictionary();
  for (const auto& [name, id] : {std::pair<const char*, const char*>{"PoeRange", "0x4556"}, {"PobRange", "0x4456"}}) {
    const std::string tool = std::string("'") + MAKE_TEST_VOICE + "' --out '" + voices + "/" + name + "' --name " +
                             name + " --diphone 1 --language-id " + id + " --code-page 1252 --dictionary '" +
                             dir.path() + "/words.txt' --prepro '" + dir.path() + "/rules.txt' > /dev/null";
    ASSERT_EQ(std::system(tool.c_str()), 0) << tool;
    const std::string out = dir.path() + "/" + name + ".aiff";
    const Result r = runKelvo("--home " + dir.path() + "/home speak \"mama 8:00-9:30.\" --voice " + name +
                              " --voices-dir " + voices + " --out " + out + " --events");
    ASSERT_EQ(r.status, 0) << name << r.out;
    // The range's six words (hour, hyphen, end hour, hours word, end minutes, minutes word) share its start.
    int rangeWords = 0;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) rangeWords += line.rfind("word 5 ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(rangeWords, 6) << name << "\n" << r.out;
    EXPECT_TRUE(has(r.out, "word 0 4 \"mama\"")) << r.out;
    audio::PcmAudio audio;
    std::string error;
    ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
    EXPECT_GT(audio.duration(), 0.5) << name;
    bool sound = false;
    for (std::uint8_t byte : audio.bytes) sound = sound || byte != 0;
    EXPECT_TRUE(sound) << name;
  }
}

}  // namespace
