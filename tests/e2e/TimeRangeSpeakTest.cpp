// `kelvo speak` on the Portuguese and Russian test voices with pre-processing rules that give a time range
// its pieces: "8:00-9:30" reaches the time reader with its end hour and end minutes, and every word of the
// range is spoken under the token's start.
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "audio/AudioFileIO.h"
#include "support/voicekit/LanguageKit.h"
#include "support/voicekit/VoiceKit.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

// The rules with the time's list of entries: the Portuguese readers take the hour from entry 0 and the
// minutes from entry 2, the Russian ones from entries 0 and 1. A second match of either is the range's end.
std::string rules(const char* timeList) {
  return std::string(
             "rule word = lower+\n"
             "rule time = @hh ':' @mm '-' @hh ':' @mm | @hh ':' @mm\n") +
         "list time " + timeList +
         "\n"
         "rule punct = ',' | '.'\n"
         "sub hh = digit digit?\n"
         "sub mm = digit digit\n";
}

std::string dictionary(const std::vector<speech::kit::TextDictEntry>& words) {
  speech::kit::TextDictSpec d;
  d.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,!?"}, {"mama", 13, "m a m a"}};
  d.entries.back().pairs = {{13, 100}};
  for (speech::kit::TextDictEntry w : words) {
    w.pairs = {{w.number, 100}};
    d.entries.push_back(w);
  }
  return speech::kit::textDictionary(d);
}

class TimeRangeSpeakTest : public ::testing::Test {
 protected:
  // Makes the voice NAME and speaks "mama 8:00-9:30." with it; the number of words the range is read with.
  int rangeWords(const std::string& name, const char* id, int codePage, const char* timeList,
                 const std::vector<speech::kit::TextDictEntry>& words) {
    std::ofstream(dir_.path() + "/" + name + ".rules") << rules(timeList);
    std::ofstream(dir_.path() + "/" + name + ".words") << dictionary(words);
    const std::string tool = std::string("'") + MAKE_TEST_VOICE + "' --out '" + voices_ + "/" + name + "' --name " +
                             name + " --diphone 1 --language-id " + id + " --code-page " + std::to_string(codePage) +
                             " --dictionary '" + dir_.path() + "/" + name + ".words' --prepro '" + dir_.path() + "/" +
                             name + ".rules' > /dev/null";
    EXPECT_EQ(std::system(tool.c_str()), 0) << tool;
    const std::string out = dir_.path() + "/" + name + ".aiff";
    const Result r = runKelvo("--home " + dir_.path() + "/home speak \"mama 8:00-9:30.\" --voice " + name +
                              " --voices-dir " + voices_ + " --out " + out + " --events");
    EXPECT_EQ(r.status, 0) << name << r.out;
    // One event names the range whole; the words it stands for are the text analysis' to count.
    EXPECT_TRUE(has(r.out, "word 0 4 \"mama\"\nword 5 9 \"8:00-9:30\"\n")) << r.out;
    std::string why;
    std::map<int, int> made =
        speech::kit::voiceWordsPerToken(voices_ + "/" + name + "/" + name + ".ini", "mama 8:00-9:30.", &why);
    const int count = made[5];
    EXPECT_FALSE(made.empty()) << why;
    audio::PcmAudio audio;
    std::string error;
    EXPECT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
    EXPECT_GT(audio.duration(), 0.5) << name;
    bool sound = false;
    for (std::uint8_t byte : audio.bytes) sound = sound || byte != 0;
    EXPECT_TRUE(sound) << name;
    return count;
  }

  ScratchDir dir_{"kelvo-time-range"};
  const std::string voices_ = dir_.path() + "/voices";
};

TEST_F(TimeRangeSpeakTest, BothPortugueseIdsSpeakTheEndOfTheRange) {
  const std::vector<speech::kit::TextDictEntry> words = {
      {"P#TI#HOUR08", 41, "s a"}, {"P#HR#HYPHEN", 39, "a"},    {"P#TI#HOUR09", 41, "m i"},
      {"P#HR#HM", 41, "i"},       {"P#TI#MIN30", 41, "s i m"}, {"P#HR#MINUTES", 41, "m i s"},
  };
  // Hour, hyphen, end hour, hours word, end minutes, minutes word.
  EXPECT_EQ(rangeWords("PoeRange", "0x4556", 1252, "hh - mm", words), 6);
  EXPECT_EQ(rangeWords("PobRange", "0x4456", 1252, "hh - mm", words), 6);
}

TEST_F(TimeRangeSpeakTest, RussianSpeaksTheEndOfTheRange) {
  const std::vector<speech::kit::TextDictEntry> words = {
      {"P#TI#HOUR08", 41, "s a"}, {"P#HR#HYPHEN", 39, "a"},    {"P#TI#HOUR09", 41, "m i"},
      {"P#HR#HOURP", 41, "i"},    {"P#TI#MIN30", 41, "s i m"},
  };
  // Hour, hyphen, end hour, hours word (as for nine), end minutes: a whole first hour says no more.
  EXPECT_EQ(rangeWords("RurRange", "0x3F56", 1251, "hh mm", words), 5);
}

}  // namespace KELVO_FILE_NS
